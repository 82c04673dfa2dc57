// Legacy thing-type records written by tools/make-assets.py (its own encoder,
// from the attribute tables of each client-version range) and read back by
// ThingType::unserialize; the null type; the markup overrides.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "assetkit.h"
#include "assets/assetsgame.h"
#include "assets/thingtype.h"
#include "base/log/filestream.h"
#include "base/resources/resourcemanager.h"
#include "base/stdext/exception.h"
#include "markup/qvml.h"

namespace {

// Today's attribute codes by name, as the type's table gives them.
const std::map<std::string, uint8_t> ATTR_CODES = {
    {"ground", 0}, {"groundBorder", 1}, {"onBottom", 2}, {"onTop", 3}, {"container", 4}, {"stackable", 5},
    {"forceUse", 6}, {"multiUse", 7}, {"writable", 8}, {"writableOnce", 9}, {"fluidContainer", 10},
    {"splash", 11}, {"notWalkable", 12}, {"notMoveable", 13}, {"blockProjectile", 14}, {"notPathable", 15},
    {"pickupable", 16}, {"hangable", 17}, {"hookSouth", 18}, {"hookEast", 19}, {"rotateable", 20},
    {"light", 21}, {"dontHide", 22}, {"translucent", 23}, {"displacement", 24}, {"elevation", 25},
    {"lyingCorpse", 26}, {"animateAlways", 27}, {"minimapColor", 28}, {"lensHelp", 29}, {"fullGround", 30},
    {"ignoreLook", 31}, {"cloth", 32}, {"market", 33}, {"usable", 34}, {"wrapable", 35}, {"unwrapable", 36},
    {"topEffect", 37}, {"wearOut", 39}, {"clockExpire", 40}, {"expire", 41}, {"expireStop", 42},
    {"podium", 43}, {"decoKit", 44}, {"defaultAction", 251}, {"floorChange", 252}, {"chargeable", 254},
};

// The result of one generator run. The two vectors run in parallel: ends[i] and names[i] describe
// record i, and ends[i] is also where record i + 1 starts.
struct Records
{
    std::string data;
    std::vector<size_t> ends;                    // where each record ends
    std::vector<std::vector<std::string>> names; // the attributes each carries
};

// Fixture over the global game info, which decides how a record is laid out. It is reset before
// and after each test so that a version or feature set by one test cannot change how the next one
// reads its bytes.
class ThingTypes : public ::testing::Test
{
protected:
    void SetUp() override { standInGameInfo().reset(); }
    void TearDown() override { standInGameInfo().reset(); }

    // Sets the version and switches the listed features on. It switches nothing off, so a test
    // that goes through several versions or feature sets calls reset() before it to drop what the
    // last pass left.
    void game(uint16_t version, const std::vector<uint8_t>& features = {})
    {
        standInGameInfo().setClientVersion(version);
        for (uint8_t f : features)
            standInGameInfo().setFeature(f, true);
    }

    // Runs the generator on a JSON description and collects both of its results: the file's bytes
    // and, from its output, one line per record with the end offset followed by the attribute
    // names. Each call writes the same things.dat, so a test that opens the file itself sees the
    // records of the latest call.
    Records write(const std::string& desc)
    {
        const std::string out = assetkit::makeAssets({"things", dir.path("things.dat"), "-"}, desc);
        Records r;
        r.data = dvtest::readFile(dir.dir() / "things.dat");
        for (const std::string& line : dvtest::lines(out)) {
            std::istringstream in(line);
            // The end offset comes first on the line; the words after it, possibly none, are the
            // names.
            size_t end;
            in >> end;
            r.ends.push_back(end);
            r.names.emplace_back();
            for (std::string n; in >> n;)
                r.names.back().push_back(n);
        }
        return r;
    }

    // Reads all records from one stream held in memory, giving them the ids 100, 101 and so on in
    // file order. The game info must match the version and features the records were written for.
    static std::vector<ThingTypePtr> read(const Records& r, ThingCategory category = ThingCategoryItem)
    {
        FileStream stream("things.dat", {reinterpret_cast<const uint8_t*>(r.data.data()), r.data.size()});
        std::vector<ThingTypePtr> types;
        for (size_t i = 0; i < r.ends.size(); ++i) {
            types.push_back(std::make_shared<ThingType>());
            types.back()->unserialize(uint16_t(100 + i), category, stream);
            // Checking the position after each record names the record whose length was misread.
            // Otherwise a payload read one byte short would show up as odd values in a later
            // record.
            EXPECT_EQ(stream.tell(), r.ends[i]) << "record " << i;
        }
        return types;
    }

    // Turns the outcome of a call into a string, so success and failure can be compared in the
    // same way. An exception not derived from std::exception passes through.
    static std::string message(const std::function<void()>& f)
    {
        try {
            f();
        } catch (const std::exception& e) {
            return e.what();
        }
        return "no exception";
    }

