// The pending list and the batch runner of the deferred HTML layout.
#include "html/htmllayout.h"

#include <vector>

#include "base/core/dispatcher.h"
#include "html/htmltable.h"
#include "ui/flexlayout.h"
#include "ui/uilayout.h"
#include "ui/uiwidget.h"

namespace {

constexpr int MAX_PASSES = 48;
constexpr size_t MAX_WIDGETS = 2048;
constexpr uint64_t TASK_BITS = HtmlTask::layoutUpdate | HtmlTask::flexRefresh;

// Never destroyed: widgets still waiting at exit must not be released after
// the managers they talk to are gone.
std::vector<UIWidgetPtr>& pending()
{
    static auto* list = new std::vector<UIWidgetPtr>();
    return *list;
}
bool g_batchScheduled = false;
int32_t g_generation = 0;

void postBatch() { g_dispatcher.deferEventEx("HtmlLayoutBatch", [] { runHtmlLayoutBatch(); }); }
// The dispatcher drains deferred events until none is left: what a batch leaves
// behind waits for the next poll, so one pass of the loop stays bounded.
void postContinuation() { g_dispatcher.addEventEx("HtmlLayoutBatch", [] { runHtmlLayoutBatch(); }); }

// The refreshes waiting in a flex container's tree (the widgets whose refresh
// lays it out) are all the one about to run.
void takeCoveredRefreshes(UIWidget& container)
{
    container.setFlag(HtmlTask::flexRefresh, false);
    if (!container.isOnHtml() || !htmlsize::isFlexDisplay(container.getDisplay()))
        return;
    for (const UIWidgetPtr& child : container.children())
        if (child && child->isInFlow() && child->getPositionType() != PositionType::Absolute)
            takeCoveredRefreshes(*child);
}

// The outermost flex container whose refresh is running: a nested run that
// asks for a refresh within its tree asks for the refresh under way.
const UIWidget* g_refreshing = nullptr;

// Runs the widget's tasks; a destroyed widget keeps its bits and is dropped.
void visit(const UIWidgetPtr& widget, std::vector<UIWidgetPtr>& again)
{
    if (widget->isDestroyed())
        return;
    if (widget->hasProp(HtmlTask::flexRefresh)) {
        // A flex item's size is its parent's work: laid out on its own it
        // would take a size from its content that the parent's run gives
        // back, and each would refresh the other for ever.
        const UIWidgetPtr target = outermostFlexContainer(widget);
        struct Refreshing
        {
            const UIWidget* before = g_refreshing;
            ~Refreshing() { g_refreshing = before; }
        } refreshing;
        g_refreshing = target.get();
        takeCoveredRefreshes(*target);
        target->updateHtmlSize();
        widget->setFlag(HtmlTask::flexRefresh, false);
        // Done with the outermost: its own refresh, if it waits, is too.
        target->setFlag(HtmlTask::flexRefresh, false);
    }
    if (widget->hasProp(HtmlTask::layoutUpdate)) {
        widget->placeHtmlWidget();
        widget->setFlag(HtmlTask::layoutUpdate, false);
        if (const UIWidgetPtr& parent = widget->getParent())
            parent->forgetScheduledChildrenFrom(0); // its siblings must be walked again
    }
    // A task set while the other ran found the widget already listed: it
    // goes to the next pass instead of being stranded with its bit set.
    if (widget->hasProp(TASK_BITS))
        again.push_back(widget);
}

std::vector<UILayoutPtr> holdParentLayouts(const std::vector<UIWidgetPtr>& widgets)
{
    std::vector<UILayoutPtr> held;
    for (const UIWidgetPtr& w : widgets) {
        if (!w->hasProp(HtmlTask::layoutUpdate) || !w->getParent())
            continue;
        const UILayoutPtr& layout = w->getParent()->getLayout();
        if (!layout || !layout->isUIAnchorLayout() || layout->isUpdateDisabled())
            continue;
        layout->disableUpdates();
        held.push_back(layout);
    }
    return held;
}

void releaseLayouts(const std::vector<UILayoutPtr>& held)
{
    for (const UILayoutPtr& layout : held)
        layout->enableUpdates();
    for (const UILayoutPtr& layout : held)
        layout->update();
}

} // namespace

int32_t htmlLayoutGeneration() { return g_generation; }

bool htmlRefreshCovers(const UIWidget& widget) { return g_refreshing && isInFlexTreeOf(widget, *g_refreshing); }
size_t htmlPendingCount() { return pending().size(); }
bool isHtmlBatchScheduled() { return g_batchScheduled; }

void clearHtmlLayoutQueue()
{
    for (const UIWidgetPtr& widget : pending()) {
        widget->setFlag(TASK_BITS, false);
        if (const UIWidgetPtr& parent = widget->getParent())
            parent->forgetScheduledChildrenFrom(0);
    }
    pending().clear();
}

void UIWidget::scheduleHtmlTask(uint32_t flag)
{
    if (!isOnHtml() || (flag != HtmlTask::layoutUpdate && flag != HtmlTask::flexRefresh))
        return;
    if (!hasProp(TASK_BITS))
        pending().push_back(selfCast());
    setFlag(flag, true);
    if (!g_batchScheduled) {
        g_batchScheduled = true;
        postBatch();
    }
}

void runHtmlLayoutBatch()
{
    std::vector<UIWidgetPtr>& list = pending();
    size_t visited = 0;
    for (int pass = 0; pass < MAX_PASSES && !list.empty() && visited < MAX_WIDGETS; ++pass) {
        std::vector<UIWidgetPtr> current;
        current.swap(list);
        std::vector<UIWidgetPtr> again;
        // Each parent's anchor layout runs once after the pass instead of once per anchor added.
        const std::vector<UILayoutPtr> held = holdParentLayouts(current);
        size_t i = 0;
        for (; i < current.size() && visited < MAX_WIDGETS; ++i, ++visited)
            visit(current[i], again);
        releaseLayouts(held);
        // The rest of the pass goes back ahead of what was scheduled meanwhile.
        list.insert(list.begin(), current.begin() + static_cast<std::ptrdiff_t>(i), current.end());
        list.insert(list.end(), again.begin(), again.end());
    }
    ++g_generation;
    if (list.empty())
        g_batchScheduled = false;
    else
        postContinuation();
}
