// The game's plain functions held against Python's standard library: the
// authentication trailer against hmac and struct, the outfit palette against
// colorsys, the angles against math.atan2.
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "bindingtest.h"
#include "lua/luainterface.h"
#include "net/authcode.h"
#include "support/command.h"

namespace {

// The Python program's standard output, one line per value; the program
// failing fails the test.
std::vector<std::string> python(const std::string& program, const std::vector<std::string>& args = {})
{
    std::vector<std::string> argv = {"python3", "-c", program};
    argv.insert(argv.end(), args.begin(), args.end());
    const dvtest::CommandResult result = dvtest::runProgram(argv);
    EXPECT_TRUE(result.ok()) << result.err;
    std::vector<std::string> lines;
    std::istringstream in(result.out);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::string hex(std::string_view bytes)
{
    return toHex(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// The trailer of the login packet: the tag's first byte, version 1, and the
// HMAC over tag, value (little-endian), byte, first text, 0, second text.
constexpr const char* TRAILER = R"(
import hashlib, hmac, struct, sys
key, tag = bytes.fromhex(sys.argv[1]), bytes.fromhex(sys.argv[2])
for case in sys.argv[3:]:
    value, byte, first, second = case.split(':')
    text = tag + struct.pack('<I', int(value)) + bytes([int(byte)]) + bytes.fromhex(first) + b'\0' + bytes.fromhex(second)
    print((tag[:1] + b'\x01' + hmac.new(key, text, hashlib.sha256).digest()).hex())
)";

} // namespace

class GameGlobals : public BindingTest
{
protected:
    void SetUp() override
    {
        BindingTest::SetUp();
        for (size_t i = 0; i < m_auth.key.size(); ++i)
            m_auth.key[i] = uint8_t(0x10 + 7 * i);
        m_auth.tag = {0xC3, 0x5A, 0x07};
        setAuthSettings(m_auth);
        run("function hexOf(s) return (s:gsub('.', function(c) return string.format('%02x', c:byte()) end)) end "
            "function trailer(...) local m = OutputMessage.create() ProtocolGame.addDornavelAuthTrailer(m, ...) "
            "return hexOf(m:getBuffer()) end");
    }
    std::string authHex(bool key) const
    {
        return key ? toHex(m_auth.key.data(), m_auth.key.size()) : toHex(m_auth.tag.data(), m_auth.tag.size());
    }

    AuthSettings m_auth;
};

TEST_F(GameGlobals, TrailerIsTheLoginPacketsHmacTrailer)
{
    struct Case
    {
        const char* lua;     // the arguments after the message, as Lua gives them
        uint32_t value;      // what they mean to the oracle
        int byte;
        std::string first, second;
    } const cases[] = {
        {"1234567890, 77, 'Knight', 'acc\\npw'", 1234567890u, 77, "Knight", "acc\npw"},
        {"0, 0, '', ''", 0, 0, "", ""},
        {"7, 257, 'a', 'b'", 7, 1, "a", "b"},                      // the byte keeps its low bits
        {"-1, 3, 'a', 'b'", 4294967295u, 3, "a", "b"},             // the value its low 32
        {"9, 3, 'x\\0y', 'z'", 9, 3, std::string("x\0y", 3), "z"}, // a zero inside a text is a byte like another
    };
    std::vector<std::string> args = {authHex(true), authHex(false)};
    for (const Case& c : cases)
        args.push_back(fmt::format("{}:{}:{}:{}", c.value, c.byte, hex(c.first), hex(c.second)));
    const std::vector<std::string> expected = python(TRAILER, args);
    ASSERT_EQ(expected.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const std::string got = eval(std::string("trailer(") + cases[i].lua + ")");
        EXPECT_EQ(got, expected[i]) << cases[i].lua;
        EXPECT_EQ(got.size(), 68u);
        EXPECT_EQ(got.substr(0, 4), "c301") << "the tag's first byte, then version 1";
    }
    // Two calls append the same 34 bytes twice; another second text another code.
    run("m = OutputMessage.create() for _ = 1, 2 do ProtocolGame.addDornavelAuthTrailer(m, 5, 6, 'a', 'b') end");
    EXPECT_EQ(eval("hexOf(m:getBuffer())"), eval("trailer(5, 6, 'a', 'b') .. trailer(5, 6, 'a', 'b')"));
    EXPECT_NE(eval("trailer(5, 6, 'a', 'c'):sub(5)"), eval("trailer(5, 6, 'a', 'b'):sub(5)"));
    // The OutputMessage table's name writes the same trailer.
    run("o = OutputMessage.create() OutputMessage.addDornavelAuthTrailer(o, 5, 6, 'a', 'b')");
    EXPECT_EQ(eval("hexOf(o:getBuffer())"), eval("trailer(5, 6, 'a', 'b')"));
}

TEST_F(GameGlobals, TrailerOnNothingOrAFullMessage)
{
    const size_t mark = logged().size();
    run("ProtocolGame.addDornavelAuthTrailer(nil, 1, 2, 'a', 'b')");
    run("ProtocolGame.addDornavelAuthTrailer(ProtocolGame.create(), 1, 2, 'a', 'b')"); // not a message
    EXPECT_EQ(logged().substr(mark).find("warning"), std::string::npos) << "skipped silently";
    EXPECT_NE(errorOf("ProtocolGame.addDornavelAuthTrailer(OutputMessage.create(), {}, 2, 'a', 'b')"), "");

    // 33 bytes of room: the error, and the message as it was.
    run("m = OutputMessage.create() m:addPaddingBytes(65536 - 33 - m:getWritePos(), 0x5A) before = m:getBuffer()");
    EXPECT_EQ(eval("65536 - m:getWritePos()"), "33");
    EXPECT_NE(errorOf("ProtocolGame.addDornavelAuthTrailer(m, 1, 2, 'a', 'b')").find("OutputMessage max buffer size reached"),
              std::string::npos);
    EXPECT_EQ(eval("m:getBuffer() == before and 65536 - m:getWritePos() == 33"), "true");
    // 34 bytes: the trailer fills the message to its end.
    run("m = OutputMessage.create() m:addPaddingBytes(65536 - 34 - m:getWritePos(), 0x5A) "
        "ProtocolGame.addDornavelAuthTrailer(m, 5, 6, 'a', 'b')");
    EXPECT_EQ(eval("m:getWritePos() == 65536 and hexOf(m:getBuffer():sub(-34)) == trailer(5, 6, 'a', 'b')"), "true");
}

TEST_F(GameGlobals, OutfitColorsAreThePalettesHsvColours)
{
    const int indexes[] = {0, 133, 19, 114, 1, 3, 18, 132, -1, 200};
    // 7 rows of 19: a grey in column 0, then 18 hues at the row's saturation and value.
    const std::vector<std::string> expected = python(R"(
import colorsys, sys
ROWS = [(0.25, 1.0), (0.25, 0.75), (0.5, 0.75), (0.667, 0.75), (1.0, 1.0), (1.0, 0.75), (1.0, 0.5)]
for arg in sys.argv[1:]:
    index = int(arg)
    if not 0 <= index < 133:
        index = 0
    row, column = divmod(index, 19)
    if column == 0:
        rgb = [1 - row / 7] * 3
    else:
        rgb = colorsys.hsv_to_rgb(column / 18, *ROWS[row])
    print(' '.join(str(int(c * 255)) for c in rgb) + ' 255')
)", [&] {
        std::vector<std::string> args;
        for (int i : indexes)
            args.push_back(std::to_string(i));
        return args;
    }());
    ASSERT_EQ(expected.size(), std::size(indexes));
    for (size_t i = 0; i < std::size(indexes); ++i)
        EXPECT_EQ(eval(fmt::format("(function() local c = getOutfitColor({}) return c.r .. ' ' .. c.g .. ' ' .. c.b .. "
                                   "' ' .. c.a end)()", indexes[i])),
                  expected[i])
            << indexes[i];
    EXPECT_EQ(eval("getOutfitColor(nil).r"), "255");
    EXPECT_NE(errorOf("getOutfitColor({})"), "");
}

