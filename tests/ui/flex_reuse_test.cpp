// Reused runs against fresh ones on random nested flex trees: every
// rectangle after each layout and each poll must be the same whether the
// requests of a pass reuse earlier runs or are all laid out afresh.
#include <functional>
#include <initializer_list>
#include <random>

#include "flextest.h"
#include "ui/flexlayout.h"

namespace {

size_t g_reuseRuns = 0;
void countReuseRun(const UIWidget&) { ++g_reuseRuns; }

class FlexReuse : public FlexTest
{
protected:
    // Raw engine output only: the standard distributions differ between libraries.
    uint32_t pick(uint32_t n) { return uint32_t(rng() % n); }
    bool chance(uint32_t percent) { return pick(100) < percent; }
    std::string px(uint32_t n) { return std::to_string(pick(n)) + "px"; }

    std::string length(const char* name)
    {
        switch (pick(6)) {
        case 0: return std::string(name) + ": " + px(90) + "; ";
        case 1: return std::string(name) + ": " + std::to_string(10 + pick(90)) + "%; ";
        default: return std::string(name) + ": auto; ";
        }
    }

    std::string itemStyle()
    {
        std::string css = length("width") + length("height");
        if (chance(50))
            css += "flex-grow: " + std::to_string(pick(3)) + "; ";
        if (chance(40))
            css += "flex-shrink: " + std::to_string(pick(3)) + "; ";
        if (chance(30))
            css += chance(50) ? "flex-basis: " + px(80) + "; " : "flex-basis: " + std::to_string(pick(60)) + "%; ";
        if (chance(30))
            css += chance(25) ? "margin-left: auto; " : "margin: " + px(5) + "; ";
        if (chance(15))
            css += "min-width: " + px(40) + "; ";
        if (chance(15))
            css += "max-width: " + std::to_string(20 + pick(80)) + "px; ";
        if (chance(10))
            css += "max-height: " + std::to_string(10 + pick(60)) + "px; ";
        if (chance(15))
            css += "order: " + std::to_string(pick(3)) + "; ";
        if (chance(20))
            css += std::string("align-self: ") + (const char*[]){"flex-start", "flex-end", "center", "stretch"}[pick(4)] + "; ";
        return css;
    }

    std::string containerStyle()
    {
        std::string css = chance(90) ? "display: flex; " : "display: inline-flex; ";
        css += std::string("flex-direction: ") + (const char*[]){"row", "row-reverse", "column", "column-reverse"}[pick(4)] + "; ";
        css += std::string("flex-wrap: ") + (const char*[]){"nowrap", "wrap", "wrap", "wrap-reverse"}[pick(4)] + "; ";
        if (chance(50))
            css += std::string("justify-content: ") +
                   (const char*[]){"flex-start", "flex-end", "center", "space-between", "space-around", "space-evenly"}[pick(6)] + "; ";
        if (chance(50))
            css += std::string("align-items: ") + (const char*[]){"stretch", "flex-start", "flex-end", "center"}[pick(4)] + "; ";
        if (chance(40))
            css += std::string("align-content: ") +
                   (const char*[]){"stretch", "flex-start", "flex-end", "center", "space-between", "space-around"}[pick(6)] + "; ";
        css += "row-gap: " + px(5) + "; column-gap: " + px(5) + "; ";
        if (chance(30))
            css += "padding: " + px(6) + "; ";
        return css;
    }

    // A container `levels` deep at most, or a leaf.
    void grow(const UIWidgetPtr& parent, int levels)
    {
        const uint32_t children = 1 + pick(5);
        for (uint32_t i = 0; i < children; ++i) {
            if (levels > 0 && chance(45)) {
                // Now and then a block between two flex levels.
                const UIWidgetPtr c = box(parent, (chance(10) ? "display: block; " : containerStyle()) + itemStyle());
                grow(c, levels - 1);
            } else {
                box(parent, itemStyle());
            }
        }
    }

    void collect(const UIWidgetPtr& w, std::vector<std::vector<int>>& out)
    {
        out.push_back(rel(w, frame));
        for (const auto& c : w->children())
            collect(c, out);
    }

    // The tree of `seed` laid out at two widths in turn, every rectangle read
    // after each layout and each poll.
    std::vector<std::vector<int>> layOut(uint32_t seed, bool reuse)
    {
        frame->destroyChildren();
        poll();
        rng.seed(seed);
        setFlexRunReuse(reuse);
        const UIWidgetPtr top = box(frame, "display: flex; flex-wrap: wrap; width: 400px; row-gap: 2px; column-gap: 3px");
        grow(top, 4);
        return layOutAt(top, {400, 330, 400});
    }

    // A nested subtree larger than one block of the pass's memory: a column
    // holding a wrapping row of `leaves` items, laid out at two widths.
    std::vector<std::vector<int>> layOutLarge(size_t leaves, bool reuse)
    {
        frame->destroyChildren();
        poll();
        setFlexRunReuse(reuse);
        const UIWidgetPtr top = box(frame, "display: flex; flex-wrap: wrap; width: 400px; column-gap: 3px");
        const UIWidgetPtr column = box(top, "display: flex; flex-direction: column; flex-grow: 1; row-gap: 2px");
        box(column, "height: 7px");
        const UIWidgetPtr row = box(column, "display: flex; flex-wrap: wrap; column-gap: 1px; row-gap: 1px; padding: 2px");
        for (size_t i = 0; i < leaves; ++i)
            box(row, "width: " + std::to_string(3 + i % 7) + "px; height: " + std::to_string(2 + i % 3) + "px; flex-grow: " +
                         std::to_string(i % 2));
        return layOutAt(top, {400, 330});
    }

    // Lays top out at each width in turn, with its rectangles before and
    // after the deferred refreshes, then turns reuse back on.
    std::vector<std::vector<int>> layOutAt(const UIWidgetPtr& top, std::initializer_list<int> widths)
    {
        std::vector<std::vector<int>> out;
        for (int width : widths) {
            top->cssBox().width.value = width;
            top->setPixelWidth(width);
            layoutFlex(top);
            collect(top, out);
            poll();
            collect(top, out);
        }
        setFlexRunReuse(true);
        return out;
    }

    std::mt19937 rng;
};

TEST_F(FlexReuse, RandomTreesGetTheRectanglesOfFreshRuns)
{
    size_t freshRuns = 0, reusedRuns = 0;
    setFlexRunObserver(countReuseRun);
    for (uint32_t seed = 1; seed <= 300; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        g_reuseRuns = 0;
        const auto fresh = layOut(seed, false);
        freshRuns += g_reuseRuns;
        g_reuseRuns = 0;
        const auto reused = layOut(seed, true);
        reusedRuns += g_reuseRuns;
        ASSERT_EQ(reused, fresh);
    }
    setFlexRunObserver(nullptr);
    // The trees are deep enough for requests to repeat states.
    EXPECT_LT(reusedRuns, freshRuns);
}

} // namespace

// A request's state is written into the pass's memory as it is read; one of
// more widgets than a block holds moves to a block of its own mid-capture.
TEST_F(FlexReuse, ALargeSubtreeGetsTheRectanglesOfFreshRuns)
{
    const auto fresh = layOutLarge(1900, false);
    const auto reused = layOutLarge(1900, true);
    ASSERT_EQ(reused.size(), fresh.size());
    EXPECT_EQ(reused, fresh);
}
