// The style table, style sheets and widget files on a temporary work
// directory, and widgets built through Lua widget classes whose create
// calls the native creator.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "base/log/logger.h"
#include "base/platform/platform.h"
#include "base/resources/resourcemanager.h"
#include "base/stdext/cast.h"
#include "lua/luabinder.h"
#include "markup/qvml.h"
#include "support/support.h"
#include "uitest.h"

namespace {

namespace fs = std::filesystem;

// Takes g_ui from style declarations to built widgets. declare() hands parsed nodes straight to
// importStyleNode, file() writes documents below m_work that importStyle and loadUI find through
// the search path, and creating a widget goes through the create function of its Lua class.
// Results are read from the style getters, the widget tree, the Lua calls table and m_log. Styles
// sit in the global g_ui, so declarations in a test build on one another until clearStyles(), and
// SetUp has to prepare the search path, device and bindings before any of this works.
std::string str(const Color& c)
{
    std::string out;
    stdext::cast(c, out);
    return out;
}

// "(none)" tells a missing style apart from one that has no color key, which gives an empty text.
std::string colorText(const QVMLNodePtr& style) { return style ? style->childValue("color", "") : "(none)"; }

class QvuiTest : public UITest
{
protected:
    void SetUp() override
    {
        UITest::SetUp();
        g_resources.init(nullptr);
        ASSERT_TRUE(g_resources.addSearchPath(m_work.string()));
        // Pins the variant names to "desktop" and "linux", whatever machine runs the tests.
        g_platform.setDevice(Device{DeviceType::Desktop, OperatingSystem::Linux});
        g_logger.setOnLog([this](Fw::LogLevel, std::string_view text, int64_t) { m_log += std::string(text) + "\n"; });
        // The Lua classes below call UIWidget.create, so it has to be bound before a widget is
        // built from them.
        g_lua.bindStaticFunction<UIWidget>("create", luabinder::create<UIWidget>);
        g_lua.bindClassMethod<UIWidget, &UIWidget::getStyleName>("getStyleName");
        g_lua.bindClassMethod<UIWidget, &UIWidget::getId>("getId");
        g_lua.bindClassMethod<UIWidget, &UIWidget::getChildCount>("getChildCount");
        // A Lua widget class as modules write them, and one whose creator fails.
        run(R"(
            UIButton = {}
            function UIButton.create()
              local w = UIWidget.create()
              w.kind = 'button'
              w.onCreate = function(self) calls[#calls + 1] = 'create style=' .. self:getStyleName() end
              w.onSetup = function(self) calls[#calls + 1] = 'setup ' .. self:getId() .. ' children=' .. self:getChildCount() end
              return w
            end
            UIBroken = {}
            function UIBroken.create() return nil end
        )");
    }
    void TearDown() override
    {
        // The handler captures this fixture, so it must be gone before the fixture is.
        g_logger.setOnLog(nullptr);
        // g_ui outlives the fixture; styles left here would be visible to the next test.
        g_ui.clearStyles();
        UITest::TearDown();
        g_resources.terminate();
    }
    void file(const std::string& name, const std::string& text) { dvtest::writeFile(m_work / name, text); }
    // Every declaration of the text, through the native import (its exceptions reach the caller).
    static void declare(const std::string& text)
    {
        std::istringstream in(text);
        const QVMLDocumentPtr doc = QVMLDocument::parse(in, "(test)");
        // Nodes go in document order, so a base has to stand above the styles that use it. An
        // exception ends the loop and leaves the earlier declarations registered.
        for (const QVMLNodePtr& node : doc->children())
            g_ui.importStyleNode(node);
    }
    // Gives the message of the exception that declare() raises, or an empty string when nothing is
    // thrown.
    static std::string failure(const std::string& text)
    {
        try {
            declare(text);
        } catch (const std::exception& e) {
            return e.what();
        }
        return {};
    }
    std::string log()
    {
        // Logger messages are delivered through the dispatcher, so without this poll the latest
        // ones would be absent from m_log.
        poll();
        return m_log;
    }
    // m_log is not emptied during a test: a match may come from an earlier step, and a negative
    // check covers everything logged since SetUp.
    bool logged(const std::string& what) { return log().find(what) != std::string::npos; }

    dvtest::TempDir m_work{"qvui"};
    std::string m_log;
};

TEST_F(QvuiTest, UniqueStyles)
{
    declare("S < UIWidget\n  color: #000001\n");
    // A line starting with "#" is a comment: unique declarations quote their tag.
    declare("\"#S < UIWidget\"\n  color: #000002\n");
    // A plain declaration does not replace a unique one, so #000002 stays.
    declare("S < UIWidget\n  color: #000003\n");
    EXPECT_EQ(colorText(g_ui.getStyle("S")), "#000002");
    EXPECT_EQ(g_ui.getStyle("S")->childValue("__unique", false), true);
    // The "#" marks the declaration and is not part of the style's name.
    EXPECT_EQ(g_ui.getStyleName("S"), "S");

    // "__unique" comes along with the base.
    declare("D < S\n  color: #000004\n");
    // D was declared without "#", yet this is ignored because it took "__unique" from S. Another
    // quoted "#D" does replace it.
    declare("D < UIWidget\n  color: #000005\n");
    EXPECT_EQ(colorText(g_ui.getStyle("D")), "#000004");
    declare("\"#D < UIWidget\"\n  color: #000006\n");
    EXPECT_EQ(colorText(g_ui.getStyle("D")), "#000006");
}

TEST_F(QvuiTest, MalformedDeclarations)
{
    // Too many parts, an empty base, and both sides empty.
    for (const char* tag : {"A < B < C", "A <", "<"}) {
        SCOPED_TRACE(tag);
        EXPECT_NE(failure(std::string(tag) + "\n  color: #000001\n").find("not a valid style declaration"), std::string::npos);
        EXPECT_EQ(g_ui.getStyle("A"), nullptr);
    }
    EXPECT_EQ(failure("M < Missing\n"), "base style 'Missing', is not defined");
    // The name stays, without a style and without its alias; the "UI" rule does not fill it.
    EXPECT_EQ(g_ui.getStyle("M"), nullptr);
    EXPECT_EQ(g_ui.getStyle("m"), nullptr);
    // Merely asking for an undeclared "UI" name would create a style for it; the failed
    // declaration occupies the name and prevents that.
    EXPECT_EQ(failure("UIGone < Missing\n"), "base style 'Missing', is not defined");
    EXPECT_EQ(g_ui.getStyle("UIGone"), nullptr);
    // createWidget turns the failure into a log line and a null result, where declare() lets the
    // exception through.
    EXPECT_EQ(g_ui.createWidget("M", root), nullptr);
    EXPECT_TRUE(logged("Failed to create widget from style 'M': 'M' is not a defined style"));
}

TEST_F(QvuiTest, ClassNamesAndAliases)
{
    // Nothing declares UIThing: a name that starts with "UI" gets a style on request, with the
    // name itself as its class.
    const QVMLNodePtr ui = g_ui.getStyle("UIThing");
    ASSERT_NE(ui, nullptr);
    EXPECT_EQ(ui->tag(), "UIThing");
    EXPECT_EQ(ui->childValue("__class", ""), "UIThing");
    // The same node comes back, so the style made on request was stored along with its lower-case
    // alias.
    EXPECT_EQ(g_ui.getStyle("uithing"), ui);
    EXPECT_EQ(g_ui.getStyle("Thing"), nullptr);
    // Shorter than the "UI" prefix, a length the prefix test has to cope with.
    EXPECT_EQ(g_ui.getStyle("U"), nullptr);

    declare("Button < UIButton\n  color: #000001\n");
    // The class comes down from the base, UIButton, and the alias reports the same one.
    EXPECT_EQ(g_ui.getStyleClass("Button"), "UIButton");
    EXPECT_EQ(g_ui.getStyleClass("button"), "UIButton");
    EXPECT_EQ(g_ui.getStyleClass("Nope"), "");
    EXPECT_EQ(g_ui.getStyleName("Nope"), "");
    g_ui.clearStyles();
    EXPECT_EQ(g_ui.getStyle("Button"), nullptr);
}

TEST_F(QvuiTest, AliasNeverReplacesADeclaredName)
{
    struct Case
    {
        const char* declarations;
        const char* name;
        const char* color;
    };
    const std::vector<Case> cases = {
        // The alias of "Button" would take the place of the declared "button".
        {"button < UIWidget\n  color: #000001\nButton < UIWidget\n  color: #000002\n", "button", "#000001"},
        {"button < UIWidget\n  color: #000001\nButton < UIWidget\n  color: #000002\n", "Button", "#000002"},
        // A declaration replaces an alias of its name, and keeps its place afterwards.
        {"Label < UIWidget\n  color: #000001\nlabel < UIWidget\n  color: #000002\n", "label", "#000002"},
        {"Label < UIWidget\n  color: #000001\nlabel < UIWidget\n  color: #000002\nLabel < UIWidget\n  color: #000003\n", "label", "#000002"},
        {"Label < UIWidget\n  color: #000001\nlabel < UIWidget\n  color: #000002\nLabel < UIWidget\n  color: #000003\n", "Label", "#000003"},
        // An alias still follows its style when that is declared again.
        {"Tab < UIWidget\n  color: #000001\nTab < UIWidget\n  color: #000002\n", "tab", "#000002"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.declarations) + " -> " + c.name);
        // Aliases and declared names of the previous case would otherwise decide this one.
        g_ui.clearStyles();
        declare(c.declarations);
        EXPECT_EQ(colorText(g_ui.getStyle(c.name)), c.color);
    }
    // A class name's alias does not displace a style of that name either.
    g_ui.clearStyles();
    declare("uiwindow < UIWidget\n  color: #000001\n");
    // This lookup is also a step of the test: it creates the UIWindow style, whose alias
    // "uiwindow" is already taken by the declaration above.
    EXPECT_NE(g_ui.getStyle("UIWindow"), nullptr);
    EXPECT_EQ(colorText(g_ui.getStyle("uiwindow")), "#000001");
}

TEST_F(QvuiTest, ImportStyleWithVariants)
{
    // The "&skip" key at the top level is no style declaration and must not make the import fail.
    file("sheet.qvui", "&skip: 1\nFirst < UIWidget\n  color: #000001\nShared < UIWidget\n  color: #000001\n");
    // For style sheets the variant name goes in front of the file name. The variant is read after
    // the sheet itself, so its Shared wins with #000002.
    file("linux.sheet.qvui", "Shared < UIWidget\n  color: #000002\n");
    EXPECT_TRUE(g_ui.importStyle("sheet", true));
    EXPECT_EQ(colorText(g_ui.getStyle("First")), "#000001");
    EXPECT_EQ(colorText(g_ui.getStyle("Shared")), "#000002");
    // The missing desktop variant is logged, though the import returned true.
    EXPECT_TRUE(logged("Failed to import UI styles from 'desktop.sheet.qvui':"));
    EXPECT_FALSE(logged("Failed to import UI styles from 'linux.sheet.qvui'"));
    // The opening quote in the pattern keeps it from matching 'desktop.sheet.qvui'.
    EXPECT_FALSE(logged("Failed to import UI styles from 'sheet.qvui'"));

    // Without variants only the file itself is read.
    EXPECT_TRUE(g_ui.importStyle("sheet.qvui"));
    // Importing again declares Shared anew, which replaces the colour the linux variant had set.
    EXPECT_EQ(colorText(g_ui.getStyle("Shared")), "#000001");

    // Both variants missing: each is logged, the import still succeeds.
    file("lonely.qvui", "Lonely < UIWidget\n");
    EXPECT_TRUE(g_ui.importStyle("lonely", true));
    EXPECT_TRUE(logged("Failed to import UI styles from 'desktop.lonely.qvui':"));
    EXPECT_TRUE(logged("Failed to import UI styles from 'linux.lonely.qvui':"));
    EXPECT_NE(g_ui.getStyle("Lonely"), nullptr);

    EXPECT_FALSE(g_ui.importStyle("missing"));
    EXPECT_TRUE(logged("Failed to import UI styles from 'missing.qvui':"));

    // Declarations before a failing one stay; the ones after it are not read.
    file("broken.qvui", "Before < UIWidget\n  color: #000001\nBad < Nowhere\nAfter < UIWidget\n");
    // importStyle catches the exception, logs it and returns false, but does not roll back what it
    // had registered.
    EXPECT_FALSE(g_ui.importStyle("broken"));
    EXPECT_TRUE(logged("Failed to import UI styles from 'broken.qvui': base style 'Nowhere', is not defined"));
    EXPECT_NE(g_ui.getStyle("Before"), nullptr);
    EXPECT_EQ(g_ui.getStyle("After"), nullptr);
}

TEST_F(QvuiTest, LoadUIVariants)
{
    struct Case
    {
        bool device, os;
        const char* id;
    };
    // The OS variant beats the device variant when both exist; with neither, the plain file is
    // used.
    const std::vector<Case> cases = {{false, false, "plain"}, {true, false, "desk"}, {false, true, "lin"}, {true, true, "lin"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(fmt::format("device {} os {}", c.device, c.os));
        // Removes the variant files of the previous case, which would be picked up again.
        fs::remove_all(m_work / "ui");
        file("ui/win.qvui", "Win < UIButton\n  color: #000001\nWin\n  id: plain\n");
        if (c.device)
            file("ui/win.desktop.qvui", "Win\n  id: desk\n");
        // Widget files carry the variant name after the base name, unlike style sheets. The
        // variants here can use Win without declaring it, because the first case has already
        // registered it from win.qvui.
        if (c.os)
            file("ui/win.linux.qvui", "Win\n  id: lin\n");
        const UIWidgetPtr w = g_ui.loadUI("/ui/win", root);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->getId(), c.id);
        EXPECT_EQ(w->getParent(), root);
        EXPECT_EQ(w->getStyleName(), "Win");
        w->destroy();
    }
    // Two of the cases had no device file, and that alone is not reported.
    EXPECT_FALSE(logged("No device ui found"));
    EXPECT_TRUE(logged("Found os style 'linux' for '/ui/win'"));

    // The variant's own declarations are registered.
    fs::remove_all(m_work / "ui");
    file("ui/win.qvui", "Win\n  id: plain\n");
    file("ui/win.linux.qvui", "Win < UIButton\n  color: #000009\nWin\n  id: lin\n");
    // displayUI takes no parent; the widget ends up under root.
    const UIWidgetPtr w = g_ui.displayUI("/ui/win");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->getParent(), root);
    // #000009 can come only from the linux file, as the earlier Win was #000001. The text form of
    // a colour ends with its alpha, here ff.
    EXPECT_EQ(str(w->getColor()), "#000009ff");
}

TEST_F(QvuiTest, LoadUIMainWidgets)
{
    file("decl.qvui", "Only < UIWidget\n  color: #000001\n");
    // A file with declarations alone gives no widget, which is not an error for its styles: they
    // are registered.
    EXPECT_EQ(g_ui.loadUI("/decl", root), nullptr);
    EXPECT_NE(g_ui.getStyle("Only"), nullptr);
    EXPECT_EQ(root->getChildCount(), 0u);

    file("two.qvui", "UIButton\n  id: a\nUIButton\n  id: b\n");
    EXPECT_EQ(g_ui.loadUI("/two", root), nullptr);
    EXPECT_TRUE(logged("Failed to load UI from '/two': cannot have multiple main widgets in qvui files"));
    // Neither a nor b is left behind, whereas loadUIFromString keeps the first widget in the same
    // situation.
    EXPECT_EQ(root->getChildCount(), 0u);

    EXPECT_EQ(g_ui.loadUI("/absent", root), nullptr);
    EXPECT_TRUE(logged("Failed to load UI from '/absent':"));
}

TEST_F(QvuiTest, ChildrenInOrderAndEvents)
{
    file("tree.qvui",
         "Item < UIButton\n  color: #000001\n"
         "Panel < UIButton\n  opacity: 0.5\n"
         "Panel\n  id: main\n  Item\n    id: first\n  Item\n    id: second\n    Item\n      id: inner\n");
    // A child is finished, its own children and setup included, before its next sibling is
    // created. So main is the first to be created and the last to be set up, and inner is set up
    // before second.
    const UIWidgetPtr w = g_ui.loadUI("/tree", root);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->getChildCount(), 2u);
    EXPECT_EQ(w->children()[0]->getId(), "first");
    EXPECT_EQ(w->children()[1]->getId(), "second");
    EXPECT_EQ(w->children()[1]->getChildCount(), 1u);
    EXPECT_EQ(w->children()[0]->getStyleName(), "Item");
    // "onCreate" sees no style yet; "onSetup" sees every child.
    EXPECT_EQ(calls(),
              "create style=\n"
              "create style=\nsetup first children=0\n"
              "create style=\ncreate style=\nsetup inner children=0\nsetup second children=1\n"
              "setup main children=2");
    // The built children leave the style; its keys stay.
    EXPECT_EQ(w->getStyle()->findChild("Item"), nullptr);
    EXPECT_EQ(w->getStyle()->childValue("opacity", ""), "0.5");
    expose("w", w);
    // The field is set in UIButton.create, so the widget went through the Lua class and not just
    // the native creator.
    EXPECT_EQ(eval("w.kind"), "button");
}

