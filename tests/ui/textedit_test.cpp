// Text edit: a table of editing sessions read from
// tests/fixtures/ui/textedit-sessions.json, and drawing on the recording pool.
// The font is synthetic and monospace (every glyph 6 wide, lines 14 high), so
// every position and offset in the table is computed by hand.
#include <filesystem>
#include <map>
#include <fstream>
#include <sstream>
#include <nlohmann/json.hpp>

#include "base/resources/resourcemanager.h"
#include "drawtest.h"
#include "graphics/atlasregion.h"
#include "graphics/bitmapfont.h"
#include "graphics/fontmanager.h"
#include "graphics/textureatlas.h"
#include "inputtest.h"
#include "markup/qvml.h"
#include "support/headlesswindow.h"
#include "support/support.h"
#include "ui/uitextedit.h"
#include "support/paths.h"

namespace {

using nlohmann::json;

// A window that only keeps a clipboard.
class ClipboardWindow : public dvtest::HeadlessWindow
{
public:
    std::string clip;
    void setClipboardText(std::string_view text) override { clip = text; }
    std::string getClipboardText() override { return clip; }
};

// Fixture that plays steps written as JSON objects on one text edit. act() performs the step and
// returns its outcome, and check() compares that outcome and the field's state with the keys the
// step carries. The handlers put in by makeField() record the field's Lua events for the "events"
// key.
class TextEditTest : public DrawTest
{
protected:
    // googletest runs this once for every suite built on the fixture, so the drawing suite further
    // down makes its own font directory. The suites run one after another and share s_dir, which
    // TearDownTestSuite deletes before the next one sets it again.
    static void SetUpTestSuite()
    {
        s_dir = new dvtest::TempDir("texteditfonts");
        // The space is made 6 wide like the other glyphs. On an unwrapped, left-aligned line the
        // glyph at index i therefore starts 6 * i pixels from the text's left edge: index 3 of "ab
        // cd" starts at 18.
        const dvtest::CommandResult made = dvtest::run(
            "/usr/bin/python3 " + dvtest::quote(dvtest::sourceDir() + "/tools/make-bitmap-font.py") + " synthetic " +
            dvtest::quote(s_dir->path()) + " grid --uniform 6 --height 14 --spacing 0 0 --space-width 6");
        ASSERT_TRUE(made.ok()) << made.err;
    }
    static void TearDownTestSuite() { delete s_dir; }

    void SetUp() override
    {
        DrawTest::SetUp();
        g_resources.init("test_ui");
        // The search path has to be there before importFont, which finds "/grid.qvfont" through
        // the resource manager.
        ASSERT_TRUE(g_resources.addSearchPath(s_dir->path().string()));
        g_fonts.init();
        ASSERT_TRUE(g_fonts.importFont("/grid.qvfont"));
        g_fonts.setDefaultWidgetFont(g_fonts.getFont("grid"));
        g_lua.registerClass<UITextEdit, UIWidget>("UITextEdit");
        UITextEdit::setClipboardWindow(&clipboard);
        WindowInput::clear(g_window);
    }
    void TearDown() override
    {
        // The static pointer aims at a member of this fixture, so it is cleared before the fixture
        // goes. The field is also released before the font manager is shut down.
        UITextEdit::setClipboardWindow(nullptr);
        WindowInput::clear(g_window);
        e.reset();
        g_fonts.terminate();
        g_resources.terminate();
        DrawTest::TearDown();
    }

