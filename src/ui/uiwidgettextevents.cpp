// Coloured text, text events with their hit rectangles, and text drawing.
#include <cmath>

#include "base/stdext/string.h"
#include "graphics/bitmapfont.h"
#include "graphics/coordsbuffer.h"
#include "graphics/drawpool.h"
#include "graphics/drawpoolmanager.h"
#include "ui/textmarkup.h"
#include "ui/uiwidget.h"

namespace {

// The event strings are moved out, so the caller's `events` holds unusable texts afterwards. The
// half-open range becomes a start and a length: start 4 and end 9 are stored as 4 and 5. The hit
// rectangles stay empty until buildTextEventRects fills them.
void storeEvents(std::vector<TextEvent>& out, std::vector<textmarkup::Event>& events)
{
    out.reserve(out.size() + events.size());
    for (textmarkup::Event& e : events)
        out.push_back({std::move(e.text), uint32_t(e.start), uint32_t(e.end - e.start), e.noUnderline, {}});
}

void addDottedUnderline(const Rect& rect, CoordsBuffer& buffer)
{
    // One 2x2 dot every 4 pixels along the two lowest rows: a rectangle from x 10 to 20 gets dots
    // at 10, 14 and 18.
    for (int x = rect.left(); x <= rect.right(); x += 4)
        buffer.addRect(Rect(x, rect.bottom() - 1, 2, 2));
}

// How far an aligned box of `size` moves inside [start, limit].
int alignShift(uint32_t align, uint32_t far, uint32_t centre, int start, int limit, int size)
{
    // Both edges are inclusive, hence the + 1: start 10, limit 109 and size 40 leave a room of 60,
    // so a far-aligned box moves by 60 and a centred one by 30. A box larger than the area gives a
    // negative room and moves back past the start.
    const int room = limit - start + 1 - size;
    if (align & far)
        return room;
    return (align & centre) ? room / 2 : 0;
}

} // namespace

void UIWidget::setColoredText(std::string_view markup, bool dontFireLuaEvent)
{
    m_text.colorRuns.clear();
    m_text.drawColorRuns.clear();
    m_text.colorCoords.clear();
    m_text.events.clear();
    if (m_text.coords)
        m_text.coords->clear();

    // Runs without a colour of their own are fixed to the widget's colour at this moment, and the
    // colour used is kept beside them.
    const Color base = m_color;
    m_text.baseRunColor = base;
    std::vector<textmarkup::Run> runs;
    std::vector<textmarkup::Event> events;
    std::string result = textmarkup::parseColoredText(markup, runs, events);
    m_text.colorRuns.reserve(runs.size());
    for (const textmarkup::Run& run : runs)
        m_text.colorRuns.push_back({uint32_t(run.position), run.base ? base : Color(run.color)});

    // Done after parsing, so the markup itself is read in its original case. Run positions and
    // event offsets index this string, so the change must keep its length. The events' own texts
    // are not touched.
    if (hasProp(WidgetProp::textUpperCase))
        stdext::toupper(result);
    storeEvents(m_text.events, events);
    // The old text is kept for the handler, which runs after layoutText and so sees the new text
    // already laid out.
    std::string oldText = std::exchange(m_text.text, std::move(result));
    layoutText();
    if (!dontFireLuaEvent)
        onTextChange(m_text.text, oldText);
}

// Replaces the stored text with its stripped form, since the event offsets count characters of
// that form. It neither lays out the text nor fires the change event.
void UIWidget::parseTextEvents()
{
    m_text.events.clear();
    std::vector<textmarkup::Event> events;
    m_text.text = textmarkup::extractEvents(m_text.text, events);
    storeEvents(m_text.events, events);
}

