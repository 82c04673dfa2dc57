// Base style keys: QVML style texts read by the parser, applied to a widget,
// and read back through the widget's getters.
#include <gmock/gmock.h>

#include <cctype>
#include <charconv>
#include <functional>
#include <limits>
#include <sstream>

#include "base/stdext/cast.h"
#include "base/resources/resourcemanager.h"
#include "html/htmlmanager.h"
#include "html/htmlnode.h"
#include "html/htmlparser.h"
#include "lua/luabinder.h"
#include "markup/qvml.h"
#include "ui/uianchorlayout.h"
#include "ui/uihorizontallayout.h"
#include "ui/uiwidgetbasestyle.h"
#include "support/files.h"
#include "support/tempdir.h"
#include "uitest.h"

namespace {

// Goes through the real parser, so the text follows QVML rules for blanks, quotes and nesting.
// Cases that need a tag or value untouched by the parser build their nodes with QVMLNode::create
// instead.
QVMLNodePtr styleOf(const std::string& text)
{
    std::istringstream in(text);
    return QVMLDocument::parse(in, "/styles/test.qvml");
}

// One widget "w" under a parent. apply() and failure() work on whatever the widget member points
// to at that moment, so a case may replace the widget between two styles and go on using both
// helpers.
class BaseStyleTest : public UITest
{
protected:
    void SetUp() override
    {
        UITest::SetUp();
        parent = make("parent", root);
        // Anchor keys need a parent that lays out by anchors; under a box layout they throw, as
        // the Anchors case shows.
        parent->setLayout(std::make_shared<UIAnchorLayout>(parent));
        widget = make("w", parent);
    }
    void apply(const std::string& text) { widget->parseBaseStyle(styleOf(text)); }
    // The message of the error the style fails with, empty when it applies.
    std::string failure(const std::string& text)
    {
        // Keys that came before the failing one stay applied, so the widget can still be inspected
        // afterwards. An exception of an unrelated type is not caught here and fails the test.
        try {
            apply(text);
        } catch (const stdext::exception& e) {
            return e.what();
        }
        return {};
    }

    UIWidgetPtr parent, widget;
};

// One row of a table: the style goes onto a new widget, read turns the resulting state into text,
// and that text must equal expected. Comparing text lets rows about numbers, flags, colours and
// rectangles share one table.
struct StyleCase
{
    const char* style;
    std::function<std::string(UIWidget&)> read;
    const char* expected;
};

// The overload is chosen by the static type, so enum values are cast to int before the call. A
// bool prints as a word, a rectangle as x, y, width and height rather than edges, and a float in
// its short form, so 1.0f reads "1".
std::string str(int v) { return std::to_string(v); }
std::string str(bool v) { return v ? "true" : "false"; }
std::string str(const Rect& r) { return fmt::format("{} {} {} {}", r.x(), r.y(), r.width(), r.height()); }
std::string str(float v) { return fmt::format("{:g}", v); }
std::string str(const Color& c)
{
    std::string out;
    stdext::cast(c, out);
    return out;
}

void runCases(BaseStyleTest& test, const std::vector<StyleCase>& cases, const std::function<void(const std::string&)>& apply,
              const std::function<UIWidgetPtr()>& fresh)
{
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style);
        // The new widget has to exist before apply() runs, because apply() styles the fixture's
        // current widget and fresh() is what replaces it. The pointer kept here is the same
        // widget, so the read sees the style just applied.
        const UIWidgetPtr w = fresh();
        apply(c.style);
        EXPECT_EQ(c.read(*w), c.expected);
    }
    (void)test;
}

} // namespace

// The macro is variadic because the preprocessor splits its arguments at commas inside braces;
// __VA_ARGS__ puts the table back together. The second lambda destroys the old widget and makes a
// new "w", so no row inherits state from the row before it.
#define CASES(...) runCases(*this, __VA_ARGS__, [&](const std::string& s) { apply(s); }, [&] { \
    widget->destroy(); widget = make("w", parent); return widget; })

// Keys apply in document order, so the later "y: 7" overrides the 2 from "rect". Fractional pixels
// round to the nearest whole one, 12.5px to 13. A size pair is width then height, which is why
// min-size "3 4" reads back a minimum height of 4.
TEST_F(BaseStyleTest, Geometry)
{
    CASES({
        {"x: 10\ny: 20", [](UIWidget& w) { return str(w.getRect()); }, "10 20 0 0"},
        {"rect: 1 2 30 40\ny: 7", [](UIWidget& w) { return str(w.getRect()); }, "1 7 30 40"},
        {"pos: 5 6\nsize: 50 60", [](UIWidget& w) { return str(w.getRect()); }, "5 6 50 60"},
        {"min-width: 12.5px", [](UIWidget& w) { return str(w.getMinWidth()); }, "13"},
        {"max-height: 7", [](UIWidget& w) { return str(w.getMaxHeight()); }, "7"},
        {"min-size: 3 4\nmax-size: 30 40", [](UIWidget& w) { return fmt::format("{} {}", w.getMinHeight(), w.getMaxWidth()); }, "4 30"},
        {"fixed-size: true\nclipping: true", [](UIWidget& w) { return str(w.isFixedSize() && w.isClipping()); }, "true"},
    });
}

// pointer-events and phantom write the same flag, "none" meaning phantom. An unknown auto-focus
// word is no error and gives policy 0, whereas a word that is no boolean makes a key such as
// "enabled" fail.
TEST_F(BaseStyleTest, States)
{
    CASES({
        {"enabled: false", [](UIWidget& w) { return str(w.isEnabled()); }, "false"},
        {"visible: false", [](UIWidget& w) { return str(w.isVisible()); }, "false"},
        {"visibility: collapse", [](UIWidget& w) { return str(w.isVisible()); }, "false"},
        {"visibility: visible", [](UIWidget& w) { return str(w.isVisible()); }, "true"},
        {"checked: true", [](UIWidget& w) { return str(w.isChecked()); }, "true"},
        {"on: true", [](UIWidget& w) { return str(w.isOn()); }, "true"},
        {"draggable: true", [](UIWidget& w) { return str(w.isDraggable()); }, "true"},
        {"focusable: false", [](UIWidget& w) { return str(w.isFocusable()); }, "false"},
        {"phantom: true", [](UIWidget& w) { return str(w.isPhantom()); }, "true"},
        {"pointer-events: none", [](UIWidget& w) { return str(w.isPhantom()); }, "true"},
        {"pointer-events: auto", [](UIWidget& w) { return str(w.isPhantom()); }, "false"},
        {"auto-focus: first", [](UIWidget& w) { return str(int(w.getAutoFocusPolicy())); }, "1"},
        {"auto-focus: sideways", [](UIWidget& w) { return str(int(w.getAutoFocusPolicy())); }, "0"},
    });
}

