/*
 * Cuts a font image into per-byte tables of size, texture rectangle, offset and advance, then
 * turns text into pairs of screen and texture rectangles. Glyph positions either come from
 * computeGlyphPositions() and go through forEachVisibleGlyph(), or are worked out line by line in
 * forEachShownGlyph(). Both paths end in clipGlyph(), which trims a glyph and passes it to the
 * caller's callback. The tables and the texture must be filled first; without a texture no glyph
 * comes out. Text is handled as single bytes: a newline starts a line and other bytes below 32 are
 * skipped.
 */
#include "graphics/bitmapfont.h"

#include <algorithm>
#include <climits>

#include "base/log/logger.h"
#include "base/stdext/exception.h"
#include "base/stdext/string.h"
#include "graphics/atlasregion.h"
#include "graphics/bitmapfontdraw.h"
#include "graphics/coordsbuffer.h"
#include "graphics/image.h"
#include "graphics/texture.h"
#include "markup/qvml.h"

namespace {
// Bits that may be combined. Right wins over horizontal centre and bottom over vertical centre;
// with none set, text sits at the left and top.
constexpr int ALIGN_RIGHT = 2, ALIGN_BOTTOM = 8, ALIGN_HCENTER = 16, ALIGN_VCENTER = 32;

// Set separately on each thread: where none is set, drawText() draws nothing and glyphs keep the
// font texture's own coordinates.
thread_local TextDrawTarget* t_drawTarget = nullptr;

// Per-thread scratch: text is laid out on the logic thread and the pool
// workers at once. The list only grows.
std::vector<int>& scratchLineWidths()
{
    thread_local std::vector<int> widths(1);
    return widths;
}

bool drawsGlyph(const Size& size) { return size.width() > 0 && size.height() > 0; }
} // namespace

TextDrawTarget* TextDrawTarget::current() { return t_drawTarget; }
void TextDrawTarget::setCurrent(TextDrawTarget* target) { t_drawTarget = target; }
const AtlasRegion* TextDrawTarget::atlasRegionOf(const Texture& texture) const
{
    return texture.getAtlasRegion(m_atlasKind);
}

void BitmapFont::load(const QVMLNodePtr& fontNode)
{
    const std::string texturePath =
        stdext::resolve_relative_path(fontNode->childValue<std::string>("texture"), fontNode->source());
    const Size glyphSize = fontNode->childValue<Size>("glyph-size");
    const int spaceWidth = fontNode->childValue<int>("space-width", glyphSize.width());
    const int glyphHeight = fontNode->childValue<int>("height");
    const int yOffset = fontNode->childValue<int>("y-offset", 0);
    const int firstGlyph = fontNode->childValue<int>("first-glyph", 32);
    const Size spacing = fontNode->childValue<Size>("spacing", Size(0, 0));
    // The glyph tables have 256 entries and the grid divides by its columns.
    if (firstGlyph < 0 || firstGlyph > 255)
        throw QVMLException(*fontNode, "first-glyph must lie between 0 and 255");
    if (glyphSize.width() <= 0)
        throw QVMLException(*fontNode, "glyph-size width must be positive");
    // Stored before the image is loaded, so a font whose texture fails still reports its line
    // height.
    m_glyphHeight = glyphHeight;
    m_yOffset = yOffset;
    m_firstGlyph = firstGlyph;
    m_glyphSpacing = spacing;

    ImagePtr image;
    try {
        image = Image::load(texturePath);
    } catch (const stdext::exception& e) {
        g_logger.error("Unable to load font texture '{}': {}", texturePath, e.what());
        return;
    }
    if (!image) {
        g_logger.error("Font texture '{}' is not a PNG image", texturePath);
        return;
    }
    // A partial column at the right edge is ignored: 130 pixels with 16-pixel cells give 8
    // columns. Zero must be refused, since the glyph grid below divides by this.
    const int columns = image->getWidth() / glyphSize.width();
    if (columns <= 0)
        throw QVMLException(*fontNode, "glyph-size width is wider than the font texture");

    if (const QVMLNodePtr fixed = fontNode->findChild("fixed-glyph-width")) {
        const int width = fixed->value<int>();
        for (int c = m_firstGlyph; c < 256; ++c)
            m_glyphsSize[c] = Size(width, m_glyphHeight);
    } else {
        calculateGlyphWidths(*image, glyphSize);
    }
    // These overrides must follow the measuring, which gives a blank cell such as the space the
    // full cell width.
    m_glyphsSize[32].setWidth(spaceWidth);
    m_glyphsSize[127].setWidth(1);
    m_glyphsSize[10] = Size(1, m_glyphHeight);

    for (int c = 0; c < 256; ++c) {
        m_glyphsOffset[c] = Point(0, 0);
        // Bytes before the first glyph have no cell in the image, and their index below would be
        // negative.
        if (c < m_firstGlyph) {
            m_glyphsAdvance[c] = 0;
            continue;
        }
        // With first-glyph 32 and 8 columns, byte 65 is cell 33: column 1, row 4. In 16x16 cells
        // its rectangle starts at (16, 64).
        const int column = (c - m_firstGlyph) % columns, row = (c - m_firstGlyph) / columns;
        m_glyphsTextureCoords[c] =
            Rect(glyphSize.width() * column, glyphSize.height() * row, m_glyphsSize[c].width(), m_glyphHeight);
        m_glyphsAdvance[c] = m_glyphsSize[c].width();
    }
    // No GL here (fonts load on the logic thread): the pending image is
    // uploaded by the main thread when a draw first binds the texture.
    m_texture = std::make_shared<Texture>(image);
}

