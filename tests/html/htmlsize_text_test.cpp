// Text widgets of the HTML size task, with a synthetic bitmap font whose
// glyphs are all 6 wide and 14 high (tools/make-bitmap-font.py).
#include <functional>

#include "base/resources/resourcemanager.h"
#include "graphics/fontmanager.h"
#include "htmlsize_fixture.h"
#include "ui/flexlayout.h"
#include "support/support.h"
#include "support/paths.h"

namespace {

// The font is generated once for the suite, as that starts an external program, while the resource
// and font managers are set up again for each test and find the file through the shared directory.
class HtmlSizeText : public HtmlSizeTest
{
protected:
    static void SetUpTestSuite()
    {
        s_dir = new dvtest::TempDir("htmlsizefont");
        const dvtest::CommandResult made =
            dvtest::run("/usr/bin/python3 " + dvtest::quote(dvtest::sourceDir() + "/tools/make-bitmap-font.py") +
                        " synthetic " + dvtest::quote(s_dir->path()) + " grid --uniform 6 --height 14 --spacing 0 0");
        ASSERT_TRUE(made.ok()) << made.err;
    }
    static void TearDownTestSuite() { delete s_dir; }
    void SetUp() override
    {
        HtmlSizeTest::SetUp();
        // The order matters: the font is imported by a path that is looked up in the search path,
        // and the default font can be set once the import has registered "grid".
        g_resources.init("test_html");
        ASSERT_TRUE(g_resources.addSearchPath(s_dir->path().string()));
        g_fonts.init();
        ASSERT_TRUE(g_fonts.importFont("/grid.qvfont"));
        g_fonts.setDefaultWidgetFont(g_fonts.getFont("grid"));
    }
    void TearDown() override
    {
        HtmlSizeTest::TearDown();
        // The managers end in the reverse of the order in which SetUp started them, after the base
        // class has finished with the widgets.
        g_fonts.terminate();
        g_resources.terminate();
    }

    // A widget on a text node, as the document build makes one.
    UIWidgetPtr textNode(const UIWidgetPtr& parent, const std::string& text)
    {
        // The text node is attached before the widget gets its parent, font and text, so those
        // steps already work on an HTML text widget.
        auto widget = std::make_shared<UIWidget>();
        widget->setHtmlNode(std::make_shared<HtmlNode>(HtmlNode::Text, ""));
        made.push_back(widget);
        parent->addChild(widget);
        widget->setFont("grid");
        widget->setText(text);
        return widget;
    }

    static dvtest::TempDir* s_dir;
};

dvtest::TempDir* HtmlSizeText::s_dir = nullptr;

TEST_F(HtmlSizeText, textNodeTakesItsNaturalOrItsParentsWidth)
{
    // A width of -1 is not an expected size: it selects the branch that compares the widget with
    // its own text size.
    struct Case { const char* parentCss; int width; } cases[] = {
        {"display: inline-block; width: fit-content", -1}, // the text's own width on one line
        {"width: 300px; height: 50px", 300},
    };
    for (const Case& c : cases) {
        const UIWidgetPtr parent = box(root, c.parentCss);
        const UIWidgetPtr text = textNode(parent, "hello world");
        text->updateHtmlSize();
        if (c.width < 0) {
            // "hello world" has 11 characters of 6 each, so one unwrapped line takes at least 66.
            // This bound keeps the next check from passing when both sides are 0.
            EXPECT_GE(text->getWidth(), 6 * 11);
            EXPECT_EQ(text->getWidth(), text->getTextSize().width());
        } else {
            EXPECT_EQ(text->getWidth(), c.width) << c.parentCss;
        }
        EXPECT_EQ(text->getHeight(), 14) << c.parentCss; // vertical auto-resize
        parent->destroy();
    }
}

TEST_F(HtmlSizeText, inheritTextMakesAnElementATextWidget)
{
    // Just the exact value "true" turns the element into a text widget, which then takes the
    // parent's 300. With "yes", or without the style, the declared 40 holds.
    struct Case { const char* value; int width; } cases[] = {{"true", 300}, {"yes", 40}, {"", 40}};
    for (const Case& c : cases) {
        const UIWidgetPtr parent = box(root, "width: 300px; height: 50px");
        const UIWidgetPtr el = box(parent, "display: inline-block; width: 40px; height: 10px");
        // The empty value stands for a style that is not written at all, so the key is left out
        // instead of being stored empty.
        if (*c.value)
            el->getHtmlNode()->inlineStyle()["inherit-text"] = c.value;
        el->setFont("grid");
        el->setText("abc");
        el->updateHtmlSize();
        EXPECT_EQ(el->getWidth(), c.width) << c.value;
        parent->destroy();
    }
}

// Whether a node is laid out as text is remembered by the flex runs that
// measured it: every way its "inherit-text" style is written afterwards must
// be seen by the next size task.
TEST_F(HtmlSizeText, inheritTextWrittenBetweenSizeTasksIsSeen)
{
    const UIWidgetPtr parent = box(root, "display: flex; width: 300px; height: 50px");
    const UIWidgetPtr el = box(parent, "width: 40px; height: 10px");
    el->setFont("grid");
    el->setText("abc");
    HtmlNode& node = *el->getHtmlNode();
    // The steps build on each other and cannot be reordered freely: each starts from the styles
    // the one before it left behind, and the expected width switches between 40 and 300 so that an
    // answer kept from the previous step is noticed.
    struct Step { const char* what; std::function<void()> write; int width; } steps[] = {
        {"nothing written", [] {}, 40},
        {"inline true", [&] { node.inlineStyle()["inherit-text"] = "true"; }, 300},
        {"inline erased", [&] { node.inlineStyle().erase("inherit-text"); }, 40},
        {"styles group true", [&] { node.styleGroups()["styles"]["inherit-text"] = HtmlStyleEntry{"true", {}, false}; }, 300},
        {"styles group false", [&] { node.styleGroups()["styles"]["inherit-text"] = HtmlStyleEntry{"false", {}, false}; }, 40},
        {"state group true", [&] {
             // The "false" left by the previous step is removed first, so the hover group is the
             // one place that still holds the key.
             node.styleGroups()["styles"].erase("inherit-text");
             node.styleGroups()["hover"]["inherit-text"] = HtmlStyleEntry{"true", {}, false};
         }, 300},
        {"state group emptied", [&] { node.styleGroups()["hover"]["inherit-text"] = HtmlStyleEntry{"", {}, false}; }, 40},
    };
    const auto sizeTask = [&] {
        // The size is put back first, since a 300 left over from an earlier step would otherwise
        // look like a fresh result.
        el->resize(40, 10);
        el->updateHtmlSize();
        return el->getWidth();
    };
    // This run comes before the first step so that an answer about the node has already been
    // remembered when the writes begin.
    layoutFlex(parent);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.write();
        EXPECT_EQ(sizeTask(), step.width);
        // The parent's run measures the node again; asked after it, the same answer.
        layoutFlex(parent);
        EXPECT_EQ(sizeTask(), step.width);
    }
}

// Four glyphs of 6 make 24, on one line of 14. The parent's padding of 2 is not part of the
// measurement, which covers the content alone.
TEST_F(HtmlSizeText, measuredTextCountsInAnInlineBlock)
{
    const UIWidgetPtr parent = box(root, "display: inline-block; padding: 2px");
    textNode(parent, "abcd");
    int maxWidth = 0, totalHeight = 0;
    parent->measureHtmlContent(maxWidth, totalHeight);
    EXPECT_EQ(maxWidth, 24);
    EXPECT_EQ(totalHeight, 14);
}

} // namespace
