#include "lua/luaobjectindex.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <unordered_map>

#include <lua.hpp>

#include "base/core/luaobject.h"
#include "base/stdext/exception.h"
#include "base/stdext/textmap.h"
#include "lua/luainterface.h"

namespace {

// SHARED runs once with ownFields, callGetter and keyText and returns the
// state all classes share: the version of the class tables, the fields
// tables remembered per userdata, the __newindex hook of class table
// metatables, the rawset that knows it, and the helpers of CLASS.
//
// Per class, a key's lookup is remembered as the first class table on the
// chain that holds the key (or the table where the walk had to stop): the
// value is read live from there, so replacing or removing it shows at once.
// Only a key added to a table before that one could be missed: the walk goes
// on only past tables whose metatable carries the hook, and every addition to
// those (an assignment of a new key, or rawset) bumps the version, which
// starts every class's memory over.
constexpr const char* SHARED = R"lua(
local ownFields, callGetter, keyText, bump = ...
local type, rawget, rawset, setmetatable, next = type, rawget, rawset, setmetatable, next
-- The real metatable, whatever a __metatable field says.
local getmetatable = debug and debug.getmetatable or getmetatable
local S = {version = 0, ownFields = ownFields, callGetter = callGetter, type = type}

-- userdata -> its object's fields table, or false for none
local weak = {__mode = 'k'}
S.fieldsOf = setmetatable({}, weak)
function S.forgetFields() S.fieldsOf = setmetatable({}, weak) end

local function hook(t, k, v)
    rawset(t, k, v)
    S.version = S.version + 1
    bump()
end
S.hook = hook

-- Whether additions to t are seen, and what its metatable's __index holds.
local function watched(t)
    local mt = getmetatable(t)
    if mt ~= nil and rawget(mt, '__newindex') == hook then return true, rawget(mt, '__index') end
    return false
end

-- Argument errors as the builtin gives them: the name as the caller called
-- it, at the caller's position.
local select, error, getinfo = select, error, debug and debug.getinfo
local function argError(n, message)
    local info = getinfo and getinfo(2, 'n')
    error('bad argument #' .. n .. " to '" .. (info and info.name or '?') .. "' (" .. message .. ')', 3)
end
function S.rawset(...)
    local t, k, v = ...
    local n = select('#', ...)
    if type(t) ~= 'table' then argError(1, 'table expected, got ' .. (n < 1 and 'no value' or type(t))) end
    if n < 3 then argError(n < 2 and 2 or 3, 'value expected') end
    if k == nil then error('table index is nil', 0) end
    if k ~= k then error('table index is NaN', 0) end
    rawset(t, k, v)
    if watched(t) then
        S.version = S.version + 1
        bump()
    end
    return t
end

-- Keys made at run time may be many: the memories start over when they grow.
local names, nameCount = {}, 0
S.names = names
function S.getterName(key)
    if nameCount >= 4096 then
        for k in next, names do names[k] = nil end
        nameCount = 0
    end
    local name = 'get_' .. key
    names[key] = name
    nameCount = nameCount + 1
    return name
end

local function hasGetter(t)
    for k in next, t do
        if type(k) == 'string' and k:sub(1, 4) == 'get_' then return true end
    end
    return false
end

local function clear(t) for k in next, t do t[k] = nil end end

-- Whether a getter may be found on the accessor chain: none anywhere on a
-- chain of watched tables skips the getter test until the next addition.
function S.refresh(state, homes, fieldmethods)
    state.seen, state.count = S.version, 0
    clear(homes)
    local t = fieldmethods
    while true do
        local isWatched, base = watched(t)
        if not isWatched or hasGetter(t) then state.hasGetters = true return end
        if base == nil then state.hasGetters = false return end
        if type(base) ~= 'table' then state.hasGetters = true return end
        t = base
    end
end

-- The key as text and the class table to read it from; only text keys are
-- remembered, so a remembered key needs no conversion.
function S.home(state, homes, methods, key)
    if type(key) ~= 'string' then
        key = keyText(key)
        local t = homes[key]
        if t ~= nil then return key, t end
    end
    if state.count >= 4096 then
        clear(homes)
        state.count = 0
    end
    local t = methods
    while rawget(t, key) == nil do
        local isWatched, base = watched(t)
        if not isWatched or type(base) ~= 'table' then break end
        t = base
    end
    homes[key] = t
    state.count = state.count + 1
    return key, t
end

S.watched, S.getmetatable = watched, getmetatable
return S
)lua";

