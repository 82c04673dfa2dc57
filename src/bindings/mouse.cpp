// g_mouse: the named cursors and the cursor stack.
#include "bindings/bind.h"
#include "bindings/registration.h"
#include "graphics/mouse.h"

namespace bindings {

void registerMouse()
{
    constexpr std::string_view T = "g_mouse";
    g_lua.createGlobalTable(T);
    singleton<&Mouse::loadCursors, &g_mouse>(T, "loadCursors");
    singleton<&Mouse::addCursor, &g_mouse>(T, "addCursor");
    singleton<&Mouse::pushCursor, &g_mouse>(T, "pushCursor");
    singleton<&Mouse::popCursor, &g_mouse>(T, "popCursor");
    singleton<&Mouse::isCursorChanged, &g_mouse>(T, "isCursorChanged");
    singleton<&Mouse::setUseNativeCursor, &g_mouse>(T, "setUseNativeCursor");
    singleton<&Mouse::isUsingNativeCursor, &g_mouse>(T, "isUsingNativeCursor");
    // The pressed buttons are the bits of a 32-bit mask.
    tableLambda(T, "isPressed", [](Fw::MouseButton button) {
        if (button >= 32) {
            g_logger.warning("Lua warning: mouse button {} is out of range (0 to 31)", int(button));
            return false;
        }
        return g_mouse.isPressed(button);
    });
    singleton<&Mouse::getCursorId, &g_mouse>(T, "getCursorId");
}

} // namespace bindings
