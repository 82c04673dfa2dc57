// Imbuement, blessing, unjustified-points and house records as scripts
// receive them.
#include "game/records/blessings.h"
#include "game/records/houses.h"
#include "game/records/imbuement.h"
#include "game/records/unjustifiedpoints.h"
#include "recordtest.h"
#include "world/things/item.h"

namespace {

// The item the records hold, also the global `anItem` for the literals.
ItemPtr theItem()
{
    // One item is shared by all the tests and lives until the program ends, so the records and the
    // Lua global refer to the same object.
    static ItemPtr item;
    // Created on the first call, not during static initialisation at program start.
    if (!item)
        item = std::make_shared<Item>();
    return item;
}

// The id 200 is a decoy: the tracker literals expect 0 and 2, the numbers the slots are stored
// under, so the slot's own id must not reach the table. The 7 and 3600 come back as iconId and
// duration.
ImbuementSlot slot(const char* name, bool state) { return {200, name, 7, 3600, state}; }

} // namespace

// Adds the item classes and the `anItem` global to the shared record fixture.
class ImbuementForms : public RecordForms
{
protected:
    void SetUp() override
    {
        // The base set-up comes first, and Thing is registered before Item, which names it as its
        // base class.
        RecordForms::SetUp();
        g_lua.registerClass<Thing>("Thing");
        g_lua.registerClass<Item, Thing>("Item");
        // Leaves the item on the stack for setGlobal, which takes it off again. The literals can
        // then write `anItem`.
        g_lua.pushObject(theItem());
        g_lua.setGlobal("anItem");
    }
};

