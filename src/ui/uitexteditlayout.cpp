// Text edit: displayed text and position maps, the layout pass with
// scrolling and pixel clipping, vertical moves and the style keys.
#include <algorithm>
#include <climits>
#include <numeric>

#include "graphics/bitmapfont.h"
#include "lua/luacallfield.h"
#include "markup/qvml.h"
#include "ui/uitextedit.h"
#include "ui/uitranslator.h"

namespace {
// Edges are inclusive: clipGlyph builds right as left + w - 1, so a one-pixel glyph has right
// equal to left and passes, while a zero width gives right = left - 1 and fails.
bool valid(const Rect& r) { return r.right() >= r.left() && r.bottom() >= r.top(); }
} // namespace

// Walks the source and the wrapped text together: inserted line breaks and
// hyphens exist only in the display, spaces the wrap consumed only in the text.
void UITextEdit::mapWrapped(const std::string& src)
{
    // Both maps get one extra entry, so the position after the last byte can be looked up too.
    // With the text "ab cd" shown as "ab\ncd", m_textToDisplay ends as 0,1,3,3,4,5 and
    // m_displayToText as 0,1,2,3,4,5.
    const int sl = int(src.size()), dl = int(m_displayedText.size());
    m_textToDisplay.assign(size_t(sl) + 1, 0);
    m_displayToText.assign(size_t(dl) + 1, 0);
    int p = 0, i = 0;
    while (true) {
        // An entry is rewritten on each turn that leaves its index in place, so the last write
        // wins. In "ab cd" the space at text position 2 is first mapped to the break at 2, then to
        // the "c" at 3 once the break has been stepped over.
        if (p < sl)
            m_textToDisplay[size_t(p)] = i;
        else if (i >= dl) {
            m_textToDisplay[size_t(sl)] = i;
            m_displayToText[size_t(dl)] = p;
            break;
        } else
            m_textToDisplay[size_t(sl)] = i;
        if (i <= dl)
            m_displayToText[size_t(i)] = p;
        const bool pIn = p < sl, iIn = i < dl;
        // Equality is tested first, so a line break or hyphen that the text itself holds advances
        // both sides and isn't taken for one the wrap inserted.
        if (pIn && iIn && src[size_t(p)] == m_displayedText[size_t(i)]) {
            ++p;
            ++i;
        } else if (iIn && (m_displayedText[size_t(i)] == '\n' || m_displayedText[size_t(i)] == '-')) {
            ++i;
        } else if (pIn && src[size_t(p)] == ' ' && (!iIn || m_displayedText[size_t(i)] != ' ')) {
            ++p;
        } else {
            // Bytes that differ for some other reason are paired one to one. Each turn must
            // advance at least one side, or the loop would not end.
            if (pIn)
                ++p;
            if (iIn)
                ++i;
            if (!pIn && !iIn)
                break;
        }
    }
}

// Rebuilds the shown string, both position maps and the coloured runs from the current text. The
// three belong together: update, the cursor methods and the colour runs index the maps with
// positions of this very string, so a change to the text or the wrapping has to come through here
// before the next layout.
void UITextEdit::updateDisplayedText()
{
    const std::string& text = getText();
    // One star per byte, not per character, keeps the length equal to the real text's, so text
    // positions stay usable on the hidden form.
    const std::string hidden = isTextHidden() ? std::string(text.size(), '*') : std::string();
    const std::string& src = isTextHidden() ? hidden : text;
    const BitmapFontPtr f = font();
    if (isTextWrap() && getRect().isValid() && f)
        m_displayedText = f->wrapText(src, getPaddingRect().width() - getTextOffset().x, getTextWrapOptions());
    else
        m_displayedText = src;
    const int sl = int(src.size()), dl = int(m_displayedText.size());
    if (m_displayedText == src) {
        // Nothing wrapped: both maps are the identity.
        m_textToDisplay.resize(size_t(sl) + 1);
        std::iota(m_textToDisplay.begin(), m_textToDisplay.end(), 0);
        m_displayToText = m_textToDisplay;
    } else
        mapWrapped(src);
    // The widget's coloured runs, moved to displayed positions; runs that
    // land on one position keep the last colour.
    m_drawColoredRuns.clear();
    // A run start is capped at the text length, which is the last valid index of the map. In the
    // "ab cd" example, runs starting at 2 and 3 both land on displayed position 3, and the second
    // replaces the first.
    for (const TextColorRun& run : textValues().colorRuns) {
        const int start = int(std::min<uint32_t>(run.start, uint32_t(sl)));
        const int at = std::clamp(m_textToDisplay[size_t(start)], 0, dl);
        if (!m_drawColoredRuns.empty() && m_drawColoredRuns.back().first == at)
            m_drawColoredRuns.back().second = run.color;
        else
            m_drawColoredRuns.emplace_back(at, run.color);
    }
}

