#include "lua/luastate.h"

#include <string>

#include <lua.hpp>

void luaCreateGlobalTable(lua_State* state, std::string_view name)
{
    lua_createtable(state, 0, 0);
    lua_setfield(state, LUA_GLOBALSINDEX, std::string(name).c_str());
}

bool luaSetGlobalTableFunction(lua_State* state, std::string_view global, std::string_view field,
                               lua_CFunction function)
{
    lua_getfield(state, LUA_GLOBALSINDEX, std::string(global).c_str());
    // A field set on anything else would run its metamethods or raise outside
    // any protected call.
    if (!lua_istable(state, -1)) {
        lua_pop(state, 1);
        return false;
    }
    lua_pushcfunction(state, function);
    lua_setfield(state, -2, std::string(field).c_str());
    lua_pop(state, 1);
    return true;
}
