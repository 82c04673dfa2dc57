#pragma once
// What a speaker said at a map position: a header with the speaker's name
// and kind of speech over their recent messages, each dropped after a time
// that grows with its length; the whole text goes with its last message.
// Changed and drawn on the foreground-map dispatcher's thread only; the
// expiry timer runs on g_dispatcher and hands the change over to it.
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
    static constexpr int64_t RECHECK_MILLIS = 60'000;

    // Empty, in the static-text font, centred.
    StaticText();
    static StaticTextPtr create() { return std::make_shared<StaticText>(); }

    // False (nothing changed) for another speaker or mode than the queued
    // messages'; past 10 messages the oldest goes first.
    bool addMessage(std::string_view name, Plx::MessageMode mode, std::string_view text);
    // Drops every message, the name, the text and the pending expiry: a text
    // merged into another or dropped by the map is never shown, while Lua may
    // hold it until its collector runs and its expiry event for a while.
    void clearMessages();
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
    bool hasPendingUpdate() const { return m_updatePending; }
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
    // The expiry of the oldest message, timed on g_dispatcher: a long one in
    // steps of at most RECHECK_MILLIS, so a dropped text's event lets go of
    // it within that time.
    void scheduleUpdate();
    // Drops the oldest message; the last one takes the text off the map at once.
    void update();

    std::deque<Message> m_messages;
    std::string m_name;
    Plx::MessageMode m_mode = Plx::MessageNone;
    Color m_color = Color::white;
    CachedText m_cachedText;
    // The pending expiry. Its event holds this text, so the text does not
    // hold the event (a cycle that would outlive a dispatcher's shutdown);
    // an expiry of a stale generation (dropped) does nothing: the event
    // cannot be cancelled from here while g_dispatcher may be running it.
    bool m_updatePending = false;
    uint32_t m_updateGeneration = 0;
    Position m_position;
    uint64_t m_placedMark = 0;
    bool m_playerSpeech = false;
};
