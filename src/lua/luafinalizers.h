#pragma once
// Scripts' finalizers run protected. LuaJIT raises a finalizer's error from
// whatever call took the collector's step, and a Lua error must never meet a
// C++ frame that takes it, so the error is stopped where the finalizer is
// installed: every way a script can give a userdata or a cdata a finalizer
// (a proxy's metatable, debug.setmetatable, ffi.gc, ffi.metatype's __gc, the
// metatables of the engine's userdata, of io's files and of the ffi's library
// namespaces) installs the script's function wrapped in a protected call that
// logs its error as "Lua exception: a finalizer failed: ...". The owner's own
// __gc runs after it, protected too. No collector step can then raise.
//
// A userdata metatable reaches scripts as a view: an empty table whose reads
// and writes (rawset too) go to the metatable itself, except that a __gc
// written there is installed wrapped. The metatable itself never reaches a
// script (debug.getmetatable gives the view too), so no write can bypass the
// view. Iterating a view, or rawget on it, sees an empty table.
//
// The metatables of the engine's userdata, of io's files and of the ffi's
// namespaces are their owners' own: debug.setmetatable refuses them to any
// other userdata, which their __gc would read as one of theirs, and refuses
// to change the metatable of a userdata that carries one, which would then
// never be released. The guard itself is lua/finalizerguard.lua.
struct lua_State;

namespace luafinalizers {

// Before the rest of the engine's Lua code: wraps newproxy, rawset,
// debug.setmetatable, ffi.gc and ffi.metatype, and hides io's file metatable
// and the ffi's namespace metatable behind their views.
void install(lua_State* L);
// After the object index captured the real debug.getmetatable: scripts get
// views from it from then on.
void hideMetatables(lua_State* L);
// Pushes the view of the metatable on top of the stack, which stays the
// metatable of the engine's own userdata only (debug.setmetatable refuses it
// to others). Its __gc, if any, is the engine's and must not raise; a
// script's __gc written into the view runs protected before it.
void pushView(lua_State* L);

} // namespace luafinalizers