// The font leaves the positions of control bytes unwritten; selection widths
// need them: right after the byte before, a line break after a line break on
// the next row. Called in text order, so the byte before is already placed.
Point UITextEdit::controlBytePosition(const BitmapFont& f, int i) const
{
    // The first byte has no predecessor and sits at the origin of the text box.
    if (i == 0)
        return Point();
    // The unsigned conversion matters: a byte above 127 held in a signed char would index the
    // advance table with a negative number.
    const uint8_t prev = uint8_t(m_displayedText[size_t(i - 1)]);
    Point p = m_glyphPositions[size_t(i - 1)];
    if (prev >= 32)
        p.x += f.getGlyphsAdvance()[prev] + f.getGlyphSpacing().width();
    else if (prev == '\n')
        p = Point(0, p.y + f.getGlyphHeight() + f.getGlyphSpacing().height());
    return p;
}

// Converts the cursor from a text position to a displayed one. The result is limited by the glyph
// rectangles as well as the string, because the rectangles are resized only in update: they may be
// fewer than the bytes when update returned early, or more after the text got shorter.
int UITextEdit::displayedCursor() const
{
    const int n = std::min(int(m_displayedText.size()), int(m_glyphCoords.size()));
    const int pos = std::clamp(m_cursorPos, 0, textLength());
    const int d = pos < int(m_textToDisplay.size()) ? m_textToDisplay[size_t(pos)] : 0;
    return std::clamp(d, 0, n);
}

