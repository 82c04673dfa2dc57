// Anchors, anchor groups and the anchor layout.
#include <algorithm>
#include <array>
#include <span>

#include "base/log/logger.h"
#include "ui/uianchorlayout.h"
#include "ui/uiwidget.h"

// ---- anchor ----

UIWidgetPtr UIAnchor::getHookedWidget(const UIWidgetPtr& widget, const UIWidgetPtr& parentWidget)
{
    if (!parentWidget)
        return nullptr;
    // Only the meaning of the id is settled beforehand; the widget itself is looked up on each
    // call, so the answer follows changes in the order or ids of the children.
    switch (m_hook) {
    case Hook::Parent: return parentWidget;
    case Hook::Next: return parentWidget->getChildAfter(widget);
    case Hook::Prev: return parentWidget->getChildBefore(widget);
    case Hook::Id: break;
    }
    return parentWidget->getChildById(m_hookedWidgetId);
}

int UIAnchor::getHookedPoint(const UIWidgetPtr& hookedWidget, const UIWidgetPtr& parentWidget)
{
    // `parentWidget` is whatever reference the caller chose, which for an absolute HTML widget may
    // be an ancestor further up than the layout's owner.
    const bool isParent = hookedWidget == parentWidget;
    const Rect rect = isParent ? parentWidget->getPaddingRect() : hookedWidget->getRect();
    const Point offset = isParent ? parentWidget->getVirtualOffset() : Point();
    switch (m_hookedEdge) {
    case Fw::AnchorTop: return rect.top() - offset.y;
    case Fw::AnchorBottom: return rect.bottom() - offset.y;
    // Half the span is rounded down: edges at 10 and 19 give 10 + 9 / 2 = 14. The centring code in
    // updateAnchoredWidget halves the widget's own span the same way, so equal rectangles line up
    // exactly.
    case Fw::AnchorVerticalCenter: return rect.top() + (rect.bottom() - rect.top()) / 2 - offset.y;
    case Fw::AnchorLeft: return rect.left() - offset.x;
    case Fw::AnchorRight: return rect.right() - offset.x;
    case Fw::AnchorHorizontalCenter: return rect.left() + (rect.right() - rect.left()) / 2 - offset.x;
    default: return 0;
    }
}

// ---- group ----

bool UIAnchorGroup::addAnchor(Fw::AnchorEdge anchoredEdge, const std::string& hookedWidgetId, Fw::AnchorEdge hookedEdge)
{
    if (const UIAnchorPtr anchor = getAnchor(anchoredEdge)) {
        // An unchanged hook reports false, which spares the layout an update.
        if (anchor->getHookedWidgetId() == hookedWidgetId && anchor->getHookedEdge() == hookedEdge)
            return false;
        anchor->setHook(hookedWidgetId, hookedEdge);
        return true;
    }
    if (hookedWidgetId == "none")
        return false;
    m_anchors.push_back(std::make_shared<UIAnchor>(anchoredEdge, hookedWidgetId, hookedEdge));
    return true;
}

void UIAnchorGroup::addAnchor(const UIAnchorPtr& anchor)
{
    // Replaced in its old place, because order matters: the first anchor on an axis moves the
    // widget and a later one on the opposite edge stretches it.
    for (auto& existing : m_anchors)
        if (existing->getAnchoredEdge() == anchor->getAnchoredEdge()) {
            existing = anchor;
            return;
        }
    m_anchors.push_back(anchor);
}

UIAnchorPtr UIAnchorGroup::getAnchor(Fw::AnchorEdge anchoredEdge) const
{
    for (const auto& anchor : m_anchors)
        if (anchor->getAnchoredEdge() == anchoredEdge)
            return anchor;
    return nullptr;
}

// ---- layout ----

UIAnchorLayout::UIAnchorLayout(UIWidgetPtr parentWidget) : UILayout(std::move(parentWidget))
{
    m_anchorGroups.max_load_factor(1.0f);
    m_anchorGroups.reserve(8);
}

void UIAnchorLayout::addAnchor(const UIWidgetPtr& anchoredWidget, Fw::AnchorEdge anchoredEdge,
                               const std::string& hookedWidgetId, Fw::AnchorEdge hookedEdge)
{
    if (!anchoredWidget)
        return;
    // A widget without anchors gets a null entry here, filled just below.
    UIAnchorGroupPtr& group = m_anchorGroups[anchoredWidget];
    if (!group)
        group = std::make_shared<UIAnchorGroup>();
    if (group->addAnchor(anchoredEdge, hookedWidgetId, hookedEdge))
        update();
}

