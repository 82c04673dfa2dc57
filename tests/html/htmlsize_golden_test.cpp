// The HTML sizing against headless Chromium's layout of the same boxes
// (tests/fixtures/html/size-golden.json, made by tools/html-size-golden.py):
// every box's width and height, and the offsets an absolute box hands to the
// placement as margins, after the first batch and after a second one.
#include <cmath>
#include <functional>
#include <fstream>
#include <nlohmann/json.hpp>

#include "html/htmllayout.h"
#include "htmlmanager_fixture.h"
#include "htmlsize_fixture.h"
#include "support/paths.h"

namespace {

using nlohmann::json;

json golden()
{
    std::ifstream in(dvtest::sourceDir() + "/tests/fixtures/html/size-golden.json");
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

// A nested flex case of the flex engine's golden (tests/fixtures/ui/
// flex-golden.json, border-box boxes) laid out by the real batches instead of
// direct flex calls: a column item stretched by its row container keeps the
// stretched height when its own size task runs later.
TEST_F(HtmlSizeGolden, NestedFlexThroughTheBatchMatchesTheBrowser)
{
    std::ifstream in(dvtest::sourceDir() + "/tests/fixtures/ui/flex-golden.json");
    const json flex = json::parse(in);
    const UIWidgetPtr frame = box(root, "position: relative; width: 600px; height: 400px");
    size_t count = 0;
    for (const auto& c : flex["cases"]) {
        if (c["name"] != "nested-three-deep")
            continue;
        ++count;
        std::vector<UIWidgetPtr> boxes;
        std::function<void(const UIWidgetPtr&, const json&)> make = [&](const UIWidgetPtr& parent, const json& node) {
            const UIWidgetPtr w = box(parent, node["style"].get<std::string>());
            // Border-box in the browser: the padding comes off a pixel length.
            for (const bool isWidth : {true, false}) {
                const CssLength& l = isWidth ? w->getCssBox().width : w->getCssBox().height;
                const int padding = isWidth ? w->getPaddingLeft() + w->getPaddingRight() : w->getPaddingTop() + w->getPaddingBottom();
                if (l.unit == CssUnit::Pixels && padding > 0)
                    w->applySize(isWidth, l.unit, std::max(0, l.resolved - padding));
            }
            boxes.push_back(w);
            for (const auto& child : node["children"])
                make(w, child);
        };
        make(frame, c["tree"]);
        ASSERT_EQ(boxes.size(), c["rects"].size());
        settle();
        for (int pass = 0; pass < 2; ++pass) {
            const Rect origin = boxes[0]->getRect();
            for (size_t i = 0; i < boxes.size(); ++i) {
                const Rect r = boxes[i]->getRect();
                const std::vector<int> ours{r.x() - origin.x(), r.y() - origin.y(), r.width(), r.height()};
                std::vector<int> theirs;
                for (const auto& v : c["rects"][i])
                    theirs.push_back(int(std::lround(v.get<double>())));
                EXPECT_EQ(ours, theirs) << "box " << i << (pass ? " (second batch)" : " (first batch)");
            }
            rerun();
        }
    }
    EXPECT_EQ(count, 1u);
}

// Every case as a document: loaded through the HTML manager into an 800 x 600
// positioned frame and laid out by the batch; every box's rectangle relative
// to the case's root equals the browser's, after a second batch too.
class HtmlSizeGoldenDocument : public HtmlManagerTest
{
protected:
    static std::string toHtml(const json& node)
    {
        std::string attrs;
        for (const auto& [name, value] : node["attrs"].items())
            attrs += " " + name + "=\"" + value.get<std::string>() + "\"";
        std::string inner;
        for (const auto& c : node["children"])
            inner += toHtml(c);
        const std::string tag = node["tag"];
        return "<" + tag + " style=\"" + node["style"].get<std::string>() + "\"" + attrs + ">" + inner + "</" + tag + ">";
    }
    static void preorder(const UIWidgetPtr& w, std::vector<UIWidgetPtr>& out)
    {
        out.push_back(w);
        for (const UIWidgetPtr& c : w->getChildren())
            if (c->isOnHtml())
                preorder(c, out);
    }
    // Empty when every box matches; otherwise what differs.
    static std::string compare(const json& c, const std::vector<UIWidgetPtr>& boxes)
    {
        const int slack = c["percent"].get<bool>() ? 1 : 0;
        const Rect origin = boxes[0]->getRect();
        std::string diff;
        for (size_t i = 0; i < boxes.size(); ++i) {
            const Rect r = boxes[i]->getRect();
            const int ours[4] = {r.x() - origin.x(), r.y() - origin.y(), r.width(), r.height()};
            bool ok = true;
            for (int k = 0; k < 4; ++k)
                ok = ok && std::abs(ours[k] - std::lround(c["rects"][i][k].get<double>())) <= slack;
            if (!ok)
                diff += "  box " + std::to_string(i) + ": ours [" + std::to_string(ours[0]) + "," + std::to_string(ours[1]) +
                        "," + std::to_string(ours[2]) + "," + std::to_string(ours[3]) + "], browser " + c["rects"][i].dump() + "\n";
        }
        return diff;
    }
};

// A document's style keys reach the widget in key order, not in declaration
// order ("height" before "padding"): the "padding-order" case checks that a
// pixel size holds its padding either way.
TEST_F(HtmlSizeGoldenDocument, AbsoluteAndTableCasesMatchTheBrowserThroughTheBatch)
{
    const json g = golden();
    size_t count = 0;
    for (const auto& c : g["cases"]) {
        if (c["tree"]["tag"] == "div" && !c["absolute"].get<bool>() && !c["document"].get<bool>())
            continue; // the block cases: see the test above
        ++count;
        const std::string name = c["name"];
        // Widgets default to other sizes and alignments than a browser's boxes.
        const std::string html = "<style>* { width: auto; height: auto; margin: 0; padding: 0; font-size: 0; line-height: 0; text-align: start; }"
                                 "</style><html>"
                                 "<div id=\"frame\" style=\"display: block; position: relative; width: 800px; height: 600px\">" +
                                 toHtml(c["tree"]) + "</div></html>";
        const uint32_t id = load(name + ".html", html);
        ASSERT_NE(id, 0u) << name;
        g_dispatcher.poll(); // the batches
        ASSERT_EQ(htmlPendingCount(), 0u) << name;
        const UIWidgetPtr frame = child("frame");
        ASSERT_TRUE(frame && frame->getFirstChild()) << name;
        std::vector<UIWidgetPtr> boxes;
        preorder(frame->getFirstChild(), boxes);
        ASSERT_EQ(boxes.size(), c["rects"].size()) << name;
        EXPECT_EQ(compare(c, boxes), "") << name << " (first batch)";
        // A forced second layout of every box changes nothing.
        for (const UIWidgetPtr& w : boxes) {
            w->scheduleHtmlTask(HtmlTask::flexRefresh);
            w->scheduleHtmlTask(HtmlTask::layoutUpdate);
        }
        g_dispatcher.poll();
        EXPECT_EQ(compare(c, boxes), "") << name << " (second batch)";
        g_html.destroy(id);
        g_dispatcher.poll();
    }
    EXPECT_GE(count, 1u);
}

} // namespace
