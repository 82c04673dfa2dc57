// Casts of Lua values into native values, and pushes back, per type.
#include "../lua/luatest.h"

#include <cmath>
#include <cstdint>
#include <optional>

#include "base/core/device.h"
#include "base/stdext/color.h"
#include "base/stdext/geometry.h"
#include "lua/luavaluecasts.h"

namespace {

// The fixed underlying types let both enumerations hold numbers without an enumerator, such as
// 255, which the wrapping cases below depend on.
enum class Small : uint8_t { Zero = 0, Three = 3 };
enum class Wide : uint32_t { Zero = 0 };

// The native value of a Lua expression, or nullopt when the cast refuses it;
// the stack must be as the cast found it.
template<typename T>
std::optional<T> castOf(const std::string& expression)
{
    g_lua.loadBuffer("return " + expression, "=cast");
    g_lua.safeCall(0, 1);
    const int top = g_lua.getTop();
    T value{};
    // The result is kept apart from the value, so a refusal can be told from an accepted zero.
    const bool ok = luavalue_cast(-1, value);
    EXPECT_EQ(g_lua.getTop(), top) << expression;
    g_lua.clearStack();
    return ok ? std::optional<T>(value) : std::nullopt;
}

// An expected nullopt means the cast must refuse. For int, "nil" expects 0 because it is accepted,
// while "true" expects nullopt.
template<typename T>
struct Case
{
    std::string expression;
    std::optional<T> expected;
};

template<typename T>
void checkCases(const std::vector<Case<T>>& cases)
{
    for (const Case<T>& c : cases) {
        SCOPED_TRACE(c.expression);
        EXPECT_EQ(castOf<T>(c.expression), c.expected);
    }
}

} // namespace

using Casts = LuaTest;

TEST_F(Casts, Booleans)
{
    // Lua's own truth rule: nil and false are false, and 0, the empty string and a table are true.
    // No row expects a refusal.
    checkCases<bool>({{"nil", false}, {"false", false}, {"true", true}, {"0", true}, {"''", true}, {"{}", true}});
}

TEST_F(Casts, Integers)
{
    // Fractions are cut towards zero, then the low 32 bits are kept: 4294967297 is 2^32 + 1 and
    // gives 1, and 2^31 becomes INT32_MIN. NaN, the infinities and 1e300 give 0 instead of a
    // refusal. Numeric strings pass, even with spaces around them, but booleans do not.
    checkCases<int>({
        {"nil", 0}, {"3.9", 3}, {"-3.9", -3}, {"4294967297", 1}, {"'12'", 12}, {"' 12 '", 12}, {"0x10", 16},
        {"2^31", INT32_MIN}, {"0/0", 0}, {"1/0", 0}, {"-1/0", 0}, {"2^63", 0}, {"-2^63", 0}, {"1e300", 0},
        {"true", std::nullopt}, {"'abc'", std::nullopt}, {"{}", std::nullopt}, {"print", std::nullopt},
        {"io.stdout", std::nullopt},
    });
    // Narrow types wrap as well: 300 - 256 = 44, and -1 + 256 = 255.
    checkCases<uint8_t>({{"256", 0}, {"300", 44}, {"-1", 255}, {"nil", 0}, {"true", std::nullopt}});
    // The signed case wraps both ways: 255 - 256 = -1, and -129 + 256 = 127.
    checkCases<int8_t>({{"255", -1}, {"-129", 127}});
    checkCases<uint16_t>({{"65537", 1}, {"-1", 65535}});
    checkCases<int16_t>({{"32768", -32768}});
    checkCases<uint32_t>({{"-1", 4294967295u}, {"4294967296", 0}, {"12.7", 12}, {"'x'", std::nullopt}});
    checkCases<int64_t>({{"-1", -1}, {"2^53", 9007199254740992}, {"0/0", 0}});
}

TEST_F(Casts, Unsigned64UpTo2Pow53)
{
    // Unlike the narrower types, this one refuses what it cannot hold exactly: negatives,
    // fractions, NaN, infinity and anything above 2^53. The row uses 2^53 + 2 because 2^53 + 1 has
    // no double of its own and would round to the accepted 2^53.
    checkCases<uint64_t>({
        {"nil", 0}, {"0", 0}, {"2^53", 9007199254740992ull}, {"'42'", 42},
        {"2^53 + 2", std::nullopt}, {"-1", std::nullopt}, {"0.5", std::nullopt}, {"1/0", std::nullopt},
        {"0/0", std::nullopt}, {"true", std::nullopt},
    });
}