TEST_F(GameGlobals, AnglesAndDirectionsAroundAPosition)
{
    const int targets[][3] = {{101, 100, 7}, {100, 99, 7}, {99, 100, 7}, {100, 101, 7}, {101, 99, 7}, {99, 99, 7},
                              {99, 101, 7}, {101, 101, 7}, {103, 98, 7}, {98, 105, 7}, {100, 100, 7}, {100, 100, 3}};
    std::vector<std::string> args;
    for (const auto& t : targets)
        args.push_back(fmt::format("{},{}", t[0] - 100, t[1] - 100));
    // Radians from east, counter-clockwise (the map's y grows southwards),
    // the full turn as the client stores it; the compass sector of 45
    // degrees centred on each direction (0 N, 1 E, 2 S, 3 W, 4 NE, 5 SE,
    // 6 SW, 7 NW), equal squares being east.
    const std::vector<std::string> expected = python(R"(
import math, sys
TURN = 6.2831854820251465
SECTORS = [1, 4, 0, 7, 3, 6, 2, 5]
for arg in sys.argv[1:]:
    dx, dy = map(int, arg.split(','))
    if dx == 0 and dy == 0:
        print('-1 1')
        continue
    angle = math.atan2(-dy, dx)
    if angle < 0:
        angle += TURN
    degrees = angle * 57.2957763671875
    print(repr(angle), SECTORS[int((degrees + 22.5) // 45) % 8])
)", args);
    ASSERT_EQ(expected.size(), std::size(targets));
    for (size_t i = 0; i < std::size(targets); ++i) {
        const auto& t = targets[i];
        const std::string from = "{x = 100, y = 100, z = 7}";
        const std::string to = fmt::format("{{x = {}, y = {}, z = {}}}", t[0], t[1], t[2]);
        const std::string angle = eval(fmt::format("string.format('%.17g', getAngleFromPos({}, {}))", from, to));
        const std::string direction = eval(fmt::format("getDirectionFromPos({}, {})", from, to));
        std::istringstream want(expected[i]);
        double wantAngle = 0;
        std::string wantDirection;
        want >> wantAngle >> wantDirection;
        EXPECT_EQ(std::stod(angle), wantAngle) << to;
        EXPECT_EQ(direction, wantDirection) << to;
    }
    for (const char* call : {"getAngleFromPos({x = 100, y = 100, z = 7})", "getDirectionFromPos(5, {x = 1, y = 1, z = 7})",
                             "getAngleFromPos('north', {x = 1, y = 1, z = 7})"})
        EXPECT_NE(errorOf(call).find("C++ call failed"), std::string::npos) << call << ": " << errorOf(call);
}
