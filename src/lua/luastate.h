#pragma once
// Registration on a state handed in, for states that are not g_lua's (a
// second state made for a tool or a test). Each leaves that state's stack as
// it found it.
#include <string_view>

struct lua_State;
extern "C" {
typedef int (*lua_CFunction)(lua_State* L);
}

// Stores a new empty table as the global `name`.
void luaCreateGlobalTable(lua_State* state, std::string_view name);
// Stores `function` as field `field` of the global table `global`; false, and
// nothing stored, when that global is not a table.
bool luaSetGlobalTableFunction(lua_State* state, std::string_view global, std::string_view field,
                               lua_CFunction function);
