#pragma once
// Guarded calls of Lua fields: the events that native code raises on Lua
// globals (g_game.onTalk, g_app.onRun) and on script-visible objects
// (widget.onClick, player.onHealthChange). Only the Lua thread may make them;
// every call that passes the guards is timed under statistic type 4.
#include <exception>
#include <string>
#include <string_view>

#include "base/core/stats.h"
#include "base/core/thread.h"
#include "lua/luainterface.h"
#include "base/core/luaobject.h"
#include "lua/luavaluecasts.h"

namespace luacall {

constexpr int StatType = 4;

// True when the calling thread may touch Lua now: always while no Lua thread
// is set (start-up and teardown), else only on that thread.
inline bool onLuaThread()
{
    const ThreadIndex lua = g_luaThreadIndex.load(std::memory_order_acquire);
    return lua < 0 || lua == currentThreadIndex();
}

// owner + ":" + field, the name of a call in the statistics.
std::string statName(std::string_view owner, std::string_view field);
// The same with the object's class name: for a registered class a view of a
// name cached per class and field (no copy per call), else a built name.
StatName statName(const LuaObject& object, std::string_view field);
void warnGlobalOffThread(std::string_view global, std::string_view field);
void warnFieldOffThread(std::string_view field);
void warnConstruction(const LuaObject& object);
// Whether some shared pointer owns the object (not so while it is being
// built), without taking a reference. Not const: the const weak_from_this
// converts its pointer, which locks.
inline bool isShared(LuaObject& object) { return !object.weak_from_this().expired(); }
// Pushes global[field], or nil when the global is nil or a value that cannot
// be indexed (indexing a number would raise a Lua error outside any
// protected call).
void pushGlobalField(std::string_view global, std::string_view field);

// Puts the stack back to its height at construction when an exception leaves
// the scope (a failing argument conversion), so no partial call stays behind.
class StackRestore
{
public:
    StackRestore() : m_top(g_lua.getTop()), m_exceptions(std::uncaught_exceptions()) {}
    ~StackRestore()
    {
        if (std::uncaught_exceptions() > m_exceptions) {
            const int extra = g_lua.getTop() - m_top;
            if (extra > 0)
                g_lua.pop(extra);
        }
    }
    StackRestore(const StackRestore&) = delete;
    StackRestore& operator=(const StackRestore&) = delete;

private:
    int m_top;
    int m_exceptions;
};

// Pops n values when it ends, also when the result conversion throws.
struct PopOnExit
{
    int n;
    ~PopOnExit() { g_lua.pop(n); }
};

} // namespace luacall

template<typename... T>
int LuaInterface::luaCallGlobalField(std::string_view global, std::string_view field, const T&... args)
{
    if (!hasState())
        return 0; // no scripts: nothing to call
    ScopedStat stat(luacall::StatType, luacall::statName(global, field));
    luacall::StackRestore restore;
    luacall::pushGlobalField(global, field);
    if (isNil(-1)) {
        pop(1);
        return 0;
    }
    const int n = push_luavalues(args...);
    setRaiseName({global, nullptr, field});
    return protectedCall(n, -1);
}

template<typename... T>
void LuaInterface::callGlobalField(std::string_view global, std::string_view field, const T&... args)
{
    if (!luacall::onLuaThread()) {
        luacall::warnGlobalOffThread(global, field);
        return;
    }
    const int r = luaCallGlobalField(global, field, args...);
    if (r > 0)
        pop(r);
}

template<typename R, typename... T>
R LuaInterface::callGlobalField(std::string_view global, std::string_view field, const T&... args)
{
    if (!luacall::onLuaThread()) {
        luacall::warnGlobalOffThread(global, field);
        return R{};
    }
    const int r = luaCallGlobalField(global, field, args...);
    if (r <= 0)
        return R{};
    luacall::PopOnExit results{r};
    // The handler's last result decides.
    return castValue<R>(-1);
}

template<typename... T>
int LuaObject::luaCallLuaField(std::string_view field, const T&... args)
{
    if (!luacall::onLuaThread()) {
        luacall::warnFieldOffThread(field);
        return 0;
    }
    if (!g_lua.hasState())
        return -1; // no scripts: as if the field were nil
    if (!luacall::isShared(*this)) {
        luacall::warnConstruction(*this);
        return -1;
    }
    ScopedStat stat(luacall::StatType, luacall::statName(*this, field));
    // A missing handler is still counted, but needs no userdata to be found,
    // nor a reference of its own.
    if (g_lua.lacksField(*this, field))
        return -1;
    // Held for the call: the handler may drop the last other reference.
    const LuaObjectPtr self = shared_from_this();
    luacall::StackRestore restore;
    g_lua.pushObject(self);
    // A replaced __index may raise: the read is protected.
    g_lua.pushValue(-1);
    g_lua.readFieldProtected(field, {{}, this, field});
    if (g_lua.isNil(-1)) {
        g_lua.pop(2);
        return -1;
    }
    g_lua.insert(-2);
    const int n = push_luavalues(args...);
    g_lua.setRaiseName({{}, this, field});
    return g_lua.protectedCall(n + 1, -1);
}

template<typename... T>
void LuaObject::callLuaField(std::string_view field, const T&... args)
{
    // A call refused off the Lua thread leaves the event names alone.
    if (!luacall::onLuaThread()) {
        luacall::warnFieldOffThread(field);
        return;
    }
    const int r = luaCallLuaField(field, args...);
    if (r > 0)
        g_lua.pop(r);
    if (r >= 0)
        addEventName(field);
}

template<typename R, typename... T>
R LuaObject::callLuaField(std::string_view field, const T&... args)
{
    const int r = luaCallLuaField(field, args...);
    if (r < 1)
        return R{};
    luacall::PopOnExit results{r};
    return g_lua.castValue<R>(-1);
}
