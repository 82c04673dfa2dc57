#include "lua/luacallrecords.h"

namespace {
void setInteger(const char* key, int64_t value)
{
    luaconv::pushInteger(value);
    g_lua.setField(key, -2);
}

int64_t readInteger(int table, const char* key)
{
    g_lua.getField(key, table);
    int64_t value = 0;
    luaconv::getInteger(-1, value);
    g_lua.pop(1);
    return value;
}

// An absolute index, so pushes do not move it.
int absolute(int index) { return index < 0 && index > LuaInterface::REGISTRY_INDEX ? g_lua.getTop() + index + 1 : index; }
}

int Conv<Position>::push(const Position& position)
{
    if (!position.isValid()) {
        luaconv::pushNil();
        return 1;
    }
    luaconv::checkStack(2);
    luaconv::createTable(0, 3);
    setInteger("x", position.x);
    setInteger("y", position.y);
    setInteger("z", position.z);
    return 1;
}

bool Conv<Position>::get(int index, Position& out)
{
    if (!luaconv::isTable(index))
        return false;
    const int table = absolute(index);
    out.x = static_cast<int32_t>(readInteger(table, "x"));
    out.y = static_cast<int32_t>(readInteger(table, "y"));
    out.z = static_cast<uint8_t>(readInteger(table, "z"));
    return true;
}

int Conv<Outfit>::push(const Outfit& outfit)
{
    luaconv::checkStack(2);
    luaconv::createTable(0, 12);
    setInteger("type", outfit.lookType);
    setInteger("auxType", outfit.auxType);
    setInteger("head", outfit.head);
    setInteger("body", outfit.body);
    setInteger("legs", outfit.legs);
    setInteger("feet", outfit.feet);
    return 1;
}

bool Conv<Outfit>::get(int index, Outfit& out)
{
    if (!luaconv::isTable(index))
        return false;
    const int table = absolute(index);
    out.lookType = static_cast<uint16_t>(readInteger(table, "type"));
    out.auxType = static_cast<uint16_t>(readInteger(table, "auxType"));
    out.head = static_cast<uint8_t>(readInteger(table, "head"));
    out.body = static_cast<uint8_t>(readInteger(table, "body"));
    out.legs = static_cast<uint8_t>(readInteger(table, "legs"));
    out.feet = static_cast<uint8_t>(readInteger(table, "feet"));
    return true;
}
