// The size task of a widget built from HTML: text widgets, flex items,
// percentages and stretched widths against the containing block, absolute
// boxes, and then the widget's own flex or table layout.
#include <cstdlib>

#include "html/htmlnode.h"
#include "html/htmltable.h"
#include "ui/flexlayout.h"
#include "ui/uiconst.h"
#include "ui/uiwidget.h"

using namespace htmlsize;

namespace htmlsize {

// A negative widget width means none is set yet; then the resolved CSS width stands in. Width -1
// with a resolved 120 gives 120, and with neither known the result stays negative.
int64_t usableWidth(const UIWidget& w)
{
    const int width = w.getWidth();
    const int32_t computed = w.getCssBox().width.resolved;
    return width < 0 && computed >= 0 ? computed : width;
}

int64_t usableHeight(const UIWidget& w)
{
    const int height = w.getHeight();
    const int32_t computed = w.getCssBox().height.resolved;
    return height < 0 && computed >= 0 ? computed : height;
}

} // namespace htmlsize

namespace {

bool isColumnFlex(const UIWidget& w)
{
    // Directions below 2 are rows, as in flexContainerHeight.
    return isFlexDisplay(w.getDisplay()) && w.getCssBox().flexContainer.direction >= 2;
}

bool isFlexItem(const UIWidget& w)
{
    // An absolute child of a flex container is placed by its offsets, so it does not count as an
    // item.
    return w.getParent() && isFlexDisplay(w.getParent()->getDisplay()) && w.getPositionType() != PositionType::Absolute;
}

// A length the flex layout of the parent asks for again.
bool flexAsks(const CssLength& l, int extent)
{
    return isAutoUnit(l.unit) && (l.changed || l.resolved < 0 || extent <= 0);
}

// Two cases ask for work: an item whose flex parent is laying out right now, even if its length is
// not pending, and a pending auto or percent width. A pending fit-content width is left to the
// measuring step in updateHtmlSize.
bool widthNeedsWork(const UIWidget& w)
{
    const CssLength& l = w.getCssBox().width;
    if (isFlexItem(w) && w.getParent()->isFlexLayoutActive() && flexAsks(l, w.getWidth()))
        return true;
    return isPending(l) && (l.unit == CssUnit::Auto || l.unit == CssUnit::Percent);
}

// Narrower than the width rule: a height is asked for again only by a column flex parent, and
// otherwise only a percentage needs the containing block.
bool heightNeedsWork(const UIWidget& w)
{
    const CssLength& l = w.getCssBox().height;
    if (isFlexItem(w) && isColumnFlex(*w.getParent()) && w.getParent()->isFlexLayoutActive() && flexAsks(l, w.getHeight()))
        return true;
    return isPending(l) && l.unit == CssUnit::Percent;
}

// The length that percentages refer to. A block 200 wide with 10 padding on each side offers 180,
// or the full 200 to an absolute box. A negative extent is passed through unchanged, so the caller
// can tell that it is unknown.
int64_t contentOf(const UIWidget& cb, bool horizontal, bool absolute)
{
    const int64_t extent = horizontal ? cb.getWidth() : cb.getHeight();
    if (extent < 0 || absolute)
        return extent;
    return horizontal ? extent - cb.getPaddingLeft() - cb.getPaddingRight() : extent - cb.getPaddingTop() - cb.getPaddingBottom();
}

// The flex item's height from its children when it is a flex container itself.
int64_t flexContainerHeight(UIWidget& w)
{
    const auto& fc = w.getCssBox().flexContainer;
    const bool row = fc.direction < 2;
    // How many lines a wrapping row needs depends on its width, so the real layout is run and its
    // height taken.
    if (row && fc.wrap != 0 && w.getWidth() > 0) {
        layoutFlex(w.selfCast());
        return std::max(0, w.getHeight());
    }
    // A row is as high as its highest child, a column as high as the sum. Column children of 20
    // and 30 with a gap of 5 and padding of 4 above and below give 55 + 8 = 63.
    int64_t amount = 0;
    bool first = true;
    for (const UIWidgetPtr& c : w.children()) {
        if (c->getPositionType() == PositionType::Absolute || c->getDisplay() == DisplayType::None)
            continue;
        // The sum is formed in 64 bits, so large margins cannot overflow it; a child without a
        // height yet counts as 0 plus its margins.
        const int64_t h = std::max(0, c->getHeight()) + int64_t(c->getMarginTop()) + c->getMarginBottom();
        if (row)
            amount = std::max(amount, h);
        else
            amount += h + (first ? 0 : std::max(0, fc.rowGap));
        first = false;
    }
    const int64_t target = std::max<int64_t>(0, int64_t(w.getPaddingTop()) + w.getPaddingBottom() + amount);
    // If the children yield nothing, a height the widget already has is kept rather than collapsed
    // to zero.
    return target <= 0 && w.getHeight() > 0 ? w.getHeight() : target;
}

// Re-entry guard: absolute boxes run their containing block's size task.
thread_local int t_depth = 0;

} // namespace