// Compiled once per class: a closure that is the only one of its prototype
// lets LuaJIT take its upvalues as constants in the traces.
constexpr const char* CLASS = R"lua(
local S, fieldmethods, methods = ...
local refresh, home, getterName, names, watched = S.refresh, S.home, S.getterName, S.names, S.watched
local ownFields, callGetter, type, getmetatable = S.ownFields, S.callGetter, S.type, S.getmetatable
local state, homes = {seen = -1, hasGetters = true, count = 0}, {}
local function index(self, key)
    if state.seen ~= S.version then refresh(state, homes, fieldmethods) end
    local t = homes[key]
    if t == nil then key, t = home(state, homes, methods, key) end
    if state.hasGetters then
        local getter = fieldmethods[names[key] or getterName(key)]
        if getter ~= nil then return callGetter(getter, self) end
    end
    local fieldsOf = S.fieldsOf
    local fields = fieldsOf[self]
    if fields == nil then
        fields = ownFields(self)
        if type(self) == 'userdata' then fieldsOf[self] = fields end
    end
    if fields then
        local value = fields[key]
        if value ~= nil then return value end
    end
    return t[key]
end
-- The same walk for an object whose fields table is given (false for none),
-- with no userdata: whether index could give anything but nil (a getter
-- counts, since only a call can tell), and how long a nil answer of the class
-- tables holds: true until the next addition (no getters, the walk ended on a
-- watched table without a base), the table the walk ended on when that one
-- has no metatable (as the root class has none) while it still lacks the key,
-- false when it must be asked again.
local function probe(fields, key)
    if state.seen ~= S.version then refresh(state, homes, fieldmethods) end
    local t = homes[key]
    if t == nil then key, t = home(state, homes, methods, key) end
    if state.hasGetters and fieldmethods[names[key] or getterName(key)] ~= nil then return true, false end
    if fields and fields[key] ~= nil then return true, false end
    if t[key] ~= nil then return true, false end
    if state.hasGetters then return false, false end
    local isWatched, base = watched(t)
    if isWatched then return false, base == nil end
    if getmetatable(t) == nil then return false, t end
    return false, false
end
return index, probe
)lua";

int g_sharedRef = LUA_NOREF;
// __index closure -> its probe. The keys are held, so the address of a
// closure in g_misses can never come back as another function's.
int g_probesRef = LUA_NOREF;

// Additions to watched class tables and new closures, counted natively.
uint64_t g_version = 0;
int luaBump(lua_State*)
{
    ++g_version;
    return 0;
}

// Per __index closure, the keys its class tables answered nil for, with the
// version they were found at.
struct Miss
{
    uint64_t version = 0;
    int lastTable = LUA_NOREF; // the unwatched table read raw, or none
    int keyRef = LUA_NOREF;    // the key as a Lua string, with lastTable
};
using Misses = stdext::text_map<Miss>;
std::unordered_map<const void*, Misses> g_misses;
size_t g_missCount = 0;
constexpr size_t MaxMisses = 4096;

// The last misses asked for, so that a repeated question hashes nothing.
// Entries point into g_misses, whose nodes stay put until they are cleared.
struct RecentMiss
{
    const void* closure = nullptr;
    std::string_view key; // the map's own key text
    const Miss* miss = nullptr;
};
constexpr size_t RecentSlots = 8;
RecentMiss g_recent[RecentSlots];
RecentMiss& recentSlot(const void* closure, std::string_view key)
{
    const size_t last = key.empty() ? 0 : static_cast<unsigned char>(key.back());
    return g_recent[(reinterpret_cast<uintptr_t>(closure) >> 4 ^ key.size() ^ last) % RecentSlots];
}

int g_indexKeyRef = LUA_NOREF; // "__index", kept so no lookup interns it
int g_hookRef = LUA_NOREF;
int g_forgetRef = LUA_NOREF;
bool g_remembered = false; // some userdata's fields table is remembered