// The layout pass: glyph positions from the font, automatic resize, scroll offset, clipped glyph
// rectangles, event rectangles, then the notification. focusCursor scrolls to the cursor only if
// AutoScroll is set as well; disableAreaUpdate keeps onTextAreaUpdate from being called even when
// the area changed. Without LayoutEnabled, a valid rectangle or a font it leaves everything as it
// was.
void UITextEdit::update(bool focusCursor, bool disableAreaUpdate)
{
    const BitmapFontPtr f = font();
    if (!has(LayoutEnabled) || !getRect().isValid() || !f)
        return;
    set(SelectionDirty, true);
    const bool listening = hasEventListener(Fw::EventTextClick | Fw::EventTextHover);
    // Parsing is tried only while no events are stored, so a text whose events were already taken
    // out isn't parsed again on every pass.
    if (listening && textValues().events.empty() && getText().find("[text-event]") != std::string::npos) {
        // The markup leaves the text: what is shown must follow.
        parseTextEvents();
        updateDisplayedText();
    }
    textValues().drawnText = m_displayedText;
    Size box;
    // Fills one position per displayed byte in text-box coordinates, before scroll and alignment.
    // The entries of control bytes stay unset until placeGlyphs writes them, which is why the
    // loops below skip bytes under 32.
    f->computeGlyphPositions(m_displayedText, int(getTextAlign()), m_glyphPositions, &box);
    int w = box.width(), h = box.height();
    const bool hAuto = hasProp(WidgetProp::textHorizontalAutoResize), vAuto = hasProp(WidgetProp::textVerticalAutoResize);
    if (hAuto || vAuto) {
        w += getPaddingLeft() + getPaddingRight() + getTextOffset().x;
        h += getPaddingTop() + getPaddingBottom() + getTextOffset().y;
        // With wrapping on, the width is what the text was wrapped to, so horizontal auto-resize
        // leaves it alone unless the widget has no width yet.
        const int nw = (getWidth() < 1 || (hAuto && !isTextWrap())) ? w : getWidth();
        const int nh = (getHeight() < 1 || vAuto) ? h : getHeight();
        resize(nw, nh);
    }
    const int len = int(m_displayedText.size());
    // The vector only grows, which spares reallocations when the text length goes up and down. Its
    // size is therefore no measure of the text length.
    if (int(m_glyphCoords.size()) < len)
        m_glyphCoords.resize(size_t(len));

    // Compares with the offset of the previous pass, not with m_textVirtualOffset, since
    // setTextVirtualOffset has already overwritten that one by the time it calls update.
    const Point oldOffset = m_laidOutOffset;
    const Rect pad = getPaddingRect();
    if (pad.width() >= w)
        m_textVirtualOffset.x = 0;
    if (pad.height() >= h)
        m_textVirtualOffset.y = 0;
    set(CursorInView, false);

    // The cursor in text-box coordinates.
    const Size* sizes = f->getGlyphsSize();
    const int lh = f->getGlyphHeight(), spacingH = f->getGlyphSpacing().height();
    const int n = std::min(len, int(m_glyphPositions.size()));
    const int pos = std::clamp(m_cursorPos, 0, textLength());
    const int d = std::clamp(pos < int(m_textToDisplay.size()) ? m_textToDisplay[size_t(pos)] : 0, 0, n);
    int lineStart = 0, lineTop = 0, prevBottom = 0, x = 0;
    bool first = true;
    // Only a line without glyphs needs the lines above it: start at the
    // cursor's line when it has one.
    int from = 0;
    {
        // The search starts one byte before the cursor, so a cursor standing on a break belongs to
        // the line that the break ends. At 0 there is nothing before it, and d - 1 would turn into
        // a huge index.
        const size_t nl = d > 0 ? m_displayedText.rfind('\n', size_t(d - 1)) : std::string::npos;
        const int s0 = nl == std::string::npos ? 0 : int(nl) + 1;
        const size_t e0 = m_displayedText.find('\n', size_t(s0));
        const int end0 = e0 == std::string::npos ? len : int(e0);
        for (int k = s0; k < end0 && k < n; ++k)
            if (uint8_t(m_displayedText[size_t(k)]) >= 32) {
                from = s0;
                first = s0 == 0;
                break;
            }
    }
    // s may equal len: a text ending in a line break has an empty last line there, and the cursor
    // can stand on it. For "ab\n" the lines are 0 to 2 and 3 to 3.
    for (int s = from; s <= len;) {
        // When no break is left, find returns npos, which becomes -1 as an int and is replaced by
        // the end of the string.
        int e = int(m_displayedText.find('\n', size_t(s)));
        if (e < 0)
            e = len;
        int top = INT_MAX, bottom = INT_MIN, left = INT_MAX;
        for (int k = s; k < e && k < n; ++k) {
            const uint8_t c = uint8_t(m_displayedText[size_t(k)]);
            if (c < 32)
                continue;
            top = std::min(top, m_glyphPositions[size_t(k)].y);
            bottom = std::max(bottom, m_glyphPositions[size_t(k)].y + lh - 1);
            left = std::min(left, m_glyphPositions[size_t(k)].x);
        }
        // No printable byte on this line: it is placed under the previous one, or at the top when
        // it is the first.
        if (top == INT_MAX) {
            top = first ? 0 : prevBottom + spacingH;
            bottom = top + lh;
            left = 0;
        }
        first = false;
        prevBottom = bottom;
        // Both ends count, so a cursor just before the break is found on this line and not on the
        // next.
        if (s <= d && d <= e) {
            lineStart = s;
            lineTop = top;
            x = left;
            // On a glyph the cursor takes its left edge. On a break or at the end of the text it
            // takes the right edge of the nearest glyph before it on the same line, and on an
            // empty line the line's left edge.
            if (d < n && uint8_t(m_displayedText[size_t(d)]) >= 32) {
                x = m_glyphPositions[size_t(d)].x;
            } else {
                for (int k = (d == n ? n : d) - 1; k >= s; --k) {
                    const uint8_t c = uint8_t(m_displayedText[size_t(k)]);
                    if (c >= 32) {
                        x = m_glyphPositions[size_t(k)].x + sizes[c].width();
                        break;
                    }
                }
            }
            break;
        }
        s = e + 1;
    }
    (void)lineStart;
    const int H = getRect().height();
    // Because right is inclusive, this is the offset of the last column inside the paddings. A
    // widget 100 wide with paddings of 5 gives 89: a cursor at x 89 still fits, one at 90 scrolls
    // the text by 1.
    const int W = getRect().right() - getRect().left() - getPaddingLeft() - getPaddingRight();
    // Scrolls by the least amount that shows the cursor. With a glyph height of 14, a widget
    // height of 40, no scroll so far and the cursor line at 42, the offset becomes 42 + 14 - 40 =
    // 16. Without focusCursor the offset is left alone and only the CursorInView flag is worked
    // out.
    if (focusCursor && has(AutoScroll)) {
        if (lineTop < m_textVirtualOffset.y)
            m_textVirtualOffset.y = std::max(lineTop, 0);
        else if (lineTop + lh - H > m_textVirtualOffset.y)
            m_textVirtualOffset.y = lineTop + lh - H;
        if (x < m_textVirtualOffset.x)
            m_textVirtualOffset.x = std::max(x, 0);
        else if (x - m_textVirtualOffset.x > W)
            m_textVirtualOffset.x = x - W;
        set(CursorInView, true);
    } else {
        set(CursorInView, m_textVirtualOffset.x <= x && x <= m_textVirtualOffset.x + W &&
                              lineTop + lh - 1 >= m_textVirtualOffset.y &&
                              lineTop - m_textVirtualOffset.y <= getRect().bottom() - getRect().top());
    }
    bool changed = m_textVirtualOffset != oldOffset;
    // Stored before the notification below. A handler that answers with setTextVirtualOffset and
    // the same offset then runs a pass that finds nothing changed, and the calls don't go on
    // forever.
    m_laidOutOffset = m_textVirtualOffset;
    m_drawArea = pad;
    // The total is never smaller than the visible size, so the scroll range, total minus visible,
    // can't be negative.
    const Size total(std::max(w, pad.width()), std::max(h, pad.height()));
    changed = changed || m_textVirtualSize != pad.size() || m_textTotalSize != total;
    m_textVirtualSize = pad.size();
    m_textTotalSize = total;

    // Alignment moves the whole text box inside the padding rectangle. The shift is negative when
    // the text is larger: a height of 130 in a padding height of 100, aligned to the bottom, gives
    // dy = -30, which puts the first rows above the view. Top and left need no shift.
    const uint32_t align = getTextAlign();
    int dy = 0, dx = 0;
    if (align & Fw::AlignBottom)
        dy = pad.height() - h;
    else if (align & Fw::AlignVerticalCenter)
        dy = (pad.height() - h) / 2;
    if (align & Fw::AlignRight)
        dx = pad.width() - w;
    else if (align & Fw::AlignHorizontalCenter)
        dx = (pad.width() - w) / 2;
    m_drawArea.translate(dx, dy);

    // Has to run after the offset and the shift are final, since both go into each rectangle, and
    // before the copy below, which takes its results for the event rectangles.
    placeGlyphs(*f, n, dx, dy, pad);
    if (listening) {
        std::vector<Rect>& rects = textValues().glyphRects;
        rects.resize(size_t(len));
        for (int i = 0; i < len; ++i)
            rects[size_t(i)] = m_glyphCoords[size_t(i)].first;
        buildTextEventRects();
    }
    if (changed && !disableAreaUpdate)
        onTextAreaUpdate(m_textVirtualOffset, m_textVirtualSize, m_textTotalSize);
    repaint();
}