TEST_F(Casts, FloatingPoint)
{
    checkCases<double>({{"nil", 0.0}, {"1.5", 1.5}, {"'2.25'", 2.25}, {"-0.5", -0.5}, {"{}", std::nullopt},
                        {"false", std::nullopt}});
    // A double too large for float, such as 1e40, is accepted and becomes infinity.
    checkCases<float>({{"0.1", 0.1f}, {"1e40", std::numeric_limits<float>::infinity()}});
}

TEST_F(Casts, Enumerations)
{
    // Numbers are wrapped to the underlying type, not checked against the enumerators: 259 - 256 =
    // 3 is Three, while -1 gives 255, which has no name.
    checkCases<Small>({{"nil", Small::Zero}, {"'3'", Small::Three}, {"256", Small::Zero}, {"259", Small::Three},
                       {"-1", static_cast<Small>(255)}, {"{}", std::nullopt}, {"true", std::nullopt}});
    checkCases<Wide>({{"-1", static_cast<Wide>(0xFFFFFFFFu)}, {"4294967296", Wide::Zero}});
    // A one-byte enumeration of 200 arrives as 200, never negative.
    g_lua.clearStack();
    push_luavalue(static_cast<Small>(200));
    EXPECT_EQ(g_lua.popNumber(), 200);
}

TEST_F(Casts, Strings)
{
    // The doubled backslash leaves the escape for Lua to read, and the expected text needs its
    // explicit length of 3 because a plain literal would end at the zero byte. nil, booleans and
    // tables give an empty string, so success does not prove the value was text.
    checkCases<std::string>({{"'abc'", "abc"}, {"'a\\0b'", std::string("a\0b", 3)}, {"5", "5"}, {"1.5", "1.5"},
                             {"nil", ""}, {"true", ""}, {"{}", ""}});
    // A view carries the length: zero bytes are kept.
    checkCases<std::string_view>(
        {{"'abc'", "abc"}, {"'a\\0b'", std::string_view("a\0b", 3)}, {"12", "12"}, {"false", ""}});
    // The string cast of a number leaves a string in that slot.
    g_lua.pushNumber(5);
    std::string text;
    EXPECT_TRUE(luavalue_cast(-1, text));
    // This matters when the slot holds a key during a table traversal: lua_next cannot go on from
    // a key that has changed type.
    EXPECT_EQ(g_lua.typeName(-1), "string");
    g_lua.pop(1);
}

