/*
 * Converts between values on the current Lua stack and C++ scalars, small geometry types, colours
 * and devices. Readers take a stack index and fill an out parameter; where they return a bool,
 * false means the value was refused. Pushers leave one new value on top. The luaconv functions are
 * thin wrappers over the Lua API, so templates such as the record casts need no Lua header, and
 * the Conv specialisations below build on the same integer rule. Because indices may be relative,
 * the order of pushes and pops matters throughout.
 */
#include "lua/luavaluecasts.h"

#include <cmath>
#include <cstdlib>

#include <lua.hpp>

#include "base/core/device.h"
#include "base/stdext/cast.h"
#include "base/stdext/color.h"
#include "base/stdext/geometry.h"

namespace {
// Fetched at each use and not kept, so a helper works on whichever state g_lua holds at that
// moment.
inline lua_State* state() { return g_lua.getLuaState(); }

// A relative index seen after one more value was pushed.
inline int below(int index) { return index < 0 && index > LUA_REGISTRYINDEX ? index - 1 : index; }

// A field of the table at the index through the int rule, without its
// failure test: missing or non-numeric fields read as 0.
int intField(int index, const char* key)
{
    lua_State* L = state();
    lua_getfield(L, index, key);
    int64_t value = 0;
    // The result can be ignored because getInteger writes 0 even when it refuses a value.
    luaconv::getInteger(-1, value);
    // Leaves the stack as it was, so callers can pass the same relative index for their next
    // field.
    lua_pop(L, 1);
    // Keeps the low 32 bits: 4294967297 becomes 1.
    return static_cast<int>(value);
}

void setIntField(const char* key, int64_t value)
{
    // With the number pushed, the table being filled sits at -2; lua_setfield then pops the number
    // again.
    lua_pushnumber(state(), static_cast<lua_Number>(value));
    lua_setfield(state(), -2, key);
}

// A text read by the stdext stream rules; plain numbers count as text.
template<typename T>
bool fromText(int index, T& out)
{
    size_t len = 0;
    // A number in the slot is turned into a string in place, and the bytes stay valid only while
    // Lua still holds that string.
    const char* s = lua_tolstring(state(), index, &len);
    return s && stdext::cast(std::string_view(s, len), out);
}

// The shared shape of the record types: a table read field by field, nil as
// the type's default, or a text read by the stdext stream rules.
template<typename T, typename ReadFields>
bool getRecord(int index, T& out, const T& nilValue, ReadFields readFields)
{
    if (lua_istable(state(), index)) {
        readFields();
        return true;
    }
    if (lua_isnil(state(), index)) {
        out = nilValue;
        return true;
    }
    // Booleans, functions and userdata end here as false with out untouched.
    return lua_isstring(state(), index) && fromText(index, out);
}
} // namespace

// ---------------------------------------------------------------------------
// Scalars

namespace luaconv {

// One Lua call in the common case: a number that is not 0.
bool getInteger(int index, int64_t& out)
{
    lua_State* L = state();
    // lua_tonumber gives 0 both for a real zero and for a non-number, so only a 0 needs the second
    // call to tell them apart. Numeric text passes too: "12.9" gives 12, and -3.7 gives -3.
    const double value = lua_tonumber(L, index);
    if (value != 0 || lua_isnumber(L, index)) [[likely]] {
        // Range and NaN first: the cast of such a double is undefined.
        if (std::isnan(value) || value >= 9223372036854775808.0 || value < -9223372036854775808.0)
            out = 0;
        else
            out = static_cast<int64_t>(value);
        return true;
    }
    out = 0;
    // Nil counts as a valid 0; other non-numbers also write 0 but report failure.
    return lua_isnil(L, index);
}

// Same rule as getInteger, without truncation or range test: NaN and infinities pass through.
bool getNumber(int index, double& out)
{
    lua_State* L = state();
    const double value = lua_tonumber(L, index);
    if (value != 0 || lua_isnumber(L, index)) [[likely]] {
        out = value;
        return true;
    }
    out = 0;
    return lua_isnil(L, index);
}

bool getUnsigned64(int index, uint64_t& out)
{
    double value = 0;
    if (!getNumber(index, value))
        return false;
    // Up to 2^53 a double holds every whole number exactly. Unlike getInteger, this refuses
    // instead of rounding: 1.5, -1 and NaN return false and leave out alone, while nil arrives as
    // 0 and is accepted.
    if (!std::isfinite(value) || value < 0 || value > 9007199254740992.0 || std::trunc(value) != value)
        return false;
    out = static_cast<uint64_t>(value);
    return true;
}

bool getBoolean(int index) { return lua_toboolean(state(), index) != 0; }

// lua_tolstring gives strings and numbers (converting the slot), null for
// everything else.
void getString(int index, std::string& out)
{
    size_t len = 0;
    const char* s = lua_tolstring(state(), index, &len);
    out.assign(s ? s : "", s ? len : 0);
}

// The view points into Lua's own string, so it must not outlive the value's stay on the stack. A
// number's slot is converted to text, as in getString.
std::string_view getStringView(int index)
{
    size_t len = 0;
    const char* s = lua_tolstring(state(), index, &len);
    return s ? std::string_view(s, len) : std::string_view();
}

// Lua numbers are doubles here, so integers beyond 2^53 may be rounded.
void pushInteger(int64_t value) { lua_pushnumber(state(), static_cast<lua_Number>(value)); }
void pushNumber(double value) { lua_pushnumber(state(), value); }
void pushBoolean(bool value) { lua_pushboolean(state(), value); }
void pushString(std::string_view value) { lua_pushlstring(state(), value.data(), value.size()); }
void pushNil() { lua_pushnil(state()); }

bool isNil(int index) { return lua_isnil(state(), index); }
bool isTable(int index) { return lua_istable(state(), index); }

// Starts a traversal by pushing nil as the first key. That shifts relative indices by one, so a
// table at -1 is handed back as -2.
void beginTable(int index, int& tableIndex)
{
    tableIndex = below(index);
    lua_pushnil(state());
}

// Replaces the key on top with the next key and its value; at the end it pops the key and pushes
// nothing. The caller must pop just the value between calls, so that the key is on top and
// tableIndex fits again.
bool nextEntry(int tableIndex) { return lua_next(state(), tableIndex) != 0; }
void pop(int n) { lua_pop(state(), n); }
// Lets a traversal read a key as text from a copy: converting a numeric key in place would confuse
// lua_next.
void pushCopy(int index) { lua_pushvalue(state(), index); }
void createTable(int arraySize, int recordSize) { lua_createtable(state(), arraySize, recordSize); }
// Expects the table just below the value, which is popped.
void rawSeti(int n) { lua_rawseti(state(), -2, n); }
void rawSet() { lua_rawset(state(), -3); }
void getField(int tableIndex, const char* key) { lua_getfield(state(), tableIndex, key); }
void setField(int tableIndex, const char* key) { lua_setfield(state(), tableIndex, key); }
int absoluteIndex(int index)
{
    // With five values on the stack, -1 becomes 5 and stays right while more are pushed. Positive
    // and pseudo indices are returned unchanged.
    return index < 0 && index > LUA_REGISTRYINDEX ? lua_gettop(state()) + index + 1 : index;
}

void checkStack(int slots)
{
    if (!lua_checkstack(state(), slots))
        throw stdext::exception("lua stack overflow while converting a value");
}

} // namespace luaconv

