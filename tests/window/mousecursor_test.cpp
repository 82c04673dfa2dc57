/*
 * Checks cursors from the picture file to the screen: Pillow writes a PNG and reports its bytes,
 * g_mouse loads and switches the cursors, and XFixes reads back what the server shows. The
 * expected pixels therefore come from outside the program's own image code. g_mouse is shared
 * state, so the cursor test empties it with terminate before it ends. A second test covers the
 * query for held mouse buttons.
 */
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "graphics/mouse.h"
#include "session.h"

using namespace dvtest;
using namespace wintest;

namespace {

struct Shown
{
    int width = 0, height = 0, xhot = 0, yhot = 0;
    std::vector<uint32_t> argb;
};

// The cursor the server shows under the pointer.
Shown shownMouseCursor()
{
    Shown out;
    Display* d = XOpenDisplay(nullptr);
    if (!d)
        return out;
    if (XFixesCursorImage* img = XFixesGetCursorImage(d)) {
        out.width = img->width;
        out.height = img->height;
        out.xhot = img->xhot;
        out.yhot = img->yhot;
        // Narrows each unsigned long to its low 32 bits, which hold the ARGB value, so later
        // comparisons need no mask.
        for (int i = 0; i < img->width * img->height; ++i)
            out.argb.push_back(uint32_t(img->pixels[i]));
        XFree(img);
    }
    XCloseDisplay(d);
    return out;
}

// Pillow writes a cursor picture and prints its RGBA bytes in hex.
std::vector<uint8_t> makeCursorPng(const std::string& file, int size, const std::string& colours)
{
    // Four colours fill the quadrants in the order top left, top right, bottom left, bottom right.
    // At size 24, pixel (12, 0) has index 1 + 0 and (0, 12) has 0 + 2.
    const CommandResult made = run(
        "/usr/bin/python3 -c " +
        quote("import ast, sys\nfrom PIL import Image\n"
              "n=int(sys.argv[2]); c=ast.literal_eval(sys.argv[3])\n"
              "im=Image.new('RGBA',(n,n))\n"
              "im.putdata([c[(x*2//n)+2*(y*2//n)] for y in range(n) for x in range(n)])\n"
              "im.save(sys.argv[1]); sys.stdout.write(im.tobytes().hex())") +
        " " + quote(file) + " " + std::to_string(size) + " " + quote(colours));
    EXPECT_TRUE(made.ok()) << made.err;
    // Two hex digits make one byte, so "ff00" gives 255 and 0.
    std::vector<uint8_t> bytes(made.out.size() / 2);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(std::stoi(made.out.substr(i * 2, 2), nullptr, 16));
    return bytes;
}

// The shown cursor is the picture (premultiplied, within 1) with its hot spot.
void expectShown(const std::vector<uint8_t>& rgba, int size, const Point& hotSpot)
{
    const Shown shown = shownMouseCursor();
    // Size comes first, since the loop below indexes the shown pixels by it. A failed read leaves
    // width 0 and stops here.
    ASSERT_EQ(shown.width, size);
    ASSERT_EQ(shown.height, size);
    EXPECT_EQ(Point(shown.xhot, shown.yhot), hotSpot);
    for (int i = 0; i < size * size; ++i) {
        const uint32_t a = rgba[i * 4 + 3];
        const uint32_t px = shown.argb[i];
        EXPECT_EQ(px >> 24, a) << i;
        for (int k = 0; k < 3; ++k) {
            // For example, channel 250 at alpha 64 gives 62 after truncation. A loader that rounds
            // gets 63, which the tolerance of 1 accepts.
            const int want = int(rgba[i * 4 + k] * a / 255);
            // The shift is 16, 8 and 0 for k = 0, 1 and 2, which picks red, green and blue out of
            // ARGB.
            const int got = int((px >> (16 - 8 * k)) & 0xFF);
            if (std::abs(want - got) > 1) {
                ADD_FAILURE() << "pixel " << i << " channel " << k << ": " << got << " vs " << want;
                // Stops at the first wrong channel, so a wrong picture doesn't print a failure for
                // each pixel.
                return;
            }
        }
    }
}

class MouseCursors : public ::testing::Test
{
protected:
    void SetUp() override { REQUIRE_DISPLAY(); }
};

TEST_F(MouseCursors, DocumentCursorsShowThroughTheStack)
{
    const std::vector<uint8_t> arrow = makeCursorPng((resourceDir() / "m_arrow.png").string(), 24,
        "[(255,0,0,255),(0,255,0,255),(0,0,255,128),(255,255,255,0)]");
    const std::vector<uint8_t> hand = makeCursorPng((resourceDir() / "m_hand.png").string(), 32,
        "[(10,200,30,255),(250,250,0,64),(0,0,0,255),(90,10,160,200)]");
    // One image is named with its extension and one without; both forms have to load.
    writeFile(resourceDir() / "m_cursors.qvml", "Cursors\n"
                                              "  default\n    image: m_arrow.png\n    hot-spot: 2 3\n"
                                              "  hand\n    image: m_hand\n    hot-spot: 11 7\n");
    g_mouse.loadCursors("/m_cursors");
    ASSERT_GE(g_mouse.getCursorId("hand"), 0);
    run("xdotool mousemove --window " + windowId() + " 50 50");
    pumpFor(80);
    // Nothing has been pushed yet: loading a document with a "default" entry is enough to show it.
    expectShown(arrow, 24, Point(2, 3));

    ASSERT_TRUE(g_mouse.pushCursor("hand"));
    pumpFor(50);
    expectShown(hand, 32, Point(11, 7));

    // The stack is empty again after this pop, so the default picture returns and isCursorChanged
    // is false.
    g_mouse.popCursor("hand");
    pumpFor(50);
    expectShown(arrow, 24, Point(2, 3));
    EXPECT_FALSE(g_mouse.isCursorChanged());

    // Without "default" the last pop gives the system cursor back.
    g_mouse.terminate();
    g_mouse.addCursor("hand", "/m_hand.png", Point(1, 1));
    ASSERT_TRUE(g_mouse.pushCursor("hand"));
    g_mouse.popCursor("");
    pumpFor(50);
    EXPECT_EQ(window().getCurrentCursor(), 0ul);
    const Shown system = shownMouseCursor();
    // Size and hot spot together identify the pushed cursor; a system cursor may share one of them
    // by chance.
    EXPECT_FALSE(system.width == 32 && system.xhot == 1 && system.yhot == 1);
    g_mouse.terminate();
}

TEST_F(MouseCursors, HeldButtons)
{
    run("xdotool mousemove --window " + windowId() + " 60 60");
    run("xdotool mousedown 3");
    // MouseNoButton asks for any button, so it serves as the wait for both the press and the
    // release.
    ASSERT_TRUE(pumpUntil([] { return g_mouse.isPressed(Fw::MouseNoButton); }));
    EXPECT_TRUE(g_mouse.isPressed(Fw::MouseRightButton));
    EXPECT_FALSE(g_mouse.isPressed(Fw::MouseLeftButton));
    run("xdotool mouseup 3");
    ASSERT_TRUE(pumpUntil([] { return !g_mouse.isPressed(Fw::MouseNoButton); }));
}

} // namespace
