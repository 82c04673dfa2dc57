// The placement task of the HTML layout: a widget's anchors derived from its
// CSS flow (normal flow, floats and clear, alignment, table, grid and flex
// parents, absolute boxes and placement keywords). Sizes come from the size task.
#include <algorithm>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "html/htmlnode.h"
#include "ui/uianchor.h"
#include "ui/uianchorgroup.h"
#include "ui/uianchorlayout.h"
#include "ui/uiwidget.h"

namespace {

using Edge = Fw::AnchorEdge;

bool isInlineLevel(DisplayType d)
{
    return d == DisplayType::Inline || d == DisplayType::InlineBlock || d == DisplayType::InlineFlex ||
           d == DisplayType::InlineGrid;
}

// Relies on the order of the enum: the table types must stay together, from Table to TableCaption.
bool isTableFamily(DisplayType d) { return d >= DisplayType::Table && d <= DisplayType::TableCaption; }

// Folds the logical sides into physical ones, inline start being the left, so the code below has
// three cases to tell apart.
FloatType floatSide(FloatType f)
{
    if (f == FloatType::Left || f == FloatType::InlineStart)
        return FloatType::Left;
    if (f == FloatType::Right || f == FloatType::InlineEnd)
        return FloatType::Right;
    return FloatType::None;
}

ClearType clearSide(ClearType c)
{
    if (c == ClearType::Left || c == ClearType::InlineStart)
        return ClearType::Left;
    if (c == ClearType::Right || c == ClearType::InlineEnd)
        return ClearType::Right;
    return c == ClearType::Both ? ClearType::Both : ClearType::None;
}

// The room a box takes on a line. A width of 100 with paddings of 5 and margins of 2 on both sides
// counts as 114.
int outerWidth(const UIWidget& w)
{
    return w.getWidth() + w.getPaddingLeft() + w.getPaddingRight() + w.getMarginLeft() + w.getMarginRight();
}

// The horizontal part of a text alignment.
enum class HAlign { Other, Left, Right, Centre };
// Tests single bits, so vertical flags in the same value do not matter. When several horizontal
// bits are set, centre wins over left and left over right.
HAlign horizontalAlign(uint32_t align)
{
    if (align & Fw::AlignHorizontalCenter)
        return HAlign::Centre;
    if (align & Fw::AlignLeft)
        return HAlign::Left;
    if (align & Fw::AlignRight)
        return HAlign::Right;
    return HAlign::Other;
}

// A widget without an HTML node yields an empty string, the same as a node without the property,
// so callers can compare directly.
std::string styleOf(const UIWidget& w, std::string_view name)
{
    return w.getHtmlNode() ? w.getHtmlNode()->getStyle(name) : std::string();
}

// The next sibling that takes part in the flow, or null.
UIWidgetPtr nextInFlow(const UIWidget& w)
{
    const UIWidgetList& siblings = w.getParent()->children();
    for (size_t i = static_cast<size_t>(w.getIndex()); i < siblings.size(); ++i) {
        const UIWidgetPtr& s = siblings[i];
        // These are the same exclusions as in computeFlowContext and applyClear. They must stay in
        // step, or a box could hang on a sibling that the other walks ignore.
        if (s->getDisplay() == DisplayType::None || !s->isInFlow() || s->getPositionType() == PositionType::Absolute)
            continue;
        if (floatSide(s->getFloat()) != FloatType::None)
            continue;
        return s;
    }
    return nullptr;
}

// A table cell's left edge at its grid column inside the row: a row span
// from above leaves columns that no cell of the row fills.
class GridColumnAnchor : public UIAnchor
{
public:
    explicit GridColumnAnchor(const UIWidgetPtr& cell) : UIAnchor(Edge::AnchorLeft, "parent", Edge::AnchorLeft), m_cell(cell) {}

