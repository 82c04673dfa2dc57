// A flex tree laid out at one width and then at another must end where a
// tree laid out at the second width alone ends: nothing of the first layout
// may stay behind in the second.
#include <functional>
#include <span>
#include <string>

#include "flextest.h"
#include "html/htmllayout.h"
#include "ui/flexlayout.h"

namespace {

// Adds a div with the given declarations under a parent.
using Add = std::function<UIWidgetPtr(const UIWidgetPtr& parent, const std::string& css)>;
using Builder = std::function<UIWidgetPtr(const Add&, const UIWidgetPtr& frame)>;

struct Case
{
    const char* name;
    Builder build;
    bool large = false; // laid out at the first pair of widths only
};

std::string px(int n) { return std::to_string(n) + "px"; }

// Columns of wrapping rows of columns of leaves, as an interface page nests
// them; `wrap` chooses whether the rows and the root wrap.
UIWidgetPtr nested(const Add& box, const UIWidgetPtr& frame, bool wrap, int columns, int rows, int inners, int leaves)
{
    const std::string w = wrap ? "flex-wrap: wrap; " : "";
    auto root = box(frame, "display: flex; " + w + "row-gap: 2px; column-gap: 3px; width: 400px");
    for (int a = 0; a < columns; ++a) {
        auto col = box(root, "display: flex; flex-direction: column; flex-grow: 1; row-gap: 2px; column-gap: 3px");
        for (int b = 0; b < rows; ++b) {
            auto row = box(col, "display: flex; " + w + "row-gap: 2px; column-gap: 3px");
            for (int c = 0; c < inners; ++c) {
                auto inner = box(row, "display: flex; flex-direction: column; row-gap: 2px; column-gap: 3px; flex-grow: " +
                                            std::to_string(c % 3));
                for (int d = 0; d < leaves; ++d)
                    box(inner, "width: " + px(4 + d) + "; height: " + px(3 + c) + "; flex-shrink: " + std::to_string(d % 2));
            }
        }
    }
    return root;
}

// A row sized to its content inside a column that stretches it, holding
// columns of unequal heights that the row stretches in turn.
UIWidgetPtr stretched(const Add& box, const UIWidgetPtr& frame)
{
    auto root = box(frame, "display: flex; width: 400px");
    auto col = box(root, "display: flex; flex-direction: column; flex-grow: 1");
    auto row = box(col, "display: flex; width: fit-content; column-gap: 3px");
    for (int c = 0; c < 3; ++c) {
        auto inner = box(row, "display: flex; flex-direction: column");
        for (int d = 0; d <= c; ++d)
            box(inner, "width: 10px; height: 10px");
    }
    return root;
}

const Case kCases[] = {
    // 2,231 boxes: five columns whose rows wrap.
    {"nested wrapping", [](const Add& box, const UIWidgetPtr& f) { return nested(box, f, true, 5, 5, 8, 10); }, true},
    {"small nested wrapping", [](const Add& box, const UIWidgetPtr& f) { return nested(box, f, true, 5, 2, 3, 3); }},
    {"nested without wrapping", [](const Add& box, const UIWidgetPtr& f) { return nested(box, f, false, 5, 2, 3, 3); }},
    {"stretched content-sized row", stretched},
};

class FlexRelayout : public FlexTest
{
protected:
    static void setWidth(const UIWidgetPtr& root, int width)
    {
        root->cssBox().width.value = width;
        root->setPixelWidth(width);
        layoutFlex(root);
    }

    // A batch visits a bounded number of widgets: the rest waits for the next poll.
    static void drain()
    {
        for (int polls = 0; polls < 64 && (htmlPendingCount() != 0 || isHtmlBatchScheduled()); ++polls)
            poll();
    }

    static void collect(const UIWidgetPtr& w, const UIWidgetPtr& origin, std::vector<std::vector<int>>& out)
    {
        out.push_back(rel(w, origin));
        for (const auto& c : w->children())
            collect(c, origin, out);
    }

