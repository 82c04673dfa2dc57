// Widget text: style keys, fonts, layout, drawing on the recording pool,
// coloured runs and text events. Fonts: a synthetic bitmap font from
// tools/make-bitmap-font.py (every glyph 6 wide, 14 high) and DejaVu Sans.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>

#include "base/resources/resourcemanager.h"
#include "drawtest.h"
#include "inputtest.h"
#include "graphics/bitmapfont.h"
#include "graphics/fontmanager.h"
#include "markup/qvml.h"
#include "support/heapinuse.h"
#include "support/support.h"
#include "support/paths.h"

namespace {

constexpr int kGlyph = 6, kLine = 14;

class TextTest : public DrawTest
{
protected:
    static void SetUpTestSuite()
    {
        s_dir = new dvtest::TempDir("textfonts");
        const dvtest::CommandResult made =
            dvtest::run("/usr/bin/python3 " + dvtest::quote(dvtest::sourceDir() + "/tools/make-bitmap-font.py") +
                        " synthetic " + dvtest::quote(s_dir->path()) + " grid --uniform 6 --height 14 --spacing 0 0");
        ASSERT_TRUE(made.ok()) << made.err;
        std::filesystem::create_directories(s_dir->path() / "fonts");
        std::filesystem::create_directories(s_dir->path() / "data/fonts/ttf");
        // Named by a path, and by the bare name a font key gives back.
        std::filesystem::create_directories(s_dir->path() / "fonts/v1.2");
        for (const char* file : {"fonts/sans.ttf", "data/fonts/ttf/sans.ttf", "fonts/v1.2/sans.ttf"})
            std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", s_dir->path() / file);
    }
    static void TearDownTestSuite() { delete s_dir; }

    void SetUp() override
    {
        DrawTest::SetUp();
        g_resources.init("test_ui");
        ASSERT_TRUE(g_resources.addSearchPath(s_dir->path().string()));
        g_fonts.init();
        ASSERT_TRUE(g_fonts.importFont("/grid.qvfont"));
        g_fonts.setDefaultWidgetFont(g_fonts.getFont("grid"));
        w = make("w", root);
        expose("w", w);
        run(R"(
            function w:onTextChange(t, old) table.insert(calls, 'change ' .. t .. '|' .. old) end
            function w:onTextClick(t) table.insert(calls, 'textclick ' .. t) end
            function w:onClick() table.insert(calls, 'click') return true end
            function w:onFontChange(f) table.insert(calls, 'font ' .. f) end
        )");
    }
    void TearDown() override
    {
        w.reset();
        g_fonts.terminate();
        g_resources.terminate();
        DrawTest::TearDown();
    }

    void style(const std::string& keys)
    {
        std::istringstream in("S\n" + keys);
        const QVMLDocumentPtr doc = QVMLDocument::parse(in, "(style)");
        w->parseTextStyle(doc->requireChild("S"));
    }
    void place(int x, int y, int width, int height) { w->setRect(Rect(x, y, width, height)); }

    // Records the widget's text alone (no background) on the interface pool.
    std::vector<Drawn> drawn() { return recordObjects(w); }