TEST_F(QvuiTest, InsertPositionOfTheParent)
{
    const UIWidgetPtr parent = make("parent", root);
    make("a", parent);
    make("b", parent);
    // Child positions count from 1, so the new widget goes between a and b.
    parent->setInsertIndex(2);
    const UIWidgetPtr w = g_ui.createWidget("UIButton", parent);
    ASSERT_NE(w, nullptr);
    // The insert position serves one widget and then falls back to -1. The next widget is
    // appended, which gives a, w, b, last.
    EXPECT_EQ(parent->getInsertIndex(), -1);
    EXPECT_EQ(parent->getChildIndex(w), 2);
    const UIWidgetPtr last = g_ui.createWidget("UIButton", parent);
    EXPECT_EQ(parent->getChildIndex(last), 4);
    // Without a parent the widget stands alone.
    const UIWidgetPtr alone = g_ui.createWidget("UIButton", nullptr);
    ASSERT_NE(alone, nullptr);
    EXPECT_EQ(alone->getParent(), nullptr);
}

TEST_F(QvuiTest, LoadUIFromStringSeesOnlyStylesAboveIt)
{
    // Nodes are handled one after another: the declaration is registered by the time the main
    // widget and its child ask for it.
    const UIWidgetPtr w = g_ui.loadUIFromString(
        "Above < UIButton\n  color: #000001\n"
        "Above\n  id: main\n  Above\n    id: child\n", root);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->getChildCount(), 1u);
    w->destroy();

    // The child's style comes after the main widget: the child fails, the main widget stays.
    const UIWidgetPtr failed = g_ui.loadUIFromString(
        "Top < UIButton\n"
        "Top\n  id: built\n  Below\n    id: never\n"
        "Below < UIButton\n", root);
    // A null result does not mean that nothing was built: the main widget is already attached to
    // root and can be reached by its id.
    EXPECT_EQ(failed, nullptr);
    EXPECT_TRUE(logged("Failed to load UI from string: 'Below' is not a defined style"));
    const UIWidgetPtr built = root->getChildById("built");
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(built->getChildCount(), 0u);
    // Reading stopped at the failure, so the declaration below it was never registered.
    EXPECT_EQ(g_ui.getStyle("Below"), nullptr);

    EXPECT_EQ(g_ui.loadUIFromString("Only < UIButton\n", root), nullptr);
    EXPECT_EQ(g_ui.loadUIFromString("UIButton\n  id: x\nUIButton\n  id: y\n", root), nullptr);
    EXPECT_TRUE(logged("Failed to load UI from string: cannot have multiple main widgets in qvui files"));
    // The first main widget was built before the second was seen.
    EXPECT_NE(root->getChildById("x"), nullptr);
    // Three spaces are no whole number of indent steps. The parser's error ends up in the log with
    // '(string)' in place of a file name.
    EXPECT_EQ(g_ui.loadUIFromString("UIButton\n   id: x\n", root), nullptr);
    EXPECT_TRUE(logged("Failed to load UI from string: QVML error in '(string)' at line 2: must indent every 2 spaces"));
}

