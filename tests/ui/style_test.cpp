// Style application on widgets: state sub-styles chosen and reset as states
// change, "!" expression keys, deferred and nested updates, the first
// application's focus, failures, and the Lua onStyleApply event.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "base/log/logger.h"
#include "base/stdext/cast.h"
#include "markup/qvml.h"
#include "uitest.h"

namespace {

std::string styleStr(const Color& c)
{
    // Gives the eight-digit form with alpha, the one used by Red, Green and Blue, although the
    // styles in the tests write six digits: "#ff0000" reads back as "#ff0000ff".
    std::string out;
    stdext::cast(c, out);
    return out;
}

QVMLDocumentPtr parse(const std::string& text)
{
    std::istringstream in(text);
    // The path serves as the source name of the parsed nodes and shows up with a line number in
    // error messages, which FailingKeyStopsTheApplication compares.
    return QVMLDocument::parse(in, "/styles/test.qvui");
}

// Tests declare a style from text, install or apply it on a widget under root, and read the
// colour, opacity or position back. Log lines are collected in m_log for the tests that expect a
// failure.
class StyleTest : public UITest
{
protected:
    void SetUp() override
    {
        UITest::SetUp();
        // The callback captures the fixture and writes to its m_log, so TearDown() has to remove
        // it before the fixture is gone.
        g_logger.setOnLog([this](Fw::LogLevel, std::string_view text, int64_t) { m_log += std::string(text) + "\n"; });
        widget = make("w", root);
    }
    void TearDown() override
    {
        g_logger.setOnLog(nullptr);
        UITest::TearDown();
    }
    // Declares "S < UIWidget" with the given body (indented by the caller's lines).
    static void declare(const std::string& name, const std::string& body)
    {
        const QVMLDocumentPtr doc = parse(name + " < UIWidget\n" + body);
        // The document itself is the outer node; the style is its first child, whose tag carries
        // the name and the base.
        g_ui.importStyleNode(doc->childAt(0));
    }
    // A style node without a name: the document's top-level keys.
    static QVMLNodePtr keys(const std::string& text) { return parse(text); }
    // Log lines reach the observer through the dispatcher.
    bool logged(const std::string& what)
    {
        // Without running the dispatcher first, a line logged just before would not be in m_log
        // yet.
        poll();
        return m_log.find(what) != std::string::npos;
    }

