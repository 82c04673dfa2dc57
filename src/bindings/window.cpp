// g_window: the platform window. The bindings call through the g_window
// reference, so the virtual members run the platform implementation; the
// window itself queues what changes the system window on the main thread.
#include "base/window/platformwindow.h"
#include "bindings/bind.h"
#include "bindings/registration.h"

namespace bindings {
namespace {

// Builds the Lua table g_window and fills it with functions that act on the single window object,
// so scripts pass no object of their own. For a plain method, window registers an onWindow
// instance made for that method and records its name, argument count and result kind. Calls that
// take a key code or a mouse button go through lambdas instead, which check the range before the
// window sees the value.
constexpr std::string_view T = "g_window";

// Each method gets its own instance of this function, with the method pointer fixed at compile
// time. That gives Lua an ordinary C function with no need to store the pointer anywhere. An
// overloaded method cannot be passed as M without a cast that picks one overload.
template<auto M>
int onWindow(lua_State* L)
{
    using S = luabinder::Signature<decltype(M)>;
    // The argument and result types come from the method's signature. Arguments arrive as const
    // references, so a method with a non-const reference parameter will not compile here, and
    // decltype(auto) keeps a returned reference a reference.
    return luabinder::detail::entry(L, [L] {
        return luabinder::detail::callFunction<typename S::Result, typename S::Args>(
            L, [](const auto&... a) -> decltype(auto) { return (g_window.*M)(a...); });
    });
}

template<auto M>
void window(std::string_view name)
{
    using S = luabinder::Signature<decltype(M)>;
    // The binding and its record use the same table and name, so keep the two calls together.
    g_lua.bindGlobalTableFunction(T, name, onWindow<M>);
    record(T, name, Kind::Singleton, arityOf<decltype(M)>(), luaKind<typename S::Result>());
}

// The window keeps one state record per key code up to Fw::KeyLast.
bool keyInRange(uint8_t key)
{
    // The bound is inclusive: KeyLast itself passes and KeyLast + 1 is refused with a warning.
    if (key <= Fw::KeyLast)
        return true;
    g_logger.warning("Lua warning: key code {} is out of range (0 to {})", int(key), int(Fw::KeyLast));
    return false;
}

// The pressed buttons are the bits of a 32-bit mask.
bool buttonInRange(uint8_t button)
{
    // Button 31 passes and 32 does not, since shifting a 32-bit value by 32 is undefined in C++.
    if (button < 32)
        return true;
    g_logger.warning("Lua warning: mouse button {} is out of range (0 to 31)", int(button));
    return false;
}

} // namespace

void registerWindow()
{
    // The table comes first because everything below is added to it.
    g_lua.createGlobalTable(T);
    window<&PlatformWindow::move>("move");
    window<&PlatformWindow::resize>("resize");
    window<&PlatformWindow::show>("show");
    window<&PlatformWindow::hide>("hide");
    window<&PlatformWindow::poll>("poll");
    window<&PlatformWindow::maximize>("maximize");
    window<&PlatformWindow::restoreMouseCursor>("restoreMouseCursor");
    window<&PlatformWindow::setSystemCursor>("setSystemCursor");
    window<&PlatformWindow::showMouse>("showMouse");
    window<&PlatformWindow::hideMouse>("hideMouse");
    window<&PlatformWindow::setTitle>("setTitle");
    window<&PlatformWindow::setMouseCursor>("setMouseCursor");
    window<&PlatformWindow::setMinimumSize>("setMinimumSize");
    window<&PlatformWindow::setFullscreen>("setFullscreen");
    window<&PlatformWindow::setVerticalSync>("setVerticalSync");
    window<&PlatformWindow::setIcon>("setIcon");
    window<&PlatformWindow::setClipboardText>("setClipboardText");
    window<&PlatformWindow::getDisplaySize>("getDisplaySize");
    window<&PlatformWindow::getClipboardText>("getClipboardText");
    window<&PlatformWindow::getPlatformType>("getPlatformType");
    window<&PlatformWindow::getDisplayWidth>("getDisplayWidth");
    window<&PlatformWindow::getDisplayHeight>("getDisplayHeight");
    window<&PlatformWindow::getUnmaximizedSize>("getUnmaximizedSize");
    window<&PlatformWindow::getSize>("getSize");
    window<&PlatformWindow::getWidth>("getWidth");
    window<&PlatformWindow::getHeight>("getHeight");
    window<&PlatformWindow::getUnmaximizedPos>("getUnmaximizedPos");
    window<&PlatformWindow::getPosition>("getPosition");
    window<&PlatformWindow::getX>("getX");
    window<&PlatformWindow::getY>("getY");
    window<&PlatformWindow::getMousePosition>("getMousePosition");
    window<&PlatformWindow::getKeyboardModifiers>("getKeyboardModifiers");
    // The && stops at a refused key, so the window is not asked and the script gets false.
    tableLambda(T, "isKeyPressed", [](Fw::Key key) { return keyInRange(key) && g_window.isKeyPressed(key); });
    tableLambda(T, "isMouseButtonPressed", [](Fw::MouseButton button) {
        return buttonInRange(button) && g_window.isMouseButtonPressed(button);
    });
    window<&PlatformWindow::isVisible>("isVisible");
    window<&PlatformWindow::isFullscreen>("isFullscreen");
    window<&PlatformWindow::isMaximized>("isMaximized");
    window<&PlatformWindow::hasFocus>("hasFocus");
    window<&PlatformWindow::getDisplayDensity>("getDisplayDensity");
    // A refused key changes nothing beyond the warning; the delay itself is not checked here.
    tableLambda(T, "setKeyDelay", [](Fw::Key key, uint8_t delay) {
        if (keyInRange(key))
            g_window.setKeyDelay(key, delay);
    });
}

} // namespace bindings
