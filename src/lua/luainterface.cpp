#include "lua/luainterface.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <exception>
#include <new>
#include <unordered_map>
#include <unordered_set>

#include <lua.hpp>

#include "base/log/logger.h"
#include "base/resources/resourcemanager.h"
#include "lua/luabinder.h"
#include "base/core/luaobject.h"
#include "base/core/thread.h"
#include "lua/luaexception.h"
#include "lua/luafinalizers.h"
#include "lua/luaobjectindex.h"

LuaInterface g_lua;

static_assert(LuaInterface::REGISTRY_INDEX == LUA_REGISTRYINDEX);
static_assert(LuaInterface::GLOBALS_INDEX == LUA_GLOBALSINDEX);
static_assert(LuaInterface::UPVALUE_INDEX == lua_upvalueindex(1));

namespace {

// Lua names of registered types; lives with the process.
std::unordered_map<std::type_index, std::string>& classNames()
{
    static std::unordered_map<std::type_index, std::string> names;
    return names;
}

// Per state: the metatable of each dynamic type, and the metatables that
// registerClass made (each held by a registry reference, so an address in the
// set can never be reused by another table while the state lives).
struct ObjectMetatables
{
    std::unordered_map<std::type_index, int> byType;
    // The last type looked up by lacksField: a type_index hashes the whole
    // mangled name. Reset whenever byType changes.
    const std::type_info* lastType = nullptr;
    int lastRef = -1;
    std::unordered_set<const void*> known;
    // The metatable registerClass made, by class name.
    std::unordered_map<std::string, int> byName;
};
ObjectMetatables g_objectMetatables;
ObjectMetatables& metatables() { return g_objectMetatables; }

int weakRefId = 0;
int liveCppFunctionCount = 0;
bool collecting = false;

} // namespace

LuaObjectPtr* LuaInterface::objectSlot(lua_State* L, int index)
{
    // Only a full userdata carrying one of our class metatables holds an
    // object slot: pushObject alone gives a userdata such a metatable, and
    // makes it the slot's size. Light userdata have no metatable of their own.
    void* block = lua_touserdata(L, index);
    if (!block || !lua_getmetatable(L, index))
        return nullptr;
    const void* mt = lua_topointer(L, -1);
    lua_settop(L, -2);
    if (mt != s_lastObjectMetatable) {
        if (!g_objectMetatables.known.contains(mt))
            return nullptr;
        s_lastObjectMetatable = mt;
    }
    return static_cast<LuaObjectPtr*>(block);
}

