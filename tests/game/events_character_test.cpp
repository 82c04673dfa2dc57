// The house, party-analyser, imbuement-tracker, blessing, soulseal, quick-loot,
// supply-stash and passive-data events: what each raise hands its Lua handler.
#include <functional>

#include "eventrows.h"

#include "assets/thingtypemanager.h"
#include "base/core/clock.h"
#include "base/resources/resourcemanager.h"
#include "game/events/gameevents.h"
#include "game/records/blessings.h"
#include "game/records/houses.h"
#include "game/records/imbuement.h"
#include "game/records/party.h"
#include "support/makeassets.h"
#include "support/tempdir.h"
#include "world/things/item.h"

using namespace gametest;

namespace {


class CharacterEvents : public eventkit::RowTest
{
};

// Many values sit at the top of their range: 4294967295 would arrive as -1 through a signed 32-bit
// number, and 65535 likewise through a signed 16-bit one. The rows capture the records by
// reference, which holds because check raises them before this function returns.
TEST_F(CharacterEvents, EachRaiseHandsItsArguments)
{
    setGame(1310, {});
    CyclopediaHousesInfo info;
    info.playerHouseId = 4294967295u;
    info.accountHouseCount = 1;
    info.highlightedHouseId = 9;
    info.allHouseIds = {1, 4294967295u};

    CyclopediaHouseAuction bid;
    bid.houseId = 12;
    bid.bidName = "Ann";
    bid.bidEnd = 4294967295u;
    // 2^40 = 1099511627776 needs more than 32 bits. The handler must find it under two keys,
    // hightestBid and highestBid.
    bid.highestBid = uint64_t(1) << 40;
    bid.isHighestBidder = 1;
    // Fields left unset must still reach Lua as 0 or '', because the comparison reports a missing
    // key as a difference.
    CyclopediaHouseAuction empty;
    empty.houseId = 13;
    empty.state = 2;

    ImbuementTrackerItem tracked;
    tracked.slot = 3;
    tracked.totalSlots = 3;
    tracked.item = Item::create(0);
    tracked.slots[1] = ImbuementSlot{1, "Vampirism", 65535, 4294967295u, true};
    // No slot is filled here, so its slots must arrive as an empty table and not as nil.
    ImbuementTrackerItem bare;
    bare.totalSlots = 2;

    BlessDialogData bless;
    bless.totalBless = 1;
    bless.blesses = {{65535, 2, 1}};
    // The flags of this record are numbers in Lua: the comparison checks the type first, so true
    // would not pass for 1.
    bless.premium = 1;
    bless.aol = 255;
    bless.logs = {{4294967295u, 3, "bought"}};

    check({
        {"houses summary, no limit given", [&] { gameevents::onCyclopediaHousesInfo(info); }, "onCyclopediaHousesInfo",
         "{n = 1, {playerHouseId = 4294967295, accountHouseCount = 1, highlightedHouseId = 9,"
         " allHouseIds = {1, 4294967295}, maxHousesPerAccount = 3}}"},
        {"house list", [&] { gameevents::onCyclopediaHouseList({bid, empty}); }, "onCyclopediaHouseList",
         "{n = 1, {{houseId = 12, state = 0, owner = '', bidName = 'Ann', transferPlayer = '', bidEnd = 4294967295,"
         "  hightestBid = 1099511627776, highestBid = 1099511627776, bidHolderLimit = 0, isHighestBidder = 1,"
         "  selfCanBid = 0, paidUntil = 0, time = 0, transferValue = 0, hasTransferOwner = 0, canAcceptTransfer = 0,"
         "  rejectTransferError = 0, cancelTransferError = 0},"
         " {houseId = 13, state = 2, owner = '', bidName = '', transferPlayer = '', bidEnd = 0, hightestBid = 0,"
         "  highestBid = 0, bidHolderLimit = 0, isHighestBidder = 0, selfCanBid = 0, paidUntil = 0, time = 0,"
         "  transferValue = 0, hasTransferOwner = 0, canAcceptTransfer = 0, rejectTransferError = 0,"
         "  cancelTransferError = 0}}}"},
        {"empty house list", [] { gameevents::onCyclopediaHouseList({}); }, "onCyclopediaHouseList", "{n = 1, {}}"},
        {"auction message", [] { gameevents::onCyclopediaHouseAuctionMessage(4294967295u, 1, 255); },
         "onCyclopediaHouseAuctionMessage", "{n = 3, 4294967295, 1, 255}"},
        // Only the middle of three slots is filled: key 2, whose id is 1.
        {"imbuement tracker", [&] { gameevents::onUpdateImbuementTracker({tracked, bare}); }, "onUpdateImbuementTracker",
         "{n = 1, {{slot = 3, totalSlots = 3, item = object('Item'),"
         "  slots = {[2] = {id = 1, name = 'Vampirism', iconId = 65535, duration = 4294967295, state = true}}},"
         " {slot = 0, totalSlots = 2, slots = {}}}}"},
        {"bless dialog", [&] { gameevents::onUpdateBlessDialog(bless); }, "onUpdateBlessDialog",
         "{n = 1, {totalBless = 1, blesses = {{blessBitwise = 65535, playerBlessCount = 2, store = 1}}, premium = 1,"
         " promotion = 0, pvpMinXpLoss = 0, pvpMaxXpLoss = 0, pveExpLoss = 0, equipPvpLoss = 0, equipPveLoss = 0,"
         " skull = 0, aol = 255, logs = {{timestamp = 4294967295, colorMessage = 3, historyMessage = 'bought'}}}}"},
        {"quick loot", [] { gameevents::onQuickLootContainers(true, {{1, 65535, 0}, {255, 2, 3}}); },
         "onQuickLootContainers", "{n = 2, true, {{1, 65535, 0}, {255, 2, 3}}}"},
        {"supply stash", [] { gameevents::onSupplyStashEnter({{3031, 4294967295u}, {1, 0}}); }, "onSupplyStashEnter",
         "{n = 1, {{3031, 4294967295}, {1, 0}}}"},
        {"passive data", [] { gameevents::onPassiveData(4294967295u, 0, true); }, "onPassiveData",
         "{n = 3, 4294967295, 0, true}"},
    });
}

// Restores the steady clock when it ends.
struct ClockGuard
{
    // Declared as a member so that it is built before the constructor body takes its address, and
    // destroyed only after the destructor body has taken it out of g_clock.
    ManualClock clock;
    ClockGuard() { g_clock.setSource(&clock); }
    ~ClockGuard() { g_clock.setSource(nullptr); }
};

// The second is counted from the last raise that went through. After the one at 1000, 1999 is 999
// ms later and refused, while 2000 is let through. The refused tries at 1400 and 1999 must not
// restart the wait, or 2000 would be refused as well. The refusal at 999 shows that a new
// connection counts from time 0.
TEST_F(CharacterEvents, PartyAnalyzerAtMostOnceASecondPerConnection)
{
    ClockGuard time;
    catchEvent("onPartyAnalyzer");
    const auto protocol = std::make_shared<TestProtocolGame>();
    PartyMemberStats member;
    member.memberID = 4294967295u;
    member.highlight = 1;
    // 2^32 + 5 = 4294967301; cut to 32 bits it would arrive as 5.
    member.loot = (uint64_t(1) << 32) + 5;
    member.healing = 7;

    const struct
    {
        int64_t millis;
        bool raised;
    } steps[] = {{999, false}, {1000, true}, {1400, false}, {1999, false}, {2000, true}, {2999, false}};
    int raised = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.millis);
        time.clock.setMillis(step.millis);
        EXPECT_EQ(gameevents::onPartyAnalyzer(*protocol, 1, 2, 3, {member}, {{9, "Ann"}}), step.raised);
        // The returned bool adds 1 or 0, so the result and the number of calls Lua saw are held
        // together at each step; the count ends at 2.
        raised += step.raised;
        EXPECT_EQ(calls("onPartyAnalyzer"), raised);
    }
    // Looks at the first call, the one at 1000 ms. Supply and damage were left unset and must be
    // there as 0.
    EXPECT_EQ(callDiffers("onPartyAnalyzer",
                          "{n = 5, 1, 2, 3, {{memberID = 4294967295, highlight = 1, loot = 4294967301, supply = 0,"
                          " damage = 0, healing = 7}}, {{memberID = 9, memberName = 'Ann'}}}"),
              "");

    // Each connection keeps its own time.
    const auto other = std::make_shared<TestProtocolGame>();
    // The clock still stands at 2999, where the first connection was just refused. One time shared
    // by both would refuse this raise too.
    EXPECT_TRUE(gameevents::onPartyAnalyzer(*other, 1, 2, 3, {}, {}));
    // Index 3, because the event was caught once and the two raises of the first connection come
    // before this one in the record.
    EXPECT_EQ(callDiffers("onPartyAnalyzer", "{n = 5, 1, 2, 3, {}, {}}", 3), "");
}