// Finds the right-most column of each cell that holds a pixel not fully transparent. The width
// counts from the cell's left edge, so blank columns on the left stay part of the glyph: a cell at
// 32 whose last such column is 38 is 7 wide. A cell with none keeps the full cell width.
void BitmapFont::calculateGlyphWidths(const Image& image, const Size& glyphSize)
{
    if (glyphSize.width() <= 0)
        return;
    const int columns = image.getWidth() / glyphSize.width();
    if (columns <= 0)
        return;
    const int bpp = image.getBpp();
    const uint8_t* pixels = image.getPixelData();
    // Cells past the image's edge read as transparent, so a short image needs no special case.
    // Without an alpha channel each pixel inside the image counts as opaque.
    const auto opaqueAt = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= image.getWidth() || y >= image.getHeight())
            return false;
        return bpp < 4 || pixels[(size_t(y) * size_t(image.getWidth()) + size_t(x)) * size_t(bpp) + 3] != 0;
    };
    for (int c = std::max(m_firstGlyph, 0); c < 256; ++c) {
        const int left = glyphSize.width() * ((c - m_firstGlyph) % columns);
        const int top = glyphSize.height() * ((c - m_firstGlyph) / columns);
        int width = glyphSize.width();
        int last = -1;
        for (int x = left; x < left + glyphSize.width(); ++x)
            for (int y = top; y < top + m_glyphHeight; ++y)
                if (opaqueAt(x, y)) {
                    last = x;
                    break;
                }
        if (last >= 0)
            width = last - left + 1;
        m_glyphsSize[c] = Size(width, m_glyphHeight);
    }
}

// Replaces one glyph's table entries; codes outside 0 to 255 are ignored. The advance is
// independent of the size and may be negative, which forEachShownGlyph() allows for.
void BitmapFont::setGlyph(int code, const Rect& textureCoords, const Size& size, const Point& offset, int advance)
{
    if (code < 0 || code > 255)
        return;
    m_glyphsTextureCoords[code] = textureCoords;
    m_glyphsSize[code] = size;
    m_glyphsOffset[code] = offset;
    m_glyphsAdvance[code] = advance;
}