// The resolved value is read back from the widget after the pixel width is set, so it records the
// width the widget really has, stamped with the current layout generation.
void UIWidget::setResolvedHtmlWidth(int64_t width)
{
    setPixelWidth(clampInt(std::max<int64_t>(0, width)));
    m_css.width.setResolved(getWidth(), htmlLayoutGeneration());
}

void UIWidget::setResolvedHtmlHeight(int64_t height)
{
    setPixelHeight(clampInt(std::max<int64_t>(0, height)));
    m_css.height.setResolved(getHeight(), htmlLayoutGeneration());
}

Size UIWidget::naturalHtmlTextSize()
{
    if (m_text.text.empty())
        return {0, 0};
    measureHtmlText();
    return {std::max(0, m_text.htmlTextSize.width()), std::max(0, m_text.htmlTextSize.height())};
}

// Needs a parent, which updateHtmlSize has checked before the call. The width is chosen here; the
// height is left to the vertical auto-resize.
void UIWidget::updateHtmlTextSize()
{
    setTextVerticalAutoResize(true);
    int target;
    // A fit-content parent takes its width from its content, so using the parent's width here
    // would be circular; the text's natural width is used instead.
    if (m_parent->m_css.width.unit == CssUnit::FitContent) {
        setTextHorizontalAutoResize(true);
        target = naturalHtmlTextSize().width();
    } else {
        setTextHorizontalAutoResize(false);
        target = m_parent->getWidth();
    }
    if (target != getWidth())
        setPixelWidth(target);
    layoutText();
}

// An automatic size of a flex item from its content; within one pixel the
// size stays, so that flex runs do not oscillate over rounding.
void UIWidget::updateHtmlFlexItemSize(bool horizontal)
{
    // Both lengths are altered for the duration of the measurement. The unit of this one and the
    // changed flag of the other are saved and must be put back before the function ends.
    CssLength& l = horizontal ? m_css.width : m_css.height;
    const CssUnit unit = l.unit;
    // Marked for measuring but not pending, so the measurement leaves the
    // widget's own size to the rule below.
    l.setResolved(horizontal ? getWidth() : getHeight(), htmlLayoutGeneration());
    l.changed = true;
    l.unit = CssUnit::FitContent;
    // Nor may it resolve the other length behind that rule's back.
    CssLength& other = horizontal ? m_css.height : m_css.width;
    const bool otherChanged = other.changed;
    other.changed = false;
    int maxWidth = 0, totalHeight = 0;
    int64_t target;
    if (horizontal) {
        measureHtmlContent(maxWidth, totalHeight);
        target = std::max<int64_t>(0, int64_t(m_paddingLeft) + m_paddingRight + maxWidth);
        // Measuring can find nothing although the widget carries text of its own; the natural text
        // size then decides.
        if (target == 0 && !m_text.text.empty())
            target = int64_t(naturalHtmlTextSize().width()) + m_paddingLeft + m_paddingRight;
    } else {
        // A flex container's height follows from its direction, wrapping and gaps, so it is not
        // taken from the general content measurement.
        if (isFlexDisplay(m_css.display))
            target = flexContainerHeight(*this);
        else {
            measureHtmlContent(maxWidth, totalHeight);
            target = std::max<int64_t>(0, int64_t(m_paddingTop) + m_paddingBottom + totalHeight);
        }
        if (target <= 0 && !m_text.text.empty())
            target = int64_t(naturalHtmlTextSize().height()) + m_paddingTop + m_paddingBottom;
    }
    target = clampInt(std::max<int64_t>(0, target));
    const int current = horizontal ? getWidth() : getHeight();
    // With a current size of 100, a target of 101 changes nothing and 102 is applied.
    if (std::abs(target - int64_t(current)) > 1) {
        if (horizontal)
            setPixelWidth(int(target));
        else
            setPixelHeight(int(target));
    }
    other.changed = otherChanged;
    l.unit = unit;
    // Records the widget's actual size, which differs from the target when the one-pixel rule kept
    // the old one.
    l.setResolved(horizontal ? getWidth() : getHeight(), htmlLayoutGeneration());
}

