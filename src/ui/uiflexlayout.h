#pragma once
// What the steps of one flex run share: the container's measures along its
// axis, the items and the lines. Internal to the engine's files.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "base/stdext/geometry.h"
#include "ui/cssvalues.h"
#include "ui/flexlayout.h"

namespace flex {

constexpr int kMaxDepth = 32;
// Deeper than this the size task's own nesting guard may cut a run short,
// which a run's captured inputs do not show: such runs are not reused.
constexpr int kMaxReuseDepth = 16;
// Larger extents are clamped: CSS text can reach every float here.
constexpr float kMaxExtent = 1 << 24;
constexpr float kUnlimited = std::numeric_limits<float>::infinity();

struct Line
{
    std::vector<size_t> items; // indices into Run::items, in order
    float crossSize = 0.0f;
    float mainSize = 0.0f;
    float usedMain = 0.0f;
    float position = 0.0f;
};

struct Run
{
    UIWidget* container = nullptr;
    int depth = 0;
    bool row = true, reverse = false, wrap = false, wrapReverse = false, inlineFlex = false;
    bool isFlexItem = false;
    bool mainContent = false, crossContent = false;
    float availMain = 0.0f, availCross = 0.0f;
    float padMainStart = 0.0f, padMainEnd = 0.0f, padCrossStart = 0.0f, padCrossEnd = 0.0f;
    float minMainContent = 0.0f, maxMainContent = kUnlimited;
    float mainGap = 0.0f, crossGap = 0.0f;
    float mainExtent = 0.0f, totalCross = 0.0f;
    std::vector<FlexItemRecord> items;
    std::vector<UIWidgetPtr> keep; // holds the items' widgets for the run
    std::vector<Line> lines;
    std::vector<std::vector<size_t>> spareLines; // the item lists of lines past

    // A run afresh that keeps the room of its lists.
    void recycle()
    {
        std::vector<FlexItemRecord> i = std::move(items);
        std::vector<UIWidgetPtr> k = std::move(keep);
        std::vector<Line> l = std::move(lines);
        std::vector<std::vector<size_t>> spare = std::move(spareLines);
        *this = Run{};
        i.clear();
        k.clear();
        items = std::move(i);
        keep = std::move(k);
        spareLines = std::move(spare);
        lines = std::move(l);
        clearLines();
    }
    // Runs make and drop thousands of lines a pass: their item lists stay.
    void clearLines()
    {
        for (Line& line : lines) {
            line.items.clear();
            spareLines.push_back(std::move(line.items));
        }
        lines.clear();
    }
    Line& newLine()
    {
        Line& line = lines.emplace_back();
        if (!spareLines.empty()) {
            line.items = std::move(spareLines.back());
            spareLines.pop_back();
        }
        return line;
    }
};

// A float made safe for arithmetic: not finite is `fallback`, and the result
// lies within [-kMaxExtent, kMaxExtent].
inline float finite(float v, float fallback = 0.0f)
{
    if (!std::isfinite(v))
        return fallback;
    return std::clamp(v, -kMaxExtent, kMaxExtent);
}
// Rounds half away from zero to an int, within the clamp above.
// Within the clamp a float plus a half is exact as a double, so the
// truncation is lround's rounding without its call.
inline int toPixels(float v)
{
    const double d = finite(v);
    return static_cast<int>(d + std::copysign(0.5, d));
}

inline bool isFlexDisplay(DisplayType display) { return display == DisplayType::Flex || display == DisplayType::InlineFlex; }
bool isAutoUnit(SizeUnit unit); // auto or fit-content
// A widget's own extent and the limits of the snapshot along one axis.
float extentOf(const UIWidget& w, bool horizontal);
float minOf(const UIWidget& w, bool horizontal);
float maxOf(const UIWidget& w, bool horizontal); // kUnlimited when none
float clampTo(float v, float lo, float hi);      // hi wins over lo

// What the engine reads of a widget's style texts: whether it is laid out as
// text, and whether its width and height texts are automatic (none counts as
// automatic). Cached by the node's style revision; without a node: not text,
// both automatic.
struct NodeStyles
{
    bool text = false;
    bool autoWidth = true, autoHeight = true;
};
NodeStyles nodeStyles(const UIWidget& w);

// Whether the container's own run may read the width its ancestors give.
bool readsContainingWidth(const UIWidget& c);

// Steps of a run, in the order the driver calls them.
void measureContainer(Run& run);
void buildItems(Run& run);
void buildLines(Run& run);
void resolveMainAxis(Run& run);
void resolveCrossAxis(Run& run);
void place(Run& run);

// The per-thread, per-depth set of widgets whose descendants' automatic sizes
// are measured again.
void resetAdd(int depth, const UIWidgetPtr& widget);
void resetFlush(int depth);

// Reuse of runs within one pass (the outermost layoutFlex and all it starts).
// `inputs` is everything a run of the container reads; it is not usable for
// subtrees that read more (text, tables, floats, positioned boxes).
struct RunInputs
{
    // The first `count` are the state (no two states share them), written
    // straight into the pass's memory; after a miss they stay there until
    // the pass ends, and `kept` says so.
    int32_t* values = nullptr;
    size_t capacity = 0;
    bool kept = false;
    size_t count = 0;
    Point origin;                // the container's corner; positions are taken from it
    size_t widgets = 0;
    bool usable = false;
};
void setRunReuse(bool enabled);
bool captureInputs(const UIWidget& c, int depth, float containing, RunInputs& inputs);
// Puts back the end state of an earlier run of the pass that started from the
// same inputs; false when there is none.
bool replayRun(UIWidget& c, RunInputs& inputs, std::vector<FlexItemRecord>& lastItems);
size_t refreshMark();
void recordRun(const UIWidgetPtr& c, RunInputs&& inputs, size_t refreshesFrom, const std::vector<FlexItemRecord>& items);
void endPass();
// Marks the parent's automatic lengths for measuring and schedules its flex
// refresh, as a container does whose size changed; not when the layout under
// way (the outermost run's or the batch's refresh) lays the parent out.
void scheduleRefresh(const UIWidgetPtr& parent);
bool passCovers(const UIWidget& widget);

// Runs the engine with the container's width and height lengths held at its
// current size in pixels, as a parent does when it has set that size.
void layoutAtCurrentSize(const UIWidgetPtr& widget);

} // namespace flex
