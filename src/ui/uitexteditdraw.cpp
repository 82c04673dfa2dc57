// Text edit: drawing with the cursor blink, the hit test and the mouse.
#include <algorithm>
#include <cctype>

#include "base/window/platformwindow.h"
#include "graphics/bitmapfont.h"
#include "graphics/coordsbuffer.h"
#include "graphics/drawpoolmanager.h"
#include "ui/uitextedit.h"

namespace {
// Edges are inclusive: left 5 and right 5 is one pixel wide and valid, right 4 is not.
bool valid(const Rect& r) { return r.right() >= r.left() && r.bottom() >= r.top(); }
// Tests the whole packed value, not alpha alone.
bool transparent(const Color& c) { return c.rgba() == 0; }
constexpr int64_t kBlinkOn = 333, kBlinkPeriod = 666;
} // namespace

// Paints from back to front: frame, glyphs, underline, highlight with its recoloured glyphs,
// cursor. Without a font texture it stops after the frame.
void UITextEdit::drawSelf(DrawPoolType drawPane)
{
    if (drawPane != DrawPoolType::FOREGROUND_UI)
        return;
    const Rect& rect = getRect();
    if (getBackgroundColor().aF() > 0.0f)
        drawBackground(rect);
    drawBorder(rect);
    drawImage(rect);
    drawIcon(rect);
    const BitmapFontPtr f = font();
    if (!f || !f->getTexture())
        return;
    // Taken after the font check, so a pending rebuild waits until the font can be drawn. A mark
    // set later in this draw is handled by the next one.
    const bool dirty = has(SelectionDirty);
    set(SelectionDirty, false);
    // Glyph source rectangles depend on where the font lies in the atlas, so a changed region
    // needs a new layout before m_glyphCoords is read.
    if (const AtlasRegion* region = f->getAtlasRegion(); region != m_fontAtlasRegion) {
        m_fontAtlasRegion = region;
        update(false, true);
    }
    // Both containers are indexed up to n below, so the shorter one sets the limit.
    const int n = std::min(int(m_displayedText.size()), int(m_glyphCoords.size()));
    if (n == 0 && !transparent(m_placeholderColor) && !m_placeholder.empty() && m_placeholderFont)
        m_placeholderFont->drawText(m_placeholder, m_drawArea, m_placeholderColor, int(m_placeholderAlign));
    const TexturePtr& texture = f->getTexture();
    if (!transparent(getColor())) {
        // Runs are sorted by start: walk them alongside the glyphs.
        Color color = getColor();
        size_t run = 0;
        for (int i = 0; i < n; ++i) {
            // Advances before the validity test, so undrawn glyphs still move the colour on. With
            // runs at 0 and 5, glyphs 0 to 4 take the first colour and later ones the second.
            for (; run < m_drawColoredRuns.size() && m_drawColoredRuns[run].first <= i; ++run)
                color = m_drawColoredRuns[run].second;
            const GlyphCoord& gc = m_glyphCoords[size_t(i)];
            if (valid(gc.first) && valid(gc.second))
                g_drawPool.addTexturedRect(gc.first, texture, gc.second, color);
        }
    }
    if (const CoordsBufferPtr& underline = textValues().eventUnderline; underline && underline->getVertexCount() > 0)
        g_drawPool.addTexturedCoordsBuffer(nullptr, underline, getColor());
    if (hasSelection()) {
        if (dirty)
            buildSelection(n);
        for (const Rect& r : m_selectionRects)
            g_drawPool.addFilledRect(r, m_selectionBackgroundColor);
        for (const GlyphCoord& gc : m_selectedGlyphs)
            g_drawPool.addTexturedRect(gc.first, texture, gc.second, m_selectionColor);
    }
    drawCursor(n);
}