// Fills positions relative to the text box, one per byte, in two passes, since right and centre
// alignment need the widest line before the first glyph can be placed. The list only grows, and
// entries of bytes below 32 keep whatever they held, so readers must skip those bytes.
void BitmapFont::computeGlyphPositions(std::string_view text, int align, std::vector<Point>& glyphsPositions,
                                       Size* textBoxSize) const
{
    const size_t length = text.size();
    if (length == 0) {
        if (textBoxSize)
            *textBoxSize = Size(0, m_yOffset + m_glyphHeight);
        return;
    }
    if (glyphsPositions.size() < length)
        glyphsPositions.resize(length);

    std::vector<int>& lineWidths = scratchLineWidths();
    // Left-aligned text without a requested box needs no widths, so the first pass is skipped.
    const bool measure = (align & (ALIGN_RIGHT | ALIGN_HCENTER)) != 0 || textBoxSize;
    int widest = 0;
    if (measure) {
        size_t line = 0;
        lineWidths[0] = 0;
        for (size_t i = 0; i < length; ++i) {
            const auto c = static_cast<uint8_t>(text[i]);
            if (c == '\n') {
                if (++line >= lineWidths.size())
                    lineWidths.resize(line + 1);
                lineWidths[line] = 0;
            } else if (c >= 32) {
                lineWidths[line] += m_glyphsAdvance[c];
                // Spacing goes between glyphs, not after a line's last: three glyphs of advance 8
                // with spacing 1 measure 26.
                if (i + 1 < length && text[i + 1] != '\n')
                    lineWidths[line] += m_glyphSpacing.width();
                widest = std::max(widest, lineWidths[line]);
            }
        }
    }

    int x = 0, y = 0;
    size_t line = 0;
    for (size_t i = 0; i < length; ++i) {
        const auto c = static_cast<uint8_t>(text[i]);
        // With a widest line of 100, a line of 40 starts at 60 when right-aligned and at 30 when
        // centred.
        if (i == 0 || text[i - 1] == '\n') {
            if (align & ALIGN_RIGHT)
                x = widest - lineWidths[line];
            else if (align & ALIGN_HCENTER)
                x = (widest - lineWidths[line]) / 2;
            else
                x = 0;
        }
        if (c == '\n') {
            y += m_glyphSpacing.height() + m_glyphHeight;
            ++line;
        } else if (c >= 32) {
            glyphsPositions[i] = Point(x, y);
            x += m_glyphsAdvance[c] + m_glyphSpacing.width();
        }
    }
    // Here y is the top of the last line. Three lines of height 14, line spacing 2 and y offset 1
    // give 1 + 14 + 32 = 47. A trailing newline counts as a further line.
    if (textBoxSize)
        *textBoxSize = Size(widest, m_yOffset + m_glyphHeight + y);
}

// Measures by the same rules as computeGlyphPositions(), without the positions. The two must
// agree, because the box decides where aligned lines start.
Size BitmapFont::calculateTextRectSize(std::string_view text) const
{
    int widest = 0, width = 0, y = 0;
    const size_t length = text.size();
    for (size_t i = 0; i < length; ++i) {
        const auto c = static_cast<uint8_t>(text[i]);
        if (c == '\n') {
            width = 0;
            y += m_glyphSpacing.height() + m_glyphHeight;
        } else if (c >= 32) {
            width += m_glyphsAdvance[c];
            if (i + 1 < length && text[i + 1] != '\n')
                width += m_glyphSpacing.width();
            widest = std::max(widest, width);
        }
    }
    return Size(widest, m_yOffset + m_glyphHeight + y);
}

// Width of the bytes from `from` up to, but not including, `to`. The range must stop at the
// newline, since the spacing after the last glyph is left out by position alone.
int BitmapFont::lineWidth(std::string_view text, size_t from, size_t to) const
{
    int width = 0;
    for (size_t i = from; i < to; ++i) {
        const auto c = static_cast<uint8_t>(text[i]);
        if (c < 32)
            continue;
        width += m_glyphsAdvance[c];
        if (i + 1 < to)
            width += m_glyphSpacing.width();
    }
    return width;
}

// Rectangle edges are inclusive, hence the + 1: a box 14 high between top 10 and bottom 29 moves
// down 6 for bottom and 3 for centre. A box larger than the rectangle gives a negative offset, and
// clipGlyph() cuts what sticks out.
Point BitmapFont::boxOffset(const Size& textBoxSize, int align, const Rect& screenCoords) const
{
    int dy = 0, dx = 0;
    if (align & ALIGN_BOTTOM)
        dy = screenCoords.bottom() - textBoxSize.height() - screenCoords.top() + 1;
    else if (align & ALIGN_VCENTER)
        dy = (screenCoords.bottom() - textBoxSize.height() - screenCoords.top() + 1) / 2;
    if (align & ALIGN_RIGHT)
        dx = screenCoords.right() - textBoxSize.width() - screenCoords.left() + 1;
    else if (align & ALIGN_HCENTER)
        dx = (screenCoords.right() - textBoxSize.width() - screenCoords.left() + 1) / 2;
    return {dx, dy};
}

