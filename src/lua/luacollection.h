#pragma once
// The calls of the Lua API that may take a step of the collector, as the
// engine's own code makes them. A step may run a script's finalizer (a
// proxy's __gc, an ffi.gc function), and LuaJIT raises that finalizer's error
// from whatever call took the step: where no protected call is below it, the
// program ends; inside one, unrelated code fails. These log the error as a
// Lua error instead and make the call again with the collector held, so the
// caller goes on as if no step had been due.
#include <cstddef>
#include <string_view>

struct lua_State;
extern "C" {
typedef int (*lua_CFunction)(lua_State* L);
}

namespace luacollection {

void pushString(lua_State* L, std::string_view value);
void createTable(lua_State* L, int arraySize, int recordSize);
void* newUserdata(lua_State* L, size_t size);
void pushClosure(lua_State* L, lua_CFunction function, int upvalues);
// lua_tolstring: a number is converted in place, which allocates.
const char* toString(lua_State* L, int index, size_t* length);
// luaL_loadbuffer, with the collector held: a step in the parse would fail
// the parse with a finalizer's error, and the check after it is unprotected.
int loadBuffer(lua_State* L, std::string_view buffer, const char* chunkName);
// Calls the function on top, which takes no arguments, returns nothing and
// raises nothing of its own, in a protected call.
void callQuiet(lua_State* L);
// A whole collection; a finalizer that raises is logged and the collection
// goes on with the next one.
void collect(lua_State* L);

} // namespace luacollection