    // The folder write() fills. Tests that open /things.dat through g_resources read the file from
    // here.
    assetkit::Resources dir;
};

// The flags expected for a set of attribute names. A code is not its bit number: pickupable has
// code 16 and bit 17, chargeable code 254 and bit 9. A name missing from ATTR_CODES throws instead
// of being skipped.
uint64_t bitsOf(const std::vector<std::string>& names)
{
    uint64_t bits = 0;
    for (const std::string& n : names)
        bits |= uint64_t(1) << thingAttrBit(ATTR_CODES.at(n));
    return bits;
}

// Pins what a type answers before any record has been read, so code that meets an empty type can
// rely on these values.
TEST_F(ThingTypes, NullTypeAnswersItsConstructionValues)
{
    const ThingType t;
    EXPECT_TRUE(t.isNull());
    EXPECT_EQ(t.getCategory(), ThingInvalidCategory);
    EXPECT_EQ(thingCategoryName(t.getCategory()), "unknown");
    // Sizes start at -1 here, although a type whose read stopped before its height answers Size(),
    // as the frame group header test below shows.
    EXPECT_EQ(t.getWidth(), -1);
    EXPECT_EQ(t.getHeight(), -1);
    EXPECT_EQ(t.getOpaque(), -1);
    EXPECT_EQ(t.getDisplacement(), Point(0, 0));
    EXPECT_EQ(t.getFlags(), 0u);
    EXPECT_TRUE(t.getSprites().empty());
    EXPECT_TRUE(t.getTextureData().empty());
    EXPECT_FALSE(t.getAnimator());
    EXPECT_FALSE(t.getIdleAnimator());
    // The names go into the failure message, and int64_t holds each of the getters' types without
    // narrowing.
    const std::pair<const char*, int64_t> zeros[] = {
        {"id", t.getId()}, {"animationPhases", t.getAnimationPhases()},
        {"idlePhases", t.getIdleAnimationPhases()}, {"realSize", t.getRealSize()}, {"layers", t.getLayers()},
        {"px", t.getNumPatternX()}, {"py", t.getNumPatternY()}, {"pz", t.getNumPatternZ()},
        {"groundSpeed", t.getGroundSpeed()}, {"maxTextLength", t.getMaxTextLength()},
        {"minimap", t.getMinimapColor()}, {"lensHelp", t.getLensHelp()}, {"elevation", t.getElevation()},
        {"cloth", t.getClothSlot()}, {"defaultAction", t.getDefaultAction()},
        {"classification", t.getClassification()}, {"meanPrice", t.getMeanPrice()},
        {"cyclopedia", t.getCyclopediaType()}, {"proficiency", t.getProficiencyId()},
        {"weapon", t.getWeaponType()}, {"level", t.getMinimumLevel()}, {"imbue", t.getImbueSlots()},
        {"gemQuality", t.getSkillWheelGemQualityId()}, {"gemVocation", t.getSkillWheelGemVocationId()},
        {"marketCategory", t.getMarketData().category}, {"marketLevel", t.getMarketData().requiredLevel},
        {"lightIntensity", t.getLight().intensity},
    };
    for (const auto& [name, value] : zeros)
        EXPECT_EQ(value, 0) << name;
    // The light's color is the part of the light that does not start at 0, so it is checked apart
    // from the table.
    EXPECT_EQ(t.getLight().color, 215);
    EXPECT_FLOAT_EQ(t.getOpacity(), 1.0f);
    EXPECT_TRUE(t.getMarketData().name.empty());
    EXPECT_TRUE(t.getName().empty());
    EXPECT_FALSE(t.isTall());
    EXPECT_FALSE(t.isTall(true));
    // No phases: no division by zero.
    EXPECT_EQ(t.getSpriteIndex(-1, -1, 0, 0, 0, 0, 3), 0);
    EXPECT_EQ(t.getSpriteIndex(0, 0, 0, 0, 0, 0, 5), 0);
    // Goes through each value a byte can take, including codes that have no bit at all; those must
    // answer false too.
    for (int code = 0; code < 256; ++code)
        EXPECT_FALSE(t.hasAttribute(uint8_t(code))) << code;
}

TEST_F(ThingTypes, CategoryNames)
{
    // 4 is the first value past the named categories and 200 lies far beyond them; both must fall
    // back to a name instead of reading outside a table.
    const std::pair<int, const char*> names[] = {{0, "item"}, {1, "creature"}, {2, "effect"}, {3, "missile"},
                                                 {4, "unknown"}, {200, "unknown"}};
    for (const auto& [c, n] : names)
        EXPECT_EQ(thingCategoryName(uint8_t(c)), n);
}

TEST_F(ThingTypes, MinimalRecord)
{
    game(760);
    const Records r = write(R"({"version": 760, "records": [{"groups": [{"first": 4660}]}]})");
    // The end byte 0xFF, seven ones for width, height, layers, the three patterns and phases, then
    // id 4660, which is 0x1234 with the low byte first. A 1 x 1 group carries no exact size, so
    // the record is 1 + 7 + 2 = 10 bytes long.
    EXPECT_EQ(r.data, std::string("\xFF\x01\x01\x01\x01\x01\x01\x01\x34\x12", 10));
    const ThingTypePtr t = read(r)[0];
    EXPECT_FALSE(t->isNull());
    EXPECT_EQ(t->getId(), 100);
    EXPECT_EQ(t->getCategory(), ThingCategoryItem);
    EXPECT_EQ(t->getFlags(), 0u);
    EXPECT_EQ(t->getSize(), Size(1, 1));
    EXPECT_EQ(t->getSprites(), std::vector<uint32_t>{4660});
    // One texture entry per animation phase, and this group has one phase.
    EXPECT_EQ(t->getTextureData().size(), 1u);
}

// Every attribute each client-version range can name, with its payload.
TEST_F(ThingTypes, AttributeTablesOfEveryVersionRange)
{
    // The pairs 754 and 755, 779 and 780, 859 and 860, 999 and 1000 stand on both sides of a range
    // boundary, so a boundary moved by one version picks the wrong table for one of them.
    for (uint16_t version : {700, 740, 754, 755, 779, 780, 859, 860, 999, 1000, 1300}) {
        SCOPED_TRACE(version);
        // game() only adds to the game info, so each version starts from a clean one.
        standInGameInfo().reset();
        game(version);
        const Records r = write(R"({"version": )" + std::to_string(version) + R"(, "records": [{"all": true}]})");
        const ThingTypePtr t = read(r)[0];
        const std::vector<std::string>& names = r.names[0];
        // The checks below loop over the names, or are skipped when a name is absent. Without a
        // lower bound an empty list would let them all pass.
        EXPECT_GE(names.size(), 30u);
        // Equality of the whole word also catches a bit that was set but not named, which the loop
        // over the names would miss.
        EXPECT_EQ(t->getFlags(), bitsOf(names));
        for (const std::string& n : names)
            EXPECT_TRUE(t->hasAttribute(ATTR_CODES.at(n))) << n;
        const std::set<std::string> has(names.begin(), names.end());
        // The numeric payloads written for these attributes are 100 plus today's attribute code:
        // ground has code 0 and gives 100, elevation code 25 and gives 125, cloth code 32 and
        // gives 132.
        EXPECT_EQ(t->getGroundSpeed(), 100);
        if (has.count("writableOnce")) {
            // writable and writableOnce both store a maximum text length. The value left is that
            // of writableOnce, code 9, hence 109.
            EXPECT_EQ(t->getMaxTextLength(), 109);
        }
        if (has.count("light")) {
            EXPECT_EQ(t->getLight().intensity, 121);
            // The second value of a pair is 100 above the first: light has code 21, so its
            // intensity is 121 and its color 221.
            EXPECT_EQ(t->getLight().color, 221);
        }
        if (has.count("displacement")) {
            // Before 755 the displacement has no payload in the file and is fixed at (8, 8). From
            // 755 on the two values are read, here 124 and 224.
            EXPECT_EQ(t->getDisplacement(), version < 755 ? Point(8, 8) : Point(124, 224));
        }
        if (has.count("elevation")) {
            EXPECT_EQ(t->getElevation(), 125);
        }
        if (has.count("minimapColor")) {
            EXPECT_EQ(t->getMinimapColor(), 128);
        }
        if (has.count("lensHelp")) {
            EXPECT_EQ(t->getLensHelp(), 129);
        }
        if (has.count("cloth")) {
            EXPECT_EQ(t->getClothSlot(), 132);
        }
        if (has.count("market")) {
            const MarketData& m = t->getMarketData();
            EXPECT_EQ(m.category, 1);
            EXPECT_EQ(m.tradeAs, 2);
            EXPECT_EQ(m.showAs, 3);
            EXPECT_EQ(m.name, "ware");
            EXPECT_EQ(m.restrictVocation, 4);
            EXPECT_EQ(m.requiredLevel, 5);
        }
        if (has.count("defaultAction")) {
            // The payload is 351, but one byte of it is kept: 351 - 256 = 95.
            EXPECT_EQ(t->getDefaultAction(), uint8_t(351));
        }
    }
}

// Single bytes as they stand in files of each version.
TEST_F(ThingTypes, CodeBytesOfTheVersionRanges)
{
    // The bytes of an attribute as they stand in the file, the exact flags they must give and the
    // payload to check. A payload of -1 means there is none to check, and -2 stands for the fixed
    // displacement.
    struct Case { uint16_t version; std::string raw; uint64_t bits; int payload; };
    // Two-byte payloads have the low byte first. In the first row 52, 18 is 0x1234, of which the
    // low byte 0x34 is kept; in the row "9, 44, 1" the length is 44 + 1 * 256 = 300.
    const Case cases[] = {
        {1000, "35, 52, 18", uint64_t(1) << 44, 0x34},       // defaultAction, uint16 payload
        {1000, "17", uint64_t(1) << 17, -1},                 // pickupable (code 16)
        {1000, "254", uint64_t(1) << 35, -1},                // usable
        {1000, "16", 0, -1},                                 // consumed, sets nothing
        {760, "23", uint64_t(1) << 48, -1},                  // floorChange, no payload
        {750, "23", uint64_t(1) << 21, -1},                  // rotateable
        {750, "5", uint64_t(1) << 7, -1},                    // multiUse
        {750, "6", uint64_t(1) << 6, -1},                    // forceUse
        {750, "20", uint64_t(1) << 25, -2},                  // displacement (8, 8), nothing read
        {800, "8", uint64_t(1) << 9, -1},                    // chargeable
        {800, "9, 44, 1", uint64_t(1) << 8, 300},            // writable with its payload
        {900, "37", uint64_t(1) << 43, -1},                  // topEffect
        {900, "38", 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.version) + ": " + c.raw);
        standInGameInfo().reset();
        game(c.version);
        const Records r = write(R"({"version": )" + std::to_string(c.version) + R"(, "records": [{"attrs": [["raw", )"
                                + c.raw + "]]}]}");
        // read() also checks where the record ends. That is what proves, for a byte that sets no
        // flag, that it was consumed, and for a payload, that its length was right.
        const ThingTypePtr t = read(r)[0];
        EXPECT_EQ(t->getFlags(), c.bits);
        // The flags decide which getter holds the payload, since each row names one attribute at
        // most.
        if (c.payload == -2) {
            EXPECT_EQ(t->getDisplacement(), Point(8, 8));
        } else if (c.bits == uint64_t(1) << 44) {
            EXPECT_EQ(t->getDefaultAction(), c.payload);
        } else if (c.bits == uint64_t(1) << 8) {
            EXPECT_EQ(t->getMaxTextLength(), c.payload);
        }
    }
}

// The codes passed to hasAttribute() are today's, whatever the version of the file, and a code may
// have no bit at all.
TEST_F(ThingTypes, HasAttributeCodesWithoutAndWithBits)
{
    game(800);
    const Records r = write(R"({"version": 800, "records": [{"attrs": [["chargeable"], ["raw", 38]]}]})");
    const ThingTypePtr t = read(r)[0];
    EXPECT_TRUE(t->hasAttribute(254));
    EXPECT_TRUE(t->isChargeable());
    EXPECT_EQ(t->getFlags(), uint64_t(1) << 9 | uint64_t(1) << 43); // raw 38 is topEffect (37) at 800
    // The byte 38 in the file became today's code 37 when it was read, so asking for 38 afterwards
    // gives false although that byte was in the record.
    EXPECT_TRUE(t->hasAttribute(37));
    EXPECT_FALSE(t->hasAttribute(38));
    EXPECT_FALSE(t->hasAttribute(253));
}