TEST_F(QvuiTest, CreationFailures)
{
    EXPECT_EQ(g_ui.createWidget("Nope", root), nullptr);
    EXPECT_TRUE(logged("Failed to create widget from style 'Nope': 'Nope' is not a defined style"));
    // The style exists through the "UI" rule, so creation gets as far as UIBroken.create, which
    // returns nil.
    EXPECT_EQ(g_ui.createWidget("UIBroken", root), nullptr);
    EXPECT_TRUE(logged("Failed to create widget from style 'UIBroken': unable to create widget of type 'UIBroken'"));
    // There is no Lua class of this name, but the "UI" prefix still yields a style; the error is
    // therefore about the widget type and not about an undefined style.
    EXPECT_EQ(g_ui.createWidget("UIUnknownClass", root), nullptr);
    EXPECT_TRUE(logged("unable to create widget of type 'UIUnknownClass'"));
    EXPECT_EQ(root->getChildCount(), 0u);

    // A failing child leaves its built parent attached; the exception reaches the caller.
    declare("Good < UIButton\n");
    std::istringstream in("Good\n  id: parent\n  Good\n    id: ok\n  UIBroken\n    id: bad\n");
    const QVMLDocumentPtr doc = QVMLDocument::parse(in, "(test)");
    // createWidgetFromQVML throws where createWidget logs and returns null, so its callers must
    // handle the exception and whatever is already attached.
    EXPECT_THROW(g_ui.createWidgetFromQVML(doc->childAt(0), root), stdext::exception);
    const UIWidgetPtr parent = root->getChildById("parent");
    ASSERT_NE(parent, nullptr);
    // The one child is ok, built before UIBroken failed.
    EXPECT_EQ(parent->getChildCount(), 1u);
}

