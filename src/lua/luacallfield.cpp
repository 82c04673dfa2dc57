#include "lua/luacallfield.h"

#include <typeinfo>

#include "base/log/logger.h"

namespace luacall {

std::string statName(std::string_view owner, std::string_view field)
{
    std::string name;
    name.reserve(owner.size() + 1 + field.size());
    name.append(owner).append(1, ':').append(field);
    return name;
}

std::string statName(const LuaObject& object, std::string_view field)
{
    // Names of registered types are never removed, so the last one found
    // stays valid; looking a type up hashes its whole mangled name.
    thread_local const std::type_info* lastType = nullptr;
    thread_local const std::string* lastName = nullptr;
    const std::type_info& type = typeid(object);
    if (lastType != &type) {
        const std::string& registered = LuaInterface::registeredClassName(type);
        if (registered.empty())
            return statName(object.getClassName(), field);
        lastType = &type;
        lastName = &registered;
    }
    return statName(*lastName, field);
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
    g_lua.getGlobal(global);
    if (g_lua.isTable(-1) || g_lua.isObject(-1)) {
        g_lua.getField(field, -1);
        g_lua.remove(-2);
    } else if (!g_lua.isNil(-1)) {
        g_lua.pop(1);
        g_lua.pushNil();
    }
}

} // namespace luacall
