/*
 * Checks how a Mouse keeps its named cursors and its stack of shown ones, using a fake window in
 * place of real cursor loading. The window numbers each loaded cursor by load order and writes
 * down every set or restore request, so a test can compare the ids on the stack with what the user
 * would see. Cursors are added first, then pushed and popped by name. A second fixture adds a
 * temporary resource folder, from which whole cursor documents are loaded, including ones that
 * fail partway.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "base/resources/resourcemanager.h"
#include "graphics/mouse.h"
#include "support/headlesswindow.h"
#include "support/support.h"
#include "ttffixture.h"

using ttftest::LogLines;

namespace {

// A window that hands out cursor ids in order and records what is shown.
class CursorWindow : public dvtest::HeadlessWindow
{
public:
    int loadMouseCursor(const std::string& file, const Point& hotSpot) override
    {
        // A path containing "bad" plays a load failure: it returns -1 and records nothing, so it
        // uses up no id.
        if (file.find("bad") != std::string::npos)
            return -1;
        loaded.push_back({file, hotSpot});
        // The id is the index of the new entry, so clearing `loaded` makes the ids start at 0
        // again.
        return int(loaded.size()) - 1;
    }
    void setMouseCursor(int id) override { shown.push_back("set " + std::to_string(id)); }
    void restoreMouseCursor() override { shown.push_back("restore"); }
    // Replaces the whole mask of held buttons, one bit per button number.
    void holdButtons(uint32_t mask) { m_mouseButtonStates = mask; }

    struct Loaded
    {
        std::string file;
        Point hotSpot;
    };
    std::vector<Loaded> loaded;
    std::vector<std::string> shown;
};

class MouseTest : public ::testing::Test
{
protected:
    MouseTest() { mouse.setWindow(&window); }
    // Cursors a, b, c get ids 0, 1, 2; "default" 3 when asked for.
    void addCursors(bool withDefault)
    {
        for (const char* name : {"a", "b", "c"})
            mouse.addCursor(name, std::string("/") + name + ".png", Point(1, 2));
        if (withDefault)
            mouse.addCursor("default", "/default.png", Point(0, 0));
        // Drops whatever the setup made the window show, so a test sees just the requests of its
        // own pushes and pops.
        window.shown.clear();
    }

    // Declared before the mouse, which holds its address, so the window is destroyed after it.
    CursorWindow window;
    Mouse mouse;
};

// Runs each pop on a fresh Mouse but one shared window. In the first case a, b, a stacks ids 0, 1,
// 0; popping "a" takes the last 0, leaves 0, 1 and shows the new top, id 1.
TEST_F(MouseTest, PopRules)
{
    struct Case
    {
        std::vector<std::string> pushes;
        std::string pop;
        bool withDefault;
        // Ids left after the pop, oldest first; the last one is the cursor on show.
        std::vector<int> stack;
        std::vector<std::string> shown; // what the pop asked the window for
    };
    const std::vector<Case> cases = {
        {{"a", "b", "a"}, "a", false, {0, 1}, {"set 1"}}, // the topmost a goes
        {{"a", "b", "a"}, "b", false, {0, 0}, {"set 0"}},
        {{"a", "b"}, "", false, {0}, {"set 0"}},          // an empty name pops the top
        {{"a", "b"}, "zzz", false, {0}, {"set 0"}},       // so does an unknown one
        {{"a", "b"}, "c", false, {0, 1}, {}},             // known, not stacked: nothing
        {{"a"}, "a", true, {}, {"set 3"}},                // the last pop shows "default"
        {{"a"}, "a", false, {}, {"restore"}},             // or the system cursor
        {{}, "a", true, {}, {}},                          // an empty stack: nothing
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        Mouse m;
        m.setWindow(&window);
        for (const char* name : {"a", "b", "c"})
            m.addCursor(name, std::string("/") + name + ".png", Point(1, 2));
        if (c.withDefault)
            m.addCursor("default", "/default.png", Point(0, 0));
        for (const std::string& name : c.pushes)
            ASSERT_TRUE(m.pushCursor(name));
        // The pushes asked the window for cursors too; without this they would be compared as part
        // of the pop.
        window.shown.clear();
        m.popCursor(c.pop);
        EXPECT_EQ(m.getCursorStack(), c.stack) << "case " << i;
        EXPECT_EQ(window.shown, c.shown) << "case " << i;
        // The cursor counts as changed exactly while something is stacked, even when "default" is
        // set in the window.
        EXPECT_EQ(m.isCursorChanged(), !c.stack.empty()) << "case " << i;
        // Restarts the ids for the next case. Otherwise its a, b, c would get ids from 3 on and
        // the expected stacks would not match.
        window.loaded.clear();
    }
}

TEST_F(MouseTest, PushShowsAndStacks)
{
    addCursors(false);
    EXPECT_FALSE(mouse.isCursorChanged());
    EXPECT_TRUE(mouse.pushCursor("b"));
    EXPECT_TRUE(mouse.pushCursor("a"));
    EXPECT_FALSE(mouse.pushCursor("unknown"));
    EXPECT_EQ(window.shown, (std::vector<std::string>{"set 1", "set 0"}));
    EXPECT_EQ(mouse.getCursorStack(), (std::vector<int>{1, 0}));
    EXPECT_TRUE(mouse.isCursorChanged());
    EXPECT_EQ(window.loaded.size(), 3u) << "no cursor is loaded again on a push";
}

// Unbalanced pushes: the stack keeps the newest six.
TEST_F(MouseTest, PushTrimsALongStack)
{
    addCursors(false);
    LogLines log;
    // Stacks c once and a five times, ids 2, 0, 0, 0, 0, 0: exactly six entries, which must not be
    // trimmed or logged yet.
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(mouse.pushCursor(i == 0 ? "c" : "a"));
    EXPECT_FALSE(log.has("Mouse cursor stack is too long"));
    ASSERT_TRUE(mouse.pushCursor("b"));
    EXPECT_TRUE(log.has("Mouse cursor stack is too long"));
    EXPECT_EQ(mouse.getCursorStack(), (std::vector<int>{0, 0, 0, 0, 0, 1})) << "the oldest (c) went";
    // Twenty more pushes show that the limit holds for good and not just at the first overflow.
    for (int i = 0; i < 20; ++i)
        mouse.pushCursor("a");
    EXPECT_EQ(mouse.getCursorStack().size(), Mouse::MAX_STACK);
}

TEST_F(MouseTest, AddCursorRules)
{
    addCursors(false);
    ASSERT_TRUE(mouse.pushCursor("a"));
    // Adding a known name again loads a second image under the next id, 3, and points the name at
    // it. The stack holds ids, not names, so its 0 still means the old image.
    mouse.addCursor("a", "/other.png", Point(4, 4));
    EXPECT_EQ(mouse.getCursorId("a"), 3);
    EXPECT_EQ(mouse.getCursorStack(), (std::vector<int>{0})) << "the stacked id stays";
    mouse.popCursor("a"); // id 3 is not stacked
    EXPECT_EQ(mouse.getCursorStack(), (std::vector<int>{0}));

    LogLines log;
    mouse.addCursor("broken", "/bad.png", Point(0, 0));
    EXPECT_TRUE(log.has("Unable to load cursor broken")) << log.all();
    EXPECT_EQ(mouse.getCursorId("broken"), -1);
    // Here the name already has a cursor. The failed load must not overwrite id 1 with -1.
    mouse.addCursor("b", "/bad.png", Point(0, 0));
    EXPECT_EQ(mouse.getCursorId("b"), 1) << "a failed load leaves the entry";
    EXPECT_EQ(mouse.getCursorId("nothing"), -1);
    // Follows a lookup of the same name: had getCursorId inserted an entry for it, this push could
    // find one.
    EXPECT_FALSE(mouse.pushCursor("nothing")) << "a lookup adds no name";

    mouse.terminate();
    EXPECT_EQ(mouse.getCursorId("a"), -1);
    EXPECT_EQ(mouse.getCursorStack(), (std::vector<int>{0})) << "terminate leaves the stack";
}

// Gives the mouse tests a temporary directory as resource search path, so cursor documents can be
// written and loaded by their virtual path.
class MouseFileTest : public MouseTest
{
protected:
    MouseFileTest() : dir("cursors")
    {
        g_resources.init("test_graphics");
        g_resources.addSearchPath(dir.string());
    }
    // The body runs before `dir` is destroyed, so the resources are shut down while their search
    // path still exists.
    ~MouseFileTest() override { g_resources.terminate(); }
    void write(const std::string& file, const std::string& text) { dvtest::writeFile(dir.path() / file, text); }
    dvtest::TempDir dir;
};

TEST_F(MouseFileTest, LoadsACursorsDocument)
{
    // Covers three image paths: a relative one is joined to the document's folder, an absolute one
    // is kept, and a name without extension is passed on as it is.
    write("ui/cursors.qvml", "Cursors\n"
                             "  pointer\n    image: img/pointer.png\n    hot-spot: 3 4\n"
                             "  default\n    image: /abs/arrow.png\n    hot-spot: 0 0\n"
                             "  text\n    image: beam\n    hot-spot: 5 9\n");
    mouse.loadCursors("/ui/cursors");
    ASSERT_EQ(window.loaded.size(), 3u);
    EXPECT_EQ(window.loaded[0].file, "/ui/img/pointer.png");
    EXPECT_EQ(window.loaded[0].hotSpot, Point(3, 4));
    EXPECT_EQ(window.loaded[1].file, "/abs/arrow.png");
    EXPECT_EQ(window.loaded[2].file, "/ui/beam");
    EXPECT_EQ(window.loaded[2].hotSpot, Point(5, 9));
    EXPECT_EQ(mouse.getCursorId("text"), 2);
    // "default" is second in the document, so it has id 1. It is set once after the load and not
    // stacked, hence isCursorChanged stays false.
    EXPECT_EQ(window.shown, (std::vector<std::string>{"set 1"})) << "\"default\" is shown at the end";
    EXPECT_FALSE(mouse.isCursorChanged());
}

// A bad third cursor ends the load there: default and b keep ids 0 and 1, d after it is never
// read, and the final step that shows "default" is skipped.
TEST_F(MouseFileTest, AFailingCursorStopsTheLoad)
{
    struct Case
    {
        const char* what;
        std::string third;
    };
    const Case cases[] = {
        {"no hot-spot", "  c\n    image: c.png\n"},
        {"no image", "  c\n    hot-spot: 1 1\n"},
        {"bad hot-spot", "  c\n    image: c.png\n    hot-spot: one\n"},
    };
    for (const Case& c : cases) {
        Mouse m;
        m.setWindow(&window);
        window.loaded.clear();
        window.shown.clear();
        write("set.qvml", "Cursors\n  default\n    image: d.png\n    hot-spot: 0 0\n  b\n    image: b.png\n"
                          "    hot-spot: 1 1\n" + c.third + "  d\n    image: d.png\n    hot-spot: 2 2\n");
        LogLines log;
        m.loadCursors("/set.qvml");
        EXPECT_EQ(window.loaded.size(), 2u) << c.what;
        EXPECT_EQ(m.getCursorId("b"), 1) << c.what;
        EXPECT_EQ(m.getCursorId("d"), -1) << c.what;
        EXPECT_TRUE(window.shown.empty()) << c.what << ": \"default\" is not applied";
        // Runs pending events before counting, so an error reported from one of them would count
        // as well.
        g_dispatcher.poll();
        int errors = 0;
        // rfind with position 0 can match at the start of the line alone, so this adds 1 for each
        // line with that prefix.
        for (const std::string& line : log.lines)
            errors += line.rfind("Unable to load cursors file: ", 0) == 0;
        EXPECT_EQ(errors, 1) << c.what << "\n" << log.all();
    }
    // Whole documents that fail: a missing file, no "Cursors" node.
    write("wrong.qvml", "Pointers\n  a\n    image: a.png\n    hot-spot: 0 0\n");
    window.loaded.clear();
    for (const char* file : {"/missing", "/wrong"}) {
        LogLines log;
        mouse.loadCursors(file);
        EXPECT_TRUE(log.has("Unable to load cursors file: ")) << file << "\n" << log.all();
    }
    EXPECT_TRUE(window.loaded.empty());
}

// MouseNoButton asks whether anything is held at all, so it is true with the right button down.
// Button 40 has no bit in a 32-bit mask and must read as not pressed even when all bits are set.
TEST_F(MouseTest, ButtonsAndNativeFlag)
{
    struct Case
    {
        uint32_t held;
        Fw::MouseButton button;
        bool pressed;
    };
    const Case cases[] = {
        {0, Fw::MouseNoButton, false},
        {1u << Fw::MouseRightButton, Fw::MouseNoButton, true},
        {1u << Fw::MouseRightButton, Fw::MouseLeftButton, false},
        {1u << Fw::MouseRightButton, Fw::MouseRightButton, true},
        {1u << Fw::MouseLeftButton | 1u << Fw::MouseMidButton, Fw::MouseMidButton, true},
        {0xFFFFFFFFu, Fw::MouseButton(40), false}, // outside the mask
    };
    for (const Case& c : cases) {
        window.holdButtons(c.held);
        EXPECT_EQ(mouse.isPressed(c.button), c.pressed) << c.held << " " << int(c.button);
    }
    EXPECT_FALSE(mouse.isUsingNativeCursor());
    mouse.setUseNativeCursor(true);
    EXPECT_TRUE(mouse.isUsingNativeCursor());
}

} // namespace