// Each bit test against the bit it reads: one attribute a record.
TEST_F(ThingTypes, BitTestsReadTheirBits)
{
    game(900);
    using Test = bool (ThingType::*)() const;
    // Pairs an attribute's name with the member function that must report it. The position in this
    // table is also the number of the record that carries the attribute.
    const std::pair<const char*, Test> rows[] = {
        {"ground", &ThingType::isGround}, {"groundBorder", &ThingType::isGroundBorder},
        {"onBottom", &ThingType::isOnBottom}, {"onTop", &ThingType::isOnTop},
        {"container", &ThingType::isContainer}, {"stackable", &ThingType::isStackable},
        {"forceUse", &ThingType::isForceUse}, {"multiUse", &ThingType::isMultiUse},
        {"writable", &ThingType::isWritable}, {"writableOnce", &ThingType::isWritableOnce},
        {"fluidContainer", &ThingType::isFluidContainer}, {"splash", &ThingType::isSplash},
        {"notWalkable", &ThingType::isNotWalkable}, {"notMoveable", &ThingType::isNotMoveable},
        {"blockProjectile", &ThingType::blockProjectile}, {"notPathable", &ThingType::isNotPathable},
        {"pickupable", &ThingType::isPickupable}, {"hangable", &ThingType::isHangable},
        {"hookSouth", &ThingType::isHookSouth}, {"hookEast", &ThingType::isHookEast},
        {"rotateable", &ThingType::isRotateable}, {"light", &ThingType::hasLight},
        {"dontHide", &ThingType::isDontHide}, {"translucent", &ThingType::isTranslucent},
        {"displacement", &ThingType::hasDisplacement}, {"elevation", &ThingType::hasElevation},
        {"lyingCorpse", &ThingType::isLyingCorpse}, {"animateAlways", &ThingType::isAnimateAlways},
        {"minimapColor", &ThingType::hasMiniMapColor}, {"lensHelp", &ThingType::hasLensHelp},
        {"fullGround", &ThingType::isFullGround}, {"ignoreLook", &ThingType::isIgnoreLook},
        {"cloth", &ThingType::isCloth}, {"market", &ThingType::isMarketable}, {"usable", &ThingType::isUsable},
        {"wrapable", &ThingType::isWrapable}, {"unwrapable", &ThingType::isUnwrapable},
        {"topEffect", &ThingType::isTopEffect}, {"wearOut", &ThingType::hasWearOut},
        {"clockExpire", &ThingType::hasClockExpire}, {"expire", &ThingType::hasExpire},
        {"expireStop", &ThingType::hasExpireStop}, {"podium", &ThingType::isPodium},
        {"floorChange", &ThingType::hasFloorChange},
    };
    // The bits of the bit-test table (isChargeable at 9: no byte names it at 900).
    const std::map<std::string, int> bits = {
        {"ground", 0}, {"groundBorder", 1}, {"onBottom", 2}, {"onTop", 3}, {"container", 4}, {"stackable", 5},
        {"forceUse", 6}, {"multiUse", 7}, {"writable", 8}, {"writableOnce", 10}, {"fluidContainer", 11},
        {"splash", 12}, {"notWalkable", 13}, {"notMoveable", 14}, {"blockProjectile", 15}, {"notPathable", 16},
        {"pickupable", 17}, {"hangable", 18}, {"hookSouth", 19}, {"hookEast", 20}, {"rotateable", 21},
        {"light", 22}, {"dontHide", 23}, {"translucent", 24}, {"displacement", 25}, {"elevation", 26},
        {"lyingCorpse", 27}, {"animateAlways", 28}, {"minimapColor", 29}, {"lensHelp", 30}, {"fullGround", 31},
        {"ignoreLook", 32}, {"cloth", 33}, {"market", 34}, {"usable", 35}, {"wrapable", 36}, {"unwrapable", 37},
        {"wearOut", 38}, {"clockExpire", 39}, {"expire", 40}, {"expireStop", 41}, {"podium", 42},
        {"topEffect", 43}, {"floorChange", 48},
    };
    // One record per row, each with a single attribute, so a test that looks at a neighbouring bit
    // finds it clear and fails.
    std::string desc = R"({"version": 900, "records": [)";
    for (size_t i = 0; i < std::size(rows); ++i) {
        // market takes five values, one of them a string; light and displacement take two. The
        // other rows share one value, 7, whatever the attribute, as the test looks at flags and
        // not at payloads.
        const std::string payload = std::string(rows[i].first) == "market" ? R"(, 1, 2, 3, "n", 4, 5)"
                                    : std::string(rows[i].first) == "light" || std::string(rows[i].first) == "displacement" ? ", 1, 2"
                                                                                                          : ", 7";
        desc += std::string(i ? "," : "") + R"({"attrs": [[")" + rows[i].first + "\"" + payload + "]]}";
    }
    const auto types = read(write(desc + "]}"));
    // The loop below pairs types and rows by position, so their counts must match before it
    // indexes.
    ASSERT_EQ(types.size(), std::size(rows));
    size_t i = 0;
    for (const auto& [name, test] : rows) {
        const ThingType& t = *types[i++];
        EXPECT_TRUE((t.*test)()) << name;
        // Comparing the whole word ties the name to one bit and shows that no other bit was set.
        // at() throws for a row that has no entry in the table of bits.
        EXPECT_EQ(t.getFlags(), uint64_t(1) << bits.at(name)) << name;
        // These three have no row above, and none of the attributes in the table may turn them on.
        EXPECT_FALSE(t.isAmmo() || t.isDualWield() || t.hasSkillWheelGem());
    }
}

TEST_F(ThingTypes, FeaturesOnAndOff)
{
    // 18: 32-bit sprite ids; 116: signed displacement.
    for (bool on : {false, true}) {
        SCOPED_TRACE(on);
        // The second pass must not build on the first, so both start from reset game info.
        standInGameInfo().reset();
        game(1100);
        if (on) {
            standInGameInfo().setFeature(assets::FeatureSpritesU32, true);
            standInGameInfo().setFeature(assets::FeatureNegativeOffset, true);
        }
        // The generator and the reader each have to be told the features; if the two disagree, ids
        // and offsets are read with the wrong width or sign.
        const std::string features = on ? "[18, 116]" : "[]";
        const Records r = write(R"({"version": 1100, "features": )" + features + R"(, "records": [
            {"attrs": [["displacement", )" + (on ? "-3, -4" : "65533, 65532") + R"(]], "groups": [{"sprites": [)" + (on ? "70000" : "60000") + "]}]}]}");
        const ThingTypePtr t = read(r)[0];
        // -3 and 65533 are the same 16 bits, as are -4 and 65532. The feature alone decides which
        // of the two the reader makes of them.
        EXPECT_EQ(t->getDisplacement(), on ? Point(-3, -4) : Point(65533, 65532));
        // 70000 is above 65535 and so needs the 32-bit form, while 60000 still fits into 16 bits.
        EXPECT_EQ(t->getSprites(), std::vector<uint32_t>{on ? 70000u : 60000u});
    }
}

TEST_F(ThingTypes, AnimationBlocksAndFrameGroups)
{
    // 59 off: no block is read, no animator.
    game(1100);
    Records r = write(R"({"version": 1100, "records": [{"groups": [{"phases": 3}]}]})");
    ThingTypePtr t = read(r)[0];
    EXPECT_FALSE(t->getAnimator());
    EXPECT_FALSE(t->getIdleAnimator());
    // The phase count comes from the group header and does not depend on an animator being there.
    // With one sprite per phase the type has three ids.
    EXPECT_EQ(t->getAnimationPhases(), 3);
    EXPECT_EQ(t->getSprites().size(), 3u);

    // 59 and 71 on: a creature with an idle group of 2 and a moving group of 3.
    game(1100, {assets::FeatureIdleAnimations, assets::FeatureFrameGroups});
    // "start" is one signed byte in the record, so the 255 of the moving group is read as -1.
    r = write(R"({"version": 1100, "features": [59, 71], "records": [{"category": 1, "groups": [
        {"type": 0, "phases": 2, "anim": {"sync": 1, "loop": -1, "start": 1, "durations": [[100, 200], [50, 50]]}},
        {"type": 1, "phases": 3, "first": 10, "anim": {"sync": 0, "loop": 2, "start": 255}}]}]})");
    t = read(r, ThingCategoryCreature)[0];
    ASSERT_TRUE(t->getAnimator());
    ASSERT_TRUE(t->getIdleAnimator());
    EXPECT_EQ(t->getAnimationPhases(), 3);     // the moving group's animator
    EXPECT_EQ(t->getIdleAnimationPhases(), 2);
    // The total covers both groups, 2 idle and 3 moving phases, and the texture entries follow the
    // total.
    EXPECT_EQ(t->getTotalAnimationPhases(), 5);
    EXPECT_EQ(t->getTextureData().size(), 5u);
    const Animator& idle = *t->getIdleAnimator();
    // The sync value 1 of the idle group means not asynchronous, and the 0 of the moving group
    // means asynchronous.
    EXPECT_FALSE(idle.isAsync());
    EXPECT_EQ(idle.getLoopMode(), -1);
    EXPECT_EQ(idle.getLoopCount(), 1) << "the legacy file has no catalogue loop count";
    EXPECT_EQ(idle.getStartPhase(), 1);
    // The smallest minimum over the phases, which are 100 and 50, so it comes from the second
    // phase and not from the first.
    EXPECT_EQ(idle.getMinDuration(), 50);
    EXPECT_EQ(idle.getPhaseDuration(1), 50);
    // Phase 0 may last from 100 to 200, so a range is all that can be checked. The value is
    // fetched once so that both comparisons see the same one; phase 1 has equal limits and is
    // exact.
    const int d = idle.getPhaseDuration(0);
    EXPECT_TRUE(d >= 100 && d <= 200) << d;
    const Animator& moving = *t->getAnimator();
    EXPECT_TRUE(moving.isAsync());
    EXPECT_EQ(moving.getLoopMode(), 2);
    EXPECT_GE(moving.getStartPhase(), 0); // -1: a random phase
    EXPECT_LT(moving.getStartPhase(), 3);
    // The groups' ids are joined in file order: 1 and 2 from the idle group, then 10 to 12 from
    // the moving one.
    EXPECT_EQ(t->getSprites(), (std::vector<uint32_t>{1, 2, 10, 11, 12}));

    // The same creature bytes read as an item: no group count, one group.
    r = write(R"({"version": 1100, "features": [59, 71], "records": [{"category": 0, "groups": [{"phases": 2}]}]})");
    t = read(r)[0];
    // The single group of an item supplies the idle animator, and its two phases count as the
    // type's animation phases.
    EXPECT_TRUE(t->getIdleAnimator());
    EXPECT_EQ(t->getAnimationPhases(), 2);
}

TEST_F(ThingTypes, IdlePhasesNeverBelowZero)
{
    // An unnamed group type keeps no animator; 255 + 3 phases wrap the
    // one-byte total to 2, under the moving animator's 3.
    game(1100, {assets::FeatureIdleAnimations, assets::FeatureFrameGroups});
    const Records r = write(R"({"version": 1100, "features": [59, 71], "records": [{"category": 1, "groups": [
        {"type": 2, "phases": 255}, {"type": 1, "phases": 3}]}]})");
    const ThingTypePtr t = read(r, ThingCategoryCreature)[0];
    EXPECT_FALSE(t->getIdleAnimator());
    ASSERT_TRUE(t->getAnimator());
    EXPECT_EQ(t->getAnimationPhases(), 3);
    // The idle phases are the total less the moving ones. Here that would be 2 - 3 = -1, and a
    // negative count must not reach code that sizes or indexes by it.
    EXPECT_EQ(t->getIdleAnimationPhases(), 0);
}