// Expects a font, which drawSelf has checked, and maps that match the current text. It collects
// the selected glyphs and one background rectangle per character, in screen coordinates.
void UITextEdit::buildSelection(int n)
{
    m_selectedGlyphs.clear();
    m_selectionRects.clear();
    const BitmapFontPtr f = font();
    const int len = textLength();
    int a = std::clamp(m_selectionStart, 0, len), b = std::clamp(m_selectionEnd, 0, len);
    if (a > b)
        std::swap(a, b);
    const int from = std::clamp(m_textToDisplay[size_t(a)], 0, n), to = std::clamp(m_textToDisplay[size_t(b)], 0, n);
    const int lh = f->getGlyphHeight();
    const Size* sizes = f->getGlyphsSize();
    const Point* offsets = f->getGlyphsOffset();
    const Rect pad = getPaddingRect();
    // Screen x from the layout position, less the scroll offset: area left 10, scroll 30, position
    // 50 and glyph offset 1 give 31.
    auto glyphX = [&](int i) {
        return m_drawArea.left() - m_textVirtualOffset.x + m_glyphPositions[size_t(i)].x +
               offsets[uint8_t(m_displayedText[size_t(i)])].x;
    };
    for (int i = from; i < to; ++i) {
        const GlyphCoord& gc = m_glyphCoords[size_t(i)];
        if (valid(gc.first) && valid(gc.second))
            m_selectedGlyphs.push_back(gc);
        if (i >= int(m_glyphPositions.size()))
            continue;
        const uint8_t c = uint8_t(m_displayedText[size_t(i)]);
        const int x0 = glyphX(i);
        const int y0 = m_drawArea.top() - m_textVirtualOffset.y + m_glyphPositions[size_t(i)].y;
        int width = 0;
        // Reaches to the next glyph on the same row, so the highlight has no gaps: from 31 to 39
        // is 8 wide. The two bounds tests come first because glyphX(i + 1) indexes both
        // containers.
        if (i + 1 < int(m_glyphPositions.size()) && i + 1 < int(m_displayedText.size()) &&
            m_glyphPositions[size_t(i + 1)].y == m_glyphPositions[size_t(i)].y && glyphX(i + 1) != x0) {
            width = glyphX(i + 1) - x0;
        } else if (c >= 32) {
            width = sizes[c].width() + offsets[c].x;
            if (valid(gc.first))
                width = std::max(width, gc.first.right() - x0);
            // A space may have no visible pixels, so it gets at least a quarter of the glyph
            // height, 4 for a height of 16. A line break gets the same width, which makes selected
            // empty lines visible.
            if (c == ' ')
                width = std::max(width, lh / 4);
        } else if (c == '\n') {
            width = lh / 4;
        }
        if (width <= 0)
            continue;
        // Clipped to the padding rectangle, so scrolled text does not paint its highlight over the
        // border.
        const Rect r = Rect(x0, y0, width, lh).intersection(pad);
        if (r.isValid() && !r.isEmpty())
            m_selectionRects.push_back(r);
    }
}

void UITextEdit::drawCursor(int n)
{
    if (!isExplicitlyEnabled() || !has(CursorVisible) || !has(CursorInView) || !isActive() || m_cursorPos < 0)
        return;
    const int64_t elapsed = g_clock.millis() - m_cursorBlinkStart;
    // With a start at 1000 the cursor is drawn up to 1333 and hidden from 1334. A draw at 1666
    // restarts the period and paints nothing itself; the next one shows the cursor again.
    if (elapsed >= kBlinkPeriod) {
        m_cursorBlinkStart = g_clock.millis();
        return;
    }
    if (elapsed > kBlinkOn)
        return;
    const BitmapFontPtr f = font();
    const std::vector<Line> lines = screenLines(true);
    const int d = displayedCursor();
    const Line* line = &lines.back();
    for (const Line& l : lines) {
        // Both ends count, so a position shared by two lines goes to the first. If no line
        // contains d, the last one is used.
        if (l.start <= d && d <= l.end) {
            line = &l;
            break;
        }
    }
    int x = line->left;
    if (line->hasGlyphs) {
        // Prefers the left edge of the glyph at the cursor, then the right edge of the one before
        // it, as at the end of a line. Failing both, x stays at the left of the line.
        if (d < n && valid(m_glyphCoords[size_t(d)].first))
            x = m_glyphCoords[size_t(d)].first.left();
        else if (d > 0 && d - 1 < n && valid(m_glyphCoords[size_t(d - 1)].first))
            x = m_glyphCoords[size_t(d - 1)].first.right();
    }
    const bool inSelection = hasSelection() && m_selectionStart <= m_cursorPos && m_cursorPos <= m_selectionEnd;
    g_drawPool.addFilledRect(Rect(x, line->top, 1, f->getGlyphHeight()), inSelection ? m_selectionColor : getColor());
}

