// g_dispatcher: events run by the logic loop, at once, deferred, after a
// delay or every period. A nil function gives an event without a callback.
#include <functional>

#include "base/core/dispatcher.h"
#include "bindings/bind.h"
#include "bindings/registration.h"
#include "lua/luacallback.h"

namespace {

using LuaFunction = std::function<void()>;

Event::Callback callback(const LuaFunction& f)
{
    return f ? Event::Callback(f) : Event::Callback();
}

} // namespace

namespace bindings {

void registerDispatcher()
{
    constexpr std::string_view T = "g_dispatcher";
    g_lua.createGlobalTable(T);
    tableLambda(T, "addEvent", [](const LuaFunction& f) { return g_dispatcher.addEvent(callback(f)); });
    tableLambda(T, "addEventEx", [](std::string_view name, const LuaFunction& f) {
        return g_dispatcher.addEventEx(name, callback(f));
    });
    tableLambda(T, "scheduleEvent", [](const LuaFunction& f, int32_t delay) {
        return g_dispatcher.scheduleEvent(callback(f), delay);
    });
    tableLambda(T, "scheduleEventEx", [](std::string_view name, const LuaFunction& f, int32_t delay) {
        return g_dispatcher.scheduleEventEx(name, callback(f), delay);
    });
    tableLambda(T, "cycleEvent", [](const LuaFunction& f, int32_t delay) {
        return g_dispatcher.cycleEvent(callback(f), delay);
    });
    tableLambda(T, "cycleEventEx", [](std::string_view name, const LuaFunction& f, int32_t delay) {
        return g_dispatcher.cycleEventEx(name, callback(f), delay);
    });
    tableLambda(T, "deferEvent", [](const LuaFunction& f) { return g_dispatcher.deferEvent(callback(f)); });
    tableLambda(T, "deferEventEx", [](std::string_view name, const LuaFunction& f) {
        return g_dispatcher.deferEventEx(name, callback(f));
    });
}

} // namespace bindings