    static dvtest::TempDir* s_dir;
    UIWidgetPtr w;
};

dvtest::TempDir* TextTest::s_dir = nullptr;

TEST_F(TextTest, overflowCutCountsBytes)
{
    w->setTextOverflowLength(10);
    w->setText("abcdefghijklmnopqrstu"); // 21 bytes
    EXPECT_EQ(w->getDrawText(), "abcdefg...");
    w->setText("\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"); // the cut splits a character
    EXPECT_EQ(w->getDrawText(), "\xc3\xa9\xc3\xa9\xc3\xa9\xc3...");
    w->setTextOverflowCharacter("............"); // longer than the limit: the whole text
    EXPECT_EQ(w->getDrawText(), w->getText() + "............");
}

TEST_F(TextTest, autoResizeFollowsTheText)
{
    // An empty rect follows both ways.
    w->setText("abcd");
    EXPECT_EQ(w->getTextSize(), Size(4 * kGlyph, kLine));
    EXPECT_EQ(w->getSize(), Size(4 * kGlyph, kLine));

    // Wrap with both flags: the width stays, the height takes the lines.
    place(0, 0, 7 * kGlyph, 10);
    w->setTextWrap(true);
    w->setTextAutoResize(true);
    w->setText("aaaa bbbb cccc");
    EXPECT_EQ(std::count(w->getDrawText().begin(), w->getDrawText().end(), '\n'), 2) << w->getDrawText();
    EXPECT_EQ(w->getSize(), Size(7 * kGlyph, 3 * kLine));
}

TEST_F(TextTest, fontScaleKeys)
{
    struct Case
    {
        const char* keys;
        Size size; // of the auto-resized widget showing "ab"
        const char* before = nullptr;
    };
    const Size text(2 * kGlyph, kLine);
    const std::vector<Case> cases = {
        {"  font-scale: 2\n", Size(text.width() * 2, text.height() * 2)},
        {"  font-scale: 0.5\n", text}, // never below the text
        {"  font-size: 14px\n", Size(int(text.width() * 1.4f), int(text.height() * 1.4f))},
        {"  font-size: 0\n", Size(text.width() * 2, text.height() * 2), "  font-scale: 2\n"},
        {"  font-size: px\n", Size(text.width() * 2, text.height() * 2), "  font-scale: 2\n"},
        // refused: drawing divides by the scale
        {"  font-scale: 0\n", Size(text.width() * 2, text.height() * 2), "  font-scale: 2\n"},
        {"  font-scale: -3\n", Size(text.width() * 2, text.height() * 2), "  font-scale: 2\n"},
    };
    for (const Case& c : cases) {
        w = make("w", root);
        w->setTextAutoResize(true);
        w->setText("ab");
        if (c.before)
            style(c.before);
        style(c.keys);
        EXPECT_EQ(w->getSize(), c.size) << c.keys;
    }
}

TEST_F(TextTest, setTextEventsAndUpperCase)
{
    w->setText("one");
    w->setText("one");
    style("  text-only-upper-case: true\n");
    w->setText("two");
    EXPECT_EQ(w->getText(), "TWO");
    w->setColoredText("{RED, red}");
    clearCalls();
    w->setText("RED"); // equal bytes, but runs exist: set again
    EXPECT_EQ(calls(), "change RED|RED");
    clearCalls();
    w->setText("red"); // now equal and without runs
    EXPECT_EQ(callCount(), 0);
}

TEST_F(TextTest, upperCaseChangeEvent)
{
    w->setText("one");
    clearCalls();
    style("  text-only-upper-case: true\n");
    EXPECT_EQ(w->getText(), "ONE");
    EXPECT_EQ(calls(), "change ONE|one");
}

TEST_F(TextTest, ttfKeysAndStroke)
{
    w->setTTFFont("fonts/sans.ttf", 11, 0, Color::black);
    EXPECT_EQ(w->getFont(), "sans_11");
    w->setTTFFont("fonts/sans.ttf", 11, 1, Color::black);
    EXPECT_EQ(w->getFont(), "sans_11_s1_000000ff");
    // Folders are cut before the extension: a dot in a folder name stays out of the key.
    w->setTTFFont("fonts/v1.2/sans.ttf", 14, 0, Color::black);
    EXPECT_EQ(w->getFont(), "sans_14");

    struct Case
    {
        const char* font;
        const char* after; // the font after setStroke(2, red)
    };
    const std::vector<Case> cases = {
        {"sans_11", "sans_11_s2_ff0000ff"},
        {"sans_11_s1_000000ff", "sans_11_s2_ff0000ff"},
        {"grid", "grid"}, // no '_': only the stroke values are kept
    };
    for (const Case& c : cases) {
        w->setFont(c.font);
        ASSERT_EQ(w->getFont(), c.font);
        w->setStroke(2, Color::red);
        EXPECT_EQ(w->getFont(), c.after) << c.font;
    }

    // A missing file changes nothing.
    w->setTTFFont("fonts/missing.ttf", 11, 0, Color::black);
    EXPECT_EQ(w->getFont(), "grid");
}

TEST_F(TextTest, ttfFontBeatsFont)
{
    style("  font: sans_11\n  ttf-font: fonts/sans.ttf\n  ttf-font-size: 13\n  ttf-stroke: 2 red\n");
    EXPECT_EQ(w->getFont(), "sans_13_s2_ff0000ff");
    w->setFont("grid");
    style("  ttf-stroke-color: #0000ffff\n  ttf-stroke: x red\n  ttf-font: fonts/sans.ttf\n");
    EXPECT_EQ(w->getFont(), "sans_12"); // width 0 after the unreadable number
}

TEST_F(TextTest, sizeUnitsAndWords)
{
    EXPECT_EQ(getSizeUnit("12"), SizeUnit::Pixels);
    EXPECT_EQ(getSizeUnit("AUTO"), SizeUnit::Pixels);
    EXPECT_EQ(getSizeUnit("auto"), SizeUnit::Auto);
    EXPECT_EQ(getSizeUnit("fit-content"), SizeUnit::FitContent);
    EXPECT_EQ(getSizeUnit("2em"), SizeUnit::Em);
    EXPECT_EQ(getSizeUnit("50%"), SizeUnit::Percent);
    EXPECT_EQ(stripSizeUnit("50%"), "50");
    EXPECT_EQ(stripSizeUnit("3px"), "3");
    EXPECT_EQ(stripSizeUnit("3pt"), "3pt");
    EXPECT_EQ(parseWordBreak("keep-all"), 2u);
    EXPECT_EQ(parseWordBreak("Keep-all"), 0u);
    EXPECT_EQ(parseOverflowWrap("anywhere"), 2u);
    EXPECT_EQ(parseOverflowWrap("normal"), 0u);
    EXPECT_EQ(parseHyphens("none"), 0u);
    EXPECT_EQ(parseHyphens("x"), 1u);
}

TEST_F(TextTest, drawingOnThePool)
{
    place(10, 20, 100, kLine);
    w->setTextAlign(Fw::AlignTopLeft);
    w->setColor(Color::green);
    w->setText("ab c");
    std::vector<Drawn> glyphs = drawn();
    ASSERT_EQ(glyphs.size(), 4u); // the space has a glyph too
    EXPECT_EQ(glyphs[0].dest.topLeft(), Point(10, 20));
    EXPECT_EQ(glyphs[3].dest.left(), 10 + w->getTextSize().width() - kGlyph); // the space is wider
    for (const Drawn& d : glyphs)
        EXPECT_EQ(d.color, Color::green.rgba());

    w->setColor(Color(0.0f, 1.0f, 0.0f, 0.0f));
    EXPECT_TRUE(drawn().empty());
}

TEST_F(TextTest, setColorMovesTheBaseRuns)
{
    place(0, 0, 100, kLine);
    w->setTextAlign(Fw::AlignTopLeft);
    w->setColoredText("{ab, red}cd");
    w->setColor(Color::blue);
    std::vector<uint32_t> colours;
    for (const Drawn& d : drawn())
        colours.push_back(d.color);
    EXPECT_EQ(colours, (std::vector<uint32_t>{Color::red.rgba(), Color::red.rgba(), Color::blue.rgba(),
                                               Color::blue.rgba()}));
}

TEST_F(TextTest, underlineSquares)
{
    place(0, 0, 100, kLine);
    w->setTextAlign(Fw::AlignTopLeft);
    w->setEventListener(Fw::EventTextClick);
    w->setColoredText("[text-event]abc[/text-event]");
    std::vector<Rect> squares;
    for (const Drawn& d : drawn())
        if (!d.tex)
            squares.push_back(d.dest);
    // 18 pixels wide: squares at 0, 4, 8, 12, 16
    ASSERT_EQ(squares.size(), 5u);
    for (size_t i = 0; i < squares.size(); ++i)
        EXPECT_EQ(squares[i], coordsRect(int(i) * 4, kLine - 2, int(i) * 4 + 1, kLine - 1));
}

TEST_F(TextTest, eventsOverWrappedLines)
{
    place(0, 0, 7 * kGlyph, 3 * kLine);
    w->setTextAlign(Fw::AlignTopLeft);
    w->setTextWrap(true);
    w->setEventListener(Fw::EventTextClick);
    w->setColoredText("go [text-event]abcdefghij[/text-event]");
    EXPECT_EQ(w->getText(), "go abcdefghij");
    const std::string& shown = w->getDrawText();
    // The word moves to its own line, then breaks: "go ", "abcdefg", "hij".
    ASSERT_EQ(std::count(shown.begin(), shown.end(), '\n'), 2) << shown;
    w->updateTextEventRects();
    const Point onFirst(6 * kGlyph + 2, kLine + 5), onSecond(2, 2 * kLine + 5);
    EXPECT_EQ(w->getTextByPos(onFirst), "abcdefghij");
    EXPECT_EQ(w->getTextByPos(onSecond), "abcdefghij");
    EXPECT_EQ(w->getTextByPos(Point(1, 5)), ""); // on "go"

    clearCalls();
    w->onClick(onSecond);
    w->onClick(onFirst);
    w->onClick(Point(1, 5));
    EXPECT_EQ(calls(), "textclick abcdefghij\nclick\ntextclick abcdefghij\nclick\nclick");
}

TEST_F(TextTest, markupInPlainTextWaitsForAListener)
{
    place(0, 0, 200, kLine);
    w->setText("see [text-event]map[/text-event]");
    EXPECT_EQ(w->getText(), "see [text-event]map[/text-event]");
    w->setEventListener(Fw::EventTextClick);
    EXPECT_EQ(w->getText(), "see [text-event]map[/text-event]"); // until the next layout
    w->setTextAlign(Fw::AlignTopLeft);
    EXPECT_EQ(w->getText(), "see map");
    w->updateTextEventRects();
    EXPECT_EQ(w->getTextByPos(Point(5 * kGlyph, 5)), "map");

    w->setEventListener(Fw::EventTextClick | Fw::EventTextHover); // bit 1 is set: nothing
    EXPECT_FALSE(w->hasEventListener(Fw::EventTextHover));
    w->setEventListener(Fw::EventTextHover);
    EXPECT_TRUE(w->hasEventListener(Fw::EventTextHover));
}

TEST_F(TextTest, hoverMovesBetweenEvents)
{
    place(0, 0, 200, kLine);
    w->setTextAlign(Fw::AlignTopLeft);
    w->setEventListener(Fw::EventTextHover);
    w->setColoredText("ab [text-event]cd[/text-event] [text-event]ef[/text-event]");
    w->updateTextEventRects();
    run("function w:onTextHoverChange(t, on) table.insert(calls, 'hover ' .. t .. ' ' .. tostring(on)) end");
    const int space = w->getTextSize().width() - 6 * kGlyph; // "ab cd ef": 6 glyphs and 2 spaces
    const int spaceWidth = space / 2;
    const auto moveTo = [](int x, int y) {
        InputEvent e;
        e.type = Fw::MouseMoveInputEvent;
        e.mousePosition = Point(x, y);
        e.mouseDelta = e.mousePosition - g_window.getMousePosition();
        WindowInput::movePointer(g_window, e.mousePosition);
        g_ui.handleInputEvent(e);
        poll();
    };
    clearCalls();
    moveTo(2 * kGlyph + spaceWidth + 1, 5); // on "cd"
    moveTo(4 * kGlyph + 2 * spaceWidth + 1, 5); // on "ef"
    moveTo(1, 5); // on "ab"
    EXPECT_EQ(calls(), "hover cd true\nhover cd false\nhover ef true\nhover ef false");
}

} // namespace