// Places one glyph, cuts it to screenCoords and emits its byte index, screen rectangle and texture
// rectangle. Each cut takes the same number of pixels off both rectangles, so the glyph is trimmed
// and not squeezed.
template<typename Emit>
void BitmapFont::clipGlyph(size_t i, uint8_t c, const Point& position, const Point& offset,
                           const Rect& screenCoords, const Rect& shown, Emit&& emit) const
{
    const Size& size = m_glyphsSize[c];
    if (c < 32 || !drawsGlyph(size))
        return;
    int left = m_glyphsOffset[c].x + position.x + offset.x;
    int top = m_glyphsOffset[c].y + position.y + offset.y;
    int right = left + size.width() - 1, bottom = top + size.height() - 1;
    Rect src = m_glyphsTextureCoords[c];
    if (bottom < 0 || right < 0)
        return;
    // Coordinates are still relative to screenCoords here, so 0 is its top and left edge. A glyph
    // 12 high at top -3 loses its first 3 texture rows and keeps 9.
    if (top < 0) {
        src.setTop(src.top() - top);
        top = 0;
    }
    if (left < 0) {
        src.setLeft(src.left() - left);
        left = 0;
    }
    // From here on the coordinates are absolute, as the right and bottom cuts compare with the
    // rectangle's real edges.
    left += screenCoords.left(), right += screenCoords.left();
    top += screenCoords.top(), bottom += screenCoords.top();
    if (right < screenCoords.left() || left > screenCoords.right() || bottom < screenCoords.top() ||
        top > screenCoords.bottom())
        return;
    if (bottom > screenCoords.bottom()) {
        src.setBottom(src.bottom() - (bottom - screenCoords.bottom()));
        bottom = screenCoords.bottom();
    }
    if (right > screenCoords.right()) {
        src.setRight(src.right() - (right - screenCoords.right()));
        right = screenCoords.right();
    }
    const Rect dest(Point(left, top), Point(right, bottom));
    // `shown` only drops glyphs wholly outside it; one that crosses its edge is emitted uncut. An
    // invalid rectangle means no such limit.
    if (shown.isValid() && !shown.intersects(dest))
        return;
    emit(i, dest, src);
}

template<typename Emit>
void BitmapFont::forEachVisibleGlyph(std::string_view text, const Size& textBoxSize, int align,
                                     const Rect& screenCoords, const std::vector<Point>& glyphsPositions,
                                     const Rect& shown, Emit&& emit) const
{
    if (!screenCoords.isValid() || !m_texture)
        return;
    const Point offset = boxOffset(textBoxSize, align, screenCoords);
    // The position list may be longer than the text, being reused, or shorter; neither is read
    // past its end.
    const size_t length = std::min(text.size(), glyphsPositions.size());
    for (size_t i = 0; i < length; ++i)
        clipGlyph(i, static_cast<uint8_t>(text[i]), glyphsPositions[i], offset, screenCoords, shown, emit);
}