namespace {
constexpr int kGlyphBlock = 32;

// The padding rectangle and the scroll offset, copied so the glyph loop keeps
// them in registers while it stores glyph rectangles.
struct View
{
    int left, top, right, bottom, width, height;
    Point off;
};

// One glyph's destination and source cut pixel for pixel to the scrolled
// view; an empty pair when nothing of it shows. (gx, gy): the glyph's
// top-left corner in the text box, alignment shift included.
inline UITextEdit::GlyphCoord clipGlyph(int gx, int gy, const Size& size, Rect src, const View& v)
{
    // vx and vy are the glyph's place inside the view once the scroll is taken off; gx and gy stay
    // in text-box coordinates for the cuts further down.
    const int vx = gx - v.off.x, vy = gy - v.off.y, w = size.width(), h = size.height();
    Rect dest;
    if (vx >= 0 && vy >= 0 && w > 0 && h > 0 && vx + w <= v.width && vy + h <= v.height) {
        // Wholly inside: nothing to cut.
        dest.setCoords(v.left + vx, v.top + vy, v.left + vx + w - 1, v.top + vy + h - 1);
        return {dest, src};
    }
    if (vx >= v.width || vy >= v.height)
        return {};
    // The last column and row are taken before gx and gy are moved by the cuts, so cutting the top
    // or left doesn't shift the far edges.
    const int gr = gx + w - 1, gb = gy + h - 1;
    if (gb < v.off.y || gr < v.off.x)
        return {};
    // Glyphs are drawn unscaled, so each row cut from the destination is cut from the source too.
    // With gy 10 and a scroll of 14, the source top moves down 4 rows and the glyph starts at the
    // view's first row.
    if (gy < v.off.y) {
        src.setTop(src.top() + v.off.y - gy);
        gy = v.off.y;
    }
    if (gx < v.off.x) {
        src.setLeft(src.left() + v.off.x - gx);
        gx = v.off.x;
    }
    dest.setCoords(v.left + gx - v.off.x, v.top + gy - v.off.y, v.left + gr - v.off.x, v.top + gb - v.off.y);
    Rect pad;
    pad.setCoords(v.left, v.top, v.right, v.bottom);
    if (!dest.intersects(pad))
        return {};
    // The same at the far side: a destination bottom of 105 in a view ending at 99 takes 6 rows
    // off both rectangles.
    if (dest.bottom() > v.bottom) {
        src.setBottom(src.bottom() - (dest.bottom() - v.bottom));
        dest.setBottom(v.bottom);
    }
    if (dest.right() > v.right) {
        src.setRight(src.right() - (dest.right() - v.right));
        dest.setRight(v.right);
    }
    return {dest, src};
}
} // namespace

