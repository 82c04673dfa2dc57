// g_things, g_sprites, g_spriteAppearances and the ThingType class on asset
// folders written by tools/make-assets.py: a legacy thing-type file of
// version 800 (old enough to name the chargeable flag) and an appearances
// catalog with static data and one sprite sheet drawn by Pillow.
#include <filesystem>

#include "assets/spriteappearances.h"
#include "assets/spritemanager.h"
#include "assets/thingtypemanager.h"
#include "base/core/dispatcher.h"
#include "base/core/gameinfo.h"
#include "base/resources/resourcemanager.h"
#include "bindingtest.h"
#include "game/game.h"
#include "lua/luainterface.h"
#include "support/support.h"

namespace {

// Protobuf text that the asset script encodes. Object 4464 is there because 70000 - 65536 = 4464,
// so an id cut to 16 bits lands on it. The sale price 4294967295 is the largest unsigned 32-bit
// value and must reach Lua unchanged. Objects 100 and 4464 are the only containers, which the
// attribute search relies on.
const char* TYPES_APPEARANCES = R"(
object { id: 100 name: "sword" flags { container: true market { name: "mk" category: ITEM_CATEGORY_SWORDS
  trade_as_object_id: 3264 show_as_object_id: 3265 minimum_level: 20 } }
  frame_group { sprite_info { pattern_width: 1 pattern_height: 1 pattern_depth: 1 layers: 1 sprite_id: 5 } } }
object { id: 3043 name: "crystal coin" flags { npcsaledata { name: "Ali" buy_price: 5 } } }
object { id: 3044 name: "gem" flags { npcsaledata { name: "Ali" location: "Darashia" sale_price: 4294967295
  buy_price: 5 currency_object_type_id: 3043 } npcsaledata { name: "Bo" buy_price: 8 } } }
object { id: 4464 name: "far" flags { container: true } }
outfit { id: 5 name: "rat" }
effect { id: 1 }
)";

// Race 5 is a monster with a category, race 7 a boss without one. Both names contain "Rat" but
// only one contains "mother", so a search by part of a name can be told from one that returns
// everything.
const char* STATIC_DATA = "monsters { raceId: 5 name: \"Cave Rat\" category: 2 outfit { looktype: 21 "
                          "colors { head: 1 body: 2 legs: 3 feet: 4 } } } "
                          "bosses { raceId: 7 name: \"Ratmother\" outfit { looktype: 22 } }";

// Written once for the program: /cat/ (the catalog folder), /things.dat,
// /sprites.spr (three empty sprites) and the sheet's picture.
struct AssetFiles
{
    dvtest::TempDir dir{"thingtypes"};
    AssetFiles()
    {
        // jsonQuoted is needed because both texts contain quotes, and the first one line breaks,
        // which would otherwise end or break the JSON strings they are placed in.
        dvtest::makeAssets({"folder", (dir / "cat").string(), "-"},
                           R"({"catalog": [{"type": "appearances", "file": "app.dat"},
                {"type": "staticdata", "file": "sd.dat"},
                {"type": "sprite", "file": "s.bmp.lzma", "firstspriteid": 1, "lastspriteid": 144, "spritetype": 0}],
                "protos": [{"schema": "appearances", "file": "app.dat", "text": )"
                               + dvtest::jsonQuoted(TYPES_APPEARANCES) + R"(}, {"schema": "staticdata", "file": "sd.dat", "text": )"
                               + dvtest::jsonQuoted(STATIC_DATA) + "}]}");
        // The picture has to be drawn before the next call, which packs it into the catalog's
        // sheet. It is kept outside /cat/ so that a test can later compare saved sprites with the
        // original pixels.
        dvtest::makeAssets({"draw-sheet", (dir / "sheet.png").string(), "11"});
        dvtest::makeAssets({"sheet", (dir / "cat" / "s.bmp.lzma").string(), (dir / "sheet.png").string()});
        // The count and signature chosen here are the values LegacySpriteFileSingleton expects
        // back.
        dvtest::makeAssets({"spr", (dir / "sprites.spr").string(), "-"}, R"({"count": 3, "signature": 4660})");
        // Items 100 to 103, one creature, effect and missile.
        dvtest::makeAssets({"things", (dir / "things.dat").string(), "-"},
                           R"({"version": 800, "header": [4660, 103, 1, 1, 1], "records": [
                {"attrs": [["pickupable"]]}, {"attrs": [["chargeable"]]},
                {"attrs": [["container"], ["defaultAction", 5]]},
                {"attrs": [["ground", 150], ["notPathable"], ["lyingCorpse"]]},
                {"category": 1}, {"category": 2}, {"category": 3}]})");
    }
};

