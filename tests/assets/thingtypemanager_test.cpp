// g_things over folders written by tools/make-assets.py: legacy thing-type
// files with chosen headers, appearances catalogues (catalog JSON, hash file,
// protobuf files through protoc), static data, markup overrides.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string_view>
#include <thread>
#include <vector>

#include "assetkit.h"
#include "assets/assetsgame.h"
#include "assets/spriteappearances.h"
#include "assets/thingtypemanager.h"
#include "base/core/dispatcher.h"
#include "base/log/logger.h"
#include "lua/luainterface.h"

namespace {

// The ids leave gaps on purpose: objects 100 and 102 without 101, outfit 2 without 1, and no
// missile. A list is sized by its highest id plus one, so the tests expect 103 items, 3 outfits, 2
// effects and 1 missile entry, with item 101 left null. The shield has both a name and a differing
// market name, and only the sword carries a proficiency and a sprite.
const char* APPEARANCES = R"(
object { id: 100 name: "sword" flags { container: true proficiency { proficiency_id: 4 } }
  frame_group { sprite_info { pattern_width: 1 pattern_height: 1 pattern_depth: 1 layers: 1 sprite_id: 3 } } }
object { id: 102 name: "shield" flags { market { name: "mk" } } }
outfit { id: 2 name: "wolf" }
effect { id: 1 }
)";

// Fixture around the process-wide managers. Each test starts with freshly initialised lists and
// client version 1098, builds its input under dir, loads it through g_things and then checks the
// lists and the captured log lines. Because the globals outlive a test, whatever a test loads or
// switches on has to be undone in TearDown.
class Things : public ::testing::Test
{
protected:
    // The poll before the callback is installed runs events still queued from earlier work, so
    // their log lines do not land in this test's vectors.
    void SetUp() override
    {
        standInGameInfo().reset();
        standInGameInfo().setClientVersion(1098);
        g_things.init();
        g_dispatcher.poll();
        // Splits lines by level: error and above go to errors, the rest that reach the callback go
        // to others. The text is a view, so it is copied into a string. The lambda holds a pointer
        // to this fixture, which is why TearDown has to take it out before the object dies.
        g_logger.setOnLog([this](Fw::LogLevel level, std::string_view text, int64_t) {
            (level >= Fw::LogError ? errors : others).emplace_back(text);
        });
    }
    // The order matters: pending events run while the log vectors still exist, then the callback
    // is removed, and only then are the managers shut down and the feature flags reset.
    void TearDown() override
    {
        g_dispatcher.poll();
        g_logger.setOnLog(nullptr);
        g_things.terminate();
        g_spriteAppearances.unload();
        standInGameInfo().reset();
    }
    // Tests call this before they look at errors or others, because log lines may still be waiting
    // in the dispatcher.
    void poll() { g_dispatcher.poll(); }

    // An assets folder "/name/" from a folder description (JSON text).
    std::string folder(const std::string& name, const std::string& desc)
    {
        // The files are written under the real path of dir, while the returned name is the rooted
        // path the loaders use. The trailing slash is part of the result, and the error messages
        // and getPath() show it unchanged.
        assetkit::makeAssets({"folder", dir.path(name), "-"}, desc);
        return "/" + name + "/";
    }
    // A folder with the standard appearances and a catalog of extra entries.
    std::string standard(const std::string& name, const std::string& extraEntries = "", bool hash = true)
    {
        // extraEntries is pasted straight after the last catalog entry, so a non-empty value has
        // to start with a comma. With hash false the "hash" key is left out and no hash file is
        // described. Sheet s1 claims ids 1 to 500, which overlaps the 145 to 180 of s2;
        // LoadAppearances relies on that overlap.
        return folder(name, R"({"catalog": [{"type": "appearances", "file": "app.dat"},
            {"type": "sprite", "file": "s1.bmp.lzma", "firstspriteid": 1, "lastspriteid": 500, "spritetype": 0},
            {"type": "sprite", "file": "s2.bmp.lzma", "firstspriteid": 145, "lastspriteid": 180, "spritetype": 3},
            {"type": "other"})" + extraEntries + "]," + (hash ? R"("hash": "abc123\n",)" : "")
                            + R"("protos": [{"schema": "appearances", "file": "app.dat", "text": )" + dvtest::jsonQuoted(APPEARANCES)
                            + "}]}");
    }
    // The name is fixed, so each call replaces the previous things.dat. Reload tests use this to
    // change the file between two loads of the same path.
    void legacy(const std::string& desc) { assetkit::makeAssets({"things", dir.path("things.dat"), "-"}, desc); }

    // Root of the rooted paths used in the tests: dir.path("things.dat") on disk is "/things.dat"
    // to the loaders.
    assetkit::Resources dir;
    std::vector<std::string> errors, others;
};

// Index 0 exists in each list even before a load, and it is the shared null type rather than an
// empty pointer, so callers can use a lookup result without a pointer check.
TEST_F(Things, InitGivesOneNullEntryPerList)
{
    for (uint8_t c = 0; c < 4; ++c) {
        ASSERT_EQ(g_things.getThingTypes(c).size(), 1u);
        EXPECT_EQ(g_things.getThingTypes(c)[0], g_things.getNullThingType());
    }
    EXPECT_TRUE(g_things.getNullThingType()->isNull());
}

