#pragma once
// What a speaker said at a map position: a header with the speaker's name
// and kind of speech over their recent messages, each ending after a time
// that grows with its length; the whole text goes with its last message.
// Made on the logic thread, then changed and drawn on the foreground-map
// dispatcher's thread only. It keeps no timer of its own: the map that lists
// it ends its messages (Map's one speech timer), so nothing but its holders
// keeps a speech the map let go.
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>

#include "base/core/luaobject.h"
#include "base/core/position.h"
#include "base/stdext/color.h"
#include "base/stdext/geometry.h"
#include "graphics/cachedtext.h"
#include "world/declarations.h"
#include "world/messagemode.h"

class StaticText : public LuaObject
{
public:
    static constexpr size_t MAX_MESSAGES = 11;

    // Empty, in the static-text font, centred.
    StaticText();
    static StaticTextPtr create() { return std::make_shared<StaticText>(); }

    // False (nothing changed) for another speaker or mode than the queued
    // messages'; past 10 messages the oldest goes first.
    bool addMessage(std::string_view name, Plx::MessageMode mode, std::string_view text);
    // Drops every message, the name and the text: a text merged into another
    // or dropped by the map is never shown, while Lua may hold it until its
    // collector runs.
    void clearMessages();
    // When the oldest message ends (clock milliseconds); INT64_MAX with none.
    int64_t getExpiry() const;
    // Drops the messages ended by `now`, oldest first (a short one waits
    // behind a long one), and composes what is left; true when that was the
    // last one.
    bool expire(int64_t now);
    // The shown string as it stands, without the queue (tile texts and timers).
    void setText(std::string_view text) { m_cachedText.setText(std::string(text)); }
    void setFont(std::string_view fontName);
    void setColor(const Color& color) { m_color = color; }
    const Color& getColor() const { return m_color; }

    const std::string& getName() const { return m_name; }
    Plx::MessageMode getMessageMode() const { return m_mode; }
    // The oldest message's text, empty with none.
    std::string getFirstMessage() const { return m_messages.empty() ? std::string() : m_messages.front().text; }
    // The newest message's text, empty with none.
    std::string getLastMessage() const { return m_messages.empty() ? std::string() : m_messages.back().text; }
    size_t getMessageCount() const { return m_messages.size(); }
    const std::string& getText() const { return m_cachedText.getText(); }
    const CachedText& getCachedText() const { return m_cachedText; }
    const Position& getPosition() const { return m_position; }
    void setPosition(const Position& position) { m_position = position; }
    // The bytes of its messages and of the shown text: what the map counts.
    size_t getByteCount() const;
    // The map's mark of when the text last took a message: of the texts it
    // keeps, the one marked least goes first.
    uint64_t getPlacedMark() const { return m_placedMark; }
    void setPlacedMark(uint64_t mark) { m_placedMark = mark; }
    // Whether the local player said it, as the map judged when it came: the
    // bounds drop such a speech last.
    bool isPlayerSpeech() const { return m_playerSpeech; }
    void setPlayerSpeech(bool own) { m_playerSpeech = own; }

    // Centred over dest; at scale 1 kept inside parentRect.
    void drawText(const Point& dest, const Rect& parentRect);

private:
    struct Message
    {
        std::string text;
        int64_t endTime;
    };

    void compose();

    std::deque<Message> m_messages;
    std::string m_name;
    Plx::MessageMode m_mode = Plx::MessageNone;
    Color m_color = Color::white;
    CachedText m_cachedText;
    Position m_position;
    uint64_t m_placedMark = 0;
    bool m_playerSpeech = false;
};
