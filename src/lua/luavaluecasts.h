#pragma once
// Conversions between native values and Lua values, each defined once as a
// Conv<T>: get(index, out) reads the value at a stack index of the current
// state (never throws; false when the value is not acceptable) and push(value)
// pushes it and returns the number of Lua values pushed.
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "base/stdext/demangle.h"
#include "lua/luaexception.h"
#include "lua/luainterface.h"
#include "lua/luatypename.h"
#include "base/core/luaobject.h"

template<typename T> class TPoint;
template<typename T> class TSize;
template<typename T> class TRect;
class Color;
struct Device;
class QVMLNode;

template<typename T>
struct Conv;

// The scalar rules, shared by every width (luavaluecasts.cpp).
namespace luaconv {
// A number or numeric text truncated toward zero (NaN and values beyond the
// 64-bit range read as 0); nil reads as 0; anything else fails.
bool getInteger(int index, int64_t& out);
// A number or numeric text; nil reads as 0; anything else fails.
bool getNumber(int index, double& out);
// As getNumber, and only finite integral values from 0 to 2^53.
bool getUnsigned64(int index, uint64_t& out);
bool getBoolean(int index);
// A string's bytes, a number's text (the slot becomes that string), else empty.
void getString(int index, std::string& out);
// The same as a view of all its bytes; valid while the value stays on the
// stack (inside a bound call: for the whole call).
std::string_view getStringView(int index);
void pushInteger(int64_t value);
void pushNumber(double value);
void pushBoolean(bool value);
void pushString(std::string_view value);
void pushNil();
bool isNil(int index);
bool isTable(int index);
// Table walks: pushNil + next with the table index adjusted for the key.
void beginTable(int index, int& tableIndex);
bool nextEntry(int tableIndex);
void pop(int n);
void pushCopy(int index);
void createTable(int arraySize, int recordSize);
void rawSeti(int n);      // pops the value into table[-2][n]
void rawSet();            // pops key and value into table[-3]
void getField(int tableIndex, const char* key); // pushes table[key]
void setField(int tableIndex, const char* key); // pops the value into table[key]
// The index as counted from the bottom, so later pushes do not move it.
int absoluteIndex(int index);
// Room for `slots` more values; throws stdext::exception when Lua refuses.
void checkStack(int slots);
} // namespace luaconv

// ---------------------------------------------------------------------------
// Scalars

template<>
struct Conv<bool>
{
    static bool get(int index, bool& out) { out = luaconv::getBoolean(index); return true; }
    static int push(bool value) { luaconv::pushBoolean(value); return 1; }
};

template<std::integral T>
    requires(!std::same_as<T, bool>)
struct Conv<T>
{
    static bool get(int index, T& out)
    {
        if constexpr (std::is_unsigned_v<T> && sizeof(T) == 8) {
            uint64_t value = 0;
            const bool ok = luaconv::getUnsigned64(index, value);
            out = static_cast<T>(value);
            return ok;
        } else {
            int64_t value = 0;
            const bool ok = luaconv::getInteger(index, value);
            out = static_cast<T>(value); // keeps the low bits of narrower types
            return ok;
        }
    }
    static int push(T value)
    {
        if constexpr (sizeof(T) < 4 || (sizeof(T) == 4 && std::is_signed_v<T>))
            luaconv::pushInteger(value);
        else
            luaconv::pushNumber(static_cast<double>(value));
        return 1;
    }
};

template<std::floating_point T>
struct Conv<T>
{
    static bool get(int index, T& out)
    {
        double value = 0;
        const bool ok = luaconv::getNumber(index, value);
        out = static_cast<T>(value);
        return ok;
    }
    static int push(T value) { luaconv::pushNumber(static_cast<double>(value)); return 1; }
};

// Enumerations cross at their storage width.
template<typename T>
    requires std::is_enum_v<T>
struct Conv<T>
{
    using U = std::underlying_type_t<T>;
    static bool get(int index, T& out)
    {
        int64_t value = 0;
        const bool ok = luaconv::getInteger(index, value);
        out = static_cast<T>(static_cast<U>(value));
        return ok;
    }
    static int push(T value) { return Conv<U>::push(static_cast<U>(value)); }
};

template<>
struct Conv<std::string>
{
    static bool get(int index, std::string& out) { luaconv::getString(index, out); return true; }
    static int push(const std::string& value) { luaconv::pushString(value); return 1; }
};

template<>
struct Conv<std::string_view>
{
    static bool get(int index, std::string_view& out) { out = luaconv::getStringView(index); return true; }
    static int push(std::string_view value) { luaconv::pushString(value); return 1; }
};

