// The game's value types through bound natives: each echo native takes one
// type and gives it back, so one case shows the cast and the push together.
// The echoes are the test's own and are not in the manifest.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include <fmt/format.h>

#include "assets/thingtype.h"
#include "base/core/light.h"
#include "base/core/outfit.h"
#include "base/core/position.h"
#include "bindingtest.h"
#include "game/game.h"
#include "game/protocol/protocolgame.h"
#include "lua/luabinder.h"
#include "lua/luagamevalues.h"
#include "world/tiles/tile.h"

namespace {

// These enums name no values, yet with a fixed underlying type each can hold any value of that
// type. So echo_enum8 can carry the 8 that is left of 264.
enum class Enum8 : uint8_t {};
enum class Enum16 : uint16_t {};
enum class Enum32 : uint32_t {};

// Each instantiation is a function with its own address, which luabinder::function takes as a
// template argument. That gives one native per type from the same body.
template<typename T>
T echo(T value)
{
    return value;
}

// What the cast leaves of an outfit's mount, its two flags and its category.
std::tuple<uint16_t, bool, bool, uint8_t> outfitMount(const Outfit& outfit)
{
    // Read on the C++ side, because a push may leave keys out. With feature 12 off echo_outfit
    // shows no mount at all, while this still answers "0 false false 4".
    return {outfit.getMount(), outfit.isMounted(), outfit.isRandomizeMount(), outfit.getCategory()};
}

// A tuple comes back as separate Lua results, here a table and a number, not as one table.
std::tuple<std::vector<Plx::Direction>, uint8_t> twoValues()
{
    return {{Plx::North, Plx::West}, 3};
}

// The null comes first, so the test can tell a nil kept at index 1 from a list that closed up and
// moved the object there.
std::vector<std::shared_ptr<ThingType>> withHole()
{
    return {nullptr, std::make_shared<ThingType>()};
}

// Built without a cast, so it shows the type's own defaults (colour 215). An empty Lua table goes
// through the cast and ends with colour 0 instead.
Light defaultLight() { return {}; }

// A position argument and a second one: only the later refusal is reported.
int twoPositions(const Position&, const Position&) { return 0; }

// A full collection before the view is read: the Lua string must still live.
std::string collectThenRead(std::string_view text)
{
    g_lua.collectGarbage();
    g_lua.collectGarbage();
    // The first read of the view, and it comes after both collections. The result owns its
    // characters, so the push no longer depends on the argument.
    return std::string(text);
}

// The declared type is the base while the object is a Tile, so the class Lua sees has to come from
// the object and not from the signature.
std::shared_ptr<AttachableObject> tileAsAttachable()
{
    return std::make_shared<Tile>(Position(1, 2, 7));
}

std::shared_ptr<Protocol> gameProtocolAsProtocol()
{
    return std::make_shared<ProtocolGame>();
}

// The results as text: "refused" for a Lua error, else each value, tables
// with sorted keys, numbers as integers where they are whole.
constexpr std::string_view SHOW = R"lua(
    local function show1(v)
        if type(v) == 'number' then
            if v == math.floor(v) and math.abs(v) <= 2^53 then return string.format('%d', v) end
            return tostring(v)
        elseif type(v) == 'table' then
            local keys = {}
            for k in pairs(v) do keys[#keys + 1] = k end
            table.sort(keys, function(a, b) return tostring(a) < tostring(b) end)
            local parts = {}
            for _, k in ipairs(keys) do parts[#parts + 1] = tostring(k) .. '=' .. show1(v[k]) end
            return '{' .. table.concat(parts, ',') .. '}'
        end
        return tostring(v)
    end
    function show(ok, ...)
        if not ok then return 'refused' end
        local parts = {}
        for i = 1, select('#', ...) do parts[i] = show1((select(i, ...))) end
        return table.concat(parts, ' ')
    end
)lua";

// Fixture that binds the echo natives as Lua globals and turns each call into one line of text. A
// case goes from call() through pcall and show, so a value and a refusal are both compared as
// strings. Every test starts with the four listed features off, and a test that needs some sets
// them itself.
class GameValues : public BindingTest
{
protected:
    void SetUp() override
    {
        BindingTest::SetUp();
        // The features live in the global g_game, not in the fixture, so they are cleared both
        // here and in TearDown.
        setFeatures({});
        const auto bind = [](const char* name, lua_CFunction f) { g_lua.bindGlobalFunction(name, f); };
        bind("echo_u64", luabinder::function<&echo<uint64_t>>);
        bind("echo_u32", luabinder::function<&echo<uint32_t>>);
        bind("echo_u16", luabinder::function<&echo<uint16_t>>);
        bind("echo_u8", luabinder::function<&echo<uint8_t>>);
        bind("echo_i8", luabinder::function<&echo<int8_t>>);
        bind("echo_i32", luabinder::function<&echo<int32_t>>);
        bind("echo_enum8", luabinder::function<&echo<Enum8>>);
        bind("echo_enum16", luabinder::function<&echo<Enum16>>);
        bind("echo_enum32", luabinder::function<&echo<Enum32>>);
        bind("echo_position", luabinder::function<&echo<Position>>);
        bind("echo_light", luabinder::function<&echo<Light>>);
        bind("echo_outfit", luabinder::function<&echo<Outfit>>);
        bind("echo_u8list", luabinder::function<&echo<std::vector<uint8_t>>>);
        bind("echo_u16map", luabinder::function<&echo<std::map<uint16_t, uint8_t>>>);
        bind("outfitMount", luabinder::function<&outfitMount>);
        bind("twoValues", luabinder::function<&twoValues>);
        bind("withHole", luabinder::function<&withHole>);
        bind("defaultLight", luabinder::function<&defaultLight>);
        bind("twoPositions", luabinder::function<&twoPositions>);
        bind("collectThenRead", luabinder::function<&collectThenRead>);
        bind("tileAsAttachable", luabinder::function<&tileAsAttachable>);
        bind("gameProtocolAsProtocol", luabinder::function<&gameProtocolAsProtocol>);
        // Defines the global show that call() relies on, so it has to run before the first case.
        run(SHOW);
    }
    void TearDown() override
    {
        setFeatures({});
        BindingTest::TearDown();
    }
    // The argument is the whole set wanted, not an addition: {12} after {44} leaves only 12 on. A
    // feature outside the four listed is never switched off here, so a test that uses another one
    // must add it to that list.
    static void setFeatures(const std::vector<uint8_t>& on)
    {
        for (const uint8_t feature : {12, 44, 118, 123})
            g_game.setFeature(feature, false);
        for (const uint8_t feature : on)
            g_game.setFeature(feature, true);
    }
    // show(pcall(native, args)).
    std::string call(std::string_view native, std::string_view args)
    {
        // The arguments are spliced in as Lua source, so "2^53" or "0/0" is computed by Lua:
        // ("echo_u8", "300") runs show(pcall(echo_u8, 300)) and gives "44". Without arguments the
        // comma must go too, or the chunk would not parse.
        return eval(fmt::format("show(pcall({}{}{}))", native, args.empty() ? "" : ", ", args));
    }

    struct Case
    {
        const char* native;
        const char* args;
        const char* expected; // "refused" for a cast error
    };
    void checkCases(const std::vector<Case>& cases)
    {
        // EXPECT does not stop the loop, so one run reports all failing rows, each with its native
        // and arguments.
        for (const Case& c : cases)
            EXPECT_EQ(call(c.native, c.args), c.expected) << c.native << "(" << c.args << ")";
    }
};

} // namespace

// Two rules side by side. The 64-bit type takes only whole numbers from 0 to 2^53; 2^53 + 2 is the
// next double above that, as 2^53 + 1 would round back. The narrower types and enums drop the
// fraction towards zero (-3.9 gives -3) and keep the low bits: 300 - 256 = 44, 70000 - 65536 =
// 4464. For all of them nil is 0, but a boolean or a table is refused.
TEST_F(GameValues, Scalars)
{
    checkCases({
        {"echo_u64", "2^53", "9007199254740992"},
        {"echo_u64", "nil", "0"},
        {"echo_u64", "'42'", "42"},
        {"echo_u64", "2^53 + 2", "refused"},
        {"echo_u64", "-1", "refused"},
        {"echo_u64", "1.5", "refused"},
        {"echo_u64", "0/0", "refused"},
        {"echo_u64", "1/0", "refused"},
        {"echo_u8", "300", "44"},
        {"echo_u8", "nil", "0"},
        {"echo_u8", "true", "refused"},
        {"echo_u16", "70000", "4464"},
        {"echo_u16", "-1", "65535"},
        {"echo_i8", "255", "-1"},
        {"echo_u32", "-1", "4294967295"},
        {"echo_u32", "2^32", "0"},
        {"echo_i32", "-3.9", "-3"},
        {"echo_enum8", "264", "8"},
        {"echo_enum8", "{}", "refused"},
        {"echo_enum16", "65537", "1"},
        {"echo_enum32", "4294967301", "5"},
        {"echo_enum32", "-1", "4294967295"},
    });
}

// The fixed seed repeats the same values on each run, and whole numbers of this size are exact in
// a double. Shifting left and then arithmetically right by 24 copies bit 7 into the sign, so 255
// becomes -1. tobit gives a signed result, and Lua's % takes the sign of the divisor, so -1 % 2^32
// is 4294967295. On failure the text lists at most ten mismatches.
TEST_F(GameValues, IntegersWrapAsLuaJitsBitLibrary)
{
    // Random values of up to 41 bits either side of 0, each checked against
    // bit.band / bit.tobit; the count of mismatches is 0.
    EXPECT_EQ(eval(R"lua((function()
        math.randomseed(97)
        local bad = {}
        for _ = 1, 2000 do
            local v = math.floor((math.random() * 2 - 1) * 2^40)
            local function check(got, want, name)
                if got ~= want then bad[#bad + 1] = name .. '(' .. string.format('%d', v) .. ')' end
            end
            check(echo_u8(v), bit.band(v, 0xFF), 'u8')
            check(echo_u16(v), bit.band(v, 0xFFFF), 'u16')
            check(echo_i8(v), bit.arshift(bit.lshift(v, 24), 24), 'i8')
            check(echo_u32(v), bit.tobit(v) % 2^32, 'u32')
            check(echo_i32(v), bit.tobit(v), 'i32')
            check(echo_enum16(v), bit.band(v, 0xFFFF), 'enum16')
        end
        return #bad == 0 and 'none' or table.concat(bad, ' ', 1, math.min(#bad, 10))
    end)())lua"),
              "none");
}

TEST_F(GameValues, NumericTextAsLuaReadsIt)
{
    // Lua's tonumber decides: text it reads is the number, other text refused.
    for (const char* text : {"0x10", "12a", " 12 ", "1e2", "", "-7", "0x", "inf", "nan"}) {
        const std::string quoted = fmt::format("'{}'", text);
        // The and/or works as a conditional because show returns a string, which is true in Lua
        // even when empty. No answer is written down for 'inf' or 'nan': whatever tonumber says is
        // expected.
        const std::string expected = eval(fmt::format("tonumber({0}) and show(true, echo_i32(math.floor(tonumber({0})))) or 'refused'", quoted));
        EXPECT_EQ(call("echo_i32", quoted), expected) << text;
    }
    // The loop's expected value passes through echo_i32 as well, so these two fixed answers check
    // it independently.
    EXPECT_EQ(call("echo_i32", "'0x10'"), "16");
    EXPECT_EQ(call("echo_i32", "'12a'"), "refused");
}

// Only a value that is not a table is refused; a field that is missing or cannot be read becomes
// 0. x and y keep 16 bits and z keeps 8, so z = 300 gives 44. The push answers nil for one
// position, 65535, 65535, 255, and all three must match: with z = 7 it is an ordinary table.
TEST_F(GameValues, Positions)
{
    checkCases({
        {"echo_position", "{x = 100.9, y = '200', z = 300}", "{x=100,y=200,z=44}"},
        {"echo_position", "{}", "{x=0,y=0,z=0}"},
        {"echo_position", "{x = 'a', y = true, z = {}}", "{x=0,y=0,z=0}"},
        {"echo_position", "{x = 65535, y = 65535, z = 255}", "nil"},
        {"echo_position", "{x = 65535, y = 65535, z = 7}", "{x=65535,y=65535,z=7}"},
        {"echo_position", "{x = 65535, y = 10, z = 7}", "{x=65535,y=10,z=7}"},
        {"echo_position", "nil", "refused"},
        {"echo_position", "5", "refused"},
        {"echo_position", "'1,2,3'", "refused"},
    });
    // Lua compares plain tables by identity, so equal contents still differ here, and a script
    // that changes one result leaves the other alone.
    EXPECT_EQ(eval("echo_position({x = 1, y = 2, z = 3}) ~= echo_position({x = 1, y = 2, z = 3})"), "true")
        << "a new table each push";
}

TEST_F(GameValues, Lights)
{
    checkCases({
        {"echo_light", "{color = 12, intensity = 300}", "{color=12,intensity=44}"},
        {"echo_light", "{}", "{color=0,intensity=0}"},
        {"echo_light", "nil", "refused"},
        {"echo_light", "215", "refused"},
    });
    // Compare the {} row above: a key missing in a table is read as 0, not as the default 215.
    EXPECT_EQ(call("defaultLight", ""), "{color=215,intensity=0}");
    // Round trip of every colour and a few intensities.
    EXPECT_EQ(eval(R"lua((function()
        for color = 0, 255 do
            for intensity = 0, 255, 51 do
                local l = echo_light({color = color, intensity = intensity})
                if l.color ~= color or l.intensity ~= intensity then return color .. '/' .. intensity end
            end
        end
        return 'same'
    end)())lua"),
              "same");
}