// Blocks of glyphs wholly above or below the view (most of a long text) are
// rejected by their extreme rows, without testing each glyph.
void UITextEdit::placeGlyphs(const BitmapFont& f, int n, int dx, int dy, const Rect& pad)
{
    const int len = int(m_displayedText.size());
    const Size* sizes = f.getGlyphsSize();
    const Rect* texCoords = f.getGlyphsTextureCoords();
    const Point* offsets = f.getGlyphsOffset();
    const View v{pad.left(), pad.top(), pad.right(), pad.bottom(), pad.width(), pad.height(), m_textVirtualOffset};
    int minTop = INT_MAX, maxBottom = INT_MIN; // glyph rows relative to the glyph position
    // The extremes cover all printable bytes of the font, not just those in the text, so the block
    // test below holds whatever bytes a block contains.
    for (int c = 32; c < 256; ++c) {
        minTop = std::min(minTop, offsets[c].y);
        maxBottom = std::max(maxBottom, offsets[c].y + sizes[c].height() - 1);
    }
    const char* text = m_displayedText.data();
    Point* positions = m_glyphPositions.data();
    GlyphCoord* coords = m_glyphCoords.data();
    // Bytes without a position get empty rectangles; otherwise they would keep those of an earlier
    // pass.
    std::fill(coords + std::min(n, len), coords + len, GlyphCoord());
    for (int from = 0; from < n; from += kGlyphBlock) {
        const int to = std::min(from + kGlyphBlock, n);
        // Control bytes' stale rows only widen the range: never a wrong rejection.
        int lo = INT_MAX, hi = INT_MIN;
        for (int i = from; i < to; ++i) {
            lo = std::min(lo, positions[i].y);
            hi = std::max(hi, positions[i].y);
        }
        // Example with a view height of 100 and a scroll of 500, no shift, minTop 2 and maxBottom
        // 12: a block whose lowest position is 480 ends at 492 and is above the view; one starting
        // at 600 gives 102 and is below it. The 64-bit sums can't overflow on large or stale
        // positions.
        const bool outside = int64_t(lo) + minTop + dy - v.off.y >= v.height || int64_t(hi) + maxBottom + dy < v.off.y;
        for (int i = from; i < to; ++i) {
            const uint8_t c = uint8_t(text[i]);
            if (c < 32) {
                // Done in rejected blocks as well, because the next control byte derives its
                // position from this one.
                positions[i] = controlBytePosition(f, i);
                coords[i] = GlyphCoord();
            } else if (outside)
                coords[i] = GlyphCoord();
            else
                coords[i] = clipGlyph(positions[i].x + offsets[c].x + dx, positions[i].y + offsets[c].y + dy, sizes[c],
                                      texCoords[c], v);
        }
    }
}

