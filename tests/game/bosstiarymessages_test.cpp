// The bosstiary slots, the boss cooldowns and the ignored word block, encoded
// by our game peer and fed whole to the real message parser, then cut at
// every byte.
#include "eventkit.h"
#include "messagecases.h"

#include "game/game.h"
#include "game/records/bosstiary.h"

using namespace messagecases::names;

namespace {

// Holds one kit per test, made for client version 1340 with an empty description of thing types.
// The tests hand their rows to run(), which passes them to the shared runner with this kit, so
// that a test consists of messages and the checks on their outcomes.
class BosstiaryMessagesTest : public GameTest
{
protected:
    void SetUp() override { kit = std::make_unique<Kit>(Context{1340, {}, 10}, parserkit::thingsDescription({})); }
    void TearDown() override
    {
        // The kit is released before the base class tears down, the reverse of the order in which
        // they came up.
        kit.reset();
        GameTest::TearDown();
    }
    void run(const std::vector<Row>& rows) { messagecases::run(*kit, rows); }

    std::unique_ptr<Kit> kit;
};

// Takes argument 0 of the outcome's onParseBosstiarySlots event as the typed struct, so a check
// reads fields instead of unpacking the event itself.
BosstiarySlots slotsOf(const Outcome& out) { return arg<BosstiarySlots>(onlyEvent(out, "onParseBosstiarySlots"), 0); }

// A slot's data counts only when its unlocked flag is not zero and its boss id is not zero. The
// first row breaks each condition once: slot one has flag 1 and id 0, slot two flag 0 and id 1234.
// Only the third slot, flag 2 and id 77, meets both.
TEST_F(BosstiaryMessagesTest, SlotDataOnlyWithFlagAndId)
{
    // The seven values all differ, so two fields read in the wrong order show up as a mismatch.
    // 70000 and 90000 do not fit in 16 bits, so a kill count or price read too narrowly fails as
    // well.
    const json data = {{"bossRace", 3}, {"killCount", 70000}, {"lootBonus", 250}, {"killBonus", 4},
                       {"bossRaceRepeat", 2}, {"removePrice", 90000}, {"inactive", 1}};
    const json head = {{"playerPoints", 100000}, {"totalPointsNextBonus", 200000}, {"currentBonus", 25}, {"nextBonus", 300}};
    // Builds one slots message from a fresh copy of head, so no row sees another's slots. The list
    // of bosses defaults to empty and is independent of bossesUnlocked, which lets a row announce
    // bosses and still list none.
    const auto with = [&](json slots, int bossesUnlocked, json bosses = json::array()) {
        json fields = head;
        fields["slots"] = std::move(slots);
        fields["bossesUnlocked"] = bossesUnlocked;
        fields["bosses"] = std::move(bosses);
        return message("bosstiary_slots", fields);
    };
    run({
        {"slot one unlocked with id 0, slot two locked with an id, today full, no bosses", {1340, {}},
         with({{{"unlocked", 1}, {"bossId", 0}, {"data", data}},
               {{"unlocked", 0}, {"bossId", 1234}, {"data", data}},
               {{"unlocked", 2}, {"bossId", 77}, {"data", data}}},
              0),
         [](const Outcome& out) {
             const BosstiarySlots s = slotsOf(out);
             // A locked or empty slot followed by wrongly skipped or read data would shift the
             // fields after it, so the values behind the slots matter here as much as the
             // optionals.
             EXPECT_EQ(s.playerPoints, 100000u);
             EXPECT_EQ(s.totalPointsNextBonus, 200000u);
             EXPECT_EQ(s.currentBonus, 25);
             EXPECT_EQ(s.nextBonus, 300);
             EXPECT_TRUE(s.isSlotOneUnlocked);
             EXPECT_EQ(s.bossIdSlotOne, 0u);
             EXPECT_FALSE(s.slotOneData.has_value());
             EXPECT_FALSE(s.isSlotTwoUnlocked);
             // The id of a locked slot is still delivered; only its data is absent.
             EXPECT_EQ(s.bossIdSlotTwo, 1234u);
             EXPECT_FALSE(s.slotTwoData.has_value());
             // The flag was sent as 2: anything but zero means unlocked.
             EXPECT_TRUE(s.isTodaySlotUnlocked);
             EXPECT_EQ(s.boostedBossId, 77u);
             // Must stop the check when the data is missing, because the next line dereferences
             // the optional.
             ASSERT_TRUE(s.todaySlotData.has_value());
             const BosstiarySlotData& d = *s.todaySlotData;
             EXPECT_EQ(d.bossRace, 3);
             EXPECT_EQ(d.killCount, 70000u);
             EXPECT_EQ(d.lootBonus, 250);
             EXPECT_EQ(d.killBonus, 4);
             EXPECT_EQ(d.bossRaceRepeat, 2);
             EXPECT_EQ(d.removePrice, 90000u);
             EXPECT_EQ(d.inactive, 1);
             EXPECT_FALSE(s.bossesUnlocked);
             EXPECT_TRUE(s.bossesUnlockedData.empty());
         }},
        {"both slots filled, two unlocked bosses", {1340, {}},
         with({{{"unlocked", 1}, {"bossId", 5}, {"data", data}}, {{"unlocked", 1}, {"bossId", 6}, {"data", {{"bossRace", 9}}}}}, 1,
              {{{"bossId", 70000}, {"bossRace", 2}}, {{"bossId", 8}, {"bossRace", 0}}}),
         [](const Outcome& out) {
             const BosstiarySlots s = slotsOf(out);
             ASSERT_TRUE(s.slotOneData.has_value());
             EXPECT_EQ(s.slotOneData->killCount, 70000u);
             ASSERT_TRUE(s.slotTwoData.has_value());
             // Slot two gave only bossRace, so the fields left out are expected to arrive as zero,
             // here killCount.
             EXPECT_EQ(s.slotTwoData->bossRace, 9);
             EXPECT_EQ(s.slotTwoData->killCount, 0u);
             // The row lists two slots. The third is encoded from defaults and so brings no data.
             EXPECT_FALSE(s.todaySlotData.has_value());
             EXPECT_TRUE(s.bossesUnlocked);
             ASSERT_EQ(s.bossesUnlockedData.size(), 2u);
             // An id above 65535 shows that the list's ids are wider than 16 bits.
             EXPECT_EQ(s.bossesUnlockedData[0].bossId, 70000u);
             EXPECT_EQ(s.bossesUnlockedData[0].bossRace, 2);
             EXPECT_EQ(s.bossesUnlockedData[1].bossId, 8u);
         }},
        {"bosses unlocked with an empty list", {1340, {}}, with(json::array(), 1),
         [](const Outcome& out) {
             const BosstiarySlots s = slotsOf(out);
             // The flag is kept apart from the list: it stays true although no boss follows.
             EXPECT_TRUE(s.bossesUnlocked);
             EXPECT_TRUE(s.bossesUnlockedData.empty());
         }},
    });
}

TEST_F(BosstiaryMessagesTest, CooldownsAndTheWordBlock)
{
    using Cooldowns = std::vector<BossCooldown>;
    std::vector<int> words;
    // The words run from 0x0101 to 0x1212. Both bytes of a word are equal, so byte order plays no
    // part, and 18 words of two bytes make the 36 bytes named below.
    for (int i = 0; i < 18; ++i)
        words.push_back(0x0101 * (i + 1));
    run({
        {"no cooldowns", {1340, {}}, message("boss_cooldown"),
         [](const Outcome& out) { EXPECT_TRUE(arg<Cooldowns>(onlyEvent(out, "onBossCooldown"), 0).empty()); }},
        {"two cooldowns", {1340, {}},
         message("boss_cooldown", {{"cooldowns", {{{"bossRaceId", 4000000000u}, {"cooldownTime", 1700000000123ull}},
                                                  {{"bossRaceId", 7}, {"cooldownTime", 0}}}}}),
         [](const Outcome& out) {
             const Cooldowns c = arg<Cooldowns>(onlyEvent(out, "onBossCooldown"), 0);
             ASSERT_EQ(c.size(), 2u);
             // 4000000000 is above the signed 32-bit maximum, and the time below needs more than
             // 32 bits; a narrower or signed read would change either one.
             EXPECT_EQ(c[0].bossRaceId, 4000000000u);
             EXPECT_EQ(c[0].cooldownTime, 1700000000123ull);
             EXPECT_EQ(c[1].bossRaceId, 7u);
             EXPECT_EQ(c[1].cooldownTime, 0u);
         }},
        // The sentinel after the 36 bytes shows they were read, no more.
        {"the word block", {1340, {}}, message("ignored_word_block", {{"words", words}}),
         [](const Outcome& out) { EXPECT_TRUE(out.events.empty()); }},
    });
}

// What the Lua handlers receive: a slot's data key only when it was sent,
// the unlocked list as an empty table when not.
class BosstiaryLuaTest : public eventkit::EventTest
{
protected:
    // The event base comes up before the kit, and TearDown goes the other way round.
    void SetUp() override
    {
        EventTest::SetUp();
        kit = std::make_unique<Kit>(Context{1340, {}, 10}, parserkit::thingsDescription({}));
    }
    void TearDown() override
    {
        kit.reset();
        EventTest::TearDown();
    }

