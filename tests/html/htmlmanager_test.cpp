// The HTML manager: documents loaded from module folders, fragments built
// into them, their ids, hooks, style sheets, radio groups and destruction.
#include "htmlmanager_fixture.h"

#include "html/htmllayout.h"

namespace {

using Strings = std::vector<std::string>;

// The fixture's unused local manager starts counting here, so exact ids can be expected. A load
// that stores nothing returns 0 and takes no number, and a destroyed document's number is not
// given out again.
TEST_F(HtmlManagerTest, IdsAreCountedOnlyForStoredDocuments)
{
    manager = &local;
    EXPECT_EQ(load("empty.html", ""), 0u);
    EXPECT_EQ(load("plain.html", "<div id=\"a\"></div>"), 1u); // nodes, but no html element
    // The div node alone is enough for the document to be stored, but with no html element no
    // widget is built and no Lua hook runs.
    EXPECT_TRUE(local.getDocument(1));
    EXPECT_EQ(root->getChildCount(), 0u);
    EXPECT_TRUE(calls().empty());
    local.destroy(1);
    EXPECT_FALSE(local.getDocument(1));
    // Blank text counts as empty. The next load gets 2, which shows both that this one used no
    // number and that the freed 1 stays retired.
    EXPECT_EQ(load("empty.html", "  "), 0u);
    EXPECT_EQ(load("doc.html", "<html><div id=\"b\"></div></html>"), 2u);
    // Loading the same file again makes a separate document with its own id instead of returning
    // the earlier one.
    EXPECT_EQ(load("doc.html", "<html><div id=\"b\"></div></html>"), 3u);
    EXPECT_EQ(local.getDocument(3)->moduleName, "mod");
}

// The script is handed to one widget, the last top element under html, together with its inner
// text and its full markup.
TEST_F(HtmlManagerTest, OnlyTheLastNonEmptyScriptReachesLua)
{
    struct Case
    {
        const char* html;
        Strings scripts;
    };
    // In the first case two() replaces one(). In the second the closing empty script yields no
    // call at all, so one() is not fallen back on. In the third the receiver is a and not x,
    // because a is the later sibling.
    const Case cases[] = {
        {"<script>one()</script><html><div id=\"a\"></div></html><script>two()</script>",
         {"script|a|mod|two()|<script>two()</script>"}},
        {"<script>one()</script><script></script><html><div id=\"a\"></div></html>", {}},
        {"<html><div id=\"x\"></div><div id=\"a\"></div></html><script>s</script>", {"script|a|mod|s|<script>s</script>"}},
    };
    for (const Case& c : cases) {
        // The Lua record keeps growing over a test, so it is emptied to let each case compare
        // against its own calls only.
        run("calls = {}");
        const uint32_t id = load("s.html", c.html);
        EXPECT_EQ(callsOf("script"), c.scripts) << c.html;
        g_html.destroy(id);
    }
}

// Hooks run parent first, and a text node gets a widget and a hook call of its own. The attribute
// list is comparable as a string because the Lua hook sorts the keys, pairs() having no fixed
// order.
TEST_F(HtmlManagerTest, BuildHooksSeeEveryWidgetWithItsAttributes)
{
    load("a.html", "<html><div id=\"a\" class=\"k\" title=\"t\"><span id=\"b\">x</span></div></html>");
    const Strings created = callsOf("created");
    ASSERT_EQ(created.size(), 3u); // div, span and the span's text
    EXPECT_EQ(created[0], "created|a|div|class=k,id=a,title=t|mod");
    EXPECT_EQ(created[1], "created|b|span|id=b|mod");
    // A widget leads back to its document through the stored id, here from a nested lookup under
    // root.
    EXPECT_EQ(g_html.getDocument(child("a")->getHtmlDocumentId())->moduleName, "mod");
    EXPECT_EQ(child("b")->getParent(), child("a"));
}

// The widget returned is the fragment's top element below the html wrapper, so its tag tells
// whether a wrapper was added: the upper-case case comes back as html because that element sits
// inside the added one.
TEST_F(HtmlManagerTest, FragmentsAreWrappedOnlyWithoutALeadingHtmlTag)
{
    const uint32_t id = load("f.html", "<html><div id=\"host\"></div></html>");
    const UIWidgetPtr host = child("host");
    struct Case
    {
        const char* fragment;
        const char* resultTag;
    };
    const Case cases[] = {
        {"   <html><p id=\"p1\"></p></html>", "p"},  // leading spaces trimmed, not wrapped again
        {"<p id=\"p2\"></p>", "p"},                  // wrapped
        {"<HTML><p id=\"p3\"></p></HTML>", "html"},  // the test is case-sensitive: wrapped, so an inner html element
    };
    for (const Case& c : cases) {
        const UIWidgetPtr built = g_html.createWidgetFromHTML(c.fragment, host, id);
        ASSERT_TRUE(built) << c.fragment;
        EXPECT_EQ(built->getHtmlNode()->getTag(), c.resultTag) << c.fragment;
        EXPECT_EQ(built->getParent(), host);
        // The node tree has to follow the widget tree, since styles and selectors work on nodes
        // while layout and lookup work on widgets.
        EXPECT_EQ(built->getHtmlNode()->getParent(), host->getHtmlNode());
    }
    // The fragment's own ids name its widgets: they are not duplicates of the document's.
    EXPECT_EQ(host->getChildById("p2")->getHtmlNode()->getAttribute("id"), "p2");
    EXPECT_TRUE(host->getChildById("p1"));
    EXPECT_EQ(logged().find("Duplicate id"), std::string::npos) << logText;
    // A true duplicate inside one fragment still warns.
    const UIWidgetPtr twice = host->append("<div><b id=\"t\"></b><b id=\"t\"></b></div>");
    ASSERT_TRUE(twice);
    // The later b keeps the id "t". The earlier one falls back to its generated html id, so both
    // stay addressable.
    EXPECT_EQ(twice->getFirstChild()->getId(), twice->getFirstChild()->getHtmlId());
    EXPECT_EQ(twice->getLastChild()->getId(), "t");
    EXPECT_NE(logged().find("[mod] Duplicate id 't' detected."), std::string::npos) << logText;
    // No document is stored under this id, so the result is null and nothing is built.
    EXPECT_FALSE(g_html.createWidgetFromHTML("<p></p>", host, id + 1000));
}

// Both fragments carry the classes i and d, so one widget shows at once what the fragment's sheet
// gave (color) and what the document's sheet gave (width).
TEST_F(HtmlManagerTest, FragmentStyleBlocksLastForTheirOwnBuild)
{
    const uint32_t id = load("f.html", "<style>.d { width: 3px }</style><html><div id=\"host\"></div></html>");
    const UIWidgetPtr host = child("host");
    const UIWidgetPtr first = host->append("<style>.i { color: red }</style><div id=\"one\" class=\"i d\"></div>");
    const UIWidgetPtr second = host->append("<div id=\"two\" class=\"i d\"></div>");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(sheetValue(first, "color"), "red");
    // The dash is the helper's answer for a property that no sheet set: the first fragment's .i
    // rule is gone by the second build.
    EXPECT_EQ(sheetValue(second, "color"), "-");
    EXPECT_EQ(sheetValue(second, "width"), "3px"); // the document's own sheet reaches every fragment
    // Still the one sheet from the file. A fragment's style block is not added to the document, or
    // it would leak into later fragments.
    EXPECT_EQ(g_html.getDocument(id)->styleSheets.size(), 1u);
}

// Sheets are applied while a document is built. Adding a global one does not restyle widgets that
// already exist, so a stays uncoloured although its class matches.
TEST_F(HtmlManagerTest, GlobalStylesReachOnlyLaterBuilds)
{
    const uint32_t before = load("a.html", "<html><div id=\"a\" class=\"g\"></div></html>");
    file("global.css", ".g { color: blue }");
    g_html.addGlobalStyle("/modules/mod/global.css");
    const uint32_t after = load("b.html", "<html><div id=\"b\" class=\"g\"></div></html>");
    EXPECT_EQ(sheetValue(child("a"), "color"), "-");
    EXPECT_EQ(sheetValue(child("b"), "color"), "blue");
    EXPECT_NE(before, after);
    EXPECT_NE(failure([] { g_html.addGlobalStyle("/modules/mod/none.css"); }).find("unable to open file"), std::string::npos);
}

// Positions count from 1, so insert(1, ...) means the front. Each step checks widgets and nodes
// together, because the two child lists are separate and must keep the same order.
TEST_F(HtmlManagerTest, InsertPlacesWidgetAndNodeFirst)
{
    load("i.html", "<html><div id=\"host\"><p id=\"x\"></p><p id=\"y\"></p></div></html>");
    const UIWidgetPtr host = child("host");
    const UIWidgetPtr first = host->insert(1, "<p id=\"new\"></p>");
    ASSERT_TRUE(first);
    EXPECT_EQ(host->getFirstChild(), first);
    EXPECT_EQ(host->getHtmlNode()->getChildren().front(), first->getHtmlNode());
    const UIWidgetPtr last = host->append("<p id=\"end\"></p>");
    EXPECT_EQ(host->getLastChild(), last);
    EXPECT_EQ(host->getHtmlNode()->getChildren().back(), last->getHtmlNode());
    const UIWidgetPtr front = host->prepend("<p id=\"front\"></p>");
    EXPECT_EQ(host->getFirstChild(), front);
    EXPECT_EQ(host->getHtmlNode()->getChildren().front()->getWidget(), front);

    // html() replaces the content: the children present are destroyed first, then the fragment is
    // built as the only child.
    const UIWidgetPtr only = host->html("<p id=\"only\"></p>");
    EXPECT_EQ(host->getChildCount(), 1u);
    EXPECT_EQ(host->getFirstChild(), only);
    EXPECT_TRUE(first->isDestroyed());
    // Not on HTML: nothing is built.
    const UIWidgetPtr plain = g_ui.createWidget("UIHTML", root);
    EXPECT_FALSE(plain->append("<p></p>"));
    EXPECT_FALSE(plain->insert(1, "<p></p>"));
    EXPECT_EQ(plain->getChildCount(), 0u);
    // html() destroys the children there too, and builds nothing.
    const UIWidgetPtr kept = g_ui.createWidget("UIWidget", plain);
    ASSERT_EQ(plain->getChildCount(), 1u);
    EXPECT_FALSE(plain->html("<p></p>"));
    EXPECT_EQ(plain->getChildCount(), 0u);
    EXPECT_TRUE(kept->isDestroyed());
}

TEST_F(HtmlManagerTest, FragmentTopElementTakesOverInheritedStyles)
{
    load("h.html", "<style>#host { color: green }</style><html><div id=\"host\"></div></html>");
    const UIWidgetPtr host = child("host");
    // Read before append(), because joining the new node gives the host another html id. The
    // inherited entry keeps the old one as its source, so reading it afterwards would compare
    // against the wrong value.
    const std::string hostHtmlId = host->getHtmlId(); // renewed when the new node joins host's node
    const UIWidgetPtr built = host->append("<span></span>");
    ASSERT_TRUE(built);
    // The span matches no rule itself. Its color comes from the #host rule by inheritance, and the
    // entry names the element it came from.
    const HtmlStyleEntry& entry = built->getHtmlNode()->getStyleGroups().at("styles").at("color");
    EXPECT_EQ(entry.value, "green");
    EXPECT_EQ(entry.source, hostHtmlId);
    EXPECT_NE(host->getHtmlId(), hostHtmlId);
}

TEST_F(HtmlManagerTest, DestroyTakesWidgetsAndRadioGroupsAndForgetsTheId)
{
    // A comment between elements checks that destruction walks past nodes that have no widget and
    // still reaches b and c.
    const uint32_t id = load("d.html", "<html><div id=\"a\"><input type=\"radio\" name=\"r\" id=\"r1\"></div>"
                                       "<!-- c --><p id=\"b\"></p><p id=\"c\"></p></html>");
    // These references keep the widget objects alive after destroy(), so their destroyed state can
    // still be asked for. The document and the group are held for the same reason.
    const UIWidgetList top{child("a"), child("b"), child("c")};
    const HtmlDocumentPtr document = g_html.getDocument(id);
    ASSERT_EQ(document->radioGroups.size(), 1u);
    const UIWidgetPtr group = document->radioGroups.at("r");
    EXPECT_EQ(g_html.getRootWidget(id), child("c")); // "html > :first": the html element's last element child
    g_html.destroy(id);
    for (const UIWidgetPtr& widget : top)
        EXPECT_TRUE(widget->isDestroyed());
    EXPECT_TRUE(group->isDestroyed());
    EXPECT_EQ(root->getChildCount(), 0u);
    EXPECT_FALSE(g_html.getDocument(id));
    EXPECT_FALSE(g_html.getRootWidget(id));
    // Destroying an id that is already forgotten does nothing. The log check below makes sure no
    // widget was destroyed twice on either call.
    g_html.destroy(id); // nothing left to do
    EXPECT_EQ(logged().find("two times"), std::string::npos) << logText;
}

// Two fragments built separately share one group because it is looked up by name in the document:
// one create call, then two addWidget calls on the same group1.
TEST_F(HtmlManagerTest, FragmentRadioGroupsBelongToTheDocument)
{
    const uint32_t id = load("r.html", "<html><div id=\"host\"></div></html>");
    const UIWidgetPtr host = child("host");
    ASSERT_TRUE(host->append("<input type=\"radio\" name=\"pick\" id=\"one\">"));
    ASSERT_TRUE(host->append("<input type=\"radio\" name=\"pick\" id=\"two\">"));
    EXPECT_EQ(callsOf("create"), (Strings{"create|group1"}));
    const Strings joined = callsOf("addWidget");
    ASSERT_EQ(joined.size(), 2u);
    for (const std::string& call : joined)
        EXPECT_TRUE(call.starts_with("addWidget|group1|")) << call;
    const HtmlDocumentPtr document = g_html.getDocument(id);
    ASSERT_EQ(document->radioGroups.size(), 1u);
    // A weak reference, so the test itself does not keep the group alive. That it has not expired
    // after destroy() shows another owner remains, which is why the group must be destroyed
    // explicitly and not just released.
    const std::weak_ptr<UIWidget> group = document->radioGroups.at("pick");
    g_html.destroy(id);
    EXPECT_TRUE(document->radioGroups.empty());
    ASSERT_FALSE(group.expired());
    EXPECT_TRUE(group.lock()->isDestroyed());
}

// Here the comment is the last child of html. The widget is still built and the document stored,
// but the div rule does not reach it and no hook is called. A comment between elements is covered
// by the destroy test.
TEST_F(HtmlManagerTest, TrailingCommentLeavesTheBuildUnstyledAndUnbound)
{
    const uint32_t id = load("c.html", "<style>div { color: red }</style><html><div id=\"a\"></div><!-- last --></html>");
    const UIWidgetPtr a = child("a");
    ASSERT_TRUE(a);
    EXPECT_EQ(sheetValue(a, "color"), "-");
    EXPECT_TRUE(callsOf("created").empty());
    EXPECT_TRUE(g_html.getDocument(id));
}

TEST_F(HtmlManagerTest, MissingFilesRaiseTheResourceError)
{
    manager = &local;
    const std::string missing = failure([this] { local.load("mod", "missing.html", root); });
    EXPECT_TRUE(missing.starts_with("unable to open file '")) << missing;
    EXPECT_NE(missing.find("missing.html"), std::string::npos) << missing;
    // The file is read before an id is taken, so the next document is still number 1.
    EXPECT_FALSE(local.getDocument(1));

    // The link stands after the html element, yet the missing sheet is only noticed once the
    // widgets exist.
    file("l.html", "<html><div id=\"kept\"></div></html><link href=\"absent.css\">");
    const std::string link = failure([this] { local.load("mod", "l.html", root); });
    EXPECT_TRUE(link.starts_with("unable to open file '")) << link;
    EXPECT_NE(link.find("absent.css"), std::string::npos) << link;
    // The exception leaves the document and its widgets in place, with hooks not yet called. A
    // caller that catches it never receives the id, which load() would have returned.
    ASSERT_TRUE(local.getDocument(1)); // stored before the build failed
    EXPECT_TRUE(child("kept"));
    EXPECT_TRUE(callsOf("created").empty());

    // Paths stay inside the module folders: no native file is read.
    dvtest::writeFile(work / "outside.html", "<html><div id=\"out\"></div></html>");
    // From modules/mod this path climbs to the work directory, where the file really exists, so
    // the failure comes from the path rule and not from a wrong location.
    EXPECT_FALSE(failure([this] { local.load("mod", "../../outside.html", root); }).empty());
    EXPECT_FALSE(child("out"));
    EXPECT_EQ(load("fine.html", "<html><div></div></html>"), 2u);
}

TEST_F(HtmlManagerTest, LinkedSheetsComeFromTheModuleFolder)
{
    file("sheet.css", "#a { color: olive }");
    // The second link has no href and is skipped; it neither raises an error nor stops the first
    // sheet from applying.
    load("l.html", "<link href=\"sheet.css\"><link><html><div id=\"a\"></div></html>");
    EXPECT_EQ(sheetValue(child("a"), "color"), "olive");
}

// The hook for the second of three elements destroys the document in the middle of its build. The
// build must notice this, skip the remaining b element and still return the id it had assigned.
TEST_F(HtmlManagerTest, HookDestroyingItsOwnDocument)
{
    // The Lua code names document 1 literally, which holds only for a manager that has not counted
    // yet. htmlDestroy follows this pointer.
    manager = &local;
    run("onCreated = function(w, tag) if tag == 'p' then htmlDestroy(1) end end");
    EXPECT_EQ(load("o.html", "<style>b { color: red }</style><html><div id=\"a\"></div><p id=\"b\"></p>"
                             "<b id=\"c\"></b></html>"),
              1u);
    EXPECT_FALSE(local.getDocument(1));
    EXPECT_FALSE(child("a"));
    EXPECT_FALSE(child("c"));
    // Destroyed before its turn: neither bound nor handed to Lua.
    EXPECT_EQ(callsOf("created"), (Strings{"created|a|div|id=a|mod", "created|b|p|id=b|mod"}));
    EXPECT_EQ(load("n.html", "<html><div></div></html>"), 2u);
}

TEST_F(HtmlManagerTest, FragmentRadiosAfterTheirDocumentIsDestroyed)
{
    manager = &local;
    g_lua.bindClassMethod<UIWidget, &UIWidget::isDestroyed>("isDestroyed");
    // Wraps the Lua constructor so that every group made is kept in a table. The groups can then
    // be inspected after the document that held them is gone.
    run("made = {}; local create = UIRadioGroup.create; UIRadioGroup.create = function() local g = create(); made[#made + 1] = g; return g end");
    load("g.html", "<html><div id=\"host\"></div></html>");
    // Set after the document is loaded, so it acts only on the fragment: r1's hook destroys
    // document 1 before r2 is handled.
    run("onCreated = function(w, tag) if w:getId() == 'r1' then htmlDestroy(1) end end");
    // Built under the root widget, outside the document: the radios outlive the destroy.
    const UIWidgetPtr built = local.createWidgetFromHTML("<div id=\"box\"><input type=\"radio\" name=\"g\" id=\"r1\">"
                                                         "<input type=\"radio\" name=\"g\" id=\"r2\"></div>",
                                                         root, 1);
    ASSERT_TRUE(built);
    EXPECT_FALSE(local.getDocument(1));
    EXPECT_EQ(eval("#made"), "2"); // the second radio found no stored document to share with
    // The first group was in the document's own map and went with it. The second was created after
    // the document had gone, so the build has to destroy it itself.
    EXPECT_EQ(eval("made[1]:isDestroyed()"), "true");
    EXPECT_EQ(eval("made[2]:isDestroyed()"), "true"); // no one else would ever free it
}

TEST_F(HtmlManagerTest, HookLoadingOtherDocuments)
{
    manager = &local;
    file("inner.html", "<html><p id=\"inner\"></p></html>");
    // The hook reacts to div only and inner.html holds just a p, so the nested load does not
    // trigger itself again.
    run("innerId = nil; onCreated = function(w, tag) if tag == 'div' then innerId = htmlLoad('inner.html') end end");
    EXPECT_EQ(load("outer.html", "<html><div id=\"outer\"></div><p id=\"after\"></p></html>"), 1u);
    // The outer document took number 1 before its widgets were built, so the one loaded during its
    // build gets 2.
    EXPECT_EQ(eval("innerId"), "2");
    EXPECT_TRUE(local.getDocument(2));
    // htmlLoad passes a null parent, and the widget is found under root all the same.
    EXPECT_TRUE(child("inner"));
    EXPECT_TRUE(child("after"));

    // Many loads from one hook grow the documents map while the outer build
    // still styles and binds through its own record.
    for (int i = 0; i < 40; ++i)
        file("more" + std::to_string(i) + ".html", "<html><b></b></html>");
    run("onCreated = function(w, tag) if tag == 'i' then for i = 0, 39 do htmlLoad('more' .. i .. '.html') end end end");
    // This document takes 3 and its hook loads forty more, 4 to 43. The u element comes after the
    // i that triggers them, so its binding relies on the outer record after the map has grown.
    EXPECT_EQ(load("grow.html", "<html><i id=\"first\"></i><u id=\"styled\"></u></html><style>u { color: navy }</style>"), 3u);
    EXPECT_TRUE(local.getDocument(43));
    EXPECT_EQ(sheetValue(child("styled"), "color"), "navy");
    EXPECT_EQ(callsOf("created").back(), "created|styled|u|id=styled|mod");
}

TEST_F(HtmlManagerTest, DuplicateIdWarningNamesTheModule)
{
    load("dup.html", "<html><div id=\"top\"><p id=\"same\"></p><p id=\"same\"></p></div></html>");
    const UIWidgetPtr top = child("top");
    ASSERT_EQ(top->getChildCount(), 2u);
    const UIWidgetPtr earlier = top->getFirstChild();
    EXPECT_EQ(earlier->getId(), earlier->getHtmlId());
    EXPECT_EQ(top->getLastChild()->getId(), "same");
    // The warning is looked up with the name the earlier widget actually received, since generated
    // ids are not fixed numbers.
    EXPECT_NE(logged().find("[mod] Duplicate id 'same' detected. Widget id reassigned to '" + earlier->getHtmlId() + "'."),
              std::string::npos)
        << logText;
}

TEST_F(HtmlManagerTest, HostileDocuments)
{
    // Far deeper than the parser keeps open: the overflow lands flat in the
    // deepest open element.
    std::string nested;
    // Each div counts for one hook call, wherever it lands: 100000 of these plus the outer one
    // give the 100001 expected below.
    for (int i = 0; i < 100000; ++i)
        nested += "<div>";
    std::string siblings;
    // A paragraph and its text make two widgets, so 5000 of them plus the outer div give 10001
    // hook calls.
    for (int i = 0; i < 5000; ++i)
        siblings += "<p class=\"s\">x</p>";
    std::string atRules;
    for (int i = 0; i < 200; ++i)
        atRules += "@media screen { ";
    atRules += "#d { color: red } " + std::string(200, '}');
    // The padding alone is 5 * 1024 * 1024 = 5242880 bytes, above the 4194304 limit named in the
    // expected log message, so nothing is stored.
    const std::string huge = "<html>" + std::string(5 * 1024 * 1024, ' ') + "<div id=\"h\"></div></html>";
    struct Case
    {
        const char* name;
        std::string html;
        bool stored;
        const char* logged;
        const char* builtId;
        size_t hooks; // onCreateByHTML calls
    };
    // An empty logged text is found in any log, so those cases make no demand on it. An empty
    // builtId skips the widget check. Unknown tags still get widgets and hooks, hence 2 for blink
    // and marquee.
    const Case cases[] = {
        {"nested", "<html><div id=\"n\">" + nested + "</div></html>", true, "", "n", 100001},
        {"siblings", "<style>.s { color: red; }</style><html><div id=\"sib\">" + siblings + "</div></html>", true, "",
         "sib", 10001},
        {"deep at-rules", "<style>" + atRules + "</style><html><div id=\"d\"></div></html>", true, "", "d", 1},
        {"huge", huge, false, "more than the 4194304 byte limit", "", 0},
        {"unknown", "<html><blink id=\"u\" wobble=\"3\" style=\"frobnicate: 2\"><marquee></marquee></blink></html>", true,
         "", "u", 2},
        {"hook error", "<html><em id=\"e1\"></em><em id=\"e2\"></em></html>", true, "boom", "e2", 2},
    };
    // Only em elements raise the error. The call is recorded before onCreated runs, so a failing
    // hook still counts.
    run("onCreated = function(w, tag) if tag == 'em' then error('boom') end end");
    for (const Case& c : cases) {
        logText.clear();
        run("calls = {}");
        const uint32_t id = load(std::string(c.name) + ".html", c.html);
        EXPECT_EQ(id != 0, c.stored) << c.name;
        if (*c.builtId)
            EXPECT_TRUE(child(c.builtId)) << c.name;
        EXPECT_EQ(callsOf("created").size(), c.hooks) << c.name;
        // Gone before the dispatcher runs the layout batch: the build is under test here.
        g_html.destroy(id);
        EXPECT_EQ(root->getChildCount(), 0u) << c.name;
        EXPECT_NE(logged().find(c.logged), std::string::npos) << c.name << ": " << logText;
    }
    // The batches left by the destroyed documents drain instead of reaching the next test.
    for (int i = 0; i < 1000 && htmlPendingCount() > 0; ++i)
        g_dispatcher.poll();
    EXPECT_EQ(htmlPendingCount(), 0u);
}

// The error is caught for one element and logged. The p after it must still be styled and get its
// own hook call.
TEST_F(HtmlManagerTest, HookErrorsDoNotStopTheBuild)
{
    run("onCreated = function(w, tag) if tag == 'em' then error('boom') end end");
    load("e.html", "<style>p { color: red }</style><html><em id=\"e\"></em><p id=\"p\"></p></html>");
    EXPECT_EQ(callsOf("created"), (Strings{"created|e|em|id=e|mod", "created|p|p|id=p|mod"}));
    EXPECT_EQ(sheetValue(child("p"), "color"), "red");
    EXPECT_NE(logged().find("boom"), std::string::npos) << logText;
}

} // namespace
