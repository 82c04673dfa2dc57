// Catalogue appearances written as protobuf text, encoded by protoc and read
// back by ThingType::unserializeAppearance: the flag table, frame groups into
// patterns and phases, the sprite cap and the flags-only form.
#include <gtest/gtest.h>

#include <functional>

#include "assetkit.h"
#include "assets/assetsgame.h"
#include "assets/proto/appearances.pb.h"
#include "assets/spriteappearances.h"
#include "assets/thingtype.h"
#include "base/core/dispatcher.h"
#include "base/log/logger.h"

namespace pb = pallirex::protobuf::appearances;

namespace {

// Fixture shared by the tests below. The member dir is built before SetUp runs and goes after
// TearDown, so the resource manager is up for the whole test.
class Appearances : public ::testing::Test
{
protected:
    // The game info and the sprite sheets are process-wide, so features, sprite sizes or sheets
    // left by an earlier test would change what an appearance parses to.
    void SetUp() override
    {
        standInGameInfo().reset();
        g_spriteAppearances.unload();
    }
    // The same reset again, so that tests of other fixtures in this process don't inherit the
    // features and sheets set here.
    void TearDown() override
    {
        standInGameInfo().reset();
        g_spriteAppearances.unload();
    }

    // The Appearances message protoc encodes from the text.
    pb::Appearances encode(const std::string& text)
    {
        // The same a.dat is written on each call. That works because the bytes are parsed into a
        // message before the function returns.
        assetkit::makeAssets({"encode", "appearances", dir.path("a.dat"), "-"}, text);
        pb::Appearances all;
        // EXPECT and not ASSERT, as ASSERT returns without a value and can't be used in a function
        // that returns a message. After a failed parse the caller still gets whatever was read.
        EXPECT_TRUE(all.ParseFromString(dvtest::readFile(dir.dir() / "a.dat")));
        return all;
    }

    // Parses the text as the body of one object with the given id and returns the resulting
    // ThingType. The message is local and gone on return; the reference stays good until the
    // fixture is destroyed.
    const ThingType& object(const std::string& text, uint16_t id = 7)
    {
        const pb::Appearances all = encode("object { id: " + std::to_string(id) + " " + text + " }");
        kept.push_back(std::make_shared<ThingType>());
        kept.back()->unserializeAppearance(id, ThingCategoryItem, all.object(0));
        return *kept.back();
    }

