// Measuring the in-flow content of a widget built from HTML, and resolving
// percentages and stretched widths down the tree.
#include <cmath>
#include <deque>

#include "html/htmlnode.h"
#include "html/htmltable.h"
#include "ui/flexlayout.h"
#include "ui/uiwidget.h"

using namespace htmlsize;

namespace {

// In block mode a box for which this is true ends the current line and stacks below it. Whatever
// falls to the default, table cells included, joins the line.
bool isBlockLevelBox(DisplayType d)
{
    switch (d) {
    case DisplayType::Block: case DisplayType::Flex: case DisplayType::Grid: case DisplayType::Table:
    case DisplayType::TableRowGroup: case DisplayType::TableHeaderGroup: case DisplayType::TableFooterGroup:
    case DisplayType::TableRow: case DisplayType::TableCaption: case DisplayType::ListItem: return true;
    default: return false;
    }
}

// A narrower set than isBlockLevelBox: with an auto width these boxes are stretched again on each
// resolve, while a table or table row is stretched only as long as its width is pending.
bool isWidthFilling(DisplayType d)
{
    return d == DisplayType::Block || d == DisplayType::Flex || d == DisplayType::Grid || d == DisplayType::ListItem;
}

// A length in pixels is not pending here even when it is dirty, so measuring leaves it alone.
bool isSizePending(const CssLength& l) { return isPending(l) && (isAutoUnit(l.unit) || l.unit == CssUnit::Percent); }

// Rounds to the nearest pixel, halves away from zero: 50 percent of 25 is 12.5 and gives 13.
int64_t percentOf(int32_t percent, int64_t available) { return std::llround(double(percent) / 100.0 * double(available)); }

// Block puts inline boxes on shared lines and stacks block-level ones, Row puts all items on one
// line, Column stacks all of them.
enum class Mode { Block, Row, Column };

// The open line: widths add up, the height is that of its tallest box.
struct Line
{
    int64_t width = 0, height = 0;
};

} // namespace

UIWidgetPtr UIWidget::getContainingBlock() const
{
    // Only an absolute box looks past its parent. The result is null for a root, and for an
    // absolute box without a positioned ancestor, so callers must expect it.
    if (m_css.position != PositionType::Absolute)
        return m_parent;
    for (UIWidgetPtr a = m_parent; a; a = a->m_parent)
        if (a->m_css.position != PositionType::Static)
            return a;
    return nullptr;
}

