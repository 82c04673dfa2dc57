#pragma once
// For tests that route input to g_ui themselves: the window's pointer and
// modifiers set through the calls its own event processing uses, so what
// the interface reads back is what a real move or key would have left.
#include "base/window/platformwindow.h"

namespace dvtest {

struct WindowInput : PlatformWindow
{
    static void movePointer(PlatformWindow& window, const Point& position)
    {
        (window.*(&WindowInput::setMousePosition))(position);
    }
    static void holdModifiers(PlatformWindow& window, uint32_t modifiers)
    {
        (window.*(&WindowInput::setKeyboardModifiers))(modifiers);
    }
    // No pointer position and no modifier held, as a window that saw no input.
    static void clear(PlatformWindow& window)
    {
        movePointer(window, Point());
        holdModifiers(window, Fw::KeyboardNoModifier);
    }
};

} // namespace dvtest