    // Owns the results of object(). When the vector grows it moves the pointers, not the things
    // they point to, so a reference from an earlier call survives later ones.
    std::vector<ThingTypePtr> kept;
    assetkit::Resources dir;
};

// The 64-bit one is needed: the tests go up to bit 52, and shifting a plain int by 32 or more is
// undefined.
uint64_t bit(int b) { return uint64_t(1) << b; }

// One row of the flag table. The word is compared for equality, so a stray extra bit fails the row
// just as a lacking one does.
struct FlagCase
{
    const char* flags;     // text of AppearanceFlags
    uint64_t bits;         // the attribute word it must give
    // May be left empty with {} when the flag carries no value to check.
    std::function<void(const ThingType&)> payload;
};

// Encodes the rows as objects of a single message and parses them back one at a time, so object i
// belongs to cases[i].
TEST_F(Appearances, FlagTable)
{
    // Some rows look odd but pin real behaviour. With clip and container the value counts, so
    // false gives no bit; with bottom and top being present is enough, so false still gives bits 2
    // and 3. Numbers wider than their field keep the low part: 70000 becomes 4464 as 16 bits, and
    // 264 becomes 8 as 8 bits. HOOK_TYPE_EAST gives bit 20 from either hook field. When both write
    // lengths are present, the write_once one, 40, is kept.
    const FlagCase cases[] = {
        {"bank { waypoints: 70000 }", bit(0), [](const ThingType& t) { EXPECT_EQ(t.getGroundSpeed(), 70000 & 0xFFFF); }},
        {"clip: true", bit(1), {}},
        {"clip: false", 0, {}},
        {"bottom: false", bit(2), {}},
        {"top: false", bit(3), {}},
        {"container: true", bit(4), {}},
        {"container: false", 0, {}},
        {"cumulative: true", bit(5), {}},
        {"usable: true", bit(35), {}},
        {"forceuse: true", bit(6), {}},
        {"multiuse: true", bit(7), {}},
        {"write { max_text_length: 65537 }", bit(8), [](const ThingType& t) { EXPECT_EQ(t.getMaxTextLength(), 1); }},
        {"write { max_text_length: 300 } write_once { max_text_length_once: 40 }", bit(8) | bit(10),
         [](const ThingType& t) { EXPECT_EQ(t.getMaxTextLength(), 40); }},
        {"liquidpool: true", bit(12), {}},
        {"unpass: true", bit(13), {}},
        {"unmove: true", bit(14), {}},
        {"unsight: true", bit(15), {}},
        {"avoid: true", bit(16), {}},
        {"take: true", bit(17), {}},
        {"liquidcontainer: true", bit(11), {}},
        {"hang: true", bit(18), {}},
        {"hook { south: HOOK_TYPE_SOUTH }", bit(19), {}},
        {"hook { south: HOOK_TYPE_EAST }", bit(20), {}},
        {"hook { east: HOOK_TYPE_EAST }", bit(20), {}},
        {"hook { }", 0, {}},
        {"light { brightness: 258 color: 511 }", bit(22),
         [](const ThingType& t) {
             // Both light values keep their low byte: 258 - 256 = 2, and 511 & 255 = 255.
             EXPECT_EQ(t.getLight().intensity, 2);
             EXPECT_EQ(t.getLight().color, 255);
         }},
        {"rotate: true", bit(21), {}},
        {"dont_hide: true", bit(23), {}},
        {"translucent: true", bit(24), {}},
        {"shift { x: 8 y: 12 }", bit(25), [](const ThingType& t) { EXPECT_EQ(t.getDisplacement(), Point(8, 12)); }},
        {"height { elevation: 264 }", bit(26), [](const ThingType& t) { EXPECT_EQ(t.getElevation(), 8); }},
        {"lying_object: true", bit(27), {}},
        {"animate_always: true", bit(28), {}},
        {"automap { color: 300 }", bit(29), [](const ThingType& t) { EXPECT_EQ(t.getMinimapColor(), 44); }},
        {"lenshelp { id: 1112 }", bit(30), [](const ThingType& t) { EXPECT_EQ(t.getLensHelp(), 1112 & 0xFF); }},
        {"fullbank: true", bit(31), {}},
        {"ignore_look: true", bit(32), {}},
        {"clothes { slot: 9 }", bit(33), [](const ThingType& t) { EXPECT_EQ(t.getClothSlot(), 9); }},
        {"default_action { action: PLAYER_ACTION_OPEN }", 0,
         [](const ThingType& t) { EXPECT_EQ(t.getDefaultAction(), 3); }},
        {"wrap: true", bit(36), {}},
        {"unwrap: true", bit(37), {}},
        {"topeffect: true", bit(43), {}},
        {"npcsaledata { name: \"Ann\" location: \"Port\" sale_price: 5 buy_price: 9 currency_object_type_id: 3 "
         "currency_quest_flag_display_name: \"q\" } npcsaledata { buy_price: 11 }",
         bit(46),
         [](const ThingType& t) {
             // ASSERT guards the [0] on the next line. It leaves just this lambda, so the loop
             // goes on with the following row.
             ASSERT_EQ(t.getNpcSaleData().size(), 2u);
             const NPCData& n = t.getNpcSaleData()[0];
             EXPECT_EQ(n.name, "Ann");
             EXPECT_EQ(n.location, "Port");
             EXPECT_EQ(n.salePrice, 5u);
             EXPECT_EQ(n.buyPrice, 9u);
             EXPECT_EQ(n.currencyObjectTypeId, 3u);
             EXPECT_EQ(n.currencyQuestFlagDisplayName, "q");
             // The mean of the two buy prices, (9 + 11) / 2. Were the sale price of 5 counted in,
             // the result would be 8.
             EXPECT_EQ(t.getMeanPrice(), 10);
         }},
        {"cyclopediaitem { cyclopedia_type: 77 }", 0, [](const ThingType& t) { EXPECT_EQ(t.getCyclopediaType(), 77u); }},
        {"ammo: true", bit(47), [](const ThingType& t) { EXPECT_TRUE(t.isAmmo()); }},
        {"show_off_socket: true", bit(42), {}},
        {"upgradeclassification { upgrade_classification: 4 }", 0,
         [](const ThingType& t) { EXPECT_EQ(t.getClassification(), 4); }},
        {"wearout: true", bit(38), {}},
        {"clockexpire: true", bit(39), {}},
        {"expire: true", bit(40), {}},
        {"expirestop: true", bit(41), {}},
        {"deco_kit: true", bit(45), {}},
        {"proficiency { proficiency_id: 12 }", 0, [](const ThingType& t) { EXPECT_EQ(t.getProficiencyId(), 0u); }},
        {"skillwheel_gem { gem_quality_id: 2 vocation_id: 4 }", bit(50),
         [](const ThingType& t) {
             EXPECT_EQ(t.getSkillWheelGemQualityId(), 2u);
             EXPECT_EQ(t.getSkillWheelGemVocationId(), 4u);
         }},
        {"dual_wielding: true", bit(49), [](const ThingType& t) { EXPECT_TRUE(t.isDualWield()); }},
        {"imbueable { slot_count: 3 }", bit(52), [](const ThingType& t) { EXPECT_EQ(t.getImbueSlots(), 3u); }},
        {"restrict_to_vocation: PLAYER_PROFESSION_DRUID restrict_to_vocation: PLAYER_PROFESSION_PROMOTED", 0,
         [](const ThingType& t) { EXPECT_EQ(t.getRestrictVocation(), (std::vector<uint32_t>{4, 10})); }},
        {"minimum_level: 80", 0, [](const ThingType& t) { EXPECT_EQ(t.getMinimumLevel(), 80u); }},
        // Read by no one: no bit, no payload.
        {"no_movement_animation: true corpse: true player_corpse: true reportable: true hook_south: true "
         "hook_east: true reverse_addons_east: true transparencylevel { level: 3 } changedtoexpire { "
         "former_object_typeid: 4 }",
         0, {}},
    };
    // One protoc run for the whole table.
    std::string text;
    // The objects carry no id, since the parse below passes the row number as the id. A repeated
    // field keeps its order, which is what ties objects to rows.
    for (const FlagCase& c : cases)
        text += std::string("object { flags { ") + c.flags + " } }\n";
    const pb::Appearances all = encode(text);
    // Must hold before the loop, which uses one index for both the message and the table; extra
    // objects would read past the end of cases.
    ASSERT_EQ(all.object_size(), int(std::size(cases)));
    for (int i = 0; i < all.object_size(); ++i) {
        // Puts the flag text into failure messages; the attribute words alone would show two large
        // numbers and no hint of the row.
        SCOPED_TRACE(cases[i].flags);
        // A fresh thing for each row, so bits or values from one can't show up in the next.
        ThingType t;
        t.unserializeAppearance(uint16_t(i), ThingCategoryItem, all.object(i));
        EXPECT_EQ(t.getFlags(), cases[i].bits);
        // Calling an empty std::function throws, so rows without a payload are skipped here.
        if (cases[i].payload)
            cases[i].payload(t);
    }
}

// Counterpart of the proficiency row in the flag table: the same text without the feature gives id
// 0 and no bit.
TEST_F(Appearances, ProficiencyNeedsItsFeature)
{
    // Has to come before object(), because the feature is consulted while the flags are parsed.
    standInGameInfo().setFeature(assets::FeatureProficiency, true);
    const ThingType& t = object("flags { proficiency { proficiency_id: 12 } }");
    EXPECT_EQ(t.getProficiencyId(), 12u);
    EXPECT_EQ(t.getFlags(), bit(51));
}

TEST_F(Appearances, MarketData)
{
    const ThingType& t = object(
        "name: \"blade\" flags { market { category: ITEM_CATEGORY_SWORDS trade_as_object_id: 65537 "
        "show_as_object_id: 12 name: \"other\" minimum_level: 70000 restrict_to_profession: PLAYER_PROFESSION_KNIGHT "
        "restrict_to_profession: PLAYER_PROFESSION_PALADIN restrict_to_profession: PLAYER_PROFESSION_NONE } }");
    const MarketData& m = t.getMarketData();
    EXPECT_EQ(t.getFlags(), bit(34));
    EXPECT_EQ(m.category, 20);
    // Object ids are cut to 16 bits: 65537 - 65536 = 1.
    EXPECT_EQ(m.tradeAs, 1);
    EXPECT_EQ(m.showAs, 12);
    // Also 16 bits: 70000 - 65536 = 4464.
    EXPECT_EQ(m.requiredLevel, 70000 & 0xFFFF);
    // The professions are folded into one mask, so knight and paladin give 1 | 2. NONE is listed
    // as well and must add no bit.
    EXPECT_EQ(m.restrictVocation, 3);
    EXPECT_EQ(m.name, "blade"); // the appearance's own name without feature 100

    const ThingType& p = object("flags { market { restrict_to_profession: PLAYER_PROFESSION_MONK "
                               "restrict_to_profession: PLAYER_PROFESSION_PROMOTED } }");
    // The bit is one below the profession's number: PROMOTED reads as 10 in the flag table, and 1
    // << (10 - 1) is 512.
    EXPECT_EQ(p.getMarketData().restrictVocation, 16 | 512);
}

// Weapon types are translated to other numbers, not passed through. Bow, crossbow and throw share
// 19, so the mapping can't be reversed.
TEST_F(Appearances, EveryWeaponType)
{
    const std::pair<const char*, uint32_t> cases[] = {
        {"WEAPON_TYPE_NOWEAPON", 0}, {"WEAPON_TYPE_SWORD", 20}, {"WEAPON_TYPE_AXE", 17},
        {"WEAPON_TYPE_CLUB", 18},    {"WEAPON_TYPE_FIST", 27},  {"WEAPON_TYPE_BOW", 19},
        {"WEAPON_TYPE_CROSSBOW", 19}, {"WEAPON_TYPE_WAND_ROD", 21}, {"WEAPON_TYPE_THROW", 19},
    };
    std::string text;
    for (const auto& c : cases)
        text += std::string("object { flags { weapon_type: ") + c.first + " } }\n";
    const pb::Appearances all = encode(text);
    for (int i = 0; i < all.object_size(); ++i) {
        ThingType t;
        t.unserializeAppearance(1, ThingCategoryItem, all.object(i));
        EXPECT_EQ(t.getWeaponType(), cases[i].second) << cases[i].first;
    }
}

// unserializeAppearanceFlags may be applied to a thing that is already parsed: it adds to the
// attribute word and doesn't clear what was there.
TEST_F(Appearances, FlagsOnlyAddBits)
{
    // Taken by value on purpose: encode() returns a temporary, and a reference into it would
    // dangle after this statement.
    pb::AppearanceFlags flags = encode("object { flags { container: true market { name: \"m\" } } }").object(0).flags();
    // With this feature the name inside the market block is used. Without it, as in MarketData,
    // the appearance's own name wins.
    standInGameInfo().setFeature(assets::FeatureLoadSprInsteadOfSheets, true);
    ThingType t;
    t.unserializeAppearance(5, ThingCategoryItem, encode("object { id: 5 flags { take: true } }").object(0));
    t.unserializeAppearanceFlags(flags);
    // Bit 17 comes from the first parse, bits 4 and 34 from the second call.
    EXPECT_EQ(t.getFlags(), bit(17) | bit(4) | bit(34));
    EXPECT_EQ(t.getMarketData().name, "m");
    // A market name once set stays.
    flags.mutable_market()->set_name("later");
    // The bits are already set, so this call could change nothing but the name.
    t.unserializeAppearanceFlags(flags);
    EXPECT_EQ(t.getMarketData().name, "m");
}

// The text holds a complete frame group with a sprite, so the empty sprite list and zero counts
// show that the group was passed over, not that it was lacking.
TEST_F(Appearances, Feature100GivesFlagsNameAndDescriptionOnly)
{
    standInGameInfo().setFeature(assets::FeatureLoadSprInsteadOfSheets, true);
    const ThingType& t = object("name: \"n\" description: \"d\" flags { unpass: true } frame_group { sprite_info { "
                               "pattern_width: 1 pattern_height: 1 pattern_depth: 1 layers: 1 sprite_id: 5 } }");
    // The thing counts as loaded even though it has no sprites.
    EXPECT_FALSE(t.isNull());
    EXPECT_EQ(t.getName(), "n");
    EXPECT_EQ(t.getDescription(), "d");
    EXPECT_EQ(t.getFlags(), bit(13));
    EXPECT_TRUE(t.getSprites().empty());
    EXPECT_EQ(t.getTotalAnimationPhases(), 0);
    EXPECT_EQ(t.getLayers(), 0);
    EXPECT_EQ(t.getSize(), Size());
}

// An appearance with just an id is still a valid thing. Its size stays at -1,-1 and there is no
// texture slot, as those come with phases.
TEST_F(Appearances, NoFrameGroups)
{
    const ThingType& t = object("");
    EXPECT_FALSE(t.isNull());
    EXPECT_EQ(t.getId(), 7);
    EXPECT_EQ(t.getCategory(), ThingCategoryItem);
    EXPECT_TRUE(t.getSprites().empty());
    EXPECT_EQ(t.getTotalAnimationPhases(), 0);
    EXPECT_EQ(t.getSize(), Size(-1, -1));
    EXPECT_TRUE(t.getTextureData().empty());
}

// Holds four ids for a pattern two wide: one phase uses 11 and 12, two phases use all four. The %s
// is a marker that group() replaces, not a printf format.
const char* GROUP = "frame_group { fixed_frame_group: FIXED_FRAME_GROUP_OUTFIT_IDLE sprite_info { pattern_width: 2 "
                    "pattern_height: 1 pattern_depth: 1 layers: 1 is_opaque: true %s sprite_id: 11 sprite_id: 12 "
                    "sprite_id: 13 sprite_id: 14 } }";

std::string group(const std::string& animation)
{
    std::string text = GROUP;
    // The 2 is the length of the marker. An empty animation removes it and leaves a group without
    // an animation block.
    text.replace(text.find("%s"), 2, animation);
    return text;
}

TEST_F(Appearances, PhasesAndAnimators)
{
    // One phase: no animator; no animation: one phase too.
    for (const char* animation : {"animation { sprite_phase { duration_min: 100 duration_max: 100 } }", ""}) {
        const ThingType& t = object(group(animation));
        EXPECT_EQ(t.getTotalAnimationPhases(), 1) << animation;
        EXPECT_FALSE(t.getAnimator());
        EXPECT_FALSE(t.getIdleAnimator());
        // 2 columns times 1 phase needs two sprites, so the ids 13 and 14 are dropped.
        EXPECT_EQ(t.getSprites(), (std::vector<uint32_t>{11, 12}));
        EXPECT_EQ(t.getOpaque(), 1);
        // One texture slot per phase.
        EXPECT_EQ(t.getTextureData().size(), 1u);
    }
    const ThingType& idle = object(group("animation { sprite_phase { duration_min: 100 duration_max: 200 } "
                                        "sprite_phase { duration_min: 50 duration_max: 50 } }"));
    EXPECT_EQ(idle.getTotalAnimationPhases(), 2);
    // The group's kind decides where the animator goes: idle here, the plain one for the moving
    // group below. ASSERT, because the pointer is dereferenced next.
    ASSERT_TRUE(idle.getIdleAnimator());
    EXPECT_FALSE(idle.getAnimator());
    EXPECT_EQ(idle.getIdleAnimator()->getAnimationPhases(), 2);
    EXPECT_EQ(idle.getSprites(), (std::vector<uint32_t>{11, 12, 13, 14}));

    // Empty sprite_phase blocks still count as phases.
    std::string moving = group("animation { sprite_phase { } sprite_phase { } }");
    // 11 is the length of OUTFIT_IDLE.
    moving.replace(moving.find("OUTFIT_IDLE"), 11, "OUTFIT_MOVING");
    const ThingType& m = object(moving);
    EXPECT_TRUE(m.getAnimator());
    EXPECT_FALSE(m.getIdleAnimator());
}

TEST_F(Appearances, GroupsWithDifferentPatternsAreCombined)
{
    // Group 1: pattern x 1, two phases (ids 1, 2); group 2: pattern x 4, one phase (ids 5..8).
    const ThingType& t = object(
        "frame_group { sprite_info { pattern_width: 1 pattern_height: 1 pattern_depth: 1 layers: 1 "
        "animation { sprite_phase { } sprite_phase { } } sprite_id: 1 sprite_id: 2 } } "
        "frame_group { fixed_frame_group: FIXED_FRAME_GROUP_OUTFIT_MOVING sprite_info { pattern_width: 4 "
        "pattern_height: 1 pattern_depth: 1 layers: 1 sprite_id: 5 sprite_id: 6 sprite_id: 7 sprite_id: 8 } }");
    // The wider pattern wins, while phases add up: 2 + 1 = 3.
    EXPECT_EQ(t.getNumPatternX(), 4);
    EXPECT_EQ(t.getTotalAnimationPhases(), 3);
    // The first group has a single column, so its sprite is repeated over the four columns in each
    // of its two phases.
    EXPECT_EQ(t.getSprites(), (std::vector<uint32_t>{1, 1, 1, 1, 2, 2, 2, 2, 5, 6, 7, 8}));
    // Phase 1, column 3: 1 * 4 + 3 = 7, still in the repeated part of group 1.
    EXPECT_EQ(t.getSprites()[t.getSpriteIndex(-1, -1, 0, 3, 0, 0, 1)], 2u);
    // Phase 2, column 2: 2 * 4 + 2 = 10, which is the third id of group 2.
    EXPECT_EQ(t.getSprites()[t.getSpriteIndex(-1, -1, 0, 2, 0, 0, 2)], 7u);

    // Layers and y differ too: the smaller group repeats its last layer and row.
    const ThingType& l = object(
        "frame_group { sprite_info { pattern_width: 1 pattern_height: 1 pattern_depth: 1 layers: 1 sprite_id: 1 } } "
        "frame_group { sprite_info { pattern_width: 1 pattern_height: 2 pattern_depth: 1 layers: 2 "
        "sprite_id: 5 sprite_id: 6 sprite_id: 7 sprite_id: 8 } }");
    // The combined shape is 2 layers by 2 rows, so the lone sprite 1 fills four places.
    EXPECT_EQ(l.getSprites(), (std::vector<uint32_t>{1, 1, 1, 1, 5, 6, 7, 8}));
}

TEST_F(Appearances, SizeComesFromTheSheetOfTheFirstSprite)
{
    // Covers the sprite ids 1 to 100. The size follows from the sheet's type, so the named file
    // need not exist.
    g_spriteAppearances.addSpriteSheet(std::make_shared<SpriteSheet>(1, 100, 3, "unread.bmp.lzma")); // 64 x 64
    const char* one = "frame_group { sprite_info { pattern_width: 1 pattern_height: 1 pattern_depth: 1 layers: 1 "
                      "sprite_id: %d } }";
    char text[256];
    snprintf(text, sizeof text, one, 50);
    // 64 / 32 = 2 sprites each way.
    EXPECT_EQ(object(text).getSize(), Size(2, 2));
    EXPECT_EQ(g_spriteAppearances.getDecodeCount(), 0u); // not loaded
    standInGameInfo().setSpriteSize(48);
    // Whole sprites only: 64 / 48 rounds down to 1.
    EXPECT_EQ(object(text).getSize(), Size(1, 1));
    snprintf(text, sizeof text, one, 500);
    EXPECT_EQ(object(text).getSize(), Size(-1, -1)); // no sheet: stays
}

TEST_F(Appearances, SpriteCap)
{
    // 64 * 65 = 4160, one row beyond the 4096 that are allowed.
    const std::string big = "frame_group { sprite_info { pattern_width: 64 pattern_height: 65 pattern_depth: 1 "
                            "layers: 1 sprite_id: 1 } }";
    const pb::Appearances all = encode("object { id: 3 name: \"kept\" flags { take: true } " + big + " }");
    ThingType t;
    // Written out instead of EXPECT_THROW so that the message can be compared and the half-parsed
    // thing looked at afterwards.
    try {
        t.unserializeAppearance(3, ThingCategoryItem, all.object(0));
        ADD_FAILURE() << "no exception";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "a thing type has more than 4096 sprites");
    }
    // Name and flags are read before the frame groups, so they survive the exception.
    EXPECT_EQ(t.getName(), "kept");
    EXPECT_TRUE(t.isPickupable());

