// The framework registration's start-up cost, against making the Lua state
// itself; a call through a registered singleton binding (g_clock.millis)
// against a raw lua_CFunction doing the same work; and c:getPosition() on a
// placed creature against a raw method that checks the metatable, calls and
// pushes the same three-field table, and against the floor of what every
// member binding does on top of that (fit the stack, test the class along
// the bases, hold a shared pointer for the call). Both sides run in
// alternation in the same run and report their times and ratio.
#include <benchmark/benchmark.h>

#include <ctime>
#include <string>

#include <lua.hpp>

#include "base/core/clock.h"
#include "base/resources/resourcemanager.h"
#include "bindings/registration.h"
#include "lua/luainterface.h"
#include "lua/luavaluecasts.h"
#include "lualoops.h"
#include "world/creatures/creature.h"

namespace {

using lualoops::threadSeconds;


int rawMillis(lua_State* L)
{
    lua_pushnumber(L, static_cast<lua_Number>(g_clock.millis()));
    return 1;
}

void pushPosition(lua_State* L, const Position& pos)
{
    lua_createtable(L, 0, 3);
    lua_pushinteger(L, pos.x);
    lua_setfield(L, -2, "x");
    lua_pushinteger(L, pos.y);
    lua_setfield(L, -2, "y");
    lua_pushinteger(L, pos.z);
    lua_setfield(L, -2, "z");
}

// Upvalue 1: the metatable of Creature objects.
int rawGetPosition(lua_State* L)
{
    auto* slot = static_cast<LuaObjectPtr*>(lua_touserdata(L, 1));
    if (!slot || !lua_getmetatable(L, 1) || !lua_rawequal(L, -1, lua_upvalueindex(1)))
        return 0;
    lua_pop(L, 1);
    pushPosition(L, static_cast<Creature*>(slot->get())->getPosition());
    return 1;
}

// The raw method plus what each member binding must do besides.
int floorGetPosition(lua_State* L)
{
    if (lua_gettop(L) != 1)
        lua_settop(L, 1);
    auto* slot = static_cast<LuaObjectPtr*>(lua_touserdata(L, 1));
    if (!slot || !lua_getmetatable(L, 1))
        return 0;
    lua_pop(L, 1);
    Thing* thing = luaconv::downCast<Thing>(slot->get());
    if (!thing)
        return 0;
    const LuaObjectPtr held = *slot;
    pushPosition(L, thing->getPosition());
    return 1;
}

// The game registration with a placed creature as the global c, and the
// raw and floor methods in Thing's table beside getPosition, so all three
// are found along the same bases.
std::shared_ptr<Creature> placedCreature()
{
    g_resources.init(nullptr);
    g_lua.init();
    bindings::registerFramework();
    bindings::registerGame();
    auto creature = std::make_shared<Creature>();
    creature->setPosition(Position(100, 100, 7));
    g_lua.pushObject(creature);
    g_lua.setGlobal("c");
    lua_State* L = g_lua.getLuaState();
    lua_getglobal(L, "Thing");
    lua_getglobal(L, "Creature_mt");
    lua_pushcclosure(L, rawGetPosition, 1);
    lua_setfield(L, -2, "rawGetPosition");
    lua_pushcfunction(L, floorGetPosition);
    lua_setfield(L, -2, "floorGetPosition");
    lua_pop(L, 1);
    return creature;
}

void endPlaced()
{
    g_lua.terminate();
    g_resources.terminate();
}

void BM_CreatureGetPosition(benchmark::State& state)
{
    const auto creature = placedCreature();
    lualoops::alternate(state, lualoops::compileLoop("local c = c", "c:rawGetPosition()"),
                        lualoops::compileLoop("local c = c", "c:getPosition()"));
    endPlaced();
}

void BM_CreatureGetPositionFloor(benchmark::State& state)
{
    const auto creature = placedCreature();
    lualoops::alternate(state, lualoops::compileLoop("local c = c", "c:rawGetPosition()"),
                        lualoops::compileLoop("local c = c", "c:floorGetPosition()"));
    endPlaced();
}

void BM_FrameworkRegistration(benchmark::State& state)
{
    double initSeconds = 0, registerSeconds = 0;
    for (auto _ : state) {
        double start = threadSeconds();
        g_lua.init();
        initSeconds += threadSeconds() - start;
        start = threadSeconds();
        bindings::registerFramework();
        registerSeconds += threadSeconds() - start;
        state.PauseTiming();
        g_lua.terminate();
        state.ResumeTiming();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["state_us"] = initSeconds * 1e6 / n;
    state.counters["registration_us"] = registerSeconds * 1e6 / n;
    state.counters["ratio"] = registerSeconds / initSeconds;
}


void BM_SingletonCall(benchmark::State& state)
{
    g_lua.init();
    bindings::registerFramework();
    g_lua.bindGlobalFunction("rawMillis", rawMillis);
    lualoops::alternate(state, lualoops::compileLoop("local f = rawMillis"), lualoops::compileLoop("local f = g_clock.millis"));
    g_lua.terminate();
}

} // namespace

BENCHMARK(BM_FrameworkRegistration)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SingletonCall);
// 100 x 10,000: a million calls per side.
BENCHMARK(BM_CreatureGetPosition)->Iterations(100);
BENCHMARK(BM_CreatureGetPositionFloor)->Iterations(100);