// Offsets print as unit code and value: 0 auto, 2 pixels, 3 em, 4 percent. Case and trailing
// blanks do not matter, and the value is rounded, so "1.5EM " reads as 2 em. Scroll turns clipping
// on and auto does not. An unknown overflow word falls back to 0.
TEST_F(BaseStyleTest, CssOffsetsAndWords)
{
    CASES({
        {"top: 10px", [](UIWidget& w) { auto e = w.getCssBox().top; return fmt::format("{} {}", int(e.unit), e.value); }, "2 10"},
        {"left: 50%", [](UIWidget& w) { auto e = w.getCssBox().left; return fmt::format("{} {}", int(e.unit), e.value); }, "4 50"},
        {"right: 1.5EM ", [](UIWidget& w) { auto e = w.getCssBox().right; return fmt::format("{} {}", int(e.unit), e.value); }, "3 2"},
        {"bottom: auto", [](UIWidget& w) { return str(int(w.getCssBox().bottom.unit)); }, "0"},
        {"display: flex", [](UIWidget& w) { return str(int(w.getDisplay())); }, "4"},
        {"display: INLINE-BLOCK", [](UIWidget& w) { return str(int(w.getDisplay())); }, "3"},
        {"display: inherit", [](UIWidget& w) { return str(int(w.getDisplay())); }, "21"},
        {"overflow: scroll", [](UIWidget& w) { return fmt::format("{} {}", int(w.getOverflow()), str(w.isClipping())); }, "2 true"},
        {"overflow: auto", [](UIWidget& w) { return fmt::format("{} {}", int(w.getOverflow()), str(w.isClipping())); }, "3 false"},
        {"overflow: weird", [](UIWidget& w) { return str(int(w.getOverflow())); }, "0"},
        {"position: Absolute", [](UIWidget& w) { return str(int(w.getPositionType())); }, "1"},
        {"position: fixed", [](UIWidget& w) { return str(int(w.getPositionType())); }, "0"},
        {"float: inline-end", [](UIWidget& w) { return str(int(w.getFloat())); }, "4"},
        {"clear: both", [](UIWidget& w) { return str(int(w.getCssBox().clear)); }, "3"},
        {"justify-items: flex-end", [](UIWidget& w) { return str(int(w.getJustifyItems())); }, "3"},
        {"justify-items: Center", [](UIWidget& w) { return str(int(w.getJustifyItems())); }, "0"},
    });
}

TEST_F(BaseStyleTest, Flex)
{
    // Prints grow, shrink, basis unit and basis, the unit being 0 auto, 1 pixels, 2 percent or 3
    // content. An untouched item reads "0 1 0 0", as the unreadable calc() row shows. Plain
    // numbers imply a basis of 0 pixels, so "2" gives "2 1 1 0"; a lone length such as 10px sets
    // just the basis.
    auto flex = [](UIWidget& w) {
        const auto& f = w.getCssBox().flexItem;
        return fmt::format("{} {} {} {}", f.grow, f.shrink, int(f.basisUnit), f.basis);
    };
    // Prints direction, wrap, justify-content, align-items, align-content, row gap and column gap.
    // A single gap value fills both gaps; of two, the first is the row gap. "normal" and negative
    // lengths give 0, and fractions round, so 6.5px becomes 7 and 4.5 becomes 5.
    auto container = [](UIWidget& w) {
        const auto& c = w.getCssBox().flexContainer;
        return fmt::format("{} {} {} {} {} {} {}", c.direction, c.wrap, c.justifyContent, c.alignItems, c.alignContent, c.rowGap, c.columnGap);
    };
    CASES({
        {"flex: auto", flex, "1 1 0 0"},
        {"flex: none", flex, "0 0 0 0"},
        {"flex: 2 3", flex, "2 3 1 0"},
        {"flex: 1 50%", flex, "1 1 2 50"},
        {"flex: 2", flex, "2 1 1 0"},
        {"flex: 1 1 auto", flex, "1 1 0 0"},
        {"flex: 10px", flex, "0 1 1 10"},
        {"flex-grow: -2\nflex-shrink: 0.5\nflex-basis: content", flex, "0 0.5 3 0"},
        {"flex-basis: 12.5PX", flex, "0 1 1 12.5"},
        {"flex-basis: calc(1px)", flex, "0 1 0 0"},
        {"flex-direction: column-reverse\nflex-wrap: wrap\njustify-content: space-evenly\nalign-items: bottom\nalign-content: space-around",
         container, "3 1 5 2 5 0 0"},
        {"flex-flow: column wrap-reverse", container, "2 2 0 0 0 0 0"},
        {"flex-flow: row-reverse nowrap bogus row", container, "0 0 0 0 0 0 0"},
        {"gap: 8px", container, "0 0 0 0 0 8 8"},
        {"gap: 10px 20px", container, "0 0 0 0 0 10 20"},
        {"gap: 4\t6.5px", container, "0 0 0 0 0 4 7"},
        {"gap: normal -2", container, "0 0 0 0 0 0 0"},
        {"gap: -3\nrow-gap: normal\ncolumn-gap: 4.5", container, "0 0 0 0 0 0 5"},
        {"order: 3\nalign-self: baseline", [](UIWidget& w) {
             const auto& f = w.getCssBox().flexItem;
             return fmt::format("{} {}", f.order, f.alignSelf);
         }, "3 5"},
        {"align-self: whatever", [](UIWidget& w) { return str(int(w.getCssBox().flexItem.alignSelf)); }, "1"},
    });
}

TEST_F(BaseStyleTest, MarginsAndPaddings)
{
    // Both lambdas print top, right, bottom, left; here four digits follow that mark the auto
    // sides in the same order. "auto 10" therefore reads "0 10 0 10 1010": an auto side stores 0
    // and sets its mark.
    auto margins = [](UIWidget& w) {
        return fmt::format("{} {} {} {} {}{}{}{}", w.getMarginTop(), w.getMarginRight(), w.getMarginBottom(), w.getMarginLeft(),
                           int(w.isAutoMarginTop()), int(w.isAutoMarginRight()), int(w.isAutoMarginBottom()), int(w.isAutoMarginLeft()));
    };
    auto paddings = [](UIWidget& w) {
        return fmt::format("{} {} {} {}", w.getPaddingTop(), w.getPaddingRight(), w.getPaddingBottom(), w.getPaddingLeft());
    };
    // Two, three and four words spread over the sides as in CSS, so "1 2 3" takes its left from
    // the right. The two keys differ on a fifth word: margin uses the first four and drops the
    // rest, while padding applies nothing at all.
    CASES({
        {"margin: 1 2 3", margins, "1 2 3 2 0000"},
        {"margin: 4", margins, "4 4 4 4 0000"},
        {"margin: 1 2 3 4 5", margins, "1 2 3 4 0000"},
        {"margin: auto 10", margins, "0 10 0 10 1010"},
        {"margin-left: AUTO \nmargin-top: 2.5px", margins, "3 0 0 0 0001"},
        {"padding: 1 2 3 4", paddings, "1 2 3 4"},
        {"padding: 3", paddings, "3 3 3 3"},
        {"padding: 1 2 3", paddings, "1 2 3 2"},
        {"padding: 5 6", paddings, "5 6 5 6"},
        {"padding: 1 2 3 4 5", paddings, "0 0 0 0"},
        {"padding-left: 7px\npadding-top: 1", paddings, "1 0 0 7"},
    });
}

TEST_F(BaseStyleTest, MarginValueClearsTheAutoMark)
{
    apply("margin: auto");
    EXPECT_TRUE(widget->isAutoMarginTop() && widget->isAutoMarginLeft());
    // A plain value clears the mark of its own side and no other, so the bottom is still auto
    // after top and left received numbers.
    apply("margin-top: 6\nmargin-left: 2");
    EXPECT_FALSE(widget->isAutoMarginTop() || widget->isAutoMarginLeft());
    EXPECT_TRUE(widget->isAutoMarginBottom());
    EXPECT_EQ(widget->getMarginTop(), 6);
}