    std::vector<std::vector<int>> rectsAt(const Case& c, std::initializer_list<int> widths)
    {
        frame->destroyChildren();
        poll();
        const UIWidgetPtr root = c.build([this](const UIWidgetPtr& p, const std::string& css) { return box(p, css); }, frame);
        // Each earlier layout with the deferred work that follows it; the
        // boxes are read as the last layout leaves them.
        for (auto it = widths.begin(); it != widths.end(); ++it) {
            setWidth(root, *it);
            if (it + 1 != widths.end())
                drain();
        }
        std::vector<std::vector<int>> out;
        collect(root, root, out);
        return out;
    }

    // What differs by more than a pixel between the two trees, box by box.
    static std::string differences(const std::vector<std::vector<int>>& got, const std::vector<std::vector<int>>& fresh)
    {
        if (got.size() != fresh.size())
            return "box count differs";
        std::string diff;
        size_t shown = 0, count = 0;
        for (size_t i = 0; i < got.size(); ++i) {
            bool ok = true;
            for (size_t k = 0; k < 4; ++k)
                ok = ok && std::abs(got[i][k] - fresh[i][k]) <= 1;
            if (ok)
                continue;
            ++count;
            if (shown++ < 5)
                diff += "  box " + std::to_string(i) + ": " + std::to_string(got[i][0]) + "," + std::to_string(got[i][1]) +
                        " " + std::to_string(got[i][2]) + "x" + std::to_string(got[i][3]) + ", fresh " +
                        std::to_string(fresh[i][0]) + "," + std::to_string(fresh[i][1]) + " " + std::to_string(fresh[i][2]) +
                        "x" + std::to_string(fresh[i][3]) + "\n";
        }
        return count ? std::to_string(count) + " boxes differ\n" + diff : "";
    }
};

TEST_F(FlexRelayout, ASecondWidthGivesTheBoxesOfAFreshLayoutAtIt)
{
    // Shrinking and growing, across a wrap and within one line.
    const std::pair<int, int> widths[] = {{1200, 1000}, {1000, 1200}, {400, 260}, {260, 400}};
    for (const Case& c : kCases) {
        for (const auto& [a, b] : std::span(widths).first(c.large ? 1 : std::size(widths))) {
            SCOPED_TRACE(std::string(c.name) + ": " + std::to_string(a) + " then " + std::to_string(b));
            const auto fresh = rectsAt(c, {b});
            // The fresh layout fills the width it is given.
            ASSERT_FALSE(fresh.empty());
            EXPECT_EQ(fresh[0][2], b);
            EXPECT_EQ(differences(rectsAt(c, {a, b}), fresh), "");
        }
    }
}

// The work a layout defers (the refreshes of parents whose items changed
// size) comes to an end: a flex item laid out on its own must not take a size
// its parent's run gives it back, or the two refresh each other forever.
TEST_F(FlexRelayout, TheDeferredWorkOfALayoutComesToAnEnd)
{
    for (const Case& c : kCases) {
        if (c.large)
            continue;
        SCOPED_TRACE(c.name);
        frame->destroyChildren();
        poll();
        const UIWidgetPtr root = c.build([this](const UIWidgetPtr& p, const std::string& css) { return box(p, css); }, frame);
        setWidth(root, 400);
        int polls = 0;
        for (; polls < 16 && (htmlPendingCount() != 0 || isHtmlBatchScheduled()); ++polls)
            poll();
        EXPECT_EQ(htmlPendingCount(), 0u) << "still pending after " << polls << " polls";
        // Settled: one more layout at the same width changes no box.
        std::vector<std::vector<int>> settled, again;
        collect(root, root, settled);
        setWidth(root, 400);
        poll();
        collect(root, root, again);
        EXPECT_EQ(again, settled);
    }
}

// The same with every request laid out afresh: the fault is not the reuse of runs.
TEST_F(FlexRelayout, WithoutRunReuseTheSecondWidthGivesTheFreshBoxes)
{
    setFlexRunReuse(false);
    EXPECT_EQ(differences(rectsAt(kCases[0], {1200, 1000}), rectsAt(kCases[0], {1000})), "");
    setFlexRunReuse(true);
}

} // namespace