// ---------------------------------------------------------------------------
// Framework types

bool Conv<TPoint<int>>::get(int index, TPoint<int>& out)
{
    return getRecord(index, out, TPoint<int>(), [&] {
        out.x = intField(index, "x");
        out.y = intField(index, "y");
    });
}

int Conv<TPoint<int>>::push(const TPoint<int>& value)
{
    lua_createtable(state(), 0, 2);
    setIntField("x", value.x);
    setIntField("y", value.y);
    return 1;
}

bool Conv<TSize<int>>::get(int index, TSize<int>& out)
{
    // Nil is spelled out as 0 by 0, independent of what a default-constructed size holds.
    return getRecord(index, out, TSize<int>(0, 0), [&] {
        out.setWidth(intField(index, "width"));
        out.setHeight(intField(index, "height"));
    });
}

int Conv<TSize<int>>::push(const TSize<int>& value)
{
    lua_createtable(state(), 0, 2);
    setIntField("width", value.width());
    setIntField("height", value.height());
    return 1;
}

bool Conv<TRect<int>>::get(int index, TRect<int>& out)
{
    return getRecord(index, out, TRect<int>(), [&] {
        const int x = intField(index, "x");
        const int y = intField(index, "y");
        const int width = intField(index, "width");
        const int height = intField(index, "height");
        out.setLeft(x);
        out.setTop(y);
        // The table gives a corner and a size but the rectangle is set by its edges, so the far
        // edges are derived from start and length.
        out.setRight(stdext::span_end(x, width));
        out.setBottom(stdext::span_end(y, height));
    });
}

int Conv<TRect<int>>::push(const TRect<int>& value)
{
    lua_createtable(state(), 0, 4);
    setIntField("x", value.left());
    setIntField("y", value.top());
    setIntField("width", value.width());
    setIntField("height", value.height());
    return 1;
}

bool Conv<Color>::get(int index, Color& out)
{
    return getRecord(index, out, Color(), [&] {
        out.setRed(intField(index, "r"));
        out.setGreen(intField(index, "g"));
        out.setBlue(intField(index, "b"));
        // A missing "a" reads as 0 like the other channels, so a table has to state its alpha.
        out.setAlpha(intField(index, "a"));
    });
}

int Conv<Color>::push(const Color& value)
{
    lua_createtable(state(), 0, 4);
    setIntField("r", value.r());
    setIntField("g", value.g());
    setIntField("b", value.b());
    setIntField("a", value.a());
    return 1;
}

bool Conv<Device>::get(int index, Device& out)
{
    // Written out instead of using getRecord, since a device has no text form: just a table or nil
    // is accepted.
    if (lua_istable(state(), index)) {
        out.type = static_cast<DeviceType>(intField(index, "type"));
        out.os = static_cast<OperatingSystem>(intField(index, "os"));
        return true;
    }
    if (lua_isnil(state(), index)) {
        out.type = static_cast<DeviceType>(0);
        out.os = static_cast<OperatingSystem>(0);
        return true;
    }
    return false;
}

int Conv<Device>::push(const Device& value)
{
    lua_createtable(state(), 0, 2);
    // Enums travel as plain numbers, which get casts back.
    setIntField("type", static_cast<int64_t>(value.type));
    setIntField("os", static_cast<int64_t>(value.os));
    return 1;
}