// Each side lays the parent out once, its setter or its auto mark; storing
// the 0 of an auto side is no pass of its own.
TEST_F(BaseStyleTest, EachMarginSideLaysTheParentOutOnce)
{
    expose("p", parent);
    run("p.onLayoutUpdate = function() calls[#calls+1] = 'pass' end");
    // before is the margin on every side when the style arrives, and passes is how often the
    // parent must be laid out. A shorthand touches four sides and so costs 4, even where some of
    // them turn auto.
    struct Row { const char* style; int before; int passes; };
    const Row rows[] = {
        {"margin-left: auto", 0, 1},
        {"margin-left: auto", 7, 1},
        {"margin-top: auto", 7, 1},
        {"margin-right: 3", 0, 1},
        {"margin: auto 10", 0, 4},
        {"margin: auto", 5, 4},
        {"margin-top: 4\nmargin-left: auto\nmargin-right: 3", 2, 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.style);
        // The rows share one widget, so each starts by putting all four sides at a known value.
        // That can lay the parent out too, which is why the calls are cleared after it and before
        // the style.
        widget->setMargin(row.before);
        clearCalls();
        apply(row.style);
        EXPECT_EQ(callCount(), row.passes);
    }
    // The auto side ends at 0 whatever it held.
    EXPECT_EQ(widget->getMarginLeft(), 0);
    EXPECT_TRUE(widget->isAutoMarginLeft());
    // The parent's layout is left enabled.
    EXPECT_FALSE(parent->getLayout()->isUpdateDisabled());
}

// Tags one letter, one case or one suffix away from a key apply nothing.
TEST_F(BaseStyleTest, NearMissTagsApplyNothing)
{
    const char* const tags[] = {"Margin-top", "margin-to", "margin-topp", "margin_top", "margin-top ", " margin-top",
                                "margin-tops", "argin-top", "mmargin-top", "MARGIN-TOP", "margin-top-"};
    for (const char* tag : tags) {
        SCOPED_TRACE(tag);
        // The nodes are built by hand so that blanks at either end of a tag and odd capitals reach
        // the key lookup exactly as listed.
        const auto style = QVMLNode::create();
        style->addChild(QVMLNode::create(tag, "9"));
        EXPECT_NO_THROW(widget->parseBaseStyle(style));
        EXPECT_EQ(widget->getMarginTop(), 0);
    }
    // Counter-check: the same construction with the exact tag does set the margin to 9, so the
    // zeros above come from the lookup and not from the way the nodes are made.
    const auto real = QVMLNode::create();
    real->addChild(QVMLNode::create("margin-top", "9"));
    widget->parseBaseStyle(real);
    EXPECT_EQ(widget->getMarginTop(), 9);
    // These go through the parser and share a beginning with real keys. Unknown tags are skipped
    // without an error, which is why the message is empty and opacity and position keep their
    // defaults.
    EXPECT_EQ(failure("colour: red\nopacityx: 0.5\nx-: 3\npos-: 1 2\nicon-offset-z: 4"), "");
    EXPECT_EQ(widget->getOpacity(), 1.0f);
    EXPECT_EQ(widget->getPosition(), Point(0, 0));
}

TEST_F(BaseStyleTest, Layout)
{
    // Asks the layout for its kind through its type queries. "none" means the widget has no
    // layout, and "?" one that answers to none of the four kinds, so a wrong result still shows up
    // readably in the failure text.
    auto type = [](UIWidget& w) {
        const auto& l = w.getLayout();
        return std::string(!l ? "none" : l->isUIHorizontalLayout() ? "h" : l->isUIVerticalLayout() ? "v" : l->isUIGridLayout() ? "grid"
                                       : l->isUIAnchorLayout()  ? "anchor" : "?");
    };
    CASES({
        {"layout: horizontalBox", type, "h"},
        {"layout: verticalBox", type, "v"},
        {"layout:\n  type: grid\n  cell-size: 10 10", type, "grid"},
        {"layout: anchor", type, "anchor"},
    });
    EXPECT_THAT(failure("layout: circle"), testing::HasSubstr("cannot determine layout type"));
}

TEST_F(BaseStyleTest, LayoutNodeConfiguresTheNewLayout)
{
    // With child nodes the kind comes from "type", and the remaining children are handed to the
    // new layout. align-right is checked on the layout object itself, after the ASSERT has ruled
    // out a failed cast.
    apply("layout:\n  type: horizontalBox\n  align-right: true");
    auto layout = std::dynamic_pointer_cast<UIHorizontalLayout>(widget->getLayout());
    ASSERT_TRUE(layout);
    EXPECT_TRUE(layout->isAlignRight());
}

TEST_F(BaseStyleTest, Anchors)
{
    make("other", parent);
    apply("anchors.left: other.right\nanchors.top: parent.top");
    // getAnchorType() returns the edge hooked to, not the widget's own: the left edge answers
    // AnchorRight because it hangs on other.right. The word "none" takes the anchor off again.
    EXPECT_EQ(widget->getAnchorType(Fw::AnchorLeft), Fw::AnchorRight);
    EXPECT_EQ(widget->getAnchorType(Fw::AnchorTop), Fw::AnchorTop);
    apply("anchors.left: none");
    EXPECT_EQ(widget->getAnchorType(Fw::AnchorLeft), Fw::AnchorNone);

    // A target needs exactly one dot between id and edge, so no dot and two dots fail with the
    // same message. The two checks after it tell a bad edge in the key from a bad edge in the
    // value.
    EXPECT_THAT(failure("anchors.left: other"), testing::HasSubstr("invalid anchor description"));
    EXPECT_THAT(failure("anchors.left: a.b.c"), testing::HasSubstr("invalid anchor description"));
    EXPECT_THAT(failure("anchors.sideways: other.right"), testing::HasSubstr("invalid anchor edge"));
    EXPECT_THAT(failure("anchors.left: other.middle"), testing::HasSubstr("invalid anchor target edge"));

    // The error is caught here by hand because failure() styles the fixture's widget, which has a
    // parent. This one has none, so even the word "parent" has nothing to stand for.
    const UIWidgetPtr orphan = make("orphan");
    EXPECT_THAT([&] {
        try {
            orphan->parseBaseStyle(styleOf("anchors.fill: parent"));
        } catch (const stdext::exception& e) {
            return std::string(e.what());
        }
        return std::string();
    }(), testing::HasSubstr("cannot create anchor, there is no parent widget!"));

    // After the first application an anchor key on an orphan is ignored.
    orphan->setFlag(WidgetProp::firstOnStyle, false);
    EXPECT_NO_THROW(orphan->parseBaseStyle(styleOf("anchors.fill: parent")));

    // Having a parent is not enough: a vertical box places its children itself, so an anchor key
    // on one of them throws.
    const UIWidgetPtr boxed = make("boxed", root);
    boxed->parseBaseStyle(styleOf("layout: verticalBox"));
    const UIWidgetPtr inBox = make("inBox", boxed);
    EXPECT_THROW(inBox->parseBaseStyle(styleOf("anchors.centerIn: parent")), QVMLException);
}

TEST_F(BaseStyleTest, Events)
{
    // The value is a list of words, each turned into a listener. An unknown word is passed over
    // without an error and does not stop the known one beside it.
    apply("events: text-hover bogus");
    EXPECT_TRUE(widget->hasEventListener(Fw::EventTextHover));
    EXPECT_FALSE(widget->hasEventListener(Fw::EventTextClick));
    apply("events: text-click");
    EXPECT_TRUE(widget->hasEventListener(Fw::EventTextClick));
}