template<>
struct Conv<const char*>
{
    static int push(const char* value)
    {
        if (value)
            luaconv::pushString(value);
        else
            luaconv::pushNil();
        return 1;
    }
};

template<>
struct Conv<LuaCppFunction>
{
    static int push(const LuaCppFunction& function) { g_lua.pushCppFunction(function); return 1; }
};

template<>
struct Conv<lua_CFunction>
{
    static int push(lua_CFunction function) { g_lua.pushCFunction(function, 0); return 1; }
};

// ---------------------------------------------------------------------------
// Objects: a userdata of ours gives its object down-cast to T (an object of
// another class gives null and still succeeds); nil gives null.

namespace luaconv {
// The offset from the LuaObject part to the T part is fixed per dynamic
// type, so the dynamic cast is made once per type in a row.
template<typename T>
T* downCast(LuaObject* object)
{
    if constexpr (std::is_same_v<T, LuaObject>)
        return object;
    else {
        if (!object)
            return nullptr;
        const std::type_info& type = typeid(*object);
        if (type == typeid(T))
            return static_cast<T*>(object);
        struct Last
        {
            const std::type_info* type = nullptr;
            std::ptrdiff_t offset = 0;
            bool ok = false;
        };
        static thread_local Last last;
        if (&type != last.type) {
            T* cast = dynamic_cast<T*>(object);
            last = {&type, cast ? reinterpret_cast<char*>(cast) - reinterpret_cast<char*>(object) : 0, cast != nullptr};
        }
        return last.ok ? reinterpret_cast<T*>(reinterpret_cast<char*>(object) + last.offset) : nullptr;
    }
}
} // namespace luaconv

template<typename T>
    requires std::derived_from<T, LuaObject>
struct Conv<std::shared_ptr<T>>
{
    static bool get(int index, std::shared_ptr<T>& out)
    {
        if (luaconv::isNil(index)) {
            out = nullptr;
            return true;
        }
        const LuaObjectPtr* slot = LuaInterface::objectSlot(g_lua.getLuaState(), index);
        if (!slot)
            return false;
        T* cast = luaconv::downCast<T>(slot->get());
        // Shares ownership with the userdata's own pointer.
        out = cast ? std::shared_ptr<T>(*slot, cast) : nullptr;
        return true;
    }
    static int push(const std::shared_ptr<T>& object)
    {
        if (object)
            g_lua.pushObject(object);
        else
            luaconv::pushNil();
        return 1;
    }
};

// ---------------------------------------------------------------------------
// Framework types (luavaluecasts.cpp)

template<>
struct Conv<TPoint<int>>
{
    static bool get(int index, TPoint<int>& out);
    static int push(const TPoint<int>& value);
};
template<>
struct Conv<TSize<int>>
{
    static bool get(int index, TSize<int>& out);
    static int push(const TSize<int>& value);
};
template<>
struct Conv<TRect<int>>
{
    static bool get(int index, TRect<int>& out);
    static int push(const TRect<int>& value);
};
template<>
struct Conv<Color>
{
    static bool get(int index, Color& out);
    static int push(const Color& value);
};
template<>
struct Conv<Device>
{
    static bool get(int index, Device& out);
    static int push(const Device& value);
};
// A node tree from a table (nesting is limited: a table that contains itself
// fails) and back; defined in src/markup beside the nodes.
template<>
struct Conv<std::shared_ptr<QVMLNode>>
{
    static constexpr int MAX_DEPTH = 64;
    static bool get(int index, std::shared_ptr<QVMLNode>& out);
    static int push(const std::shared_ptr<QVMLNode>& node);
};

// ---------------------------------------------------------------------------
// Containers, tuples and optional values

namespace luaconv {
template<typename C>
concept Associative = requires {
    typename C::key_type;
    typename C::mapped_type;
} && requires(const C& c) { c.begin(); c.end(); };

template<typename C>
concept Sequence = !Associative<C> && !std::is_same_v<C, std::string> && !std::is_same_v<C, std::string_view> &&
                   requires { typename C::value_type; } && requires(const C& c) { c.begin(); c.end(); c.size(); } &&
                   (requires(C& c, typename C::value_type v) { c.push_back(v); } ||
                    requires(C& c, typename C::value_type v) { c.insert(v); });
} // namespace luaconv

namespace luaconv {
// A view read during a table walk would point at a string that only the
// popped slot kept alive (a number's text is made in that slot).
template<typename T>
inline constexpr bool walkSafe = !std::is_same_v<std::remove_cv_t<T>, std::string_view>;
} // namespace luaconv

