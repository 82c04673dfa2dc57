// An absolutely positioned widget: its size and offsets against the
// containing block, handed to the placement as margins on the set sides.
#include <array>
#include <cmath>
#include <optional>

#include "base/stdext/string.h"
#include "html/htmlnode.h"
#include "html/htmltable.h"
#include "ui/uiwidget.h"

using namespace htmlsize;

namespace {

// Auto and percentage margins count as 0 here. The empty test must come first, since back() needs
// at least one character.
int64_t marginValue(const std::string& text)
{
    return text.empty() || text == "auto" || text.back() == '%' ? 0 : stdext::parse_rounded_int(text);
}

// The element's own CSS margins (top, right, bottom, left): the widget's
// margins hold the offsets an earlier run wrote, which must not count twice.
std::array<int64_t, 4> cssMargins(const UIWidget& w)
{
    // A widget without an HTML node has no style to read, so its current margins are the only
    // source.
    const auto& node = w.getHtmlNode();
    if (!node)
        return {w.getMarginTop(), w.getMarginRight(), w.getMarginBottom(), w.getMarginLeft()};
    std::array<int64_t, 4> m{0, 0, 0, 0};
    const std::vector<std::string> parts = stdext::split(node->getStyle("margin"), " ");
    std::vector<std::string> words;
    // Repeated spaces in the style produce empty parts, which would spoil the word count that
    // picks the table row.
    for (const std::string& p : parts)
        if (!p.empty())
            words.push_back(p);
    if (!words.empty() && words.size() <= 4) {
        const size_t n = words.size();
        // The row is chosen by the number of words, the column by the side in the order top,
        // right, bottom, left. For "5px 10px" the second row, 0 1 0 1, gives 5 at top and bottom
        // and 10 at right and left.
        const size_t index[4][4] = {{0, 0, 0, 0}, {0, 1, 0, 1}, {0, 1, 2, 1}, {0, 1, 2, 3}};
        for (size_t side = 0; side < 4; ++side)
            m[side] = marginValue(words[index[n - 1][side]]);
    }
    const char* const names[4] = {"margin-top", "margin-right", "margin-bottom", "margin-left"};
    for (size_t side = 0; side < 4; ++side) {
        // A margin for a single side replaces the shorthand's value for it, wherever the two stand
        // in the style.
        const std::string text = node->getStyle(names[side]);
        if (!text.empty())
            m[side] = marginValue(text);
    }
    return m;
}

// Percentages refer to the given extent and are rounded: 50 percent of 300 gives 150. Auto and the
// remaining units count as no offset.
int64_t resolveOffset(const CssLength& l, int64_t reference)
{
    switch (l.unit) {
    case CssUnit::Pixels:
    case CssUnit::Em: return l.value;
    case CssUnit::Percent: return std::llround(double(l.value) / 100.0 * double(reference));
    default: return 0;
    }
}

// One axis; start/end are left/right or top/bottom. Returns the new extent
// when it was set.
struct AxisInput
{
    const CssLength* startLength;
    const CssLength* endLength;
    // The outer extent is cbExtent plus the block's two paddings; it is the reference when neither
    // side is set.
    int64_t cbExtent, outer, startPadding, endPadding;
    int64_t marginStart, marginEnd;
    bool autoSize;
    // The size used when the axis is not automatic; a negative one counts as 0 in the offset sums.
    int64_t current;
    // Each limit applies only when it is above zero.
    int64_t minimum, maximum;
};

struct AxisResult
{
    bool setStart, setEnd;
    int64_t start, end;
    // Left empty when the widget's size is to stay as it is, so the caller sets nothing.
    std::optional<int64_t> extent;
};

// The measure callback runs only for an automatic size that the two offsets do not already fix,
// because measuring content is the costly part.
template<typename Measure>
AxisResult solveAxis(const AxisInput& in, Measure&& measure)
{
    AxisResult r;
    r.setStart = in.startLength->unit != CssUnit::Auto;
    r.setEnd = in.endLength->unit != CssUnit::Auto;
    const int64_t reference = r.setStart || r.setEnd ? in.cbExtent : in.outer;
    r.start = r.setStart ? resolveOffset(*in.startLength, reference) : in.startPadding;
    r.end = r.setEnd ? resolveOffset(*in.endLength, reference) : in.endPadding;
    const int64_t margins = in.marginStart + in.marginEnd;
    int64_t extent = in.current;
    // With both sides set, an automatic size fills the gap: a block of 300 with offsets 10 and 20
    // and no margins gives 270. A fixed size of 100 keeps the start at 10, and the end is
    // recomputed to 190.
    if (r.setStart && r.setEnd) {
        if (in.autoSize)
            r.extent = extent = std::max<int64_t>(0, in.cbExtent - r.end - margins - r.start);
        else
            r.end = in.cbExtent - std::max<int64_t>(0, extent) - margins - r.start;
    } else {
        // With at most one side set, nothing stretches the box, so an automatic size comes from
        // the content.
        if (in.autoSize)
            r.extent = extent = std::max<int64_t>(0, measure());
        if (r.setStart)
            r.end = in.cbExtent - r.start - std::max<int64_t>(0, extent) - margins;
        else if (r.setEnd)
            r.start = in.cbExtent - r.end - std::max<int64_t>(0, extent) - margins;
        else {
            r.start = in.startPadding;
            r.end = in.outer - std::max<int64_t>(0, extent) - margins - r.start;
        }
    }
    int64_t clamped = extent;
    if (in.minimum > 0)
        clamped = std::max(clamped, in.minimum);
    if (in.maximum > 0)
        clamped = std::min(clamped, in.maximum);
    // A clamped size no longer fits the offsets, so one side is derived again. If a maximum of 200
    // cuts the 270 above, the start stays at 10 and the end becomes 300 - 200 - 10 = 90.
    if (clamped != extent) {
        r.extent = clamped;
        if (r.setStart)
            r.end = reference - clamped - margins - r.start;
        else
            r.start = reference - clamped - margins - r.end;
    }
    return r;
}

} // namespace

