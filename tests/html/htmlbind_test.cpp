// Binding nodes to their widgets: the composed style node, attribute names
// and their routes to Lua, and hooks that tear the tree down mid-walk.
#include "htmlwidget_fixture.h"

#include "markup/qvmlemitter.h"

namespace {

using Strings = std::vector<std::string>;

// Composes the style afresh from the HTML node rather than reading the widget's own style, so a
// test can compare the two. Level -1 makes the keys under the composed node print at column zero,
// which is why the expected texts have no heading line.
std::string styleText(const UIWidgetPtr& widget) { return QVMLEmitter::emitNode(composeHtmlStyle(*widget->getHtmlNode()), -1); }

// Keeps the recorded calls that carry the id between two bars, in the order they were made. With
// id "a", "finished|a|" matches, but "addWidget|group1|a" does not, as no bar follows the id
// there.
Strings callsOn(const Strings& all, const std::string& id)
{
    Strings out;
    for (const std::string& call : all)
        if (call.find("|" + id + "|") != std::string::npos)
            out.push_back(call);
    return out;
}

TEST_F(HtmlWidgetTest, InlineStyleBeatsImportant)
{
    // Three sources meet here: the inline blue must win over the !important red, width comes from
    // the inline text alone and height from the sheet alone. The expected text lists the keys by
    // name, not in the order written.
    build("<html><div id=\"a\" style=\"color: blue; width: 5px\"></div></html>", "#a { color: red !important; height: 3px }");
    const UIWidgetPtr a = byId("a");
    EXPECT_EQ(styleText(a), "color: blue\nheight: 3px\nwidth: 5px");
    EXPECT_EQ(a->getStyle()->childValue("color", ""), "blue");
    // The style attribute is consumed by the style itself, so it gives no "attr" call of its own,
    // and neither does id.
    EXPECT_EQ(callsOn(calls(), "a"), (Strings{"finished|a|"}));
}

TEST_F(HtmlWidgetTest, InheritedValuesNameTheirSource)
{
    // One inherited value starts from a sheet rule (p to c) and the other from an inline style (q
    // to d), so both origins are shown to spread to the child.
    build("<html><div id=\"p\"><span id=\"c\"></span></div><div id=\"q\" style=\"white-space: nowrap\"><span id=\"d\"></span></div></html>",
          "#p { color: red }");
    // The source is named by the widget's HTML id, not by the id attribute in the markup, so it
    // has to be read from the built widgets.
    const std::string p = byId("p")->getHtmlId(), q = byId("q")->getHtmlId();
    EXPECT_EQ(styleText(byId("c")), "color: red");
    EXPECT_EQ(styleText(byId("d")), "white-space: nowrap");
    const Strings got = calls();
    EXPECT_EQ(callsOn(got, "c"), (Strings{"finished|c|color=" + p}));
    EXPECT_EQ(callsOn(got, "d"), (Strings{"finished|d|white-space=" + q}));
    // A node that sets the value itself lists no source: q holds white-space inline, and its list
    // stays empty.
    EXPECT_EQ(callsOn(got, "q"), (Strings{"finished|q|"}));
}

TEST_F(HtmlWidgetTest, StateGroupsComeFirstInNameOrder)
{
    // The sheet is written as hover, plain, disabled. The expected order is $disabled, $hover,
    // then the plain width, so neither the sheet's order nor a plain sort that mixes groups and
    // keys would pass.
    build("<html><div id=\"a\"></div></html>", "#a:hover { color: red } #a { width: 2px } #a:disabled { opacity: 0.5 }");
    EXPECT_EQ(styleText(byId("a")), "$disabled:\n  opacity: 0.5\n$hover:\n  color: red\nwidth: 2px");
}

TEST_F(HtmlWidgetTest, AttributeNamesReachingLua)
{
    // The same names sit on different tags on purpose: width is prefixed on the img but kept on
    // the div, and value becomes text on the div and the input but stays value on the checkbox.
    build("<html><img id=\"i\" src=\"a.png\" width=\"10\" title=\"t\"><div id=\"d\" width=\"5\" value=\"v\">"
          "</div><input id=\"in\" value=\"1\" *value=\"x\"><checkbox id=\"k\" value=\"2\" *value=\"y\"></checkbox>"
          "<div id=\"e\" onclick=\"f()\" *for-finished=\"z\" anchor=\"parent\" *style=\"s\" *if=\"c\" color=\"red\">"
          "</div></html>");
    const Strings got = calls();
    EXPECT_EQ(callsOn(got, "i"), (Strings{"attr|i|image-source|a.png|false|mod", "attr|i|image-width|10|false|mod",
                                          "attr|i|title|t|false|mod", "finished|i|"}));
    EXPECT_EQ(callsOn(got, "d"), (Strings{"attr|d|width|5|false|mod", "attr|d|text|v|false|mod", "finished|d|"}));
    EXPECT_EQ(callsOn(got, "in"), (Strings{"attr|in|text|1|false|mod", "attr|in|*text|x|false|mod", "finished|in|"}));
    EXPECT_EQ(callsOn(got, "k"), (Strings{"attr|k|value|2|false|mod", "attr|k|*value|y|false|mod", "finished|k|"}));
    // The names onclick, *for-finished and anchor leave no call at all. Of the rest, color is the
    // one whose flag arrives as true, and the two starred names arrive translated.
    EXPECT_EQ(callsOn(got, "e"), (Strings{"attr|e|*mergeStyle|s|false|mod", "attr|e|*condition-if|c|false|mod",
                                          "attr|e|color|red|true|mod", "finished|e|"})); // recorded calls, not a command line
}

TEST_F(HtmlWidgetTest, TranslationTable)
{
    struct Case
    {
        const char* style;
        const char* tag;
        const char* name;
        const char* becomes;
    };
    // The renaming depends on style and tag together: src changes for an img but not for a div,
    // and value becomes text for UIHTML but not for ComboBox or CheckBox. A leading star survives
    // the renaming, as in *src to *image-source, and alt shows that an img does not prefix every
    // name.
    const Case cases[] = {
        {"UIHTML", "img", "src", "image-source"},   {"UIHTML", "img", "*src", "*image-source"},
        {"UIHTML", "img", "border-left", "image-border-left"}, {"UIHTML", "img", "individual-animation", "image-individual-animation"},
        {"UIHTML", "div", "src", "src"},            {"UIHTML", "img", "value", "text"},
        {"ComboBox", "select", "value", "value"},   {"CheckBox", "input", "*value", "*value"},
        {"TextEdit", "input", "*style", "*mergeStyle"}, {"TextEdit", "input", "*if", "*condition-if"},
        {"UIHTML", "img", "alt", "alt"},
    };
    for (const Case& c : cases) {
        // The function rewrites its string argument in place, so each row works on a copy and the
        // table text stays usable in the failure message.
        std::string name = c.name;
        translateAttributeName(c.style, c.tag, name);
        EXPECT_EQ(name, c.becomes) << c.style << " " << c.tag << " " << c.name;
    }
}

TEST_F(HtmlWidgetTest, ClassesApplyInWrittenOrder)
{
    // Both classes set color and only the first sets opacity. The later class must win the shared
    // key without dropping the key it does not mention.
    declare("first < UIHTML\n  color: red\n  opacity: 0.5\nsecond < UIHTML\n  color: blue\n");
    // The two blanks between the class names must not disturb the split, and "nothing" names a
    // class that is not declared.
    build("<html><div id=\"a\" class=\"first  second\"></div><div id=\"b\" class=\"nothing\"></div></html>");
    const QVMLNodePtr style = byId("a")->getStyle();
    EXPECT_EQ(style->childValue("color", ""), "blue");
    EXPECT_EQ(style->childValue("opacity", ""), "0.5");
    // The fallback "none" comes back, so the undeclared class brought no color and did not stop
    // the widget from being made.
    EXPECT_EQ(byId("b")->getStyle()->childValue("color", "none"), "none");
    EXPECT_EQ(callsOn(calls(), "a"), (Strings{"finished|a|"}));
}

TEST_F(HtmlWidgetTest, LayoutAttributeMergesOneNode)
{
    // The attribute holds two entries separated by a semicolon. They must end up as two keys under
    // a single layout node, not as two layout nodes.
    build("<html><div id=\"a\" layout=\"type: verticalBox; spacing: 4\"></div></html>");
    const QVMLNodePtr layout = byId("a")->getStyle()->findChild("layout");
    // Stops the test when the node is missing, before it is handed to the emitter.
    ASSERT_TRUE(layout);
    EXPECT_EQ(QVMLEmitter::emitNode(layout), "layout:\n  spacing: 4\n  type: verticalBox");
}

TEST_F(HtmlWidgetTest, EmptyStyleSpreadsNothing)
{
    build("<html><div id=\"a\" style=\"\"><span id=\"b\"></span></div></html>");
    // An empty attribute must give no inline entry on a and no style group on b, while a still
    // counts as processed.
    EXPECT_TRUE(byId("a")->getHtmlNode()->getInlineStyle().empty());
    EXPECT_TRUE(byId("b")->getHtmlNode()->getStyleGroups().empty());
    EXPECT_TRUE(byId("a")->getHtmlNode()->isProcessed());
    EXPECT_EQ(styleText(byId("a")), "");
}

// Rows of a list mostly share their keys: each widget must still end with
// exactly its own node's style, whatever the row bound before it had, and
// "!" keys (renamed once evaluated) are evaluated for every row.
TEST_F(HtmlWidgetTest, EachRowEndsWithItsOwnStyle)
{
    struct Row
    {
        const char* style;
        const char* expected; // the widget's whole style node after its class
    };
    // Neighbouring rows differ so that a leftover would show. Rows 1 and 2 have $hover groups with
    // different colours, and row 3 has neither that group nor an opacity. Row 5 replaces the class
    // width of 10px by 3px, and row 6 must get 10px back. Rows 6 and 7 evaluate 1 - 0.5 to 0.5 and
    // 2 - 0.5 to 1.5, stored under the name without "!".
    const std::vector<Row> rows{
        {"height: 1px; opacity: 0.5", "height: 1px\nopacity: 0.5\nwidth: 10px"},
        {"height: 2px; opacity: 0.25", "$hover:\n  color: red\nheight: 2px\nopacity: 0.25\nwidth: 10px"},
        {"height: 3px; opacity: 0.75", "$hover:\n  color: blue\nheight: 3px\nopacity: 0.75\nwidth: 10px"},
        {"height: 4px", "height: 4px\nwidth: 10px"},
        {"height: 5px; margin-top: 2px; opacity: 1", "height: 5px\nmargin-top: 2px\nopacity: 1\nwidth: 10px"},
        {"opacity: 0.125; width: 3px", "opacity: 0.125\nwidth: 3px"},
        {"!opacity: 1 - 0.5", "opacity: 0.5\nwidth: 10px"},
        {"!opacity: 2 - 0.5", "opacity: 1.5\nwidth: 10px"},
        {"opacity: 0.5; z-index: 2", "opacity: 0.5\nwidth: 10px\nz-index: 2"},
        {"opacity: 0.25", "opacity: 0.25\nwidth: 10px"},
        {"", "width: 10px"},
    };
    std::string html = "<html>";
    // The ids follow the row index, and the sheet below names #r1 and #r2. Inserting a row before
    // those two moves the hover rules to other rows.
    for (size_t i = 0; i < rows.size(); ++i)
        html += "<div id=\"r" + std::to_string(i) + "\" class=\"r\" style=\"" + rows[i].style + "\"></div>";
    build(html + "</html>", ".r { width: 10px } #r1:hover { color: red } #r2:hover { color: blue }");
    for (size_t i = 0; i < rows.size(); ++i) {
        const UIWidgetPtr row = byId("r" + std::to_string(i));
        ASSERT_TRUE(row);
        std::string text;
        // Reads the style the widget really holds, not one composed again, and emits each key at
        // level 0. The class name is part of that node, so the comparison below starts with its
        // line.
        for (const QVMLNodePtr& key : row->getStyle()->allChildren())
            text += (text.empty() ? "" : "\n") + QVMLEmitter::emitNode(key, 0);
        EXPECT_EQ(text, std::string("__class: UIHTML\n") + rows[i].expected) << rows[i].style;
    }
}

// The binding hooks may live on the widget itself rather than on its class.
TEST_F(HtmlWidgetTest, HooksOnTheWidgetItself)
{
    struct Case
    {
        const char* own; // the hook fields set on each widget made
        Strings calls;
    };
    // The hook names carry their own Lua quotes because the text is pasted between the braces of a
    // Lua list. The empty text therefore gives an empty list and a widget with no hooks.
    const std::vector<Case> cases{
        {"'__applyOrBindHtmlAttribute', '__onHtmlProcessFinished'", {"attr|a|title|t|false|mod", "finished|a|"}},
        {"'__applyOrBindHtmlAttribute'", {"attr|a|title|t|false|mod"}},
        {"'__onHtmlProcessFinished'", {"finished|a|"}},
        {"", {}},
    };
    // The hooks are first saved in classHooks and then removed from UIWidget. With both still on
    // the class, a lookup that ignored the widget's own fields would pass unnoticed.
    run("classHooks = { __applyOrBindHtmlAttribute = UIWidget.__applyOrBindHtmlAttribute, "
        "__onHtmlProcessFinished = UIWidget.__onHtmlProcessFinished } "
        "UIWidget.__applyOrBindHtmlAttribute = nil UIWidget.__onHtmlProcessFinished = nil");
    for (const Case& c : cases) {
        // Each case redefines UIHTML.create, so the hooks are in place before the widget is bound.
        // Resetting calls in the same chunk keeps the records of the cases apart.
        run(std::string("calls = {} function UIHTML.create() local w = UIWidget.create() "
                        "for _, f in ipairs({") + c.own + "}) do w[f] = classHooks[f] end return w end");
        build("<html><div id=\"a\" title=\"t\"></div></html>");
        // Each hook works without the other: a missing one drops its own record and leaves the
        // remaining record unchanged.
        EXPECT_EQ(callsOn(calls(), "a"), c.calls) << c.own;
        // Every case builds a widget with id "a", so the tree and the list of created widgets are
        // emptied before the next one.
        root->destroyChildren();
        created.clear();
    }
}

// Hooks that destroy the widget they are called on (or the widget passed to
// them), its parent, or take its node out of the tree, at each hook point.
TEST_F(HtmlWidgetTest, HooksTearingTheTreeDown)
{
    struct Case
    {
        // The hook that does the damage; it reaches the Lua side as action.field.
        const char* field;
        // Whom the hook hits: the widget it is called on, its parent, its node, the widget passed
        // to it or that widget's parent.
        const char* what;
        const char* html;
        Strings alive; // widgets still standing and bound, in creation order
        Strings calls;
    };
    // The *for item stands between two plain paragraphs, so the hook fires with siblings still to
    // come. The outer c lies beyond top and must be bound whatever happens inside it.
    const char* loop = "<html><div id=\"top\"><div id=\"a\" title=\"x\"><p id=\"p1\"></p><li *for=\"i in l\"></li>"
                       "<p id=\"p2\"></p></div><div id=\"b\"></div></div><div id=\"c\" title=\"y\"></div></html>";
    // Two options, so that a second addOptionFromHtml call would show if the walk went on with a
    // select that is already destroyed.
    const char* select = "<html><div id=\"top\"><select id=\"a\"><option>1</option><option>2</option></select>"
                         "<div id=\"b\"></div></div><div id=\"c\"></div></html>";
    const char* radio = "<html><div id=\"top\"><input type=\"radio\" name=\"g\" id=\"a\" title=\"x\">"
                        "<input type=\"radio\" name=\"g\" id=\"b\"></div><div id=\"c\"></div></html>";
    // Two attributes on a, so that the hook strikes at title while alt is still waiting.
    const char* attrs = "<html><div id=\"top\"><div id=\"a\" title=\"1\" alt=\"2\"><p id=\"p1\"></p></div>"
                        "<div id=\"b\" title=\"3\"></div></div><div id=\"c\" title=\"4\"></div></html>";
    // A destroyed widget gets no further call, nor do its children, but the walk goes on after it:
    // with attrs and "self", alt and p1 vanish while b and c are bound. Taking out only the node
    // stops nothing, so alt still arrives. With addWidget and "self" the group dies after its
    // first member, and b is bound without being added.
    const Case cases[] = {
        {"__childFor", "self", loop, {"top", "b", "c"},
         {"__childFor|a|mod|i in l|<li />|1|", "finished|top|", "finished|b|", "attr|c|title|y|false|mod", "finished|c|"}}, // recorded calls, not a command line
        {"__childFor", "parent", loop, {"c"}, {"__childFor|a|mod|i in l|<li />|1|", "attr|c|title|y|false|mod", "finished|c|"}},
        {"__childFor", "node", loop, {"top", "a", "p1", "p2", "b", "c"},
         {"__childFor|a|mod|i in l|<li />|1|", "finished|top|", "attr|a|title|x|false|mod", "finished|a|", // recorded calls, not a command line
          "finished|p1|", "finished|p2|", "finished|b|", "attr|c|title|y|false|mod", "finished|c|"}},
        {"addOptionFromHtml", "self", select, {"top", "b", "c"},
         {"addOptionFromHtml|a|1|", "finished|top|", "finished|b|", "finished|c|"}}, // recorded calls, not a command line
        {"addOptionFromHtml", "parent", select, {"c"}, {"addOptionFromHtml|a|1|", "finished|c|"}},
        {"addWidget", "argument", radio, {"top", "b", "c"},
         {"finished|top|", "create|group1", "addWidget|group1|a", "addWidget|group1|b", "attr|b|type|radio|false|mod", // recorded calls, not a command line
          "attr|b|name|g|false|mod", "finished|b|", "finished|c|"}},
        {"addWidget", "self", radio, {"top", "a", "b", "c"},
         {"finished|top|", "create|group1", "addWidget|group1|a", "attr|a|type|radio|false|mod", "attr|a|name|g|false|mod", // recorded calls, not a command line
          "attr|a|title|x|false|mod", "finished|a|", "attr|b|type|radio|false|mod", "attr|b|name|g|false|mod",
          "finished|b|", "finished|c|"}},
        {"addWidget", "argumentParent", radio, {"c"}, {"finished|top|", "create|group1", "addWidget|group1|a", "finished|c|"}}, // recorded calls, not a command line
        {"__applyOrBindHtmlAttribute", "self", attrs, {"top", "b", "c"},
         {"finished|top|", "attr|a|title|1|false|mod", "attr|b|title|3|false|mod", "finished|b|", // recorded calls, not a command line
          "attr|c|title|4|false|mod", "finished|c|"}},
        {"__applyOrBindHtmlAttribute", "parent", attrs, {"c"},
         {"finished|top|", "attr|a|title|1|false|mod", "attr|c|title|4|false|mod", "finished|c|"}}, // recorded calls, not a command line
        {"__applyOrBindHtmlAttribute", "node", attrs, {"top", "a", "p1", "b", "c"},
         {"finished|top|", "attr|a|title|1|false|mod", "attr|a|alt|2|false|mod", "finished|a|", "finished|p1|", // recorded calls, not a command line
          "attr|b|title|3|false|mod", "finished|b|", "attr|c|title|4|false|mod", "finished|c|"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.what);
        // The action must be set before the tree is built, as the hooks fire during the build.
        // Setting groupCount back to 0 makes the next radio group group1 again, the name the table
        // expects.
        run("calls = {} groupCount = 0 action = { field = '" + std::string(c.field) + "', what = '" + c.what + "' }");
        dropGroups();
        created.clear();
        root->destroyChildren();
        build(c.html);
        Strings alive, got = calls();
        for (const UIWidgetPtr& widget : created)
            if (!widget->isDestroyed()) {
                // Takes the element's id attribute, which stays the same even when the widget's
                // own id no longer matches it.
                const std::string id = widget->getHtmlNode()->getAttribute("id");
                alive.push_back(id);
                EXPECT_TRUE(widget->getHtmlNode()->isProcessed()) << id;
                // A node taken out of the document names its children by HTML id: calls name the element.
                for (std::string& call : got)
                    if (const size_t at = call.find("|" + widget->getId() + "|"); at != std::string::npos && widget->getId() != id)
                        call.replace(at + 1, widget->getId().size(), id);
            }
        EXPECT_EQ(alive, c.alive);
        // The whole list is compared, not one widget's share, so the order between widgets counts
        // too.
        EXPECT_EQ(got, c.calls);
    }
}

} // namespace