TEST_F(Things, LoadDatHeaderRecordsAndEvent)
{
    g_lua.init();
    // A Lua table named g_things takes the place of the script side, and its onLoadDat keeps the
    // argument in a global that the test reads back after the load.
    g_lua.runBuffer("loaded = nil; g_things = { onLoadDat = function(f) loaded = f end }", "test");
    // The header numbers are the signature and then the last id for items, creatures, effects and
    // missiles. Records follow in that category order, and one without a category is an item. Last
    // item id 101 therefore means two item records, 100 and 101.
    legacy(R"({"version": 1098, "header": [305419896, 101, 2, 1, 0], "records": [
        {"attrs": [["container"]]}, {"attrs": [["ground", 150]]},
        {"category": 1}, {"category": 1}, {"category": 2}]})");
    // The path is given without an extension; the loader adds it, as the event argument
    // "/things.dat" shows further down.
    EXPECT_TRUE(g_things.loadDat("/things"));
    EXPECT_TRUE(g_things.isDatLoaded());
    EXPECT_EQ(g_things.getDatSignature(), 305419896u);
    // The revision is the low 16 bits of the signature: 305419896 is 0x12345678, which gives
    // 0x5678.
    EXPECT_EQ(g_things.getContentRevision(), 0x5678);
    // The header holds last ids, not sizes, so each list has one entry more for id 0: 101 gives
    // 102, 2 gives 3, 1 gives 2 and 0 gives 1.
    EXPECT_EQ(g_things.getThingTypes(0).size(), 102u);
    EXPECT_EQ(g_things.getThingTypes(1).size(), 3u);
    EXPECT_EQ(g_things.getThingTypes(2).size(), 2u);
    EXPECT_EQ(g_things.getThingTypes(3).size(), 1u);
    EXPECT_TRUE(g_things.getThingType(99, 0)->isNull()); // item ids below 100 are never filled
    EXPECT_TRUE(g_things.getThingType(100, 0)->isContainer());
    EXPECT_EQ(g_things.getThingType(101, 0)->getGroundSpeed(), 150);
    EXPECT_EQ(g_things.getThingType(2, 1)->getCategory(), ThingCategoryCreature);
    EXPECT_EQ(g_things.getThingType(1, 2)->getId(), 1);
    g_lua.getGlobal("loaded");
    EXPECT_EQ(g_lua.popString(), "/things.dat");
    const auto containers = g_things.findThingTypeByAttr(ThingAttrContainer, 0);
    ASSERT_EQ(containers.size(), 1u);
    EXPECT_EQ(containers[0]->getId(), 100);
    g_lua.terminate();
    poll();
    EXPECT_TRUE(errors.empty());
}

TEST_F(Things, ItemCountBelow100ReadsNoItem)
{
    // Item records start at id 100, so a last id of 99 sizes the list to 100 null entries and
    // consumes no record. The single record must then go to creature 1; a loader that read even
    // one item here would shift every later record.
    legacy(R"({"version": 1098, "header": [1, 99, 1, 0, 0], "records": [{"category": 1, "attrs": [["pickupable"]]}]})");
    EXPECT_TRUE(g_things.loadDat("/things.dat"));
    EXPECT_EQ(g_things.getThingTypes(0).size(), 100u);
    for (const ThingTypePtr& t : g_things.getThingTypes(0))
        EXPECT_EQ(t, g_things.getNullThingType());
    EXPECT_TRUE(g_things.getThingType(1, 1)->isPickupable());
}

// Runs on the lists as init leaves them, with one entry each. It fixes which bad lookups give a
// null object, which give nullptr, which throw and which stay quiet.
TEST_F(Things, Lookups)
{
    // Id 0 is inside the list, so it yields the null type without a log line, unlike the
    // out-of-range ids below.
    EXPECT_EQ(g_things.getThingType(0, 0), g_things.getNullThingType());
    poll();
    EXPECT_TRUE(errors.empty());
    // Category 4 is one past the last. getThingType logs and still returns the usable null type,
    // while getRawThingType logs the same wording but returns nullptr, so its callers must check.
    EXPECT_EQ(g_things.getThingType(7, 4), g_things.getNullThingType());
    EXPECT_EQ(g_things.getRawThingType(7, 0), nullptr);
    poll();
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0], "Invalid thing type client id 7 in category 4");
    EXPECT_EQ(errors[1], "Invalid thing type client id 7 in category 0");
    try {
        // Asking for a whole list has no null object to fall back on, so a bad category throws.
        // The ADD_FAILURE line is reached only if it does not.
        g_things.getThingTypes(4);
        ADD_FAILURE() << "no exception";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "invalid thing type category 4");
    }
    // A search by attribute treats an unknown category as having no matches and does not throw.
    EXPECT_TRUE(g_things.findThingTypeByAttr(ThingAttrGround, 4).empty());
    EXPECT_TRUE(g_things.findThingTypeByAttr(ThingAttrGround, 255).empty());
    // An unknown race gives a record whose raceId is 0, which is how a caller tells it from a real
    // one.
    EXPECT_EQ(g_things.getRaceData(9).raceId, 0u);
    EXPECT_TRUE(g_things.getCyclopediaItemName(0).empty());
}

