// The world's small values: the outfit palette and the colour cube against
// Python's colorsys, the two direction functions against Python's atan2, and
// the rows of positions, outfits and decimal texts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>

#include "base/core/gameinfo.h"
#include "base/core/outfit.h"
#include "base/core/position.h"
#include "base/stdext/cast.h"
#include "python.h"

namespace {

// Channels in decimal, separated by single spaces, just as Python's print writes them, so the tail
// of a Python row compares as plain text.
std::string bytes(const Color& c)
{
    return std::to_string(c.r()) + " " + std::to_string(c.g()) + " " + std::to_string(c.b()) + " " +
           std::to_string(c.a());
}

// Red in the low byte and alpha in the top one. The cast keeps the alpha shift unsigned: 255 << 24
// does not fit a signed int.
uint32_t packed(const Color& c) { return c.r() | c.g() << 8 | c.b() << 16 | uint32_t(c.a()) << 24; }

// The maximum floor is shared game state. TearDown also runs after a failed row, so a test stopped
// halfway cannot leave a lowered floor limit to the tests after it.
class MaxZ : public ::testing::Test
{
protected:
    void TearDown() override { standInGameInfo().reset(); }
};

} // namespace

TEST(Palette, EveryIndexMatchesColorsysWithTruncatedChannels)
{
    // The palette has 7 rows of 19 columns. Column 0 is a grey by row, the others a hue of column
    // / 18 with the row's saturation and value. Index 19 is row 1, column 0: int(6 / 7 * 255) =
    // 218 in each channel. Channels are truncated, not rounded, and 133, 200 and 255 lie past the
    // end and take index 0's colour.
    const auto rows = pythonLines(R"py(
import colorsys
rows = [(0.25, 1.0), (0.25, 0.75), (0.5, 0.75), (0.667, 0.75), (1.0, 1.0), (1.0, 0.75), (1.0, 0.5)]
for index in list(range(133)) + [133, 200, 255]:
    row, column = divmod(index if index < 133 else 0, 19)
    if column == 0:
        rgb = [int((1 - row / 7) * 255)] * 3
    else:
        s, v = rows[row]
        rgb = [int(x * 255) for x in colorsys.hsv_to_rgb(column / 18, s, v)]
    print(index, *rgb, 255)
)py");
    // 133 indexes in the table and 3 past it. Without this count, a script that printed nothing
    // would leave the loop empty and the test green.
    ASSERT_EQ(rows.size(), 136u);
    for (const std::string& line : rows) {
        std::istringstream in(line);
        int index = 0;
        in >> index;
        std::string expected;
        std::getline(in >> std::ws, expected);
        const Color c = getOutfitColor(index);
        EXPECT_EQ(bytes(c), expected) << "index " << index;
        // Holds the packed value to the colour's own channels, which the line above has just
        // checked against Python.
        EXPECT_EQ(c.rgba(), packed(c)) << "index " << index;
    }
    EXPECT_EQ(getOutfitColor(0), Color::white);
    EXPECT_EQ(bytes(getOutfitColor(19)), "218 218 218 255");
    EXPECT_EQ(getOutfitColor(133), getOutfitColor(0));
    EXPECT_EQ(getOutfitColor(255), getOutfitColor(0));
}