// The echo casts and then pushes, so a key shows up only if it survives both under the same
// features. The rows tie 12 to the mount keys, 44 to addons, 123 to familiar, and 118 to wings,
// auras, effects and shaders.
TEST_F(GameValues, OutfitKeysFollowTheFeaturesBothWays)
{
    const char* const full = "{type = 128, auxType = 3, addons = 3, head = 300, body = 2, legs = 3, feet = 4, mount = 368, "
                             "mounted = true, randomizeMount = true, familiar = 5, wings = 6, effects = 7, auras = 8, "
                             "shaders = 'glow'}";
    // The keys present in every row, in show's sorted order. The last two rows are written out
    // because familiar and effects sort in between these.
    const std::string base = "auxType=3,body=2,feet=4,head=44,legs=3";
    struct Row
    {
        std::vector<uint8_t> features;
        std::string expected;
    } const rows[] = {
        {{}, "{" + base + ",type=128}"},
        {{44}, "{addons=3," + base + ",type=128}"},
        {{12}, "{" + base + ",mount=368,mounted=true,randomizeMount=true,type=128}"},
        {{123}, "{auxType=3,body=2,familiar=5,feet=4,head=44,legs=3,type=128}"},
        {{118}, "{auras=8,auxType=3,body=2,effects=7,feet=4,head=44,legs=3,shaders=glow,type=128,wings=6}"},
    };
    for (const Row& row : rows) {
        setFeatures(row.features);
        EXPECT_EQ(call("echo_outfit", full), row.expected) << row.expected;
    }
    setFeatures({});
    // The six keys that depend on no feature (type, auxType, head, body, legs, feet) are pushed
    // even when the table gave none of them.
    EXPECT_EQ(eval("(function() local n = 0 for _ in pairs(echo_outfit({})) do n = n + 1 end return n end)()"), "6");
    checkCases({{"echo_outfit", "nil", "refused"}, {"echo_outfit", "'x'", "refused"}});
}