namespace {

constexpr auto objectSlot = &LuaInterface::objectSlot;

// The text of a key the way the object metamethods see it: strings as they
// are, numbers in their text form (converted in place), anything else empty.
std::string_view keyText(lua_State* L, int index)
{
    const int type = lua_type(L, index);
    if (type != LUA_TSTRING && type != LUA_TNUMBER)
        return {};
    size_t len = 0;
    const char* s = lua_tolstring(L, index, &len);
    return {s, len};
}

// Pushes prefix .. key through a per-closure cache table (upvalue 3), so that
// assignments do not build a new string each time.
void pushPrefixedKey(lua_State* L, int cacheUpvalue, const char* prefix, int keyIndex)
{
    const int cache = lua_upvalueindex(cacheUpvalue);
    lua_pushvalue(L, keyIndex);
    lua_rawget(L, cache);
    if (lua_type(L, -1) == LUA_TSTRING)
        return;
    lua_pop(L, 1);
    const std::string_view key = keyText(L, keyIndex);
    std::string name(prefix);
    name.append(key);
    lua_pushlstring(L, name.data(), name.size());
    if (lua_type(L, keyIndex) != LUA_TSTRING)
        return;
    // Scripts may index objects with keys made at run time: the cache starts
    // over when it grows large (its size is kept at index 0).
    lua_rawgeti(L, cache, 0);
    const lua_Number size = lua_tonumber(L, -1) + 1;
    lua_pop(L, 1);
    if (size > 4096) {
        lua_newtable(L);
        lua_replace(L, cache);
    }
    lua_pushnumber(L, size > 4096 ? 1 : size);
    lua_rawseti(L, cache, 0);
    lua_pushvalue(L, keyIndex);
    lua_pushvalue(L, -2);
    lua_rawset(L, cache);
}

// __newindex: a field setter when there is one, else the object's own fields.
// Upvalues: 1 fieldmethods, 2 methods (unused), 3 cache of "set_" keys.
int luaObjectSetEvent(lua_State* L)
{
    return LuaInterface::nativeEntry(L, [L] {
        lua_settop(L, 3);
        if (lua_type(L, 2) == LUA_TNUMBER)
            lua_tolstring(L, 2, nullptr);
        else if (lua_type(L, 2) != LUA_TSTRING) {
            lua_pushliteral(L, "");
            lua_replace(L, 2);
        }
        LuaObjectPtr* slot = objectSlot(L, 1);
        LuaObject* object = slot ? slot->get() : nullptr;
        const std::string_view key = keyText(L, 2);
        if (object && key.size() >= 2 && key.starts_with("on"))
            object->addEventName(key);
        pushPrefixedKey(L, 3, "set_", 2);
        lua_gettable(L, lua_upvalueindex(1));
        if (lua_isnil(L, -1)) {
            lua_pop(L, 1);
            // An object whose pointer its finalizer already released keeps nothing.
            if (object) {
                const std::string name(key);
                lua_pushvalue(L, 3);
                object->luaSetField(name);
            }
            return 0;
        }
        lua_pushvalue(L, 1);
        lua_pushvalue(L, 3);
        g_lua.protectedCall(2, 0);
        return 0;
    });
}

int luaObjectEqualEvent(lua_State* L)
{
    LuaObjectPtr* a = objectSlot(L, 1);
    LuaObjectPtr* b = objectSlot(L, 2);
    lua_pushboolean(L, a && b && a->get() == b->get());
    return 1;
}

// A finalizer: it must not raise, and nothing here throws (a destructor
// that would ends the program instead).
int luaObjectCollectEvent(lua_State* L)
{
    const LuaInterface::StateScope scope(g_lua, L);
    if (LuaObjectPtr* slot = objectSlot(L, 1)) {
        // Drops Lua's share; the object may be destroyed here.
        LuaObjectPtr released = std::move(*slot);
    }
    return 0;
}

int luaCollectCppFunction(lua_State* L)
{
    LuaInterface::StateScope scope(g_lua, L);
    auto** slot = static_cast<LuaCppFunction**>(lua_touserdata(L, 1));
    if (slot && *slot) {
        delete *slot;
        *slot = nullptr;
        --liveCppFunctionCount;
    }
    return 0;
}

int luaCppFunctionCallback(lua_State* L)
{
    return LuaInterface::nativeEntry(L, [L] {
        auto* function = *static_cast<LuaCppFunction**>(lua_touserdata(L, lua_upvalueindex(1)));
        if (!function)
            throw stdext::exception("native function already collected");
        return (*function)(&g_lua);
    });
}

int luaErrorHandler(lua_State* L)
{
    LuaInterface::StateScope scope(g_lua, L);
    std::string message = g_lua.popString();
    if (!(message.size() >= 16 && message.find("stack traceback:") != std::string::npos))
        message = g_lua.traceback(message, 1);
    g_lua.pushString(message);
    return 1;
}

// (value, key) -> value[key]
int luaReadField(lua_State* L)
{
    lua_settop(L, 2);
    lua_gettable(L, 1);
    return 1;
}

// Lua-visible member "getFieldsTable": the object's fields table or nil.
int luaGetFieldsTable(lua_State* L)
{
    return LuaInterface::nativeEntry(L, [] {
        g_lua.fitStack(1);
        LuaObjectPtr object = g_lua.popObject();
        if (object)
            object->luaGetFieldsTable();
        else
            g_lua.pushNil();
        return 1;
    });
}

} // namespace

// Scripts are in luascript.cpp; their Lua entry points are defined there.
int luaScriptLoaderEntry(lua_State* L);
int luaDofileEntry(lua_State* L);
int luaDofilesEntry(lua_State* L);
int luaLoadfileEntry(lua_State* L);

// ---------------------------------------------------------------------------
// Lifecycle

void LuaInterface::init()
{
    createLuaState();
    pushThread();
    getEnv(-1);
    m_globalEnvironment = ref();
    pop(1);

    // The floors below reach the engine only through what it installs here.
    // An object whose fields table changes may have userdata whose lookups
    // remember the old one.
    LuaObject::setRefOps({[](int reference) {
                              g_lua.getRef(reference);
                              const int copy = g_lua.ref();
                              g_lua.forgetOwnFields();
                              return copy;
                          },
                          [](int reference) {
                              g_lua.unref(reference);
                              g_lua.forgetOwnFields();
                          }});
    g_logger.setTracebackProvider([]() -> std::string {
        return g_lua.isInCppCallback() ? g_lua.traceback("", 1) : std::string();
    });
    // A path resolved on another thread (a loader, the sound thread) has no
    // running script to be relative to: it is taken from the root, quietly.
    g_resources.setScriptPathProvider([] {
        const ThreadIndex luaThread = g_luaThreadIndex.load(std::memory_order_acquire);
        return luaThread < 0 || luaThread == currentThreadIndex() ? g_lua.getCurrentSourcePath() : std::string();
    });

    registerClass<LuaObject, LuaObject>("LuaObject");
    bindClassMethod<LuaObject, &LuaObject::getClassName>("getClassName");
    bindClassMemberFunction("LuaObject", "getFieldsTable", luaGetFieldsTable);
}

void LuaInterface::terminate()
{
    LuaObject::setRefOps({});
    g_logger.setTracebackProvider(nullptr);
    g_resources.setScriptPathProvider(nullptr);
    closeLuaState();
}

