/*
 * Drives a window on a live X display and compares what it reports with what outside clients see:
 * command-line tools such as xwininfo, xprop and xclip for geometry, properties and the clipboard,
 * and a second Xlib connection for pixels and the shown cursor. Requests take effect as events are
 * handled, so a test calls the window, pumps until a condition holds or for a fixed time, and then
 * looks. The window and its record of resizes are shared: the record is emptied before a test, but
 * size, minimum, cursor and show count carry over, so several tests end by putting them back.
 */
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>

#include "base/core/clock.h"
#include "base/core/dispatcher.h"
#include "graphics/image.h"
#include "graphics/windowpicture.h"
#include "session.h"

using namespace dvtest;
using namespace wintest;

namespace {

class Desktop : public ::testing::Test
{
protected:
    void SetUp() override
    {
        REQUIRE_DISPLAY();
        // Without this, a resize recorded by an earlier test could satisfy the checks on the last
        // recorded size.
        recorded().clear();
    }
};

// The cursor the server shows under the pointer, read through XFixes.
struct ShownCursor
{
    int width = 0, height = 0, xhot = 0, yhot = 0;
    // XFixes hands out one 32-bit ARGB pixel per unsigned long, which has 64 bits on many
    // platforms; the tests mask with 0xFFFFFFFF before they compare.
    std::vector<unsigned long> pixels;
};

// Asks over a connection of its own, so the answer is the server's and not the window's idea of
// its cursor. If the display or the image can't be had, the width stays 0 and pixels is empty;
// check the width before indexing pixels.
ShownCursor shownCursor()
{
    ShownCursor out;
    Display* d = XOpenDisplay(nullptr);
    if (!d)
        return out;
    if (XFixesCursorImage* img = XFixesGetCursorImage(d)) {
        out.width = img->width;
        out.height = img->height;
        out.xhot = img->xhot;
        out.yhot = img->yhot;
        // The pixels lie in the block that XFree releases, so they are copied out first.
        out.pixels.assign(img->pixels, img->pixels + size_t(img->width) * img->height);
        XFree(img);
    }
    XCloseDisplay(d);
    return out;
}

TEST_F(Desktop, PlatformAndDisplay)
{
    EXPECT_EQ(window().getPlatformType(), "X11-GLX");
    const std::string info = run("xdpyinfo").out;
    const Size display = window().getDisplaySize();
    // Matches xdpyinfo's own spacing: a display of 1280 by 1024 has to appear as "dimensions:
    // 1280x1024".
    EXPECT_NE(info.find("dimensions:    " + std::to_string(display.width()) + "x" + std::to_string(display.height())),
              std::string::npos)
        << info.substr(0, 400);
}

TEST_F(Desktop, GeometryFollowsMoveAndResize)
{
    EXPECT_EQ(xwininfoValue("Width"), window().getWidth());
    EXPECT_EQ(xwininfoValue("Height"), window().getHeight());
    EXPECT_EQ(xwininfoValue("Absolute upper-left X"), window().getX());
    EXPECT_EQ(xwininfoValue("Absolute upper-left Y"), window().getY());

    window().move(Point(100, 50));
    // The window manager decides when the move happens, so the new place is awaited. A timeout
    // ends the test here, because the later check that a resize keeps the corner needs (100, 50).
    ASSERT_TRUE(pumpUntil([] { return window().getPosition() == Point(100, 50); })) << window().getX() << "," << window().getY();
    EXPECT_EQ(xwininfoValue("Absolute upper-left X"), 100);
    EXPECT_EQ(xwininfoValue("Absolute upper-left Y"), 50);

    const Size start = window().getSize();
    window().resize(Size(800, 600));
    ASSERT_TRUE(pumpUntil([] { return window().getSize() == Size(800, 600); }));
    EXPECT_EQ(xwininfoValue("Width"), 800);
    EXPECT_EQ(xwininfoValue("Height"), 600);
    ASSERT_FALSE(recorded().resizes.empty());
    // Only the last entry counts: sizes passed through on the way to 800x600 don't matter.
    EXPECT_EQ(recorded().resizes.back(), Size(800, 600));
    EXPECT_EQ(window().getPosition(), Point(100, 50)); // the client area kept its corner

    // Below the minimum in either direction: nothing; the minimum itself: accepted.
    window().resize(Size(599, 700));
    // The two requests are each one pixel short in a single direction, 599 of 600 wide and 479 of
    // 480 high, with the other direction large enough. So neither check can hide behind the other.
    window().resize(Size(700, 479));
    // There is no condition to wait for when nothing should happen, so a fixed time gives an
    // unwanted resize the chance to arrive.
    pumpFor(300);
    EXPECT_EQ(window().getSize(), Size(800, 600));
    window().resize(Size(600, 480));
    ASSERT_TRUE(pumpUntil([] { return window().getSize() == Size(600, 480); }));
    (void)start;
}

TEST_F(Desktop, MinimumSizeReachesTheHints)
{
    window().setMinimumSize(Size(320, 240));
    pumpFor(50);
    const std::string hints = run("xprop -id " + windowId() + " WM_NORMAL_HINTS").out;
    EXPECT_NE(hints.find("program specified minimum size: 320 by 240"), std::string::npos) << hints;
    // The minimum belongs to the shared window; 600x480 is the limit that the geometry test
    // probes, so it is put back.
    window().setMinimumSize(Size(600, 480));
    pumpFor(50);
}

TEST_F(Desktop, TitleInBothForms)
{
    window().setTitle("Dornavel \xe9t\xe9"); // Latin-1
    pumpFor(50);
    // The byte E9 of the Latin-1 title has to come back as the UTF-8 pair C3 A9. The newline at
    // the end is xdotool's.
    EXPECT_EQ(run("xdotool getwindowname " + windowId()).out, "Dornavel \xc3\xa9t\xc3\xa9\n");
    const std::string wmName = run("xprop -id " + windowId() + " WM_NAME").out;
    // The two properties differ in type: STRING means Latin-1 to X clients, UTF8_STRING means
    // UTF-8. A client may read either one, so both have to be set.
    EXPECT_NE(wmName.find("WM_NAME(STRING) = "), std::string::npos) << wmName;
    const std::string netName = run("xprop -id " + windowId() + " _NET_WM_NAME").out;
    EXPECT_NE(netName.find("_NET_WM_NAME(UTF8_STRING) = "), std::string::npos) << netName;
}

TEST_F(Desktop, IconFromAnImageFile)
{
    Image icon(Size(2, 2));
    // Four RGBA pixels, with a different alpha in the second and fourth, so that swapped channels
    // or a lost alpha change the numbers expected below.
    const uint8_t px[16] = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 10, 20, 30, 40};
    std::memcpy(icon.getPixelData(), px, 16);
    icon.savePNG("/icon.png");
    window().setIcon("/icon");
    pumpFor(50);
    // The format 32c with -notype makes xprop print plain decimal numbers. The second pixel (0,
    // 255, 0, 128) becomes 0x8000FF00, which is 2147548928, and the fourth (10, 20, 30, 40)
    // becomes 0x280A141E, which is 671749150. The colours are not multiplied by alpha here, unlike
    // those of a cursor.
    const std::string out = run("xprop -id " + windowId() + " -notype -f _NET_WM_ICON 32c _NET_WM_ICON").out;
    // ARGB per pixel after the width and height.
    EXPECT_NE(out.find("= 2, 2, 4294901760, 2147548928, 255, 671749150"), std::string::npos) << out;