TEST_F(GameValues, OutfitMountRules)
{
    // mount, mounted, randomizeMount, category (the default's, 4, whatever Lua says)
    setFeatures({12});
    // When mounted is left out, the mount decides: 368 is mounted, 0 is not. When it is given,
    // Lua's truth decides, so 1 counts as mounted even with mount 0, and randomizeMount = 0 is
    // true because only nil and false are false in Lua.
    checkCases({
        {"outfitMount", "{type = 128, mount = 0}", "0 false false 4"},
        {"outfitMount", "{type = 128, mount = 368}", "368 true false 4"},
        {"outfitMount", "{type = 128, mount = 368, mounted = false}", "368 false false 4"},
        {"outfitMount", "{mount = 0, mounted = 1}", "0 true false 4"},
        {"outfitMount", "{mount = 5, randomizeMount = 0}", "5 true true 4"},
        {"outfitMount", "{mount = 5, randomizeMount = false}", "5 true false 4"},
    });
    // With the feature off the cast ignores the mount keys even though the table has them.
    setFeatures({});
    checkCases({{"outfitMount", "{type = 128, mount = 368, mounted = true, randomizeMount = true}", "0 false false 4"}});
}

// An element that cannot be cast is left out without refusing the whole. In a list the rest move
// up, so {1, 'x', 3} becomes 1 and 3 at indexes 1 and 2; in a map the key goes with its value. Map
// keys wrap like other 16-bit numbers (65537 - 65536 = 1), and Lua's table order is not fixed, so
// which of two clashing values stays is left open.
TEST_F(GameValues, ListsAndMaps)
{
    checkCases({
        {"echo_u8list", "{1, 'x', 3}", "{1=1,2=3}"},
        {"echo_u8list", "{}", "{}"},
        {"echo_u8list", "{300, '7'}", "{1=44,2=7}"},
        {"echo_u8list", "nil", "refused"},
        {"echo_u16map", "{}", "{}"},
        {"echo_u16map", "nil", "refused"},
        {"echo_u16map", "{[2] = 'x', [3] = 4}", "{3=4}"},
    });
    // Keys 1 and 65537 are one key: one entry, with either value.
    EXPECT_EQ(eval("(function() local m = echo_u16map({[1] = 5, [65537] = 6}) local n = 0 "
                   "for _ in pairs(m) do n = n + 1 end return n .. ' ' .. tostring(m[1] == 5 or m[1] == 6) end)()"),
              "1 true");
}