// Bounds the attribute list of a record that lacks its end byte: 254 attributes are accepted, and
// one more raises an error that names the id, the category, the count and the last code.
TEST_F(ThingTypes, AttributeCountLimit)
{
    game(900);
    // The first string takes the entries 0 to 253 and the second only entry 254 with its leading
    // comma, so the two joined are a valid list of 255.
    std::string attrs254, attrs255;
    for (int i = 0; i < 255; ++i)
        (i < 254 ? attrs254 : attrs255) += std::string(i ? "," : "") + R"(["container"])";
    Records r = write(R"({"version": 900, "records": [{"attrs": [)" + attrs254 + "]}]}");
    EXPECT_TRUE(read(r)[0]->isContainer());

    r = write(R"({"version": 900, "records": [{"attrs": [)" + attrs254 + attrs255 + "]}]}");
    FileStream stream("x", {reinterpret_cast<const uint8_t*>(r.data.data()), r.data.size()});
    ThingType t;
    // Code 4 in the message is container, the attribute repeated here. The type is read directly
    // because the test needs it after the exception, which read() would not hand back.
    EXPECT_EQ(message([&] { t.unserialize(5, ThingCategoryItem, stream); }),
              "corrupt data (id: 5, category: 0, count: 255, lastAttr: 4)");
    EXPECT_TRUE(t.isContainer()); // what was read stays
    EXPECT_FALSE(t.isNull());
}

// Checks the cap of 4096 sprites at its edge, with a product too big for 32 bits and across two
// groups.
TEST_F(ThingTypes, SpriteCap)
{
    game(900);
    // 4 x 4 x 4 x 4 x 4 x 4 = 4096.
    const std::string group = R"({"width": 4, "height": 4, "layers": 4, "px": 4, "py": 4, "pz": 4)";
    Records r = write(R"({"version": 900, "records": [{"groups": [)" + group + "}]}]}");
    // Exactly 4096 is still allowed; the limit is exceeded from 4097 on.
    EXPECT_EQ(read(r)[0]->getSprites().size(), 4096u);

    // Two phases double the product to 8192. "count": 0 writes no ids, so the cap has to be
    // checked on the header: a reader that went for the ids first would answer "read failed"
    // instead.
    r = write(R"({"version": 900, "records": [{"groups": [)" + group + R"(, "phases": 2, "count": 0}]}]})");
    FileStream stream("x", {reinterpret_cast<const uint8_t*>(r.data.data()), r.data.size()});
    ThingType t;
    EXPECT_EQ(message([&] { t.unserialize(1, ThingCategoryItem, stream); }), "a thing type has more than 4096 sprites");

    // Seven factors of 255 pass 2^32; in 32 bits they would wrap under the cap.
    r = write(R"({"version": 900, "records": [{"groups": [{"width": 255, "height": 255, "layers": 255, "px": 255,
        "py": 255, "pz": 255, "phases": 255, "count": 0}]}]})");
    FileStream huge("x", {reinterpret_cast<const uint8_t*>(r.data.data()), r.data.size()});
    ThingType h;
    EXPECT_EQ(message([&] { h.unserialize(1, ThingCategoryItem, huge); }), "a thing type has more than 4096 sprites");

    // 4097 over two creature groups: the first group's sprites stay.
    game(900, {assets::FeatureFrameGroups});
    // The second group is 1 x 1 with one phase and adds one sprite, 4096 + 1 = 4097. Neither group
    // passes the cap alone, so the check has to include the ids already held.
    r = write(R"({"version": 900, "features": [71], "records": [{"category": 1, "groups": [)" + group
              + R"(}, {"type": 1, "count": 0}]}]})");
    FileStream two("x", {reinterpret_cast<const uint8_t*>(r.data.data()), r.data.size()});
    ThingType c;
    EXPECT_EQ(message([&] { c.unserialize(1, ThingCategoryCreature, two); }), "a thing type has more than 4096 sprites");
    // The second group is refused before it changes the list, so the ids of the first are still
    // complete.
    EXPECT_EQ(c.getSprites().size(), 4096u);
}

// Frame groups of a creature may differ in size, while the type has one size for all of them. Ids
// of a smaller group are moved to their place in the larger grid and the free tiles get id 0.
TEST_F(ThingTypes, CombiningGroupsOfDifferentSizes)
{
    game(900, {assets::FeatureFrameGroups});
    // 2 x 2 with two phases, then 1 x 1 with two phases.
    Records r = write(R"({"version": 900, "features": [71], "records": [{"category": 1, "groups": [
        {"width": 2, "height": 2, "phases": 2, "first": 1}, {"type": 1, "phases": 2, "first": 50}]}]})");
    ThingTypePtr t = read(r, ThingCategoryCreature)[0];
    EXPECT_EQ(t->getSize(), Size(2, 2));
    // The first group fills 2 x 2 tiles in two phases, ids 1 to 8. In the second each phase has
    // one id for four tiles, so 50 and 51 are each followed by three zeros.
    EXPECT_EQ(t->getSprites(), (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 7, 8, 50, 0, 0, 0, 51, 0, 0, 0}));

    // A 2 x 1 group in a 2 x 2 type keeps its two ids on the top row.
    r = write(R"({"version": 900, "features": [71], "records": [{"category": 1, "groups": [
        {"width": 2, "height": 2, "first": 1}, {"type": 1, "width": 2, "height": 1, "first": 20}]}]})");
    t = read(r, ThingCategoryCreature)[0];
    EXPECT_EQ(t->getSprites(), (std::vector<uint32_t>{1, 2, 3, 4, 20, 21, 0, 0}));
    const auto& s = t->getSprites();
    // Phase 1 starts after the four tiles of phase 0, so tile (0, 0) is index 4 with id 20 and
    // tile (1, 0) index 5 with id 21. The lower row at 6 and 7 is empty.
    EXPECT_EQ(s[t->getSpriteIndex(0, 0, 0, 0, 0, 0, 1)], 20u);
    EXPECT_EQ(s[t->getSpriteIndex(1, 0, 0, 0, 0, 0, 1)], 21u);
    EXPECT_EQ(s[t->getSpriteIndex(0, 1, 0, 0, 0, 0, 1)], 0u);
    EXPECT_EQ(s[t->getSpriteIndex(1, 1, 0, 0, 0, 0, 0)], 4u);
    // The height of 2 comes from the first group and is not lowered by the second, which is one
    // tile high.
    EXPECT_TRUE(t->isTall());
}

// Cuts a record that has attributes, a string, frame groups and timing after each of its bytes but
// the last. Every cut must end in an exception and never in a type that looks complete.
TEST_F(ThingTypes, RecordCutAnywhereFailsWithReadFailed)
{
    game(1100, {assets::FeatureIdleAnimations, assets::FeatureFrameGroups});
    const Records r = write(R"({"version": 1100, "features": [59, 71], "records": [{"category": 1,
        "attrs": [["ground", 5], ["market", 1, 2, 3, "name", 4, 5], ["light", 3, 4]], "groups": [
        {"width": 2, "height": 1, "exact": 64, "phases": 2}, {"type": 1, "phases": 1}]}]})");
    // The stream is given only the first cut bytes, beginning with none at all.
    for (size_t cut = 0; cut < r.data.size(); ++cut) {
        FileStream stream("x", {reinterpret_cast<const uint8_t*>(r.data.data()), cut});
        ThingType t;
        const std::string text = message([&] { t.unserialize(7, ThingCategoryCreature, stream); });
        // "read failed", or the string reader's "Read failed".
        EXPECT_NE(text.find("ead failed"), std::string::npos) << cut << ": " << text;
        // The id and the null state are settled before the first byte is read, so they hold even
        // for the empty stream.
        EXPECT_FALSE(t.isNull());
        EXPECT_EQ(t.getId(), 7);
        // The ground code takes one byte and its speed two, so the speed is complete once three
        // bytes are there.
        if (cut >= 3) {
            EXPECT_EQ(t.getGroundSpeed(), 5) << cut;
        }
    }
    // The uncut record must read without an exception; otherwise the failures above could have
    // come from the record and not from the cuts.
    FileStream whole("x", {reinterpret_cast<const uint8_t*>(r.data.data()), r.data.size()});
    ThingType t;
    t.unserialize(7, ThingCategoryCreature, whole);
    // The exact size belongs to the first group. The second is 1 x 1 and has none, and must not
    // clear it.
    EXPECT_EQ(t.getRealSize(), 64);
    EXPECT_EQ(t.getMarketData().name, "name");
}

