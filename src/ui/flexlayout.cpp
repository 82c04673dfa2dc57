// Entry and exit of a flex run, the container's measures and the shared
// float helpers.
#include "ui/flexlayout.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <unordered_map>

#include "base/log/logger.h"
#include "ui/uiflexlayout.h"
#include "ui/uiwidget.h"

namespace flex {

namespace {

thread_local int t_depth = 0;
thread_local std::vector<FlexItemRecord> t_lastItems;
thread_local FlexRunObserver t_observer = nullptr;
// The container of the outermost run under way.
thread_local const UIWidget* t_outermost = nullptr;

bool isAutoLength(SizeUnit unit) { return unit == SizeUnit::Auto || unit == SizeUnit::FitContent; }

// The narrowest content width among the ancestors up to the first one whose
// width is set in pixels or percent.
float containingWidth(const UIWidget& container)
{
    float running = 0.0f;
    bool found = false;
    for (const UIWidget* a = container.getParent().get(); a; a = a->getParent().get()) {
        const float content = std::max(0.0f, float(a->getWidth() - a->getPaddingLeft() - a->getPaddingRight()));
        if (content <= 0.0f)
            continue;
        running = found ? std::min(running, content) : content;
        found = true;
        const SizeUnit unit = a->getCssBox().width.unit;
        if (unit == SizeUnit::Pixels || unit == SizeUnit::Percent)
            break;
    }
    return running;
}

// Whether the parent's flex layout sets the widget's size.
const UIWidgetPtr* flexParentOf(const UIWidget& w)
{
    const UIWidgetPtr& parent = w.getParent();
    if (!parent || parent->isDestroyed() || !parent->isOnHtml() || !isFlexDisplay(parent->getDisplay()) ||
        !w.isInFlow() || w.getPositionType() == PositionType::Absolute)
        return nullptr;
    return &parent;
}

bool isAbsoluteChild(const UIWidgetPtr& child)
{
    return child && !child->isDestroyed() && child->getPositionType() == PositionType::Absolute;
}

void updateAbsoluteChildren(UIWidget& container)
{
    // Most containers have none: copy the list only when there is one.
    if (std::none_of(container.children().begin(), container.children().end(), isAbsoluteChild))
        return;
    for (const auto& child : UIWidgetList(container.children()))
        if (isAbsoluteChild(child))
            child->updateHtmlSize();
}

} // namespace

float extentOf(const UIWidget& w, bool horizontal) { return float(horizontal ? w.getWidth() : w.getHeight()); }

float minOf(const UIWidget& w, bool horizontal)
{
    const auto& s = w.getSavedFlexBox();
    return float(std::max(0, horizontal ? s.minWidth : s.minHeight));
}

float maxOf(const UIWidget& w, bool horizontal)
{
    const auto& s = w.getSavedFlexBox();
    const int v = horizontal ? s.maxWidth : s.maxHeight;
    return v > 0 ? float(v) : kUnlimited;
}

float clampTo(float v, float lo, float hi) { return std::min(std::max(v, lo), hi); }

void measureContainer(Run& run)
{
    UIWidget& c = *run.container;
    const auto& s = c.getSavedFlexBox();
    const auto& fc = s.flexContainer;
    run.row = fc.direction <= 1;
    run.reverse = fc.direction == 1 || fc.direction == 3;
    run.wrap = fc.wrap != 0;
    run.wrapReverse = fc.wrap == 2;
    run.inlineFlex = s.display == DisplayType::InlineFlex;
    const auto& parent = c.getParent();
    run.isFlexItem = parent && s.position != PositionType::Absolute && isFlexDisplay(parent->getDisplay());

    const bool row = run.row;
    run.padMainStart = float(row ? c.getPaddingLeft() : c.getPaddingTop());
    run.padMainEnd = float(row ? c.getPaddingRight() : c.getPaddingBottom());
    run.padCrossStart = float(row ? c.getPaddingTop() : c.getPaddingLeft());
    run.padCrossEnd = float(row ? c.getPaddingBottom() : c.getPaddingRight());
    const float mainPads = run.padMainStart + run.padMainEnd;
    const float m0 = extentOf(c, row);
    run.availMain = std::max(0.0f, m0 - mainPads);
    run.availCross = std::max(0.0f, extentOf(c, !row) - run.padCrossStart - run.padCrossEnd);
    if (const float lo = minOf(c, row); lo > 0.0f)
        run.minMainContent = std::max(0.0f, lo - mainPads);
    if (const float hi = maxOf(c, row); hi != kUnlimited)
        run.maxMainContent = std::max(0.0f, hi - mainPads);

    const SizeUnit mainUnit = (row ? s.width : s.height).unit;
    run.mainContent = mainUnit == SizeUnit::FitContent || (mainUnit == SizeUnit::Auto && (!row || run.inlineFlex));
    if (run.isFlexItem && (parent->getSavedFlexBox().flexContainer.direction <= 1) == row && m0 >= 1.0f)
        run.mainContent = false;

    // Once per run: the width a block-level row container fills.
    float fill = -1.0f;
    const auto fillWidth = [&] {
        if (fill < 0.0f)
            fill = std::max(0.0f, containingWidth(c) - float(std::max(0, c.getMarginLeft())) -
                                      float(std::max(0, c.getMarginRight())) - mainPads);
        return fill;
    };
    if (row && s.display == DisplayType::Flex && !run.isFlexItem && nodeStyles(c).autoWidth && fillWidth() > 0.0f) {
        run.availMain = fillWidth();
        run.mainContent = false;
    }
    if (run.wrap && run.availMain <= 0.0f && row && fillWidth() > 0.0f)
        run.availMain = fillWidth();

    run.mainGap = float(row ? fc.columnGap : fc.rowGap);
    run.crossGap = float(row ? fc.rowGap : fc.columnGap);
}

bool isAutoUnit(SizeUnit unit) { return isAutoLength(unit); }

// As measureContainer decides it, before any of its values is read.
bool readsContainingWidth(const UIWidget& c)
{
    const CssBox& css = c.getCssBox();
    if (css.flexContainer.direction > 1)
        return false;
    const auto& parent = c.getParent();
    const bool flexItem = parent && css.position != PositionType::Absolute && isFlexDisplay(parent->getDisplay());
    if (css.display == DisplayType::Flex && !flexItem)
        return true;
    return css.flexContainer.wrap != 0 && c.getWidth() - c.getPaddingLeft() - c.getPaddingRight() <= 0;
}

bool passCovers(const UIWidget& widget) { return t_outermost && isInFlexTreeOf(widget, *t_outermost); }

void layoutAtCurrentSize(const UIWidgetPtr& widget)
{
    CssBox& box = widget->cssBox();
    const CssLength width = box.width, height = box.height;
    box.width = {SizeUnit::Pixels, widget->getWidth(), widget->getWidth(), width.stamp, false};
    box.height = {SizeUnit::Pixels, widget->getHeight(), widget->getHeight(), height.stamp, false};
    layoutFlex(widget);
    box.width = width;
    box.height = height;
}

} // namespace flex