// The static local is built on the first call and shared by later ones, so the asset script runs
// once however many tests ask. Tests share this folder, so they must not change it; what they
// write goes to m_out.
const AssetFiles& files()
{
    static const AssetFiles made;
    return made;
}

} // namespace

class ThingTypes : public BindingTest
{
protected:
    void SetUp() override
    {
        BindingTest::SetUp();
        ASSERT_TRUE(g_resources.addSearchPath(files().dir.string()));
        // Each test writes into a folder of its own. A file saved by one test can't satisfy
        // another's check, and the shared assets stay as they were made.
        ASSERT_TRUE(g_resources.setWriteDir(m_out.string()));
        g_things.init();
    }
    void TearDown() override
    {
        g_dispatcher.poll();
        g_things.terminate();
        g_spriteAppearances.unload();
        g_sprites.unload();
        standInGameInfo().reset();
        setGameInfo(&g_game);
        BindingTest::TearDown();
    }
    // Lua: same(a, b) compares tables key by key.
    void defineSame()
    {
        // Lua's == on two tables asks whether they are the same object, so contents need this
        // walk. The first loop goes down into nested tables and catches keys that b lacks or holds
        // differently; the second catches keys only b has. Without it, same({}, {x = 1}) would be
        // true.
        run("function same(a, b) if type(a) ~= 'table' or type(b) ~= 'table' then return a == b end "
            "for k, x in pairs(a) do if not same(x, b[k]) then return false end end "
            "for k in pairs(b) do if a[k] == nil then return false end end return true end");
    }

    dvtest::TempDir m_out{"thingtypes-out"};
};

TEST_F(ThingTypes, CreateMakesAnEmptyTypeOfNoCategory)
{
    defineSame();
    // The arguments of create have no effect: despite the 5, the id checked below is 0. The second
    // object, u, shows that each call makes a separate type.
    run("t = ThingType.create(5, 'ignored') u = ThingType.create()");
    const char* const cases[] = {
        "t:getCategory() == 4",
        "t:getId() == 0",
        "same(t:getSize(), {width = -1, height = -1})",
        "same(t:getLight(), {color = 215, intensity = 0})",
        "same(t:getDisplacement(), {x = 0, y = 0})",
        "same(t:getSprites(), {}) and same(t:getNpcSaleData(), {}) and same(t:getRestrictVocation(), {})",
        "same(t:getMarketData(), {category = 0, name = '', requiredLevel = 0, restrictVocation = 0, showAs = 0, "
        "tradeAs = 0})",
        "t:getMeanPrice() == 0 and t:getName() == '' and t:getDescription() == ''",
        "t:isGround() == false and t:isNotPathable() == false and t:hasAttribute(0) == false",
        "t ~= u and t:getClassName() == 'ThingType'",
        "g_things.getThingType(0, 0) ~= t",
        // A script's change of a result table is its own.
        "(function() local s = t:getSize() s.width = 9 return t:getWidth() == -1 end)()",
    };
    for (const char* c : cases)
        expectTrue(c);
}

TEST_F(ThingTypes, SetPathableFlipsTheNotPathableBit)
{
    run("t = ThingType.create()");
    // The steps share one t and each starts from the state the one before left, so every call has
    // to change the bit. Reordering them could let a call that does nothing pass. The bit means
    // "not pathable", which is why setPathable(false) turns it on.
    const struct { const char* call; const char* expected; } steps[] = {
        {"t:setPathable(false)", "true true"},
        {"t:setPathable(true)", "false false"},
        {"t:setPathable()", "true true"}, // a missing boolean is false
        {"t:setPathable(1)", "false false"}, // Lua truth
    };
    for (const auto& s : steps) {
        run(s.call);
        // Code 15 and isNotPathable must agree after each step. tostring is needed because Lua's
        // .. does not join booleans.
        EXPECT_EQ(eval("tostring(t:isNotPathable()) .. ' ' .. tostring(t:hasAttribute(15))"), s.expected) << s.call;
    }
}