TEST_F(Things, LoadAppearances)
{
    const std::string f = standard("a");
    ASSERT_TRUE(g_things.loadAppearances(f));
    poll();
    // The streamed errors.front() is evaluated only when the check fails, that is when errors has
    // an element, so it never reads an empty vector.
    EXPECT_TRUE(errors.empty()) << errors.front();
    // The hash is the file's content as it stands, with the line break kept.
    EXPECT_EQ(g_things.getAppearancesHash(), "abc123\n");
    EXPECT_TRUE(g_things.isDatLoaded());
    EXPECT_EQ(g_things.getThingTypes(0).size(), 103u);
    EXPECT_EQ(g_things.getThingTypes(1).size(), 3u);
    EXPECT_EQ(g_things.getThingTypes(2).size(), 2u);
    EXPECT_EQ(g_things.getThingTypes(3).size(), 1u);
    // Item 101 is a gap in the catalogue: the list covers it, but it stays null.
    EXPECT_TRUE(g_things.getThingType(101, 0)->isNull());
    const ThingTypePtr& sword = g_things.getThingType(100, 0);
    EXPECT_EQ(sword->getName(), "sword");
    EXPECT_EQ(sword->getSize(), Size(1, 1)); // sheet s1: 32 x 32
    EXPECT_EQ(g_things.getThingType(2, 1)->getName(), "wolf");
    EXPECT_EQ(g_things.getCyclopediaItemName(100), "sword");
    // The shield's market name is "mk", yet the item name is the one returned.
    EXPECT_EQ(g_things.getCyclopediaItemName(102), "shield");

    // s1 holds 144 sprites of 32 x 32: its last id is clamped, silently (the
    // note is at debug level, which the logger drops).
    EXPECT_TRUE(others.empty());
    bool loading = false;
    // With s1 cut to 144 sprites its range is 1 to 144, so it no longer covers s2. Id 170 then
    // finds s2, and id 190, inside the 500 that s1 claimed, finds nothing.
    EXPECT_EQ(g_spriteAppearances.getSheetBySpriteId(144, loading, false)->file, "s1.bmp.lzma");
    EXPECT_FALSE(g_spriteAppearances.getSheetBySpriteId(190, loading, false));
    EXPECT_EQ(g_spriteAppearances.getSheetBySpriteId(170, loading, false)->file, "s2.bmp.lzma");
    // The count is the highest valid id plus one: s2 ends at 180, which gives 181.
    EXPECT_EQ(g_spriteAppearances.getSpritesCount(), 181);
    EXPECT_EQ(g_spriteAppearances.getPath(), f);

    // Proficiencies need feature 135 when the types are converted.
    EXPECT_TRUE(g_things.getProficiencyThings().empty());
    // The flag is looked at during conversion, so setting it changes nothing for types already
    // loaded. The folder has to be loaded again before the sword is listed.
    standInGameInfo().setFeature(assets::FeatureProficiency, true);
    ASSERT_TRUE(g_things.loadAppearances(f));
    ASSERT_EQ(g_things.getProficiencyThings().size(), 1u);
    EXPECT_EQ(g_things.getProficiencyThings()[0]->getId(), 100);
    // The parsed catalog is kept between loads of the same folder; the second load converts the
    // types again without reading the catalog file.
    EXPECT_EQ(g_things.getCatalogReads(), 1); // two loads, one read
}

// The hash only identifies the assets, so its absence costs one line below error level and leaves
// a fixed placeholder text, while the load itself succeeds.
TEST_F(Things, MissingHashFileDoesNotFail)
{
    const std::string f = standard("nohash", "", false);
    EXPECT_TRUE(g_things.loadAppearances(f));
    poll();
    EXPECT_EQ(g_things.getAppearancesHash(), "appearancesHash");
    EXPECT_TRUE(errors.empty());
    ASSERT_EQ(others.size(), 1u);
    // rfind with position 0 is a starts-with test. The rest of the line is left open because it
    // carries the reason for the failure.
    EXPECT_EQ(others[0].rfind("Cannot load asset hash identifier from assets.json.sha256: ", 0), 0u) << others[0];
}

// With this feature on, a catalogue does not replace the legacy types. Its item flags are merged
// into the existing ones, and sheets are not loaded.
TEST_F(Things, Feature100AddsItemFlagsToLegacyTypes)
{
    legacy(R"({"version": 1098, "header": [1, 100, 0, 0, 0], "records": [{"attrs": [["pickupable"]]}]})");
    ASSERT_TRUE(g_things.loadDat("/things"));
    standard("f100");
    // Object 100 exists in the legacy list and brings a new flag plus a name that must be ignored.
    // Object 9000 lies past the end and must neither grow the list nor fail the load.
    assetkit::makeAssets({"encode", "appearances", dir.path("f100/appearances.dat"), "-"},
                         "object { id: 100 name: \"x\" flags { unpass: true } } object { id: 9000 }");
    standInGameInfo().setFeature(assets::FeatureLoadSprInsteadOfSheets, true);
    EXPECT_TRUE(g_things.loadAppearances("/f100/appearances"));
    const ThingTypePtr& t = g_things.getThingType(100, 0);
    // The flag from the legacy file and the one from the catalogue are both present, so merging
    // adds flags and does not reset the type.
    EXPECT_TRUE(t->isPickupable());
    EXPECT_TRUE(t->isNotWalkable());
    EXPECT_TRUE(t->getName().empty()); // only the flags
    EXPECT_EQ(g_things.getThingTypes(0).size(), 101u);
    EXPECT_EQ(g_spriteAppearances.getSpritesCount(), 0);
}

