#pragma once
// One window per test program, under the display that the test run provides,
// with a small EWMH window manager started for it. Outside tools (xdotool,
// xwininfo, xprop, xclip) act on it and read it back.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/window/x11window.h"
#include "support/displaysession.h"
#include "support/support.h"
#include "support/windowpump.h"

namespace wintest {

struct Recorded
{
    std::vector<InputEvent> events;
    std::vector<InputEvent> listened;
    std::vector<Size> resizes;
    int closes = 0;
    void clear()
    {
        events.clear();
        listened.clear();
        resizes.clear();
        closes = 0;
    }
};

Recorded& recorded();
X11Window& window();
// True once the window is shown and mapped.
bool haveDisplay();
// Why it is not (empty when it is): no DISPLAY, the window manager, the map.
const std::string& sessionFailure();
// The temporary folder that is the resource search path and write directory.
const std::filesystem::path& resourceDir();
std::string windowId(); // decimal
// The clipboard as another thread (the logic thread) reads it, while this
// thread pumps the window.
std::string clipboardFromAnotherThread(int timeoutMs = 3000);

// The window's main loop: polled until a condition or a time-out.
using dvtest::pumpFor;
using dvtest::pumpUntil;
using dvtest::runWhilePumping;
// The window gets the keyboard focus and the pointer rests inside it.
void focusWindow();

// Leaves maximized and fullscreen states through the window manager, then
// puts the window at `pos` with the size 600 x 480.
void restoreWindow(const Point& pos);

// "Width: 600" style values from xwininfo.
int xwininfoValue(const std::string& field);

} // namespace wintest

#define REQUIRE_DISPLAY() DV_REQUIRE_SESSION(wintest::sessionFailure())