// ownFields(self): the fields table of self's object, or false.
int luaOwnFields(lua_State* L)
{
    LuaInterface::StateScope scope(g_lua, L);
    const LuaObjectPtr* slot = LuaInterface::objectSlot(L, 1);
    if (slot && *slot && (*slot)->hasFieldsTable())
        (*slot)->luaGetFieldsTable();
    else
        lua_pushboolean(L, 0);
    g_remembered = true;
    return 1;
}

// callGetter(getter, self): a failing getter is logged and reads as nil.
int luaCallGetter(lua_State* L)
{
    return LuaInterface::nativeEntry(L, [L] {
        lua_settop(L, 2);
        g_lua.protectedCall(1, 1);
        return 1;
    });
}

// Numbers read as their text, other keys as the empty text.
int luaKeyText(lua_State* L)
{
    if (lua_type(L, 1) == LUA_TNUMBER) {
        lua_settop(L, 1);
        lua_tolstring(L, 1, nullptr);
    } else {
        lua_pushliteral(L, "");
    }
    return 1;
}

int absolute(lua_State* L, int index) { return index < 0 && index > LUA_REGISTRYINDEX ? lua_gettop(L) + index + 1 : index; }

void load(lua_State* L, const char* source)
{
    if (luaL_loadbuffer(L, source, std::strlen(source), "=object index") != 0) {
        const std::string message = lua_tostring(L, -1);
        lua_pop(L, 1);
        throw stdext::exception("object index: {}", message);
    }
}

// Drops every remembered miss; with a state, their table references too.
void clearMisses(lua_State* L)
{
    if (L)
        for (const auto& [closure, misses] : g_misses)
            for (const auto& [key, miss] : misses) {
                luaL_unref(L, LUA_REGISTRYINDEX, miss.lastTable);
                luaL_unref(L, LUA_REGISTRYINDEX, miss.keyRef);
            }
    g_misses.clear();
    g_missCount = 0;
    for (RecentMiss& r : g_recent)
        r = {};
}

// Whether a remembered miss still holds: same version, and its unwatched
// table, if any, still without a metatable and without the key.
bool stillMissing(lua_State* L, const Miss& miss)
{
    if (miss.version != g_version)
        return false;
    if (miss.lastTable == LUA_NOREF)
        return true;
    const int top = lua_gettop(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, miss.lastTable);
    bool missing = false;
    if (lua_istable(L, -1) && !lua_getmetatable(L, -1)) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, miss.keyRef);
        lua_rawget(L, -2);
        missing = lua_isnil(L, -1);
    }
    lua_settop(L, top);
    return missing;
}

const Miss* findMiss(const void* closure, std::string_view key)
{
    RecentMiss& recent = recentSlot(closure, key);
    if (recent.closure == closure && recent.key == key)
        return recent.miss;
    const auto it = g_misses.find(closure);
    if (it == g_misses.end())
        return nullptr;
    const auto miss = it->second.find(key);
    if (miss == it->second.end())
        return nullptr;
    recent = {closure, miss->first, &miss->second};
    return &miss->second;
}

void remember(lua_State* L, const void* closure, std::string_view key)
{
    if (g_missCount >= MaxMisses)
        clearMisses(L);
    int lastTable = LUA_NOREF, keyRef = LUA_NOREF;
    if (lua_istable(L, -1)) {
        lastTable = luaL_ref(L, LUA_REGISTRYINDEX);
        lua_pushlstring(L, key.data(), key.size());
        keyRef = luaL_ref(L, LUA_REGISTRYINDEX);
    }
    Misses& misses = g_misses[closure];
    const auto [it, inserted] = misses.try_emplace(std::string(key));
    if (inserted) {
        ++g_missCount;
    } else {
        luaL_unref(L, LUA_REGISTRYINDEX, it->second.lastTable);
        luaL_unref(L, LUA_REGISTRYINDEX, it->second.keyRef);
    }
    it->second = {g_version, lastTable, keyRef};
}

} // namespace