    UIWidgetPtr widget;
    std::string m_log;
};

constexpr const char* Red = "#ff0000ff";
constexpr const char* Green = "#00ff00ff";
constexpr const char* Blue = "#0000ffff";

// A style, then states set one after the other, each followed by what the widget shows.
struct SubStyleCase
{
    const char* name;
    const char* body;
    // Turns what a case cares about into text, so colour, opacity or both together go through the
    // same comparison.
    std::function<std::string(UIWidget&)> read;
    std::string initial;
    // State, new value and expected text. States set by one step are still held in the next: in
    // "later sub-style wins", hover and checked overlap for one step.
    std::vector<std::tuple<int32_t, bool, std::string>> steps;
};

std::string colorOf(UIWidget& w) { return styleStr(w.getColor()); }
// The short format gives "1" and "0.5" without trailing zeros, as the expected texts are written.
std::string opacityOf(UIWidget& w) { return fmt::format("{:g}", w.getOpacity()); }

TEST_F(StyleTest, SubStylesFollowStates)
{
    // When a sub-style stops matching, keys that the style also sets return to their base value:
    // hover turns red to green, and leaving it restores red. Opacity in the last case has no base
    // value, so nothing resets it and 0.5 stays. Where two sub-styles match, the one written later
    // decides, whichever state was set first.
    const std::vector<SubStyleCase> cases = {
        {"hover colour applied and reset", "  color: #ff0000\n  $hover:\n    color: #00ff00\n", colorOf, Red,
         {{Fw::HoverState, true, Green}, {Fw::HoverState, false, Red}}},
        {"negated word", "  color: #ff0000\n  $!disabled:\n    color: #00ff00\n", colorOf, Green,
         {{Fw::DisabledState, true, Red}, {Fw::DisabledState, false, Green}}},
        {"two words both needed", "  color: #ff0000\n  $checked on:\n    color: #00ff00\n", colorOf, Red,
         {{Fw::CheckedState, true, Red}, {Fw::OnState, true, Green}, {Fw::CheckedState, false, Red}}},
        {"lone dollar always holds", "  color: #ff0000\n  $:\n    color: #0000ff\n", colorOf, Blue,
         {{Fw::HoverState, true, Blue}, {Fw::HoverState, false, Blue}}},
        {"unknown word never held, its negation always", "  color: #ff0000\n  $sideways:\n    color: #00ff00\n  $!sideways:\n    opacity: 0.5\n",
         [](UIWidget& w) { return colorOf(w) + " " + opacityOf(w); }, std::string(Red) + " 0.5", {{Fw::HoverState, true, std::string(Red) + " 0.5"}}},
        {"later sub-style wins", "  color: #ff0000\n  $hover:\n    color: #00ff00\n  $checked:\n    color: #0000ff\n", colorOf, Red,
         {{Fw::HoverState, true, Green}, {Fw::CheckedState, true, Blue}, {Fw::HoverState, false, Blue}, {Fw::CheckedState, false, Red}}},
        {"order of the style, not of the states", "  color: #ff0000\n  $checked:\n    color: #0000ff\n  $hover:\n    color: #00ff00\n", colorOf, Red,
         {{Fw::HoverState, true, Green}, {Fw::CheckedState, true, Green}}},
        {"a key only a sub-style sets stays", "  color: #ff0000\n  $hover:\n    opacity: 0.5\n", opacityOf, "1",
         {{Fw::HoverState, true, "0.5"}, {Fw::HoverState, false, "0.5"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases reuse the name "S", so each declaration takes the place of the one before it.
        declare("S", c.body);
        const UIWidgetPtr w = make("case", root);
        w->setStyle("S");
        EXPECT_EQ(c.read(*w), c.initial);
        for (const auto& [state, on, expected] : c.steps) {
            // Outside a style application a state change updates the style at once, so the result
            // is read without poll().
            w->setState(state, on);
            EXPECT_EQ(c.read(*w), expected) << "after state " << state << " " << on;
        }
        w->destroy();
    }
}

TEST_F(StyleTest, InstalledStyleKeepsItsNameAndSubStyles)
{
    declare("S", "  color: #ff0000\n  $hover:\n    color: #00ff00\n");
    widget->setStyle("S");
    EXPECT_EQ(widget->getStyleName(), "S");
    // A merge adds keys but keeps the name and origin of the style.
    const std::string source = widget->getStyle()->source();
    // The merged node brings its own name, "Other", which must not replace "S".
    widget->mergeStyle(parse("Other < UIWidget\n  opacity: 0.25\n")->childAt(0));
    EXPECT_EQ(widget->getStyleName(), "S");
    EXPECT_EQ(widget->getStyle()->source(), source);
    EXPECT_FLOAT_EQ(widget->getOpacity(), 0.25f);
    // The hover sub-style of "S" is still in force after the merge.
    widget->setState(Fw::HoverState, true);
    EXPECT_EQ(colorOf(*widget), Green);

    // A node installed as it is: the widget holds that very node.
    const QVMLNodePtr own = keys("color: #0000ff\n$hover:\n  color: #00ff00\n");
    const UIWidgetPtr other = make("other", root);
    other->setStyleFromNode(own);
    // No copy is made, so the caller and the widget share the node from here on.
    EXPECT_EQ(other->getStyle(), own);
    EXPECT_EQ(colorOf(*other), Blue);
    other->setState(Fw::HoverState, true);
    EXPECT_EQ(colorOf(*other), Green);
}

TEST_F(StyleTest, MergeOnBareWidgetInstallsANamelessStyle)
{
    const QVMLNodePtr node = parse("Named < UIWidget\n  color: #ff0000\n  $hover:\n    color: #00ff00\n")->childAt(0);
    widget->mergeStyle(node);
    ASSERT_NE(widget->getStyle(), nullptr);
    EXPECT_EQ(widget->getStyleName(), "");
    // With no style to merge into, the widget gets a node of its own. Clearing the name on that
    // one leaves the caller's node as it was.
    EXPECT_NE(widget->getStyle(), node);
    EXPECT_EQ(colorOf(*widget), Red);
    widget->setState(Fw::HoverState, true);
    EXPECT_EQ(colorOf(*widget), Green);
    // The caller's node is not renamed by the merge.
    EXPECT_EQ(node->tag(), "Named < UIWidget");
}

TEST_F(StyleTest, ExpressionKeys)
{
    // Returns 10, then 20 and so on, which makes the number of evaluations visible in the widget's
    // position.
    run("counter = 0; function nextValue() counter = counter + 1; return counter * 10 end");
    declare("S", "  !x: 1 + 2\n  $hover:\n    !y: nextValue()\n");
    widget->setStyle("S");
    EXPECT_EQ(widget->getX(), 3);
    // The installed style keeps the evaluated key; the sub-style keeps its expression.
    const QVMLNodePtr x = widget->getStyle()->findChild("x");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->value(), "3");
    EXPECT_EQ(widget->getStyle()->findChild("!x"), nullptr);
    // The sub-style's expression runs once per entry into hover: the first round gives 10, the
    // second 20. Leaving hover does not evaluate it, or the second round would give more.
    for (int round = 1; round <= 2; ++round) {
        widget->setState(Fw::HoverState, true);
        EXPECT_EQ(widget->getY(), round * 10);
        widget->setState(Fw::HoverState, false);
    }
    // Had the sub-style's key been replaced by its value, as the top-level one is, the second
    // round would have repeated 10.
    EXPECT_NE(widget->getStyle()->findChild("$hover")->findChild("!y"), nullptr);
}

TEST_F(StyleTest, StateChangeDuringApplication)
{
    declare("S", "  color: #ff0000\n  $checked:\n    color: #00ff00\n  $on:\n    opacity: 0.5\n");
    struct Case
    {
        const char* keys;
        std::string beforePoll;
    };
    // With one change the widget still shows the base, red and opacity 1, until the dispatcher
    // runs. With two, checked and on are both held when the update runs, giving green and 0.5
    // straight away.
    const std::vector<Case> cases = {
        // One change: the update waits for the dispatcher.
        {"checked: true", std::string(Red) + " 1"},
        // A second change in the same application runs the update at once.
        {"checked: true\non: true", std::string(Green) + " 0.5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        const UIWidgetPtr w = make("case", root);
        // The style is installed with neither state held, so the sub-styles come into play only
        // through the keys applied below.
        w->setStyle("S");
        // Its first application took the focus, which asked for an update of its own.
        poll();
        ASSERT_FALSE(w->hasProp(WidgetProp::styleUpdatePending));
        w->applyStyle(keys(c.keys));
        EXPECT_EQ(colorOf(*w) + " " + opacityOf(*w), c.beforePoll);
        // The flag is still set after an immediate update too: the deferred one from the first
        // change stays queued until poll().
        EXPECT_TRUE(w->hasProp(WidgetProp::styleUpdatePending));
        poll();
        EXPECT_FALSE(w->hasProp(WidgetProp::styleUpdatePending));
        EXPECT_EQ(colorOf(*w), Green);
        w->destroy();
    }
}

TEST_F(StyleTest, StatesFlippedByEveryApplicationDoNotRecurseWithoutEnd)
{
    // Each sub-style flips both states back: every application asks for
    // another at once.
    declare("Loop", "  $!checked:\n    checked: true\n    on: true\n  $checked:\n    checked: false\n    on: false\n");
    run("applications = 0");
    run("function countApplications() applications = applications + 1 end");
    expose("w", widget);
    // The event fires with the applications, so the Lua counter measures how deep the round went.
    run("w.onStyleApply = function() countApplications() end");
    widget->setStyle("Loop");
    // More than one shows that the style does ask for further applications, and the upper bound
    // shows that they are cut off. The exact number is left open.
    EXPECT_GT(std::stoi(eval("applications")), 1);
    EXPECT_LT(std::stoi(eval("applications")), 20);
    // The cut-off leaves one update waiting for the dispatcher rather than dropping it.
    EXPECT_TRUE(widget->hasProp(WidgetProp::styleUpdatePending));
    // Its deferred update would start the round again.
    widget->destroy();
}

TEST_F(StyleTest, FirstApplicationFocus)
{
    struct Case
    {
        Fw::AutoFocusPolicy policy;
        bool secondFocusable;
        const char* focused;
    };
    // The first child is styled before the second. AutoFocusFirst keeps the focus on a,
    // AutoFocusLast lets b take it over, an unfocusable b leaves it with a, and AutoFocusNone
    // focuses neither.
    const std::vector<Case> cases = {
        {Fw::AutoFocusFirst, true, "a"},
        {Fw::AutoFocusLast, true, "b"},
        {Fw::AutoFocusLast, false, "a"},
        {Fw::AutoFocusNone, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(fmt::format("policy {} focusable {}", int(c.policy), c.secondFocusable));
        const UIWidgetPtr parent = make("parent", root);
        parent->setAutoFocusPolicy(c.policy);
        const UIWidgetPtr a = make("a", parent), b = make("b", parent);
        b->setFocusable(c.secondFocusable);
        // The key itself does not matter, but there has to be one: an empty node is ignored and
        // would not count as a first application.
        a->applyStyle(keys("opacity: 1"));
        b->applyStyle(keys("opacity: 1"));
        EXPECT_FALSE(a->isFirstOnStyle());
        EXPECT_FALSE(b->isFirstOnStyle());
        EXPECT_EQ(parent->getFocusedChild() ? parent->getFocusedChild()->getId() : "", c.focused);
        // Only the first application focuses.
        a->applyStyle(keys("opacity: 1"));
        // Under AutoFocusLast this would move from b to a if the repeated application counted as a
        // first one.
        EXPECT_EQ(parent->getFocusedChild() ? parent->getFocusedChild()->getId() : "", c.focused);
        parent->destroy();
    }
}

TEST_F(StyleTest, UndefinedStyleNameKeepsTheStyle)
{
    declare("S", "  color: #ff0000\n");
    widget->setStyle("S");
    // The unknown name is logged, and the installed style stays in place instead of being cleared.
    widget->setStyle("Nope");
    EXPECT_TRUE(logged("unable to retrieve style 'Nope': not a defined style"));
    EXPECT_EQ(widget->getStyleName(), "S");
    EXPECT_EQ(colorOf(*widget), Red);
}

TEST_F(StyleTest, FailingKeyStopsTheApplication)
{
    // Keys are applied in order: opacity takes effect, display fails on the second line, and x is
    // not reached, so it stays 0. What was applied before the failure is not rolled back.
    widget->applyStyle(keys("opacity: 0.5\ndisplay: sideways\nx: 7\n"));
    EXPECT_TRUE(logged("failed to apply style to widget 'w': QVML error in '/styles/test.qvui:2': Invalid display value 'sideways'"));
    EXPECT_FLOAT_EQ(widget->getOpacity(), 0.5f);
    EXPECT_EQ(widget->getX(), 0);
    // A failed application does not use up the first one; the successful one at the end does.
    EXPECT_TRUE(widget->isFirstOnStyle());
    // The mark must be cleared on failure too, since state changes made while it is set are
    // treated as coming from within an application.
    EXPECT_FALSE(widget->hasProp(WidgetProp::styleApplying));
    // A failing expression is a failure of the application too.
    widget->applyStyle(keys("!x: nil + 1\n"));
    EXPECT_TRUE(logged("failed to apply style to widget 'w':"));
    EXPECT_TRUE(widget->isFirstOnStyle());
    widget->applyStyle(keys("x: 7\n"));
    EXPECT_EQ(widget->getX(), 7);
    EXPECT_FALSE(widget->isFirstOnStyle());
}

TEST_F(StyleTest, IdKeyAndLuaEvent)
{
    declare("S", "  id: named\n  color: #ff0000\n  $hover:\n    color: #00ff00\n");
    // The Lua global is separate from the widget id, so it still works after the style renames the
    // widget to "named".
    expose("w", widget);
    // Records the name passed to the event and the colour as written in the node, hence six digits
    // in the expected text.
    run("w.onStyleApply = function(self, name, node) calls[#calls + 1] = name .. '=' .. tostring(node.color) end");
    widget->setStyle("S");
    EXPECT_EQ(widget->getId(), "named");
    widget->setState(Fw::HoverState, true);
    // With hover gone no sub-style matches, so the third entry has an empty name and the base
    // colour.
    widget->setState(Fw::HoverState, false);
    // The update's name is the last matching sub-style's tag, empty when none matched.
    EXPECT_EQ(calls(), "S=#ff0000\n$hover=#00ff00\n=#ff0000");
}

TEST_F(StyleTest, DestroyedOrEmptyIgnored)
{
    // A node without keys is no application at all, so the widget is still waiting for its first.
    widget->applyStyle(QVMLNode::create());
    EXPECT_TRUE(widget->isFirstOnStyle());
    widget->destroy();
    // After destroy() the node is neither applied nor kept: x stays 0 and no style is installed.
    widget->setStyleFromNode(keys("x: 5"));
    EXPECT_EQ(widget->getX(), 0);
    EXPECT_EQ(widget->getStyle(), nullptr);
}

} // namespace
