// The client event, proficiency, destiny wheel and team finder events, and
// the local player's screenshot event.
#include "eventrows.h"

#include "assets/thingtypemanager.h"
#include "base/core/dispatcher.h"
#include "base/resources/resourcemanager.h"
#include "game/events/gameevents.h"
#include "game/records/wheelgem.h"
#include "support/makeassets.h"
#include "support/tempdir.h"
#include "world/creatures/localplayer.h"

using namespace gametest;

namespace {

// Raises the client, proficiency, wheel and team finder events and compares the Lua handler's
// arguments with expected tables. WheelEvents runs its rows without item types, while
// ProficiencyEvents writes a small appearances file, loads it into the global g_things and unloads
// it after the test. The screenshot case goes through a method on a Lua player object, so it
// records the calls in a Lua table instead of using rows.
class WheelEvents : public eventkit::RowTest
{
};

TEST_F(WheelEvents, EachRaiseHandsItsArguments)
{
    setGame(1521, {});
    const std::vector<uint16_t> slots(36, 7);
    const WheelGem gem{70, 1, 2, 1, 3, 4, 0};
    // Writes the Lua list that matches slots, 36 sevens. The comma left before the closing brace
    // is valid in a Lua table and adds no element.
    const std::string slotText = [] {
        std::string s = "{";
        for (int i = 0; i < 36; ++i)
            s += "7, ";
        return s + "}";
    }();
    // Scrolls and upgrades become tables keyed by id, so the pair {65535, 255} turns into [65535]
    // = 255. The upgrade pair {0, 5} needs its key written as [0], because a bare {5} would put
    // the value at index 1.
    const std::string open = "{n = 13, 4294967295, 1, 2, 3, 65535, 9, " + slotText +
                             ", {[65535] = 255, [1] = 0}, {1, 2},"
                             " {{gemID = 70, locked = 1, gemDomain = 2, gemType = 1, lesserBonus = 3, regularBonus = 4,"
                             " supremeBonus = 0}}, {[0] = 5}, {}, 1}";

    // The open wheel row keeps open.c_str(), a pointer into a local string, so open must stay
    // alive and unchanged while the rows run. The casts on the client event values fix the C++
    // type that is passed; a bare 9 would be an int.
    check({
        {"client event type 1", [] { gameevents::onClientEvent(1, uint8_t(9)); }, "onClientEvent", "{n = 2, 1, 9}"},
        {"client event type 2", [] { gameevents::onClientEvent(2, std::string("text")); }, "onClientEvent",
         "{n = 2, 2, 'text'}"},
        {"client event type 11", [] { gameevents::onClientEvent(11, uint16_t(65535)); }, "onClientEvent",
         "{n = 2, 11, 65535}"},
        {"client event type 9", [] { gameevents::onClientEvent(9, uint16_t(5), std::string("a"), uint8_t(6)); },
         "onClientEvent", "{n = 4, 9, 5, 'a', 6}"},
        {"client event type 13 pushed whole", [] { gameevents::onClientEvent(13, uint32_t(4294967295u)); },
         "onClientEvent", "{n = 2, 13, 4294967295}"},
        {"proficiency experience", [] { gameevents::onWeaponProficiencyExperience(3031, 4294967295u, true); },
         "onWeaponProficiencyExperience", "{n = 3, 3031, 4294967295, true}"},
        // No item types loaded: every id is out of range.
        {"proficiency without item types", [] { gameevents::onWeaponProficiency(5, 1, {}); }, "onWeaponProficiency",
         "{n = 4, 5, 1, {}, 32}"},
        {"closed wheel", [] { gameevents::onDestinyWheel(4294967295u); }, "onDestinyWheel",
         "{n = 13, 4294967295, 0, 0, 0, 0, 0, {}, {}, {}, {}, {}, {}, 0}"},
        {"open wheel", [&] {
             gameevents::onDestinyWheel(4294967295u, 1, 2, 3, 65535, 9, slots, {{65535, 255}, {1, 0}}, {1, 2}, {gem},
                                        {{0, 5}}, {}, 1);
         }, "onDestinyWheel", open.c_str()},
        {"leader's own listing", [] { gameevents::onTeamFinderLeader(); }, "onTeamFinderLeader", "{n = 1, true}"},
        {"leader listing of type 3", [] {
             // The handler's first argument tells the two forms apart. The call without arguments
             // sends only true; this one sends false and then its twelve arguments, which makes n
             // 13.
             gameevents::onTeamFinderLeader(1, 2, 3, 4, 5, 4294967295u, 3, 0, 0, 0, 65535,
                                            {{4294967295u, "Ann", 400, 1, 2}});
         }, "onTeamFinderLeader",
         "{n = 13, false, 1, 2, 3, 4, 5, 4294967295, 3, 0, 0, 0, 65535, {{4294967295, 'Ann', 400, 1, 2}}}"},
        {"team finder list", [] {
             gameevents::onTeamFinderList({{4294967295u, "Ann", 1, 2, 3, 4, 5, 6, 2, 0, 7, 8, 9}});
         }, "onTeamFinderList", "{n = 1, {{4294967295, 'Ann', 1, 2, 3, 4, 5, 6, 2, 0, 7, 8, 9}}}"},
        {"empty team finder list", [] { gameevents::onTeamFinderList({}); }, "onTeamFinderList", "{n = 1, {}}"},
    });
}

TEST_F(WheelEvents, ScreenshotGoesToTheLocalPlayer)
{
    const LocalPlayerPtr player = std::make_shared<LocalPlayer>();
    // setGlobal names the value on top of the Lua stack, so the push has to come first.
    g_lua.pushObject(player);
    g_lua.setGlobal("me");
    // The class name shows that the player arrived as self, and select('#', ...) counts what
    // follows it, including any nil.
    run("shots = {} function me.onTakeScreenshot(self, ...) shots[#shots + 1] = {self:getClassName(), n = select('#', ...), ...} end");
    gameevents::onTakeScreenshot(player, 8);
    // A null player must be ignored: shots still holds one entry, the 8, and no 5.
    gameevents::onTakeScreenshot(nullptr, 5);
    EXPECT_EQ(eval("eventDiff(shots, {{'LocalPlayer', n = 1, 8}}, 'shots')"), "");
    // Drops Lua's references to the player, so that neither the object nor the globals carry over
    // into a later test.
    run("me = nil shots = nil collectgarbage()");
}

// Provides three market cases: item 100 has a name and a category, 101 has a category but no name,
// and 102 has no market data.
class ProficiencyEvents : public eventkit::RowTest
{
protected:
    void SetUp() override
    {
        RowTest::SetUp();
        g_things.init();
        // The path must be registered before loading, because /app/ below is resolved to the app
        // folder inside m_dir.
        ASSERT_TRUE(g_resources.addSearchPath(m_dir.string()));
        // The market name is the object's name.
        dvtest::makeAssets({"folder", (m_dir / "app").string(), "-"},
                           std::string(R"({"catalog": [{"type": "appearances", "file": "app.dat"}], )") +
                               R"("protos": [{"schema": "appearances", "file": "app.dat", "text": ")" +
                               R"(object { id: 100 name: \"Axe\" flags { market { category: ITEM_CATEGORY_AXES } } } )" +
                               R"(object { id: 101 flags { market { category: ITEM_CATEGORY_CLUBS } } } )" +
                               R"(object { id: 102 }"}]})");
        ASSERT_TRUE(g_things.loadAppearances("/app/"));
        // Ids count from 0 and the highest is 102, which makes 103 entries. The row for id 103
        // relies on this to be the first id out of range.
        ASSERT_EQ(g_things.getThingTypes(ThingCategoryItem).size(), 103u);
        g_dispatcher.poll();
    }
    void TearDown() override
    {
        g_things.terminate();
        g_resources.removeSearchPath(m_dir.string());
        RowTest::TearDown();
    }

    // As a member, the directory outlives TearDown and still exists when its search path is
    // removed.
    dvtest::TempDir m_dir{"proficiency"};
};