    // A field at (10, 10) from the session's "field" object.
    void makeField(const json& f)
    {
        e = std::make_shared<UITextEdit>();
        e->setId("e");
        root->addChild(e);
        e->setFont("grid");
        // The four numbers are in the order top, right, bottom, left. A field without "padding"
        // gets zeros.
        const json pad = f.value("padding", json::array({0, 0, 0, 0}));
        e->setPaddingTop(pad[0]);
        e->setPaddingRight(pad[1]);
        e->setPaddingBottom(pad[2]);
        e->setPaddingLeft(pad[3]);
        e->setMultiline(f.value("multiline", false));
        e->setSelectable(f.value("selectable", true));
        e->setMaxLength(f.value("maxLength", 0u));
        e->setValidCharacters(f.value("valid", std::string()));
        e->setTextWrap(f.value("wrap", false));
        e->setTextAlign(f.value("align", uint32_t(Fw::AlignTopLeft)));
        // With the defaults the field covers x 10..209 and y 10..23, both ends included, which is
        // exactly one line of 14.
        e->setRect(Rect(10, 10, f.value("width", 200), f.value("height", 14)));
        e->setTextHidden(f.value("hidden", false));
        expose("e", e);
        // The handlers go in after the options above, so none of those settings is recorded. An
        // area entry reads offset, view size, text size, for example "area 0,0 14x42 30x42".
        run(R"(
            function e:onTextChange(t, old) table.insert(calls, 'change ' .. t) end
            function e:onTextAreaUpdate(o, v, t)
                table.insert(calls, 'area ' .. o.x .. ',' .. o.y .. ' ' .. v.width .. 'x' .. v.height .. ' ' ..
                    t.width .. 'x' .. t.height)
            end
        )");
        // The text comes after the options, so it enters a field that already has its wrap, width
        // and hidden state. The cursor follows the text because its position refers to it.
        e->setText(f.value("text", std::string()));
        if (f.contains("cursor"))
            e->setCursorPos(f["cursor"]);
        // Setting the text and cursor may have fired the handlers. Clearing here leaves the first
        // step with its own events alone.
        clearCalls();
    }

    static Point point(const json& p) { return Point(p[0], p[1]); }
    void modifiers(const json& step) { WindowInput::holdModifiers(g_window, step.value("mods", 0u)); }

    // Runs one step; the result is the handled flag, or null when the step has none.
    json act(const json& step)
    {
        // Held modifiers are set for every step, zero when it names none, so a Shift from one step
        // does not leak into the next. Key steps also pass the same value as an argument.
        modifiers(step);
        // Presses closer than the double-click time would count as one double click.
        m_clock.advanceMillis(step.value("wait", 1000));
        g_clock.update();
        // Filling the clipboard is a preparation and does not end the step: one object can hold
        // both "clipboard" and a "key" that pastes it. Of the action keys below, the first one
        // found returns, so a step performs one action at most.
        if (step.contains("clipboard"))
            clipboard.clip = step["clipboard"];
        if (step.contains("type"))
            return e->onKeyText(step["type"].get<std::string>());
        if (step.contains("key"))
            return e->onKeyPress(uint8_t(step["key"].get<int>()), step.value("mods", 0), 0);
        if (step.contains("press"))
            return e->onMousePress(point(step["press"]), Fw::MouseButton(step.value("button", 1)));
        // The first point is the press and the others are moves. The handlers are called directly,
        // so the pressed state a real drag would have is set and cleared by hand. The result is
        // that of the last move, or true when the list holds just the press.
        if (step.contains("drag")) {
            const json& pts = step["drag"];
            e->onMousePress(point(pts[0]), Fw::MouseLeftButton);
            e->setState(Fw::PressedState, true);
            json handled = true;
            for (size_t i = 1; i < pts.size(); ++i)
                handled = e->onMouseMove(point(pts[i]), Point());
            e->setState(Fw::PressedState, false);
            return handled;
        }
        if (step.contains("double"))
            return e->onDoubleClick(point(step["double"]));
        if (step.contains("call"))
            return call(step["call"], step.value("args", json::array()));
        // A step that just waits, sets modifiers or fills the clipboard ends here with null. It
        // can still check the field's state, but "handled": true would fail on it.
        return nullptr;
    }