TEST_F(ThingTypes, HasAttributeMapsCodesToTheirBits)
{
    // The file's version, answered by the stand-in while the game's own
    // source (version 0 here) steps aside.
    setGameInfo(nullptr);
    // This has to come before loadDat and match the version the file was written with.
    standInGameInfo().setClientVersion(800);
    ASSERT_EQ(eval("g_things.loadDat('/things.dat')"), "true");
    // 100 pickupable, 101 chargeable, 102 container and a default action,
    // 103 a ground that blocks paths.
    const struct { int id; const char* expression; const char* expected; } cases[] = {
        {100, "t:hasAttribute(16)", "true"}, // pickupable sits one bit up
        {100, "t:isPickupable()", "true"},
        {100, "t:hasAttribute(15)", "false"},
        {101, "t:hasAttribute(16)", "false"},
        {101, "t:hasAttribute(254)", "true"},
        {101, "t:isChargeable()", "true"},
        {100, "t:hasAttribute(254)", "false"},
        {102, "t:hasAttribute(251)", "true"},
        {101, "t:hasAttribute(251)", "false"},
        {102, "t:getDefaultAction()", "5"},
        {102, "t:hasAttribute(260)", "true"}, // as 4, the container
        {102, "t:hasAttribute(4)", "true"},
        {100, "t:hasAttribute(260)", "false"},
        {103, "t:hasAttribute(38)", "false"}, // no bit
        {103, "t:hasAttribute(26) and t:isLyingCorpse()", "true"},
        {103, "t:getGroundSpeed()", "150"},
        {103, "t:hasAttribute(15) and t:isNotPathable()", "true"},
        {103, "t:hasAttribute()", "true"}, // code 0, the ground
    };
    // t is fetched afresh for each row, so the rows do not depend on their order. Code 260 keeps
    // its low 8 bits, 260 - 256 = 4, and so must answer as 4 does: true for the container 102,
    // false for 100. Codes 251 and 254 fit in a byte and are looked up as they are.
    for (const auto& c : cases) {
        run("t = g_things.getThingType(" + std::to_string(c.id) + ", 0)");
        EXPECT_EQ(eval(c.expression), c.expected) << c.id << " " << c.expression;
    }
    // A table cannot be turned into a code, so the call has to throw. ADD_FAILURE is reached only
    // if it returns normally, and the message must name the offending type.
    try {
        g_lua.runBuffer("g_things.getThingType(100, 0):hasAttribute({})", "=test");
        ADD_FAILURE() << "a table converted to an attribute code";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("table"), std::string::npos) << e.what();
    }
    // The signature is the first number of the header written into the file.
    EXPECT_EQ(eval("g_things.getDatSignature()"), "4660");
}

TEST_F(ThingTypes, ThingTypesOfTheCatalog)
{
    defineSame();
    ASSERT_EQ(eval("g_things.loadAppearances('/cat/')"), "true");
    ASSERT_EQ(eval("g_things.loadStaticData('/cat/')"), "true");
    // Object 3044 is bought at 5 and 8, and 13 / 2 gives 6 in whole numbers; its huge sale price
    // plays no part. Object 3043 answers 10000 although its only listed price is 5, and object
    // 100, with no NPC data, answers 0. The market data carries the object's own name, "sword",
    // not the "mk" of its market block.
    const char* const cases[] = {
        "g_things.isDatLoaded()",
        "g_things.getThingType(70000, 0):getId() == 4464", // the id keeps 16 bits
        "g_things.getThingType(3043, 0):getMeanPrice() == 10000",
        "g_things.getThingType(3044, 0):getMeanPrice() == 6",
        "g_things.getThingType(100, 0):getMeanPrice() == 0",
        "same(g_things.getThingType(3044, 0):getNpcSaleData(), {{name = 'Ali', location = 'Darashia', "
        "salePrice = 4294967295, buyPrice = 5, currencyObjectTypeId = 3043, currencyQuestFlagDisplayName = ''}, "
        "{name = 'Bo', location = '', salePrice = 0, buyPrice = 8, currencyObjectTypeId = 0, "
        "currencyQuestFlagDisplayName = ''}})",
        "same(g_things.getThingType(100, 0):getMarketData(), {category = 20, name = 'sword', requiredLevel = 20, "
        "restrictVocation = 0, showAs = 3265, tradeAs = 3264})",
        "same(g_things.getThingType(100, 0):getSprites(), {5})",
        "g_things.getThingType(100, 0):isMarketable()",
        "g_things.getCyclopediaItemName(100) == 'sword' and g_things.getCyclopediaItemName(9) == ''",
        // No category given: the items.
        "(function() local f = g_things.findThingTypeByAttr(4) return #f == 2 and f[1]:getId() == 100 "
        "and f[2]:getId() == 4464 end)()",
        "same(g_things.findThingTypeByAttr(4, 4), {})",
        "#g_things.getThingTypes(1) == 6 and g_things.getThingTypes(1)[6]:getName() == 'rat'",
        "same(g_things.getRaceData(999), {raceId = 0, name = '', category = 0, hasCategory = false, boss = false, "
        "outfit = {type = 0, auxType = 0, head = 0, body = 0, legs = 0, feet = 0}})",
        "same(g_things.getRaceData(5), {raceId = 5, name = 'Cave Rat', category = 2, hasCategory = true, "
        "boss = false, outfit = {type = 21, auxType = 0, head = 1, body = 2, legs = 3, feet = 4}})",
        "#g_things.getRacesByName('') == 2 and #g_things.getRacesByName('Rat') == 2",
        "#g_things.getRacesByName('mother') == 1 and g_things.getRacesByName('mother')[1].name == 'Ratmother'",
        "same(g_things.getRacesByName('nobody'), {})",
    };
    // The only outfit has id 5, yet the list has six entries: ids start at 0 and Lua indexes at 1,
    // so id 5 sits at index 6. An unknown race comes back as a table of zeros and empty strings
    // rather than nil, so scripts can read its fields without a check.
    for (const char* c : cases)
        expectTrue(c);
}