// Two staticdata entries are listed but only sd.dat is given contents, so the load has to succeed
// without old.dat.
TEST_F(Things, StaticDataRaces)
{
    const std::string f = folder("sd", R"({"catalog": [{"type": "staticdata", "file": "old.dat"},
        {"type": "staticdata", "file": "sd.dat"}], "protos": [{"schema": "staticdata", "file": "sd.dat", "text":
        "monsters { raceId: 5 name: \"Cave Rat\" category: 2 outfit { looktype: 70000 lookaddons: 259 colors { head: 1 body: 2 legs: 3 feet: 4 } } } monsters { raceId: 6 name: \"rat king\" outfit { lookitem: 3031 looktype: 9 } } bosses { raceId: 7 name: \"Ratmother\" }"}]})");
    ASSERT_TRUE(g_things.loadStaticData(f));
    const auto& races = g_things.getRaces();
    ASSERT_EQ(races.size(), 3u);
    const RaceType& rat = g_things.getRaceData(5);
    EXPECT_EQ(rat.name, "Cave Rat");
    EXPECT_EQ(rat.category, 2u);
    EXPECT_TRUE(rat.hasCategory);
    EXPECT_FALSE(rat.boss);
    // Look types are cut to 16 bits: 70000 becomes 4464.
    EXPECT_EQ(rat.outfit.getId(), 70000 & 0xFFFF);
    // 259 is 256 + 3, and only the 3 survives.
    EXPECT_EQ(rat.outfit.getAddons(), 3);
    // Packs the four colours into one number, 1 * 1000 + 2 * 100 + 3 * 10 + 4. As the digits
    // differ, swapping two colours would change the result.
    EXPECT_EQ(rat.outfit.getHead() * 1000 + rat.outfit.getBody() * 100 + rat.outfit.getLegs() * 10
                  + rat.outfit.getFeet(),
              1234);
    const RaceType& king = g_things.getRaceData(6);
    EXPECT_FALSE(king.hasCategory);
    // This race gives both an item and a look type. The item wins: it becomes the aux id and the
    // look type 9 is dropped.
    EXPECT_EQ(king.outfit.getAuxId(), 3031);
    EXPECT_EQ(king.outfit.getId(), 0);
    EXPECT_TRUE(g_things.getRaceData(7).boss);
    // An empty search text is contained in every name, so all three races match.
    EXPECT_EQ(g_things.getRacesByName("").size(), 3u);
    // "Cave Rat" and "Ratmother" contain "Rat"; "rat king" does not, and it is the only match for
    // the lower-case search.
    EXPECT_EQ(g_things.getRacesByName("Rat").size(), 2u); // case-sensitive
    ASSERT_EQ(g_things.getRacesByName("rat").size(), 1u);
    EXPECT_EQ(g_things.getRacesByName("rat")[0].raceId, 6u);
}

TEST_F(Things, ProficienciesFile)
{
    const std::string f = folder("p", R"({"catalog": [{"type": "proficiencies", "file": "prof.json"}],
                                          "files": {"prof.json": "[]"}})");
    // With the feature off, resolving fails even though the catalog entry and the file are both
    // there.
    EXPECT_FALSE(g_things.resolveProficienciesFile(f));
    EXPECT_EQ(g_things.getProficienciesFile(), ""); // feature 135 off
    standInGameInfo().setFeature(assets::FeatureProficiency, true);
    EXPECT_TRUE(g_things.resolveProficienciesFile(f));
    EXPECT_EQ(g_things.getProficienciesFile(), "/p/prof.json");
    standInGameInfo().setFeature(assets::FeatureProficiency, false);
    // The getter checks the feature itself, so a path resolved earlier is hidden while the flag is
    // off.
    EXPECT_EQ(g_things.getProficienciesFile(), "");
    standInGameInfo().setFeature(assets::FeatureProficiency, true);
    // The flag was switched back on just before, so the empty result can only come from the
    // deleted file: the getter looks at the disk again on each call.
    std::filesystem::remove(dir.path("p/prof.json"));
    EXPECT_EQ(g_things.getProficienciesFile(), "");
    EXPECT_FALSE(g_things.resolveProficienciesFile("/nowhere/")); // silent
    EXPECT_EQ(g_things.getProficienciesFile(), "");
    poll();
    EXPECT_TRUE(errors.empty());
}

TEST_F(Things, QvmlOverrides)
{
    legacy(R"({"version": 1098, "header": [1, 100, 0, 0, 0], "records": [{}]})");
    ASSERT_TRUE(g_things.loadDat("/things"));
    // The overrides name an id that the legacy load has already filled. They change that type in
    // place, so the data file has to be loaded first.
    dvtest::writeFile(dir.dir() / "over.qvml", "items\n  100\n    opacity: 0.5\n");
    EXPECT_TRUE(g_things.loadQvml("/over"));
    EXPECT_FLOAT_EQ(g_things.getThingType(100, 0)->getOpacity(), 0.5f);

    // "item" in place of "items" is not a category name. The error must name the full path and
    // quote the reason, hence the checks on the start, the middle and the closing quote.
    dvtest::writeFile(dir.dir() / "bad.qvml", "item\n  100\n    opacity: 0.2\n");
    EXPECT_FALSE(g_things.loadQvml("/bad.qvml"));
    poll();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("Failed to read dat qvml '/bad.qvml': ", 0), 0u) << errors[0];
    EXPECT_NE(errors[0].find("not a valid thing category"), std::string::npos);
    EXPECT_EQ(errors[0].back(), '\'');
}