    // Shifts the parent's left edge by the cell's column offset each time the layout asks, so a
    // changed offset takes effect on the next update. With the edge at 100 and an offset of 40 the
    // cell starts at 140.
    int getHookedPoint(const UIWidgetPtr& hookedWidget, const UIWidgetPtr& parentWidget) override
    {
        // The sum is formed in 64 bits and capped at the largest int, so a huge offset cannot
        // overflow.
        const int64_t left = UIAnchor::getHookedPoint(hookedWidget, parentWidget);
        const UIWidgetPtr cell = m_cell.lock();
        // A cell that is gone or has a negative offset falls back to the parent's own edge.
        const int64_t x = cell ? std::max(0, cell->getHtmlCellOffset()) : 0;
        return static_cast<int>(std::min<int64_t>(left + x, std::numeric_limits<int>::max()));
    }

private:
    // Weak, so that the anchor does not keep its own cell alive.
    std::weak_ptr<UIWidget> m_cell;
};

// Works out the anchors of one widget, once. place chooses the rule; computeFlowContext fills m_c
// for the rules that look at siblings, and applyClear may fix the top edge before they run. The
// parent is held by reference, so the caller must keep it alive throughout.
class Placer
{
public:
    Placer(UIWidget& w, const UIWidget& parent, UIAnchorLayoutPtr layout)
        : m_w(w), m_self(w.selfCast()), m_p(parent), m_layout(std::move(layout)) {}

    void place();

private:
    // Hooks are passed by name: "parent" or the id of a sibling.
    void add(Edge edge, const std::string& hook, Edge hookedEdge) { m_layout->addAnchor(m_self, edge, hook, hookedEdge); }
    void toParent(Edge edge) { add(edge, "parent", edge); }
    void to(const UIWidgetPtr& hook, Edge edge, Edge hookedEdge) { add(edge, hook->getId(), hookedEdge); }
    // A top anchor that a clear anchor replaces.
    void topUnlessCleared(const UIWidgetPtr& hook, Edge hookedEdge)
    {
        if (m_cleared)
            return;
        if (hook)
            to(hook, Edge::AnchorTop, hookedEdge);
        else
            toParent(Edge::AnchorTop);
    }

    void computeFlowContext();
    void placeByKeyword(uint32_t placement);
    void placeInCell();
    void placeAbsolute();
    bool placeInBlockContainer();
    void applyClear();
    void placeFloat();
    void placeSideBySide();
    void placeInTable();
    void placeInline();
    void placeBlock();
    void toGridColumn();