// getSpriteIndex maps every argument combination one-to-one onto the ids.
TEST_F(ThingTypes, SpriteIndexIsOneToOne)
{
    game(900);
    struct Shape { int w, h, layers, px, py, pz, phases; };
    std::vector<Shape> shapes;
    // Makes 2 * 3 * 2 * 2 = 24 shapes. p is 1 or 3 and the second pattern 4 - p, so exactly one of
    // the two is 3; the remainders keep the third pattern and the phases between 1 and 3.
    for (int w = 1; w <= 2; ++w)
        for (int h = 1; h <= 3; ++h)
            for (int l = 1; l <= 2; ++l)
                for (int p = 1; p <= 3; p += 2)
                    shapes.push_back({w, h, l, p, 4 - p, (w + h) % 3 + 1, (l + h) % 3 + 1});
    std::string desc = R"({"version": 900, "records": [)";
    for (size_t i = 0; i < shapes.size(); ++i) {
        const Shape& s = shapes[i];
        desc += std::string(i ? "," : "") + "{\"groups\": [{\"width\": " + std::to_string(s.w) + ", \"height\": "
                + std::to_string(s.h) + ", \"layers\": " + std::to_string(s.layers) + ", \"px\": "
                + std::to_string(s.px) + ", \"py\": " + std::to_string(s.py) + ", \"pz\": " + std::to_string(s.pz)
                + ", \"phases\": " + std::to_string(s.phases) + "}]}";
    }
    const auto types = read(write(desc + "]}"));
    for (size_t i = 0; i < shapes.size(); ++i) {
        const Shape& s = shapes[i];
        const ThingType& t = *types[i];
        // Sets drop repeated values, so two argument combinations that share an index leave the
        // set smaller than the number of calls.
        std::set<int> tiles, frames;
        size_t calls = 0;
        for (int f = 0; f < s.phases; ++f)
            for (int z = 0; z < s.pz; ++z)
                for (int y = 0; y < s.py; ++y)
                    for (int x = 0; x < s.px; ++x)
                        for (int l = 0; l < s.layers; ++l) {
                            // With -1 for both tile coordinates the index counts whole frames
                            // instead of tiles, which is why it is called once per layer and not
                            // once per tile.
                            frames.insert(t.getSpriteIndex(-1, -1, l, x, y, z, f));
                            for (int h = 0; h < s.h; ++h)
                                for (int w = 0; w < s.w; ++w, ++calls)
                                    tiles.insert(t.getSpriteIndex(w, h, l, x, y, z, f));
                        }
        const size_t count = t.getSprites().size();
        // As many calls as sprites, as many different results as calls, the smallest 0 and the
        // largest count - 1: together these leave no id unreached and none reached twice.
        ASSERT_EQ(calls, count) << i;
        EXPECT_EQ(tiles.size(), count) << i;
        EXPECT_EQ(*tiles.begin(), 0);
        EXPECT_EQ(*tiles.rbegin(), int(count) - 1);
        // With 2 x 3 tiles, 2 layers, patterns 3, 1 and 3, and 3 phases there are 324 sprites and
        // 324 / 6 = 54 frames.
        EXPECT_EQ(frames.size(), count / (s.w * s.h)) << i;
        EXPECT_EQ(*frames.rbegin(), int(frames.size()) - 1);
        // The phase wraps at the phase count.
        EXPECT_EQ(t.getSpriteIndex(0, 0, 0, 0, 0, 0, s.phases), t.getSpriteIndex(0, 0, 0, 0, 0, 0, 0));
    }
}

// A markup document changes a type that has already been read. Keys it knows replace values, and
// an unknown key such as "other" is passed over.
TEST_F(ThingTypes, MarkupOverrides)
{
    game(900);
    // The name given to parse() is what an error later reports as its source.
    const auto parse = [](const std::string& text) {
        std::istringstream in(text);
        return QVMLDocument::parse(in, "things.qvml");
    };
    const ThingTypePtr t = read(write(R"({"version": 900, "records": [{"attrs": [["fullGround"]]}]})"))[0];
    t->unserializeQvml(parse("opacity: 0.5\nimage: /images/x.png\nfull-ground: false\nother: 3\n"));
    EXPECT_FLOAT_EQ(t->getOpacity(), 0.5f);
    EXPECT_EQ(t->getCustomImage(), "/images/x.png");
    // The record had set this flag, so a markup value of false has to clear the bit and not merely
    // leave it unset.
    EXPECT_FALSE(t->isFullGround());
    t->unserializeQvml(parse("full-ground: true\n"));
    EXPECT_TRUE(t->isFullGround());

    const auto bad = parse("opacity: half\n");
    std::string want;
    // The expected text is taken from the conversion itself, so the test demands that the override
    // passes the same error on without depending on its wording.
    try {
        bad->children()[0]->value<float>();
    } catch (const QVMLException& e) {
        want = e.what();
    }
    // If the conversion had not thrown, there would be nothing to compare with, and the next check
    // would mean nothing.
    ASSERT_FALSE(want.empty());
    EXPECT_EQ(message([&] { t->unserializeQvml(bad); }), want);
    EXPECT_NE(want.find("things.qvml"), std::string::npos) << want;
}

// Gathers values that do not come from the attributes: prices tied to an id, the mean of shop
// prices, the pathable switch and the height test against the sprite size.
TEST_F(ThingTypes, MeanPricePathableAndTall)
{
    game(900);
    standInGameInfo().setSpriteSize(32);
    const Records r = write(R"({"version": 900, "records": [{}, {}, {"groups": [{"width": 2, "height": 1, "exact": 33}]}]})");
    FileStream in("things.dat", {reinterpret_cast<const uint8_t*>(r.data.data()), r.data.size()});
    // The records carry no price. These three ids have a fixed one, so the same bytes read under a
    // different id give a different result.
    const std::pair<uint16_t, int64_t> fixed[] = {{3043, 10000}, {3031, 1}, {3035, 100}};
    for (const auto& [id, price] : fixed) {
        ThingType t;
        // A new stream for each id, limited to the first record, because reading moves the
        // position.
        FileStream one("x", {reinterpret_cast<const uint8_t*>(r.data.data()), r.ends[0]});
        t.unserialize(id, ThingCategoryItem, one);
        EXPECT_EQ(t.getMeanPrice(), price) << id;
    }
    // An empty list gives 0 instead of a division by zero.
    EXPECT_EQ(meanBuyPrice({}), 0);
    const auto buying = [](std::initializer_list<uint32_t> prices) {
        std::vector<NPCData> entries;
        for (uint32_t p : prices)
            entries.emplace_back().buyPrice = p;
        return entries;
    };
    // The mean is rounded down: (10 + 25) / 2 = 17.5 gives 17.
    EXPECT_EQ(meanBuyPrice(buying({10, 25})), 17);
    EXPECT_EQ(meanBuyPrice(buying({4000000000u, 4000000000u})), 4000000000); // a 32-bit sum would wrap

    const auto types = read(r);
    EXPECT_EQ(types[0]->getMeanPrice(), 0);
    // Switches the flag on a type that is already loaded, in both directions; the sense is
    // inverted, as the flag means not pathable.
    types[0]->setPathable(false);
    EXPECT_TRUE(types[0]->isNotPathable());
    types[0]->setPathable(true);
    EXPECT_FALSE(types[0]->isNotPathable());
    // The type is one tile high, so it is not tall by tiles. With true the exact size is measured
    // against the sprite size instead.
    EXPECT_FALSE(types[2]->isTall());
    EXPECT_TRUE(types[2]->isTall(true)); // 33 pixels above a sprite size of 32
    // The sprite size is looked up at the time of the call, so the same type stops being tall once
    // sprites have 64 pixels.
    standInGameInfo().setSpriteSize(64);
    EXPECT_FALSE(types[2]->isTall(true));
}

// Every field a record sets, for comparing two reads of it.
void expectSameType(const ThingType& t, const ThingType& m)
{
    // The checks are not fatal, so a single run reports every field that differs. They also hold
    // for types whose read failed half way, where both must have stopped with the same fields set.
    EXPECT_EQ(t.getFlags(), m.getFlags());
    EXPECT_EQ(t.getGroundSpeed(), m.getGroundSpeed());
    EXPECT_EQ(t.getMaxTextLength(), m.getMaxTextLength());
    EXPECT_EQ(t.getDefaultAction(), m.getDefaultAction());
    EXPECT_EQ(t.getMarketData().name, m.getMarketData().name);
    EXPECT_EQ(t.getMarketData().requiredLevel, m.getMarketData().requiredLevel);
    EXPECT_EQ(t.getLight().intensity, m.getLight().intensity);
    EXPECT_EQ(t.getLight().color, m.getLight().color);
    EXPECT_EQ(t.getDisplacement(), m.getDisplacement());
    EXPECT_EQ(t.getElevation(), m.getElevation());
    EXPECT_EQ(t.getMinimapColor(), m.getMinimapColor());
    EXPECT_EQ(t.getLensHelp(), m.getLensHelp());
    EXPECT_EQ(t.getClothSlot(), m.getClothSlot());
    EXPECT_EQ(t.getSize(), m.getSize());
    EXPECT_EQ(t.getRealSize(), m.getRealSize());
    EXPECT_EQ(t.getLayers(), m.getLayers());
    EXPECT_EQ(t.getNumPatternX(), m.getNumPatternX());
    EXPECT_EQ(t.getNumPatternY(), m.getNumPatternY());
    EXPECT_EQ(t.getNumPatternZ(), m.getNumPatternZ());
    EXPECT_EQ(t.getTotalAnimationPhases(), m.getTotalAnimationPhases());
    EXPECT_EQ(t.getAnimationPhases(), m.getAnimationPhases());
    EXPECT_EQ(t.getIdleAnimationPhases(), m.getIdleAnimationPhases());
    // Compares the ids themselves, while for the texture entries below their number is enough.
    EXPECT_EQ(t.getSprites(), m.getSprites());
    EXPECT_EQ(t.getTextureData().size(), m.getTextureData().size());
}