void LuaInterface::createLuaState()
{
    L = luaL_newstate();
    if (!L) {
        g_logger.fatal("Unable to create lua state");
        throw stdext::exception("Unable to create lua state");
    }
    m_mainState = L;
    ++m_stateSerial;
    luaL_openlibs(L);
    luafinalizers::install(L);

    newTable();
    newTable();
    pushString("v");
    setField("__mode", -2);
    setMetatable(-2);
    m_weakTableRef = ref();
    newTable();
    m_anchorsRef = ref();

    getGlobal("package");
    getField("loaders", -1);
    pushCFunction(luaScriptLoaderEntry, 0);
    rawSeti(5, -2);
    pop(2);

    pushCFunction(luaDofileEntry, 0);
    setGlobal("dofile");
    pushCFunction(luaDofilesEntry, 0);
    setGlobal("dofiles");
    pushCFunction(luaLoadfileEntry, 0);
    setGlobal("loadfile");

    luaobjectindex::install(L);
    luafinalizers::hideMetatables(L);

    // One metatable for every native function's userdata.
    newTable();
    pushCFunction(luaCollectCppFunction, 0);
    setField("__gc", -2);
    luafinalizers::pushView(L);
    pop(1);
    m_cppFunctionMetatableRef = ref();
    pushCFunction(luaReadField, 0);
    m_readFieldRef = ref();
}

void LuaInterface::closeLuaState()
{
    if (!m_mainState)
        return;
    L = m_mainState;
    luaobjectindex::uninstall();
    // Finalizers of objects run inside lua_close and may still use the state.
    lua_close(m_mainState);
    L = nullptr;
    m_mainState = nullptr;
    m_weakTableRef = -1;
    m_anchorsRef = -1;
    m_cppFunctionMetatableRef = -1;
    m_readFieldRef = -1;
    m_anchorDepth = 0;
    m_globalEnvironment = -1;
    m_cppCallbackDepth = 0;
    ObjectMetatables& tables = metatables();
    tables.byType.clear();
    tables.lastType = nullptr;
    tables.known.clear();
    tables.byName.clear();
    s_lastObjectMetatable = nullptr;
}

void LuaInterface::forgetOwnFields()
{
    // Objects released on other threads have no userdata left to look up.
    const ThreadIndex luaThread = g_luaThreadIndex.load(std::memory_order_acquire);
    if (L && (luaThread < 0 || luaThread == currentThreadIndex()))
        luaobjectindex::forgetOwnFields(L);
}

void LuaInterface::collectGarbage()
{
    if (collecting || !L)
        return;
    struct Flag
    {
        Flag() { collecting = true; }
        ~Flag() { collecting = false; }
    } flag;
    lua_gc(L, LUA_GCCOLLECT, 0);
    lua_gc(L, LUA_GCCOLLECT, 0);
}

// ---------------------------------------------------------------------------
// Class registry

const std::string& LuaInterface::registeredClassName(std::type_index type)
{
    static const std::string none;
    const auto& names = classNames();
    const auto it = names.find(type);
    return it == names.end() ? none : it->second;
}

void LuaInterface::registerClassType(std::type_index type, std::string_view className, std::type_index base)
{
    std::string baseName = type == base ? std::string(className) : registeredClassName(base);
    if (baseName.empty())
        throw stdext::exception("class '{}' is registered before its base class", className);
    classNames()[type] = std::string(className);
    registerClass(className, baseName);
    metatables().byType[type] = metatables().byName.at(std::string(className));
    metatables().lastType = nullptr;
}

void LuaInterface::registerClass(std::string_view className, std::string_view baseClass)
{
    const std::string name(className);
    const auto makeTable = [&](const std::string& global) {
        newTable();
        if (!global.empty()) {
            pushValue(-1);
            setGlobal(global);
        }
        pushString(name);
        setField("__name", -2);
        pushString(baseClass);
        setField("__baseName", -2);
    };
    makeTable(name);                   // -3: class table
    makeTable(name + "_fieldmethods"); // -2: accessors
    makeTable("");                     // -1: metatable

    // Keeps the metatable alive for the life of the state, so its address
    // identifies our object userdata.
    metatables().known.insert(lua_topointer(L, -1));
    pushValue(-1);
    metatables().byName[name] = ref();

    luaobjectindex::push(L, -2, -3);
    setField("__index", -2);
    lua_pushvalue(L, -2);
    lua_pushvalue(L, -4);
    newTable();
    lua_pushcclosure(L, luaObjectSetEvent, 3);
    setField("__newindex", -2);
    pushCFunction(luaObjectEqualEvent, 0);
    setField("__eq", -2);
    pushCFunction(luaObjectCollectEvent, 0);
    setField("__gc", -2);
    pushValue(-3);
    setField("methods", -2);
    pushValue(-2);
    setField("fieldmethods", -2);
    // Scripts reach the metatable through its view only (lua/luafinalizers.h).
    luafinalizers::pushView(L);
    setGlobal(name + "_mt");

    // The metatables of the class tables carry the hook that lets lookups
    // remember where a key lives. The root class table has none.
    if (!name.empty() && name != "LuaObject") {
        const std::string base(baseClass);
        pushValue(-3);
        newTable();
        getGlobal(base);
        setField("__index", -2);
        luaobjectindex::pushHook(L);
        setField("__newindex", -2);
        setMetatable(-2);
        pop(1);
        pushValue(-2);
        newTable();
        getGlobal(base + "_fieldmethods");
        setField("__index", -2);
        luaobjectindex::pushHook(L);
        setField("__newindex", -2);
        setMetatable(-2);
        pop(1);
    } else {
        pushValue(-2);
        newTable();
        luaobjectindex::pushHook(L);
        setField("__newindex", -2);
        setMetatable(-2);
        pop(1);
    }
    pop(3);
}

