// The cyclopedia's character pages and the inspections as Lua tables.
#include "formcheck.h"

#include "game/records/cyclopediacharacter.h"
#include "game/records/inspection.h"
#include "lua/luacallfield.h"

namespace {

// One case of the first test's table. The rows are filled by position, so the order of these
// fields has to match the order inside the braces.
struct Row
{
    // Names the case in the failure message; nothing else reads it.
    const char* what;
    std::vector<uint8_t> features;
    // Pushes the record and returns how many values it left, which differencesOf expects to be 1.
    // It is called in the loop, so the features in force then, not those at table building, decide
    // the pushed form.
    std::function<int()> push;
    // The expected table as Lua source. It may use arithmetic such as 2^32 + 5 and the global
    // `item`, so that global has to exist before the comparison runs.
    const char* want;
};

// Turns a record of whatever type T into the uniform callable that Row stores, which lets one
// table hold many record types.
template<typename T>
std::function<int()> pusher(T record)
{
    // The closure owns its record, so temporaries can be passed in and a later change to the
    // caller's variable does not reach the row. The lambda is not mutable, so the record is pushed
    // as const.
    return [record = std::move(record)] { return push_luavalue(record); };
}

} // namespace

// Compares complete pushed tables with literals, values included. The records with many fields are
// built first, because pusher copies them while the table is initialised.
TEST_F(RecordFormTest, CharacterPagesAndInspections)
{
    // The same pointer goes into the records and into the Lua global, so `item = item` in a
    // literal refers to the very object the record holds.
    const ItemPtr item = scriptItem();

    CyclopediaCharacterGeneralStats general;
    // 4294967301, whose low 32 bits are just 5, so a push that cut the value to 32 bits would
    // show. The cast comes before the shift because shifting a 32-bit int by 32 is undefined.
    general.experience = (uint64_t(1) << 32) + 5;
    general.level = 300;
    general.levelPercent = 45;
    general.baseExpGain = 100;
    general.lowLevelExpBonus = 50;
    // Zero is still expected as a key in the literal; a zero amount is not the same as a missing
    // one.
    general.XpBoostPercent = 0;
    general.staminaExpBonus = 150;
    general.XpBoostBonusRemainingTime = 3600;
    general.canBuyXpBoost = 1;
    general.health = 1500;
    // Above 2147483647, the signed 32-bit maximum. Treated as a signed 32-bit number it would come
    // out as -294967296.
    general.maxHealth = 4000000000u;
    general.mana = 800;
    general.maxMana = 900;
    general.soul = 200;
    general.staminaMinutes = 2520;
    general.regenerationCondition = 7;
    general.offlineTrainingTime = 720;
    general.speed = 400;
    general.baseSpeed = 380;
    general.capacity = 3000000000u;
    general.baseCapacity = 47000;
    general.freeCapacity = 12345;
    general.magicLevel = 90;
    general.baseMagicLevel = 85;
    general.loyaltyMagicLevel = 2;
    // The largest 16-bit value, which has to arrive unsigned and not as -1.
    general.magicLevelPercent = 65535;

    // The depot list is left unset on purpose of the case: the literal expects `depot = {}`, an
    // empty table under its key and not an absent key.
    CyclopediaItemSummary summary;
    summary.inventory = {{3031, 0, 100}, {3035, 1, 5}};
    // The amount exceeds 16 bits; cut to that width, 70000 would read 4464.
    summary.store = {{3043, 2, 70000}};
    summary.stash = {{3041, 0, 1}};
    summary.inbox = {{3050, 3, 2}};

    // Has an item and a description but no imbuements, so its literal carries `imbuements = {}`.
    // The values stand for slot, name, item, imbuements and descriptions in that order.
    InspectedItem helmet{1, "helmet", item, {}, {{"Armor", "5"}}};
    // The opposite mix: a null item, for which the literal has no `item` key at all, next to two
    // imbuements and an empty description list that stays as `{}`.
    InspectedItem empty{2, "empty slot", nullptr, {7, 65535}, {}};
    CharacterInspection inspection;
    inspection.inspectionType = 2;
    inspection.creatureId = 4000000000u;
    inspection.playerName = "Ann";
    // Body, legs and feet are not set here, and the literals expect 0 for them.
    inspection.outfit.setId(136);
    // Addons here and the mount below are set once for both inspection rows. The row without
    // features expects neither in the outfit table, while the row with 12 and 44 expects addons =
    // 3, mount = 370 and two mount flags, so the difference comes from the features alone.
    inspection.outfit.setAddons(3);
    inspection.outfit.setHead(44);
    inspection.outfit.setMount(370);
    // List order becomes the Lua index: the helmet is entry 1 and the empty slot entry 2.
    inspection.inventoryItems = {helmet, empty};
    inspection.playerDescriptions = {{"Level", "8"}, {"Vocation", "Knight"}};

    ItemDetail detail;
    detail.inspectionType = 1;
    detail.creatureId = 77;
    detail.name = "sword";
    detail.item = item;
    detail.imbuements = {3, 4};
    detail.descriptions = {{"Weight", "5 oz"}};
    // 2^40 does not fit in 32 bits, yet a Lua number holds it exactly.
    detail.marketAveragePrice = uint64_t(1) << 40;
    // A copy, so the changes below leave `detail` as it is. Three kinds of emptiness then meet in
    // one row: the null item loses its key, the zero price keeps it, and the cleared descriptions
    // become `{}`, while the imbuements 3 and 4 stay.
    ItemDetail cheap = detail;
    cheap.item = nullptr;
    cheap.marketAveragePrice = 0;
    cheap.descriptions.clear();

    // Building this table pushes nothing; it copies the records into closures. A record must
    // therefore be complete before this point, or its row would hold the unfinished state.
    const Row rows[] = {
        {"general statistics, experience past 32 bits", {}, pusher(general), R"({
            xperiencee = 2^32 + 5, level = 300, levelPercent = 45, baseExpGain = 100, lowLevelExpBonus = 50,
            XpBoostPercent = 0, staminaExpBonus = 150, XpBoostBonusRemainingTime = 3600, canBuyXpBoost = 1,
            health = 1500, maxHealth = 4000000000, mana = 800, maxMana = 900, soul = 200, staminaMinutes = 2520,
            regenerationCondition = 7, offlineTrainingTime = 720, speed = 400, baseSpeed = 380,
            capacity = 3000000000, baseCapacity = 47000, freeCapacity = 12345, magicLevel = 90,
            baseMagicLevel = 85, loyaltyMagicLevel = 2, magicLevelPercent = 65535 })"},
        {"general statistics, nothing bought", {}, pusher(CyclopediaCharacterGeneralStats{}), R"({
            xperiencee = 0, level = 0, levelPercent = 0, baseExpGain = 0, lowLevelExpBonus = 0,
            XpBoostPercent = 0, staminaExpBonus = 0, XpBoostBonusRemainingTime = 0, canBuyXpBoost = 0,
            health = 0, maxHealth = 0, mana = 0, maxMana = 0, soul = 0, staminaMinutes = 0,
            regenerationCondition = 0, offlineTrainingTime = 0, speed = 0, baseSpeed = 0, capacity = 0,
            baseCapacity = 0, freeCapacity = 0, magicLevel = 0, baseMagicLevel = 0, loyaltyMagicLevel = 0,
            magicLevelPercent = 0 })"},
        {"combat statistics", {}, pusher(CyclopediaCharacterCombatStats{1, 2, 3, 4, 5, 6, 1}), R"({
            weaponElement = 1, weaponMaxHitChance = 2, weaponElementDamage = 3, weaponElementType = 4,
            defense = 5, armor = 6, haveBlessings = 1 })"},
        {"combat statistics without blessings", {}, pusher(CyclopediaCharacterCombatStats{0, 65535, 255, 0, 0, 0, 0}),
         R"({ weaponElement = 0, weaponMaxHitChance = 65535, weaponElementDamage = 255, weaponElementType = 0,
              defense = 0, armor = 0, haveBlessings = 0 })"},
        {"item summary with an empty depot", {}, pusher(summary), R"({
            inventory = { { itemId = 3031, tier = 0, amount = 100 }, { itemId = 3035, tier = 1, amount = 5 } },
            store = { { itemId = 3043, tier = 2, amount = 70000 } }, stash = { { itemId = 3041, tier = 0, amount = 1 } },
            depot = {}, inbox = { { itemId = 3050, tier = 3, amount = 2 } } })"},
        {"two recent kills in order", {},
         pusher(std::vector<RecentKillEntry>{{4000000000u, "Killed a dragon.", 1}, {20, "Killed a rat.", 0}}), R"({
            { timestamp = 4000000000, description = "Killed a dragon.", status = 1 },
            { timestamp = 20, description = "Killed a rat.", status = 0 } })"},
        {"no recent deaths", {}, pusher(std::vector<RecentDeathEntry>{}), "{}"},
        {"a recent death", {}, pusher(std::vector<RecentDeathEntry>{{5, "a dragon"}}),
         R"({ { timestamp = 5, cause = "a dragon" } })"},
        {"appearance colours", {}, pusher(AppearanceColors{1, 2, 3, 4, 5, 6, 7, 255}), R"({
            lookHead = 1, lookBody = 2, lookLegs = 3, lookFeet = 4,
            lookMountHead = 5, lookMountBody = 6, lookMountLegs = 7, lookMountFeet = 255 })"},
        {"owned outfits, the current one 1", {},
         pusher(std::vector<AppearanceOutfitEntry>{{128, "Citizen", 3, 1, 1}, {136, "Citizen", 0, 0, 0}}), R"({
            { lookType = 128, name = "Citizen", addons = 3, type = 1, isCurrent = 1 },
            { lookType = 136, name = "Citizen", addons = 0, type = 0, isCurrent = 0 } })"},
        {"an owned mount", {}, pusher(AppearanceMountEntry{368, "Horse", 2, 0}),
         R"({ mountId = 368, name = "Horse", type = 2, isCurrent = 0 })"},
        {"an owned familiar", {}, pusher(AppearanceFamiliarEntry{994, "Mage familiar", 1, 1}),
         R"({ lookType = 994, name = "Mage familiar", type = 1, isCurrent = 1 })"},
        {"a description pair", {}, pusher(DescriptionPair{"Weight", ""}), R"({ key = "Weight", value = "" })"},
        {"a character inspection, mounts and addons off", {}, pusher(inspection), R"({
            inspectionType = 2, creatureId = 4000000000,
            inventoryItems = {
                { slot = 1, name = "helmet", item = item, imbuements = {}, descriptions = { { key = "Armor", value = "5" } } },
                { slot = 2, name = "empty slot", imbuements = { 7, 65535 }, descriptions = {} } },
            playerName = "Ann",
            outfit = { type = 136, auxType = 0, head = 44, body = 0, legs = 0, feet = 0 },
            playerDescriptions = { { key = "Level", value = "8" }, { key = "Vocation", value = "Knight" } } })"},
        {"a character inspection, mounts and addons on", {12, 44}, pusher(inspection), R"({
            inspectionType = 2, creatureId = 4000000000,
            inventoryItems = {
                { slot = 1, name = "helmet", item = item, imbuements = {}, descriptions = { { key = "Armor", value = "5" } } },
                { slot = 2, name = "empty slot", imbuements = { 7, 65535 }, descriptions = {} } },
            playerName = "Ann",
            outfit = { type = 136, auxType = 0, addons = 3, head = 44, body = 0, legs = 0, feet = 0,
                       mount = 370, mounted = false, randomizeMount = false },
            playerDescriptions = { { key = "Level", value = "8" }, { key = "Vocation", value = "Knight" } } })"},
        {"an item detail at 2^40", {}, pusher(detail), R"({
            inspectionType = 1, creatureId = 77, name = "sword", item = item, imbuements = { 3, 4 },
            descriptions = { { key = "Weight", value = "5 oz" } }, marketAveragePrice = 2^40 })"},
        {"an item detail without an item, priced 0", {}, pusher(cheap), R"({
            inspectionType = 1, creatureId = 77, name = "sword", imbuements = { 3, 4 }, descriptions = {},
            marketAveragePrice = 0 })"},
    };
    for (const Row& row : rows) {
        // Resets before switching on, so features 12 and 44 from the inspection row do not carry
        // over into the item detail rows after it. It has to come before the push, which reads the
        // features.
        setFeatures(row.features);
        // An empty string means no difference. Otherwise the failure prints the first difference
        // with the row's name, and the loop goes on to the remaining rows.
        EXPECT_EQ(differencesOf(row.push, row.want), "") << row.what;
    }
}