void UIAnchorLayout::removeAnchors(const UIWidgetPtr& anchoredWidget)
{
    if (m_anchorGroups.erase(anchoredWidget) > 0)
        update();
}

bool UIAnchorLayout::hasAnchors(const UIWidgetPtr& anchoredWidget) const
{
    return m_anchorGroups.contains(anchoredWidget);
}

UIAnchorGroupPtr UIAnchorLayout::getAnchorGroup(const UIWidgetPtr& anchoredWidget) const
{
    const auto it = m_anchorGroups.find(anchoredWidget);
    return it == m_anchorGroups.end() ? nullptr : it->second;
}

void UIAnchorLayout::centerIn(const UIWidgetPtr& anchoredWidget, const std::string& hookedWidgetId)
{
    addAnchor(anchoredWidget, Fw::AnchorHorizontalCenter, hookedWidgetId, Fw::AnchorHorizontalCenter);
    addAnchor(anchoredWidget, Fw::AnchorVerticalCenter, hookedWidgetId, Fw::AnchorVerticalCenter);
}

void UIAnchorLayout::fill(const UIWidgetPtr& anchoredWidget, const std::string& hookedWidgetId)
{
    // Two anchors on each axis, so the widget takes its size from the hooked one, less its own
    // margins.
    addAnchor(anchoredWidget, Fw::AnchorLeft, hookedWidgetId, Fw::AnchorLeft);
    addAnchor(anchoredWidget, Fw::AnchorRight, hookedWidgetId, Fw::AnchorRight);
    addAnchor(anchoredWidget, Fw::AnchorTop, hookedWidgetId, Fw::AnchorTop);
    addAnchor(anchoredWidget, Fw::AnchorBottom, hookedWidgetId, Fw::AnchorBottom);
}

bool UIAnchorLayout::internalUpdate()
{
    // All flags are cleared before any widget is placed. updateAnchoredWidget uses them to place a
    // hooked sibling first, whatever order the map gives.
    for (auto& [widget, group] : m_anchorGroups)
        group->setUpdated(false);
    // A copy: a placed widget's handlers may change the anchors. Its buffer
    // is kept between passes; a nested pass finds it taken and makes its own.
    std::vector<std::pair<UIWidgetPtr, UIAnchorGroupPtr>> groups;
    groups.swap(m_passGroups);
    groups.assign(m_anchorGroups.begin(), m_anchorGroups.end());
    bool changed = false;
    // The flag is read anew for each group, since an earlier widget may already have had this one
    // placed as its hook.
    for (const auto& [widget, group] : groups)
        if (!group->isUpdated())
            changed |= updateAnchoredWidget(widget, group, nullptr);
    // Drop the references, keep the room.
    groups.clear();
    // A nested pass may have left its own buffer here by now; the roomier of the two is kept. The
    // list was cleared first so that the layout holds no widgets alive between passes.
    if (groups.capacity() > m_passGroups.capacity())
        groups.swap(m_passGroups);
    return changed;
}