// Needs no position list: it walks the lines, skips those out of view and stops early where it
// can. Given a box measured from the same text, glyphs land where computeGlyphPositions() would
// put them.
template<typename Emit>
void BitmapFont::forEachShownGlyph(std::string_view text, const Size& textBoxSize, int align,
                                   const Rect& screenCoords, const Rect& shown, Emit&& emit) const
{
    if (!screenCoords.isValid() || !m_texture)
        return;
    // A glyph is drawn only where it meets the rectangle and what shows.
    int shownLeft = screenCoords.left(), shownRight = screenCoords.right();
    int shownTop = screenCoords.top(), shownBottom = screenCoords.bottom();
    if (shown.isValid()) {
        shownLeft = std::max(shownLeft, shown.left()), shownRight = std::min(shownRight, shown.right());
        shownTop = std::max(shownTop, shown.top()), shownBottom = std::min(shownBottom, shown.bottom());
    }
    if (shownLeft > shownRight || shownTop > shownBottom)
        return;
    // How far a drawn glyph reaches from its position; with no step going
    // back, the glyphs past the right or the bottom end a line or the text.
    int reachLeft = INT_MAX, reachTop = INT_MAX, reachBottom = INT_MIN;
    bool forward = true;
    for (int c = 32; c < 256; ++c) {
        // The advance is tested alone as well, because a line's last glyph adds no spacing.
        // Advances 8 and -2 with spacing 3 reach 11 and then end at 9, so the box is wider than
        // the line and cannot stand in for its width.
        forward = forward && m_glyphsAdvance[c] >= 0 && m_glyphsAdvance[c] + m_glyphSpacing.width() >= 0;
        if (!drawsGlyph(m_glyphsSize[c]))
            continue;
        reachLeft = std::min(reachLeft, m_glyphsOffset[c].x);
        reachTop = std::min(reachTop, m_glyphsOffset[c].y);
        reachBottom = std::max(reachBottom, m_glyphsOffset[c].y + m_glyphsSize[c].height() - 1);
    }
    // No glyph has a size to draw. Leaving here also keeps the INT_MAX and INT_MIN starting values
    // out of the sums below.
    if (reachLeft == INT_MAX)
        return;
    const int lineStep = m_glyphHeight + m_glyphSpacing.height();
    const Point offset = boxOffset(textBoxSize, align, screenCoords);
    const int left = screenCoords.left() + offset.x, top = screenCoords.top() + offset.y;
    const bool aligned = (align & (ALIGN_RIGHT | ALIGN_HCENTER)) != 0;
    const size_t length = text.size();
    int y = 0;
    for (size_t from = 0; from < length; y += lineStep) {
        // On the last line find() returns npos, which min() turns into the text's length; the step
        // past `end` then finishes the loop.
        const size_t end = std::min(text.find('\n', from), length);
        // Tests the tallest reach of the whole font, not of this line's glyphs, so a line may pass
        // and still emit nothing; clipGlyph() makes the exact test.
        if (top + y + reachBottom >= shownTop && top + y + reachTop <= shownBottom) {
            int x = 0;
            if (aligned) {
                // The one line of a text is as wide as its box.
                const int width =
                    forward && from == 0 && end == length ? textBoxSize.width() : lineWidth(text, from, end);
                x = (align & ALIGN_RIGHT) ? textBoxSize.width() - width : (textBoxSize.width() - width) / 2;
            }
            for (size_t i = from; i < end; ++i) {
                const auto c = static_cast<uint8_t>(text[i]);
                if (c < 32)
                    continue;
                // Ends this line only, as the next one starts again from its own left edge. If a
                // step can go back, a later glyph might return into view, so the whole line is
                // walked.
                if (forward && left + x + reachLeft > shownRight)
                    break;
                // Takes the position relative to the box, since clipGlyph() adds the offset and
                // the rectangle's corner itself; `left` and `top` serve only the tests here.
                clipGlyph(i, c, Point(x, y), offset, screenCoords, shown, emit);
                x += m_glyphsAdvance[c] + m_glyphSpacing.width();
            }
        } else if (lineStep >= 0 && top + y + reachTop > shownBottom) {
            // Later lines lie no higher than this one, so none can come back into view. With a
            // negative line step they could, and the walk goes on.
            break;
        }
        from = end + 1;
    }
}

// Returns screen and texture rectangles for each glyph left after clipping to screenCoords. The
// texture rectangles stay in the font texture's own pixels, with no atlas shift.
std::vector<std::pair<Rect, Rect>> BitmapFont::getDrawTextCoords(std::string_view text, const Size& textBoxSize,
                                                                 int align, const Rect& screenCoords,
                                                                 const std::vector<Point>& glyphsPositions) const
{
    std::vector<std::pair<Rect, Rect>> list;
    if (!screenCoords.isValid() || !m_texture)
        return list;
    list.reserve(text.size());
    forEachVisibleGlyph(text, textBoxSize, align, screenCoords, glyphsPositions, Rect(),
                        [&](size_t, const Rect& dest, const Rect& src) { list.emplace_back(dest, src); });
    return list;
}

// Lays the text out afresh on each call and sends one rectangle per glyph to the thread's current
// target; with no target it does nothing.
void BitmapFont::drawText(std::string_view text, const Rect& screenCoords, const Color& color, int align) const
{
    TextDrawTarget* target = TextDrawTarget::current();
    if (!target || !m_texture || !screenCoords.isValid())
        return;
    forEachShownGlyph(text, calculateTextRectSize(text), align, screenCoords, Rect(),
                      [&](size_t, const Rect& dest, const Rect& src) {
                          target->addTexturedRect(dest, m_texture, src, color);
                      });
}

// Null without a texture or a current target, so the result depends on the calling thread.
// Coordinates built with a region are valid only for drawing from that atlas layer.
const AtlasRegion* BitmapFont::getAtlasRegion() const
{
    const TextDrawTarget* target = TextDrawTarget::current();
    return m_texture && target ? target->getAtlasRegion(*m_texture) : nullptr;
}