void UITextEdit::onTextAreaUpdate(const Point& offset, const Size& visibleSize, const Size& totalSize)
{
    callLuaField("onTextAreaUpdate", offset, visibleSize, totalSize);
}

// The view moves without following the cursor, as focusCursor is false. update sets the offset
// back to 0 on an axis where the text fits.
void UITextEdit::setTextVirtualOffset(const Point& offset)
{
    m_textVirtualOffset = offset;
    update(false, false);
}

// Groups the clipped glyph rectangles into one box per displayed line, in screen coordinates. With
// forCursor each box has the font's glyph height and the glyphs' own vertical offsets are taken
// out, so lines of low and tall letters give equal boxes; without it the box is the drawn extent.
// Lines scrolled out of view have only empty rectangles and are treated like blank ones.
std::vector<UITextEdit::Line> UITextEdit::screenLines(bool forCursor) const
{
    const BitmapFontPtr f = font();
    const int lh = f ? f->getGlyphHeight() : 0, sh = f ? f->getGlyphSpacing().height() : 0;
    const Point* offsets = f ? f->getGlyphsOffset() : nullptr;
    const int len = int(m_displayedText.size());
    const int n = std::min(len, int(m_glyphCoords.size()));
    std::vector<Line> lines;
    // Runs at least once, so even an empty text yields one line, and the search from the second
    // line on starts at a valid iterator.
    for (int s = 0; s <= len;) {
        int e = int(m_displayedText.find('\n', size_t(s)));
        if (e < 0)
            e = len;
        Line line{s, e, INT_MAX, INT_MIN, INT_MAX, INT_MIN, false};
        for (int k = s; k < e && k < n; ++k) {
            const Rect& r = m_glyphCoords[size_t(k)].first;
            if (!valid(r))
                continue;
            const int top = forCursor ? r.top() - offsets[uint8_t(m_displayedText[size_t(k)])].y : r.top();
            line.top = std::min(line.top, top);
            line.bottom = forCursor ? line.top + lh : std::max(line.bottom, r.bottom());
            line.left = std::min(line.left, r.left());
            line.right = std::max(line.right, r.right());
            line.hasGlyphs = true;
        }
        lines.push_back(line);
        s = e + 1;
    }
    // Lines without glyphs stack on their neighbours.
    const int base = m_drawArea.top() - (forCursor ? 0 : m_textVirtualOffset.y);
    // Goes from first to last because a blank line rests on the bottom of the one before, which
    // must be known by then. Only the first line looks forward: with a glyph height of 14, a
    // spacing of 2 and the next visible line at 50, it spans 34 to 48.
    for (size_t k = 0; k < lines.size(); ++k) {
        Line& line = lines[k];
        if (line.hasGlyphs)
            continue;
        if (k == 0) {
            auto next = std::find_if(lines.begin() + 1, lines.end(), [](const Line& l) { return l.hasGlyphs; });
            line.bottom = next != lines.end() ? next->top - sh : base + lh;
            line.top = next != lines.end() ? line.bottom - lh : base;
        } else {
            const int prevBottom = lines[k - 1].bottom;
            line.top = (!forCursor && prevBottom < 1) ? (lh + sh) * int(k - 1) + base + sh : prevBottom + sh;
            line.bottom = line.top + lh;
        }
        line.left = line.right = forCursor ? getRect().left() + getPaddingLeft() : m_drawArea.left();
    }
    return lines;
}