// Adds a small set of races, written to a temporary folder and loaded through the resource
// manager. The asserts in the set-up keep a test from running on a partly loaded set; the clean-up
// runs even then.
class SoulsealEvents : public CharacterEvents
{
protected:
    void SetUp() override
    {
        CharacterEvents::SetUp();
        g_things.init();
        // The search path makes the folder sd under m_dir visible as /sd/, the name the load below
        // uses.
        ASSERT_TRUE(g_resources.addSearchPath(m_dir.string()));
        // A boss, a race without a category and two plain races, one unnamed
        // with a category past a byte.
        dvtest::makeAssets({"folder", (m_dir / "sd").string(), "-"},
                           std::string(R"({"catalog": [{"type": "staticdata", "file": "sd.dat"}], )") +
                               R"("protos": [{"schema": "staticdata", "file": "sd.dat", "text": ")" +
                               R"(monsters { raceId: 5 name: \"Cave Rat\" category: 2 outfit { looktype: 21 } } )" +
                               R"(monsters { raceId: 6 name: \"Rat King\" outfit { looktype: 22 } } )" +
                               R"(bosses { raceId: 7 name: \"Ratmother\" category: 1 outfit { looktype: 23 } } )" +
                               R"(monsters { raceId: 8 name: \"\" category: 300 outfit { looktype: 24 } }"}]})");
        ASSERT_TRUE(g_things.loadStaticData("/sd/"));
        // Bosses and monsters land in one list: three monsters and one boss.
        ASSERT_EQ(g_things.getRaces().size(), 4u);
    }
    void TearDown() override
    {
        // Undoes the set-up in reverse, so that neither the races nor the search path reach the
        // next test. The folder's object is a member and still exists here.
        g_things.terminate();
        g_resources.removeSearchPath(m_dir.string());
        CharacterEvents::TearDown();
    }

    dvtest::TempDir m_dir{"soulseals"};
};