TEST_F(ImbuementForms, ImbuementBlessingAndHouseForms)
{
    // A row is a label, a push and the expected Lua literal. Optional objects lose their key when
    // null, while empty lists and zero numbers keep theirs.
    checkCases({
        {"imbuement with and without a source item",
         [] {
             Imbuement i{4000000000u, "Vampirism", "life leech", "Leech", 12, 72000, true, {}, 15000, 100, 0};
             // The second source has no item, so its table is expected with a description alone.
             i.sources = {{theItem(), "vampire teeth"}, {nullptr, "bloody pincers"}};
             push_luavalue(i);
         },
         "{id = 4000000000, name = 'Vampirism', description = 'life leech', group = 'Leech', imageId = 12, "
         "duration = 72000, premiumOnly = true, sources = {{item = anItem, description = 'vampire teeth'}, "
         "{description = 'bloody pincers'}}, cost = 15000, successRate = 100, protectionCost = 0}"},
        {"tracker slots 0 and 2 under keys 1 and 3",
         [] {
             ImbuementTrackerItem t{5, 3, theItem(), {}};
             // The Lua key is the slot number plus one: 0 goes to [1] and 2 to [3]. Nothing fills
             // [2], so a script has to walk this table with `pairs`, not `ipairs`.
             t.slots = {{0, slot("Void", true)}, {2, slot("Frost", false)}};
             push_luavalue(t);
         },
         "{slot = 5, totalSlots = 3, item = anItem, slots = {"
         "[1] = {id = 0, name = 'Void', iconId = 7, duration = 3600, state = true}, "
         "[3] = {id = 2, name = 'Frost', iconId = 7, duration = 3600, state = false}}}"},
        {"tracker item without an item",
         [] { push_luavalue(ImbuementTrackerItem{1, 0, nullptr, {}}); },
         "{slot = 1, totalSlots = 0, slots = {}}"},
        {"unjustified points",
         [] { push_luavalue(UnjustifiedPoints{1, 2, 3, 4, 5, 6, 255}); },
         "{killsDay = 1, killsDayRemaining = 2, killsWeek = 3, killsWeekRemaining = 4, killsMonth = 5, "
         "killsMonthRemaining = 6, skullTime = 255}"},
        {"blessings dialog with an empty history",
         [] {
             // Fields not assigned here, such as promotion, are expected as 0 and the unset logs
             // as `{}`.
             BlessDialogData d;
             d.totalBless = 8;
             d.blesses = {{1, 2, 0}, {65535, 0, 1}};
             d.premium = 1;
             d.skull = 4;
             d.aol = 1;
             push_luavalue(d);
         },
         "{totalBless = 8, blesses = {{blessBitwise = 1, playerBlessCount = 2, store = 0}, "
         "{blessBitwise = 65535, playerBlessCount = 0, store = 1}}, premium = 1, promotion = 0, pvpMinXpLoss = 0, "
         "pvpMaxXpLoss = 0, pveExpLoss = 0, equipPvpLoss = 0, equipPveLoss = 0, skull = 4, aol = 1, logs = {}}"},
        {"blessings history",
         [] {
             BlessDialogData d;
             d.logs = {{4000000000u, 1, "blessed"}};
             push_luavalue(d);
         },
         "{totalBless = 0, blesses = {}, premium = 0, promotion = 0, pvpMinXpLoss = 0, pvpMaxXpLoss = 0, "
         "pveExpLoss = 0, equipPvpLoss = 0, equipPveLoss = 0, skull = 0, aol = 0, "
         "logs = {{timestamp = 4000000000, colorMessage = 1, historyMessage = 'blessed'}}}"},
        {"houses per account 0 reads 3",
         [] { push_luavalue(CyclopediaHousesInfo{4000000000u, 1, 0, 9, {1, 4000000000u}}); },
         "{playerHouseId = 4000000000, accountHouseCount = 1, highlightedHouseId = 9, "
         "allHouseIds = {1, 4000000000}, maxHousesPerAccount = 3}"},
        {"houses per account 1 stays 1",
         [] { push_luavalue(CyclopediaHousesInfo{0, 0, 1, 0, {}}); },
         "{playerHouseId = 0, accountHouseCount = 0, highlightedHouseId = 0, allHouseIds = {}, "
         "maxHousesPerAccount = 1}"},
        {"a bid of 2^33 under both keys, 64-bit amounts exact",
         [] {
             // The single 2^33 bid has to appear under both spellings of the key. 2^53 - 1 is odd
             // and still exact as a double, so rounding would show.
             CyclopediaHouseAuction a{77, 2, "Ann", "Bob", "Cy", 4000000000u, uint64_t(1) << 33,
                                      (uint64_t(1) << 53) - 1, 1, 0, 5, 6, uint64_t(1) << 40, 1, 0, 3, 4};
             push_luavalue(a);
         },
         "{houseId = 77, state = 2, owner = 'Ann', bidName = 'Bob', transferPlayer = 'Cy', bidEnd = 4000000000, "
         "hightestBid = 2^33, highestBid = 2^33, bidHolderLimit = 2^53 - 1, isHighestBidder = 1, selfCanBid = 0, "
         "paidUntil = 5, time = 6, transferValue = 2^40, hasTransferOwner = 1, canAcceptTransfer = 0, "
         "rejectTransferError = 3, cancelTransferError = 4}"},
    });
}

TEST_F(ImbuementForms, UnjustifiedPointsCastCutsToEightBits)
{
    // Covers one conversion per key: 257 keeps its low 8 bits, 1; '3' is read as a number; 2.9 is
    // cut to 2; a table gives 0; -1 wraps to 255. killsMonthRemaining is left out.
    run("value = {killsDay = 257, killsDayRemaining = '3', killsWeek = 2.9, killsWeekRemaining = {}, "
        "killsMonth = -1, skullTime = 12}");
    // Starting from nines shows that the missing key is written as 0 and does not keep its old
    // value.
    UnjustifiedPoints points{9, 9, 9, 9, 9, 9, 9};
    g_lua.getGlobal("value");
    ASSERT_TRUE(luavalue_cast(-1, points));
    g_lua.pop(1);
    // The extra parentheses keep the macro from splitting the braced list at its commas.
    EXPECT_EQ(points, (UnjustifiedPoints{1, 3, 2, 0, 255, 0, 12}));

    for (const char* refused : {"5", "'text'", "nil", "false"}) {
        // Seven different values, so a refused cast that wrote or swapped even one field would be
        // noticed.
        UnjustifiedPoints untouched{1, 2, 3, 4, 5, 6, 7};
        run(std::string("value = ") + refused);
        g_lua.getGlobal("value");
        EXPECT_FALSE(luavalue_cast(-1, untouched)) << refused;
        g_lua.pop(1);
        EXPECT_EQ(untouched, (UnjustifiedPoints{1, 2, 3, 4, 5, 6, 7})) << refused;
    }
}