namespace {
// Moves the texture rectangle from the font's pixels into the atlas layer's: a glyph at (16, 64)
// in a region at (200, 100) is read from (216, 164). `src` is a copy, so the caller's rectangle
// stays as it was.
void addGlyph(CoordsBuffer& coords, const Rect& dest, Rect src, const AtlasRegion* region)
{
    if (region)
        src.translate(region->x, region->y);
    if (src.isValid())
        coords.addRect(dest, src);
    else
        coords.addRect(dest);
}
} // namespace

// Replaces the buffer's content. The region is looked up once, so one call cannot mix atlas and
// font texture coordinates.
void BitmapFont::fillTextCoords(CoordsBuffer& coords, std::string_view text, const Size& textBoxSize, int align,
                                const Rect& screenCoords, const std::vector<Point>& glyphsPositions,
                                const Rect& shown) const
{
    coords.clear();
    const AtlasRegion* region = getAtlasRegion();
    forEachVisibleGlyph(text, textBoxSize, align, screenCoords, glyphsPositions, shown,
                        [&](size_t, const Rect& dest, const Rect& src) { addGlyph(coords, dest, src, region); });
}

// The same result for callers without a position list; textBoxSize must be measured from this text
// for alignment to hold.
void BitmapFont::fillTextCoords(CoordsBuffer& coords, std::string_view text, const Size& textBoxSize, int align,
                                const Rect& screenCoords, const Rect& shown) const
{
    coords.clear();
    const AtlasRegion* region = getAtlasRegion();
    forEachShownGlyph(text, textBoxSize, align, screenCoords, shown,
                      [&](size_t, const Rect& dest, const Rect& src) { addGlyph(coords, dest, src, region); });
}

// Splits the visible glyphs into one buffer per distinct colour, so runs that share a colour share
// a buffer. Each run is a start byte and a colour, in rising order of start. The first run applies
// from byte 0 whatever its own start is.
void BitmapFont::fillTextColorCoords(ColorCoords& colorCoords, std::string_view text, const ColorRuns& textColors,
                                     const Size& textBoxSize, int align, const Rect& screenCoords,
                                     const std::vector<Point>& glyphsPositions, const Rect& shown) const
{
    // One buffer per packed colour; each run points at its colour's buffer.
    std::vector<std::pair<uint32_t, std::shared_ptr<CoordsBuffer>>> buffers;
    // Returns an index and not a reference, because adding a later colour may move the list's
    // elements.
    const auto bufferOf = [&](const Color& color) {
        const uint32_t packed = color.rgba();
        for (size_t b = 0; b < buffers.size(); ++b)
            if (buffers[b].first == packed)
                return b;
        buffers.emplace_back(packed, std::make_shared<CoordsBuffer>());
        return buffers.size() - 1;
    };
    std::vector<size_t> runBuffer;
    runBuffer.reserve(std::max<size_t>(textColors.size(), 1));
    // Text without runs still needs one buffer to write to, and gets it under a fully zero colour.
    if (textColors.empty())
        runBuffer.push_back(bufferOf(Color(0, 0, 0, 0)));
    for (const auto& run : textColors)
        runBuffer.push_back(bufferOf(run.second));

    const AtlasRegion* region = getAtlasRegion();
    // Both counters live across callbacks, so clipped glyphs still move the run on: with starts 0,
    // 5 and 6, going from glyph 4 to glyph 7 tests bytes 5, 6 and 7 and lands on run 2. A byte
    // moves at most one run, so of two runs starting at 5 the second begins at byte 6.
    size_t run = 0, tested = 0;
    forEachVisibleGlyph(text, textBoxSize, align, screenCoords, glyphsPositions, shown,
                        [&](size_t i, const Rect& dest, const Rect& src) {
                            // The switch is tested once per byte, skipped bytes included.
                            for (; tested <= i; ++tested)
                                if (run + 1 < textColors.size() && int(tested) >= textColors[run + 1].first)
                                    ++run;
                            addGlyph(*buffers[runBuffer[run]].second, dest, src, region);
                        });

    // Colours come out in order of first use, unpacked lowest byte first. A colour whose glyphs
    // were all clipped still gets an entry, with an empty buffer.
    colorCoords.clear();
    for (auto& [packed, buffer] : buffers)
        colorCoords.emplace_back(Color(uint8_t(packed), uint8_t(packed >> 8), uint8_t(packed >> 16),
                                       uint8_t(packed >> 24)),
                                 std::move(buffer));
}