// Hostile folders and files: false, one error line, nothing read past.
TEST_F(Things, HostileInputs)
{
    // The id is the largest 32-bit value. A list size of id + 1 would wrap to 0 in 32 bits, so the
    // id has to be refused before the list is sized.
    const std::string app = R"("protos": [{"schema": "appearances", "file": "app.dat", "text": "object { id: 4294967295 }"}])";
    struct Case
    {
        const char* name;
        std::string desc; // folder description; empty: the legacy file below
        const char* message;
    };
    // The two number limits differ. In "too-big" the last id is one past what 32 bits hold. In
    // "top-count" it fits, and the 48 ids are below the sheet's 144 so no clamp lowers it, but a
    // count of last id plus one would overflow a signed 32-bit integer.
    const Case cases[] = {
        {"huge-id", R"({"catalog": [{"type": "appearances", "file": "app.dat"}], )" + app + "}",
         "appearance id 4294967295 in category item is out of range"},
        {"cut", R"({"catalog": [{"type": "appearances", "file": "app.dat"}], "files": {"app.dat": "\n\u0005"}})",
         "Couldn't parse appearances lib."},
        {"string-number", R"({"catalog": [{"type": "sprite", "file": "s", "firstspriteid": "1", "lastspriteid": 2, "spritetype": 0}]})",
         "catalog key 'firstspriteid' is not an integer"},
        {"number-file", R"({"catalog": [{"type": "appearances", "file": 5}]})", "type must be string, but is number"},
        {"no-type", R"({"catalog": [{"file": "app.dat"}]})", "key 'type' not found"},
        {"no-key", R"({"catalog": [{"type": "sprite", "file": "s", "firstspriteid": 1, "spritetype": 0}]})",
         "key 'lastspriteid' not found"},
        {"too-big", R"({"catalog": [{"type": "sprite", "file": "s", "firstspriteid": 1, "lastspriteid": 4294967296, "spritetype": 0}]})",
         "catalog key 'lastspriteid' is out of range"},
        {"top-count", R"({"catalog": [{"type": "sprite", "file": "s", "firstspriteid": 2147483600, "lastspriteid": 2147483647, "spritetype": 0}]})",
         "sprite id 2147483647 is out of range"},
        {"not-json", R"({"files": {"catalog-content.json": "[{"}})", "parse error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string f = folder(c.name, c.desc);
        // Lines left from the previous case are delivered first and then dropped, so the count of
        // one below belongs to this case alone.
        poll();
        errors.clear();
        EXPECT_FALSE(g_things.loadAppearances(f));
        poll();
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].rfind("Failed to load '" + f + "' (Appearances): ", 0), 0u) << errors[0];
        EXPECT_NE(errors[0].find(c.message), std::string::npos) << errors[0];
    }
    // The categories before the failing one keep their new lists.
    EXPECT_EQ(g_things.getThingTypes(1).size(), 1u);

    // A legacy file cut inside its second record: the first stays, the rest is null.
    legacy(R"({"version": 1098, "header": [7, 101, 0, 0, 0], "records": [{"attrs": [["pickupable"]]}, {"end": false}]})");
    const std::string whole = dvtest::readFile(dir.dir() / "things.dat");
    // Dropping 8 bytes leaves the first record complete and ends the file within the second.
    dvtest::writeFile(dir.dir() / "things.dat", whole.substr(0, whole.size() - 8));
    errors.clear();
    EXPECT_FALSE(g_things.loadDat("/things"));
    poll();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("Failed to read dat '/things.dat': ", 0), 0u) << errors[0];
    EXPECT_EQ(errors[0].back(), '\'');
    EXPECT_FALSE(g_things.isDatLoaded());
    // The signature is set as soon as it is read, so a failed load still leaves the new value
    // behind. isDatLoaded is what tells whether the types can be relied on.
    EXPECT_EQ(g_things.getDatSignature(), 7u);
    EXPECT_TRUE(g_things.getThingType(100, 0)->isPickupable());
    EXPECT_TRUE(g_things.getThingType(101, 0)->isNull());
}

// A legacy load after a catalogue one rewrites the lists the catalogue left:
// item ids below 100 become null, every list takes the file's shape, and
// no catalogue type nobody holds outlives the load.
TEST_F(Things, LegacyLoadAfterCatalogueReplacesEveryType)
{
    const std::string f = folder("cat", R"({"catalog": [{"type": "appearances", "file": "app.dat"}],
        "protos": [{"schema": "appearances", "file": "app.dat", "text": )"
        + dvtest::jsonQuoted("object { id: 5 } object { id: 100 } object { id: 120 } outfit { id: 2 } outfit { id: 3 }"
                 " effect { id: 1 } missile { id: 1 }") + "}]}");
    ASSERT_TRUE(g_things.loadAppearances(f));
    ASSERT_EQ(g_things.getThingTypes(0).size(), 121u);
    // Weak pointers watch the types without keeping them alive; a shared pointer here would itself
    // stop them from being released.
    std::vector<std::weak_ptr<ThingType>> catalogue;
    // Only the first element spells out std::pair, and the loop's list takes its element type from
    // it. Item 5 is included because a catalogue may fill ids below 100, which a legacy file
    // cannot.
    for (const auto& [id, category] : {std::pair{5, 0}, {100, 0}, {120, 0}, {2, 1}, {3, 1}, {1, 2}, {1, 3}}) {
        ASSERT_FALSE(g_things.getThingType(uint16_t(id), uint8_t(category))->isNull()) << id;
        catalogue.push_back(g_things.getThingType(uint16_t(id), uint8_t(category)));
    }
    // Smaller than the catalogue in each category: the items go from 121 entries to 102, creatures
    // from 4 to 2, and effects and missiles from 2 to 1, so both overwritten and cut-off entries
    // are covered.
    legacy(R"({"version": 1098, "header": [1, 101, 1, 0, 0], "records": [
        {"attrs": [["pickupable"]]}, {}, {"category": 1, "attrs": [["pickupable"]]}]})");
    ASSERT_TRUE(g_things.loadDat("/things"));
    for (size_t i = 0; i < catalogue.size(); ++i)
        EXPECT_TRUE(catalogue[i].expired()) << i;
    const std::array<size_t, 4> sizes = {102, 2, 1, 1};
    for (uint8_t category = 0; category < 4; ++category) {
        const auto& list = g_things.getThingTypes(category);
        ASSERT_EQ(list.size(), sizes[category]) << int(category);
        // Null entries are expected below the first id a legacy file can fill, which is 100 for
        // items and 1 for the other categories.
        const size_t firstId = category == 0 ? 100 : 1;
        for (size_t id = 0; id < list.size(); ++id) {
            EXPECT_EQ(list[id] == g_things.getNullThingType(), id < firstId) << int(category) << ":" << id;
            if (id >= firstId) {
                EXPECT_EQ(list[id]->getId(), id);
            }
        }
    }
    EXPECT_TRUE(g_things.getThingType(100, 0)->isPickupable());
    EXPECT_FALSE(g_things.getThingType(101, 0)->isPickupable());
    EXPECT_TRUE(g_things.getThingType(1, 1)->isPickupable());
}

