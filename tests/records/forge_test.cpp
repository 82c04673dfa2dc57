// The forge, daily reward, party analyser and wheel gem records as Lua tables.
#include "formcheck.h"

#include "game/records/dailyreward.h"
#include "game/records/forge.h"
#include "game/records/party.h"
#include "game/records/wheelgem.h"

namespace {

// Builds the same configuration for either flag. Whatever differs between the two expected tables
// is thus caused by `hasConvergence`.
ForgeConfig forgeConfig(bool convergence)
{
    ForgeConfig config;
    // Class 1 has two tiers and class 2 has none, which must still give `tiers = {}`. The price
    // 2^32 would turn into 0 if cut to 32 bits.
    config.classPrices = {{1, {{1, 25000}, {2, uint64_t(1) << 32}}}, {2, {}}};
    config.fusionGrades = {{1, 1}, {2, 3}};
    config.convergenceFusionPrices = {{3, 1000000}};
    // Stays empty in both cases and is expected as `{}`; the convergence price lists do not depend
    // on the flag.
    config.convergenceTransferPrices = {};
    config.dustPercent = 50;
    config.dustToSliver = 3;
    config.sliverToCore = 50;
    config.dustPercentUpgrade = 10;
    config.maxDustLevel = 325;
    // The 16-bit maximum, expected back as 65535.
    config.maxDustCap = 65535;
    config.normalDustFusion = 100;
    // Set even when the flag is false. The literal without convergence lists neither this 130 nor
    // the 200 of convergenceDustTransfer, which shows that the push leaves them out and that they
    // were not merely zero.
    config.convergenceDustFusion = 130;
    config.normalDustTransfer = 160;
    config.convergenceDustTransfer = 200;
    config.fusionChanceBase = 50;
    config.fusionChanceImproved = 15;
    // The 8-bit maximum, expected as the number 255 and not as a character or -1.
    config.fusionReduceTierLoss = 255;
    config.hasConvergence = convergence;
    return config;
}

} // namespace