namespace {
// Registration into a table that does not exist is a fault of the
// registration order; without this check Lua would panic.
void pushGlobalTable(std::string_view global)
{
    g_lua.getGlobal(global);
    if (!g_lua.isTable()) {
        g_lua.pop(1);
        throw stdext::exception("global table '{}' does not exist", global);
    }
}
} // namespace

void LuaInterface::bindGlobalTableFunction(std::string_view global, std::string_view field, const LuaCppFunction& function)
{
    pushGlobalTable(global);
    pushCppFunction(function);
    setField(field, -2);
    pop(1);
}

void LuaInterface::bindGlobalTableFunction(std::string_view global, std::string_view field, lua_CFunction function)
{
    pushGlobalTable(global);
    pushCFunction(function, 0);
    setField(field, -2);
    pop(1);
}

void LuaInterface::bindClassMemberFunction(std::string_view global, std::string_view field, const LuaCppFunction& function)
{
    bindGlobalTableFunction(global, field, function);
}

void LuaInterface::bindClassMemberFunction(std::string_view global, std::string_view field, lua_CFunction function)
{
    bindGlobalTableFunction(global, field, function);
}

void LuaInterface::bindGlobalFunction(std::string_view name, const LuaCppFunction& function)
{
    pushCppFunction(function);
    setGlobal(name);
}

void LuaInterface::bindGlobalFunction(std::string_view name, lua_CFunction function)
{
    pushCFunction(function, 0);
    setGlobal(name);
}

void LuaInterface::bindClassMemberField(std::string_view className, std::string_view field,
                                        const LuaCppFunction& getter, const LuaCppFunction& setter)
{
    pushGlobalTable(std::string(className) + "_fieldmethods");
    if (getter) {
        pushCppFunction(getter);
        setField(fmt::format("get_{}", field), -2);
    }
    if (setter) {
        pushCppFunction(setter);
        setField(fmt::format("set_{}", field), -2);
    }
    pop(1);
}

void LuaInterface::bindClassMemberField(std::string_view className, std::string_view field,
                                        lua_CFunction getter, lua_CFunction setter)
{
    pushGlobalTable(std::string(className) + "_fieldmethods");
    if (getter) {
        pushCFunction(getter, 0);
        setField(fmt::format("get_{}", field), -2);
    }
    if (setter) {
        pushCFunction(setter, 0);
        setField(fmt::format("set_{}", field), -2);
    }
    pop(1);
}

// ---------------------------------------------------------------------------
// Objects and native functions

void LuaInterface::pushObject(const LuaObjectPtr& object)
{
    if (!object) {
        pushNil();
        return;
    }
    // The one place that makes object userdata: the readers of a slot take
    // its size for granted once the metatable is one of ours.
    auto* slot = static_cast<LuaObjectPtr*>(lua_newuserdata(L, sizeof(LuaObjectPtr)));
    new (slot) LuaObjectPtr(object);

    ObjectMetatables& tables = metatables();
    const std::type_index type(typeid(*object));
    auto it = tables.byType.find(type);
    if (it == tables.byType.end()) {
        // A class registered by name only: the metatable registerClass made.
        const auto named = tables.byName.find(object->getClassName());
        if (named != tables.byName.end()) {
            it = tables.byType.emplace(type, named->second).first;
            tables.lastType = nullptr;
        }
    }
    if (it == tables.byType.end()) {
        const std::string name = object->getClassName();
        slot->~LuaObjectPtr();
        pop(1);
        g_logger.fatal(fmt::format("Metatable for class '{}' not found, did you bind the C++ class?", name));
        throw stdext::exception("Metatable for class '{}' not found, did you bind the C++ class?", name);
    }
    getRef(it->second);
    setMetatable(-2);
}

bool LuaInterface::lacksField(const LuaObject& object, std::string_view field)
{
    ObjectMetatables& tables = metatables();
    const std::type_info& type = typeid(object);
    if (tables.lastType != &type) {
        const auto it = tables.byType.find(std::type_index(type));
        if (it == tables.byType.end())
            return false;
        tables.lastType = &type;
        tables.lastRef = it->second;
    }
    if (!lua_checkstack(L, 6))
        return false;
    const int top = lua_gettop(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, tables.lastRef);
    bool lacks = false;
    if (lua_istable(L, -1)) {
        luaobjectindex::pushIndexKey(L);
        lua_rawget(L, -2);
        lacks = luaobjectindex::readsNil(L, -1, object, field);
    }
    lua_settop(L, top);
    return lacks;
}

LuaObjectPtr LuaInterface::toObject(int index)
{
    LuaObjectPtr* slot = objectSlot(L, index);
    return slot ? *slot : nullptr;
}

LuaObject* LuaInterface::toObjectPointer(int index)
{
    LuaObjectPtr* slot = objectSlot(L, index);
    return slot ? slot->get() : nullptr;
}

bool LuaInterface::isObject(int index)
{
    LuaObjectPtr* slot = objectSlot(L, index);
    return slot && *slot;
}