// A wrapped text far taller than the clipping parent it stands in: the pool
// gets the glyphs the clip can show, the same ones the unclipped text draws
// there, and none of the rows out of sight.
TEST_F(TextTest, aLongTextInAClipDrawsWhatTheClipShows)
{
    const auto panel = make("panel", root);
    panel->setRect(Rect(0, 0, 20 * kGlyph, 3 * kLine));
    panel->addChild(w);
    w->setTextAlign(Fw::AlignTopLeft);
    w->setTextWrap(true);
    w->setTextVerticalAutoResize(true);
    place(0, -40 * kLine, 20 * kGlyph, kLine);
    std::string text;
    for (int row = 0; row < 200; ++row)
        text += "wrapped words again ";
    w->setText(text);
    ASSERT_GT(w->getRect().height(), 150 * kLine);

    const std::vector<Drawn> all = drawn();
    panel->setClipping(true);
    std::vector<Drawn> shown;
    for (const Drawn& d : recordObjects(panel))
        if (d.tex)
            shown.push_back(d);
    const Rect clip = panel->getRect();
    std::vector<Rect> want, got;
    for (const Drawn& d : all)
        if (d.dest.intersects(clip))
            want.push_back(d.dest);
    for (const Drawn& d : shown) {
        got.push_back(d.dest);
        EXPECT_EQ(d.clip, clip);
    }
    ASSERT_FALSE(want.empty());
    EXPECT_EQ(got, want) << got.size() << " glyphs drawn of " << all.size();
}