namespace {

bool isInlineDisplay(DisplayType d) { return d == DisplayType::Inline || d == DisplayType::InlineBlock; }
bool isPositioned(const UIWidget& w)
{
    return w.getPositionType() == PositionType::Relative || w.getPositionType() == PositionType::Absolute;
}
const CssEdge& cssEdgeOf(const UIWidget& w, Fw::AnchorEdge edge)
{
    // Centre edges would fall to the default and read the right offset, so the caller leaves them
    // out.
    const CssBox& css = w.getCssBox();
    switch (edge) {
    case Fw::AnchorTop: return css.top;
    case Fw::AnchorBottom: return css.bottom;
    case Fw::AnchorLeft: return css.left;
    default: return css.right;
    }
}
// Only the unit decides: an offset of zero in pixels is set, while "auto" is not.
bool isSet(const CssEdge& e) { return e.unit != SizeUnit::Auto; }
int lineHeightOf(const UIWidget& w) { return w.getCssBox().lineHeight.resolved; }

// What the line and the centred run around an HTML widget contribute.
struct HtmlRun
{
    bool isInline = false;
    int lineTopMargin = 0;
    bool leadsCenteredRun = false;
    int runWidth = 0;
};

HtmlRun measureHtmlRun(const UIWidget& w, const UIWidget& owner)
{
    // Looks at the siblings once for all anchors of the widget. The walk forward is made only for
    // a widget that starts a line or leads a centred run; for others the defaults say that nothing
    // is contributed.
    HtmlRun run;
    run.isInline = isInlineDisplay(w.getDisplay());
    const UIWidgetPtr prev = w.getPrevWidget();
    const bool startsLine = run.isInline && (!prev || prev->getDisplay() == DisplayType::Block);
    if (startsLine && w.getDisplay() == DisplayType::InlineBlock)
        run.lineTopMargin = w.getMarginTop();
    const bool centred = owner.getTextAlign() == Fw::AlignCenter || owner.getJustifyItems() == 1;
    if (run.isInline && centred && (!prev || !isInlineDisplay(prev->getDisplay()))) {
        run.leadsCenteredRun = true;
        // Starts from half the leader's own padding and adds the widths, paddings and left margins
        // of the followers. Paddings of 4 and 4, then a follower 30 wide with paddings of 2 and 2
        // and a left margin of 6, make 4 + 40 = 44.
        run.runWidth = (w.getPaddingLeft() + w.getPaddingRight()) / 2;
    }
    if (!startsLine && !run.leadsCenteredRun)
        return run;
    for (UIWidgetPtr next = w.getNextWidget(); next; next = next->getNextWidget()) {
        // The run ends at the first sibling that is out of flow, absolute or not inline.
        if (!next->isInFlow() || next->getPositionType() == PositionType::Absolute || !isInlineDisplay(next->getDisplay()))
            break;
        if (run.leadsCenteredRun)
            run.runWidth += next->getWidth() + next->getPaddingLeft() + next->getPaddingRight() + next->getMarginLeft();
        // Inline-blocks of one line share the largest top margin: 3 and 8 give 8 for the widget
        // that starts the line.
        if (startsLine && next->getDisplay() == DisplayType::InlineBlock)
            run.lineTopMargin = std::max(run.lineTopMargin, next->getMarginTop());
    }
    return run;
}

// Two positive margins overlap, any other pair adds up: 10 and 4 give 10, 10 and -4 give 6.
int collapse(int a, int b) { return a > 0 && b > 0 ? std::max(a, b) : a + b; }

// The CSS adjustments of one anchor's offset for a widget bound to HTML.
int adjustHtmlOffset(int d, const UIWidget& w, const UIWidget& h, bool hIsSibling, const HtmlRun& run,
                     Fw::AnchorEdge anchored, Fw::AnchorEdge hooked)
{
    // The caller passes the widget's own margin as `d`, then adds the result to the hooked point
    // for top and left and subtracts it for bottom and right. A larger `d` thus moves the edge
    // inward on all four sides.
    const CssBox& css = w.getCssBox();
    const bool floats = css.floatType != FloatType::None;
    const bool absolute = css.position == PositionType::Absolute;
    switch (anchored) {
    case Fw::AnchorTop:
        // The line's margin replaces the widget's own.
        if (run.isInline) {
            d = run.lineTopMargin;
        } else if (hIsSibling) {
            // The sibling's edge already includes its margin, so only the difference counts. With
            // tops hooked together, a sibling pushed down by 5 to 105 and a margin of 2 here give
            // 105 + 2 - 5 = 102.
            if (floats)
                d = w.getMarginTop() - h.getMarginTop();
            else if (h.getDisplay() == DisplayType::Block)
                d = collapse(w.getMarginTop(), h.getMarginBottom());
        }
        // A relative sibling's rectangle already holds its shift; taking it off places this widget
        // as if the sibling had not moved.
        if (hIsSibling && h.getPositionType() == PositionType::Relative)
            d -= h.getCssBox().top.value;
        // Makes up for unequal line heights: 20 here against 14 there moves the widget down by 6.
        if (run.isInline)
            d += lineHeightOf(w) - lineHeightOf(h);
        // An absolute box's margins already hold its offsets (the size task writes them).
        if (isPositioned(w)) {
            // Takes the hooked widget's padding back out, so that a set offset counts from outside
            // it.
            if (isSet(css.top))
                d -= h.getPaddingTop();
            if (!absolute)
                d += css.top.value;
        }
        // Edges are inclusive: below a sibling whose bottom is row 19, a widget without margins
        // starts at row 20.
        if (hooked != anchored)
            d += 1;
        return d;
    case Fw::AnchorBottom:
        if (hIsSibling) {
            if (floats)
                d = w.getMarginBottom() - h.getMarginBottom();
            else if (css.display == DisplayType::Inline)
                d = 0;
            else if (h.getDisplay() == DisplayType::Block)
                d = collapse(w.getMarginBottom(), h.getMarginTop());
        }
        if (hIsSibling && h.getPositionType() == PositionType::Relative)
            d += h.getCssBox().bottom.value;
        if (absolute && isSet(css.bottom))
            d -= h.getPaddingBottom();
        // With both offsets set, top wins and bottom is ignored. Absolute boxes are left out
        // because their margins already hold the offset.
        if (!isSet(css.top) && isPositioned(w) && !absolute)
            d += css.bottom.value;
        // A bottom hooked to a top ends on the row before it.
        if (hooked != anchored)
            d += 1;
        return d;
    case Fw::AnchorLeft:
        // Margins of inline neighbours do not collapse. A sibling ending at column 50 with a right
        // margin of 4, and a left margin of 3 here, put the left edge at 50 + 3 + 4 + 1 = 58.
        if (hIsSibling && isInlineDisplay(h.getDisplay()))
            d += h.getMarginRight();
        if (isPositioned(w)) {
            if (isSet(css.left))
                d -= h.getPaddingLeft();
            if (!absolute)
                d += css.left.value;
        }
        if (hooked != anchored)
            d += 1;
        return d;
    case Fw::AnchorRight:
        if (hIsSibling && isInlineDisplay(h.getDisplay()))
            d += h.getMarginLeft();
        if (absolute && isSet(css.right))
            d -= h.getPaddingRight();
        // Left wins over right in the same way as top over bottom.
        if (!isSet(css.left) && isPositioned(w) && !absolute)
            d += css.right.value;
        // A right edge hooked to a left edge ends on the column before it.
        if (hooked != anchored)
            d += 1;
        return d;
    default:
        return d;
    }
}

UIWidgetPtr containingWidget(const UIWidget& w)
{
    // The nearest ancestor that is not static. Null when there is none, and the caller then stays
    // with the layout's owner.
    for (UIWidgetPtr a = w.getParent(); a; a = a->getParent())
        if (a->getPositionType() != PositionType::Static)
            return a;
    return nullptr;
}

} // namespace