// Finds the line by y, then the glyph by x, and maps its display index back to a text position.
// Points above the first line give 0, points below the last one the text length.
int UITextEdit::getTextPos(const Point& pos) const
{
    if (m_displayedText.empty())
        return 0;
    const std::vector<Line> lines = screenLines(false);
    if (pos.y < lines.front().top)
        return 0;
    if (pos.y > lines.back().bottom)
        return textLength();
    size_t k = lines.size() - 1;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].top <= pos.y && pos.y <= lines[i].bottom) {
            k = i;
            break;
        }
        if (i + 1 < lines.size() && pos.y > lines[i].bottom && pos.y < lines[i + 1].top) {
            // Between two lines the nearer one wins and a tie goes to the upper: with bottom 20
            // and next top 26, y 23 picks the upper line and 24 the lower.
            k = (lines[i + 1].top - pos.y < pos.y - lines[i].bottom) ? i + 1 : i;
            break;
        }
    }
    const Line& line = lines[k];
    auto toText = [&](int dp) {
        dp = std::clamp(dp, 0, int(m_displayToText.size()) - 1);
        return std::clamp(m_displayToText[size_t(dp)], 0, textLength());
    };
    if (!line.hasGlyphs || pos.x <= line.left)
        return toText(line.start);
    const int n = std::min(int(m_displayedText.size()), int(m_glyphCoords.size()));
    if (pos.x < line.right) {
        for (int i = line.start; i < line.end && i < n; ++i) {
            const Rect& r = m_glyphCoords[size_t(i)].first;
            // Gives the position before the first glyph whose right edge lies beyond x, whichever
            // half was hit: with a right edge of 17, x 16 picks this glyph and 17 the next.
            if (valid(r) && r.right() > pos.x)
                return toText(i);
        }
    }
    if (k + 1 == lines.size() && line.end == int(m_displayedText.size()))
        return textLength();
    // Right of a line that is not the last: takes the largest text position displayed no later
    // than the line's end, capped by what the end itself maps to, so the cursor does not slip into
    // the next line.
    int best = toText(line.start);
    for (int p = 0; p <= textLength() && p < int(m_textToDisplay.size()); ++p) {
        if (m_textToDisplay[size_t(p)] <= line.end)
            best = std::max(best, p);
    }
    return std::min(best, toText(line.end));
}

bool UITextEdit::onMousePress(const Point& mousePos, Fw::MouseButton button)
{
    if (UIWidget::onMousePress(mousePos, button))
        return true;
    if (button != Fw::MouseLeftButton)
        return false;
    const int p = getTextPos(mousePos);
    if (!has(Selectable)) {
        setCursorPos(p, false);
        return true;
    }
    if (g_window.getKeyboardModifiers() & Fw::KeyboardShiftModifier) {
        // Must precede setCursorPos, as the old cursor becomes the anchor. From 3, a Shift click
        // at 8 selects 3 to 8, and another at 1 keeps the anchor and selects 1 to 3.
        if (!hasSelection())
            m_selectionAnchor = m_cursorPos;
        setCursorPos(p, false);
        setSelection(m_selectionAnchor, p);
    } else {
        setCursorPos(p, false);
        // The starting point for a drag: onMouseMove selects from here to the mouse, in either
        // direction.
        m_selectionAnchor = p;
        setSelection(p, p);
    }
    return true;
}

bool UITextEdit::onMouseRelease(const Point& mousePos, Fw::MouseButton button)
{
    return UIWidget::onMouseRelease(mousePos, button);
}

bool UITextEdit::onMouseMove(const Point& mousePos, const Point& mouseMoved)
{
    if (UIWidget::onMouseMove(mousePos, mouseMoved))
        return true;
    if (!has(Selectable) || !isPressed())
        return false;
    const int p = getTextPos(mousePos);
    setSelection(m_selectionAnchor, p);
    setCursorPos(p, false);
    return true;
}

namespace {
// Groups bytes for double clicks: 0 blank, 1 word, 2 other. Bytes from 128 up count as word, so a
// multi-byte character is not split. The unsigned parameter keeps the value valid for isalnum.
int byteClass(unsigned char c)
{
    if (c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r')
        return 0;
    if (std::isalnum(c) || c >= 128 || c == '_')
        return 1;
    return 2;
}
} // namespace

bool UITextEdit::onDoubleClick(const Point& mousePos)
{
    if (UIWidget::onDoubleClick(mousePos))
        return true;
    const std::string& text = getText();
    if (!has(Selectable) || text.empty())
        return false;
    const int p = getTextPos(mousePos);
    // A click behind the text uses the last byte; the empty text, which has none, was turned away
    // above.
    const int a = p < int(text.size()) ? p : int(text.size()) - 1;
    const int cls = byteClass(uint8_t(text[size_t(a)]));
    int d = a, e = a + 1;
    // Grows both ways over bytes of one class: in "foo, bar" a click on index 6 gives 5 to 8, and
    // one on the comma gives 3 to 4.
    while (d > 0 && byteClass(uint8_t(text[size_t(d - 1)])) == cls)
        --d;
    while (e < int(text.size()) && byteClass(uint8_t(text[size_t(e)])) == cls)
        ++e;
    if (g_window.getKeyboardModifiers() & Fw::KeyboardShiftModifier) {
        const int fixed = hasSelection() ? m_selectionAnchor : m_cursorPos;
        // Extends to the far edge of the clicked word. In "foo, bar", a fixed end of 6 and a click
        // on "foo" select 0 to 6; a fixed end of 1 and a click on "bar" select 1 to 8.
        const int end = a < fixed ? d : e;
        setSelection(fixed, end);
        setCursorPos(end, false);
    } else {
        setSelection(d, e);
        setCursorPos(e, false);
        // Lets a later Shift click or drag extend from the start of the word.
        m_selectionAnchor = d;
    }
    return true;
}
