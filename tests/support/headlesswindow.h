#pragma once
// A PlatformWindow with no system window behind it: every call does nothing
// and every query answers empty, so a test overrides only what it records.
// Header only: the test programs that use it already link the window layer.
#include <string>
#include <string_view>

#include "base/window/platformwindow.h"

namespace dvtest {

class HeadlessWindow : public PlatformWindow
{
public:
    void init() override {}
    void terminate() override {}
    void move(const Point&) override {}
    void resize(const Size&) override {}
    void show() override {}
    void hide() override {}
    void maximize() override {}
    void poll() override {}
    void swapBuffers() override {}
    void showMouse() override {}
    void hideMouse() override {}
    void setMouseCursor(int) override {}
    void restoreMouseCursor() override {}
    void setTitle(std::string_view) override {}
    void setMinimumSize(const Size&) override {}
    void setFullscreen(bool) override {}
    void setVerticalSync(bool) override {}
    void setIcon(const std::string&) override {}
    void setClipboardText(std::string_view) override {}
    Size getDisplaySize() override { return {}; }
    std::string getClipboardText() override { return {}; }
    std::string getPlatformType() override { return "test"; }
    int createColoredCursor(const WindowPicture&, const Point&) override { return -1; }

    // The pointer where a test says, set as the window's own moves set it.
    void setMouse(const Point& point) { setMousePosition(point); }
};

} // namespace dvtest
