#include "lua/luacallfield.h"

#include <deque>
#include <typeinfo>
#include <unordered_map>

#include "base/log/logger.h"
#include "base/stdext/textmap.h"

namespace luacall {

std::string statName(std::string_view owner, std::string_view field)
{
    std::string name;
    name.reserve(owner.size() + 1 + field.size());
    name.append(owner).append(1, ':').append(field);
    return name;
}

namespace {

// A composed name, kept for the life of the thread so that scopes may view it.
struct CachedName
{
    std::string className;
    std::string field;
    std::string name;
};

using FieldNames = stdext::text_map<const CachedName*>;

// Field names made at run time could grow the cache without end: past this,
// names are built per call again.
constexpr std::size_t MaxCachedNames = 4096;

struct NameCache
{
    const std::type_info* lastType = nullptr;
    const std::string* lastClass = nullptr;
    FieldNames* lastFields = nullptr;
    const CachedName* last = nullptr;
    std::unordered_map<const std::string*, FieldNames> byClass;
    std::deque<CachedName> names; // never erased: views of them stay valid
};

} // namespace

StatName statName(const LuaObject& object, std::string_view field)
{
    // Names of registered types are never removed, so the last one found
    // stays valid; looking a type up hashes its whole mangled name.
    thread_local NameCache cache;
    const std::type_info& type = typeid(object);
    if (cache.lastType != &type) {
        const std::string& registered = LuaInterface::registeredClassName(type);
        if (registered.empty())
            return {{}, statName(object.getClassName(), field)};
        cache.lastType = &type;
        cache.lastClass = &registered;
        cache.lastFields = &cache.byClass[&registered];
        cache.last = nullptr;
    }
    // A class registered again under another name gets new entries.
    const std::string& className = *cache.lastClass;
    const CachedName* entry = cache.last;
    if (!entry || entry->field != field || entry->className != className) {
        const auto it = cache.lastFields->find(field);
        entry = it == cache.lastFields->end() ? nullptr : it->second;
        if (!entry || entry->className != className) {
            if (cache.names.size() >= MaxCachedNames)
                return {{}, statName(className, field)};
            entry = &cache.names.emplace_back(CachedName{className, std::string(field), statName(className, field)});
            (*cache.lastFields)[std::string(field)] = entry;
        }
        cache.last = entry;
    }
    return {entry->name, {}};
}

void warnGlobalOffThread(std::string_view global, std::string_view field)
{
    g_logger.warning("CallGlobalField({}, {}) is being called outside the context of the lua call.", global, field);
}

void warnFieldOffThread(std::string_view field)
{
    g_logger.warning("LuaCallLuaField({}) is being called outside the context of the lua call.", field);
}

void warnConstruction(const LuaObject& object)
{
    g_logger.warning("({}):luaCallLuaField: Calling lua during object construction is not allowed.",
                     object.getClassName());
}

void pushGlobalField(std::string_view global, std::string_view field)
{
    // Both reads may run a script's __index (a strict _G, a handler table's).
    g_lua.pushValue(LuaInterface::GLOBALS_INDEX);
    g_lua.readFieldProtected(global, {"_G", nullptr, global});
    if (g_lua.isTable(-1) || g_lua.isObject(-1)) {
        g_lua.readFieldProtected(field, {global, nullptr, field});
    } else if (!g_lua.isNil(-1)) {
        g_lua.pop(1);
        g_lua.pushNil();
    }
}

} // namespace luacall
