#include "lua/luacollection.h"

#include <exception>
#include <string>

#include <fmt/format.h>
#include <lua.hpp>

#include "base/log/logger.h"

namespace {

// Holds the collector, if it runs, for the span of one call.
class Held
{
public:
    explicit Held(lua_State* L) : m_state(L), m_running(lua_gc(L, LUA_GCISRUNNING, 0) != 0)
    {
        if (m_running)
            lua_gc(L, LUA_GCSTOP, 0);
    }
    ~Held()
    {
        if (m_running)
            lua_gc(m_state, LUA_GCRESTART, 0);
    }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

private:
    lua_State* m_state;
    bool m_running;
};

// The finalizer's error is the value above `top`; it goes.
void logFinalizerError(lua_State* L, int top)
{
    std::string text = "no message";
    if (lua_gettop(L) > top) {
        // Read without converting: converting a number would allocate.
        const int type = lua_type(L, -1);
        if (type == LUA_TSTRING) {
            size_t length = 0;
            const char* s = lua_tolstring(L, -1, &length);
            text.assign(s, length);
        } else if (type == LUA_TNUMBER) {
            text = fmt::format("{}", lua_tonumber(L, -1));
        } else {
            text = fmt::format("a {} value", lua_typename(L, type));
        }
    }
    lua_settop(L, top);
    g_logger.error("Lua exception: a finalizer failed: {}", text);
}

template<typename Call>
auto guarded(lua_State* L, Call&& call)
{
    // Inside a handler the C++ runtime cannot take a Lua error (an exception
    // foreign to it) and ends the program: there the call takes no step.
    if (std::current_exception()) [[unlikely]] {
        const Held held(L);
        return call();
    }
    const int top = lua_gettop(L);
    try {
        return call();
    } catch (...) {
        // A Lua error has no C++ exception object; anything else is not ours to take.
        if (std::current_exception())
            throw;
    }
    logFinalizerError(L, top);
    const Held held(L);
    return call();
}

struct GcCall
{
    int what;
    int result = 0;
};

int runGc(lua_State* L)
{
    auto* call = static_cast<GcCall*>(lua_touserdata(L, 1));
    call->result = lua_gc(L, call->what, 0);
    return 0;
}

// lua_gc in a protected call of its own, which also holds where a handler
// is open; false when a finalizer raised, which is logged.
bool protectedGc(lua_State* L, GcCall& call)
{
    const int top = lua_gettop(L);
    if (lua_cpcall(L, runGc, &call) == 0)
        return true;
    logFinalizerError(L, top);
    return false;
}

} // namespace

namespace luacollection {

void pushString(lua_State* L, std::string_view value)
{
    guarded(L, [&] { lua_pushlstring(L, value.data(), value.size()); });
}

void createTable(lua_State* L, int arraySize, int recordSize)
{
    guarded(L, [&] { lua_createtable(L, arraySize, recordSize); });
}

void* newUserdata(lua_State* L, size_t size)
{
    return guarded(L, [&] { return lua_newuserdata(L, size); });
}

void pushClosure(lua_State* L, lua_CFunction function, int upvalues)
{
    // The upvalues are taken from the stack only once the closure is made.
    guarded(L, [&] { lua_pushcclosure(L, function, upvalues); });
}

const char* toString(lua_State* L, int index, size_t* length)
{
    return guarded(L, [&] { return lua_tolstring(L, index, length); });
}

int loadBuffer(lua_State* L, std::string_view buffer, const char* chunkName)
{
    // Held for the parse, which a finalizer's error would fail instead.
    const Held held(L);
    return luaL_loadbuffer(L, buffer.data(), buffer.size(), chunkName);
}

void callQuiet(lua_State* L)
{
    lua_pushvalue(L, -1);
    const int top = lua_gettop(L) - 1;
    if (lua_pcall(L, 0, 0, 0) == 0) {
        lua_settop(L, top - 1);
        return;
    }
    // It was cut short by a step's finalizer: once more, without steps.
    logFinalizerError(L, top);
    const Held held(L);
    lua_call(L, 0, 0);
}

void collect(lua_State* L)
{
    GcCall whole{LUA_GCCOLLECT};
    if (protectedGc(L, whole))
        return;
    // A finalizer raised: the rest of the cycle runs step by step, each
    // finalizer that raises logged in turn, until the cycle ends.
    GcCall step{LUA_GCSTEP};
    while (!protectedGc(L, step) || step.result == 0)
        step.result = 0;
}

} // namespace luacollection