// Places each glyph of the drawn text inside the padded widget area, then lets buildTextEventRects
// join the glyphs into hit rectangles. With an empty widget or no font, the earlier rectangles
// stay as they were.
void UIWidget::updateTextEventRects()
{
    const BitmapFontPtr& font = m_text.font;
    if (m_rect.isEmpty() || !font)
        return;
    const std::string& drawn = m_text.drawnText;
    Size measured;
    font->computeGlyphPositions(drawn, int(m_text.textAlign), m_text.glyphPositions, &measured);
    // One entry per byte of the drawn text, so both share an index. Glyphs skipped below keep the
    // empty rectangle, which buildTextEventRects takes as not visible.
    m_text.glyphRects.assign(drawn.size(), Rect());

    Size box = measured;
    if (hasProp(WidgetProp::textHorizontalAutoResize | WidgetProp::textVerticalAutoResize)) {
        autoResizeToText(measured, false);
        box = textContentSize(measured, false);
    }
    // Read after the resize step above, so that a changed widget rectangle is the one used.
    const int left = m_rect.left() + m_paddingLeft, top = m_rect.top() + m_paddingTop;
    const int right = m_rect.right() - m_paddingRight, bottom = m_rect.bottom() - m_paddingBottom;
    const uint32_t align = m_text.textAlign;
    const int dx = alignShift(align, Fw::AlignRight, Fw::AlignHorizontalCenter, left, right, box.width());
    const int dy = alignShift(align, Fw::AlignBottom, Fw::AlignVerticalCenter, top, bottom, box.height());

    const Size* sizes = font->getGlyphsSize();
    for (size_t i = 0; i < drawn.size() && i < m_text.glyphPositions.size(); ++i) {
        // Unsigned, because a byte above 127 could otherwise become a negative index into `sizes`.
        // Control characters such as the line break get no rectangle.
        const auto code = static_cast<uint8_t>(drawn[i]);
        if (code <= 31)
            continue;
        const Point& p = m_text.glyphPositions[i];
        Rect glyph;
        // Edges are inclusive, so a glyph at x 20 with width 8 spans 20 to 27.
        glyph.setCoords(p.x + left + dx, p.y + top + dy, p.x + left + dx + sizes[code].width() - 1,
                        p.y + top + dy + sizes[code].height() - 1);
        if (glyph.right() < left || glyph.bottom() < top || glyph.left() > right || glyph.top() > bottom)
            continue;
        // Glyphs wholly outside were dropped above. One that crosses the right edge is trimmed: 96
        // to 103 with a limit of 100 becomes 96 to 100.
        glyph.setRight(std::min(glyph.right(), right));
        glyph.setBottom(std::min(glyph.bottom(), bottom));
        m_text.glyphRects[i] = glyph;
    }
    buildTextEventRects();
}

// Turns each event's character range into one rectangle per drawn line, and collects the
// underlines in one buffer. Both are emptied before the early return, so no old hit area outlives
// its text.
void UIWidget::buildTextEventRects()
{
    for (TextEvent& event : m_text.events)
        event.rects.clear();
    if (!m_text.eventUnderline)
        m_text.eventUnderline = std::make_shared<CoordsBuffer>();
    m_text.eventUnderline->clear();
    const std::vector<Rect>& glyphs = m_text.glyphRects;
    if (glyphs.empty() || m_text.events.empty())
        return;

    const std::string& text = m_text.text;
    const std::string& drawn = m_text.drawnText;
    // Wrapping makes the drawn text differ from the source text, while event offsets count in the
    // source. The lookups below clamp to text.size(), so the map needs an entry for the end
    // position as well.
    std::vector<size_t> wrappedAt;
    if (isTextWrap() && !m_rect.isEmpty() && drawn != text)
        wrappedAt = textmarkup::mapWrappedPositions(text, drawn);

    for (TextEvent& event : m_text.events) {
        size_t start = event.start, end = size_t(event.start) + event.length;
        if (!wrappedAt.empty()) {
            start = std::min(wrappedAt[std::min(start, text.size())], drawn.size());
            end = std::min(wrappedAt[std::min(end, text.size())], drawn.size());
            if (start >= end)
                start = end = 0;
        }
        // Keeps the range inside the glyph list: 8 to 20 with 12 glyphs becomes 8 to 12.
        start = std::min(start, glyphs.size());
        end = std::min(end, glyphs.size());

        Rect line;
        bool open = false;
        const auto close = [&] {
            if (open && !line.isEmpty()) {
                event.rects.push_back(line);
                if (!event.noUnderline)
                    addDottedUnderline(line, *m_text.eventUnderline);
            }
            open = false;
        };
        for (size_t i = start; i < end; ++i) {
            if (drawn[i] == '\n') {
                // A line break ends the current rectangle, so an event spread over two lines gets
                // two.
                close();
                continue;
            }
            const Rect& glyph = glyphs[i];
            if (!open) {
                // A glyph clipped away opens nothing: widening an empty
                // rectangle would put the hit area at the origin.
                if (!glyph.isValid())
                    continue;
                // The first visible glyph sets the left edge and the height of the line. Later
                // ones add only their width: 10 to 17 followed by a glyph from 18 to 25 gives a
                // right edge of 17 + 25 - 18 + 1 = 25.
                line = glyph;
                open = true;
            } else if (glyph.isValid())
                line.setRight(line.right() + glyph.right() - glyph.left() + 1);
        }
        close();
    }
}

