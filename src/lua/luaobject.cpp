/*
 * Keeps an object's script-set fields in a Lua table held by reference, made on the first write.
 * Until then the reference is -1 and reads give nil.
 */
#include "base/core/luaobject.h"

#include <typeindex>

#include "base/stdext/demangle.h"
#include "lua/luainterface.h"

void LuaObject::luaSetField(std::string_view key)
{
    if (m_fieldsTableRef == -1) {
        g_lua.newTable();
        m_fieldsTableRef = g_lua.ref();
        // The class lookup may have remembered this object as having no fields table; without
        // this, reads would miss the new one.
        g_lua.forgetOwnFields();
    }
    g_lua.getRef(m_fieldsTableRef);
    // Turns value, table into table, value, so setField finds the table at -2.
    g_lua.insert(-2);
    g_lua.setField(key, -2);
    g_lua.pop(1);
}

void LuaObject::luaGetField(std::string_view key)
{
    if (m_fieldsTableRef == -1) {
        g_lua.pushNil();
        return;
    }
    g_lua.getRef(m_fieldsTableRef);
    g_lua.getField(key, -1);
    g_lua.remove(-2);
}

bool LuaObject::hasLuaField(std::string_view key)
{
    if (m_fieldsTableRef == -1)
        return false;
    g_lua.getRef(m_fieldsTableRef);
    g_lua.getField(key, -1);
    const bool present = !g_lua.isNil();
    g_lua.pop(2);
    return present;
}

void LuaObject::clearLuaField(std::string_view key)
{
    // Storing nil removes the key; an object without a table still gets one.
    g_lua.pushNil();
    luaSetField(key);
}

void LuaObject::luaGetFieldsTable() const
{
    if (m_fieldsTableRef == -1)
        g_lua.pushNil();
    else
        g_lua.getRef(m_fieldsTableRef);
}

std::string LuaObject::getClassName() const
{
    const std::type_index type(typeid(*this));
    const std::string& name = LuaInterface::registeredClassName(type);
    if (!name.empty())
        return name;
    // Never registered: the readable native name, for the messages that say so.
    return stdext::strip_class_keyword(stdext::demangle_name(type.name()));
}