// Places one widget, depth first: a hooked sibling that this pass has not placed yet is placed by
// recursion before its edges are read. `first` is null on the outer call and names the widget the
// chain began with in the inner ones.
bool UIAnchorLayout::updateAnchoredWidget(const UIWidgetPtr& widget, const UIAnchorGroupPtr& group, UIWidgetPtr first)
{
    const UIWidgetPtr owner = getParentWidget();
    if (!owner)
        return false;
    // Comparing with `first` catches a chain that returns to its start, such as A to B to A. The
    // list of widgets being resolved also catches A to B to C to B, which would otherwise recurse
    // without end. The caller goes on with the rectangle the widget has at that moment.
    if (first == widget || std::find(m_resolving.begin(), m_resolving.end(), widget.get()) != m_resolving.end()) {
        g_logger.error("Child '{}' of parent widget '{}' is recursively anchored to itself, please fix this",
                       widget->getId(), owner->getId());
        noteCycle();
        return false;
    }
    if (!first)
        first = widget;
    m_resolving.push_back(widget.get());

    // Starts from the present rectangle, so an axis without anchors keeps its position and size.
    Rect rect = widget->getRect();
    // The first anchor on an axis moves the rectangle and a later edge anchor stretches it. From
    // columns 0 to 49, a left anchor at 10 moves it to 10 to 59, and a right anchor at 99 then
    // makes it 10 to 99.
    bool verticalPlaced = false, horizontalPlaced = false;
    const bool onHtml = widget->isOnHtml();
    const HtmlRun run = onHtml ? measureHtmlRun(*widget, *owner) : HtmlRun{};
    const bool absolute = onHtml && widget->getPositionType() == PositionType::Absolute;
    const UIWidgetPtr container = absolute ? containingWidget(*widget) : nullptr;

    // A copy, as above; a group holds one anchor per edge, so it fits here.
    const std::vector<UIAnchorPtr>& groupAnchors = group->getAnchors();
    std::array<UIAnchorPtr, 8> fixed;
    std::vector<UIAnchorPtr> spill;
    std::span<const UIAnchorPtr> anchors;
    // Up to eight anchors are copied without a heap allocation; the span lets the loop read either
    // store. The copies keep the anchors alive if a handler changes the group meanwhile.
    if (groupAnchors.size() <= fixed.size()) {
        std::copy(groupAnchors.begin(), groupAnchors.end(), fixed.begin());
        anchors = {fixed.data(), groupAnchors.size()};
    } else {
        spill = groupAnchors;
        anchors = spill;
    }
    for (const UIAnchorPtr& anchor : anchors) {
        const Fw::AnchorEdge anchored = anchor->getAnchoredEdge();
        const Fw::AnchorEdge hooked = anchor->getHookedEdge();
        if (hooked == Fw::AnchorNone)
            continue;
        const bool centre = anchored == Fw::AnchorVerticalCenter || anchored == Fw::AnchorHorizontalCenter;
        UIWidgetPtr reference = owner;
        // Only a side whose CSS offset is set refers to the containing widget. Sides left at auto,
        // and centre anchors, stay with the owner. Ids and the words "next" and "prev" are then
        // looked up among the container's children.
        if (absolute && container && !centre && isSet(cssEdgeOf(*widget, anchored)))
            reference = container;
        const UIWidgetPtr hookedWidget = anchor->getHookedWidget(widget, reference);
        if (!hookedWidget)
            continue;
        // The owner is not placed by its own layout, so it needs no resolving; a sibling does,
        // because its rectangle is read right below.
        if (hookedWidget != owner) {
            const UIAnchorGroupPtr hookedGroup = getAnchorGroup(hookedWidget);
            if (hookedGroup && !hookedGroup->isUpdated())
                updateAnchoredWidget(hookedWidget, hookedGroup, first);
        }
        const int point = anchor->getHookedPoint(hookedWidget, reference);
        const bool sibling = hookedWidget != reference;

        auto adjust = [&](int d) {
            return onHtml ? adjustHtmlOffset(d, *widget, *hookedWidget, sibling, run, anchored, hooked) : d;
        };
        switch (anchored) {
        case Fw::AnchorTop: {
            const int top = point + adjust(widget->getMarginTop());
            if (!verticalPlaced) rect.moveTop(top); else rect.setTop(top);
            verticalPlaced = true;
            break;
        }
        case Fw::AnchorBottom: {
            const int bottom = point - adjust(widget->getMarginBottom());
            if (!verticalPlaced) rect.moveBottom(bottom); else rect.setBottom(bottom);
            verticalPlaced = true;
            break;
        }
        case Fw::AnchorLeft: {
            const int left = point + adjust(widget->getMarginLeft());
            if (!horizontalPlaced) rect.moveLeft(left); else rect.setLeft(left);
            horizontalPlaced = true;
            break;
        }
        case Fw::AnchorRight: {
            const int right = point - adjust(widget->getMarginRight());
            if (!horizontalPlaced) rect.moveRight(right); else rect.setRight(right);
            horizontalPlaced = true;
            break;
        }
        case Fw::AnchorVerticalCenter:
            // A centre anchor moves and does not stretch, even after another anchor on its axis.
            // The margins shift the centre by their difference: a point of 50, margins of 6 and 2
            // and a span of 20 give a top of 50 + 4 - 10 = 44.
            rect.moveTop(point + widget->getMarginTop() - widget->getMarginBottom() - (rect.bottom() - rect.top()) / 2);
            verticalPlaced = true;
            break;
        case Fw::AnchorHorizontalCenter: {
            int d = widget->getMarginLeft() - widget->getMarginRight();
            // The leader makes room for the rest of its run, so that the whole run is centred and
            // not the leader alone: a run width of 44 shifts it left by 22, in place of its
            // margins.
            if (onHtml && run.leadsCenteredRun && run.runWidth > 0)
                d = -(run.runWidth / 2);
            rect.moveLeft(point + d - (rect.right() - rect.left()) / 2);
            horizontalPlaced = true;
            break;
        }
        default:
            break;
        }
    }

    // Taken off the list and marked as placed before setRect, so that handlers run from there do
    // not find the widget still being resolved.
    m_resolving.pop_back();
    group->setUpdated(true);
    // The rectangle is handed over once, after all anchors, so half-placed states do not reach the
    // widget.
    return widget->setRect(rect);
}