TEST_F(Casts, GeometryColourAndDevice)
{
    // Tables are read leniently: a missing or non-numeric field is 0, and 2.9 becomes 2. Strings
    // are strict: exactly two numbers, and even a trailing space is refused, though the int cast
    // accepts ' 12 '.
    checkCases<Point>({{"nil", Point(0, 0)}, {"{x = 3, y = -4}", Point(3, -4)}, {"{x = 3}", Point(3, 0)},
                       {"{x = 'z', y = 2.9}", Point(0, 2)}, {"'10 20'", Point(10, 20)},
                       {"'10 20 '", std::nullopt}, {"'10'", std::nullopt}, {"10", std::nullopt},
                       {"true", std::nullopt}});
    checkCases<Size>({{"nil", Size(0, 0)}, {"{width = 10}", Size(10, 0)}, {"'10 20'", Size(10, 20)},
                      {"'10 20 '", std::nullopt}, {"'1 2 3'", std::nullopt}, {"10", std::nullopt}});
    checkCases<Rect>({{"nil", Rect()}, {"{x = 1, y = 2, width = 3, height = 4}", Rect(1, 2, 3, 4)},
                      {"'10 20 30 40'", Rect(10, 20, 30, 40)}, {"'10 20 30'", std::nullopt},
                      {"print", std::nullopt}});
    // Extreme fields from a script: the far edges wrap as 32-bit values
    // instead of overflowing (which the sanitizers would stop at).
    const auto edges = [](int left, int top, int right, int bottom) {
        // Set edge by edge, so the expected value does not go through the width arithmetic under
        // test.
        Rect r;
        r.setLeft(left);
        r.setTop(top);
        r.setRight(right);
        r.setBottom(bottom);
        return r;
    };
    // The right edge is x + width - 1. In the first row 2^31 - 1 + 2 - 1 = 2^31 wraps to
    // INT32_MIN, and the bottom, -2^31 + 0 - 1, wraps to INT32_MAX. In the second the right edge,
    // -2^31 - 1 - 1, wraps to INT32_MAX - 1.
    checkCases<Rect>({{"{x = 2^31 - 1, y = -2^31, width = 2, height = 0}", edges(INT32_MAX, INT32_MIN, INT32_MIN, INT32_MAX)},
                      {"{x = -2^31, y = 2^31 - 1, width = -1, height = 1}", edges(INT32_MIN, INT32_MAX, INT32_MAX - 1, INT32_MAX)}});
    // And back: the fields the script gave.
    push_luavalue(edges(INT32_MAX, INT32_MIN, INT32_MIN, INT32_MAX));
    g_lua.setGlobal("r");
    // Width is right - left + 1, which here is -2^32 + 2 and wraps back to 2; the height comes to
    // 2^32 and wraps to 0.
    EXPECT_EQ(eval("r.x .. ' ' .. r.y .. ' ' .. r.width .. ' ' .. r.height"), "2147483647 -2147483648 2 0");
    // Components wrap to a byte, so 256 gives 0 and -1 gives 255. A table without an alpha field
    // gets alpha 0, not opaque. In the string form the last pair is alpha: hex 80 is 128.
    checkCases<Color>({{"nil", Color()}, {"{r = 255, g = 0, b = 0}", Color(255, 0, 0, 0)},
                       {"{r = 256, g = 0, b = 0, a = 255}", Color(0, 0, 0, 255)},
                       {"{r = -1, g = 1, b = 2, a = 3}", Color(255, 1, 2, 3)},
                       {"'#ff000080'", Color(255, 0, 0, 128)}, {"'not a colour'", std::nullopt},
                       {"{}", Color(0, 0, 0, 0)}, {"false", std::nullopt}});
    // Reduces a device to its two numbers, so results compare as plain pairs and a refusal stays
    // nullopt.
    const auto deviceOf = [](const std::string& e) {
        const auto d = castOf<Device>(e);
        return d ? std::optional<std::pair<int, int>>({int(d->type), int(d->os)}) : std::nullopt;
    };
    EXPECT_EQ(deviceOf("{type = 2, os = 5}"), (std::pair<int, int>(2, 5)));
    EXPECT_EQ(deviceOf("nil"), (std::pair<int, int>(0, 0)));
    EXPECT_EQ(deviceOf("'desktop'"), std::nullopt);
}

TEST_F(Casts, PushesOfScalarsAndRecords)
{
    // The push is deferred in a function, so one table can hold every type and each push happens
    // only once its turn comes.
    struct Case { std::function<int()> push; const char* lua; };
    // 9007199254740993 is 2^53 + 1: the push still succeeds, but the number prints with 14
    // significant digits, hence the exponent form. Null C strings and null object pointers both
    // arrive as nil.
    const Case cases[] = {
        {[] { return push_luavalue(true); }, "true"},
        {[] { return push_luavalue(-7); }, "-7"},
        {[] { return push_luavalue(uint8_t(200)); }, "200"},
        {[] { return push_luavalue(uint32_t(4294967295u)); }, "4294967295"},
        {[] { return push_luavalue(uint64_t(9007199254740993ull)); }, "9.007199254741e+15"},
        {[] { return push_luavalue(int64_t(-1)); }, "-1"},
        {[] { return push_luavalue(2.5); }, "2.5"},
        {[] { return push_luavalue(std::string("a\0b", 3)); }, "a\\0b"},
        {[] { return push_luavalue("text"); }, "text"},
        {[] { return push_luavalue(static_cast<const char*>(nullptr)); }, "nil"},
        {[] { return push_luavalue(LuaObjectPtr()); }, "nil"},
        {[] { return push_luavalue(Point(1, 2)); }, "x=1 y=2"},
        {[] { return push_luavalue(Size(3, 4)); }, "width=3 height=4"},
        {[] { return push_luavalue(Rect(1, 2, 3, 4)); }, "x=1 y=2 width=3 height=4"},
        {[] { return push_luavalue(Rect()); }, "x=0 y=0 width=0 height=0"},
        {[] { return push_luavalue(Color(255, 128, 0, 10)); }, "r=255 g=128 b=0 a=10"},
        {[] { return push_luavalue(Device{DeviceType::Mobile, OperatingSystem::Android}); }, "type=2 os=4"},
    };
    // A text of the pushed value: tables show their fields in a fixed order.
    run(R"(
        function show(v)
            if type(v) ~= 'table' then return (tostring(v):gsub('%z', '\\0')) end
            local out = {}
            for _, k in ipairs({'x', 'y', 'width', 'height', 'r', 'g', 'b', 'a', 'type', 'os'}) do
                if v[k] ~= nil then out[#out + 1] = k .. '=' .. tostring(v[k]) end
            end
            return table.concat(out, ' ')
        end)");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lua);
        // The function has to lie below its argument, so it is fetched before the push.
        g_lua.getGlobal("show");
        // A push returns how many values it left. A record counts as one table, which the
        // one-argument call after it relies on.
        EXPECT_EQ(c.push(), 1);
        g_lua.safeCall(1, 1);
        EXPECT_EQ(g_lua.popString(), c.lua);
        EXPECT_EQ(g_lua.getTop(), 0);
    }
}