TEST_F(BaseStyleTest, FailingValueStopsThePassAtThatChild)
{
    // The keys are taken one after the other and nothing is rolled back. x is set, the two unknown
    // tags are skipped, "high" is no number and throws, and margin-top, which stands after it, is
    // not reached and stays 0.
    const std::string message = failure("x: 4\nunknown-key: whatever\nopacity-ish: 3\ny: high\nmargin-top: 9");
    // The children keep their document order.
    ASSERT_EQ(styleOf("x: 4\ny: high\nmargin-top: 9")->children().at(1)->tag(), "y");
    EXPECT_THAT(message, testing::HasSubstr("failed to cast node value 'high' to type"));
    EXPECT_EQ(widget->getX(), 4);
    EXPECT_EQ(widget->getMarginTop(), 0);

    EXPECT_THAT(failure("display: sideways"), testing::HasSubstr("Invalid display value 'sideways'"));
    EXPECT_THAT(failure("enabled: yes"), testing::HasSubstr("failed to cast node value 'yes'"));
    EXPECT_EQ(failure("no-such-key: 1\nanother: two words"), "");
}

TEST_F(BaseStyleTest, LuaFields)
{
    expose("w", widget);
    run("compiled = 0; evaluated = 0");
    // An @ tag compiles its text into a function stored under the name, without running it. An &
    // tag evaluates its text and stores the result. The counters live in Lua so that the script
    // shows how often each happened.
    const auto style = styleOf("@onThing: |\n  compiled = compiled + 1\n"
                               "&answer: (function() evaluated = evaluated + 1; return 6 * 7 end)()\n"
                               "&tint: \"  #ff0000 \"");
    widget->parseBaseStyle(style);
    EXPECT_EQ(eval("type(w.onThing)"), "function");
    EXPECT_EQ(eval("w.answer"), "42");
    // A value that starts with # after trimming is stored as text. As Lua source it would be the
    // length operator applied to a global named ff0000.
    EXPECT_EQ(eval("w.tint"), "#ff0000");
    EXPECT_EQ(eval("type(w.tint)"), "string");

    // With the first-style flag cleared, the @ field is not filled in again and stays nil. The &
    // field is evaluated on every application, so its counter reaches 2.
    run("w.onThing = nil");
    widget->setFlag(WidgetProp::firstOnStyle, false);
    widget->parseBaseStyle(style);
    EXPECT_EQ(eval("tostring(w.onThing)"), "nil");
    EXPECT_EQ(eval("evaluated"), "2");

    // The flag has to be up again, otherwise the @ tag would be skipped and its syntax error would
    // not surface. The message must name the tag as well as carry Lua's own text.
    widget->setFlag(WidgetProp::firstOnStyle, true);
    const std::string error = failure("@broken: return +");
    EXPECT_THAT(error, testing::HasSubstr("[@broken]"));
    EXPECT_THAT(error, testing::HasSubstr("unexpected symbol")); // the compiler's own words
}

TEST_F(BaseStyleTest, BackgroundIconAndLook)
{
    // One offset axis moves just that edge and the far edge stays: a rectangle at 10 with height
    // 20 ends at 29, so offset-y 5 gives the height 29 - 5 + 1 = 25. The two-value offset moves
    // the whole rectangle and keeps its size, as "1 2 20 20" shows.
    auto bg = [](UIWidget& w) { return str(w.getBackgroundRect()); };
    // The offset is a point of its own, added where the icon is drawn.
    auto icon = [](UIWidget& w) {
        return str(w.getIconRect()) + fmt::format(" @ {} {}", w.getIconOffset().x, w.getIconOffset().y);
    };
    // One row takes its expected text from a temporary string's c_str(). That works because the
    // temporary lives until the end of this whole statement; moving the table into a variable
    // would leave the pointer dangling.
    CASES({
        {"background-rect: 10 10 20 20\nbackground-offset-y: 5", bg, "10 5 20 25"},
        {"background-rect: 10 10 20 20\nbackground-offset-x: 5", bg, "5 10 25 20"},
        {"background-rect: 10 10 20 20\nbackground-offset: 1 2", bg, "1 2 20 20"},
        {"background-offset: 3 4\nbackground-width: 8\nbackground-height: 9", bg, "3 4 8 9"},
        {"background-offset: 3 4\nbackground-size: 6 7", bg, "3 4 6 7"},
        {"background: #ff000080", [](UIWidget& w) { return str(w.getBackgroundColor()); }, str(Color(std::string_view("#ff000080"))).c_str()},
        {"background-color: red", [](UIWidget& w) { return str(w.getBackgroundColor() == Color::red); }, "true"},
        {"icon-rect: 1 2 3 4\nicon-offset-y: 0", icon, "1 2 3 4 @ 0 0"},
        {"icon-offset: 5 6\nicon-size: 7 8", icon, "0 0 7 8 @ 5 6"},
        {"icon-width: 4\nicon-height: 2\nicon-offset-x: 1", icon, "0 0 4 2 @ 1 0"},
        {"icon-clip: 1 1 2 2", [](UIWidget& w) { return str(w.getIconClip()); }, "1 1 2 2"},
        {"icon-align: center", [](UIWidget& w) { return str(int(w.getIconAlign())); }, "48"},
        {"icon-color: green", [](UIWidget& w) { return str(w.getIconColor() == Color::green); }, "true"},
        {"color: red", [](UIWidget& w) { return str(w.getColor() == Color::red); }, "true"},
        {"opacity: 1.5", [](UIWidget& w) { return str(w.getOpacity()); }, "1"},
        {"opacity: 0.25\nrotation: 90", [](UIWidget& w) { return str(w.getOpacity()) + " " + str(w.getRotation()); }, "0.25 90"},
    });
    EXPECT_THAT(failure("opacity: half"), testing::HasSubstr("failed to cast node value 'half'"));
    EXPECT_THAT(failure("color: notacolour"), testing::HasSubstr("failed to cast node value 'notacolour'"));
}

TEST_F(BaseStyleTest, Border)
{
    auto widths = [](UIWidget& w) {
        return fmt::format("{} {} {} {}", w.getBorderTopWidth(), w.getBorderRightWidth(), w.getBorderBottomWidth(), w.getBorderLeftWidth());
    };
    auto allRed = [](UIWidget& w) {
        return str(w.getBorderTopColor() == Color::red && w.getBorderRightColor() == Color::red &&
                   w.getBorderBottomColor() == Color::red && w.getBorderLeftColor() == Color::red);
    };
    // The shorthand takes width, style and colour in any order, and there "thin" and "thick" stand
    // for widths, thick being 3. The border-width key reads numbers and not these words. A side
    // may be named before or after the word "width".
    CASES({
        {"border: 2px solid red", widths, "2 2 2 2"},
        {"border: 2px solid red", allRed, "true"},
        {"border: red dashed thick", widths, "3 3 3 3"},
        {"border: red thin", allRed, "true"},
        {"border-width: 3\nborder-top-width: 1\nborder-width-left: 2.5px", widths, "1 3 3 3"},
        {"border-right-width: 4\nborder-width-bottom: 5", widths, "0 4 5 0"},
        {"border-width: thick", widths, "0 0 0 0"},
        {"border-color: red", allRed, "true"},
        {"border-color-top: red\nborder-color-left: green", [](UIWidget& w) {
             return str(w.getBorderTopColor() == Color::red && w.getBorderLeftColor() == Color::green);
         }, "true"},
    });
    // A visible border goes on first, so that the reset has something to undo. "none" and
    // "hidden", in either case, bring the widths to 0 and the colours to fully transparent.
    apply("border: 2 red");
    apply("border: none");
    EXPECT_EQ(widths(*widget), "0 0 0 0");
    EXPECT_TRUE(widget->getBorderLeftColor() == Color::alpha && widget->getBorderTopColor() == Color::alpha);
    apply("border: 2 red");
    apply("border: HIDDEN");
    EXPECT_EQ(widths(*widget), "0 0 0 0");

    // A shorthand that draws something needs both a width and a colour. "solid" has neither and
    // "2px solid" lacks the colour, so both fail with the same message.
    EXPECT_THAT(failure("border: solid"), testing::HasSubstr("border param must include width and color"));
    EXPECT_THAT(failure("border: 2px solid"), testing::HasSubstr("border param must include width and color"));
}