TEST_F(QvuiTest, ModuleKeysRunFromFilesAndStrings)
{
    // The prefixes treat their Lua text differently: "@" makes it the body of a function with
    // self, "&" stores the value of the expression as a field of the widget, and "!" uses the
    // value for the style key, so x becomes 23.
    const std::string text =
        "UIButton\n"
        "  id: trusted\n"
        "  @onClick: calls[#calls + 1] = 'clicked ' .. self:getId()\n"
        "  &answer: 40 + 2\n"
        "  !x: 20 + 3\n";
    file("trusted.qvui", text);
    for (const bool fromFile : {true, false}) {
        SCOPED_TRACE(fromFile ? "file" : "string");
        // The log is compared as a whole below, so the lines of the first round have to go.
        clearCalls();
        const UIWidgetPtr w = fromFile ? g_ui.loadUI("/trusted", root) : g_ui.loadUIFromString(text, root);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->getX(), 23);
        expose("w", w);
        EXPECT_EQ(eval("w.answer"), "42");
        EXPECT_EQ(eval("type(w.onClick)"), "function");
        // The colon passes the widget as self, which the handler needs for getId().
        run("w:onClick()");
        EXPECT_EQ(calls(), "create style=\nsetup trusted children=0\nclicked trusted");
        w->destroy();
    }
}

} // namespace