    UIWidget& m_w;
    const UIWidgetPtr m_self;
    const UIWidget& m_p;
    const UIAnchorLayoutPtr m_layout;
    // The widget's own float side; place sets it before the walk over the siblings, which compares
    // against it.
    FloatType m_side = FloatType::None;
    FlowNeighbors m_c;
    // Set once applyClear has anchored the top edge; topUnlessCleared then leaves that edge alone.
    bool m_cleared = false;
};

// The order of the tests is the precedence: a placement keyword beats everything, then comes a
// table cell as parent, then absolute position, and normal flow last.
void Placer::place()
{
    const CssBox& css = m_w.getCssBox();
    if (css.placement != 0)
        return placeByKeyword(css.placement);
    const DisplayType pd = m_p.getDisplay();
    if (pd == DisplayType::TableCell)
        return placeInCell();
    if (css.position == PositionType::Absolute)
        return placeAbsolute();
    m_side = floatSide(css.floatType);
    // Children of these parents do not float. The range relies on the enum's order, from Flex to
    // TableRow.
    if (pd >= DisplayType::Flex && pd <= DisplayType::TableRow)
        m_side = FloatType::None;
    // Has to follow the choice of m_side and precede the calls below, which read m_c.
    computeFlowContext();
    if ((pd == DisplayType::Block || pd == DisplayType::InlineBlock) && placeInBlockContainer())
        return;

    // The clear anchor goes first because the rules that follow consult m_cleared before they set
    // a top.
    applyClear();
    if (m_side != FloatType::None)
        return placeFloat();
    switch (pd) {
    case DisplayType::Flex:
    case DisplayType::InlineFlex: return; // the flex layout positions the items
    case DisplayType::Grid:
    case DisplayType::InlineGrid:
    case DisplayType::TableColumnGroup:
    case DisplayType::TableColumn:
    case DisplayType::TableCaption: return placeSideBySide();
    case DisplayType::Table: return placeInTable();
    case DisplayType::TableRowGroup:
    case DisplayType::TableHeaderGroup:
    case DisplayType::TableFooterGroup:
        // Groups stretch across the table's width and stack, each below the one before.
        toParent(Edge::AnchorLeft);
        toParent(Edge::AnchorRight);
        return topUnlessCleared(m_c.prevNonFloat, Edge::AnchorBottom);
    case DisplayType::TableRow:
        toParent(Edge::AnchorTop);
        // A negative offset means the cell has no grid column; it then hangs on the right edge of
        // the cell before it. The top anchor is already set here, which toGridColumn depends on.
        if (m_w.getDisplay() == DisplayType::TableCell && m_w.getHtmlCellOffset() >= 0)
            return toGridColumn();
        if (m_c.prevNonFloat)
            return to(m_c.prevNonFloat, Edge::AnchorLeft, Edge::AnchorRight);
        return toParent(Edge::AnchorLeft);
    default: break;
    }
    if (isInlineLevel(css.display))
        placeInline();
    else
        placeBlock();
}

// The flow context from the siblings before the widget, in one walk. The last
// line follows the rules that placed the siblings rather than their
// rectangles, which are not up to date while a batch holds the parent's layout.
void Placer::computeFlowContext()
{
    const DisplayType pd = m_p.getDisplay();
    const bool blockContainer = pd == DisplayType::Block || pd == DisplayType::InlineBlock;
    // A centred run is measured whole by the anchor layout, so it never wraps.
    const bool wraps = !(blockContainer && horizontalAlign(m_p.getTextAlign()) == HAlign::Centre);
    const int content = m_p.getWidth() - m_p.getPaddingLeft() - m_p.getPaddingRight();
    // These point into the parent's child list, so the walk copies no shared pointer; the few that
    // matter are copied at the end.
    const UIWidgetPtr *prev = nullptr, *left = nullptr, *right = nullptr, *same = nullptr, *tallest = nullptr;
    // Starting at -1 lets a box of zero height still count as the tallest of its line.
    int width = 0, tallestHeight = -1;
    bool open = false;
    const UIWidgetList& siblings = m_p.children();
    for (size_t i = 0; i < siblings.size(); ++i) {
        const UIWidgetPtr& s = siblings[i];
        if (s.get() == &m_w)
            break;
        if (s->getDisplay() == DisplayType::None || !s->isInFlow() || s->getPositionType() == PositionType::Absolute)
            continue;
        const FloatType side = floatSide(s->getFloat());
        // For a widget that does not float, m_side is None, so this ends up as the last sibling
        // that does not float either.
        if (side == m_side)
            same = &s;
        if (side == FloatType::Left) {
            left = &s;
            m_c.lastLeftFloatIndex = static_cast<int32_t>(i);
            continue;
        }
        if (side == FloatType::Right) {
            right = &s;
            m_c.lastRightFloatIndex = static_cast<int32_t>(i);
            continue;
        }
        prev = &s;
        m_c.prevNonFloatIndex = static_cast<int32_t>(i);
        const bool inlineLevel = isInlineLevel(s->getDisplay());
        const int outer = outerWidth(*s);
        // Replays the line breaking. With content 100 and boxes of 40, 40 and 30 the third would
        // reach 110, so the line restarts and ends with width 30. The open test lets a first box
        // wider than the content stay on its line. A block-level sibling ends the line without
        // opening another.
        if (!inlineLevel || (wraps && open && content > 0 && width + outer > content)) {
            width = 0;
            tallestHeight = -1;
            tallest = nullptr;
            open = false;
            if (!inlineLevel)
                continue;
        }
        open = true;
        width += outer;
        const int height = s->getHeight() + s->getPaddingTop() + s->getPaddingBottom() + s->getMarginTop() +
                           s->getMarginBottom();
        // The strict comparison keeps the earliest of equally tall boxes.
        if (height > tallestHeight) {
            tallestHeight = height;
            tallest = &s;
        }
    }
    const auto take = [](const UIWidgetPtr* w) { return w ? *w : UIWidgetPtr(); };
    m_c.prevNonFloat = take(prev);
    m_c.lastLeftFloat = take(left);
    m_c.lastRightFloat = take(right);
    m_c.prevRequestedSide = take(same);
    m_c.tallestInLine = take(tallest);
    m_c.hasLeftFloat = left != nullptr;
    m_c.hasRightFloat = right != nullptr;
    m_c.lineWidth = width;
}

// Each keyword yields exactly two anchors, one per axis, which fixes the position without looking
// at siblings. The value must match one of the combinations as a whole; others add no anchor.
void Placer::placeByKeyword(uint32_t placement)
{
    switch (placement) {
    case Fw::AlignTopLeft: toParent(Edge::AnchorLeft); toParent(Edge::AnchorTop); break;
    case Fw::AlignTopRight: toParent(Edge::AnchorRight); toParent(Edge::AnchorTop); break;
    case Fw::AlignBottomLeft: toParent(Edge::AnchorLeft); toParent(Edge::AnchorBottom); break;
    case Fw::AlignBottomRight: toParent(Edge::AnchorRight); toParent(Edge::AnchorBottom); break;
    case Fw::AlignTopCenter: toParent(Edge::AnchorTop); toParent(Edge::AnchorHorizontalCenter); break;
    case Fw::AlignBottomCenter: toParent(Edge::AnchorBottom); toParent(Edge::AnchorHorizontalCenter); break;
    case Fw::AlignLeftCenter: toParent(Edge::AnchorLeft); toParent(Edge::AnchorVerticalCenter); break;
    case Fw::AlignRightCenter: toParent(Edge::AnchorRight); toParent(Edge::AnchorVerticalCenter); break;
    case Fw::AlignCenter: toParent(Edge::AnchorVerticalCenter); toParent(Edge::AnchorHorizontalCenter); break;
    default: break;
    }
}

// Content of a cell gets one anchor per axis. The lookups go through findInheritedStyle, so an
// alignment set on the row or the table counts as well; without a known value the box goes to the
// top left.
void Placer::placeInCell()
{
    const std::string textAlign = m_w.findInheritedStyle("text-align");
    if (textAlign == "center")
        toParent(Edge::AnchorHorizontalCenter);
    else if (textAlign == "right")
        toParent(Edge::AnchorRight);
    else
        toParent(Edge::AnchorLeft);
    const std::string verticalAlign = m_w.findInheritedStyle("vertical-align");
    if (verticalAlign == "middle" || verticalAlign == "center")
        toParent(Edge::AnchorVerticalCenter);
    else if (verticalAlign == "bottom")
        toParent(Edge::AnchorBottom);
    else
        toParent(Edge::AnchorTop);
}

void Placer::placeAbsolute()
{
    const CssBox& css = m_w.getCssBox();
    const bool left = css.left.unit != CssUnit::Auto, right = css.right.unit != CssUnit::Auto;
    const bool top = css.top.unit != CssUnit::Auto, bottom = css.bottom.unit != CssUnit::Auto;
    // The left edge is the default and is dropped just when right alone is given. With both given,
    // both edges are anchored and the box spans between them; with neither, it sits at the left.
    // The vertical pair works the same way.
    if (!right || left)
        toParent(Edge::AnchorLeft);
    if (right)
        toParent(Edge::AnchorRight);
    if (!bottom || top)
        toParent(Edge::AnchorTop);
    if (bottom)
        toParent(Edge::AnchorBottom);
}

// True when the placement is complete.
bool Placer::placeInBlockContainer()
{
    // Handles the aligned cases of a block parent. A false result means that no anchor has been
    // added, so place can go on with the ordinary flow from a clean start.
    const bool inlineLevel = isInlineLevel(m_w.getDisplay());
    const UIWidgetPtr& prev = m_c.prevNonFloat;
    const HAlign align = horizontalAlign(m_p.getTextAlign());
    const int content = m_p.getWidth() - m_p.getPaddingLeft() - m_p.getPaddingRight();
    // A box that does not fit on the open line of a left or right aligned
    // run starts the next line, below the open line's tallest box.
    const bool wrapsHere = inlineLevel && align != HAlign::Centre && prev && isInlineLevel(prev->getDisplay()) &&
                           content > 0 && m_c.lineWidth > 0 && m_c.lineWidth + outerWidth(m_w) > content;
    // True when the box continues the line of the sibling before it; a box that wraps counts as
    // the first of a new line.
    const bool prevInline = prev && isInlineLevel(prev->getDisplay()) && !wrapsHere;
    bool horizontal = true;
    if (inlineLevel) {
        switch (align) {
        case HAlign::Centre:
            // The first box of a centred run carries the centre anchor and the others chain to its
            // right, so the run hangs together.
            if (prevInline)
                to(prev, Edge::AnchorLeft, Edge::AnchorRight);
            else
                toParent(Edge::AnchorHorizontalCenter);
            break;
        case HAlign::Left:
            if (prevInline)
                to(prev, Edge::AnchorLeft, Edge::AnchorRight);
            else
                toParent(Edge::AnchorLeft);
            break;
        case HAlign::Right: {
            // The line keeps document order: each box hangs on the next one
            // on its line, the line's last on the parent's right edge.
            const int line = (prevInline ? m_c.lineWidth : 0) + outerWidth(m_w);
            // The next sibling matters because the chain runs backwards. With content 100 and 40
            // used up to and including this box, a next box of 30 still fits and becomes the hook;
            // one of 70 would wrap, so this box ends the line at the parent's right edge.
            const UIWidgetPtr next = nextInFlow(m_w);
            if (next && isInlineLevel(next->getDisplay()) && !(content > 0 && line + outerWidth(*next) > content))
                to(next, Edge::AnchorRight, Edge::AnchorLeft);
            else
                toParent(Edge::AnchorRight);
            break;
        }
        case HAlign::Other: horizontal = false; break;
        }
    } else {
        // Block-level children take their horizontal anchor from the parent's justify-items;
        // values not listed leave it to the ordinary flow.
        switch (m_p.getJustifyItems()) {
        case 1: toParent(Edge::AnchorHorizontalCenter); break;
        case 2: toParent(Edge::AnchorLeft); break;
        case 3: toParent(Edge::AnchorRight); break;
        default: horizontal = false; break;
        }
    }

    const DisplayType pd = m_p.getDisplay();
    // Vertical centring replaces the top anchor, and it completes the placement even if no
    // horizontal anchor was chosen.
    if ((pd == DisplayType::InlineBlock && styleOf(m_p, "vertical-align") == "middle") ||
        (pd == DisplayType::Block && styleOf(m_p, "align-items") == "center")) {
        toParent(Edge::AnchorVerticalCenter);
        return true;
    }
    // Reached with horizontal false just when neither switch added an anchor, which is what the
    // false result promises.
    if (!horizontal)
        return false;
    // A wrapped box goes below the tallest box of the old line, since a shorter one would let them
    // overlap. Otherwise a box continuing a line shares the top of the one before it, and the rest
    // go below it or, when first, to the parent's top.
    if (wrapsHere && m_c.tallestInLine)
        to(m_c.tallestInLine, Edge::AnchorTop, Edge::AnchorBottom);
    else if (!prev)
        toParent(Edge::AnchorTop);
    else
        to(prev, Edge::AnchorTop, inlineLevel && prevInline ? Edge::AnchorTop : Edge::AnchorBottom);
    return true;
}

// Clearing goes below every earlier float of the cleared sides, the lowest one.
void Placer::applyClear()
{
    const ClearType clear = clearSide(m_w.getCssBox().clear);
    if (clear == ClearType::None)
        return;
    const bool left = clear == ClearType::Left || clear == ClearType::Both;
    const bool right = clear == ClearType::Right || clear == ClearType::Both;
    // Holds owning pointers, so the floats outlive the layout update below even if that update
    // changes the child list.
    std::vector<UIWidgetPtr> floats;
    for (const UIWidgetPtr& s : m_p.children()) {
        if (s.get() == &m_w)
            break;
        if (s->getDisplay() == DisplayType::None || !s->isInFlow() || s->getPositionType() == PositionType::Absolute)
            continue;
        const FloatType side = floatSide(s->getFloat());
        if ((side == FloatType::Left && left) || (side == FloatType::Right && right))
            floats.push_back(s);
    }
    // Without an earlier float on a cleared side, clear has no effect and the top is left to the
    // normal rules.
    if (floats.empty())
        return;
    // A single float needs no comparison, so the forced update is saved. Updates are switched on
    // for one pass and off again, leaving the batch's hold on the layout as it was found.
    if (floats.size() > 1 && m_p.getLayout() && m_p.getLayout()->isUpdateDisabled()) {
        // The floats' bottoms are compared: bring them up to date.
        m_p.getLayout()->enableUpdates();
        m_p.getLayout()->update();
        m_p.getLayout()->disableUpdates();
    }
    // Of equally low floats the later one, a left float before a right one.
    UIWidgetPtr below;
    for (const UIWidgetPtr& f : floats) {
        // The first float is taken unconditionally. On a tie at 50, a left float followed by a
        // right one keeps the left, a right followed by a left switches to the left, and two of
        // the same side give the later.
        const int b = below ? below->getRect().bottom() : 0;
        if (!below || f->getRect().bottom() > b ||
            (f->getRect().bottom() == b && (floatSide(f->getFloat()) == FloatType::Left || floatSide(below->getFloat()) != FloatType::Left)))
            below = f;
    }
    to(below, Edge::AnchorTop, Edge::AnchorBottom);
    // From here on topUnlessCleared does nothing, so a rule cannot move the box back up beside the
    // float.
    m_cleared = true;
}

void Placer::placeFloat()
{
    const bool left = m_side == FloatType::Left;
    // Floats of one side form a row: left floats grow to the right, right floats to the left, and
    // each shares the top of the one before it unless cleared.
    if (const UIWidgetPtr& same = m_c.prevRequestedSide) {
        if (left)
            to(same, Edge::AnchorLeft, Edge::AnchorRight);
        else
            to(same, Edge::AnchorRight, Edge::AnchorLeft);
        return topUnlessCleared(same, Edge::AnchorTop);
    }
    if (left) {
        toParent(Edge::AnchorLeft);
        return topUnlessCleared(nullptr, Edge::AnchorTop);
    }
    toParent(Edge::AnchorRight);
    const UIWidgetPtr& prev = m_c.prevNonFloat;
    // For the first right float: after a left float and then a paragraph, it lines up with the top
    // of that paragraph instead of rising to the parent's top beside the left float.
    const bool blockAfterLeftFloat = m_c.lastLeftFloat && prev && !isInlineLevel(prev->getDisplay()) &&
                                     m_c.prevNonFloatIndex > m_c.lastLeftFloatIndex;
    topUnlessCleared(blockAfterLeftFloat ? prev : nullptr, Edge::AnchorTop);
}

// Lays children in a row from the parent's top left corner, each starting at the right edge of the
// one before.
void Placer::placeSideBySide()
{
    if (const UIWidgetPtr& prev = m_c.prevNonFloat) {
        to(prev, Edge::AnchorLeft, Edge::AnchorRight);
        return topUnlessCleared(prev, Edge::AnchorTop);
    }
    toParent(Edge::AnchorLeft);
    toParent(Edge::AnchorTop);
}

// Captions span the width at the top, and columns span the height at the left without regard to
// siblings. Everything else, such as row groups and rows, spans the width and stacks downwards.
void Placer::placeInTable()
{
    const DisplayType d = m_w.getDisplay();
    if (d == DisplayType::TableCaption) {
        toParent(Edge::AnchorLeft);
        toParent(Edge::AnchorRight);
        return toParent(Edge::AnchorTop);
    }
    if (d == DisplayType::TableColumn || d == DisplayType::TableColumnGroup) {
        toParent(Edge::AnchorLeft);
        toParent(Edge::AnchorTop);
        return toParent(Edge::AnchorBottom);
    }
    toParent(Edge::AnchorLeft);
    toParent(Edge::AnchorRight);
    topUnlessCleared(m_c.prevNonFloat, Edge::AnchorBottom);
}

void Placer::toGridColumn()
{
    // The top anchor made the group; the left one measures from the grid.
    if (const UIAnchorGroupPtr group = m_layout->getAnchorGroup(m_self)) {
        // The anchor joins the group directly, because the layout's addAnchor takes edges and a
        // hook name and not a ready anchor object. The update is therefore requested by hand.
        group->addAnchor(std::make_shared<GridColumnAnchor>(m_self));
        m_layout->update();
    }
}

void Placer::placeInline()
{
    const UIWidgetPtr& prev = m_c.prevNonFloat;
    const int content = m_p.getWidth() - m_p.getPaddingLeft() - m_p.getPaddingRight();
    // With content 100 and a line already 80 wide, a box of 30 would reach 110 and starts a new
    // line at the left. A parent without a content width yet, 0 or less, does not wrap anything.
    if (content > 0 && m_c.lineWidth + outerWidth(m_w) > content) {
        toParent(Edge::AnchorLeft);
        return topUnlessCleared(prev, Edge::AnchorBottom);
    }
    if (!prev) {
        // The first inline box starts beside the last left float, at the parent's top, rather than
        // underneath it.
        if (m_c.hasLeftFloat) {
            to(m_c.lastLeftFloat, Edge::AnchorLeft, Edge::AnchorRight);
            return topUnlessCleared(nullptr, Edge::AnchorTop);
        }
        if (m_c.hasRightFloat) {
            toParent(Edge::AnchorRight);
            return topUnlessCleared(nullptr, Edge::AnchorTop);
        }
        toParent(Edge::AnchorLeft);
        return toParent(Edge::AnchorTop);
    }
    // Boxes on one line share their top edge; after a block-level sibling a fresh line starts
    // below it instead.
    if (isInlineLevel(prev->getDisplay())) {
        to(prev, Edge::AnchorLeft, Edge::AnchorRight);
        return topUnlessCleared(prev, Edge::AnchorTop);
    }
    toParent(Edge::AnchorLeft);
    topUnlessCleared(prev, Edge::AnchorBottom);
}

void Placer::placeBlock()
{
    const UIWidgetPtr& prev = m_c.prevNonFloat;
    // A block ends the open line, so it goes below that line's tallest box. Hooking the last box
    // could leave the block overlapping a taller one earlier in the line.
    if (prev && isInlineLevel(prev->getDisplay()) && m_c.tallestInLine) {
        toParent(Edge::AnchorLeft);
        return topUnlessCleared(m_c.tallestInLine, Edge::AnchorBottom);
    }
    if (prev) {
        toParent(Edge::AnchorLeft);
        return topUnlessCleared(prev, Edge::AnchorBottom);
    }
    if (m_c.hasLeftFloat) {
        // Anchoring both sides makes the block fill the space between the float and the parent's
        // right edge.
        to(m_c.lastLeftFloat, Edge::AnchorLeft, Edge::AnchorRight);
        toParent(Edge::AnchorRight);
        return topUnlessCleared(nullptr, Edge::AnchorTop);
    }
    if (m_c.hasRightFloat) {
        toParent(Edge::AnchorRight);
        return topUnlessCleared(nullptr, Edge::AnchorTop);
    }
    toParent(Edge::AnchorLeft);
    toParent(Edge::AnchorTop);
}

} // namespace