TEST_F(GameValues, Pushes)
{
    EXPECT_EQ(eval("select('#', twoValues())"), "2");
    EXPECT_EQ(call("twoValues", ""), "{1=0,2=3} 3");
    // Reads by index, since the length of a Lua table with a nil in it is not well defined.
    EXPECT_EQ(eval("(function() local t = withHole() return tostring(t[1]) .. ' ' .. type(t[2]) end)()"), "nil userdata");
}

TEST_F(GameValues, ObjectsReachLuaAsTheirOwnClass)
{
    EXPECT_EQ(eval("tileAsAttachable():getClassName()"), "Tile");
    EXPECT_EQ(eval("gameProtocolAsProtocol():getClassName()"), "ProtocolGame");
    EXPECT_EQ(eval("gameProtocolAsProtocol():isConnected()"), "false") << "the base's members";
    // The very metatable scripts reach as Tile_mt, so what a module adds there holds for this
    // object too.
    EXPECT_EQ(eval("getmetatable(tileAsAttachable()) == Tile_mt"), "true");
}

TEST_F(GameValues, OfTwoRefusedArgumentsTheLaterIsReported)
{
    // Calls pcall directly because show drops the message. Both arguments are wrong, so the text
    // tells which refusal won.
    const std::string message = eval("select(2, pcall(twoPositions, 5, 'x'))");
    EXPECT_NE(message.find("attempt to cast a 'string' lua value"), std::string::npos) << message;
    EXPECT_EQ(message.find("'number'"), std::string::npos) << message;
}