    // Maps a method name from the table to a call on the field. copy, cut, getSelection and
    // getTextPos give their value back for the "result" key; the others give null. Arguments are
    // positional, and setCursorPos takes an optional second one that defaults to true.
    json call(const std::string& name, const json& a)
    {
        if (name == "setSelection")
            e->setSelection(a[0], a[1]);
        else if (name == "setCursorPos")
            e->setCursorPos(a[0], a.size() > 1 ? a[1].get<bool>() : true);
        else if (name == "setText")
            e->setText(a[0].get<std::string>());
        else if (name == "copy")
            return e->copy();
        else if (name == "cut")
            return e->cut();
        else if (name == "paste")
            e->paste(a[0]);
        else if (name == "setTextVirtualOffset")
            e->setTextVirtualOffset(Point(a[0], a[1]));
        else if (name == "setSelectable")
            e->setSelectable(a[0]);
        else if (name == "getSelection")
            return e->getSelection();
        else if (name == "getTextPos")
            return e->getTextPos(Point(a[0], a[1]));
        else if (name == "style") {
            // The field's style keys need a parent node, so the text is put under a node "S". The
            // keys must be indented to become its children, as in "  font: grid\n".
            std::istringstream in("S\n" + a[0].get<std::string>());
            e->onStyleApply("S", QVMLDocument::parse(in, "(style)")->requireChild("S"));
        } else
            ADD_FAILURE() << "unknown call " << name;
        return nullptr;
    }

    // Compares only what the step names; an absent key is not checked at all. The expectations are
    // non-fatal, so one wrong step does not hide the later ones, and where says which session and
    // step failed.
    void check(const json& step, const json& result, const std::string& where)
    {
        // "handled" and "result" test the same value returned by act(): a flag for input steps, a
        // returned string or position for calls.
        if (step.contains("handled"))
            EXPECT_EQ(result, step["handled"]) << where;
        if (step.contains("result"))
            EXPECT_EQ(result, step["result"]) << where;
        if (step.contains("text"))
            EXPECT_EQ(e->getText(), step["text"].get<std::string>()) << where;
        if (step.contains("cursor"))
            EXPECT_EQ(e->getCursorPos(), step["cursor"].get<int>()) << where;
        if (step.contains("sel")) {
            EXPECT_EQ(e->getSelectionStart(), step["sel"][0].get<int>()) << where;
            EXPECT_EQ(e->getSelectionEnd(), step["sel"][1].get<int>()) << where;
        }
        if (step.contains("shown"))
            EXPECT_EQ(e->getDisplayedText(), step["shown"].get<std::string>()) << where;
        if (step.contains("offset"))
            EXPECT_EQ(e->getTextVirtualOffset(), point(step["offset"])) << where;
        if (step.contains("clip"))
            EXPECT_EQ(clipboard.clip, step["clip"].get<std::string>()) << where;
        if (step.contains("toDisplay"))
            EXPECT_EQ(e->getTextToDisplay(), step["toDisplay"].get<std::vector<int>>()) << where;
        if (step.contains("toText"))
            EXPECT_EQ(e->getDisplayToText(), step["toText"].get<std::vector<int>>()) << where;
        if (step.contains("glyphs")) { // [index, left, top, right, bottom] of destination rectangles
            for (const json& g : step["glyphs"]) {
                // at() throws for an index past the glyph list, where operator[] would read
                // outside it. Edges are inclusive, so a whole glyph at the field's corner is 10,
                // 10, 15, 23.
                const Rect& r = e->getGlyphCoords().at(g[0].get<size_t>()).first;
                EXPECT_EQ(r, coordsRect(g[1], g[2], g[3], g[4])) << where << " glyph " << g[0];
            }
        }
        // The expected entries are joined with newlines, the form calls() returns. An empty list
        // demands that nothing fired, whereas leaving "events" out accepts anything.
        if (step.contains("events")) {
            std::string want;
            for (const json& ev : step["events"])
                want += (want.empty() ? "" : "\n") + ev.get<std::string>();
            EXPECT_EQ(calls(), want) << where;
        }
        // Cleared even when the step had no "events" key, so an unchecked event cannot turn up in
        // a later step's list.
        clearCalls();
    }