LuaObjectPtr LuaInterface::popObject()
{
    LuaObjectPtr object = toObject(-1);
    pop(1);
    return object;
}

void LuaInterface::pushCppFunction(const LuaCppFunction& function)
{
    auto** slot = static_cast<LuaCppFunction**>(lua_newuserdata(L, sizeof(LuaCppFunction*)));
    *slot = nullptr;
    getRef(m_cppFunctionMetatableRef);
    setMetatable(-2);
    *slot = new LuaCppFunction(function);
    ++liveCppFunctionCount;
    pushCFunction(luaCppFunctionCallback, 1);
}

int LuaInterface::liveCppFunctions() { return liveCppFunctionCount; }

void LuaInterface::failNativeCall(int depth, int kind, std::string text)
{
    m_failureKind = kind;
    m_failureText = std::move(text);
    if (m_anchorDepth >= depth)
        releaseAnchors(depth);
}

namespace {
// A Lua error's text (a cast's) may carry its traceback already: one is enough.
std::string withTraceback(const std::string& what)
{
    return what.find("\nstack traceback:") == std::string::npos ? g_lua.traceback(what, 0) : what;
}
} // namespace

void LuaInterface::pushNativeErrorText()
{
    const int kind = m_failureKind;
    const std::string what = std::move(m_failureText);
    m_failureText.clear();
    lua_settop(L, 0);
    std::string text;
    switch (kind) {
    case 0: text = what; break;
    case 1: text = fmt::format("C++ call failed: {}", withTraceback(what)); break;
    default: text = fmt::format("C++ std::exception: {}", withTraceback(what)); break;
    }
    pushString(text);
}

void LuaInterface::raiseError(lua_State* state)
{
    lua_error(state);
    __builtin_unreachable();
}

// ---------------------------------------------------------------------------
// Calls

int LuaInterface::safeCall(int numArgs, int numResults) { return tracedCall(numArgs, numResults, true, RaiseName{}); }

int LuaInterface::unloggedCall(int numArgs, int numResults) { return tracedCall(numArgs, numResults, false, RaiseName{}); }

int LuaInterface::tracedCall(int numArgs, int numResults, bool log, const RaiseName& raise)
{
    const int previous = getTop();
    const int errorIndex = previous - numArgs;
    pushCFunction(luaErrorHandler, 0);
    insert(errorIndex);
    const int status = pcall(numArgs, errorIndex);
    remove(errorIndex);
    if (status != 0) {
        const std::string message = popString();
        if (!log)
            throw LuaException(message, -1);
        if (const std::string event = raiseLabel(raise); event.empty())
            g_logger.error("Lua exception: {}", message);
        else
            g_logger.error("Lua exception: {}: {}", event, message);
        LuaException logged(message, -1);
        logged.setLogged();
        throw logged;
    }
    int count = getTop() - previous + numArgs + 1;
    if (numResults != -1) {
        for (; count < numResults; ++count)
            pushNil();
        for (; count > numResults; --count)
            pop(1);
    }
    return count;
}

int LuaInterface::protectedCall(int numArgs, int numResults)
{
    // The name is this call's only: calls nested in its handlers set their own.
    const RaiseName raise = std::exchange(m_raise, RaiseName{});
    int count = 0;
    try {
        const int valueIndex = getTop() - numArgs;
        if (isFunction(valueIndex)) {
            count = tracedCall(numArgs, -1, true, raise);
            if (numResults != -1 && count != numResults)
                throw LuaException("function call didn't return the expected number of results", 0);
        } else if (isTable(valueIndex)) {
            bool result = false;
            pushNil();
            while (next(valueIndex)) {
                if (!isFunction(-1)) {
                    // One broken entry must not silence the handlers of the
                    // other modules that share the table.
                    g_logger.error("Protected lua call failed: LUA ERROR: attempt to call a non function: {}",
                                   describeHandler(raise, -2, -1));
                    pop(1);
                    continue;
                }
                for (int i = 1; i <= numArgs; ++i)
                    pushValue(valueIndex + i);
                // A handler that raises ends the walk: the handlers after it
                // are not called for this raise.
                const int handlerResults = tracedCall(numArgs, -1, true, raise);
                if (handlerResults == 1) {
                    if (popBoolean()) {
                        pop(1);
                        result = true;
                        break;
                    }
                } else if (handlerResults > 1)
                    throw LuaException("function call didn't return the expected number of results", 0);
            }
            pop(numArgs + 1);
            if (numResults == -1 || numResults == 1) {
                pushBoolean(result);
                count = 1;
            }
        } else if (isNil(valueIndex)) {
            pop(numArgs + 1);
        } else {
            const std::string what = describeHandler(raise, 0, valueIndex);
            throw LuaException(fmt::format("attempt to call a non function value: {}", what), 0);
        }
    } catch (const LuaException& e) {
        if (!e.logged())
            g_logger.error("Protected lua call failed: {}", e.what());
        count = 0;
    } catch (const stdext::exception& e) {
        g_logger.error("Protected lua call failed: {}", e.what());
        count = 0;
    }
    if (numResults != -1) {
        for (; count < numResults; ++count)
            pushNil();
    }
    return count;
}