// The string is built at run time (os.time() % 1 is 0, so it ends in 7). A literal would be kept
// alive by the chunk's constants and prove nothing.
TEST_F(GameValues, AViewOutlivesAFullCollectionDuringTheCall)
{
    // The text exists only as the argument; ASan reports a read of a freed one.
    EXPECT_EQ(eval("collectThenRead(string.rep('v', 40) .. tostring(os.time() % 1 + 7))"), std::string(40, 'v') + "7");
    EXPECT_EQ(eval("collectThenRead(2^40 + 0.5)"), eval("tostring(2^40 + 0.5)")) << "a number's text, made in the call";
    EXPECT_EQ(eval("collectThenRead(nil)"), "");
}

// Covers the 25 offsets from -2 to 2 on both axes, with the target on another floor, which must
// not change the angle. One tile south is dy = 1: atan2(-1, 0) is -pi/2, and adding 2 pi gives 3/2
// pi. The same tile has no angle and answers -1.
TEST_F(GameValues, GlobalFunctions)
{
    // Against math.atan2 with y growing southwards (2 pi added as a float).
    EXPECT_EQ(eval(R"lua((function()
        local from = {x = 100, y = 100, z = 7}
        for dx = -2, 2 do
            for dy = -2, 2 do
                local to = {x = 100 + dx, y = 100 + dy, z = 3}
                local a = (dx == 0 and dy == 0) and -1 or math.atan2(-dy, dx)
                if a < 0 and not (dx == 0 and dy == 0) then a = a + 2 * math.pi end
                if math.abs(getAngleFromPos(from, to) - a) > 1e-6 then return 'angle ' .. dx .. ',' .. dy end
            end
        end
        return 'same'
    end)())lua"),
              "same");
    // East is 1, north 0 and south-west 6. The same x and y on another floor answers 1, the same
    // as east.
    checkCases({
        {"getDirectionFromPos", "{x = 100, y = 100, z = 7}, {x = 101, y = 100, z = 7}", "1"},
        {"getDirectionFromPos", "{x = 100, y = 100, z = 7}, {x = 100, y = 99, z = 7}", "0"},
        {"getDirectionFromPos", "{x = 100, y = 100, z = 7}, {x = 99, y = 101, z = 7}", "6"},
        {"getDirectionFromPos", "{x = 1, y = 1, z = 7}, {x = 1, y = 1, z = 6}", "1"},
        {"getDirectionFromPos", "{x = 1, y = 1, z = 7}, 5", "refused"},
        {"getOutfitColor", "{}", "refused"},
    });
    // Index 133 gives the same colour as index 0, compared as text through colortostring.
    EXPECT_EQ(eval("colortostring(getOutfitColor(133)) == colortostring(getOutfitColor(0))"), "true");
}