TEST(Palette, CubeMatchesItsIntegerFormula)
{
    // The index is read as three base-6 digits, each step worth 51 times the brightness, then
    // truncated: 215 is 5, 5, 5, so at 0.5 each channel is int(127.5) = 127. Index 0 and indexes
    // outside 1..215 give all zeros, alpha included. The three brightnesses are exact in binary,
    // so reading them back as float loses nothing.
    const auto rows = pythonLines(R"py(
for b in (1.0, 0.5, 0.25):
    for index in range(-1, 218):
        if index <= 0 or index > 215:
            print(b, index, 0, 0, 0, 0)
        else:
            print(b, index, int((index // 36) * 51 * b), int(((index // 6) % 6) * 51 * b), int((index % 6) * 51 * b), 255)
)py");
    // Indexes -1 to 217 are 219 rows for each of the three brightnesses.
    ASSERT_EQ(rows.size(), 3u * 219);
    for (const std::string& line : rows) {
        std::istringstream in(line);
        float brightness = 0;
        int index = 0;
        in >> brightness >> index;
        std::string expected;
        std::getline(in >> std::ws, expected);
        const Color c = Color::from8bit(index, brightness);
        EXPECT_EQ(bytes(c), expected) << "index " << index << " brightness " << brightness;
        EXPECT_EQ(c.rgba(), packed(c));
    }
}

// The script rounds the degree factor and the full turn to 32-bit floats but adds in doubles,
// since the angles are compared bit for bit. y grows southwards, hence -dy: the offset (1, 1)
// gives -45 degrees, turned to 315, which is direction 5. The same square has angle -1, falls in
// no listed sector and so ends as 1, like the angles around 0.
TEST(Directions, AngleAndDirectionMatchAtan2OverOffsetsAndSectorEdges)
{
    // Offsets -3..3 around (100, 100), and pairs of large offsets on both
    // sides of each sector edge (22.5 + 45k degrees).
    const auto rows = pythonLines(R"py(
import math, struct
f32 = lambda v: struct.unpack('f', struct.pack('f', v))[0]
factor = f32(180.0 / f32(math.acos(-1.0)))
def angle(dx, dy):
    if dx == 0 and dy == 0:
        return -1.0
    a = math.atan2(-dy, dx)
    return a + f32(2 * math.pi) if a < 0 else a
def direction(a):
    d = a * factor
    for low, high, name in ((22.5, 67.5, 4), (67.5, 112.5, 0), (112.5, 157.5, 7), (157.5, 202.5, 3),
                            (202.5, 247.5, 6), (247.5, 292.5, 2), (292.5, 337.5, 5)):
        if low <= d < high:
            return name
    return 1
offsets = [(dx, dy) for dx in range(-3, 4) for dy in range(-3, 4)]
for k in range(8):
    edge = math.radians(22.5 + 45 * k)
    x, y = round(20000 * math.cos(edge)), -round(20000 * math.sin(edge))
    offsets += [(x + ex, y + ey) for ex in (-1, 0, 1) for ey in (-1, 0, 1)]
for dx, dy in offsets:
    a = angle(dx, dy)
    print(dx, dy, a.hex(), direction(a))
)py");
    // 7 x 7 small offsets, then 9 around each of the 8 sector edges.
    ASSERT_EQ(rows.size(), 49u + 72u);
    int sectorsSeen[9] = {};
    for (const std::string& line : rows) {
        std::istringstream in(line);
        int dx = 0, dy = 0, direction = 0;
        std::string angle;
        in >> dx >> dy >> angle >> direction;
        // Starting at 30000 keeps the large offsets, up to 18479 either way, within 0..0xFFFF. The
        // floors differ to show that z has no part in angle or direction.
        const Position from(30000, 30000, 7), to(30000 + dx, 30000 + dy, 3);
        // Python wrote the angle as a hexadecimal float, which strtod reads back without rounding,
        // so exact equality is fair here.
        EXPECT_EQ(getAngleFromPos(from, to), std::strtod(angle.c_str(), nullptr)) << dx << "," << dy;
        EXPECT_EQ(int(getDirectionFromPos(from, to)), direction) << dx << "," << dy;
        ++sectorsSeen[direction];
    }
    for (int d = 0; d < 8; ++d)
        EXPECT_GT(sectorsSeen[d], 0) << "direction " << d;
}

// Literal answers that need no Python. The last two share a square and differ only in floor: the
// angle is the marker -1 and the direction falls to East.
TEST(Directions, RowsOfTheirOwn)
{
    EXPECT_EQ(getDirectionFromPos({100, 100, 7}, {101, 99, 7}), Plx::NorthEast);
    EXPECT_EQ(getDirectionFromPos({100, 100, 7}, {100, 101, 7}), Plx::South);
    EXPECT_EQ(getDirectionFromPos({100, 100, 7}, {100, 100, 3}), Plx::East);
    EXPECT_EQ(getAngleFromPos({0, 0, 7}, {0, 0, 3}), -1);
}

TEST_F(MaxZ, PositionRows)
{
    struct Row
    {
        Position position;
        bool valid;
    } const validity[] = {
        {{0, 0, 0}, true},           {{0xFFFE, 0xFFFE, 15}, true}, {{0xFFFF, 100, 7}, false},
        {{100, 0xFFFF, 7}, false},   {{-1, 100, 7}, false},        {{100, -1, 7}, false},
        {{100, 100, 16}, false},     {{}, false},
    };
    for (const Row& row : validity)
        EXPECT_EQ(row.position.isValid(), row.valid) << row.position.toString();
    // Floor 8 passes under the limit the table above ran with, which let 15 through, and must fail
    // once the limit is 7.
    standInGameInfo().setMaxZ(7);
    EXPECT_TRUE(Position(1, 1, 7).isValid());
    EXPECT_FALSE(Position(1, 1, 8).isValid()) << "the game's highest floor, not a fixed one";

    Position p(100, 100, 7);
    EXPECT_FALSE(p.floorDown()) << "7 is the highest floor now";
    EXPECT_EQ(p, Position(100, 100, 7));
    EXPECT_TRUE(p.floorUp());
    EXPECT_EQ(p.z, 6);
    // z is a byte, so a step up from floor 0 has to be refused rather than wrap to 255.
    Position top(100, 100, 0);
    EXPECT_FALSE(top.floorUp());
    EXPECT_EQ(top.z, 0);
    // Needed before the perspective rows: with 7 still the highest floor, the corner's step down
    // would be refused for its floor, and its x of -1 would go untested.
    standInGameInfo().reset();

    // Going up by n adds n to x and y and takes n from z; going down does the reverse. Floor 1
    // less 2 is below 0, so the move is refused and the position stays as it was.
    Position low(100, 100, 1);
    EXPECT_FALSE(low.perspectiveUp(2));
    EXPECT_EQ(low, Position(100, 100, 1));
    Position high(100, 100, 7);
    EXPECT_TRUE(high.perspectiveUp(2));
    EXPECT_EQ(high, Position(102, 102, 5));
    EXPECT_TRUE(high.perspectiveDown(2));
    EXPECT_EQ(high, Position(100, 100, 7));
    Position edge(0xFFFF, 5, 7);
    EXPECT_FALSE(edge.perspectiveUp(1)) << "x would leave 0..0xFFFF";
    Position corner(0, 0, 7);
    EXPECT_FALSE(corner.perspectiveDown(1));
    EXPECT_TRUE(corner.perspectiveDown(-1)) << "down by -1 is up by 1";
    EXPECT_EQ(corner, Position(1, 1, 6));

    const Position o(100, 100, 7);
    const std::pair<Plx::Direction, Position> moves[] = {
        {Plx::North, {100, 99, 7}},     {Plx::East, {101, 100, 7}},     {Plx::South, {100, 101, 7}},
        {Plx::West, {99, 100, 7}},      {Plx::NorthEast, {101, 99, 7}}, {Plx::SouthEast, {101, 101, 7}},
        {Plx::SouthWest, {99, 101, 7}}, {Plx::NorthWest, {99, 99, 7}},  {Plx::InvalidDirection, {100, 100, 7}},
    };
    for (const auto& [direction, expected] : moves) {
        EXPECT_EQ(o.translatedToDirection(direction), expected) << int(direction);
        EXPECT_EQ(Position::isDiagonal(direction), direction >= 4 && direction <= 7);
        // InvalidDirection moves nowhere, and the direction between equal squares is East, so it
        // has no way back.
        if (direction != Plx::InvalidDirection) {
            EXPECT_EQ(getDirectionFromPos(o, expected), direction) << "each step's direction";
        }
    }
    EXPECT_EQ(o.translated(-3, 2, -1), Position(97, 102, 6));
    // Unlike floorUp, translated does not refuse: 0 - 1 wraps.
    EXPECT_EQ(Position(1, 1, 0).translated(0, 0, -1).z, 255) << "z stays a byte";

    // Bounds are inclusive: 8 squares off is in, 9 is out, and another floor is out at any
    // distance. The four-number form below takes left, right, up and down, so from (100, 100) it
    // spans x 92..109 and y 94..107.
    EXPECT_TRUE(o.isInRange({108, 92, 7}, 8, 8));
    EXPECT_FALSE(o.isInRange({109, 100, 7}, 8, 8));
    EXPECT_FALSE(o.isInRange({100, 100, 6}, 8, 8));
    EXPECT_TRUE(o.isInRange({92, 94, 7}, 8, 9, 6, 7));
    EXPECT_TRUE(o.isInRange({109, 107, 7}, 8, 9, 6, 7));
    EXPECT_FALSE(o.isInRange({91, 100, 7}, 8, 9, 6, 7));
    EXPECT_FALSE(o.isInRange({100, 108, 7}, 8, 9, 6, 7));
    EXPECT_TRUE(Position(0, 0, 7).isInRange({65535, 0, 7}, 65535, 0)) << "no 16-bit wrap";

    EXPECT_EQ(Position(100, -3, 7).toString(), "100,-3,7");
    EXPECT_EQ(Position().toString(), "65535,65535,255");
    EXPECT_NE(Position(1, 2, 3), Position(1, 2, 4));
}

TEST(OutfitValue, EqualityComparesTheLookButNotTheTemporaryFlagOrTheColours)
{
    using Change = void (*)(Outfit&);
    // Each entry changes one field of a default outfit, so a field left out of the comparison
    // fails under its own name. The values must differ from the defaults; category 1 does, as the
    // default is 4.
    const std::pair<const char*, Change> differing[] = {
        {"category", [](Outfit& o) { o.setCategory(1); }},   {"type", [](Outfit& o) { o.setId(2); }},
        {"aux type", [](Outfit& o) { o.setAuxId(3); }},      {"head", [](Outfit& o) { o.setHead(4); }},
        {"body", [](Outfit& o) { o.setBody(5); }},           {"legs", [](Outfit& o) { o.setLegs(6); }},
        {"feet", [](Outfit& o) { o.setFeet(7); }},           {"addons", [](Outfit& o) { o.setAddons(1); }},
        {"mount", [](Outfit& o) { o.setMount(8); }},         {"familiar", [](Outfit& o) { o.setFamiliar(9); }},
        {"wings", [](Outfit& o) { o.setWings(10); }},        {"auras", [](Outfit& o) { o.setAuras(11); }},
        {"effects", [](Outfit& o) { o.setEffects(12); }},    {"shader", [](Outfit& o) { o.setShader("glow"); }},
        {"mounted", [](Outfit& o) { o.setMounted(true); }},
        {"randomize mount", [](Outfit& o) { o.setRandomizeMount(true); }},
    };
    for (const auto& [name, change] : differing) {
        Outfit changed;
        change(changed);
        EXPECT_NE(changed, Outfit()) << name;
        const Outfit copy = changed;
        // A field that the comparison sees but a copy drops would show here.
        EXPECT_EQ(copy, changed) << name << " survives a copy";
    }
    const std::pair<const char*, Change> alike[] = {
        {"temporary", [](Outfit& o) { o.setTemporary(true); }},
        {"head colour", [](Outfit& o) { o.setHeadColor(Color::red); }},
        {"feet colour", [](Outfit& o) { o.setFeetColor(Color::blue); }},
    };
    for (const auto& [name, change] : alike) {
        Outfit changed;
        change(changed);
        EXPECT_EQ(changed, Outfit()) << name;
    }
}

TEST(OutfitValue, ColourIndexesKeepTheirPaletteColours)
{
    Outfit o;
    EXPECT_EQ(o.getCategory(), 4);
    EXPECT_TRUE(o.isInvalid());
    EXPECT_EQ(o.getHeadColor(), Color::white);
    o.setHead(19);
    o.setBody(77);
    o.setLegs(132);
    o.setFeet(200);
    EXPECT_EQ(o.getHeadColor(), getOutfitColor(19));
    EXPECT_EQ(o.getBodyColor(), getOutfitColor(77));
    EXPECT_EQ(o.getLegsColor(), getOutfitColor(132));
    EXPECT_EQ(o.getFeetColor(), Color::white) << "200 is index 0's white";
    EXPECT_EQ(o.getFeet(), 200);

    // An unchanged index leaves a colour set apart from it alone.
    o.setBodyColor(Color::red);
    o.setBody(77);
    EXPECT_EQ(o.getBodyColor(), Color::red);

    o.setMount(3);
    o.setShader("glow");
    EXPECT_TRUE(o.hasMount());
    // Clears more than the four indexes: the red set apart on the body goes back to white, the
    // mount is removed and the shader returns to its default name.
    o.resetClothes();
    EXPECT_EQ(o.getHead() + o.getBody() + o.getLegs() + o.getFeet(), 0);
    EXPECT_EQ(o.getHeadColor(), Color::white);
    EXPECT_EQ(o.getBodyColor(), Color::white);
    EXPECT_FALSE(o.hasMount());
    EXPECT_EQ(o.getShader(), "Outfit - Default");

    const std::pair<uint8_t, const char*> categories[] = {{0, "item"}, {1, "creature"}, {2, "effect"}, {3, "missile"}, {4, "none"}};
    for (const auto& [category, name] : categories) {
        o.setCategory(category);
        // The words of all tests that hold are joined, so two holding at once would read
        // "itemcreature" and fail. Category 3 has no word among the four.
        const std::string answers = std::string(o.isItem() ? "item" : "") + (o.isCreature() ? "creature" : "") +
                                    (o.isEffect() ? "effect" : "") + (o.isInvalid() ? "none" : "");
        EXPECT_EQ(answers, category == 3 ? "" : name);
    }
}

// The accepted form is an optional minus, digits, and optionally a point with digits after it.
// strtod alone is laxer: it would take "1.", ".5", "+1", "1e3" and " 1".
TEST(DecimalText, OnlyTheEnginesOwnForm)
{
    const std::pair<const char*, bool> rows[] = {
        {"-1.5", true}, {"12", true}, {"0.25", true}, {"1.", false}, {".5", false},  {"1-2", false},
        {"1.2.3", false}, {"+1", false}, {"1e3", false}, {" 1", false}, {"--1", false},
    };
    for (const auto& [text, ok] : rows) {
        // 99 is no row's value, so a cast that reports success without writing its result is
        // caught.
        double value = 99;
        EXPECT_EQ(stdext::cast(text, value), ok) << text;
        if (ok) {
            EXPECT_EQ(value, std::strtod(text, nullptr)) << text;
        }
    }
}