    // Counts are taken from the low bytes (256 is 0), and a huge product still fails.
    const pb::Appearances wrap = encode(
        "object { id: 4 frame_group { sprite_info { pattern_width: 256 pattern_height: 256 pattern_depth: 256 "
        "layers: 256 } } frame_group { sprite_info { pattern_width: 255 pattern_height: 255 "
        "pattern_depth: 255 layers: 255 sprite_id: 1 } } }");
    ThingType w;
    // 255 to the fourth power is 4228250625. In a signed 32-bit product it would turn negative and
    // slip under the cap, so the count has to be done wider or checked on the way.
    EXPECT_THROW(w.unserializeAppearance(4, ThingCategoryItem, wrap.object(0)), std::exception);
}

TEST_F(Appearances, ShortSpriteListIsPaddedAndWarnedOnce)
{
    std::vector<std::string> warnings;
    // The observer writes to the local warnings, so it has to be removed before this test returns.
    g_logger.setOnLog([&](Fw::LogLevel level, std::string_view text, int64_t) {
        if (level == Fw::LogWarning)
            warnings.emplace_back(text);
    });
    // Id 321 instead of the default 7, so that the warning can be recognised by its number.
    const ThingType& t = object(
        "frame_group { sprite_info { pattern_width: 3 pattern_height: 1 pattern_depth: 1 layers: 1 sprite_id: 9 } } "
        "frame_group { sprite_info { pattern_width: 3 pattern_height: 1 pattern_depth: 1 layers: 1 } }",
        321);
    // Logged messages reach the observer through the dispatcher. Without this poll, before the
    // observer is removed, the list could stay empty.
    g_dispatcher.poll();
    g_logger.setOnLog(nullptr);
    // Two groups of three columns need six sprites. One id was given, and zeros fill the rest.
    EXPECT_EQ(t.getSprites(), (std::vector<uint32_t>{9, 0, 0, 0, 0, 0}));
    // Both groups are short, yet the appearance is reported once.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("Appearance 321"), std::string::npos) << warnings[0];
}

} // namespace