// Checks complete tables, values included. Larger records are prepared as locals, and small ones
// are made inside their row's lambda.
TEST_F(RecordFormTest, ForgeRewardsPartyAndGems)
{
    ForgeOpenData open;
    open.fusionItems = {{3079, 1, 2}};
    // Two groups: one of three items and one with none. The empty group has to stay as `{}` at
    // index 2, since dropping it would change the group count a script sees.
    open.convergenceFusion = {{{3079, 2, 1}, {3080, 2, 1}, {3081, 0, 65535}}, {}};
    // One transfer with one donor and two receivers; the outer braces are the list, the next the
    // transfer, then its two item lists. convergenceTransfers is left unset and expected as `{}`.
    open.transfers = {{{{3079, 3, 1}}, {{3080, 0, 1}, {3081, 0, 2}}}};
    open.dustLevel = 325;

    DailyRewardData rewards;
    rewards.days = 7;
    // A day with items to choose from: two may be picked and the bundle list is empty. The weight
    // 4000000000 lies above the signed 32-bit range.
    DailyRewardDay choose{1, 2, {{268, "mana potion", 18}, {266, "health potion", 4000000000u}}, {}};
    // The reverse, with a bundle and nothing to select. Both lists are expected as keys on either
    // kind of day, so a script can loop over them without a nil check.
    DailyRewardDay bundle{2, 0, {}, {{1, 0, "prey wildcard", 2}, {2, 3031, "gold coin", 255}}};
    // The list copies the days, so `bundle` can appear here as day 2 and again as the single
    // premium day, with equal tables expected in both places.
    rewards.freeRewards = {choose, bundle};
    rewards.premiumRewards = {bundle};
    rewards.bonuses = {{"Stamina", 2}, {"Double Hit Points", 3}};
    rewards.maxUnlockableDragons = 1;

    // The four amounts are chosen to fail differently when narrowed to 32 bits, so a wrong width
    // in one of them shows in the value.
    PartyMemberStats member;
    member.memberID = 4000000000u;
    member.highlight = 1;
    // 2147483649, one past the first value that a signed 32-bit number cannot hold; it would turn
    // negative there.
    member.loot = (uint64_t(1) << 31) + 1;
    // The low 32 bits are zero, so a narrowed supply would read 0.
    member.supply = uint64_t(1) << 32;
    // 2^53 is where doubles stop holding every whole number; the value itself is still exact.
    member.damage = uint64_t(1) << 53;
    // Cut to 32 bits, this would leave just 3.
    member.healing = (uint64_t(1) << 40) + 3;

    // Filled by position, like the other tables in these tests, but with no feature list: the rows
    // set no features of their own.
    const struct
    {
        const char* what;
        // Lambdas that use `open`, `rewards` or `member` capture by reference. That holds because
        // those locals outlive the loop that calls them.
        std::function<int()> push;
        const char* want;
    } rows[] = {
        {"a forge configuration without convergence", [] { return push_luavalue(forgeConfig(false)); }, R"({
            classPrices = { { classId = 1, tiers = { { tier = 1, price = 25000 }, { tier = 2, price = 2^32 } } },
                            { classId = 2, tiers = {} } },
            fusionGrades = { { tier = 1, exaltedCores = 1 }, { tier = 2, exaltedCores = 3 } },
            convergenceFusionPrices = { { tier = 3, price = 1000000 } }, convergenceTransferPrices = {},
            dustPercent = 50, dustToSliver = 3, sliverToCore = 50, dustPercentUpgrade = 10, maxDustLevel = 325,
            maxDustCap = 65535, normalDustFusion = 100, normalDustTransfer = 160, fusionChanceBase = 50,
            fusionChanceImproved = 15, fusionReduceTierLoss = 255, hasConvergence = false })"},
        {"a forge configuration with convergence", [] { return push_luavalue(forgeConfig(true)); }, R"({
            classPrices = { { classId = 1, tiers = { { tier = 1, price = 25000 }, { tier = 2, price = 2^32 } } },
                            { classId = 2, tiers = {} } },
            fusionGrades = { { tier = 1, exaltedCores = 1 }, { tier = 2, exaltedCores = 3 } },
            convergenceFusionPrices = { { tier = 3, price = 1000000 } }, convergenceTransferPrices = {},
            dustPercent = 50, dustToSliver = 3, sliverToCore = 50, dustPercentUpgrade = 10, maxDustLevel = 325,
            maxDustCap = 65535, normalDustFusion = 100, convergenceDustFusion = 130, normalDustTransfer = 160,
            convergenceDustTransfer = 200, fusionChanceBase = 50, fusionChanceImproved = 15,
            fusionReduceTierLoss = 255, hasConvergence = true })"},
        {"an open forge with convergence groups of three and zero items", [&] { return push_luavalue(open); }, R"({
            fusionItems = { { id = 3079, tier = 1, count = 2 } },
            convergenceFusion = {
                { { id = 3079, tier = 2, count = 1 }, { id = 3080, tier = 2, count = 1 }, { id = 3081, tier = 0, count = 65535 } },
                {} },
            transfers = { { donors = { { id = 3079, tier = 3, count = 1 } },
                            receivers = { { id = 3080, tier = 0, count = 1 }, { id = 3081, tier = 0, count = 2 } } } },
            convergenceTransfers = {}, dustLevel = 325 })"},
        {"an empty open forge", [] { return push_luavalue(ForgeOpenData{}); },
         "{ fusionItems = {}, convergenceFusion = {}, transfers = {}, convergenceTransfers = {}, dustLevel = 0 }"},
        {"a convergence fusion that failed", [] { return push_luavalue(ForgeResult{1, true, false, 3079, 2, 3080, 1, 4, 255}); },
         R"({ actionType = 1, convergence = true, success = false, leftItemId = 3079, leftTier = 2, rightItemId = 3080,
              rightTier = 1, bonus = 4, coreCount = 255 })"},
        {"a plain transfer that succeeded", [] { return push_luavalue(ForgeResult{0, false, true, 0, 0, 0, 0, 0, 0}); },
         R"({ actionType = 0, convergence = false, success = true, leftItemId = 0, leftTier = 0, rightItemId = 0,
              rightTier = 0, bonus = 0, coreCount = 0 })"},
        {"the forge history in order", [] {
             // The newer-looking time comes first and must stay first: entries keep the vector's
             // order and are not sorted by createdAt. The second entry's empty description stays
             // as "" instead of losing its key.
             return push_luavalue(std::vector<ForgeHistoryEntry>{{4000000000u, 1, "Fusion", 0}, {10, 2, "", 7}});
         }, R"({ { createdAt = 4000000000, actionType = 1, description = "Fusion", bonus = 0 },
                 { createdAt = 10, actionType = 2, description = "", bonus = 7 } })"},
        {"the daily reward window", [&] { return push_luavalue(rewards); }, R"({
            days = 7,
            freeRewards = {
                { redeemMode = 1, itemsToSelect = 2, bundleItems = {},
                  selectableItems = { { itemId = 268, name = "mana potion", weight = 18 },
                                      { itemId = 266, name = "health potion", weight = 4000000000 } } },
                { redeemMode = 2, itemsToSelect = 0, selectableItems = {},
                  bundleItems = { { bundleType = 1, itemId = 0, name = "prey wildcard", count = 2 },
                                  { bundleType = 2, itemId = 3031, name = "gold coin", count = 255 } } } },
            premiumRewards = {
                { redeemMode = 2, itemsToSelect = 0, selectableItems = {},
                  bundleItems = { { bundleType = 1, itemId = 0, name = "prey wildcard", count = 2 },
                                  { bundleType = 2, itemId = 3031, name = "gold coin", count = 255 } } } },
            bonuses = { { name = "Stamina", id = 2 }, { name = "Double Hit Points", id = 3 } },
            maxUnlockableDragons = 1 })"},
        {"a party member's amounts above 2^31", [&] { return push_luavalue(member); }, R"({
            memberID = 4000000000, highlight = 1, loot = 2^31 + 1, supply = 2^32, damage = 2^53,
            healing = 2^40 + 3 })"},
        {"a party member's name", [] { return push_luavalue(PartyMemberName{7, "Ann"}); },
         R"({ memberID = 7, memberName = "Ann" })"},
        {"a locked gem", [] { return push_luavalue(WheelGem{65535, 1, 2, 3, 4, 5, 255}); }, R"({
            gemID = 65535, locked = 1, gemDomain = 2, gemType = 3, lesserBonus = 4, regularBonus = 5,
            supremeBonus = 255 })"},
        {"an open gem", [] { return push_luavalue(WheelGem{12, 0, 0, 1, 0, 0, 0}); }, R"({
            gemID = 12, locked = 0, gemDomain = 0, gemType = 1, lesserBonus = 0, regularBonus = 0,
            supremeBonus = 0 })"},
    };
    // The pushes happen here, one after another, each replacing the global `got` that the
    // comparison reads.
    for (const auto& row : rows)
        EXPECT_EQ(differencesOf(row.push, row.want), "") << row.what;
}