std::string LuaInterface::raiseLabel(const RaiseName& raise)
{
    if (raise.object)
        return fmt::format("{}.{}", raise.object->getClassName(), raise.field);
    if (!raise.field.empty())
        return fmt::format("{}.{}", raise.owner, raise.field);
    return {};
}

std::string LuaInterface::describeHandler(const RaiseName& raise, int keyIndex, int valueIndex)
{
    if (valueIndex < 0)
        valueIndex = getTop() + 1 + valueIndex;
    std::string name = raiseLabel(raise);
    if (name.empty())
        name = "the called value";
    if (keyIndex != 0) {
        if (keyIndex < 0)
            keyIndex = getTop() + 1 + keyIndex;
        // A copy is converted: converting the key itself would break the walk.
        pushValue(keyIndex);
        const std::string_view type = typeName(-1);
        const bool text = type == "string";
        const std::string key = text || type == "number" ? toString(-1) : std::string(type);
        pop(1);
        name += text ? fmt::format("[\"{}\"]", key) : fmt::format("[{}]", key);
    }
    std::string text = fmt::format("{} is a {}", name, typeName(valueIndex));
    // A table is often a module's own table put where one of its functions
    // belongs: its functions tell which module it is.
    if (isTable(valueIndex)) {
        pushNil();
        while (next(valueIndex)) {
            if (isLuaFunction(-1)) {
                const std::string folder = functionSourcePath(); // pops the function
                pop(1);
                const size_t start = folder.find_first_not_of('/');
                if (start != std::string::npos) {
                    const std::string module = folder.substr(start, folder.find('/', start) - start);
                    text += fmt::format(", set by module '{}'", module);
                }
                break;
            }
            pop(1);
        }
    }
    return text;
}

namespace {
// Pushes debug.traceback, or nothing when debug is not a table.
int luaFindTraceback(lua_State* L)
{
    lua_getfield(L, LUA_GLOBALSINDEX, "debug");
    if (!lua_istable(L, -1))
        return 0;
    lua_getfield(L, -1, "traceback");
    return 1;
}
} // namespace

std::string LuaInterface::traceback(std::string_view message, int level)
{
    if (!L)
        return std::string(message);
    // Scripts may replace debug or its traceback with anything, and an error
    // can be described outside any protected call: the lookup and the call
    // are protected, and a failure leaves the message bare.
    lua_pushcfunction(L, luaFindTraceback);
    if (lua_pcall(L, 0, 1, 0) != 0 || !isFunction()) {
        pop(1);
        return std::string(message);
    }
    pushString(message);
    pushInteger(level);
    if (lua_pcall(L, 2, 1, 0) != 0) {
        pop(1);
        return std::string(message);
    }
    return popString();
}

void LuaInterface::throwError(std::string_view message)
{
    if (isInCppCallback())
        throw RaisedError{std::string(message)};
    throw stdext::exception(message);
}

std::string LuaInterface::getSource(int level)
{
    lua_Debug ar{};
    if (lua_getstack(L, level, &ar) != 1)
        return ":0";
    lua_getinfo(L, "Sl", &ar);
    return fmt::format("{}:{}", ar.short_src, ar.currentline);
}

std::string LuaInterface::describeFunction(int index)
{
    if (!isFunction(index))
        return "not-a-function";
    lua_Debug ar{};
    pushValue(index);
    if (lua_getinfo(L, ">Sn", &ar) == 0)
        return "unknown-lua-function";
    const char* source = ar.short_src[0] ? ar.short_src : "?";
    return fmt::format("{}:{} {} [{}]", source, ar.linedefined, ar.name ? ar.name : "?", ar.what ? ar.what : "?");
}

void LuaInterface::loadBuffer(std::string_view buffer, std::string_view source)
{
    const std::string chunkName(source);
    if (luaL_loadbuffer(L, buffer.data(), buffer.size(), chunkName.c_str()) != 0) {
        const std::string message = popString();
        throw LuaException(message, 0);
    }
}

void LuaInterface::call(int numArgs, int numResults) { lua_call(L, numArgs, numResults); }
int LuaInterface::pcall(int numArgs, int errorFunctionIndex) { return lua_pcall(L, numArgs, LUA_MULTRET, errorFunctionIndex); }

void LuaInterface::error()
{
    lua_error(L);
    __builtin_unreachable();
}

// ---------------------------------------------------------------------------
// References and environments

int LuaInterface::ref() { return luaL_ref(L, LUA_REGISTRYINDEX); }

void LuaInterface::unref(int reference)
{
    if (reference >= 0 && L)
        luaL_unref(L, LUA_REGISTRYINDEX, reference);
}

void LuaInterface::getRef(int reference) { lua_rawgeti(L, LUA_REGISTRYINDEX, reference); }