// A stream reading its file (not held in memory) is read field by field; a
// stream in memory reads most records whole. Both give the same types and
// record ends, for each version range and feature set, for records of the
// common shape and for those that leave it (payloads of variable length,
// timed phases, creatures with frame groups).
TEST_F(ThingTypes, StreamReadingItsFileGivesTheSameTypes)
{
    // The first record has payloads of fixed length and 576 ids starting at 60000, which still fit
    // into 16 bits up to 60575. The later ones add a string, several phases and all attributes of
    // the version.
    const std::string common = R"(
        {"attrs": [["ground", 7], ["light", 3, 4], ["displacement", 65533, 5], ["elevation", 9],
                   ["minimapColor", 12], ["pickupable"]], "groups": [{"width": 2, "height": 2, "exact": 64,
                   "px": 4, "py": 2, "pz": 3, "layers": 2, "phases": 3, "first": 60000}]},
        {"attrs": [["lensHelp", 1100], ["cloth", 8], ["stackable"]]},
        {"groups": [{"px": 3, "first": 70}]},
        {"attrs": [["writable", 80], ["ground", 3]]},
        {"attrs": [["market", 1, 2, 3, "ware", 4, 5]], "groups": [{"phases": 2}]},
        {"all": true})";
    // The settings for one pair of reads; the records must be valid for the version, features and
    // category given with them.
    struct Case
    {
        uint16_t version;
        std::vector<uint8_t> features;
        ThingCategory category;
        std::string records;
    };
    const std::vector<Case> cases = {
        {1098, {}, ThingCategoryItem, common},
        {1100, {assets::FeatureSpritesU32, assets::FeatureNegativeOffset}, ThingCategoryItem, common},
        {1100, {assets::FeatureIdleAnimations}, ThingCategoryItem, common},
        {860, {}, ThingCategoryItem, common},
        {780, {}, ThingCategoryEffect, common},
        {750, {}, ThingCategoryMissile, common},
        {1100, {assets::FeatureSpritesU32, assets::FeatureIdleAnimations, assets::FeatureFrameGroups,
                assets::FeatureNegativeOffset}, ThingCategoryCreature, R"(
            {"category": 1, "attrs": [["ground", 7], ["market", 1, 2, 3, "ware", 4, 5], ["light", 3, 4],
                                      ["displacement", -3, 5]], "groups": [{"px": 2, "first": 70000}]},
            {"category": 1, "groups": [{"type": 0, "phases": 2, "anim": {"durations": [[10, 20], [30, 40]]}},
                                       {"type": 1, "width": 2, "height": 2, "exact": 64, "phases": 3, "first": 9}]})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("version " + std::to_string(c.version) + ", category " + std::to_string(int(c.category)));
        standInGameInfo().reset();
        game(c.version, c.features);
        std::string features;
        // The generator gets the same feature numbers as the game info, since both sides must
        // agree on the layout.
        for (uint8_t f : c.features)
            features += (features.empty() ? "" : ", ") + std::to_string(f);
        const Records r = write(R"({"version": )" + std::to_string(c.version) + R"(, "features": [)" + features
                                + R"(], "records": [)" + c.records + "]}");
        const auto fromMemory = read(r, c.category);
        // write() has just replaced the file, so it has to be opened again in each pass.
        const FileStreamPtr file = g_resources.openFile("/things.dat");
        // If the file were held in memory, both reads would take the same path and their agreement
        // would prove nothing.
        ASSERT_FALSE(file->isInMemory());
        for (size_t i = 0; i < r.ends.size(); ++i) {
            SCOPED_TRACE("record " + std::to_string(i));
            ThingType t;
            // Uses the id read() gave the same record, because some results, such as the mean
            // price, depend on it.
            t.unserialize(uint16_t(100 + i), c.category, *file);
            EXPECT_EQ(file->tell(), r.ends[i]);
            expectSameType(t, *fromMemory[i]);
        }
    }

    // What the writer put there, read from memory.
    standInGameInfo().reset();
    // The comparison above shows that both ways agree, not that they are right; a mistake common
    // to both would pass. The values are therefore checked once against the description.
    game(1100, {assets::FeatureSpritesU32, assets::FeatureNegativeOffset});
    const Records r = write(R"({"version": 1100, "features": [18, 116], "records": [)" + common + "]}");
    const auto types = read(r);
    const ThingType& first = *types[0];
    EXPECT_EQ(first.getFlags(), bitsOf({"ground", "light", "displacement", "elevation", "minimapColor", "pickupable"}));
    EXPECT_EQ(first.getGroundSpeed(), 7);
    EXPECT_EQ(first.getLight().intensity, 3);
    EXPECT_EQ(first.getLight().color, 4);
    // The record was written with 65533, which is -3 when the offset is read as signed 16 bits.
    EXPECT_EQ(first.getDisplacement(), Point(-3, 5));
    EXPECT_EQ(first.getElevation(), 9);
    EXPECT_EQ(first.getMinimapColor(), 12);
    EXPECT_EQ(first.getSize(), Size(2, 2));
    EXPECT_EQ(first.getRealSize(), 64);
    EXPECT_EQ(first.getLayers(), 2);
    EXPECT_EQ(first.getNumPatternX(), 4);
    EXPECT_EQ(first.getNumPatternY(), 2);
    EXPECT_EQ(first.getNumPatternZ(), 3);
    EXPECT_EQ(first.getTotalAnimationPhases(), 3);
    // Width, height, patterns, layers and phases multiply to 576, so the last index is 575 and its
    // id 60000 + 575.
    ASSERT_EQ(first.getSprites().size(), 4u * 2 * 4 * 2 * 3 * 3);
    EXPECT_EQ(first.getSprites()[0], 60000u);
    EXPECT_EQ(first.getSprites()[575], 60575u);
    // One byte of the value is kept: 1100 - 4 * 256 = 76.
    EXPECT_EQ(types[1]->getLensHelp(), 1100 % 256);
    EXPECT_EQ(types[1]->getClothSlot(), 8);
    EXPECT_EQ(types[2]->getSprites(), (std::vector<uint32_t>{70, 71, 72}));
    // In this record writable comes before ground, so the payloads must be matched by code and not
    // by an assumed order.
    EXPECT_EQ(types[3]->getMaxTextLength(), 80);
    EXPECT_EQ(types[3]->getGroundSpeed(), 3);
    EXPECT_EQ(types[4]->getMarketData().name, "ware");
    EXPECT_EQ(types[4]->getMarketData().requiredLevel, 5);
    EXPECT_EQ(types[4]->getTotalAnimationPhases(), 2);
}