// Both parameters are read as well as written: the widest line is merged into maxWidth by maximum,
// while the height is added to totalHeight. To get this widget's content alone, pass zeros, as the
// recursive call does. The widget's own pending auto and percent sizes are resolved on the way
// out.
void UIWidget::measureHtmlContent(int& maxWidth, int& totalHeight)
{
    const bool flex = isFlexDisplay(m_css.display);
    // A row is measured as a single line, since nothing closes it before the loop ends.
    const Mode mode = !flex ? Mode::Block : m_css.flexContainer.direction >= 2 ? Mode::Column : Mode::Row;
    const int64_t gap = mode == Mode::Row ? std::max(0, m_css.flexContainer.columnGap)
                        : mode == Mode::Column ? std::max(0, m_css.flexContainer.rowGap) : 0;
    Line line;
    int64_t stacked = 0, widest = 0;
    size_t counted = 0;
    // Moves the open line into the totals. Boxes of 30x10 and 20x15 followed by a block of 40x5
    // give a line of 50x15, then a stacked height of 20 and a widest of 50. A line of zero size
    // adds nothing, so calling this twice does no harm.
    auto closeLine = [&] {
        if (line.width > 0 || line.height > 0) {
            stacked += line.height;
            widest = std::max(widest, line.width);
            line = {};
        }
    };

    // Measuring may change the children: the loop walks a copy, from lists
    // kept per nesting level, as the flex layout asks this thousands of times.
    thread_local std::deque<UIWidgetList> t_lists;
    thread_local size_t t_level = 0;
    // Each nested call takes the next list. A deque keeps references to its elements valid when it
    // grows at the end, which the outer calls rely on for their own children reference.
    if (t_level == t_lists.size())
        t_lists.emplace_back();
    UIWidgetList& children = t_lists[t_level++];
    children.assign(m_children.begin(), m_children.end());
    // Runs on every way out, exceptions included: it drops the widget pointers and gives the level
    // back, so that the next call at this depth finds an empty list.
    struct Release
    {
        UIWidgetList& list;
        ~Release()
        {
            list.clear();
            --t_level;
        }
    } release{children};
    for (const UIWidgetPtr& c : children) {
        const CssBox& box = c->m_css;
        // The copied list can still name a child destroyed while an earlier one was measured.
        // Skipped children are not counted, so they bring no gap either.
        if (c->isDestroyed() || !c->m_flow || box.display == DisplayType::None || box.floatType != FloatType::None ||
            box.position == PositionType::Absolute)
            continue;
        // Has to come before the width and height are read below.
        if (c->m_htmlNode && c->m_htmlNode->getType() == HtmlNode::Text)
            c->updateHtmlSize();
        // A resolved length of 0 is a known size; only a negative one means unresolved.
        const bool hasWidth = c->getWidth() >= 1 || box.width.resolved >= 0;
        const bool hasHeight = c->getHeight() >= 1 || box.height.resolved >= 0;
        const bool pending = isSizePending(box.width) || isSizePending(box.height);
        // A box with both sizes known is not descended into, which saves the recursion. Displays
        // from Inline to TableCaption in enum order are measured regardless.
        const bool sized = hasWidth && hasHeight && !pending &&
                           (box.display < DisplayType::Inline || box.display > DisplayType::TableCaption);
        int u = 0, v = 0;
        if (sized) {
        } else if (!c->m_children.empty()) {
            // The nested call sees a fit-content width, so a dirty, unresolved width takes its
            // content's size whatever its unit. The whole length is put back afterwards, not just
            // the unit.
            const CssLength saved = c->m_css.width;
            c->m_css.width.unit = CssUnit::FitContent;
            c->measureHtmlContent(u, v);
            c->m_css.width = saved;
            // The check keeps a flex layout that is already running on this child from being
            // entered again. The run may resize the child, hence the maximum with its rectangle
            // below.
            if (isFlexDisplay(c->m_css.display) && !c->isFlexLayoutActive())
                layoutFlex(c);
            v = std::max(v, c->getHeight());
            u = std::max(u, c->getWidth());
        } else if (!c->m_text.text.empty()) {
            const Size natural = c->naturalHtmlTextSize();
            u = natural.width();
            v = natural.height();
        }
        // A rectangle width can only be raised by the content, whereas a resolved CSS width wins
        // over it. With content of 120, a rectangle of 80 gives 120, but an empty rectangle with a
        // resolved 80 gives 80.
        const int64_t width = c->getWidth() >= 1 ? std::max(c->getWidth(), std::max(u, 0))
                              : box.width.resolved >= 0 ? box.width.resolved : u;
        const int64_t height = c->getHeight() >= 1 ? std::max(c->getHeight(), std::max(v, 0))
                               : box.height.resolved >= 0 ? box.height.resolved : v;
        // Negative margins can shrink the outer size to 0 but not below: a width of 20 with a
        // margin of -30 counts as 0.
        const int64_t outerWidth = std::max<int64_t>(0, int64_t(c->m_marginLeft) + c->m_marginRight + width);
        const int64_t outerHeight = std::max<int64_t>(0, int64_t(c->m_marginTop) + c->m_marginBottom + height);

        if (mode == Mode::Column || (mode == Mode::Block && isBlockLevelBox(box.display))) {
            // Inline content met so far goes above this box, so the line must be closed before the
            // box is added.
            closeLine();
            if (mode == Mode::Column && counted > 0)
                stacked += gap;
            stacked += outerHeight;
            widest = std::max(widest, outerWidth);
        } else {
            // The gap goes before each counted item but the first: three items with a gap of 10
            // add 20.
            if (mode == Mode::Row && counted > 0)
                line.width += gap;
            line.width += outerWidth;
            line.height = std::max(line.height, outerHeight);
        }
        ++counted;
    }
    closeLine();
    maxWidth = clampInt(std::max<int64_t>(maxWidth, widest));
    totalHeight = clampInt(int64_t(totalHeight) + stacked);

    // Uses widest and stacked rather than the parameters, which may carry a caller's earlier
    // totals.
    if (isSizePending(m_css.width))
        setResolvedHtmlWidth(int64_t(m_paddingLeft) + m_paddingRight + widest);
    if (isSizePending(m_css.height))
        setResolvedHtmlHeight(int64_t(m_paddingTop) + m_paddingBottom + stacked);
}

// A negative available size means unknown and leaves that axis alone.
void UIWidget::applyHtmlPercentSizes(int availableWidth, int availableHeight)
{
    const CssLength& width = m_css.width;
    const bool percentWidth = isPending(width) && width.unit == CssUnit::Percent;
    // The width of an in-flow flex item is up to the flex layout, so an auto width is not
    // stretched here; a percentage still resolves.
    const bool flexItem = m_parent && isFlexDisplay(m_parent->m_css.display) && m_css.position != PositionType::Absolute;
    const bool stretch = !flexItem && width.unit == CssUnit::Auto && (isPending(width) || isWidthFilling(m_css.display));
    // The walk goes on only below a size that moved or was resolved just now.
    bool changed = false;
    if (availableWidth >= 0 && (percentWidth || stretch)) {
        const int before = getWidth();
        // Must be read before the width is set, because width refers to the live length and
        // resolving it changes the answer.
        const bool wasPending = isPending(width);
        setResolvedHtmlWidth(percentWidth ? percentOf(width.value, availableWidth) : availableWidth);
        changed = wasPending || before != getWidth();
    }
    if (availableHeight >= 0 && isPending(m_css.height) && m_css.height.unit == CssUnit::Percent) {
        setResolvedHtmlHeight(percentOf(m_css.height.value, availableHeight));
        changed = true;
    }
    // The walk stops at a flex container, whose items are not resolved from here.
    if (!changed || isFlexDisplay(m_css.display))
        return;
    // Padding larger than the box gives 0; a negative value would tell the children that the size
    // is unknown.
    const int contentWidth = std::max(0, getWidth() - m_paddingLeft - m_paddingRight);
    const int contentHeight = std::max(0, getHeight() - m_paddingTop - m_paddingBottom);
    for (const UIWidgetPtr& c : UIWidgetList(m_children)) {
        // An absolute child resolves against its own containing block.
        if (c->m_css.position == PositionType::Absolute || !c->m_flow)
            continue;
        // Only a child that can react is entered. One with, say, a pixel width and no percent
        // height ends the walk for its whole subtree.
        const CssLength& cw = c->m_css.width;
        if (cw.unit == CssUnit::Auto || cw.unit == CssUnit::Percent || c->m_css.height.unit == CssUnit::Percent)
            c->applyHtmlPercentSizes(contentWidth, contentHeight);
    }
}
