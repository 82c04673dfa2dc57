// Placement of a flex run: the items' rectangles, the container's size when
// it follows its content, and the passes that follow a change.
#include <algorithm>

#include "ui/uiflexlayout.h"
#include "ui/uiwidget.h"

namespace flex {

namespace {

// Both edges are rounded, so neighbours neither overlap nor leave a gap.
void edges(float pos, float size, int& start, int& extent)
{
    start = toPixels(pos);
    extent = toPixels(pos + size) - start;
}

// Moves the descendants of a widget that moved without changing size.
void translateDescendants(UIWidget& w, const Point& delta)
{
    for (const auto& child : UIWidgetList(w.children())) {
        if (!child || child->isDestroyed())
            continue;
        Rect rect = child->getRect();
        rect.translate(delta);
        child->setRect(rect);
        // A flex container that moves shifts its own content.
        const bool shiftedItself = child->isOnHtml() && isFlexDisplay(child->getDisplay()) && !child->isFlexLayoutActive();
        if (!shiftedItself)
            translateDescendants(*child, delta);
    }
}

void placeItem(const Run& run, FlexItemRecord& r)
{
    const UIWidget& c = *run.container;
    UIWidget& w = *r.widget;
    int mainStart, mainSize, crossStart, crossSize;
    edges(r.mainPos, r.targetSize, mainStart, mainSize);
    edges(r.crossPos, r.finalCross, crossStart, crossSize);
    const int x = run.row ? mainStart : crossStart, width = run.row ? mainSize : crossSize;
    const int y = run.row ? crossStart : mainStart, height = run.row ? crossSize : mainSize;
    const Rect rect(c.getX() + c.getPaddingLeft() + x, c.getY() + c.getPaddingTop() + y,
                    std::max(0, width - w.getBorderLeftWidth() - w.getBorderRightWidth()),
                    std::max(0, height - w.getBorderTopWidth() - w.getBorderBottomWidth()));
    const Rect old = w.getRect();
    r.rectChanged = w.setRect(rect);
    // Only moved: the content follows without a new pass, which would cost
    // a pass per level and nesting level.
    if (r.rectChanged && old.size() == w.getSize() && old.width() > 0 && old.height() > 0 && w.hasChildren()) {
        translateDescendants(w, w.getPosition() - old.topLeft());
        r.rectChanged = false;
    }
}

int contentExtent(const UIWidget& c, bool horizontal, float pads, float extent)
{
    int v = std::max(0, toPixels(pads + extent));
    if (const float lo = minOf(c, horizontal); lo > 0.0f)
        v = std::max(v, toPixels(lo));
    if (const float hi = maxOf(c, horizontal); hi != kUnlimited)
        v = std::min(v, toPixels(hi));
    return v;
}

bool sizeContainer(const Run& run)
{
    UIWidget& c = *run.container;
    int main = int(extentOf(c, run.row)), cross = int(extentOf(c, !run.row));
    if (run.mainContent)
        main = contentExtent(c, run.row, run.padMainStart + run.padMainEnd, run.mainExtent);
    if (run.crossContent)
        cross = contentExtent(c, !run.row, run.padCrossStart + run.padCrossEnd, run.totalCross);
    const int width = run.row ? main : cross, height = run.row ? cross : main;
    if (width == c.getWidth() && height == c.getHeight())
        return false;
    return c.setRect(Rect(c.getPosition(), Size(width, height)));
}

} // namespace

void place(Run& run)
{
    for (FlexItemRecord& r : run.items)
        placeItem(run, r);

    UIWidget& c = *run.container;
    if (sizeContainer(run) && c.getPositionType() != PositionType::Absolute && c.getParent())
        scheduleRefresh(c.getParent());

    std::vector<UIWidgetPtr> changed;
    for (const FlexItemRecord& r : run.items) {
        if (r.rectChanged && r.widget->hasChildren()) {
            changed.push_back(r.widget->selfCast());
            resetAdd(run.depth, changed.back());
        }
    }
    resetFlush(run.depth);
    for (const UIWidgetPtr& w : changed) {
        if (isFlexDisplay(w->getDisplay()))
            layoutAtCurrentSize(w);
        else
            for (const auto& child : UIWidgetList(w->children()))
                child->updateHtmlSize();
    }
}

} // namespace flex
