#pragma once
// Records as Lua tables. A record type lists its fields in LuaRecord<T>: each
// an explicit key string, how its value is pushed and read, and optionally
// the condition under which the key exists. One push and one cast serve every
// record:
//   push: a new table with room for the keys present, set in the listed order;
//         a record that LuaRecord<T>::isNil accepts is nil instead.
//   cast: a table only (anything else is refused and the record left alone);
//         each present key is read by the reading rules below, so a missing
//         or mistyped key reads 0, "" or false and never fails.
// Reading rules: an integer is a number or numeric text truncated toward zero
// (anything else 0) cut to the field's width; a string is a string's bytes or
// a number's text (anything else ""); a boolean is the value's truth.
#include <cstdint>
#include <span>
#include <string>
#include <type_traits>
#include <utility>

#include "base/core/gameinfo.h"
#include "lua/luavaluecasts.h"

template<typename T>
struct LuaField
{
    const char* key;
    void (*push)(const T& record);      // pushes the field's Lua value
    void (*read)(int index, T& record); // reads the value at the index into the field
    bool (*when)(const T& record) = nullptr; // the key exists only while this holds
};

// Specialised per record: static std::span<const LuaField<T>> fields(), and
// optionally static bool isNil(const T&).
template<typename T>
struct LuaRecord;

namespace luarecord {

template<typename V>
void readValue(int index, V& out)
{
    if constexpr (std::is_same_v<V, bool>) {
        out = luaconv::getBoolean(index);
    } else if constexpr (std::is_integral_v<V> || std::is_enum_v<V>) {
        int64_t value = 0;
        luaconv::getInteger(index, value);
        if constexpr (std::is_enum_v<V>)
            out = static_cast<V>(static_cast<std::underlying_type_t<V>>(value));
        else
            out = static_cast<V>(value);
    } else if constexpr (std::is_floating_point_v<V>) {
        double value = 0;
        luaconv::getNumber(index, value);
        out = static_cast<V>(value);
    } else if constexpr (std::is_same_v<V, std::string>) {
        luaconv::getString(index, out);
    } else {
        // Nested records, lists and objects: a refused value leaves the field.
        Conv<V>::get(index, out);
    }
}

template<typename M>
struct MemberOf;
template<typename C, typename V>
struct MemberOf<V C::*>
{
    using Class = C;
    using Value = V;
};

// A public data member.
template<auto Member>
constexpr auto field(const char* key, bool (*when)(const typename MemberOf<decltype(Member)>::Class&) = nullptr)
{
    using C = typename MemberOf<decltype(Member)>::Class;
    using V = typename MemberOf<decltype(Member)>::Value;
    return LuaField<C>{key, [](const C& r) { Conv<V>::push(r.*Member); },
                       [](int index, C& r) { readValue<V>(index, r.*Member); }, when};
}

template<typename G>
struct GetterOf;
template<typename C, typename V>
struct GetterOf<V (C::*)() const>
{
    using Class = C;
    using Value = std::remove_cvref_t<V>;
};

// A getter and a setter; the setter receives the value read.
template<auto Getter, auto Setter>
constexpr auto accessor(const char* key, bool (*when)(const typename GetterOf<decltype(Getter)>::Class&) = nullptr)
{
    using C = typename GetterOf<decltype(Getter)>::Class;
    using V = typename GetterOf<decltype(Getter)>::Value;
    return LuaField<C>{key, [](const C& r) { Conv<V>::push((r.*Getter)()); },
                       [](int index, C& r) {
                           V value{};
                           readValue<V>(index, value);
                           (r.*Setter)(std::move(value));
                       },
                       when};
}

// A key present while a game feature is on, tested at each conversion.
template<uint8_t Feature, typename T>
bool feature(const T&)
{
    return gameInfo().getFeature(Feature);
}

template<typename T>
bool present(const LuaField<T>& f, const T& record)
{
    return !f.when || f.when(record);
}

template<typename T>
int push(const T& record)
{
    if constexpr (requires { LuaRecord<T>::isNil(record); }) {
        if (LuaRecord<T>::isNil(record)) {
            luaconv::pushNil();
            return 1;
        }
    }
    const std::span<const LuaField<T>> fields = LuaRecord<T>::fields();
    int keys = 0;
    for (const LuaField<T>& f : fields)
        keys += present(f, record);
    luaconv::checkStack(3);
    luaconv::createTable(0, keys);
    for (const LuaField<T>& f : fields)
        if (present(f, record)) {
            f.push(record);
            luaconv::setField(-2, f.key);
        }
    return 1;
}

template<typename T>
bool cast(int index, T& out)
{
    if (!luaconv::isTable(index))
        return false;
    const int table = luaconv::absoluteIndex(index);
    luaconv::checkStack(3);
    for (const LuaField<T>& f : LuaRecord<T>::fields())
        if (present(f, out)) {
            luaconv::getField(table, f.key);
            f.read(-1, out);
            luaconv::pop(1);
        }
    return true;
}

} // namespace luarecord

template<typename T>
    requires requires { LuaRecord<T>::fields(); }
struct Conv<T>
{
    static int push(const T& record) { return luarecord::push(record); }
    static bool get(int index, T& out) { return luarecord::cast(index, out); }
};