// Each record's keys, as the cyclopedia's tables list them, for a record with
// every field set.
TEST_F(RecordFormTest, CharacterPageKeySets)
{
    // A real item is needed because a null one would leave the `item` key out of the lists
    // compared below.
    const ItemPtr item = scriptItem();
    // Has to precede the table, since keysOf already pushes its records while the rows are being
    // initialised.
    for (uint8_t feature : {12, 44, 118, 123})
        standInGameInfo().setFeature(feature, true);
    // Stands as the single element of all five summary lists. keysOf looks at the outermost table
    // alone, so the entry's own keys do not mix with the summary's.
    const ItemSummaryEntry entry{1, 1, 1};
    const DescriptionPair pair{"a", "b"};
    InspectedItem inspected{1, "a", item, {1}, {pair}};
    CharacterInspection inspection{1, 1, {inspected}, "a", Outfit(), {pair}};
    inspection.outfit.setId(1);
    // Rows hold finished key lists, not records: by the time the loop starts, the pushes are over.
    const struct
    {
        const char* record;
        // Already in sorted order, because recordKeys sorts them in Lua.
        std::vector<std::string> keys;
        // Written in a readable order and sorted in the loop, so a new key can be added at
        // whatever position suits.
        std::vector<std::string> expected;
    } rows[] = {
        {"CyclopediaCharacterGeneralStats",
         keysOf(CyclopediaCharacterGeneralStats{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}),
         {"xperiencee", "level", "levelPercent", "baseExpGain", "lowLevelExpBonus", "XpBoostPercent",
          "staminaExpBonus", "XpBoostBonusRemainingTime", "canBuyXpBoost", "health", "maxHealth", "mana", "maxMana",
          "soul", "staminaMinutes", "regenerationCondition", "offlineTrainingTime", "speed", "baseSpeed", "capacity",
          "baseCapacity", "freeCapacity", "magicLevel", "baseMagicLevel", "loyaltyMagicLevel", "magicLevelPercent"}},
        {"CyclopediaCharacterCombatStats", keysOf(CyclopediaCharacterCombatStats{1, 1, 1, 1, 1, 1, 1}),
         {"weaponElement", "weaponMaxHitChance", "weaponElementDamage", "weaponElementType", "defense", "armor",
          "haveBlessings"}},
        {"ItemSummaryEntry", keysOf(entry), {"itemId", "tier", "amount"}},
        {"CyclopediaItemSummary", keysOf(CyclopediaItemSummary{{entry}, {entry}, {entry}, {entry}, {entry}}),
         {"inventory", "store", "stash", "depot", "inbox"}},
        {"RecentKillEntry", keysOf(RecentKillEntry{1, "a", 1}), {"timestamp", "description", "status"}},
        {"RecentDeathEntry", keysOf(RecentDeathEntry{1, "a"}), {"timestamp", "cause"}},
        {"AppearanceColors", keysOf(AppearanceColors{1, 1, 1, 1, 1, 1, 1, 1}),
         {"lookHead", "lookBody", "lookLegs", "lookFeet", "lookMountHead", "lookMountBody", "lookMountLegs",
          "lookMountFeet"}},
        {"AppearanceOutfitEntry", keysOf(AppearanceOutfitEntry{1, "a", 1, 1, 1}),
         {"lookType", "name", "addons", "type", "isCurrent"}},
        {"AppearanceMountEntry", keysOf(AppearanceMountEntry{1, "a", 1, 1}), {"mountId", "name", "type", "isCurrent"}},
        {"AppearanceFamiliarEntry", keysOf(AppearanceFamiliarEntry{1, "a", 1, 1}),
         {"lookType", "name", "type", "isCurrent"}},
        {"description pair", keysOf(pair), {"key", "value"}},
        {"InspectedItem", keysOf(inspected), {"slot", "name", "item", "imbuements", "descriptions"}},
        {"CharacterInspection", keysOf(inspection),
         {"inspectionType", "creatureId", "inventoryItems", "playerName", "outfit", "playerDescriptions"}},
        {"ItemDetail", keysOf(ItemDetail{1, 1, "a", item, {1}, {pair}, 1}),
         {"inspectionType", "creatureId", "name", "item", "imbuements", "descriptions", "marketAveragePrice"}},
    };
    // Compares whole lists, so a missing key, an extra one and a misspelt one each fail. Sorting
    // is needed because `pairs` gives no fixed order.
    for (const auto& row : rows)
        EXPECT_EQ(row.keys, sorted(row.expected)) << row.record;
}