// Random records, most of them well formed (attribute codes with what may
// be their payloads, a header of small counts and as many ids), some with a
// byte changed, the file cut at random, read from memory and from the file:
// the same types, the same position after each record, a failure at the
// same record.
TEST_F(ThingTypes, RandomRecordsReadTheSameFromMemoryAndFromTheFile)
{
    // A version with its features: 32-bit ids and timing in the second entry, one-byte differences
    // in the header below 755 in the last.
    struct Format
    {
        uint16_t version;
        std::vector<uint8_t> features;
    };
    const std::vector<Format> formats = {
        {1098, {}},
        {1100, {assets::FeatureSpritesU32, assets::FeatureNegativeOffset, assets::FeatureIdleAnimations}},
        {860, {}},
        {750, {}},
    };
    // A fixed seed gives the same numbers in each run, so the round and record named in a failure
    // can be reproduced.
    std::mt19937 random(7);
    // A number from 0 to n - 1; n must not be 0.
    const auto below = [&](uint32_t n) { return uint32_t(random() % n); };
    const auto record = [&](const Format& format) {
        std::string out;
        // Up to four attributes, each a code from 0 to 45 followed by up to four bytes from 0 to
        // 3. The length need not suit the code: bytes left over are then read as attribute codes
        // themselves, and missing ones are taken from what follows.
        for (uint32_t a = below(5); a > 0; --a) {
            out += char(below(46));
            for (uint32_t k = below(5); k > 0; --k)
                out += char(below(4));
        }
        out += char(0xFF);
        const uint8_t w = uint8_t(1 + below(2)), h = uint8_t(1 + below(2));
        out += {char(w), char(h)};
        // The exact size stands in the file only when the group is larger than one tile. Writing
        // it for 1 x 1 would shift the rest of the header by a byte.
        if (w > 1 || h > 1)
            out += char(32 * (1 + below(2)));
        const uint8_t layers = uint8_t(1 + below(2)), px = uint8_t(1 + below(4)), py = uint8_t(1 + below(2));
        // Below 755 the file has no third pattern, so it counts as 1 in the product and is left
        // out of the bytes.
        const uint8_t pz = format.version >= 755 ? uint8_t(1 + below(2)) : 1;
        const uint8_t phases = uint8_t(1 + below(3));
        out += {char(layers), char(px), char(py)};
        if (format.version >= 755)
            out += char(pz);
        out += char(phases);
        const bool u32 = std::count(format.features.begin(), format.features.end(), assets::FeatureSpritesU32);
        const bool timed = std::count(format.features.begin(), format.features.end(), assets::FeatureIdleAnimations);
        // One id per sprite, of four or two bytes. With timing and more than one phase, 6 bytes
        // and then a 4-byte minimum and maximum per phase are added.
        size_t tail = size_t(w) * h * layers * px * py * pz * phases * (u32 ? 4 : 2);
        if (phases > 1 && timed)
            tail += 6 + 8 * size_t(phases);
        // The tail needs only the right length; random bytes serve both as timing and as ids.
        for (size_t i = 0; i < tail; ++i)
            out += char(random());
        return out;
    };
    // From here on read names this counter and hides the fixture's function of that name, so the
    // loop below calls unserialize() itself.
    size_t read = 0, multiSprite = 0;
    for (int round = 0; round < 200; ++round) {
        // The formats take turns, so each of the four is used in 50 of the 200 rounds.
        const Format& format = formats[size_t(round) % formats.size()];
        SCOPED_TRACE("round " + std::to_string(round) + ", version " + std::to_string(format.version));
        standInGameInfo().reset();
        game(format.version, format.features);
        std::string bytes;
        for (int i = 0; i < 12; ++i)
            bytes += record(format);
        // In about one round in four a byte is replaced, which may turn a header, a count or a
        // code into something the reader has to refuse.
        if (below(4) == 0)
            bytes[below(uint32_t(bytes.size()))] = char(random());
        // Cuts off less than a fifth of the file. Twelve records of at least 9 bytes make 108 or
        // more, so the bound passed to below() is never 0.
        bytes.resize(bytes.size() - below(uint32_t(bytes.size() / 5)));
        // Both streams get the bytes after the change and the cut; otherwise they would not be
        // reading the same data.
        dvtest::writeFile(dir.dir() / "things.dat", bytes);
        FileStream memory("things.dat", std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
        const FileStreamPtr file = g_resources.openFile("/things.dat");
        ASSERT_FALSE(file->isInMemory());
        // The loop has no bound of its own. It ends at the first failed read or when a record ends
        // exactly at the end of the data.
        for (uint16_t id = 100;; ++id) {
            SCOPED_TRACE("record " + std::to_string(id));
            ThingType m, t;
            const std::string fromMemory = message([&] { m.unserialize(id, ThingCategoryItem, memory); });
            const std::string fromFile = message([&] { t.unserialize(id, ThingCategoryItem, *file); });
            // Only success or failure is compared, not the wording. A mismatch ends the test,
            // because the two streams would no longer be at the same record.
            ASSERT_EQ(fromMemory == "no exception", fromFile == "no exception") << fromMemory << " / " << fromFile;
            // Done before the failure is acted on, so the fields kept from a broken record are
            // compared too.
            expectSameType(t, m);
            // A failed read leaves a file's position where its reads got to.
            if (fromMemory != "no exception")
                break;
            // Equal positions are required before going on, so that each record starts from the
            // same byte in both streams.
            ASSERT_EQ(memory.tell(), file->tell());
            ++read;
            multiSprite += m.getSprites().size() > 1;
            if (memory.tell() == bytes.size())
                break;
        }
    }
    // The records mostly read whole, many with several sprites.
    EXPECT_GT(read, 600u) << multiSprite;
    EXPECT_GT(multiSprite, 500u);
}

// A cut stream stops at the first field that does not fit: the fields before
// it stay read, the stream is left at that field's start, and the error is
// the stream's.
TEST_F(ThingTypes, CutStreamStopsAtTheFieldThatDoesNotFit)
{
    // Market code, 8 bytes, "name", 4 bytes, the end byte, 7 group bytes, then
    // four ids from 11.
    const std::string desc = R"("records": [{"attrs": [["market", 1, 2, 3, "name", 4, 5]],
        "groups": [{"px": 4, "first": 11}]}]})";
    // Where to cut relative to the first sprite id, and what the type and the stream must show
    // afterwards.
    struct Case
    {
        const char* name;
        bool wide;
        int cutFromIds; // bytes after the first id's start; negative: before it
        size_t leftAt;  // bytes after the first id's start (or the record's start when cut before)
        std::vector<uint32_t> sprites;
        const char* error;
    };
    // In "half-second-id" 3 bytes hold one 2-byte id and half of the next, so the first is kept
    // and the stream goes back to 2. In "wide-inside-second" 6 bytes hold one 4-byte id, and it
    // goes back to 4.
    const Case cases[] = {
        {"at-ids", false, 0, 0, {0, 0, 0, 0}, "read failed"},
        {"half-second-id", false, 3, 2, {11, 0, 0, 0}, "read failed"},
        {"last-byte", false, 7, 6, {11, 12, 13, 0}, "read failed"},
        {"wide-inside-second", true, 6, 4, {11, 0, 0, 0}, "read failed"},
        {"wide-last-byte", true, 15, 12, {11, 12, 13, 0}, "read failed"},
        // Inside "name": back at the string's length field, 7 bytes in.
        {"inside-name", false, -14, 7, {}, "[FileStream::getString] - Read failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        standInGameInfo().reset();
        game(1098);
        // The feature is set from the row in both directions and must match the list given to the
        // generator in the next statement.
        standInGameInfo().setFeature(assets::FeatureSpritesU32, c.wide);
        const Records r = write(std::string(R"({"version": 1098, "features": )") + (c.wide ? "[18], " : "[], ") + desc);
        // The record ends with its four ids, so going back by their total length finds the first,
        // whatever the width.
        const size_t idsAt = r.ends[0] - 4 * (c.wide ? 4 : 2);
        // 1 + 8 + 4 + 4 for the market attribute, 1 for the end byte and 7 for the group make 25.
        // The offsets in the table depend on this.
        ASSERT_EQ(idsAt, 25u);
        // The sum is formed in signed numbers because the offset may be negative: "inside-name"
        // gives 25 - 14 = 11, which leaves two letters of the name.
        const size_t cut = size_t(int(idsAt) + c.cutFromIds);
        FileStream stream("x", {reinterpret_cast<const uint8_t*>(r.data.data()), cut});
        ThingType t;
        // The stream puts its own name in front of the error, so the text tells which file was cut
        // short.
        EXPECT_EQ(message([&] { t.unserialize(5, ThingCategoryItem, stream); }), std::string("in file 'x': ") + c.error);
        EXPECT_EQ(stream.tell(), c.cutFromIds < 0 ? c.leftAt : idsAt + c.leftAt);
        // The list gets its full length of zeros before the ids are read, so ids that did not fit
        // show as 0. Cut in the name, the header is never reached and the list stays empty.
        EXPECT_EQ(t.getSprites(), c.sprites);
        // Stands before the name in the record and is therefore kept in all cases, while the name
        // is stored complete or not at all.
        EXPECT_EQ(t.getMarketData().tradeAs, 2);
        EXPECT_EQ(t.getMarketData().name, c.cutFromIds < 0 ? "" : "name");
    }

    // Inside a phase's timing (the end byte, 7 group bytes, 6 timing bytes,
    // then min and max of each phase): left at the maximum that was cut.
    standInGameInfo().reset();
    game(1098, {assets::FeatureIdleAnimations});
    const Records r = write(R"({"version": 1098, "features": [59], "records": [{"groups": [{"phases": 2,
        "anim": {"durations": [[10, 20], [30, 40]]}}]}]})");
    // The end byte, the group header, the timing head, 8 bytes for each of two phases and two ids:
    // 34 bytes. This confirms the layout the cut below relies on.
    ASSERT_EQ(r.ends[0], 1u + 7 + 6 + 16 + 2 * 2);
    // The timing head ends at byte 14 and the first minimum at 18, so 20 bytes hold half of the
    // first maximum and the stream goes back to 18.
    FileStream stream("x", {reinterpret_cast<const uint8_t*>(r.data.data()), 20});
    ThingType t;
    EXPECT_EQ(message([&] { t.unserialize(5, ThingCategoryItem, stream); }), "in file 'x': read failed");
    EXPECT_EQ(stream.tell(), 18u);
    // An animator whose timing could not be read in full is not attached, while the phase count
    // from the header before it stays.
    EXPECT_FALSE(t.getIdleAnimator());
    EXPECT_EQ(t.getTotalAnimationPhases(), 2);
}


// A typical record (attributes of fixed payloads, one group without timing)
// cut after each of its bytes: every field that fits is kept, the first that
// does not is where the stream stays, and the error is the stream's.
TEST_F(ThingTypes, TypicalRecordCutAfterEachByteKeepsTheFieldsThatFit)
{
    game(1098);
    const Records r = write(R"({"version": 1098, "records": [{"attrs": [["ground", 7], ["light", 3, 4],
        ["displacement", 5, 6], ["elevation", 9]], "groups": [{"width": 2, "height": 2, "exact": 64, "px": 2,
        "first": 11}]}]})");
    // 2 x 2 tiles with two patterns need eight ids, counted up from 11.
    const std::vector<uint32_t> ids = {11, 12, 13, 14, 15, 16, 17, 18};
    // Each field in the order the stream reads it: its length, and whether
    // the type shows it (the end byte shows nowhere, the width only with the
    // height).
    struct Field
    {
        // Used to name the field when a check fails.
        const char* name;
        size_t length;
        // Tells from the finished type whether the field was read. It is empty for fields that
        // cannot be seen from outside, and the loop then checks nothing but the position for them.
        std::function<bool(const ThingType&)> shown;
    };
    // The values looked for differ from those of a new type, so a field that was not read cannot
    // seem to be present. The order and the lengths must be those of the record, since the offsets
    // are summed from them.
    const std::vector<Field> fields = {
        {"ground code", 1, [](const ThingType& t) { return t.isGround(); }},
        {"speed", 2, [](const ThingType& t) { return t.getGroundSpeed() == 7; }},
        {"light code", 1, [](const ThingType& t) { return t.hasLight(); }},
        {"intensity", 2, [](const ThingType& t) { return t.getLight().intensity == 3; }},
        {"color", 2, [](const ThingType& t) { return t.getLight().color == 4; }},
        {"displacement code", 1, [](const ThingType& t) { return t.hasDisplacement(); }},
        {"x", 2, [](const ThingType& t) { return t.getDisplacementX() == 5; }},
        {"y", 2, [](const ThingType& t) { return t.getDisplacementY() == 6; }},
        {"elevation code", 1, [](const ThingType& t) { return t.hasElevation(); }},
        {"elevation", 2, [](const ThingType& t) { return t.getElevation() == 9; }},
        {"end", 1, nullptr},
        {"width", 1, nullptr},
        {"height", 1, [](const ThingType& t) { return t.getSize() == Size(2, 2); }},
        {"exact", 1, [](const ThingType& t) { return t.getRealSize() == 64; }},
        {"layers", 1, [](const ThingType& t) { return t.getLayers() == 1; }},
        {"px", 1, [](const ThingType& t) { return t.getNumPatternX() == 2; }},
        {"py", 1, [](const ThingType& t) { return t.getNumPatternY() == 1; }},
        {"pz", 1, [](const ThingType& t) { return t.getNumPatternZ() == 1; }},
        {"phases", 1, [](const ThingType& t) { return t.getTotalAnimationPhases() == 1; }},
    };
    // Adding up the lengths gives the start of the ids, 17 bytes of attributes and 8 of header.
    // The check that follows fails if the table and the written record drift apart.
    size_t idsAt = 0;
    for (const Field& f : fields)
        idsAt += f.length;
    ASSERT_EQ(r.ends[0], idsAt + 2 * ids.size());
    // The last pass takes the whole record, so success is checked by the same code as the cuts.
    for (size_t cut = 0; cut <= r.data.size(); ++cut) {
        SCOPED_TRACE(std::to_string(cut) + " bytes");
        FileStream stream("x", {reinterpret_cast<const uint8_t*>(r.data.data()), cut});
        ThingType t;
        const std::string error = message([&] { t.unserialize(5, ThingCategoryItem, stream); });
        // The expected position starts at the cut and is moved back when a field does not fit.
        size_t left = cut, at = 0;
        for (const Field& f : fields) {
            const bool fits = at + f.length <= cut;
            if (f.shown) {
                // Checks both directions: a field that fits must show, and one that was cut must
                // not.
                EXPECT_EQ(f.shown(t), fits) << f.name;
            }
            if (!fits)
                left = std::min(left, at);
            at += f.length;
        }
        // With the whole header the ids are sized; those that fit are read.
        std::vector<uint32_t> sprites;
        if (cut >= idsAt) {
            sprites.assign(ids.size(), 0);
            // An id counts when both of its bytes lie before the cut; the others stay at the 0 the
            // list was filled with.
            for (size_t i = 0; idsAt + 2 * (i + 1) <= cut && i < ids.size(); ++i)
                sprites[i] = ids[i];
            if (cut < r.data.size())
                left = idsAt + (cut - idsAt) / 2 * 2;
        }
        EXPECT_EQ(t.getSprites(), sprites);
        EXPECT_EQ(stream.tell(), left);
        EXPECT_EQ(error, cut == r.data.size() ? "no exception" : "in file 'x': read failed");
        // The texture entries are made as the last step, so there are none unless the whole record
        // was read.
        EXPECT_EQ(t.getTextureData().size(), cut == r.data.size() ? 1u : 0u);
    }
}