TEST_F(BaseStyleTest, HtmlBoundWidget)
{
    widget->setHtmlNode(std::make_shared<HtmlNode>());
    widget->resize(10, 10);
    // Rotation still applies to a widget bound to an HTML node, while size, opacity and x are
    // passed over without an error. The widget keeps the 10 by 10 it was given above.
    apply("rotation: 5\nsize: 50 60\nopacity: 0.25\nx: 9");
    EXPECT_EQ(widget->getRotation(), 5.0f);
    EXPECT_EQ(widget->getOpacity(), 1.0f);
    EXPECT_EQ(str(widget->getRect()), "0 0 10 10");

    // Without an HTML node the same style applies whole.
    const UIWidgetPtr plain = make("plain", parent);
    plain->parseBaseStyle(styleOf("rotation: 5\nsize: 50 60\nopacity: 0.25\nx: 9"));
    EXPECT_EQ(plain->getOpacity(), 0.25f);
    EXPECT_EQ(str(plain->getRect()), "9 0 50 60");
}

TEST_F(BaseStyleTest, DrawOrdersKeepTheLowByteCappedAtFour)
{
    // The number is first cut to its low byte, then limited to 4. So -1 becomes 255 and then 4,
    // 258 becomes 2, and 256 wraps to 0 instead of ending at the cap.
    const struct
    {
        const char* value;
        int expected;
    } cases[] = {{"7", 4}, {"-1", 4}, {"258", 2}, {"256", 0}, {"3", 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const std::string v = c.value;
        apply("background-draw-order: " + v + "\nborder-draw-order: " + v + "\nicon-draw-order: " + v +
              "\nimage-draw-order: " + v + "\ntext-draw-order: " + v);
        EXPECT_EQ(widget->getBackgroundDrawOrder(), c.expected);
        EXPECT_EQ(widget->getBorderDrawOrder(), c.expected);
        EXPECT_EQ(widget->getIconDrawOrder(), c.expected);
        EXPECT_EQ(widget->getImageDrawOrder(), c.expected);
        EXPECT_EQ(widget->getTextDrawOrder(), c.expected);
    }
}

// "inherit-text" on widgets bound to parsed HTML nodes, with a document
// stored by the HTML manager under the module "mod".
TEST_F(BaseStyleTest, InheritText)
{
    dvtest::TempDir work("inherittext");
    // The document lies under modules/mod below the search path, where load() finds it by module
    // and file name. The id it returns is what ties a widget to the module later, and 0 stands for
    // no document.
    dvtest::writeFile(work.path() / "modules" / "mod" / "doc.html", "<html></html>");
    g_resources.init(nullptr);
    ASSERT_TRUE(g_resources.addSearchPath(work.path().string()));
    const uint32_t document = g_html.load("mod", "doc.html", parent);
    ASSERT_NE(document, 0u);
    // The hook is expected when the markup holds a {{...}} expression and the widget has a
    // document. In the other "true" rows the text is still taken over, with the braces stripped,
    // and the children are removed. With "false" the child stays and the text remains empty.
    const struct
    {
        const char* html;
        bool withDocument;
        const char* style;
        const char* hook; // what __applyOrBindHtmlAttribute got, empty when not called
        const char* text;
        bool childrenGone;
    } cases[] = {
        {"<div>{{name}} here</div>", true, "inherit-text: true", "*text|name here|false|mod|<div>{{name}} here</div>",
         "name here", true},
        {"<div>plain <b>bold</b></div>", true, "inherit-text: true", "", "plain bold", true},
        {"<div>{{name}}</div>", false, "inherit-text: true", "", "name", true},
        {"<div>{{name}}</div>", true, "inherit-text: false", "", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.html);
        widget->destroy();
        widget = make("w", parent);
        // Gives the widget a child, so that its removal, or its survival in the "false" row, can
        // be seen in the child count.
        make("kid", widget);
        const HtmlNodePtr root = parseHtml(c.html);
        widget->setHtmlNode(root->getChildren().front());
        widget->setHtmlDocumentId(c.withDocument ? document : 0);
        expose("w", widget);
        // The colon adds self as a hidden first parameter, so it is not part of the recorded
        // arguments. They are turned into text and joined with "|": the attribute, the expression,
        // a boolean, the module and the node's markup.
        run(R"(calls = {}
            function w:__applyOrBindHtmlAttribute(...)
                local parts = {}
                for _, v in ipairs({...}) do parts[#parts + 1] = tostring(v) end
                table.insert(calls, table.concat(parts, '|'))
            end)");
        apply(c.style);
        EXPECT_EQ(calls(), c.hook);
        EXPECT_EQ(widget->getText(), c.text);
        EXPECT_EQ(widget->getChildCount() == 0, c.childrenGone);
    }

    // Off HTML the value is not read; a hook that destroys the widget ends the pass.
    const UIWidgetPtr plain = make("plain", parent);
    // "maybe" is no boolean and would fail if it were read. No error, and an opacity of 0.5 set by
    // the key after it, show that the key is passed over and the pass goes on.
    plain->parseBaseStyle(styleOf("inherit-text: maybe\nopacity: 0.5"));
    EXPECT_EQ(plain->getOpacity(), 0.5f);
    widget->setHtmlNode(parseHtml("<div>{{x}}</div>")->getChildren().front());
    widget->setHtmlDocumentId(document);
    // Gives Lua a way to destroy the widget from inside its own hook, while the style that called
    // the hook is still being applied.
    g_lua.bindGlobalFunction("destroyWidget", [](const UIWidgetPtr& w) { w->destroy(); });
    run("function w:__applyOrBindHtmlAttribute() destroyWidget(self) end");
    apply("inherit-text: true\nopacity: 0.5");
    EXPECT_TRUE(widget->isDestroyed());
    EXPECT_EQ(widget->getOpacity(), 1.0f);
    // Both managers are globals shared with other tests, so they are shut down here, before the
    // temporary directory goes away at the end of the scope.
    g_html.terminate();
    g_resources.terminate();
}

TEST(FlexWords, Readers)
{
    // These readers work on text alone and need no widget. They trim, ignore case and answer with
    // a code. An unknown word gives 0 in most of them, but 1 for align-self, whose 0 already means
    // "auto".
    EXPECT_EQ(parseFlexDirection(" Column "), 2);
    EXPECT_EQ(parseFlexDirection("diagonal"), 0);
    EXPECT_EQ(parseFlexWrap("WRAP-REVERSE"), 2);
    EXPECT_EQ(parseJustifyContent("right"), 1);
    EXPECT_EQ(parseJustifyContent("space-around"), 4);
    EXPECT_EQ(parseAlignItems("top"), 1);
    EXPECT_EQ(parseAlignItems("baseline"), 4);
    EXPECT_EQ(parseAlignContent("space-evenly"), 6);
    EXPECT_EQ(parseAlignContent("nope"), 0);
    EXPECT_EQ(parseAlignSelf("auto"), 0);
    EXPECT_EQ(parseAlignSelf("end"), 3);
    EXPECT_EQ(parseGapLength(" NORMAL "), 0);
    // Gap lengths round to whole pixels, 12.5 to 13, whereas a basis keeps its fraction, as 33.5%
    // shows. A basis without a unit counts as pixels, and one that ends in % but holds no number
    // falls back to auto.
    EXPECT_EQ(parseGapLength("12.5px"), 13);
    EXPECT_EQ(parseGapLength("7"), 7);
    const FlexBasis pct = parseFlexBasis(" 33.5% ");
    EXPECT_EQ(pct.unit, FlexBasisUnit::Percent);
    EXPECT_FLOAT_EQ(pct.value, 33.5f);
    EXPECT_EQ(parseFlexBasis("40").unit, FlexBasisUnit::Pixels);
    EXPECT_EQ(parseFlexBasis("Content").unit, FlexBasisUnit::Content);
    EXPECT_EQ(parseFlexBasis("abc%").unit, FlexBasisUnit::Auto);
    // Long blanks around a word, and long texts that start or end with one.
    const std::string blanks(40, ' '), tabs(40, '\t'), longText(30, 'x');
    EXPECT_EQ(parseFlexDirection(blanks + "Column" + tabs), 2);
    EXPECT_EQ(parseFlexWrap(tabs + "wrap"), 1);
    EXPECT_EQ(parseAlignSelf(blanks + "AUTO" + blanks), 0);
    // The whole trimmed text has to be the word; starting or ending with it is not enough. Either
    // way the result is the code for unknown words, 1 here and 0 for the two readers below.
    EXPECT_EQ(parseAlignSelf("auto" + longText), 1);
    EXPECT_EQ(parseAlignSelf(longText + "auto"), 1);
    EXPECT_EQ(parseJustifyContent("space-between" + longText), 0);
    EXPECT_EQ(parseAlignItems(blanks + "center" + longText), 0);
    EXPECT_EQ(parseGapLength(blanks + "Normal" + tabs), 0);
    EXPECT_EQ(parseGapLength(blanks + "12px" + tabs), 12);
}

// Flex grow and order read a plain decimal number as the number reader
// does: whole numbers of every length, signs, fractions.
TEST_F(BaseStyleTest, PlainDecimalsReadAsTheNumberReader)
{
    for (const char* text : {"0", "1", "7", "+3", "-0", "-5", "1234567", "12345678", "16777217",
                             "2.5", "0.1", "-1.75", "+0.5", "3.", "007", "0000000000001"}) {
        SCOPED_TRACE(text);
        std::string_view digits(text);
        // std::from_chars takes a leading minus but no plus, so the sign is cut off before the
        // reference value is computed. The key itself is given the text with its plus.
        if (digits.front() == '+')
            digits.remove_prefix(1);
        float expected = 0;
        ASSERT_EQ(std::from_chars(digits.data(), digits.data() + digits.size(), expected).ec, std::errc{});
        const auto style = QVMLNode::create();
        style->addChild(QVMLNode::create("flex-grow", text));
        style->addChild(QVMLNode::create("order", text));
        widget->parseBaseStyle(style);
        // Grow does not go below 0, so "-5" gives 0. Order drops the fraction towards zero, -1.75
        // to -1. The order passes through a float, so 16777217, which a float cannot hold, is
        // expected as 16777216.
        EXPECT_EQ(widget->getCssBox().flexItem.grow, std::max(expected, 0.0f));
        EXPECT_EQ(widget->getCssBox().flexItem.order, static_cast<int>(expected));
    }
}

// An order past the int range stops at its limits, as the integer cast
// does (it was an undefined conversion of the float read first).
TEST_F(BaseStyleTest, OrderBeyondTheIntRangeSaturates)
{
    // 2147483520 is the largest float below 2^31, so it must come through unchanged, while
    // 2147483648 is one past the int maximum and is held at the limit. On the negative side
    // -2147483648 is itself the minimum.
    const struct { const char* text; int order; } rows[] = {
        {"123456789012", std::numeric_limits<int>::max()}, {"-123456789012", std::numeric_limits<int>::min()},
        {"2147483648", std::numeric_limits<int>::max()},   {"-2147483648", std::numeric_limits<int>::min()},
        {"2147483520", 2147483520},                        {"-2147483520.5", -2147483520},
        {"99999999999999999999999999999", std::numeric_limits<int>::max()},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        apply(std::string("order: ") + row.text);
        EXPECT_EQ(widget->getCssBox().flexItem.order, row.order);
        // The integer cast is given the digits up to the dot. Without a dot find() returns npos,
        // and substr() then takes the whole text, so one expression serves every row.
        EXPECT_EQ(stdext::unsafe_cast<int>(std::string_view(row.text).substr(0, std::string_view(row.text).find('.'))),
                  row.order)
            << "the integer cast agrees";
    }
}

// Every display word with its code, as written and in capitals.
TEST_F(BaseStyleTest, DisplayWordsAndTheirCodes)
{
    // The position in this list is the expected code, from 0 for "none" to 21 for "inherit". The
    // order has to match the enum, and the loop's start value has to follow when a word is added.
    const char* const words[] = {"none", "block", "inline", "inline-block", "flex", "inline-flex", "grid",
                                 "inline-grid", "table", "table-row-group", "table-header-group",
                                 "table-footer-group", "table-row", "table-cell", "table-column-group",
                                 "table-column", "table-caption", "list-item", "run-in", "contents", "initial",
                                 "inherit"};
    for (int code = 21; code >= 0; --code) {
        std::string upper = words[code];
        // std::toupper is undefined for negative values, and a plain char may be signed, hence the
        // cast to unsigned char first.
        for (char& c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        for (const std::string& text : {std::string(words[code]), upper}) {
            SCOPED_TRACE(text);
            apply("display: " + text);
            EXPECT_EQ(int(widget->getDisplay()), code);
        }
    }
    // Trimming works on the ends of the text and not inside it, so a blank in the middle makes it
    // a different word, and the message quotes it as written.
    EXPECT_THAT(failure("display: \"tab le\""), testing::HasSubstr("Invalid display value 'tab le'"));
}

// Word keys read their value trimmed and lower-cased, however long the
// blanks around it; a long text is no word.
TEST_F(BaseStyleTest, LongWordValues)
{
    const std::string blanks(30, ' '), longText(30, 'x');
    // Builds the node directly, so the 30 blanks around a word get to the key's own trimming
    // instead of being dropped by the parser.
    auto styled = [this](const std::string& tag, const std::string& value) {
        const auto style = QVMLNode::create();
        style->addChild(QVMLNode::create(tag, value));
        widget->parseBaseStyle(style);
    };
    styled("overflow", blanks + "SCROLL" + blanks);
    EXPECT_EQ(int(widget->getOverflow()), 2);
    styled("overflow", "hidden" + longText);
    EXPECT_EQ(int(widget->getOverflow()), 0);
    styled("display", blanks + "Inline-Flex" + blanks);
    EXPECT_EQ(int(widget->getDisplay()), 5);
    // The quotes are part of the stored value here, so they have to be decoded before the blanks
    // inside them can be trimmed. An order the other way round would leave the word with its
    // padding.
    styled("float", "\"" + blanks + "right\"");
    EXPECT_EQ(int(widget->getFloat()), 2);
    EXPECT_THAT(failure("display: table-column-group" + longText),
                testing::HasSubstr("Invalid display value 'table-column-group" + longText + "'"));
}

// A quoted value reads as its decoded text: the same key given the plain
// text leaves the widget in the same state.
TEST_F(BaseStyleTest, QuotedValuesReadAsTheirText)
{
    // Puts what these rows can change into one string. A quoted value that strayed into a
    // neighbouring property would then differ too, not just one that failed to set its own.
    auto state = [](UIWidget& w) {
        const auto& c = w.getCssBox().flexContainer;
        const auto& f = w.getCssBox().flexItem;
        return fmt::format("m{} {} {} {}{}{}{}{} p{} {} {} {} f{} {} {} {} c{} {} {} {} {} o{}", w.getMarginTop(),
                           w.getMarginRight(), w.getMarginBottom(), w.getMarginLeft(), int(w.isAutoMarginTop()),
                           int(w.isAutoMarginRight()), int(w.isAutoMarginBottom()), int(w.isAutoMarginLeft()),
                           w.getPaddingTop(), w.getPaddingRight(), w.getPaddingBottom(), w.getPaddingLeft(), f.grow,
                           f.shrink, int(f.basisUnit), f.basis, c.direction, c.wrap, c.justifyContent, c.alignItems,
                           c.rowGap, int(w.getOverflow()));
    };
    // Every row but the five-word padding, which applies nothing, changes the widget.
    const struct { const char* quoted; const char* plain; } rows[] = {
        {"padding: \"1 2\"", "padding: 1 2"},
        {"padding: \"1\\t2\\t3\"", "padding: 1 2 3"},
        {"padding: \"1 2 3 4 5\"", "padding: 1 2 3 4 5"},
        {"margin: \"auto 10\"", "margin: auto 10"},
        {"margin-top: \"7\"", "margin-top: 7"},
        {"margin-left: \" AUTO \"", "margin-left: auto"},
        {"flex: \"2 3\"", "flex: 2 3"},
        {"flex: \"1 1 auto\"", "flex: 1 1 auto"},
        {"flex-direction: \"Column\"", "flex-direction: column"},
        {"flex-wrap: \"\\twrap\"", "flex-wrap: wrap"},
        {"justify-content: \"space-between\"", "justify-content: space-between"},
        {"align-items: \"center\"", "align-items: center"},
        {"gap: \"8px\"", "gap: 8px"},
        {"overflow: \"SCROLL\\n\"", "overflow: scroll"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.quoted);
        // Plain and quoted texts each start on a new widget, so the second cannot pass by finding
        // what the first left behind.
        widget->destroy();
        widget = make("w", parent);
        apply(row.plain);
        const std::string expected = state(*widget);
        widget->destroy();
        widget = make("w", parent);
        // Guards against rows that prove nothing: the plain text has to change the default state,
        // or equal states would mean little. The comparison goes through string_view because two
        // char pointers would compare by address.
        if (std::string_view(row.plain) != "padding: 1 2 3 4 5") {
            ASSERT_NE(state(*widget), expected);
        }
        apply(row.quoted);
        EXPECT_EQ(state(*widget), expected);
    }
}

namespace {

// A tag with a value that it accepts, and a reader that reduces the touched property to one int.
// The value is picked so that applied differs from what an unstyled widget reads, which the test
// asserts before using the row.
struct KeyCase
{
    const char* tag;
    const char* value;
    std::function<int(const UIWidget&)> read; // 0 until the key applies
    int applied;
};

// Tags of every length from 1 to 21 bytes.
const KeyCase KeyCases[] = {
    {"x", "7", [](const UIWidget& w) { return w.getX(); }, 7},
    {"on", "true", [](const UIWidget& w) { return w.isOn() ? 1 : 0; }, 1},
    {"pos", "7 7", [](const UIWidget& w) { return w.getY(); }, 7},
    {"rect", "1 2 30 40", [](const UIWidget& w) { return w.getHeight(); }, 40},
    {"color", "#ff0000", [](const UIWidget& w) { return w.getColor().g() == 0 ? 1 : 0; }, 1},
    {"margin", "6", [](const UIWidget& w) { return w.getMarginLeft(); }, 6},
    {"min-width", "9", [](const UIWidget& w) { return w.getMinWidth(); }, 9},
    {"margin-top", "7", [](const UIWidget& w) { return w.getMarginTop(); }, 7},
    {"padding-left", "7", [](const UIWidget& w) { return w.getPaddingLeft(); }, 7},
    {"icon-offset-x", "7", [](const UIWidget& w) { return w.getIconOffset().x; }, 7},
    {"padding-bottom", "7", [](const UIWidget& w) { return w.getPaddingBottom(); }, 7},
    {"justify-content", "center", [](const UIWidget& w) { return int(w.getCssBox().flexContainer.justifyContent); }, 2},
    {"background-color", "#ff0000", [](const UIWidget& w) { return int(w.getBackgroundColor().r()); }, 255},
    {"border-draw-order", "3", [](const UIWidget& w) { return int(w.getBorderDrawOrder()); }, 3},
    {"border-width-bottom", "7", [](const UIWidget& w) { return w.getBorderBottomWidth(); }, 7},
    {"background-draw-order", "3", [](const UIWidget& w) { return int(w.getBackgroundDrawOrder()); }, 3},
};

} // namespace

// The real tag applies; a tag that differs from it in any one byte (first,
// middle or last eight bytes), or by one byte more or less, applies nothing.
TEST_F(BaseStyleTest, EveryByteOfTheTagDecides)
{
    // Makes a new widget for each tag tried, so a near miss cannot read the value that the real
    // tag set before it. The caller's expression keeps the returned pointer alive while the
    // property is read.
    auto applied = [this](const std::string& tag, const std::string& value) {
        const UIWidgetPtr w = make("w", parent);
        const auto style = QVMLNode::create();
        style->addChild(QVMLNode::create(tag, value));
        w->parseBaseStyle(style);
        return w;
    };
    for (const KeyCase& k : KeyCases) {
        SCOPED_TRACE(k.tag);
        const UIWidgetPtr fresh = make("fresh", parent);
        ASSERT_NE(k.read(*fresh), k.applied);
        EXPECT_EQ(k.read(*applied(k.tag, k.value)), k.applied);
        const std::string tag = k.tag;
        for (size_t i = 0; i < tag.size(); ++i) {
            // A capital, the separator that real tags use, and a zero byte. std::string carries
            // the zero byte along, so a lookup that stopped at it would treat the changed tag as a
            // shorter one. Where the byte is already a dash, that replacement is skipped.
            for (const char other : {'Z', '-', '\0'}) {
                std::string changed = tag;
                if (changed[i] == other)
                    continue;
                changed[i] = other;
                SCOPED_TRACE(testing::Message() << "byte " << i << " -> " << int(other));
                EXPECT_EQ(k.read(*applied(changed, k.value)), k.read(*fresh));
            }
        }
        // One byte more at the end or the front, and one byte less at the front or the end. For
        // the one-letter tag "x" the last two are the empty tag, which must apply nothing either.
        for (const std::string& near : {tag + "x", "x" + tag, tag.substr(1), tag.substr(0, tag.size() - 1)}) {
            SCOPED_TRACE(near);
            EXPECT_EQ(k.read(*applied(near, k.value)), k.read(*fresh));
        }
    }
}

namespace {

// How a key reads one value: the widget's state after the style, or the
// message it failed with.
std::string outcome(const std::function<void()>& apply, const std::function<std::string()>& state)
{
    // The prefix keeps a failure text from ever looking like a state, so both ways of reading must
    // fail with the same message or both succeed with the same state. The state is read when
    // apply() did not throw.
    try {
        apply();
    } catch (const std::exception& e) {
        return std::string("fails: ") + e.what();
    }
    return state();
}

// Compares two ways to the same setter: the style key, and the node's own cast passed to the
// setter by hand. The second one is the reference.
struct CastKey
{
    const char* tag;
    // The setter of the key given the node's own cast of the value.
    std::function<void(UIWidget&, const QVMLNodePtr&)> castAndSet;
    std::function<std::string(const UIWidget&)> state;
};

// One key for each value type: colour, rectangle, point, size and float. Rotation prints with
// {:a}, the exact hexadecimal form, so a difference in the last bit of the float is not rounded
// away.
const CastKey CastKeys[] = {
    {"background-color", [](UIWidget& w, const QVMLNodePtr& n) { w.setBackgroundColor(n->value<Color>()); },
     [](const UIWidget& w) { return str(w.getBackgroundColor()); }},
    {"background-rect", [](UIWidget& w, const QVMLNodePtr& n) { w.setBackgroundRect(n->value<Rect>()); },
     [](const UIWidget& w) {
         const Rect& r = w.getBackgroundRect();
         return fmt::format("{} {} {} {}", r.left(), r.top(), r.right(), r.bottom());
     }},
    {"icon-offset", [](UIWidget& w, const QVMLNodePtr& n) { w.setIconOffset(n->value<Point>()); },
     [](const UIWidget& w) { return fmt::format("{} {}", w.getIconOffset().x, w.getIconOffset().y); }},
    {"icon-size", [](UIWidget& w, const QVMLNodePtr& n) { w.setIconSize(n->value<Size>()); },
     [](const UIWidget& w) { return fmt::format("{} {}", w.getIconRect().width(), w.getIconRect().height()); }},
    {"rotation", [](UIWidget& w, const QVMLNodePtr& n) { w.setRotation(n->value<float>()); },
     [](const UIWidget& w) { return fmt::format("{:a}", w.getRotation()); }},
};

} // namespace

// Colours, rectangles, points, sizes and floats read by a key as the node's
// own cast reads them: the same value, or the same failure. Texts of the
// plain forms, their near misses, and random texts over their characters.
TEST_F(BaseStyleTest, KeysReadValuesAsTheNodeCasts)
{
    std::vector<std::string> texts = {
        "#ff8800", "#FF8800", "#Ff88a0", "#abc", "#ABCD", "#20202080", "#12345", "#1234567", "#123456789", "#zz0000",
        "#fg0000", "#ff880g", "# ff8800", "#ff8800 ", " #ff8800", "#", "ff8800", "\"#ff8800\"", "white", "White",
        "red", "darkRed", "lightgoldenrodyellow", "transparent", "alpha", "rgb(1,2,3)", "rgba(1, 2, 3, 0.5)",
        "hsl(120, 50%, 50%)", "rgb(1,2", "nocolour", "",
        "1 2 30 40", "1  2\t30 40", " 1 2 3 4", "1 2 3 4 ", "-1 -2 3 4", "+1 2 3 4", "1 2 3", "1 2 3 4 5",
        "999999999 999999999 999999999 999999999", "1000000000 0 1 1", "2147483647 0 1 1", "2147483647 0 2 1",
        "-2147483648 0 0 1", "0 0 0 0", "01 02 03 04", "1.5 2 3 4", "a b c d", "-0 0 0 0", "1 2 3 -", "1 2 3 -4",
        "1 2 3 4\n", "1\n2 3 4", "1 - 2 3", "--1 2 3 4",
        "5 6", "5", "5 6 7", "-5 6", " 5 6", "5\t6", "5 6 ", "1234567890 1", "9 -", "5\t\t6",
        "0.5", "12", "-3.25", "0.1", "1e5", ".5", "5.", "-", "-.5", "abc", "1.2.3", "00.5", "3.14159265358979",
        "16777217", "0.30000001192092896", "-0", "+1", "1,5", " 1", "1 ", "123456789012345678901234567890.5",
        "0.000000000000000000000000000000000000000000001", "340282356779733661637539395458142568448",
        "16777216", "16777217", "123456789012345", "1234567890123456", "999999999999999", "-999999999999999",
        "9007199254740993", "-16777217", "007", "-007", "0", "100000000000000000000",
    };
    // Random texts over the characters of these forms, from a fixed seed.
    const std::string alphabet = "#0123456789abcdefABCDEFgz -+.\t";
    uint32_t seed = 12345;
    // The comma expression advances the seed and then yields its upper 16 bits, as the low bits of
    // such a generator repeat quickly. Unsigned arithmetic wraps by definition, so every platform
    // gets the same texts.
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 16; };
    for (int i = 0; i < 1000; ++i) {
        std::string t;
        // Lengths run from 0 to 11, so empty texts turn up as well. Every third text gets a
        // leading # on top, since few random ones would start like a colour otherwise.
        const size_t length = next() % 12;
        for (size_t j = 0; j < length; ++j)
            t += alphabet[next() % alphabet.size()];
        if (i % 3 == 0)
            t.insert(0, "#");
        texts.push_back(t);
    }
    for (const CastKey& key : CastKeys) {
        SCOPED_TRACE(key.tag);
        // Each text twice, so a remembered reading answers too.
        for (int round = 0; round < 2; ++round)
            for (const std::string& text : texts) {
                SCOPED_TRACE("'" + text + "'");
                const auto style = QVMLNode::create();
                // The same node goes into the style and to the cast, so both readings start from
                // one text.
                const auto node = QVMLNode::create(key.tag, text);
                style->addChild(node);
                // Each text gets its own pair of widgets, so a value set by an earlier text cannot
                // hide a difference. The pair is destroyed at the end of the step, which keeps the
                // parent from collecting more than ten thousand pairs.
                const UIWidgetPtr byKey = make("byKey", parent);
                const UIWidgetPtr byCast = make("byCast", parent);
                const std::string expected =
                    outcome([&] { key.castAndSet(*byCast, node); }, [&] { return key.state(*byCast); });
                EXPECT_EQ(outcome([&] { byKey->parseBaseStyle(style); }, [&] { return key.state(*byKey); }), expected);
                byKey->destroy();
                byCast->destroy();
            }
    }
}

// Colour texts of the named and function forms, interleaved so that many
// share a remembered slot, each read as its own text every time.
TEST_F(BaseStyleTest, RememberedColourTextsKeepTheirOwnValues)
{
    // "red" stands here in several spellings and rgb() with its arguments swapped, so that texts
    // close to each other meet within a round.
    const std::vector<std::string> texts = {"white", "red", "blue", "teal", "navy", "gold", "pink", "lime", "aqua",
                                            "rgb(1,2,3)", "rgb(3,2,1)", "rgba(9,9,9,0.5)", "hsl(0,100%,50%)",
                                            "transparent", "darkRed", "darkBlue", "orange", "salmon", "tomato",
                                            "wheat", "khaki", "Red", "RED", "ReD", "rEd", "reD"};
    for (int round = 0; round < 3; ++round)
        for (size_t i = 0; i < texts.size(); ++i) {
            // Forward, then backward, then by a stride: a slot's text changes often.
            const std::string& text = texts[round == 0 ? i : round == 1 ? texts.size() - 1 - i : (i * 7) % texts.size()];
            SCOPED_TRACE(text);
            const auto style = QVMLNode::create();
            const auto node = QVMLNode::create("color", text);
            style->addChild(node);
            widget->parseBaseStyle(style);
            // The same widget is styled throughout, so a key that kept the colour of the previous
            // text would show up here. The node's own cast gives the reference.
            EXPECT_EQ(str(widget->getColor()), str(node->value<Color>()));
        }
    // A text that fails is never taken for one read before.
    EXPECT_EQ(failure("color: whitex"), failure("color: whitex"));
    EXPECT_THAT(failure("color: whitex"), testing::HasSubstr("failed to cast"));
}