TEST_F(ThingTypes, LookupsOutOfRange)
{
    // Remembering the log's length lets the checks below look only at what this test adds, not at
    // messages from its setup.
    const size_t before = logged().size();
    // The two lookups fail differently. getThingType logs and returns one shared empty type, so
    // two bad requests give the same object, while getThingTypes raises an error. The byte cut
    // comes before the range check, which is why 260 is reported as category 4.
    const char* const cases[] = {
        // Category 260 keeps its low 8 bits: 4, no category.
        "(function() local t = g_things.getThingType(5, 260) return type(t) == 'userdata' and t:getId() == 0 "
        "and t:getCategory() == 4 and t == g_things.getThingType(1, 9) end)()",
        "not pcall(g_things.getThingTypes, 4)",
        "select(2, pcall(g_things.getThingTypes, 4)):find('invalid thing type category 4', 1, true) ~= nil",
        "select(2, pcall(g_things.getThingTypes, 260)):find('invalid thing type category 4', 1, true) ~= nil",
    };
    for (const char* c : cases)
        expectTrue(c);
    const std::string log = logged().substr(before);
    EXPECT_NE(log.find("Invalid thing type client id 5 in category 4"), std::string::npos) << log;
    EXPECT_NE(log.find("Invalid thing type client id 1 in category 9"), std::string::npos) << log;
}

TEST_F(ThingTypes, SavedSpriteIsTheSheetsCell)
{
    ASSERT_EQ(eval("g_things.loadAppearances('/cat/')"), "true");
    run("g_spriteAppearances.saveSpriteToFile(5, '/sprite.png') "
        "g_spriteAppearances.saveSheetToFileBySprite(5, '/sheet.png')");
    // Pillow reads both: the sprite is cell 4 of the drawn sheet, the sheet the whole picture.
    const char* compare = "import sys\n"
                          "from PIL import Image\n"
                          "sheet = Image.open(sys.argv[1]).convert('RGBA')\n"
                          "sprite = Image.open(sys.argv[2]).convert('RGBA')\n"
                          "whole = Image.open(sys.argv[3]).convert('RGBA')\n"
                          "cell = sheet.crop((128, 0, 160, 32))\n"
                          "print(sprite.size == (32, 32) and sprite.tobytes() == cell.tobytes(),\n"
                          "      whole.size == (384, 384) and whole.crop((128, 0, 160, 32)).tobytes() == cell.tobytes())\n";
    // With -c, Python puts the paths in sys.argv from index 1: the drawn picture, the saved
    // sprite, the saved sheet. The sheet's ids start at 1, so sprite 5 is cell 5 - 1 = 4 and
    // begins at x = 4 * 32 = 128 in the top row. The 384 pixel sides hold 12 by 12 cells, the 144
    // ids the catalog lists.
    const dvtest::CommandResult done =
        dvtest::runProgram({"/usr/bin/python3", "-c", compare, (files().dir / "sheet.png").string(),
                            (m_out / "sprite.png").string(), (m_out / "sheet.png").string()});
    ASSERT_TRUE(done.ok()) << done.err;
    // Each True stands for one comparison, the sprite first and then the sheet, so a failure shows
    // which of the two differs.
    EXPECT_EQ(done.out, "True True\n");
    // No sheet holds sprite 999: nothing is written.
    run("g_spriteAppearances.saveSpriteToFile(999, '/none.png')");
    EXPECT_FALSE(std::filesystem::exists(m_out / "none.png"));
}

TEST_F(ThingTypes, LegacySpriteFileSingleton)
{
    // The rows are one sequence on the same singleton: a failed load must leave the counts at 0,
    // then a good load fills them and unload clears them. unload returns nothing, which Lua
    // compares as nil; that lets the call stand inside an expression that has to be true.
    const char* const cases[] = {
        "g_sprites.isLoaded() == false",
        "g_sprites.loadSpr('/nothing') == false",
        "g_sprites.getSpritesCount() == 0 and g_sprites.getSprSignature() == 0",
        "g_sprites.loadSpr('/sprites') == true and g_sprites.isLoaded()", // the extension is the manager's
        "g_sprites.getSpritesCount() == 3 and g_sprites.getSprSignature() == 4660",
        // Unloading drops the handles and the counts; the loaded flag stays.
        "g_sprites.unload() == nil and g_sprites.getSpritesCount() == 0 and g_sprites.getSprSignature() == 0",
    };
    for (const char* c : cases)
        expectTrue(c);
}
