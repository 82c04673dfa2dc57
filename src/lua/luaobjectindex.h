#pragma once
// The __index of object userdata: field getter, then the object's own
// fields, then the class functions through the base classes. It is Lua code,
// so LuaJIT compiles a lookup into the trace of the loop that makes it
// instead of leaving the trace for a native call on every method call.
//
// Per class, each key's lookup is remembered (which class table on the chain
// holds it, and whether the chain has any getter); the value itself is read
// live, and any addition to a class table (assignment or rawset) makes every
// class start over. Scripts keep plain tables: pairs, rawget and rawset
// behave as always. Per userdata, which fields table (or none) its object
// has is remembered too, forgotten whenever any object's fields table
// appears, is replaced or is released.
#include <string_view>

struct lua_State;
class LuaObject;

namespace luaobjectindex {

// Compiles the lookup once per state.
void install(lua_State* L);
// Pushes a new __index closure over the class's accessor and function tables.
void push(lua_State* L, int fieldmethodsIndex, int methodsIndex);
// True only when the __index closure at the index certainly reads nil for
// key on a userdata of the object: no own field, and one of our closures whose
// getter and class lookup give nothing. Class answers are remembered until the
// next addition to a class table. Leaves the stack as it was.
bool readsNil(lua_State* L, int indexIndex, const LuaObject& object, std::string_view key);
// Pushes the __newindex of class table metatables: additions are seen.
void pushHook(lua_State* L);
// Pushes the text "__index" without interning it again.
void pushIndexKey(lua_State* L);
// An object's fields table appeared, was replaced or was released.
void forgetOwnFields(lua_State* L);
// The state is closing: nothing of it is kept.
void uninstall();

} // namespace luaobjectindex
