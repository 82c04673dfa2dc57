// Widgets made for HTML nodes: style names, the created list, text and
// expression nodes, loops and select options handed to Lua, radio groups.
#include "htmlwidget_fixture.h"

namespace {

using Strings = std::vector<std::string>;

// The type is compared with its case kept: "checkbox" gives QtCheckBox, while "CHECKBOX" is
// treated like an unknown type and gives TextEdit.
TEST_F(HtmlWidgetTest, StyleNamePerElement)
{
    struct Case
    {
        const char* html;
        const char* style;
    };
    const Case cases[] = {
        {"<select></select>", "QtComboBox"},
        {"<hr>", "HorizontalSeparator"},
        {"<input>", "TextEdit"},
        {"<input type=\"CHECKBOX\">", "TextEdit"},
        {"<input type=\"checkbox\">", "QtCheckBox"},
        {"<input type=\"radio\" name=\"g\">", "QtCheckBox"},
        {"<input type=\"text\">", "TextEdit"},
        {"<textarea></textarea>", "MultilineTextEdit"},
        {"<span></span>", "span"},
        {"<checkbox></checkbox>", "CheckBox"}, // through the lower-case alias
        {"<article></article>", "UIHTML"}, // no style of that name
    };
    for (const Case& c : cases) {
        // build() appends to `created`, so without this the second case would find two widgets.
        created.clear();
        build(std::string("<html>") + c.html + "</html>");
        ASSERT_EQ(created.size(), 1u) << c.html;
        EXPECT_EQ(created[0]->getStyleName(), c.style) << c.html;
        EXPECT_EQ(created[0]->getParent(), root) << c.html;
    }
}

TEST_F(HtmlWidgetTest, NodesAndWidgetsAreLinkedInCreationOrder)
{
    // Widgets come in document order, parents before children: a, b, c, the text "hi", d. That
    // puts the text at index 3, and its generated id has to be read from the widget itself.
    build("<html><div id=\"a\"><span id=\"b\"></span><!-- note --><p id=\"c\">hi</p></div><div id=\"d\"></div></html>");
    // A comment makes no widget and leaves no gap; the text node has no id.
    ASSERT_EQ(createdIds(), (Strings{"div#a", "span#b", "p#c", "#" + created[3]->getId(), "div#d"}));
    for (const UIWidgetPtr& widget : created) {
        EXPECT_EQ(widget->getHtmlNode()->getWidget(), widget);
        EXPECT_EQ(widget->getHtmlDocumentId(), 7u);
        EXPECT_TRUE(widget->getHtmlId().starts_with("html_"));
    }
    EXPECT_EQ(byId("c")->getParent(), byId("a"));
    EXPECT_EQ(byId("a")->getChildCount(), 2u);
    const UIWidgetPtr& text = created[3];
    EXPECT_EQ(text->getParent(), byId("c"));
    EXPECT_EQ(text->getStyleName(), "UIHTML");
    EXPECT_EQ(text->getTextAlign(), 5u);
    EXPECT_FALSE(text->isFocusable());
    EXPECT_TRUE(text->isPhantom());
    EXPECT_EQ(text->getText(), "hi");
    // The text widget is neither focusable nor solid to the mouse; an element's widget keeps its
    // focus.
    EXPECT_TRUE(byId("a")->isFocusable());
}

// The braces and the blanks around the expression are dropped, and the rest is stored as the
// attribute "*text", which then goes through the ordinary attribute hook.
TEST_F(HtmlWidgetTest, ExpressionBecomesABoundTextNode)
{
    build("<html><p id=\"p\">{{  player.name  }}</p></html>");
    ASSERT_EQ(created.size(), 2u);
    const HtmlNodePtr text = created[1]->getHtmlNode();
    ASSERT_TRUE(text->isExpression());
    EXPECT_EQ(text->getAttribute("*text"), "player.name");
    // Binding follows creation order, so the paragraph is finished before its text is bound. The
    // paragraph's id is not passed to the attribute hook.
    EXPECT_EQ(calls(), (Strings{"finished|p|", "attr|" + created[1]->getId() + "|*text|player.name|false|mod",
                                "finished|" + created[1]->getId() + "|"}));
}

// Options make no widgets: the select gets each one's text and value, with an empty value where
// the attribute is missing. Loose text inside the select counts as an option too.
TEST_F(HtmlWidgetTest, SelectChildrenBecomeOptions)
{
    build("<html><select id=\"s\"><option value=\"1\">One</option><option>Two</option>loose</select></html>");
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(byId("s")->getChildCount(), 0u);
    EXPECT_EQ(calls(), (Strings{"addOptionFromHtml|s|One|1", "addOptionFromHtml|s|Two|", "addOptionFromHtml|s|loose|",
                                "finished|s|"}));
}

// The hook receives the module, the loop expression, the element's markup, its index in the parent
// and the finish code. Neither loop attribute is left in the markup, so that a copy made from it
// does not loop again.
TEST_F(HtmlWidgetTest, LoopIsHandedToLuaWithoutItsAttributes)
{
    build("<html><ul id=\"u\"><li *for=\"item in items\" *for-finished=\"done()\" class=\"row\">{{item}}</li></ul>"
          "<ol id=\"o\"><li>a</li><li *for=\"x in xs\"></li></ol></html>");
    ASSERT_EQ(createdIds()[0], "ul#u");
    EXPECT_EQ(byId("u")->getChildCount(), 0u);
    // The plain item has its widget; the loop element beside it has none.
    EXPECT_EQ(byId("o")->getChildCount(), 1u);
    const Strings got = calls();
    ASSERT_GE(got.size(), 2u);
    // Loops are handed over while widgets are created, so both calls precede the "finished"
    // entries of the binding pass.
    EXPECT_EQ(got[0], "__childFor|u|mod|item in items|<li class=\"row\">{{item}}</li>|0|done()");
    // Index 1, because one plain item stands before the loop element. Without a *for-finished
    // attribute the last argument is empty.
    EXPECT_EQ(got[1], "__childFor|o|mod|x in xs|<li />|1|");
}

// The first radio of a name creates the group and later ones join it: r3 goes into group1 with r1.
// The unnamed r4 gets no group, and the checkbox gets none although its name is "a".
TEST_F(HtmlWidgetTest, RadioInputsShareAGroupPerName)
{
    build("<html><input type=\"radio\" name=\"a\" id=\"r1\"><input type=\"radio\" name=\"b\" id=\"r2\">"
          "<input type=\"radio\" name=\"a\" id=\"r3\"><input type=\"radio\" id=\"r4\"><input type=\"checkbox\" "
          "name=\"a\" id=\"c\"></html>");
    Strings groupCalls;
    for (const std::string& call : calls())
        if (call.starts_with("create") || call.starts_with("addWidget"))
            groupCalls.push_back(call);
    EXPECT_EQ(groupCalls, (Strings{"create|group1", "addWidget|group1|r1", "create|group2", "addWidget|group2|r2",
                                   "addWidget|group1|r3"}));
    // The size has to be asserted first, as operator[] below would add an empty entry for a
    // missing name.
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups["a"]->getId(), "group1");
}