// Solves the horizontal axis first, then the vertical one, and returns false only when there is no
// containing block.
bool UIWidget::positionHtmlAbsolute()
{
    const UIWidgetPtr cb = getContainingBlock();
    if (!cb)
        return false;
    // The offsets need the block's current size, so its own size task runs first. While the
    // block's flex layout is active, this is skipped so as not to enter it again.
    if (!cb->isFlexLayoutActive())
        cb->updateHtmlSize();

    const int64_t cbW = std::max(0, cb->getWidth()), cbH = std::max(0, cb->getHeight());
    const std::array<int64_t, 4> margins = cssMargins(*this);
    // Keeps the first measurement, so both axes share one run, and none happens if neither axis
    // asks for it.
    std::optional<std::pair<int, int>> measured;
    auto measure = [&] {
        if (!measured) {
            int maxWidth = 0, totalHeight = 0;
            measureHtmlContent(maxWidth, totalHeight);
            measured = std::pair{maxWidth, totalHeight};
        }
        return *measured;
    };

    const AxisInput horizontal{&m_css.left, &m_css.right, cbW, std::max<int64_t>(0, cbW + cb->m_paddingLeft + cb->m_paddingRight),
                               cb->m_paddingLeft, cb->m_paddingRight, margins[3], margins[1],
                               isAutoUnit(m_css.width.unit), usableWidth(*this), m_minSize.width(), m_maxSize.width()};
    // The measured content plus the widget's own padding: the rectangle holds both.
    const AxisResult h = solveAxis(horizontal, [&] { return int64_t(measure().first) + m_paddingLeft + m_paddingRight; });
    // The new width is set before the vertical input is built, so a measurement first needed for
    // the height sees the final width.
    if (h.extent)
        setResolvedHtmlWidth(*h.extent);

    const AxisInput vertical{&m_css.top, &m_css.bottom, cbH, std::max<int64_t>(0, cbH + cb->m_paddingTop + cb->m_paddingBottom),
                             cb->m_paddingTop, cb->m_paddingBottom, margins[0], margins[2],
                             isAutoUnit(m_css.height.unit), usableHeight(*this), m_minSize.height(), m_maxSize.height()};
    const AxisResult v = solveAxis(vertical, [&] { return int64_t(measure().second) + m_paddingTop + m_paddingBottom; });
    if (v.extent)
        setResolvedHtmlHeight(*v.extent);

    // Only sides set in the style receive their offset. The value solveAxis derived for an unset
    // side is dropped and its margin is reset to 0, which also clears an offset left from an
    // earlier run.
    setMarginTop(v.setStart ? clampInt(std::max<int64_t>(0, v.start)) : 0);
    setMarginBottom(v.setEnd ? clampInt(std::max<int64_t>(0, v.end)) : 0);
    setMarginLeft(h.setStart ? clampInt(std::max<int64_t>(0, h.start)) : 0);
    setMarginRight(h.setEnd ? clampInt(std::max<int64_t>(0, h.end)) : 0);
    return true;
}