// The fourth handler argument is the market category only if the id is in range and the type has a
// market name; otherwise it is 32. Item 100 gives 17, while 101 gives 32 in spite of its category.
TEST_F(ProficiencyEvents, MarketCategoryOr32)
{
    LogCapture log;
    check({
        {"id 0", [] { gameevents::onWeaponProficiency(0, 1, {{1, 2}}); }, "onWeaponProficiency",
         "{n = 4, 0, 1, {{1, 2}}, 32}"},
        {"id at the item-type count", [] { gameevents::onWeaponProficiency(103, 1, {}); }, "onWeaponProficiency",
         "{n = 4, 103, 1, {}, 32}"},
        {"far out of range", [] { gameevents::onWeaponProficiency(65535, 1, {}); }, "onWeaponProficiency",
         "{n = 4, 65535, 1, {}, 32}"},
        {"empty market name", [] { gameevents::onWeaponProficiency(101, 1, {}); }, "onWeaponProficiency",
         "{n = 4, 101, 1, {}, 32}"},
        {"no market data", [] { gameevents::onWeaponProficiency(102, 1, {}); }, "onWeaponProficiency",
         "{n = 4, 102, 1, {}, 32}"},
        {"named type", [] { gameevents::onWeaponProficiency(100, 4294967295u, {{3, 4}, {5, 6}}); },
         "onWeaponProficiency", "{n = 4, 100, 4294967295, {{3, 4}, {5, 6}}, 17}"},
    });
    // Runs queued work before the log is read, so that a message logged from there counts too.
    g_dispatcher.poll();
    // The out-of-range ids never reached the type lookup, which would log.
    EXPECT_EQ(log.all(), "");
}

} // namespace