// The records reach an event's handler in the same form, after the other
// arguments' own forms.
TEST_F(RecordFormTest, EventsHandTheSameForm)
{
    // An empty table whose `__index` answers any event name with a recorder. `select("#", ...)`
    // counts nil arguments too, so `n` is the true argument count, while the arguments themselves
    // land at indexes 1 and up.
    run(R"lua(
        g_game = setmetatable({}, { __index = function(_, name)
            return function(...) last = { n = select("#", ...), ... } end
        end })
    )lua");
    // Seven arguments, mixing a record, a fraction, nested lists and tuples. A tuple arrives as a
    // plain array, so the list holding (1, 2) is expected as `{ { 1, 2 } }`, and the empty inner
    // list keeps its place as `{}`.
    g_lua.callGlobalField("g_game", "onParseCyclopediaCharacterCombatStats", CyclopediaCharacterCombatStats{1, 2, 3, 4, 5, 6, 1},
                          12.5, std::vector<std::vector<uint16_t>>{{1, 2}, {}}, std::vector<std::vector<uint16_t>>{},
                          std::vector<uint16_t>{9}, std::vector<std::tuple<uint8_t, uint16_t>>{{1, 2}},
                          std::vector<std::tuple<uint16_t, uint16_t>>{});
    // Nothing is pushed from C++ here: the lambda fetches the recorded global and reports one
    // value, which lets differencesOf check a handler's arguments like a record.
    EXPECT_EQ(differencesOf([] { g_lua.getGlobal("last"); return 1; }, R"({ n = 7,
        { weaponElement = 1, weaponMaxHitChance = 2, weaponElementDamage = 3, weaponElementType = 4, defense = 5,
          armor = 6, haveBlessings = 1 },
        12.5, { { 1, 2 }, {} }, {}, { 9 }, { { 1, 2 } }, {} })"),
              "");

    CyclopediaCharacterGeneralStats stats;
    stats.experience = (uint64_t(1) << 32) + 5;
    g_lua.callGlobalField("g_game", "onParseCyclopediaCharacterGeneralStats", stats,
                          std::vector<std::vector<uint16_t>>{}, std::vector<std::tuple<uint8_t, uint16_t>>{});
    // Copies the results into globals that the next line can read. The count is 3 because the two
    // empty lists are still arguments.
    run("experience = last[1].xperiencee argumentCount = last.n");
    // Seventeen significant digits are enough to tell any two doubles apart, so a rounded
    // experience could not pass as 4294967301.
    EXPECT_EQ(eval("string.format('%.17g', experience) .. ' ' .. argumentCount"), "4294967301 3");
}