// Moves the cursor to the nearest column of the line above or below as displayed, so wrapped rows
// count as lines. Works on the rectangles of the last update.
void UITextEdit::moveCursorVertically(bool up)
{
    const int n = std::min(int(m_displayedText.size()), int(m_glyphCoords.size()));
    const int d = displayedCursor();
    auto glyph = [&](int k) -> const Rect* {
        return k >= 0 && k < n && valid(m_glyphCoords[size_t(k)].first) ? &m_glyphCoords[size_t(k)].first : nullptr;
    };
    // m_cursorColumn is a screen x that is read here only when it is -1. While it is kept, moving
    // through a short line doesn't lose the column the movement started from.
    if (m_cursorColumn == -1) {
        if (const Rect* g = glyph(d))
            m_cursorColumn = g->left();
        else if (const Rect* p = glyph(d - 1))
            m_cursorColumn = p->right();
        else
            m_cursorColumn = getRect().left() + getPaddingLeft();
    }
    std::vector<Line> lines = screenLines(false);
    for (Line& l : lines) {
        if (!l.hasGlyphs)
            l.left = m_drawArea.left();
    }
    size_t cur = 0;
    for (size_t k = 0; k < lines.size(); ++k) {
        if (lines[k].start <= d && d <= lines[k].end) {
            cur = k;
            break;
        }
    }
    // There is no line above, so the cursor goes to the start of the text; moving down from the
    // last line goes to its end.
    if (up && cur == 0) {
        setCursorPos(0, true, true);
        return;
    }
    if (!up && cur + 1 >= lines.size()) {
        setCursorPos(textLength(), true, true);
        return;
    }
    const Line& target = lines[up ? cur - 1 : cur + 1];
    // Entry k is the x of a cursor placed after k visible glyphs of the line; entry 0 is the
    // line's left edge.
    std::vector<int> xs{target.left};
    for (int k = target.start; k < target.end && k < n; ++k) {
        if (const Rect* g = glyph(k))
            xs.push_back(g->right());
    }
    int chosen = std::max(int(xs.size()) - 2, 0);
    if (m_cursorColumn < xs.back()) {
        int best = 0;
        // The edges rise from left to right, so the search can stop at the first one beyond the
        // column, after comparing it. For edges 10, 18, 27, 35 and column 25, the distances 15, 7
        // and 2 pick entry 2. On a tie the left one stays.
        for (int k = 0; k < int(xs.size()); ++k) {
            if (std::abs(xs[size_t(k)] - m_cursorColumn) < std::abs(xs[size_t(best)] - m_cursorColumn))
                best = k;
            if (xs[size_t(k)] > m_cursorColumn)
                break;
        }
        if (best != int(xs.size()) - 1)
            chosen = best;
    }
    const int dp = std::clamp(target.start + chosen, 0, n);
    // The choice was made in displayed positions, while setCursorPos takes a text position.
    const int tp = dp < int(m_displayToText.size()) ? m_displayToText[size_t(dp)] : textLength();
    setCursorPos(std::clamp(tp, 0, textLength()), true, true);
}