    std::unique_ptr<Kit> kit;
};

TEST_F(BosstiaryLuaTest, SlotsAndCooldownsInLua)
{
    // The handlers have to be caught before the rows run, since the calls are compared only after
    // the whole table has been parsed.
    catchEvents({"onParseBosstiarySlots", "onBossCooldown"});
    const json data = {{"bossRace", 3}, {"killCount", 70000}, {"lootBonus", 250}, {"killBonus", 4},
                       {"bossRaceRepeat", 2}, {"removePrice", 90000}, {"inactive", 1}};
    // These rows carry no check of their own. What they prove is read from the recorded Lua calls
    // below.
    messagecases::run(*kit, {
        {"slots", {1340, {}},
         message("bosstiary_slots", {{"playerPoints", 100000}, {"totalPointsNextBonus", 200000}, {"currentBonus", 25},
                                     {"nextBonus", 300},
                                     {"slots", {{{"unlocked", 1}, {"bossId", 0}, {"data", data}},
                                                {{"unlocked", 0}, {"bossId", 1234}, {"data", data}},
                                                {{"unlocked", 1}, {"bossId", 77}, {"data", data}}}}})},
        {"cooldowns", {1340, {}}, message("boss_cooldown", {{"cooldowns", {{{"bossRaceId", 4000000000u}, {"cooldownTime", 1700000000123ull}}}}})},
        {"no cooldowns", {1340, {}}, message("boss_cooldown")},
    });
    // An empty string means no difference. The expected table has no slotOneData and no
    // slotTwoData key, for id 0 and for the locked slot, and bossesUnlocked is false with an empty
    // list because the message left both out.
    EXPECT_EQ(callDiffers("onParseBosstiarySlots",
                          "{n = 1, {playerPoints = 100000, totalPointsNextBonus = 200000, currentBonus = 25, nextBonus = 300,"
                          " isSlotOneUnlocked = true, bossIdSlotOne = 0, isSlotTwoUnlocked = false, bossIdSlotTwo = 1234,"
                          " isTodaySlotUnlocked = true, boostedBossId = 77,"
                          " todaySlotData = {bossRace = 3, killCount = 70000, lootBonus = 250, killBonus = 4, bossRaceRepeat = 2,"
                          " removePrice = 90000, inactive = 1},"
                          " bossesUnlocked = false, bossesUnlockedData = {}}}"),
              "");
    EXPECT_EQ(callDiffers("onBossCooldown", "{n = 1, {{bossRaceId = 4000000000, cooldownTime = 1700000000123}}}"), "");
    // The last argument picks the second recorded call, the one from the message without
    // cooldowns: its single argument is an empty table, not nil.
    EXPECT_EQ(callDiffers("onBossCooldown", "{n = 1, {}}", 2), "");
    // One slots message and two cooldown messages were given whole. A handler that also ran for a
    // message cut short would raise these counts.
    EXPECT_EQ(calls("onParseBosstiarySlots"), 1) << "a cut called the handler";
    EXPECT_EQ(calls("onBossCooldown"), 2) << "a cut called the handler";
}

TEST_F(BosstiaryMessagesTest, HugeCountsInShortBodies)
{
    // Both records announce 65535 entries and supply none, so a reader that trusts the count runs
    // out of bytes at the first entry.
    const std::vector<json> records = {
        message("boss_cooldown", {{"count", 65535}}),
        message("bosstiary_slots", {{"bossesUnlocked", 1}, {"count", 65535}}),
    };
    messagecases::shortBodies(*kit, {1340, {}}, records);
}

} // namespace