// Where rectangles overlap, the earlier event wins. A miss gives an empty string.
std::string UIWidget::getTextByPos(const Point& pos) const
{
    for (const TextEvent& event : m_text.events)
        for (const Rect& rect : event.rects)
            if (rect.contains(pos))
                return event.text;
    return {};
}

void UIWidget::buildTextCoords(const Rect& screenRect)
{
    // drawText compares against this rectangle and the shown area, which it stores itself before
    // calling, to decide when to build again.
    m_text.cacheRect = screenRect;
    Rect dest = screenRect;
    Point offset = m_text.textOffset;
    const float scale = m_text.fontScale;
    // At scale 2 a coordinate of 100 becomes 100 - 100 * 0.5 = 50. A scale that is zero, negative
    // or not finite is skipped here, just as drawText replaces it with 1.
    if (scale != 1.0f && std::isfinite(scale) && scale > 0.0f) {
        // The pool scales back up by the same factor.
        const auto down = [scale](int v) { return int(float(v) - float(v) * (1.0f - 1.0f / scale)); };
        dest.setCoords(down(dest.left()), down(dest.top()), down(dest.right()), down(dest.bottom()));
        offset = Point(down(offset.x), down(offset.y));
    }
    dest.translate(offset);

    if (hasEventListener(Fw::EventTextClick | Fw::EventTextHover))
        updateTextEventRects();

    const BitmapFont& font = *m_text.font;
    if (m_text.drawColorRuns.empty()) {
        if (!m_text.coords)
            m_text.coords = std::make_shared<CoordsBuffer>();
        m_text.coords->clear();
        font.fillTextCoords(*m_text.coords, m_text.drawnText, m_text.textSize, int(m_text.textAlign), dest,
                            m_text.glyphPositions, m_text.cacheShown);
    } else {
        m_text.colorCoords.clear();
        const ColorRuns runs = m_text.drawColorRuns;
        font.fillTextColorCoords(m_text.colorCoords, m_text.drawnText, runs, m_text.textSize, int(m_text.textAlign),
                                 dest, m_text.glyphPositions, m_text.cacheShown);
    }
}

void UIWidget::drawText(const Rect& screenRect)
{
    if (m_text.drawnText.empty() || m_color.aF() == 0.0f || !m_text.font || !DrawPoolManager::isValid())
        return;
    const AtlasRegion* region = m_text.font->getAtlasRegion();
    // A new atlas place, or a widget colour the base runs were not laid out
    // with, needs new coordinates.
    const bool recolour = !m_text.drawColorRuns.empty() && m_text.drawnRunsColor != m_color.rgba();
    if (region != m_text.atlasRegion || recolour) {
        // Stored before the new layout, so the next draw with the same region does not lay the
        // text out again for that reason.
        m_text.atlasRegion = region;
        layoutText();
    }

    DrawPool* pool = g_drawPool.getCurrentPool();
    const float scale = std::isfinite(m_text.fontScale) && m_text.fontScale > 0.0f ? m_text.fontScale : 1.0f;
    pool->setScaleFactor(scale);
    // Only what can show is built: a long text in a small clip costs the clip.
    const Rect shown = pool->getShownArea();
    // An unmoved text with an unchanged clip reuses its coordinates.
    if (screenRect != m_text.cacheRect || shown != m_text.cacheShown) {
        m_text.cacheShown = shown;
        buildTextCoords(screenRect);
    }
    pool->setDrawOrder(m_textDrawOrder);
    const TexturePtr& texture = m_text.font->getTexture();
    if (m_text.drawColorRuns.empty())
        g_drawPool.addTexturedCoordsBuffer(texture, m_text.coords, m_color);
    else
        for (const auto& [color, coords] : m_text.colorCoords)
            g_drawPool.addTexturedCoordsBuffer(texture, coords, color);
    // Order and scale belong to the pool, so they are put back or later draws would inherit them.
    pool->setDrawOrder(0);
    pool->setScaleFactor(1.0f);

    // The underline rectangles were built from the unscaled widget rectangle, so they are drawn
    // after the scale is back at 1.
    if (m_text.eventUnderline && m_text.eventUnderline->getVertexCount() > 0)
        g_drawPool.addTexturedCoordsBuffer(nullptr, m_text.eventUnderline, m_color);
}