    // A missing file and a file that is not an image leave the icon alone.
    std::FILE* f = std::fopen((resourceDir() / "bad.png").c_str(), "wb");
    std::fputs("not a png", f);
    std::fclose(f);
    window().setIcon("/missing");
    window().setIcon("/bad");
    pumpFor(50);
    // Compares with the whole earlier output, so a cleared property would fail as well as a
    // changed one.
    EXPECT_EQ(run("xprop -id " + windowId() + " -notype -f _NET_WM_ICON 32c _NET_WM_ICON").out, out);
}

TEST_F(Desktop, ClipboardBothWays)
{
    // Latin-1 text in, UTF-8 on the clipboard.
    window().setClipboardText("caf\xe9 na\xefve");
    pumpFor(20);
    // In X the owner of the clipboard serves each paste itself. The window is the owner here, so
    // its events have to be handled while xclip waits for the text.
    const CommandResult pasted = runWhilePumping("xclip -selection clipboard -o -target UTF8_STRING");
    EXPECT_EQ(pasted.status, 0) << pasted.err;
    EXPECT_EQ(pasted.out, "caf\xc3\xa9 na\xc3\xafve");
    EXPECT_EQ(window().getClipboardText(), "caf\xe9 na\xefve");

    struct Case { const char* put; const char* expected; };
    // The literals are split before "e" because e is a hex digit: "\x9fe" would be read as one
    // escape. Dropping the three bytes of the euro sign leaves the spaces on both sides of it,
    // hence two in a row.
    const Case table[] = {
        {"gr\xc3\xbc\xc3\x9f" "e", "gr\xfc\xdf" "e"},      // Latin-1 letters kept
        {"5 \xe2\x82\xac price", "5  price"},              // the euro sign is not Latin-1: dropped
        {"tab\there\nline", "tab\there\nline"},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.put);
        // printf '%s' adds no newline and leaves backslashes in the text alone. With -loops 1
        // xclip stays in the background to serve a single paste and then ends, so the text can be
        // read once. Its output is sent away because the background process would otherwise hold
        // it open.
        run("printf '%s' " + quote(c.put) + " | xclip -selection clipboard -i -loops 1 >/dev/null 2>&1");
        pumpFor(100);
        EXPECT_EQ(window().getClipboardText(), c.expected);
    }

    // From another thread: the main thread reads it while it keeps polling.
    run("printf 'from xclip' | xclip -selection clipboard -i -loops 1 >/dev/null 2>&1");
    pumpFor(100);
    // The text has to be put up anew for this read, since the xclip of the last table row ended
    // after its one paste.
    EXPECT_EQ(clipboardFromAnotherThread(), "from xclip");
}