// The anchors table holds, per native-call depth, the list of frames that
// clearStack took from that call.
void LuaInterface::anchorFrame(int top)
{
    if (m_anchorsRef < 0 || !lua_checkstack(L, 3))
        return;
    const int depth = m_cppCallbackDepth;
    lua_rawgeti(L, LUA_REGISTRYINDEX, m_anchorsRef);
    lua_rawgeti(L, -1, depth);
    if (!lua_istable(L, -1)) {
        lua_settop(L, -2);
        lua_createtable(L, 1, 0);
        lua_pushvalue(L, -1);
        lua_rawseti(L, -3, depth);
    }
    lua_createtable(L, top, 0);
    for (int i = 1; i <= top; ++i) {
        lua_pushvalue(L, i);
        lua_rawseti(L, -2, i);
    }
    lua_rawseti(L, -2, static_cast<int>(lua_objlen(L, -2)) + 1);
    lua_settop(L, top);
    m_anchorDepth = std::max(m_anchorDepth, depth);
}

void LuaInterface::releaseAnchors(int depth)
{
    if (m_anchorsRef >= 0 && L) {
        if (!lua_checkstack(L, 2))
            return; // an enclosing call releases them
        lua_rawgeti(L, LUA_REGISTRYINDEX, m_anchorsRef);
        for (int d = depth; d <= m_anchorDepth; ++d) {
            lua_pushnil(L);
            lua_rawseti(L, -2, d);
        }
        lua_settop(L, -2);
    }
    m_anchorDepth = depth - 1;
}

void LuaInterface::clearStack()
{
    if (!L)
        return;
    const int top = lua_gettop(L);
    if (top == 0)
        return;
    if (m_cppCallbackDepth > 0)
        anchorFrame(top);
    lua_settop(L, 0);
}

int LuaInterface::weakRef()
{
    ++weakRefId;
    if (weakRefId == INT_MAX)
        weakRefId = 0;
    getRef(m_weakTableRef);
    insert(-2);
    rawSeti(weakRefId, -2);
    pop(1);
    return weakRefId;
}

void LuaInterface::getWeakRef(int id)
{
    getRef(m_weakTableRef);
    rawGeti(id, -1);
    remove(-2);
}

int LuaInterface::newSandboxEnv()
{
    newTable();
    newTable();
    getRef(m_globalEnvironment);
    setField("__index", -2);
    setMetatable(-2);
    return ref();
}

void LuaInterface::setGlobalEnvironment(int environment)
{
    pushThread();
    getRef(environment);
    setEnv(-2);
    pop(1);
}

void LuaInterface::getEnv(int index) { lua_getfenv(L, index); }
bool LuaInterface::setEnv(int index) { return lua_setfenv(L, index) != 0; }

// ---------------------------------------------------------------------------
// Stack

int LuaInterface::getTop() { return lua_gettop(L); }
void LuaInterface::fitStack(int n) { lua_settop(L, n); }

void LuaInterface::pop(int n)
{
    // Never below the frame: a native entry called with fewer arguments than
    // it pops would otherwise move the top under the frame's base.
    n = std::min(n, lua_gettop(L));
    if (n > 0)
        lua_settop(L, -n - 1);
}

void LuaInterface::insert(int index) { lua_insert(L, index); }
void LuaInterface::remove(int index) { lua_remove(L, index); }
void LuaInterface::pushValue(int index) { lua_pushvalue(L, index); }
bool LuaInterface::next(int index) { return lua_next(L, index) != 0; }

std::string_view LuaInterface::typeName(int index) { return lua_typename(L, lua_type(L, index)); }
bool LuaInterface::isNil(int index) { return lua_isnil(L, index); }
bool LuaInterface::isBoolean(int index) { return lua_isboolean(L, index); }
bool LuaInterface::isNumber(int index) { return lua_isnumber(L, index) != 0; }
bool LuaInterface::isString(int index) { return lua_isstring(L, index) != 0; }
bool LuaInterface::isTable(int index) { return lua_istable(L, index); }
bool LuaInterface::isFunction(int index) { return lua_isfunction(L, index); }
bool LuaInterface::isCFunction(int index) { return lua_iscfunction(L, index) != 0; }
bool LuaInterface::isLuaFunction(int index) { return lua_isfunction(L, index) && !lua_iscfunction(L, index); }
bool LuaInterface::isUserdata(int index) { return lua_isuserdata(L, index) != 0; }
bool LuaInterface::isLightUserdata(int index) { return lua_islightuserdata(L, index); }
bool LuaInterface::isThread(int index) { return lua_isthread(L, index); }

bool LuaInterface::toBoolean(int index) { return lua_toboolean(L, index) != 0; }

int64_t LuaInterface::toInteger(int index)
{
    // Truncated toward zero; out of range saturates and NaN reads as 0, where
    // the plain cast would be undefined.
    const double value = lua_tonumber(L, index);
    if (std::isnan(value))
        return 0;
    if (value >= 9223372036854775807.0)
        return INT64_MAX;
    if (value <= -9223372036854775808.0)
        return INT64_MIN;
    return static_cast<int64_t>(value);
}

double LuaInterface::toNumber(int index) { return lua_tonumber(L, index); }

std::string LuaInterface::toString(int index)
{
    size_t len = 0;
    const char* s = lua_tolstring(L, index, &len);
    return s ? std::string(s, len) : std::string();
}

std::string_view LuaInterface::toStringView(int index)
{
    size_t len = 0;
    const char* s = lua_tolstring(L, index, &len);
    return s ? std::string_view(s, len) : std::string_view();
}