// Each record's keys, as the forge's, rewards', party's and wheel's tables
// list them, for a record with every field set.
TEST_F(RecordFormTest, ForgeRewardsPartyAndGemKeySets)
{
    const ForgeItem item{1, 1, 1};
    const ForgeTierPrice price{1, 1};
    // Both lists are filled, though a day in the test above uses one or the other, so that neither
    // key can depend on its list being non-empty.
    const DailyRewardDay day{1, 1, {{1, "a", 1}}, {{1, 1, "a", 1}}};
    // keysOf runs while this table is initialised, so the rows store key names alone. The
    // ForgeConfig row needs forgeConfig(true), because the two convergence dust keys are absent
    // otherwise.
    const struct
    {
        const char* record;
        std::vector<std::string> keys;
        std::vector<std::string> expected;
    } rows[] = {
        {"DailyRewardItem", keysOf(DailyRewardItem{1, "a", 1}), {"itemId", "name", "weight"}},
        {"DailyRewardBundleItem", keysOf(DailyRewardBundleItem{1, 1, "a", 1}), {"bundleType", "itemId", "name", "count"}},
        {"DailyRewardDay", keysOf(day), {"redeemMode", "itemsToSelect", "selectableItems", "bundleItems"}},
        {"DailyRewardBonus", keysOf(DailyRewardBonus{"a", 1}), {"name", "id"}},
        {"DailyRewardData", keysOf(DailyRewardData{1, {day}, {day}, {{"a", 1}}, 1}),
         {"days", "freeRewards", "premiumRewards", "bonuses", "maxUnlockableDragons"}},
        {"ForgeItem", keysOf(item), {"id", "tier", "count"}},
        {"ForgeTierPrice", keysOf(price), {"tier", "price"}},
        {"ForgeFusionGrade", keysOf(ForgeFusionGrade{1, 1}), {"tier", "exaltedCores"}},
        {"ForgeClassPrices", keysOf(ForgeClassPrices{1, {price}}), {"classId", "tiers"}},
        {"ForgeTransfer", keysOf(ForgeTransfer{{item}, {item}}), {"donors", "receivers"}},
        {"ForgeOpenData", keysOf(ForgeOpenData{{item}, {{item}}, {{{item}, {item}}}, {{{item}, {item}}}, 1}),
         {"fusionItems", "convergenceFusion", "transfers", "convergenceTransfers", "dustLevel"}},
        {"ForgeResult", keysOf(ForgeResult{1, true, true, 1, 1, 1, 1, 1, 1}),
         {"actionType", "convergence", "success", "leftItemId", "leftTier", "rightItemId", "rightTier", "bonus",
          "coreCount"}},
        {"ForgeHistoryEntry", keysOf(ForgeHistoryEntry{1, 1, "a", 1}), {"createdAt", "actionType", "description", "bonus"}},
        {"ForgeConfig", keysOf(forgeConfig(true)),
         {"classPrices", "fusionGrades", "convergenceFusionPrices", "convergenceTransferPrices", "dustPercent",
          "dustToSliver", "sliverToCore", "dustPercentUpgrade", "maxDustLevel", "maxDustCap", "normalDustFusion",
          "convergenceDustFusion", "normalDustTransfer", "convergenceDustTransfer", "fusionChanceBase",
          "fusionChanceImproved", "fusionReduceTierLoss", "hasConvergence"}},
        {"PartyMemberStats", keysOf(PartyMemberStats{1, 1, 1, 1, 1, 1}),
         {"memberID", "highlight", "loot", "supply", "damage", "healing"}},
        {"PartyMemberName", keysOf(PartyMemberName{1, "a"}), {"memberID", "memberName"}},
        {"WheelGem", keysOf(WheelGem{1, 1, 1, 1, 1, 1, 1}),
         {"gemID", "locked", "gemDomain", "gemType", "lesserBonus", "regularBonus", "supremeBonus"}},
    };
    // An exact match of sorted lists: a key added to a record's push fails here until it is added
    // to its row as well.
    for (const auto& row : rows)
        EXPECT_EQ(row.keys, sorted(row.expected)) << row.record;
}

