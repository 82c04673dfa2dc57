// The HTML sizing against headless Chromium's layout of the same boxes
// (tests/fixtures/html/size-golden.json, made by tools/html-size-golden.py):
// every box's width and height, and the offsets an absolute box hands to the
// placement as margins, after the first batch and after a second one.
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>

#include "htmlsize_fixture.h"

namespace {

using nlohmann::json;

json golden()
{
    std::ifstream in(DV_SOURCE_DIR "/tests/fixtures/html/size-golden.json");
    return json::parse(in);
}

class HtmlSizeGolden : public HtmlSizeTest
{
protected:
    void build(const UIWidgetPtr& parent, const json& node, std::vector<UIWidgetPtr>& order)
    {
        const UIWidgetPtr w = box(parent, node["style"].get<std::string>(), node["tag"].get<std::string>());
        for (const auto& [name, value] : node["attrs"].items())
            w->getHtmlNode()->setAttribute(name, value.get<std::string>());
        order.push_back(w);
        for (const auto& child : node["children"])
            build(w, child, order);
    }

    static bool sets(const UIWidgetPtr& w, const char* edge)
    {
        const auto& b = w->getCssBox();
        const CssLength& l = edge[0] == 'l' ? b.left : edge[0] == 'r' ? b.right : edge[0] == 't' ? b.top : b.bottom;
        return l.unit != CssUnit::Auto;
    }

    // Empty when every box matches; otherwise what differs.
    std::string compare(const json& c, const std::vector<UIWidgetPtr>& boxes)
    {
        const auto& rects = c["rects"];
        const int slack = c["percent"].get<bool>() ? 1 : 0;
        auto near = [slack](int ours, double theirs) { return std::abs(ours - std::lround(theirs)) <= slack; };
        std::string diff;
        const double cbW = rects[0][2], cbH = rects[0][3];
        for (size_t i = 0; i < boxes.size(); ++i) {
            const UIWidgetPtr& w = boxes[i];
            const double x = rects[i][0], y = rects[i][1], bw = rects[i][2], bh = rects[i][3];
            bool ok = near(w->getWidth(), bw) && near(w->getHeight(), bh);
            if (w->getPositionType() == PositionType::Absolute) {
                // The containing block of every absolute box here is the case's root.
                ok = ok && (!sets(w, "left") || near(w->getMarginLeft(), x)) && (!sets(w, "top") || near(w->getMarginTop(), y)) &&
                     (!sets(w, "right") || near(w->getMarginRight(), cbW - x - bw)) &&
                     (!sets(w, "bottom") || near(w->getMarginBottom(), cbH - y - bh));
            }
            if (!ok)
                diff += "  box " + std::to_string(i) + ": ours " + std::to_string(w->getWidth()) + "x" + std::to_string(w->getHeight()) +
                        " margins " + std::to_string(w->getMarginLeft()) + "," + std::to_string(w->getMarginTop()) + "," +
                        std::to_string(w->getMarginRight()) + "," + std::to_string(w->getMarginBottom()) + ", browser " +
                        rects[i].dump() + "\n";
        }
        return diff;
    }
};

// Blocks, percentages and inline blocks: through the batch, and a second
// batch changes nothing.
TEST_F(HtmlSizeGolden, BlockCasesMatchTheBrowserThroughTheBatch)
{
    const json g = golden();
    const UIWidgetPtr frame = box(root, "position: relative; width: 800px; height: 600px");
    size_t count = 0;
    for (const auto& c : g["cases"]) {
        if (c["tree"]["tag"] != "div" || c["absolute"].get<bool>())
            continue;
        ++count;
        std::vector<UIWidgetPtr> boxes;
        build(frame, c["tree"], boxes);
        ASSERT_EQ(boxes.size(), c["rects"].size()) << c["name"];
        settle();
        EXPECT_EQ(compare(c, boxes), "") << c["name"] << " (first batch)";
        EXPECT_EQ(rerun(), std::vector<std::string>{}) << c["name"];
        EXPECT_EQ(compare(c, boxes), "") << c["name"] << " (second batch)";
        boxes[0]->destroy();
    }
    EXPECT_GE(count, 1u);
}

// Absolute boxes and tables: the size tasks themselves, run in tree order
// twice (the second run must give the same), then the table layouts they
// queued, without placements: the placement's anchors position these boxes
// by rules of their own.
TEST_F(HtmlSizeGolden, AbsoluteAndTableCasesMatchTheBrowser)
{
    const json g = golden();
    const UIWidgetPtr frame = box(root, "position: relative; width: 800px; height: 600px");
    size_t count = 0;
    for (const auto& c : g["cases"]) {
        if (c["tree"]["tag"] == "div" && !c["absolute"].get<bool>())
            continue;
        ++count;
        std::vector<UIWidgetPtr> boxes;
        build(frame, c["tree"], boxes);
        ASSERT_EQ(boxes.size(), c["rects"].size()) << c["name"];
        clearHtmlLayoutQueue();
        for (int run = 0; run < 2; ++run) {
            for (const UIWidgetPtr& w : boxes)
                w->updateHtmlSize();
            // What the members asked of their table; nothing else is queued.
            runHtmlLayoutBatch();
            EXPECT_EQ(compare(c, boxes), "") << c["name"] << " (run " << run << ")";
        }
        boxes[0]->destroy();
    }
    EXPECT_GE(count, 1u);
}

} // namespace