namespace luaobjectindex {

void install(lua_State* L)
{
    load(L, SHARED);
    lua_pushcfunction(L, luaOwnFields);
    lua_pushcfunction(L, luaCallGetter);
    lua_pushcfunction(L, luaKeyText);
    lua_pushcfunction(L, luaBump);
    lua_call(L, 4, 1);
    // Scripts keep rawset as they know it; on a class table it is seen too.
    lua_getfield(L, -1, "rawset");
    lua_setfield(L, LUA_GLOBALSINDEX, "rawset");
    lua_getfield(L, -1, "hook");
    g_hookRef = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_getfield(L, -1, "forgetFields");
    g_forgetRef = luaL_ref(L, LUA_REGISTRYINDEX);
    g_sharedRef = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_newtable(L);
    g_probesRef = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_pushliteral(L, "__index");
    g_indexKeyRef = luaL_ref(L, LUA_REGISTRYINDEX);
    clearMisses(nullptr); // references of an earlier state mean nothing here
    ++g_version;
    g_remembered = false;
}

void push(lua_State* L, int fieldmethodsIndex, int methodsIndex)
{
    fieldmethodsIndex = absolute(L, fieldmethodsIndex);
    methodsIndex = absolute(L, methodsIndex);
    load(L, CLASS);
    lua_rawgeti(L, LUA_REGISTRYINDEX, g_sharedRef);
    lua_pushvalue(L, fieldmethodsIndex);
    lua_pushvalue(L, methodsIndex);
    lua_call(L, 3, 2);
    ++g_version; // nothing remembered before this closure can speak for it
    lua_rawgeti(L, LUA_REGISTRYINDEX, g_probesRef);
    lua_pushvalue(L, -3);
    lua_pushvalue(L, -3);
    lua_rawset(L, -3);
    lua_pop(L, 2);
}

// Pushes the probe of the __index closure at the index and returns true;
// false, with nothing pushed, for any other value.
bool pushProbe(lua_State* L, int indexIndex)
{
    indexIndex = absolute(L, indexIndex);
    if (g_probesRef == LUA_NOREF || !lua_isfunction(L, indexIndex))
        return false;
    lua_rawgeti(L, LUA_REGISTRYINDEX, g_probesRef);
    lua_pushvalue(L, indexIndex);
    lua_rawget(L, -2);
    lua_remove(L, -2);
    if (lua_isfunction(L, -1))
        return true;
    lua_pop(L, 1);
    return false;
}

bool readsNil(lua_State* L, int indexIndex, const LuaObject& object, std::string_view key)
{
    indexIndex = absolute(L, indexIndex);
    const int top = lua_gettop(L);
    if (object.hasFieldsTable()) {
        object.luaGetFieldsTable();
        lua_pushlstring(L, key.data(), key.size());
        lua_gettable(L, -2);
        const bool own = !lua_isnil(L, -1);
        lua_settop(L, top);
        if (own)
            return false;
    }
    const void* closure = lua_topointer(L, indexIndex);
    if (const Miss* miss = findMiss(closure, key); miss && stillMissing(L, *miss))
        return true;
    if (!pushProbe(L, indexIndex))
        return false;
    lua_pushboolean(L, 0);
    lua_pushlstring(L, key.data(), key.size());
    if (lua_pcall(L, 2, 2, 0) != 0) {
        lua_settop(L, top);
        return false;
    }
    const bool found = lua_toboolean(L, -2);
    if (!found && lua_toboolean(L, -1))
        remember(L, closure, key);
    lua_settop(L, top);
    return !found;
}

void pushHook(lua_State* L) { lua_rawgeti(L, LUA_REGISTRYINDEX, g_hookRef); }

void pushIndexKey(lua_State* L)
{
    if (g_indexKeyRef == LUA_NOREF)
        lua_pushliteral(L, "__index");
    else
        lua_rawgeti(L, LUA_REGISTRYINDEX, g_indexKeyRef);
}

void forgetOwnFields(lua_State* L)
{
    if (!g_remembered || g_forgetRef == LUA_NOREF || !L || !lua_checkstack(L, 1))
        return;
    g_remembered = false;
    // Called from anywhere, often outside any protected call; it raises
    // nothing of its own.
    lua_rawgeti(L, LUA_REGISTRYINDEX, g_forgetRef);
    if (lua_pcall(L, 0, 0, 0) != 0)
        lua_pop(L, 1);
}

void uninstall()
{
    g_sharedRef = LUA_NOREF;
    g_probesRef = LUA_NOREF;
    g_indexKeyRef = LUA_NOREF;
    clearMisses(nullptr); // the state closes with its references
    ++g_version;
    g_hookRef = LUA_NOREF;
    g_forgetRef = LUA_NOREF;
    g_remembered = false;
}

} // namespace luaobjectindex
