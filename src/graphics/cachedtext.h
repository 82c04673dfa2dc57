#pragma once
// A text with a font and an alignment that keeps its size and its filled
// glyph buffer between frames: drawn at an unchanged place it costs one buffer
// draw, and it holds no more of its layout than the glyphs that show. Owned by
// one object; changed and drawn on the recording thread.
#include <cstddef>
#include <limits>
#include <memory>
#include <string>

#include "base/stdext/color.h"
#include "base/stdext/geometry.h"

class BitmapFont;
class CoordsBuffer;
struct AtlasRegion;

class CachedText
{
public:
    CachedText();

    void draw(const Rect& rect, const Color& color);
    // Wraps at 275 pixels with the default options.
    void wrapText();
    void setFont(const std::shared_ptr<BitmapFont>& font);
    void setText(const std::string& text);
    void setAlign(int align);
    // A text of more bytes is laid out again at each draw into a buffer of
    // the drawing thread and keeps no glyphs: a long text then costs its
    // bytes, however much of it shows. Unlimited by default.
    void setKeptLength(size_t bytes);
    // Gives back the text and its glyph buffer: empty, it holds nothing of a
    // long text it had.
    void clear();
    // Gives back the filled glyph buffer of a text no longer drawn; the next
    // draw fills a new one.
    void releaseBuffer();

    const std::string& getText() const { return m_text; }
    const std::shared_ptr<BitmapFont>& getFont() const { return m_font; }
    int getAlign() const { return m_align; }
    const Size& getTextSize() const { return m_textSize; }
    const std::shared_ptr<CoordsBuffer>& getCoordsBuffer() const { return m_coordsBuffer; }

private:
    void update();

    std::string m_text;
    Size m_textSize;
    // Where the buffer was filled and the target's shown part then; they
    // count only while it is filled: any rectangle may be drawn into.
    bool m_filled = false;
    Rect m_textCachedScreenCoords;
    Rect m_shownArea;
    std::shared_ptr<BitmapFont> m_font;
    int m_align = 48;
    size_t m_keptLength = std::numeric_limits<size_t>::max();
    const AtlasRegion* m_atlasRegion = nullptr;
    std::shared_ptr<CoordsBuffer> m_coordsBuffer;
};
