#pragma once
// What the records' Lua forms share beyond luarecord.h: keys the cast never
// reads back, maps whose tables are keyed one above the native key, and the
// client version a form depends on, read at the push.
#include <cstdint>

#include "base/core/gameinfo.h"
#include "lua/luarecord.h"

namespace recordform {

// The read of a key that only the push writes.
template<typename T>
void unread(int, T&)
{
}

inline bool before1310() { return gameInfo().getClientVersion() < 1310; }

// A map pushed as a table keyed by key + 1 (Lua's first index is 1), in
// ascending key order; the keys absent from the map stay empty.
template<typename Map>
void pushKeyedFromOne(const Map& map)
{
    luaconv::checkStack(3);
    luaconv::createTable(0, static_cast<int>(map.size()));
    for (const auto& [key, value] : map) {
        push_luavalue(value);
        luaconv::rawSeti(static_cast<int>(key) + 1);
    }
}

} // namespace recordform