const std::vector<FlexItemRecord>& lastFlexItemRecords() { return flex::t_lastItems; }

UIWidgetPtr outermostFlexContainer(const UIWidgetPtr& widget)
{
    UIWidgetPtr w = widget;
    while (const UIWidgetPtr* parent = flex::flexParentOf(*w))
        w = *parent;
    return w;
}

bool isInFlexTreeOf(const UIWidget& widget, const UIWidget& container)
{
    for (const UIWidget* w = &widget;; w = w->getParent().get()) {
        if (w == &container)
            return true;
        if (!flex::flexParentOf(*w))
            return false;
    }
}

void setFlexRunObserver(FlexRunObserver observer) { flex::t_observer = observer; }

void setFlexRunReuse(bool enabled) { flex::setRunReuse(enabled); }

namespace flex {

namespace {

thread_local size_t t_warnings = 0;

// The sizes outermost containers had after their last run. A container
// resized from outside since then has descendants whose automatic sizes were
// measured for the old size: they are measured again, as in a first layout.
// Keyed by address, with the widget held weakly: a widget made where a
// destroyed one lay must not inherit its size, or its first layout would
// measure what a first layout does not.
struct RunSize
{
    std::weak_ptr<UIWidget> widget;
    Size size;
};
std::unordered_map<const UIWidget*, RunSize>& runSizes()
{
    thread_local std::unordered_map<const UIWidget*, RunSize> t_sizes;
    return t_sizes;
}

void remeasureAfterResize(const UIWidgetPtr& container)
{
    // A flex item's size is its parent's work: the parent's run measures
    // again what a change of it needs.
    if (const UIWidgetPtr& parent = container->getParent(); parent && isFlexDisplay(parent->getDisplay()))
        return;
    const auto it = runSizes().find(container.get());
    if (it == runSizes().end() || it->second.widget.lock() != container || it->second.size == container->getSize())
        return;
    resetAdd(1, container);
    resetFlush(1);
}

void noteRunSize(UIWidget& container)
{
    if (const UIWidgetPtr& parent = container.getParent(); parent && isFlexDisplay(parent->getDisplay()))
        return;
    auto& sizes = runSizes();
    if (sizes.size() >= 4096 && !sizes.contains(&container))
        sizes.clear();
    sizes[&container] = {container.selfCast(), container.getSize()};
}

void runFlex(const UIWidgetPtr& container)
{
    container->setFlexLayoutActive(true);
    const int depth = ++t_depth;
    // Also when a step throws: the guard and the depth must not stay behind.
    struct Exit
    {
        UIWidget& c;
        int depth;
        ~Exit()
        {
            resetFlush(depth);
            if (depth == 1)
                noteRunSize(c);
            c.setFlexLayoutActive(false);
            --t_depth;
        }
    } exit{*container, depth};

    if (t_observer)
        t_observer(*container);
    // One run per depth is under way at a time: its lists keep their room
    // for the next run at that depth, but no widget past the run.
    thread_local std::array<Run, kMaxDepth + 1> t_runs;
    Run& run = t_runs[size_t(depth)];
    run.recycle();
    struct Drop { Run& run; ~Drop() { run.keep.clear(); } } drop{run};
    run.container = container.get();
    run.depth = depth;
    if (depth == 1)
        remeasureAfterResize(container);
    container->saveFlexBox();
    measureContainer(run);
    buildItems(run);
    if (run.items.empty()) {
        updateAbsoluteChildren(*container);
        t_lastItems.clear();
        return;
    }
    // Mostly in order already: the sort's buffer is then not worth making.
    const auto before = [](const FlexItemRecord& a, const FlexItemRecord& b) {
        return a.order != b.order ? a.order < b.order : a.childIndex < b.childIndex;
    };
    if (!std::is_sorted(run.items.begin(), run.items.end(), before))
        std::stable_sort(run.items.begin(), run.items.end(), before);
    buildLines(run);
    resolveMainAxis(run);
    resolveCrossAxis(run);
    place(run);
    updateAbsoluteChildren(*container);
    // The run is over: its records move, and the list they leave is
    // cleared when the depth's next run starts.
    t_lastItems.swap(run.items);
}

} // namespace

} // namespace flex

void layoutFlex(const UIWidgetPtr& container)
{
    using namespace flex;
    if (!container || container->isDestroyed() || container->isFlexLayoutActive())
        return;
    if (t_depth >= kMaxDepth) {
        ++t_warnings;
        g_logger.warning("LayoutFlex: maximum nesting depth ({}) exceeded, skipping layout", kMaxDepth);
        return;
    }
    if (t_depth == 0) {
        // The outermost run starts and ends a pass; nothing before it is reused.
        struct Pass
        {
            ~Pass()
            {
                t_outermost = nullptr;
                endPass();
            }
        } pass;
        t_outermost = container.get();
        runFlex(container);
        return;
    }
    RunInputs inputs;
    const bool reusable = t_depth <= kMaxReuseDepth &&
                          captureInputs(*container, t_depth, containingWidth(*container), inputs);
    if (reusable && replayRun(*container, inputs, t_lastItems))
        return;
    const size_t refreshes = refreshMark();
    const size_t warnings = t_warnings;
    runFlex(container);
    // A run that warned must warn again when asked again.
    if (warnings == t_warnings)
        recordRun(container, std::move(inputs), refreshes, t_lastItems);
}
