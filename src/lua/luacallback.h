#pragma once
// Lua functions handed to native code as std::function callbacks. All copies
// of one callback share one registry reference, released with the last copy.
// A failing or expired callback is logged and never throws a LuaException at
// its native caller.
#include <functional>
#include <memory>
#include <string>

#include "lua/luaexception.h"
#include "lua/luavaluecasts.h"

namespace lua_callback_diag {

struct LuaStdFunctionRef
{
    LuaStdFunctionRef(int reference, std::string where) : ref(reference), description(std::move(where)) {}
    ~LuaStdFunctionRef();
    LuaStdFunctionRef(const LuaStdFunctionRef&) = delete;
    LuaStdFunctionRef& operator=(const LuaStdFunctionRef&) = delete;

    int ref;
    std::string description;
};

// Where the function was handed over: the function, the calling script line
// and its caller.
std::string describeBindSite(int index);
// Pushes the function; false (and nothing pushed) when it is gone.
bool pushFunction(const LuaStdFunctionRef& holder);
// Throws the expired-callback LuaException.
[[noreturn]] void throwExpired(const LuaStdFunctionRef& holder);
// Calls the function pushed below the numArgs arguments, dropping its results.
void callPushed(int numArgs);
void logFailure(const LuaException& e);

} // namespace lua_callback_diag

template<typename... Args>
struct Conv<std::function<void(Args...)>>
{
    using Callback = std::function<void(Args...)>;

    static bool get(int index, Callback& out)
    {
        if (g_lua.isFunction(index)) {
            std::string description = lua_callback_diag::describeBindSite(index);
            g_lua.pushValue(index);
            auto holder = std::make_shared<lua_callback_diag::LuaStdFunctionRef>(g_lua.ref(), std::move(description));
            out = [holder](Args... args) { call(*holder, args...); };
            return true;
        }
        if (g_lua.isNil(index)) {
            out = nullptr;
            return true;
        }
        return false;
    }

private:
    static void call(const lua_callback_diag::LuaStdFunctionRef& holder, const Args&... args)
    {
        try {
            if (!lua_callback_diag::pushFunction(holder))
                lua_callback_diag::throwExpired(holder);
            lua_callback_diag::callPushed(push_luavalues(args...));
        } catch (const LuaException& e) {
            lua_callback_diag::logFailure(e);
        }
    }
};