template<luaconv::Sequence C>
struct Conv<C>
{
    using E = typename C::value_type;
    static int push(const C& container)
    {
        luaconv::checkStack(3);
        luaconv::createTable(static_cast<int>(container.size()), 0);
        int i = 1;
        for (const E& element : container) {
            Conv<E>::push(element);
            luaconv::rawSeti(i++);
        }
        return 1;
    }
    static bool get(int index, C& out)
    {
        static_assert(luaconv::walkSafe<E>, "table elements convert to owned strings, not string views");
        if (!luaconv::isTable(index))
            return false;
        luaconv::checkStack(3);
        int table = 0;
        luaconv::beginTable(index, table);
        while (luaconv::nextEntry(table)) {
            E element{};
            if (Conv<E>::get(-1, element)) {
                if constexpr (requires { out.push_back(std::move(element)); })
                    out.push_back(std::move(element));
                else
                    out.insert(std::move(element));
            }
            luaconv::pop(1);
        }
        return true;
    }
};

template<luaconv::Associative C>
struct Conv<C>
{
    using K = std::remove_const_t<typename C::key_type>;
    using V = typename C::mapped_type;
    static int push(const C& container)
    {
        luaconv::checkStack(4);
        g_lua.newTable();
        for (const auto& [key, value] : container) {
            Conv<K>::push(key);
            Conv<V>::push(value);
            luaconv::rawSet();
        }
        return 1;
    }
    static bool get(int index, C& out)
    {
        static_assert(luaconv::walkSafe<K> && luaconv::walkSafe<V>,
                      "table keys and values convert to owned strings, not string views");
        if (!luaconv::isTable(index))
            return false;
        luaconv::checkStack(4);
        int table = 0;
        luaconv::beginTable(index, table);
        while (luaconv::nextEntry(table)) {
            V value{};
            K key{};
            if (Conv<V>::get(-1, value)) {
                // The key is read from a copy, so the walk's own key keeps its type.
                luaconv::pushCopy(-2);
                const bool keyOk = Conv<K>::get(-1, key);
                luaconv::pop(1);
                if (keyOk)
                    out.insert_or_assign(std::move(key), std::move(value));
            }
            luaconv::pop(1);
        }
        return true;
    }
};

template<typename... E>
struct Conv<std::tuple<E...>>
{
    static int push(const std::tuple<E...>& tuple)
    {
        luaconv::checkStack(3);
        g_lua.newTable();
        pushFrom<sizeof...(E)>(tuple);
        return 1;
    }

private:
    template<size_t K>
    static void pushFrom(const std::tuple<E...>& tuple)
    {
        if constexpr (K > 0) {
            Conv<std::remove_cvref_t<std::tuple_element_t<K - 1, std::tuple<E...>>>>::push(std::get<K - 1>(tuple));
            luaconv::rawSeti(static_cast<int>(K));
            pushFrom<K - 1>(tuple);
        }
    }
};

template<typename T>
struct Conv<std::optional<T>>
{
    static bool get(int index, std::optional<T>& out)
    {
        if (luaconv::isNil(index)) {
            out.reset();
            return true;
        }
        T value{};
        if (!Conv<T>::get(index, value))
            return false;
        out = std::move(value);
        return true;
    }
    static int push(const std::optional<T>& value)
    {
        if (value)
            return Conv<T>::push(*value);
        luaconv::pushNil();
        return 1;
    }
};

// ---------------------------------------------------------------------------
// The families by their usual names.

template<typename T>
bool luavalue_cast(int index, T& out)
{
    return Conv<std::remove_cvref_t<T>>::get(index, out);
}

template<typename T>
int push_luavalue(const T& value)
{
    return Conv<std::remove_cvref_t<T>>::push(value);
}
inline int push_luavalue(const char* value) { return Conv<const char*>::push(value); }

// Pushes each value in order; the sum of their counts.
template<typename... T>
int push_luavalues(const T&... values)
{
    int count = 0;
    ((count += push_luavalue(values)), ...);
    return count;
}

template<typename T>
T LuaInterface::castValue(int index)
{
    T value{};
    if (!Conv<T>::get(index, value))
        throw LuaBadValueCastException(typeName(index), luatype::nameOf<T>());
    return value;
}

template<typename T>
T LuaInterface::popValue()
{
    T value = castValue<T>(-1);
    pop(1);
    return value;
}

template<typename... T>
int LuaInterface::pushValues(const T&... values)
{
    return push_luavalues(values...);
}
