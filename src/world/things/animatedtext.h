#pragma once
// A short text over the map (a damage or healing number) that rises and
// fades over a fixed time. Equal-coloured numbers arriving at its position
// early in its life are added into it. Changed and drawn on the
// foreground-map dispatcher's thread.
#include <cstdint>
#include <string>

#include "base/core/clock.h"
#include "base/core/luaobject.h"
#include "base/core/position.h"
#include "base/stdext/color.h"
#include "base/stdext/geometry.h"
#include "graphics/cachedtext.h"
#include "world/declarations.h"

class AnimatedText : public LuaObject
{
public:
    // Empty, white, in the animated-text font.
    AnimatedText();
    // The colour is the index's colour of the 216-colour cube, opaque.
    AnimatedText(const std::string& text, int color8bit);

    // Restarts the timer and schedules the removal from the map.
    void onAppear();
    // Rises and fades; nothing unless wholly inside visibleRect.
    void drawText(const Point& dest, const Rect& visibleRect);
    // Adds other's number into this one; false unless both are integers of
    // the same colour and font and this one is young enough.
    bool merge(const AnimatedTextPtr& other);

    void setText(const std::string& text) { m_cachedText.setText(text); }
    // Gives back the text and its layout: the map dropped it before its time.
    void clearText() { m_cachedText.clear(); }
    std::string getText() const { return m_cachedText.getText(); }
    void setFont(const std::shared_ptr<BitmapFont>& font) { m_cachedText.setFont(font); }
    const CachedText& getCachedText() const { return m_cachedText; }
    Color getColor() const { return m_color; }
    void setColor(const Color& color) { m_color = color; }
    const Point& getOffset() const { return m_offset; }
    void setOffset(const Point& offset) { m_offset = offset; }
    const Stopwatch& getTimer() const { return m_animationTimer; }
    const Position& getPosition() const { return m_position; }
    void setPosition(const Position& position) { m_position = position; }

private:
    Color m_color = Color::white;
    Stopwatch m_animationTimer;
    CachedText m_cachedText;
    Point m_offset;
    Position m_position;
};
