#include "lua/luafinalizers.h"

#include <cstddef>
#include <exception>
#include <string>

#include <fmt/format.h>
#include <lua.hpp>

#include "base/log/logger.h"
#include "base/stdext/exception.h"
#include "lua/luainterface.h"

// lua/finalizerguard.lua, compiled in by the build.
extern const unsigned char finalizerGuard[];
extern const std::size_t finalizerGuardSize;

namespace {

int g_viewRef = LUA_NOREF;
int g_hideRef = LUA_NOREF;

// The failure's text, read without converting: converting a number would
// allocate, and nothing here may raise.
int luaLogFinalizerFailure(lua_State* L)
{
    try {
        const LuaInterface::StateScope scope(g_lua, L);
        std::string text = "no message";
        const int type = lua_type(L, 1);
        if (type == LUA_TSTRING) {
            size_t length = 0;
            const char* s = lua_tolstring(L, 1, &length);
            text.assign(s, length);
        } else if (type == LUA_TNUMBER) {
            text = fmt::format("{}", lua_tonumber(L, 1));
        } else if (type != LUA_TNONE) {
            text = fmt::format("a {} value", lua_typename(L, type));
        }
        g_logger.error("Lua exception: a finalizer failed: {}", text);
    } catch (const std::exception&) {
        // Out of memory for a log line: the finalizer still must not raise.
    }
    return 0;
}

} // namespace

namespace luafinalizers {

void install(lua_State* L)
{
    if (luaL_loadbuffer(L, reinterpret_cast<const char*>(finalizerGuard), finalizerGuardSize, "=finalizers") != 0) {
        const std::string message = lua_tostring(L, -1);
        lua_pop(L, 1);
        throw stdext::exception("finalizers: {}", message);
    }
    lua_pushcfunction(L, luaLogFinalizerFailure);
    lua_call(L, 1, 2);
    g_hideRef = luaL_ref(L, LUA_REGISTRYINDEX);
    g_viewRef = luaL_ref(L, LUA_REGISTRYINDEX);
}

void hideMetatables(lua_State* L)
{
    lua_rawgeti(L, LUA_REGISTRYINDEX, g_hideRef);
    lua_call(L, 0, 0);
}

void pushView(lua_State* L)
{
    lua_rawgeti(L, LUA_REGISTRYINDEX, g_viewRef);
    lua_pushvalue(L, -2);
    lua_pushboolean(L, 1);
    lua_call(L, 2, 1);
}

} // namespace luafinalizers