    ClipboardWindow clipboard;
    std::shared_ptr<UITextEdit> e;
    static inline dvtest::TempDir* s_dir = nullptr;
};

TEST_F(TextEditTest, editingSessions)
{
    std::ifstream in(dvtest::sourceDir() + "/tests/fixtures/ui/textedit-sessions.json");
    ASSERT_TRUE(in) << "missing session table";
    const json table = json::parse(in);
    // An empty table would run no step and pass, so it is refused here.
    ASSERT_FALSE(table["sessions"].empty());
    for (const json& session : table["sessions"]) {
        const std::string name = session["name"];
        // Every session starts from a new field, and the old one is taken off root at the end.
        // Text, selection and scroll offset do not carry over, though the clipboard does.
        makeField(session.value("field", json::object()));
        int index = 0;
        for (const json& step : session["steps"]) {
            const json result = act(step);
            // Steps are counted from 0 in the failure message, matching their index in the JSON
            // array.
            check(step, result, name + " step " + std::to_string(index++));
        }
        root->removeChild(e);
        e.reset();
    }
}

// A long multiline text scrolled to y 705 (lines are 14 high): line 50 is cut
// at the top, line 52 at the bottom of the 30-pixel view, nothing else shows.
TEST_F(TextEditTest, verticalScrollKeepsOnlyTheLinesInView)
{
    std::string text;
    for (int i = 0; i < 100; ++i)
        text += "ab\n";
    makeField(json{{"text", text}, {"multiline", true}, {"height", 30}});
    e->setTextVirtualOffset(Point(0, 705));
    // The text is 101 lines high counting the empty last one, 1414 pixels, so 705 is well inside
    // the scroll range of a 30-pixel view. Were the offset adjusted, the rectangles below would
    // not apply.
    ASSERT_EQ(e->getTextVirtualOffset(), Point(0, 705));
    const BitmapFontPtr font = g_fonts.getFont("grid");
    const Rect a = font->getGlyphsTextureCoords()[uint8_t('a')], b = font->getGlyphsTextureCoords()[uint8_t('b')];
    // Takes rows off the top and bottom of a font texture rectangle. A clipped glyph must lose the
    // same rows in its source as on screen, or it would be drawn squeezed instead of cut.
    const auto cut = [](Rect r, int top, int bottom) {
        r.setTop(r.top() + top);
        r.setBottom(r.bottom() - bottom);
        return r;
    };
    const std::map<size_t, std::pair<Rect, Rect>> shown = {
        {150, {coordsRect(10, 10, 15, 18), cut(a, 5, 0)}}, {151, {coordsRect(16, 10, 21, 18), cut(b, 5, 0)}},
        {153, {coordsRect(10, 19, 15, 32), a}},            {154, {coordsRect(16, 19, 21, 32), b}},
        {156, {coordsRect(10, 33, 15, 39), cut(a, 0, 7)}}, {157, {coordsRect(16, 33, 21, 39), cut(b, 0, 7)}},
    };
    const auto& coords = e->getGlyphCoords();
    ASSERT_GE(coords.size(), text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const auto it = shown.find(i);
        // Glyphs out of view, line breaks included, keep their place in the list with an invalid
        // rectangle, so an index into the list is still an index into the text.
        if (it == shown.end())
            EXPECT_FALSE(coords[i].first.isValid()) << "glyph " << i;
        else {
            EXPECT_EQ(coords[i].first, it->second.first) << "glyph " << i;
            EXPECT_EQ(coords[i].second, it->second.second) << "glyph " << i;
        }
    }
}

} // namespace