TEST_F(Desktop, ClearColourReadsBack)
{
    glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glFinish();
    uint8_t px[4] = {};
    // Read before the swap, because the back buffer's content is undefined after it. The channels
    // are the clear colour times 255: 0.2 gives 51, 0.4 gives 102 and 0.6 gives 153.
    glReadPixels(10, 10, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    EXPECT_EQ(int(px[0]), 51);
    EXPECT_EQ(int(px[1]), 102);
    EXPECT_EQ(int(px[2]), 153);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    // After the swap the X server holds the colour in the window.
    window().swapBuffers();
    glFinish();
    Display* d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    XImage* shot = XGetImage(d, window().getWindowId(), 20, 20, 1, 1, AllPlanes, ZPixmap);
    ASSERT_NE(shot, nullptr);
    // The same colour in hex, 51, 102 and 153 being 33, 66 and 99. The mask drops the bits above
    // the 24 of colour, which carry no colour in a 32-bit pixel.
    EXPECT_EQ(XGetPixel(shot, 0, 0) & 0xFFFFFF, 0x336699ul);
    XDestroyImage(shot);
    XCloseDisplay(d);

    // Mesa's GLX cannot report the interval of a plain X window: the flag is
    // what the loops read.
    window().setVerticalSync(true);
    EXPECT_TRUE(window().isVerticalSync());
    window().setVerticalSync(false);
    EXPECT_FALSE(window().isVerticalSync());
}

TEST_F(Desktop, ColouredCursorShowsWithItsHotSpot)
{
    // The show counter runs over the whole program: from 0, as a new window has it.
    while (window().getCursorShowCount() > 0)
        window().hideMouse();
    while (window().getCursorShowCount() < 0)
        window().showMouse();
    auto image = std::make_shared<Image>(Size(32, 32));
    // The colours are written with red in the lowest byte and alpha in the highest. Columns 0 to
    // 15 are opaque, 16 to 31 half transparent, so pixels 0 and 20 of the first row sample one
    // half each.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            image->setPixel(x, y, x < 16 ? 0xFF0000FFu : 0x800000FFu); // opaque red, half-transparent red
    const int id = window().createColoredCursor(toWindowPicture(*image), Point(3, 5));
    ASSERT_GE(id, 0);
    window().setMouseCursor(id);
    // The server reports the cursor of the place where the pointer is, so the pointer has to be
    // over the window before anything is read.
    run("xdotool mousemove --window " + windowId() + " 40 40");
    pumpFor(50);
    ShownCursor shown = shownCursor();
    ASSERT_EQ(shown.width, 32);
    EXPECT_EQ(shown.xhot, 3);
    EXPECT_EQ(shown.yhot, 5);
    EXPECT_EQ(shown.pixels[0] & 0xFFFFFFFF, 0xFFFF0000ul);            // ARGB
    // Red 255 at alpha 128 is stored as 255 * 128 / 255 = 128, so both the alpha and the red byte
    // read 0x80.
    EXPECT_EQ(shown.pixels[20] & 0xFFFFFFFF, 0x80800000ul);           // premultiplied

    // The show counter: setting the cursor raised it to 1, so the pointer
    // hides only at the second hideMouse.
    EXPECT_EQ(window().getCursorShowCount(), 1);
    // The count goes from 1 to 0, which still shows the pointer; the next hideMouse takes it to -1
    // and hides it, and showMouse brings it back to 0.
    window().hideMouse();
    pumpFor(30);
    EXPECT_EQ(shownCursor().width, 32);
    window().hideMouse();
    pumpFor(30);
    EXPECT_NE(shownCursor().width, 32);
    window().showMouse();
    pumpFor(30);
    EXPECT_EQ(shownCursor().width, 32);

    window().restoreMouseCursor();
    pumpFor(30);
    EXPECT_EQ(window().getCurrentCursor(), 0ul);
    EXPECT_NE(shownCursor().width, 32);

    // Ids outside the list change nothing.
    window().setMouseCursor(id + 100);
    window().setMouseCursor(-1);
    pumpFor(20);
    EXPECT_EQ(window().getCurrentCursor(), 0ul);
}

TEST_F(Desktop, AnimatedCursorAdvancesAtPoll)
{
    // An animated PNG of three frames, 100, 50 and 100 ms, written by Pillow.
    const std::string file = (resourceDir() / "anim.png").string();
    const CommandResult made = run("/usr/bin/python3 -c " +
            quote("import sys\nfrom PIL import Image\n"
                  "f=[Image.new('RGBA',(8,8),c) for c in [(255,0,0,255),(0,255,0,255),(0,0,255,255)]]\n"
                  "f[0].save(sys.argv[1],save_all=True,append_images=f[1:],duration=[100,50,100],loop=0)") +
            " " + quote(file));
    ASSERT_TRUE(made.ok()) << made.err;
    const int id = window().loadMouseCursor("/anim", Point(1, 1));
    ASSERT_GE(id, 0);
    const auto frames = window().getCursorFrames(id);
    ASSERT_EQ(frames.size(), 3u);

    // Putting the real clock back in the destructor covers the ASSERT lines too, which return
    // early. Otherwise g_clock would keep a pointer to a clock that died with this scope.
    struct ManualTime
    {
        // Starts one second ahead of the real clock; the two factors of 1000 turn milliseconds
        // into nanoseconds.
        ManualClock clock{(g_clock.realMillis() + 1000) * 1000 * 1000};
        ManualTime() { g_clock.setSource(&clock); }
        ~ManualTime() { g_clock.setSource(nullptr); }
    } time;
    ManualClock& clock = time.clock;
    // Set after the clock is installed, so that the first frame starts at the manual time and the
    // steps below count from there.
    window().setMouseCursor(id);
    run("xdotool mousemove --window " + windowId() + " 40 40");
    pumpFor(20);
    EXPECT_EQ(window().getCurrentCursor(), frames[0]);
    struct Step { int advance; int frame; unsigned long colour; };
    // The frames last 100, 50 and 100 ms. The steps reach 99 (still frame 0), 100 (frame 1), 149
    // (still frame 1), 150 (frame 2) and 250, where the loop is over and frame 0 returns. The
    // colours are opaque, so premultiplying leaves them unchanged.
    const Step steps[] = {{99, 0, 0xFFFF0000}, {1, 1, 0xFF00FF00}, {49, 1, 0xFF00FF00}, {1, 2, 0xFF0000FF}, {100, 0, 0xFFFF0000}};
    for (const Step& s : steps) {
        clock.advanceMillis(s.advance);
        pumpFor(20);
        EXPECT_EQ(window().getCurrentCursor(), frames[s.frame]) << "after +" << s.advance;
        const ShownCursor shown = shownCursor();
        ASSERT_EQ(shown.width, 8);
        EXPECT_EQ(shown.pixels[0] & 0xFFFFFFFF, s.colour);
    }
    // A system cursor ends the animation.
    window().setSystemCursor("wait");
    // Twice the 250 ms loop: an animation still running would have put one of its frames back by
    // now.
    clock.advanceMillis(500);
    pumpFor(20);
    const unsigned long wait = window().getCurrentCursor();
    EXPECT_NE(wait, 0ul);
    EXPECT_EQ(std::count(frames.begin(), frames.end(), wait), 0);

    EXPECT_EQ(window().loadMouseCursor("/missing", Point()), -1);
    std::FILE* f = std::fopen((resourceDir() / "text.png").c_str(), "wb");
    std::fputs("plain text", f);
    std::fclose(f);
    EXPECT_EQ(window().loadMouseCursor("/text", Point()), -1);
    window().restoreMouseCursor();
    pumpFor(20);
}

TEST_F(Desktop, CursorsMadeOnAnotherThreadWhileThePumpRuns)
{
    auto image = std::make_shared<Image>(Size(4, 4));
    for (int i = 0; i < 16; ++i)
        image->setPixel(i % 4, i / 4, 0xFF00FF00u);
    // The ids start at -2, which differs from the -1 of a failed load. Neither value can pass the
    // check for consecutive ids if it fills the list.
    std::vector<int> ids(8, -2);
    std::atomic<bool> done{false};
    std::thread maker([&] {
        for (int& id : ids)
            id = window().createColoredCursor(toWindowPicture(*image), Point(1, 1));
        done = true;
    });
    pumpUntil([&] { return done.load(); }, 5000);
    // The wait above may end by its 5000 ms limit, so the join is what makes reading ids right:
    // after it the maker has finished writing.
    maker.join();
    for (size_t i = 1; i < ids.size(); ++i)
        EXPECT_EQ(ids[i], ids[i - 1] + 1); // handed out in order, never reused
    window().setMouseCursor(ids.back());
    pumpFor(10);
    EXPECT_EQ(window().getCurrentCursor(), window().getCursorFrames(ids.back()).front());
    window().restoreMouseCursor();
    pumpFor(10);
}

TEST_F(Desktop, SystemCursorNamesAreCaseSensitive)
{
    // Compares cursor handles rather than pictures: names that mean the same cursor have to give
    // the same handle, so asking twice may not make a new one.
    auto cursorFor = [](const char* name) {
        window().setSystemCursor(name);
        pumpFor(10);
        return window().getCurrentCursor();
    };
    const unsigned long arrow = cursorFor("arrow");
    EXPECT_NE(arrow, 0ul);
    EXPECT_EQ(cursorFor("default"), arrow);
    // The capital H makes this an unknown name, and unknown names fall back to the arrow.
    EXPECT_EQ(cursorFor("Hand"), arrow);
    EXPECT_EQ(cursorFor("no such name"), arrow);
    const unsigned long hand = cursorFor("pointer");
    EXPECT_NE(hand, arrow);
    EXPECT_EQ(cursorFor("hand"), hand);
    EXPECT_EQ(cursorFor("link"), hand);
    EXPECT_NE(cursorFor("text"), hand);
    window().restoreMouseCursor();
    pumpFor(10);
}

// Reads the state the window manager has put on the window, independent of the window object's own
// flags. An unset property gives a text without the atom, hence false. It starts a process per
// call, also when polled by pumpUntil.
bool netState(const char* atom)
{
    return run("xprop -id " + windowId() + " _NET_WM_STATE").out.find(atom) != std::string::npos;
}

TEST_F(Desktop, MaximizeAndFullscreenThroughTheWindowManager)
{
    const Size display = window().getDisplaySize();
    window().maximize();
    ASSERT_TRUE(pumpUntil([] { return window().isMaximized(); }));
    EXPECT_TRUE(netState("_NET_WM_STATE_MAXIMIZED_VERT"));
    EXPECT_TRUE(netState("_NET_WM_STATE_MAXIMIZED_HORZ"));
    // The maximized state and the new size arrive separately, so the size gets a wait of its own.
    ASSERT_TRUE(pumpUntil([] { return window().getWidth() > 600; }));
    EXPECT_EQ(xwininfoValue("Width"), window().getWidth());
    const Size unmaximized = window().getUnmaximizedSize();
    EXPECT_LT(unmaximized.width(), window().getWidth());

    window().setFullscreen(true);
    window().setFullscreen(true); // a second request changes nothing
    // Holds at once, without pumping, because the flag follows the request; the size has to wait
    // for the window manager.
    EXPECT_TRUE(window().isFullscreen());
    ASSERT_TRUE(pumpUntil([&] { return window().getSize() == display; })) << window().getWidth();
    EXPECT_TRUE(netState("_NET_WM_STATE_FULLSCREEN"));
    EXPECT_EQ(xwininfoValue("Width"), display.width());
    EXPECT_EQ(xwininfoValue("Height"), display.height());

    window().setFullscreen(false);
    ASSERT_TRUE(pumpUntil([] { return !netState("_NET_WM_STATE_FULLSCREEN"); }));
    // The result is not asserted: the window was maximized before, and where the window manager
    // reserves no space that size can equal the display's.
    pumpUntil([&] { return window().getSize() != display; });
    EXPECT_FALSE(window().isFullscreen());

    restoreWindow(Point(200, 150));
}

TEST_F(Desktop, ResizeWhileHiddenIsTakenWhenShown)
{
    restoreWindow(Point(200, 150));
    window().hide();
    ASSERT_TRUE(pumpUntil([] { return !window().isVisible(); }));
    window().resize(Size(700, 500));
    pumpFor(100);
    // Cleared after the hidden phase, so the resize found below was reported when the window was
    // shown or later.
    recorded().clear();
    window().show();
    ASSERT_TRUE(pumpUntil([] { return window().isVisible() && window().getSize() == Size(700, 500); }))
        << window().getWidth() << "x" << window().getHeight();
    ASSERT_FALSE(recorded().resizes.empty());
    EXPECT_EQ(recorded().resizes.back(), Size(700, 500));
    EXPECT_EQ(xwininfoValue("Width"), 700);
    restoreWindow(Point(200, 150));
}

TEST_F(Desktop, MaximizeWhileHiddenOpensMaximized)
{
    window().hide();
    ASSERT_TRUE(pumpUntil([] { return !window().isVisible(); }));
    window().maximize();
    pumpFor(100);
    // Maximizing must not bring a hidden window up; the request is kept until show.
    EXPECT_FALSE(window().isVisible());
    recorded().clear();
    window().show();
    ASSERT_TRUE(pumpUntil([] { return window().isVisible() && window().isMaximized(); }));
    EXPECT_TRUE(netState("_NET_WM_STATE_MAXIMIZED_VERT"));
    // The listeners have to hear the size the window ended with, and that report may come after
    // the maximized state.
    ASSERT_TRUE(pumpUntil([] { return !recorded().resizes.empty() && recorded().resizes.back() == window().getSize(); }));
    restoreWindow(Point(200, 150));
    EXPECT_FALSE(window().isMaximized());
}

} // namespace