// Works in a fixed order: the size against the containing block, then the absolute placement, then
// fit-content measuring, and last the widget's own flex, table or text layout, which needs the
// settled size. Text boxes take a separate short path.
void UIWidget::updateHtmlSize()
{
    if (!m_flow || !m_parent || isDestroyed() || t_depth > 64)
        return;
    ++t_depth;
    // The destructor lowers the depth on every return below, so no exit can leave the guard
    // raised.
    struct Leave { ~Leave() { --t_depth; } } leave;

    if (m_htmlNode && isHtmlTextBox(*this)) {
        updateHtmlTextSize();
        return;
    }

    const bool absolute = m_css.position == PositionType::Absolute;
    // Both answers are taken before either axis is sized, because sizing one axis changes flags
    // that these tests read.
    const bool widthWork = widthNeedsWork(*this);
    const bool heightWork = heightNeedsWork(*this);
    if (widthWork || heightWork) {
        if (const UIWidgetPtr cb = getContainingBlock()) {
            // -1 marks an axis with nothing to resolve against; the percent step runs only if at
            // least one axis has a reference.
            int64_t availableWidth = -1, availableHeight = -1;
            if (widthWork) {
                if (isFlexDisplay(cb->m_css.display) && isAutoUnit(m_css.width.unit))
                    updateHtmlFlexItemSize(true);
                else
                    availableWidth = contentOf(*cb, true, absolute);
            }
            if (heightWork) {
                // Only a column container sizes its items' automatic heights along its direction.
                if (isColumnFlex(*cb) && isAutoUnit(m_css.height.unit))
                    updateHtmlFlexItemSize(false);
                else
                    availableHeight = contentOf(*cb, false, absolute);
            }
            if (availableWidth >= 0 || availableHeight >= 0)
                applyHtmlPercentSizes(clampInt(availableWidth), clampInt(availableHeight));
        }
    }

    // Without a containing block the placement fails, and the rest of the task is skipped.
    if (absolute && !positionHtmlAbsolute())
        return;

    // Nothing inside can be laid out, so the changed marks are cleared here instead of after a
    // layout.
    if (m_children.empty() && m_text.text.empty()) {
        m_css.width.changed = m_css.height.changed = false;
        return;
    }
    const bool flexContainer = isFlexDisplay(m_css.display);
    const bool fitPending = (isPending(m_css.width) && m_css.width.unit == CssUnit::FitContent) ||
                            (isPending(m_css.height) && m_css.height.unit == CssUnit::FitContent);
    // A flex container is left out because layoutFlex runs for it right below.
    if (fitPending && !flexContainer) {
        int maxWidth = 0, totalHeight = 0;
        measureHtmlContent(maxWidth, totalHeight);
    }
    if (flexContainer) {
        layoutFlex(selfCast());
        m_css.width.changed = m_css.height.changed = false;
        return;
    }
    if (m_css.display == DisplayType::Table) {
        layoutHtmlTable();
        computeAndApplyTableColumns(*this);
    } else if (isTableFamily(m_css.display)) {
        // Looks for the nearest table ancestor and stops there, so an outer table around a nested
        // one is not touched.
        for (UIWidget* a = m_parent.get(); a; a = a->m_parent.get())
            if (a->m_css.display == DisplayType::Table) {
                // Once per pass after its members, not once per member: the
                // table's own task runs the layout over all of them.
                if (a->isOnHtml() && a->m_flow)
                    a->scheduleHtmlTask(HtmlTask::flexRefresh);
                else
                    a->layoutHtmlTable();
                break;
            }
    }
    if (isOnHtml() && !m_text.text.empty())
        layoutText();
}