// A nil group is not stored under its name, so the second radio asks again. The attributes and the
// finish call of both inputs still go through.
TEST_F(HtmlWidgetTest, EmptyGroupAnswerIsAskedAgain)
{
    run("UIRadioGroup.create = function() rec('create') return nil end");
    build("<html><input type=\"radio\" name=\"a\" id=\"r1\"><input type=\"radio\" name=\"a\" id=\"r2\"></html>");
    EXPECT_TRUE(groups.empty());
    EXPECT_EQ(calls(), (Strings{"create", "attr|r1|type|radio|false|mod", "attr|r1|name|a|false|mod", "finished|r1|",
                                "create", "attr|r2|type|radio|false|mod", "attr|r2|name|a|false|mod",
                                "finished|r2|"}));
}

TEST_F(HtmlWidgetTest, MissingHooksAreSkipped)
{
    run("UIRadioGroup = nil for _, f in ipairs({'addWidget', '__childFor', 'addOptionFromHtml', "
        "'__applyOrBindHtmlAttribute', '__onHtmlProcessFinished'}) do UIWidget[f] = nil end");
    build("<html><select id=\"s\"><option>x</option></select><ul id=\"u\"><li *for=\"a in b\"></li></ul>"
          "<input type=\"radio\" name=\"g\" title=\"t\"></html>");
    // The select, the list and the input. The option and the loop item make no widget even when
    // there is no hook to take them.
    EXPECT_EQ(created.size(), 3u);
    EXPECT_TRUE(calls().empty());
    EXPECT_TRUE(groups.empty());
}

// The exception leaves build() during the creation pass: the div before the failing element is
// already in `created`, the failing element is not added, and the div after it is not reached.
TEST_F(HtmlWidgetTest, UncreatableClassEndsTheBuild)
{
    // The style is needed to reach the failing class; without it the tag would fall back to UIHTML
    // and succeed.
    declare("broken < UIBroken\n");
    run("UIBroken = { create = function() return nil end }");
    EXPECT_THROW(build("<html><div id=\"a\"></div><broken></broken><div id=\"b\"></div></html>"), stdext::exception);
    EXPECT_EQ(createdIds(), (Strings{"div#a"}));
}

} // namespace