// A gem read back from Lua: each key an integer cut to its field's width.
TEST_F(RecordFormTest, GemCast)
{
    // The state of the gem before a cast. Its values differ from the defaults, so it shows whether
    // a cast wrote a field or left it alone.
    const WheelGem filled{700, 1, 2, 3, 4, 5, 6};
    const struct
    {
        // Lua source for the value, appended to `value = ` below.
        const char* value;
        // The expected result: true for tables, even an empty one, and false for a number, string,
        // nil or boolean.
        bool cast;
        // The gem after the call. An accepted table overwrites every field, with 0 for an absent
        // or unusable one: 70000 keeps its low 16 bits, 70000 - 65536 = 4464. In 8 bits, -1 gives
        // 255, 256 gives 0, and -2.5 is first cut to -2 and gives 254. A refused value leaves
        // `filled` untouched.
        WheelGem expected;
    } rows[] = {
        {"{ gemID = 70000 }", true, {4464, 0, 0, 0, 0, 0, 0}},
        {"{}", true, {}},
        {"{ gemID = '12', locked = 1.9, gemDomain = true, gemType = 'x', lesserBonus = -1, regularBonus = 256,"
         " supremeBonus = -2.5 }",
         true, {12, 1, 0, 0, 255, 0, 254}},
        {"{ gemID = 9, locked = 1, gemDomain = 2, gemType = 3, lesserBonus = 4, regularBonus = 5, supremeBonus = 6,"
         " extra = 7 }",
         true, {9, 1, 2, 3, 4, 5, 6}},
        {"5", false, filled},
        {"'gem'", false, filled},
        {"nil", false, filled},
        {"false", false, filled},
    };
    for (const auto& row : rows) {
        run(std::string("value = ") + row.value);
        // A fresh copy per row, so one row's result cannot hide a field that the next cast fails
        // to write.
        WheelGem gem = filled;
        g_lua.getGlobal("value");
        // Reads the value at the top of the stack and leaves it there, which is why the pop
        // follows.
        EXPECT_EQ(luavalue_cast(-1, gem), row.cast) << row.value;
        g_lua.pop(1);
        EXPECT_EQ(gem, row.expected) << row.value;
        // With the value popped, an empty stack shows that the cast left nothing of its own
        // behind, on refusal as well as on success.
        EXPECT_EQ(g_lua.getTop(), 0) << row.value;
    }

    // Pushed and read back, the same gem.
    for (const WheelGem& gem : {filled, WheelGem{}, WheelGem{65535, 0, 255, 255, 255, 255, 255}}) {
        push_luavalue(gem);
        // Starts with ones because the last gem has no field equal to 1; a field the cast skipped
        // would therefore differ from it.
        WheelGem back{1, 1, 1, 1, 1, 1, 1};
        EXPECT_TRUE(luavalue_cast(-1, back));
        g_lua.pop(1);
        EXPECT_EQ(back, gem) << gem.gemID;
    }
}