TEST_F(Casts, RoundTrips)
{
    const auto roundTrip = [](const auto& value) {
        using T = std::decay_t<decltype(value)>;
        // The decayed type above drops const and the reference, so the value is cast back into a
        // fresh object of the same type that was pushed.
        EXPECT_EQ(push_luavalue(value), 1);
        T back{};
        EXPECT_TRUE(luavalue_cast(-1, back));
        g_lua.pop(1);
        return back;
    };
    for (int v : {0, 1, -1, INT32_MAX, INT32_MIN})
        EXPECT_EQ(roundTrip(v), v);
    for (uint32_t v : {0u, 4294967295u})
        EXPECT_EQ(roundTrip(v), v);
    // 2^53 is the largest value that can make the trip, as the cast back refuses anything above
    // it.
    for (uint64_t v : {uint64_t(0), uint64_t(9007199254740992ull)})
        EXPECT_EQ(roundTrip(v), v);
    for (double v : {0.0, -1.25, 1e300})
        EXPECT_EQ(roundTrip(v), v);
    EXPECT_EQ(roundTrip(std::string("zero\0inside", 11)), std::string("zero\0inside", 11));
    EXPECT_EQ(roundTrip(Point(-5, 7)), Point(-5, 7));
    EXPECT_EQ(roundTrip(Size(-1, -1)), Size(-1, -1));
    EXPECT_EQ(roundTrip(Rect(1, 2, 3, 4)), Rect(1, 2, 3, 4));
    EXPECT_EQ(roundTrip(Rect()), Rect());
    EXPECT_EQ(roundTrip(Color(1, 2, 3, 4)), Color(1, 2, 3, 4));
    EXPECT_EQ(roundTrip(Color()), Color());
    // Holds only if every push left exactly one value, since each round trip pops one.
    EXPECT_EQ(g_lua.getTop(), 0);
}

TEST_F(Casts, CastValueThrowsNamingBothTypes)
{
    g_lua.newTable();
    try {
        g_lua.castValue<int>(-1);
        ADD_FAILURE() << "no exception";
    } catch (const LuaBadValueCastException& e) {
        EXPECT_NE(std::string(e.what()).find("attempt to cast a 'table' lua value to 'int'"), std::string::npos)
            << e.what();
    }
    EXPECT_EQ(g_lua.getTop(), 1); // nothing popped
    // popValue removes the value only after a successful cast, so whoever catches the exception
    // still has the table to pop.
    EXPECT_THROW(g_lua.popValue<double>(), LuaBadValueCastException);
    EXPECT_EQ(g_lua.getTop(), 1);
    g_lua.pop(1);
    g_lua.pushInteger(4);
    // The successful counterpart: here the value is gone afterwards and the stack is empty.
    EXPECT_EQ(g_lua.popValue<int>(), 4);
    EXPECT_EQ(g_lua.getTop(), 0);
}
