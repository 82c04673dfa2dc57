// Documents of empty fixed-size boxes loaded through the HTML manager and laid
// out by the deferred batch: every box must sit where Chromium put it
// (tests/fixtures/html/flow-golden.json, written by tools/html-flow-golden.py).
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "html/htmllayout.h"
#include "htmlmanager_fixture.h"
#include "support/paths.h"

namespace {

class HtmlFlowGoldenTest : public HtmlManagerTest
{
};

TEST_F(HtmlFlowGoldenTest, boxesSitWhereChromiumPutsThem)
{
    std::ifstream in(dvtest::sourceDir() + "/tests/fixtures/html/flow-golden.json");
    ASSERT_TRUE(in) << "missing golden";
    const nlohmann::json golden = nlohmann::json::parse(in);
    // An empty list would run no comparison and pass, so it counts as a failure.
    ASSERT_FALSE(golden["documents"].empty());
    for (const auto& doc : golden["documents"]) {
        const std::string name = doc["name"];
        const std::string html = "<style>" + doc["css"].get<std::string>() + "</style><html>" +
                                 doc["body"].get<std::string>() + "</html>";
        file(name + ".html", html);
        const uint32_t id = g_html.load("mod", name + ".html", root);
        ASSERT_NE(id, 0u) << name;
        // Layout is deferred, so the rectangles are only meaningful once the dispatcher has run
        // the batches; the next check makes sure nothing is left waiting.
        g_dispatcher.poll(); // the batches
        EXPECT_EQ(htmlPendingCount(), 0u) << name;
        // Each entry holds x, y, width and height, in that order.
        for (const auto& [elementId, r] : doc["rects"].items()) {
            const UIWidgetPtr w = child(elementId);
            ASSERT_TRUE(w) << name << ": " << elementId;
            const Rect rect = w->getRect();
            const std::string where = name + ": #" + elementId;
            EXPECT_EQ(rect.width(), r[2].get<double>()) << where;
            EXPECT_EQ(rect.height(), r[3].get<double>()) << where;
            // A null x means that only the size is compared for this box.
            if (r[0].is_null())
                continue;
            // Widget rectangles are not relative to the parent but the recorded offsets are, so
            // the parent's corner is subtracted.
            const Rect parent = w->getParent()->getRect();
            EXPECT_EQ(rect.x() - parent.x(), r[0].get<double>()) << where;
            EXPECT_EQ(rect.y() - parent.y(), r[1].get<double>()) << where;
        }
        // The next document loads into the same root, so this one is removed and the dispatcher
        // run once more first.
        g_html.destroy(id);
        g_dispatcher.poll();
    }
}

} // namespace