// Start of the displayed line holding the cursor, as a text position. In "ab cd" wrapped after
// "ab", a cursor in "cd" gives 3, the position of "c".
int UITextEdit::lineStartPos() const
{
    const int d = std::min(displayedCursor(), int(m_displayedText.size()));
    const size_t nl = d > 0 ? m_displayedText.rfind('\n', size_t(d - 1)) : std::string::npos;
    const int start = nl == std::string::npos ? 0 : int(nl) + 1;
    return std::clamp(m_displayToText[size_t(start)], 0, textLength());
}

int UITextEdit::lineEndPos() const
{
    const int d = displayedCursor();
    size_t nl = m_displayedText.find('\n', size_t(d));
    const int end = nl == std::string::npos ? int(m_displayedText.size()) : int(nl);
    int best = 0;
    // The map never decreases, so the last match is the greatest position shown no further than
    // the line's end. In the unwrapped "ab\ncd" with the cursor at 1, the break is at 2 and the
    // result is 2, just before it.
    for (int p = 0; p <= textLength() && p < int(m_textToDisplay.size()); ++p) {
        if (m_textToDisplay[size_t(p)] <= end)
            best = p;
    }
    return best;
}

void UITextEdit::onStyleApply(const std::string& styleName, const QVMLNodePtr& styleNode)
{
    // The base class goes first, so the keys handled below have the last word. They are applied in
    // the order in which they stand in the node.
    UIWidget::onStyleApply(styleName, styleNode);
    setFontScale(1.0f);
    for (const QVMLNodePtr& node : styleNode->children()) {
        setFontScale(1.0f);
        const std::string& tag = node->tag();
        if (tag == "text") {
            setText(node->value<std::string>());
            setCursorPos(textLength(), true);
        } else if (tag == "text-hidden")
            setTextHidden(node->value<bool>());
        else if (tag == "shift-navigation")
            setShiftNavigation(node->value<bool>());
        else if (tag == "multiline")
            setMultiline(node->value<bool>());
        else if (tag == "max-length")
            setMaxLength(uint32_t(node->value<int>()));
        else if (tag == "editable")
            setEditable(node->value<bool>());
        else if (tag == "selectable")
            setSelectable(node->value<bool>());
        else if (tag == "selection-color")
            setSelectionColor(node->value<Color>());
        else if (tag == "selection-background-color")
            setSelectionBackgroundColor(node->value<Color>());
        else if (tag == "selection") {
            // The point is only a carrier: x is the start of the selection and y its end.
            const Point p = node->value<Point>();
            setSelection(p.x, p.y);
        } else if (tag == "cursor-visible")
            setCursorVisible(node->value<bool>());
        else if (tag == "change-cursor-image")
            setChangeCursorImage(node->value<bool>());
        else if (tag == "auto-scroll")
            setAutoScroll(node->value<bool>());
        else if (tag == "placeholder")
            setPlaceholder(node->value<std::string>());
        else if (tag == "placeholder-color")
            setPlaceholderColor(node->value<Color>());
        else if (tag == "placeholder-align")
            setPlaceholderAlign(Fw::translateAlignment(node->value<std::string>()));
        else if (tag == "placeholder-font")
            setPlaceholderFont(node->value<std::string>());
    }
    // A multiline edit is laid out from the top, so the bottom and centre bits are swapped for the
    // top one while the horizontal alignment is kept. This waits until all keys are read, since
    // multiline may come anywhere among them.
    if (has(Multiline) && (getTextAlign() & (Fw::AlignBottom | Fw::AlignVerticalCenter))) {
        setTextAlign((getTextAlign() & ~uint32_t(Fw::AlignBottom | Fw::AlignVerticalCenter)) | Fw::AlignTop);
        // The selection is put back after layoutText, so the change of alignment doesn't alter it.
        const int start = m_selectionStart, end = m_selectionEnd;
        layoutText();
        m_selectionStart = start;
        m_selectionEnd = end;
    }
}