// A frame group's header cut after each of its bytes: the fields before the
// cut are kept, the stream is left at the field that did not fit. The last
// case has the whole header and nothing after it.
TEST_F(ThingTypes, CutFrameGroupHeaderKeepsTheFieldsBeforeTheCut)
{
    game(1098, {assets::FeatureFrameGroups});
    // The end byte and the group count, then type, 2 x 2, exact size 64, two
    // layers and patterns 3, 4, 5 over one phase.
    const Records r = write(R"({"version": 1098, "features": [71], "records": [{"category": 1, "groups": [
        {"type": 0, "width": 2, "height": 2, "exact": 64, "layers": 2, "px": 3, "py": 4, "pz": 5}]}]})");
    // The header begins after the end byte of the empty attribute list and the byte with the
    // number of groups.
    const size_t headerAt = 2;
    // Nine header bytes, then 2 * 2 * 2 * 3 * 4 * 5 = 480 ids of two bytes each.
    ASSERT_EQ(r.ends[0], headerAt + 9 + 2u * 2 * 2 * 3 * 4 * 5 * 2);
    struct Case
    {
        size_t kept; // header bytes before the cut
        Size size;
        int realSize, layers, px, py, pz, phases;
    };
    // With 2 bytes kept the type and the width were read, but the size still shows nothing; it
    // appears with the height at 3. From there each further byte adds one field.
    const Case cases[] = {
        {0, Size(), 0, 0, 0, 0, 0, 0},           {1, Size(), 0, 0, 0, 0, 0, 0},
        {2, Size(), 0, 0, 0, 0, 0, 0},           {3, Size(2, 2), 0, 0, 0, 0, 0, 0},
        {4, Size(2, 2), 64, 0, 0, 0, 0, 0},      {5, Size(2, 2), 64, 2, 0, 0, 0, 0},
        {6, Size(2, 2), 64, 2, 3, 0, 0, 0},      {7, Size(2, 2), 64, 2, 3, 4, 0, 0},
        {8, Size(2, 2), 64, 2, 3, 4, 5, 0},      {9, Size(2, 2), 64, 2, 3, 4, 5, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("kept " + std::to_string(c.kept));
        FileStream stream("x", {reinterpret_cast<const uint8_t*>(r.data.data()), headerAt + c.kept});
        ThingType t;
        EXPECT_EQ(message([&] { t.unserialize(5, ThingCategoryCreature, stream); }), "in file 'x': read failed");
        // Each header field is one byte long, so a cut never falls inside one and the stream
        // stands exactly at the cut.
        EXPECT_EQ(stream.tell(), headerAt + c.kept);
        EXPECT_EQ(t.getSize(), c.size);
        const std::pair<const char*, int> fields[] = {
            {"realSize", t.getRealSize()}, {"layers", t.getLayers()}, {"px", t.getNumPatternX()},
            {"py", t.getNumPatternY()},    {"pz", t.getNumPatternZ()}, {"phases", t.getTotalAnimationPhases()}};
        // In the same order as fields above, since the two are compared by index.
        const int expected[] = {c.realSize, c.layers, c.px, c.py, c.pz, c.phases};
        for (size_t i = 0; i < std::size(fields); ++i)
            EXPECT_EQ(fields[i].second, expected[i]) << fields[i].first;
        // With the whole header the ids are sized and none could be read.
        EXPECT_EQ(t.getSprites(), std::vector<uint32_t>(c.kept == 9 ? 480 : 0, 0));
    }
}

// Sprite ids keep a few ids inside the type and the rest on the heap; a
// std::vector given the same steps is the reference for every step.
TEST(SpriteIdsTest, StepsAcrossTheInlineLimitMatchAVector)
{
    // One change to the list. For a resize the count is the new length, for an append the number
    // of ids added, for an assignment the length of the new content.
    struct Step
    {
        enum { Resize, Append, Assign } op;
        size_t count;
        uint32_t value; // fill of a resize, first id of an append or assignment
    };
    // Taken from the class, so the runs still meet the boundary if the inline count changes.
    const size_t limit = SpriteIds::InlineCount;
    // The first run fills the list exactly to the limit, goes one past it and returns. The second
    // starts beyond it, shrinks to 2 and grows again; the third empties a long list and refills
    // it; the fourth crosses by assignment and by resize.
    const std::vector<std::vector<Step>> runs = {
        {{Step::Resize, 1, 0}, {Step::Append, limit - 1, 10}, {Step::Append, 1, 20}, {Step::Resize, limit, 9}},
        {{Step::Append, limit + 3, 1}, {Step::Resize, limit + 5, 7}, {Step::Resize, 2, 0}, {Step::Append, 3, 40}},
        {{Step::Assign, 4096, 100}, {Step::Resize, 0, 0}, {Step::Append, limit, 5}, {Step::Assign, 0, 0}},
        {{Step::Resize, limit, 3}, {Step::Assign, limit + 1, 60}, {Step::Assign, 1, 70}, {Step::Resize, limit + 1, 8}},
    };
    for (size_t run = 0; run < runs.size(); ++run) {
        SpriteIds ids;
        std::vector<uint32_t> model;
        for (size_t i = 0; i < runs[run].size(); ++i) {
            const Step& step = runs[run][i];
            // Consecutive ids from the step's value, so an id that is lost, repeated or moved
            // shows up. A resize uses the value itself for all new places.
            std::vector<uint32_t> given(step.count);
            for (size_t k = 0; k < step.count; ++k)
                given[k] = step.value + uint32_t(k);
            switch (step.op) {
                case Step::Resize: ids.resize(step.count, step.value); model.resize(step.count, step.value); break;
                case Step::Append:
                    ids.append(given.data(), given.size());
                    model.insert(model.end(), given.begin(), given.end());
                    break;
                case Step::Assign: ids = given; model = given; break;
            }
            SCOPED_TRACE("run " + std::to_string(run) + ", step " + std::to_string(i));
            // The length is checked first and ends the test if it differs, because the later
            // comparisons walk over both lists.
            ASSERT_EQ(ids.size(), model.size());
            EXPECT_EQ(ids.empty(), model.empty());
            // Copies through the iterators, while the next check uses the class's own comparison
            // with a vector; the two can fail apart from each other.
            EXPECT_EQ(std::vector<uint32_t>(ids.begin(), ids.end()), model);
            EXPECT_EQ(ids, model);
        }
    }
}

// Goes through lists that differ in one id, then in length alone, and then not at all.
TEST(SpriteIdsTest, EqualityComparesLengthAndEveryId)
{
    const std::vector<uint32_t> five = {1, 2, 3, 4, 5};
    SpriteIds a, b;
    a = five;
    b = five;
    EXPECT_EQ(a, b);
    // Changes the last id, so a comparison that stops one short would still call the lists equal.
    b[4] = 6;
    EXPECT_FALSE(a == b);
    // Drops the changed id. What is left matches the start of the other list, so the length alone
    // makes them differ.
    b.resize(4);
    EXPECT_FALSE(a == b);
    EXPECT_FALSE(b == five);
    // Both lists have now been cut from five ids to four, and their removed ids were 5 and 6. They
    // must be equal, so nothing beyond the length may be compared.
    a.resize(4);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, (std::vector<uint32_t>{1, 2, 3, 4}));
}

} // namespace