std::string_view LuaInterface::toCString(int index)
{
    const char* s = lua_tolstring(L, index, nullptr);
    return s ? std::string_view(s) : std::string_view();
}

void* LuaInterface::toUserdata(int index) { return lua_touserdata(L, index); }

int LuaInterface::popInteger()
{
    const int value = static_cast<int>(static_cast<uint32_t>(static_cast<uint64_t>(toInteger(-1))));
    pop(1);
    return value;
}

double LuaInterface::popNumber()
{
    const double value = toNumber(-1);
    pop(1);
    return value;
}

bool LuaInterface::popBoolean()
{
    const bool value = toBoolean(-1);
    pop(1);
    return value;
}

std::string LuaInterface::popString()
{
    std::string value = toString(-1);
    pop(1);
    return value;
}

void* LuaInterface::popUserdata()
{
    void* value = toUserdata(-1);
    pop(1);
    return value;
}

void LuaInterface::pushNil() { lua_pushnil(L); }
void LuaInterface::pushInteger(int64_t value) { lua_pushnumber(L, static_cast<lua_Number>(value)); }
void LuaInterface::pushNumber(double value) { lua_pushnumber(L, value); }
void LuaInterface::pushBoolean(bool value) { lua_pushboolean(L, value); }
void LuaInterface::pushString(std::string_view value) { lua_pushlstring(L, value.data(), value.size()); }
void LuaInterface::pushLightUserdata(void* pointer) { lua_pushlightuserdata(L, pointer); }
void LuaInterface::pushThread() { lua_pushthread(L); }
void LuaInterface::pushCFunction(lua_CFunction function, int upvalues) { lua_pushcclosure(L, function, upvalues); }

// ---------------------------------------------------------------------------
// Tables, fields and globals

namespace {
// A relative index seen after one more value was pushed.
inline int shifted(int index) { return index < 0 && index > LUA_REGISTRYINDEX ? index - 1 : index; }
} // namespace

void LuaInterface::newTable() { lua_createtable(L, 0, 0); }
void LuaInterface::createTable(int arraySize, int recordSize) { lua_createtable(L, arraySize, recordSize); }
void* LuaInterface::newUserdata(int size) { return lua_newuserdata(L, size); }

void LuaInterface::getField(const char* key, int index) { lua_getfield(L, index, key); }

void LuaInterface::getField(std::string_view key, int index)
{
    lua_pushlstring(L, key.data(), key.size());
    lua_gettable(L, shifted(index));
}

void LuaInterface::setField(const char* key, int index) { lua_setfield(L, index, key); }

void LuaInterface::setField(std::string_view key, int index)
{
    lua_pushlstring(L, key.data(), key.size());
    lua_insert(L, -2);
    lua_settable(L, shifted(index));
}

void LuaInterface::getTable(int index) { lua_gettable(L, index); }
void LuaInterface::setTable(int index) { lua_settable(L, index); }
void LuaInterface::rawGet(int index) { lua_rawget(L, index); }
void LuaInterface::rawSet(int index) { lua_rawset(L, index); }
void LuaInterface::rawGeti(int n, int index) { lua_rawgeti(L, index, n); }
void LuaInterface::rawSeti(int n, int index) { lua_rawseti(L, index, n); }
bool LuaInterface::getMetatable(int index) { return lua_getmetatable(L, index) != 0; }
void LuaInterface::setMetatable(int index) { lua_setmetatable(L, index); }
void LuaInterface::getGlobal(std::string_view key) { getField(key, LUA_GLOBALSINDEX); }
void LuaInterface::setGlobal(std::string_view key) { setField(key, LUA_GLOBALSINDEX); }

void LuaInterface::getGlobalField(std::string_view global, std::string_view field)
{
    getGlobal(global);
    // Indexing anything but a table or one of our objects raises, and callers
    // run outside protected calls: such a global reads as nil.
    if (isTable() || isObject()) {
        getField(field, -1);
        remove(-2);
    } else if (!isNil()) {
        pop(1);
        pushNil();
    }
}

void LuaInterface::readFieldProtected(std::string_view key, const RaiseName& name)
{
    getRef(m_readFieldRef);
    insert(-2);
    pushString(key);
    if (lua_pcall(L, 2, 1, 0) == 0)
        return;
    // Read without converting: a number's text would allocate in place.
    const std::string message = lua_type(L, -1) == LUA_TSTRING ? toString(-1) : std::string(typeName(-1));
    pop(1);
    pushNil();
    g_logger.error("Lua exception: reading {}: {}", raiseLabel(name), message);
}

void LuaInterface::createGlobalTable(std::string_view name)
{
    newTable();
    pushValue(-1);
    setGlobal(name);
    pop(1);
}

void LuaInterface::clearTable()
{
    // Each key is removed only once the key after it is known, so the walk
    // never continues from a removed key.
    pushNil();
    if (!next(-2))
        return;
    pop(1);
    for (;;) {
        pushValue(-1);
        if (!next(-3)) {
            pushNil();
            rawSet(-3);
            return;
        }
        pop(1);
        insert(-2);
        pushNil();
        rawSet(-4);
    }
}