// Points follow the category as 10 * (category + 1): 2 gives 30, 1 gives 20 and 300 gives 3010.
// The category itself is capped at 255 on its way to Lua, while the points come from the full 300.
// A race without a category gets 0 points, not 10. With nothing named, only categorised monsters
// are listed, so the boss and Rat King stay out. An empty name is replaced by the id, as in '8'.
TEST_F(SoulsealEvents, BuiltFromTheStaticDataRaces)
{
    setGame(1310, {});
    const struct
    {
        const char* name;
        // In the second row, 8 only marks a race already listed as done. 0 and the repeated 9 are
        // dropped; 6, 9 and 7 are appended in the order named, even though 9 has no race data and
        // so gets its id as name and outfit type 0.
        std::vector<uint16_t> named;
        const char* expected;
    } rows[] = {
        {"none named", {},
         "{n = 1, {{name = 'Cave Rat', raceId = 5, soulsealPoints = 30, category = 2, done = false, outfit = looks(21)},"
         " {name = '8', raceId = 8, soulsealPoints = 3010, category = 255, done = false, outfit = looks(24)}}}"},
        // Named ids the races did not cover follow, once each, done.
        {"some named", {8, 0, 6, 9, 9, 7},
         "{n = 1, {{name = 'Cave Rat', raceId = 5, soulsealPoints = 30, category = 2, done = false, outfit = looks(21)},"
         " {name = '8', raceId = 8, soulsealPoints = 3010, category = 255, done = true, outfit = looks(24)},"
         " {name = 'Rat King', raceId = 6, soulsealPoints = 0, category = 0, done = true, outfit = looks(22)},"
         " {name = '9', raceId = 9, soulsealPoints = 0, category = 0, done = true, outfit = looks(0)},"
         " {name = 'Ratmother', raceId = 7, soulsealPoints = 20, category = 1, done = true, outfit = looks(23)}}}"},
    };
    // A global function, because the expected literals are evaluated as Lua source and call it
    // there. It checks the outfit's type alone and ignores its other fields.
    run("function looks(id) return function(o) return type(o) == 'table' and o.type == id end end");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Emptied for each row so that index 1 is this row's call. The catch must follow, since
        // the handler inserts into the list that catching creates.
        run("eventCalls = {}");
        catchEvent("onSoulsealsData");
        gameevents::onSoulsealsData(row.named);
        EXPECT_EQ(calls("onSoulsealsData"), 1);
        EXPECT_EQ(callDiffers("onSoulsealsData", row.expected), "");
    }
}

} // namespace