// A file cut at any point: every list whose count was read is sized count + 1
// with the records read so far, the rest null; a list whose count was not
// reached keeps the previous load's types.
TEST_F(Things, CutLegacyFilesKeepListShapes)
{
    // 12 header bytes; a plain record is 10 bytes, one with "pickupable" 11.
    const std::string full = R"({"version": 1098, "header": [7, 101, 2, 1, 1], "records": [
        {"attrs": [["pickupable"]]}, {"attrs": [["pickupable"]]},
        {"category": 1}, {"category": 1}, {"category": 2}, {"category": 3}]})";
    // Every type here is pickupable, while in the full file only the items are. For creatures,
    // effects and missiles the flag therefore tells an old type from a new one. The header gives
    // lists of 100, 1, 4 and 3 entries, which differ from the new sizes.
    const std::string previous = R"({"version": 1098, "header": [5, 99, 0, 3, 2], "records": [
        {"category": 2, "attrs": [["pickupable"]]}, {"category": 2, "attrs": [["pickupable"]]},
        {"category": 2, "attrs": [["pickupable"]]}, {"category": 3, "attrs": [["pickupable"]]},
        {"category": 3, "attrs": [["pickupable"]]}]})";
    struct Case
    {
        const char* name;
        // Bytes of the 74-byte file to keep, written as header plus records: 12 for the header, 22
        // for the two items, then 10 for each later record.
        size_t keep;
        std::array<size_t, 4> sizes;
        // "o": the previous load's type, "n": null, "s": read from this file.
        std::array<const char*, 4> ids;
    };
    // With 10 bytes the signature and three counts are read but not the missile count, so the
    // missile list keeps its 3 entries, "noo", while the other lists already have their new sizes.
    // From 12 bytes on, all four lists have the new shape and only the filled entries vary. The
    // items' strings are empty because they are checked separately below.
    const Case cases[] = {
        {"no-missile-count", 10, {102, 3, 2, 3}, {"", "nnn", "nn", "noo"}},
        {"inside-item-101", 12 + 11 + 5, {102, 3, 2, 2}, {"", "nnn", "nn", "nn"}},
        {"after-items", 12 + 22, {102, 3, 2, 2}, {"", "nnn", "nn", "nn"}},
        {"inside-creature-2", 12 + 22 + 10 + 3, {102, 3, 2, 2}, {"", "nsn", "nn", "nn"}},
        {"inside-missile", 12 + 22 + 30 + 9, {102, 3, 2, 2}, {"", "nss", "ns", "nn"}},
        {"whole", 12 + 22 + 40, {102, 3, 2, 2}, {"", "nss", "ns", "ns"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        legacy(previous);
        ASSERT_TRUE(g_things.loadDat("/things"));
        // Held across the cut load, so it can be checked after the missile list has been replaced.
        const ThingTypePtr oldMissile = g_things.getThingType(2, 3);
        ASSERT_TRUE(oldMissile->isPickupable());
        legacy(full);
        const std::string whole = dvtest::readFile(dir.dir() / "things.dat");
        // Guards the offsets in the table: if the record sizes changed, the cuts would fall
        // elsewhere and the cases would no longer test what their names say.
        ASSERT_EQ(whole.size(), 12u + 22 + 40);
        dvtest::writeFile(dir.dir() / "things.dat", whole.substr(0, c.keep));
        poll();
        errors.clear();
        // Only the uncut file counts as loaded; ending exactly on a record boundary, as
        // "after-items" does, is still a failure.
        EXPECT_EQ(g_things.loadDat("/things"), c.keep == whole.size());
        poll();
        EXPECT_EQ(errors.size(), c.keep == whole.size() ? 0u : 1u);
        for (uint8_t category = 0; category < 4; ++category) {
            const auto& list = g_things.getThingTypes(category);
            ASSERT_EQ(list.size(), c.sizes[category]) << int(category);
            for (size_t id = 0; id < 100 && category == 0; ++id)
                EXPECT_EQ(list[id], g_things.getNullThingType()) << id;
            const std::string_view ids = c.ids[category];
            for (size_t id = 0; id < ids.size(); ++id) {
                SCOPED_TRACE(testing::Message() << int(category) << ":" << id);
                // The letter n stands for the shared null type itself, so the comparison is by
                // pointer.
                EXPECT_EQ(list[id] == g_things.getNullThingType(), ids[id] == 'n');
                if (ids[id] != 'n') {
                    EXPECT_EQ(list[id]->isPickupable(), ids[id] == 'o');
                    EXPECT_EQ(list[id]->getId(), id);
                }
            }
        }
        // Items 100 and 101 are read from this file whenever they were reached.
        const auto& items = g_things.getThingTypes(0);
        // An item is stored only once its whole record was read: item 100 ends at byte 23 and item
        // 101 at byte 34. The case that keeps 28 bytes has the first and not the second.
        EXPECT_EQ(items[100] != g_things.getNullThingType(), c.keep >= 12 + 11);
        EXPECT_EQ(items[101] != g_things.getNullThingType(), c.keep >= 12 + 22);
        EXPECT_TRUE(oldMissile->isPickupable()); // still whole while held
    }
}

// Types outlive the lists that held them, on any thread, and reloads reuse
// nothing a holder still sees.
TEST_F(Things, TypesReleasedOnOtherThreadsAfterReloads)
{
    std::string records;
    // Record i becomes item 100 + i with ground speed i, so a type's speed and id can be checked
    // against each other.
    for (int i = 0; i < 300; ++i)
        records += std::string(i ? "," : "") + R"({"attrs": [["ground", )" + std::to_string(i) + "]]}";
    legacy(R"({"version": 1098, "header": [1, 399, 0, 0, 0], "records": [)" + records + "]}");
    std::vector<std::thread> threads;
    for (int round = 0; round < 4; ++round) {
        ASSERT_TRUE(g_things.loadDat("/things"));
        // Skips the 100 null entries and copies the pointers, so the thread shares ownership with
        // the list until a later load drops the list's share.
        std::vector<ThingTypePtr> held(g_things.getThingTypes(0).begin() + 100, g_things.getThingTypes(0).end());
        // The vector is moved into the thread, leaving no copy here that would keep the types
        // alive. The lambda is mutable because it resets the pointers one by one. Reading and
        // releasing run while this thread already loads the next round.
        threads.emplace_back([held = std::move(held)]() mutable {
            for (size_t i = 0; i < held.size(); ++i) {
                EXPECT_EQ(held[i]->getGroundSpeed(), i);
                EXPECT_EQ(held[i]->getId(), 100 + i);
                held[i].reset();
            }
        });
    }
    // One more load takes the last round's types out of the lists as well, before the threads are
    // joined, so their release may also happen on the other thread.
    ASSERT_TRUE(g_things.loadDat("/things"));
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(g_things.getThingType(399, 0)->getGroundSpeed(), 299);
}

// Types of one load share their memory with their neighbours: a reload that
// lets go of most of them and keeps a few scattered ones leaves the kept ones
// whole through later reloads, which take memory of their own.
TEST_F(Things, TypesKeptAmongReleasedNeighboursStayWhole)
{
    // Speeds and sprite ids both start from round * 1000, so a value shows which load wrote it.
    // Each type has two sprites, and record i starts at round * 1000 + i * 2.
    const auto file = [&](int round) {
        std::string records;
        for (int i = 0; i < 300; ++i)
            records += std::string(i ? "," : "") + R"({"attrs": [["ground", )" + std::to_string(round * 1000 + i)
                       + R"(]], "groups": [{"px": 2, "first": )" + std::to_string(round * 1000 + i * 2) + "}]}";
        legacy(R"({"version": 1098, "header": [1, 399, 0, 0, 0], "records": [)" + records + "]}");
    };
    file(1);
    ASSERT_TRUE(g_things.loadDat("/things"));
    std::vector<ThingTypePtr> kept;
    // Keeps every seventh type, so each kept one has six released neighbours on either side within
    // the range.
    for (uint16_t id = 100; id < 400; id += 7)
        kept.push_back(g_things.getThingType(id, 0));
    for (int round = 2; round <= 4; ++round) {
        file(round);
        ASSERT_TRUE(g_things.loadDat("/things"));
        EXPECT_EQ(g_things.getThingType(399, 0)->getGroundSpeed(), round * 1000 + 299);
    }
    for (size_t k = 0; k < kept.size(); ++k) {
        // Entry k came from record 7 * k. For k = 2 that is item 114 with speed 1014 and sprites
        // 1028 and 1029, the values of round 1.
        const int i = int(k) * 7;
        SCOPED_TRACE(i);
        EXPECT_EQ(kept[k]->getId(), 100 + i);
        EXPECT_EQ(kept[k]->getGroundSpeed(), 1000 + i);
        EXPECT_EQ(kept[k]->getSprites(), (std::vector<uint32_t>{uint32_t(1000 + i * 2), uint32_t(1001 + i * 2)}));
        // The vector is the only owner left, so no list or reload still holds a reference.
        EXPECT_EQ(kept[k]->getUseCount(), 1);
        // The type must still find its own owner: later loads may not have disturbed the link that
        // sharedFromThis depends on.
        EXPECT_EQ(kept[k]->sharedFromThis<ThingType>(), kept[k]);
    }
}

// A reload lets go of every type of the previous load that nobody holds,
// whether the new file has the id again, has fewer records or fails midway;
// a held type stays whole. A list whose count was not reached keeps its types.
TEST_F(Things, ReloadReleasesThePreviousTypesNobodyHolds)
{
    std::string records;
    for (int i = 0; i < 6; ++i)
        records += std::string(i ? "," : "") + R"({"attrs": [["ground", )" + std::to_string(10 + i) + "]]}";
    // Items 100 to 105 with speeds 10 to 15, plus one missile. The missile shows whether the last
    // header count was reached.
    const std::string previous = R"({"version": 1098, "header": [1, 105, 0, 0, 1], "records": [)" + records
                                 + R"(, {"category": 3, "attrs": [["pickupable"]]}]})";
    struct Case
    {
        const char* name;
        std::string file;
        size_t keep; // bytes of the file kept, 0 for all
        bool loads;
        bool missileKept;
    };
    // Each case replaces the items in another way: the same ids again, only two of them, a stop
    // after two whole records at byte 39, and a stop at byte 10 before any record.
    const Case cases[] = {
        {"same-count", R"({"version": 1098, "header": [2, 105, 0, 0, 0], "records": [)" + records + "]}", 0, true,
         false},
        {"fewer", R"({"version": 1098, "header": [2, 101, 0, 0, 0], "records": [{}, {}]})", 0, true, false},
        // Cut inside item 102 (a ground record is 13 bytes): the missile
        // count was read, its list begun.
        {"cut", R"({"version": 1098, "header": [2, 105, 0, 0, 0], "records": [)" + records + "]}", 12 + 2 * 13 + 1,
         false, false},
        // Cut inside the header before the missile count.
        {"cut-header", R"({"version": 1098, "header": [2, 105, 0, 0, 0], "records": [{}]})", 10, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        legacy(previous);
        ASSERT_TRUE(g_things.loadDat("/things"));
        std::vector<std::weak_ptr<ThingType>> watched;
        for (uint16_t id = 100; id <= 105; ++id)
            watched.push_back(g_things.getThingType(id, 0));
        // The one strong reference to an item. It is index 3 in watched, the only entry expected
        // to survive, and its speed is 13.
        const ThingTypePtr held = g_things.getThingType(103, 0);
        const std::weak_ptr<ThingType> missile = g_things.getThingType(1, 3);
        legacy(c.file);
        if (c.keep) {
            const std::string whole = dvtest::readFile(dir.dir() / "things.dat");
            dvtest::writeFile(dir.dir() / "things.dat", whole.substr(0, c.keep));
        }
        EXPECT_EQ(g_things.loadDat("/things"), c.loads);
        poll();
        for (size_t i = 0; i < watched.size(); ++i)
            EXPECT_EQ(watched[i].expired(), i != 3) << 100 + i;
        EXPECT_EQ(held->getGroundSpeed(), 13);
        EXPECT_EQ(held->getId(), 103);
        EXPECT_EQ(missile.expired(), !c.missileKept);
        // Once the missile is gone, lock() gives an empty pointer while the lookup gives the null
        // type, which is not empty, so the two differ. They are equal only if the very same
        // missile is still in the list.
        EXPECT_EQ(g_things.getThingType(1, 3) == missile.lock(), c.missileKept);
        errors.clear();
    }
}

// Reloads of many types, some held across each: the held types keep what
// their load read while the memory of the types nobody holds goes to the
// next load's, and every new type reads its own record.
TEST_F(Things, HeldTypesKeepTheirValuesAcrossReloadsOfManyTypes)
{
    constexpr int COUNT = 700;
    // The sprite count runs from 1 to 5 with i, so neighbouring types need different amounts of
    // sprite storage and memory reused for the wrong type would show.
    const auto file = [&](int speedBase) {
        std::string records;
        for (int i = 0; i < COUNT; ++i)
            records += std::string(i ? "," : "") + R"({"attrs": [["ground", )" + std::to_string(speedBase + i)
                       + R"(]], "groups": [{"px": )" + std::to_string(1 + i % 5) + R"(, "first": )"
                       + std::to_string(speedBase + i) + "}]}";
        return R"({"version": 1098, "header": [1, )" + std::to_string(99 + COUNT) + R"(, 0, 0, 0], "records": [)"
               + records + "]}";
    };
    std::vector<std::pair<ThingTypePtr, int>> held; // with the speed its load gave it
    for (int load = 0; load < 4; ++load) {
        SCOPED_TRACE("load " + std::to_string(load));
        // Speeds of one load span 700 values and the bases are 1000 apart, so the ranges 1000 to
        // 1699, 2000 to 2699 and so on never overlap.
        const int base = 1000 * (load + 1);
        legacy(file(base));
        ASSERT_TRUE(g_things.loadDat("/things"));
        for (int i = 0; i < COUNT; ++i) {
            const ThingTypePtr& type = g_things.getThingType(uint16_t(100 + i), 0);
            // Checked before anything more is held, so a new type that kept data from an earlier
            // load is caught at its own id.
            ASSERT_EQ(type->getGroundSpeed(), base + i);
            ASSERT_EQ(type->getSprites().size(), size_t(1 + i % 5));
            ASSERT_EQ(type->getSprites()[0], uint32_t(base + i));
        }
        // The start moves by 37 with each load, so later loads hold types at other positions than
        // the first: 0, 97, 194 and then 37, 134, 231.
        for (int i = load * 37; i < COUNT; i += 97)
            held.emplace_back(g_things.getThingType(uint16_t(100 + i), 0), base + i);
        // Bound by reference on purpose: a copy of the pair would add an owner and upset the use
        // counts below.
        for (const auto& [type, speed] : held) {
            EXPECT_EQ(type->getGroundSpeed(), speed);
            EXPECT_EQ(type->getSprites()[0], uint32_t(speed));
            // A type from the current load is owned by its list and by held, which makes 2. One
            // from an earlier load has a speed below base and is owned by held alone.
            EXPECT_EQ(type.use_count(), speed >= base ? 2 : 1);
        }
    }
}

} // namespace