// Recomputes the widget's anchors from scratch, so it can be called again after a style or sibling
// change. It does nothing for a widget outside HTML, out of the flow, without a parent or without
// an anchor layout around it.
void UIWidget::placeHtmlWidget()
{
    if (!isOnHtml() || !m_flow || !m_parent)
        return;
    UIAnchorLayoutPtr layout = getAnchoredLayout(); // the parent's layout
    if (!layout)
        return;
    // Old anchors go first, so that repeated calls do not mix two placements. This precedes the
    // display test because a hidden widget must lose its anchors too.
    if (const UIAnchorGroupPtr group = layout->getAnchorGroup(selfCast()))
        group->clearAnchors();
    if (m_css.display == DisplayType::None)
        return;
    const UIWidgetPtr parent = m_parent; // the anchors' layout updates may run Lua
    Placer(*this, *parent, std::move(layout)).place();
}

// Returns the nearest non-empty value, climbing from the widget for as long as the parent belongs
// to a table. For a box inside a cell the search covers the cell, the row and the table, but stops
// there: a value on the element around the table is not seen.
std::string UIWidget::findInheritedStyle(std::string_view name) const
{
    for (const UIWidget* w = this; w; w = w->m_parent.get()) {
        // A widget without an HTML node is passed over and does not end the climb.
        if (w->m_htmlNode)
            if (std::string value = w->m_htmlNode->getStyle(name); !value.empty())
                return value;
        if (!w->m_parent || !isTableFamily(w->m_parent->m_css.display))
            return {};
    }
    return {};
}