// Lua may hold a destroyed widget until its collector runs, which does not
// see what its text costs: the widget lets go of all but the string when
// destroyed (modules still read it), and lays out no text it is given after.
TEST_F(TextTest, aDestroyedWidgetLetsGoOfItsText)
{
    place(0, 0, 20 * kGlyph, kLine);
    w->setTextWrap(true);
    w->setTextVerticalAutoResize(true);
    const std::string text(60'000, 'x');
    w->setText(text);
    ASSERT_FALSE(drawn().empty());
    const int64_t built = dvtest::heapInUse();
    w->destroy();
    const int64_t destroyed = dvtest::heapInUse();
    EXPECT_TRUE(w->isDestroyed());
    EXPECT_TRUE(w->getText() == text) << w->getText().size() << " bytes";
    EXPECT_TRUE(w->getDrawText().empty()) << w->getDrawText().size() << " bytes";
    // The glyph positions alone cost a point a character.
    EXPECT_GE(built - destroyed, int64_t(sizeof(Point) * text.size()));

    const std::string later(60'000, 'y');
    w->setText(later);
    EXPECT_TRUE(w->getText() == later);
    EXPECT_TRUE(w->getDrawText().empty()) << w->getDrawText().size() << " bytes";
    EXPECT_LT(dvtest::heapInUse() - destroyed, int64_t(2 * later.size()));
}

// What a module reads of a child's text (a draft, an account name) while its
// window goes and after: the text it was given, wherever it is read.
TEST_F(TextTest, aDestroyedWidgetsTextReadsAsItWasSet)
{
    g_lua.bindClassMethod<UIWidget, &UIWidget::getText>("getText");
    g_lua.bindClassMethod<UIWidget, &UIWidget::destroy>("destroy");
    g_lua.bindClassMethod<UIWidget, &UIWidget::destroyChildren>("destroyChildren");
    const struct
    {
        const char* name;
        const char* handlers;
        const char* destroy; // reads `seen` itself unless `later` is given
        const char* later;   // run one event after
    } rows[] = {
        {"its own onDestroy", "function c:onDestroy() seen = self:getText() end", "p:destroy()", nullptr},
        {"its parent's onDestroy", "function p:onDestroy() seen = c:getText() end", "p:destroy()", nullptr},
        {"the onDestroy of a sibling after it", "function s:onDestroy() seen = c:getText() end", "p:destroy()",
         nullptr},
        {"after destroyChildren()", "", "p:destroyChildren() seen = c:getText()", nullptr},
        {"after its parent's destroy()", "", "p:destroy() seen = c:getText()", nullptr},
        {"one event after destroy()", "", "p:destroy()", "seen = c:getText()"},
        {"one event after destroyChildren()", "", "p:destroyChildren()", "seen = c:getText()"},
    };
    const std::string draft = "the draft typed so far";
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto window = make("p", root);
        window->setRect(Rect(0, 0, 40 * kGlyph, 4 * kLine));
        const auto child = make("c", window);
        child->setRect(Rect(0, 0, 40 * kGlyph, kLine));
        child->setText(draft);
        ASSERT_FALSE(recordObjects(child).empty());
        expose("p", window);
        expose("c", child);
        expose("s", make("s", window));
        run(std::string("seen = nil ") + row.handlers);
        run(row.destroy);
        if (row.later) {
            poll();
            run(row.later);
        }
        EXPECT_TRUE(child->isDestroyed());
        EXPECT_EQ(eval("seen"), draft);
        run("p = nil c = nil s = nil");
    }
}