namespace {

// Fixture for drawing tests: a field 200 wide and three lines high, showing "ab" and active, so
// its cursor can be drawn. Tests that count fills first take the active state away, since the
// cursor is a fill too.
class TextEditDrawTest : public TextEditTest
{
protected:
    void SetUp() override
    {
        TextEditTest::SetUp();
        makeField(json{{"text", "ab"}, {"multiline", true}, {"height", 42}});
        e->setState(Fw::ActiveState, true);
    }
    // The one-pixel-wide fills: the cursor.
    std::vector<Rect> cursors()
    {
        // Cursors are told apart by having no texture and a width of 1. Underline squares are 2
        // wide, and a selected line break gives a fill of 3, so neither is mistaken for one.
        std::vector<Rect> out;
        for (const Drawn& d : recordObjects())
            if (!d.tex && d.dest.width() == 1)
                out.push_back(d.dest);
        return out;
    }
    std::vector<Drawn> fills()
    {
        std::vector<Drawn> out;
        for (const Drawn& d : recordObjects())
            if (!d.tex)
                out.push_back(d);
        return out;
    }
};

TEST_F(TextEditDrawTest, cursorBlinksOnTheClock)
{
    e->setCursorPos(-1);
    e->blinkCursor();
    // "ab" covers x 10..21, and the cursor after it is drawn on the last of these columns, over
    // the full line height of 14.
    const std::vector<Rect> shown{coordsRect(21, 10, 21, 23)};
    // Times add up to 0, 333, 334, 665, 666, 766, 999 and 1000. The cursor shows up to and
    // including 333 ms, then hides. At 666 it is still hidden, but the next period counts from
    // there: 999 is 333 later and shows, 1000 does not.
    const struct
    {
        int advance;
        bool drawn;
    } cases[] = {{0, true}, {333, true}, {1, false}, {331, false}, {1, false}, {100, true}, {233, true}, {1, false}};
    int at = 0;
    for (const auto& c : cases) {
        at += c.advance;
        m_clock.advanceMillis(c.advance);
        g_clock.update();
        EXPECT_EQ(cursors(), c.drawn ? shown : std::vector<Rect>()) << "at " << at;
    }
}

TEST_F(TextEditDrawTest, noCursorWhenDisabledOrInactive)
{
    e->blinkCursor();
    ASSERT_EQ(cursors().size(), 1u);
    e->setState(Fw::ActiveState, false);
    EXPECT_TRUE(cursors().empty());
    // Made active again first, so that being disabled is the one reason left for the cursor to
    // vanish.
    e->setState(Fw::ActiveState, true);
    e->setEnabled(false);
    EXPECT_TRUE(cursors().empty());
}

TEST_F(TextEditDrawTest, placeholderOnlyWhileEmpty)
{
    // An inactive field draws no cursor, which the last check of this test needs: it expects no
    // drawn object whatsoever.
    e->setState(Fw::ActiveState, false);
    e->setText("");
    e->setPlaceholder("name");
    e->setPlaceholderFont("grid");
    const Color red(255, 0, 0, 255);
    e->setPlaceholderColor(red);
    auto redCount = [&] {
        int n = 0;
        for (const Drawn& d : recordObjects())
            n += d.color == red.rgba();
        return n;
    };
    // One red object for each glyph of "name". After typing "x" the field has text of its own in
    // another colour, and the count drops to 0.
    EXPECT_EQ(redCount(), 4);
    e->onKeyText("x");
    EXPECT_EQ(redCount(), 0);
    e->setText("");
    e->setPlaceholderColor(Color(0, 0, 0, 0));
    EXPECT_TRUE(recordObjects().empty());
}

TEST_F(TextEditDrawTest, transparentTextStillDrawsSelectedGlyphs)
{
    e->setState(Fw::ActiveState, false);
    e->setText("abc");
    e->setColor(Color(0, 0, 0, 0));
    e->setSelectionColor(Color(0, 255, 0, 255));
    // The selection takes in "a" and "b" but not "c". The text colour has alpha 0, so "c" is not
    // drawn, while the two selected glyphs take the selection colour and must appear.
    e->setSelection(0, 2);
    std::vector<Rect> glyphs;
    for (const Drawn& d : recordObjects())
        if (d.tex) {
            EXPECT_EQ(d.color, Color(0, 255, 0, 255).rgba());
            glyphs.push_back(d.dest);
        }
    EXPECT_EQ(glyphs, (std::vector<Rect>{coordsRect(10, 10, 15, 23), coordsRect(16, 10, 21, 23)}));
}

TEST_F(TextEditDrawTest, selectionWidthsOfSpacesBreaksAndControlBytes)
{
    e->setState(Fw::ActiveState, false);
    e->setSelectionBackgroundColor(Color(0, 0, 255, 255));
    // A trailing space, a line break and a control byte: 6, a quarter line (3), none.
    e->setText("a \n\x01");
    // The range covers all four bytes, yet three backgrounds are expected: the letter at 10..15,
    // the space at 16..21 and the break at 22..24. The break's 3 pixels are 14 / 4 rounded down.
    e->setSelection(0, 4);
    std::vector<Rect> backs;
    for (const Drawn& d : fills())
        backs.push_back(d.dest);
    EXPECT_EQ(backs, (std::vector<Rect>{coordsRect(10, 10, 15, 23), coordsRect(16, 10, 21, 23),
                                        coordsRect(22, 10, 24, 23)}));
}

// Coloured runs reach the field's glyphs at their displayed positions: plain,
// moved by wrapping (a line break inserted after the space) and hidden.
TEST_F(TextEditDrawTest, colouredRunsColourTheirGlyphs)
{
    e->setState(Fw::ActiveState, false);
    const uint32_t red = Color(255, 0, 0, 255).rgba(), green = Color(0, 255, 0, 255).rgba();
    const uint32_t white = Color(255, 255, 255, 255).rgba();
    using Glyph = std::pair<Rect, uint32_t>;
    // In the wrapped case 18 pixels hold "ab " and the break pushes "cd" to y 24..37. That break
    // is in the displayed text but not in the field's own, so colours looked up by displayed index
    // would land one glyph off. The hidden case has mask glyphs, which still take the colour of
    // the character they stand for.
    const struct
    {
        const char* markup;
        bool wrap, hidden;
        int width;
        std::vector<Glyph> glyphs;
    } cases[] = {
        {"{ab, #ff0000}cd", false, false, 200,
         {{coordsRect(10, 10, 15, 23), red}, {coordsRect(16, 10, 21, 23), red},
          {coordsRect(22, 10, 27, 23), white}, {coordsRect(28, 10, 33, 23), white}}},
        {"ab {cd, #00ff00}", true, false, 18,
         {{coordsRect(10, 10, 15, 23), white}, {coordsRect(16, 10, 21, 23), white},
          {coordsRect(22, 10, 27, 23), white}, {coordsRect(10, 24, 15, 37), green},
          {coordsRect(16, 24, 21, 37), green}}},
        {"a{b, #ff0000}{c, #00ff00}", false, true, 200,
         {{coordsRect(10, 10, 15, 23), white}, {coordsRect(16, 10, 21, 23), red},
          {coordsRect(22, 10, 27, 23), green}}},
    };
    for (const auto& c : cases) {
        // The cases share one field, so wrap, hidden and rectangle are set afresh for each one,
        // before the markup is laid out.
        e->setTextWrap(c.wrap);
        e->setTextHidden(c.hidden);
        e->setRect(Rect(10, 10, c.width, 42));
        e->setColoredText(c.markup);
        std::vector<Glyph> got;
        for (const Drawn& d : recordObjects())
            if (d.tex)
                got.emplace_back(d.dest, d.color);
        EXPECT_EQ(got, c.glyphs) << c.markup << " shown as " << e->getDisplayedText();
    }
}

// Text events are hit where the field drew their glyphs, scrolled and
// clipped; the dotted underline is drawn in the text colour.
TEST_F(TextEditDrawTest, textEventsFollowTheLaidOutGlyphs)
{
    e->setState(Fw::ActiveState, false);
    // The listener comes before the text: with it set, setText takes the markup out and keeps "ab"
    // as an event. Plain text would otherwise keep its tags.
    e->setEventListener(Fw::EventTextClick);
    e->setText("x[text-event]ab[/text-event]y");
    EXPECT_EQ(e->getText(), "xaby");
    EXPECT_EQ(e->getDisplayedText(), "xaby");
    // "ab" is drawn at 16..27 x 10..23.
    const struct
    {
        Point at;
        const char* text;
    } hits[] = {{{16, 10}, "ab"}, {{27, 23}, "ab"}, {{15, 12}, ""}, {{28, 12}, ""}, {{20, 24}, ""}};
    for (const auto& h : hits)
        EXPECT_EQ(e->getTextByPos(h.at), h.text) << h.at.x << "," << h.at.y;
    std::vector<Rect> underline;
    for (const Drawn& d : fills())
        underline.push_back(d.dest);
    // Squares of 2 by 2 stand every 4 pixels from the event's left edge, in the last two rows of
    // the line. Twelve pixels of "ab" give three of them, at 16, 20 and 24.
    EXPECT_EQ(underline, (std::vector<Rect>{coordsRect(16, 22, 17, 23), coordsRect(20, 22, 21, 23),
                                            coordsRect(24, 22, 25, 23)}));
    for (const Drawn& d : fills())
        EXPECT_EQ(d.color, Color(255, 255, 255, 255).rgba());

    // 12 wide (usable width right - left = 11) with the cursor at the end
    // (x 24): the offset is 13, "a" is scrolled away and "b" is cut to 10..14.
    e->setRect(Rect(10, 10, 12, 42));
    e->setCursorPos(4);
    // In the text "b" covers x 12..17. Less the offset of 13 and plus the field's left edge of 10,
    // that is 9..14, and the field cuts it at 10. The "y" then starts at 15, so the point there
    // must find no event.
    ASSERT_EQ(e->getTextVirtualOffset(), Point(13, 0));
    EXPECT_EQ(e->getTextByPos(Point(10, 12)), "ab");
    EXPECT_EQ(e->getTextByPos(Point(14, 12)), "ab");
    EXPECT_EQ(e->getTextByPos(Point(15, 12)), "") << "the y";
}

// A new atlas place of the font texture re-lays the glyphs on the next draw
// without "onTextAreaUpdate"; a plain layout pass of the same change reports it.
TEST_F(TextEditDrawTest, atlasMoveReLaysWithoutAreaUpdate)
{
    e->setState(Fw::ActiveState, false);
    e->setRect(Rect(10, 10, 14, 42));
    // Without an atlas on the recording pool the font's region below would have no effect on
    // drawing, so the test stops here.
    ASSERT_TRUE(uiPool().getAtlas());
    const int kind = uiPool().getAtlas()->getKind();
    const BitmapFontPtr font = g_fonts.getFont("grid");
    const TexturePtr texture = font->getTexture();
    ASSERT_TRUE(texture);
    const Rect srcA = font->getGlyphsTextureCoords()[uint8_t('a')];
    const Rect srcB = font->getGlyphsTextureCoords()[uint8_t('b')];
    // This draw lays out the glyphs for the font's present place, so that what follows is a
    // change. Events up to here are dropped.
    recordObjects();
    clearCalls();
    // "a" now advances 12: "b" moves to 22 and is cut at the field's edge (23).
    font->setGlyph('a', srcA, Size(6, 14), Point(0, 0), 12);

    // A stand-alone texture plays the atlas layer, with the font placed at (30, 40) in it. The
    // region holds a raw pointer to the layer, and the font texture is given the address of the
    // local region, so both must outlive the draw.
    const auto layer = std::make_shared<FakeTexture>(900, Size(512, 512));
    AtlasRegion region;
    region.x = 30;
    region.y = 40;
    region.atlasTexture = layer.get();
    region.textureId = texture->getId();
    region.ready = true;
    texture->setAtlasRegion(kind, &region);
    std::vector<std::pair<Rect, Rect>> got;
    for (const Drawn& d : recordObjects())
        if (d.texture)
            got.emplace_back(d.dest, d.src);
    // The region is taken away before the locals behind it go out of scope. This is also the
    // second change of place, which the next draw has to notice.
    texture->setAtlasRegion(kind, nullptr);
    // Two columns of "b" fit, x 22 and 23, so its source is 2 wide as well. Source rectangles are
    // expected in atlas coordinates, hence the shift by the region's position.
    Rect cutB = srcB;
    cutB.setWidth(2);
    cutB.translate(30, 40);
    EXPECT_EQ(got, (std::vector<std::pair<Rect, Rect>>{{coordsRect(10, 10, 15, 23), srcA.translated(30, 40)},
                                                       {coordsRect(22, 10, 23, 23), cutB}}));
    EXPECT_EQ(calls(), "") << "no area update from the draw";

    // The region went: the next draw lays out again, silently; a pass of its
    // own reports a change (here: an "a" of 18).
    font->setGlyph('a', srcA, Size(6, 14), Point(0, 0), 18);
    recordObjects();
    EXPECT_EQ(calls(), "");
    font->setGlyph('a', srcA, Size(6, 14), Point(0, 0), 24);
    // A layout pass outside drawing reports the new size. The text is 30 wide, 24 for "a" and 6
    // for "b", in a view of 14 by 42. One entry is expected, so the advance of 18 laid out by the
    // draw before stays unreported.
    e->update(false, false);
    EXPECT_EQ(calls(), "area 0,0 14x42 30x42");
}

} // namespace
