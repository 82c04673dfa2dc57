// The local player's state messages, encoded by the game peer and fed to the
// real dispatcher: the values each leaves on the player, the widths that hang
// on versions and features, and what a cut or a hostile count leaves.
#include "messagecases.h"

#include "game/game.h"
#include "world/creatures/localplayer.h"

using namespace messagecases::names;
using messagecases::eventTexts;

namespace {

// Item 100 has no classification, 101 has one: only 101 keeps its tier.
constexpr uint16_t PlayerPlain = 100;
// The kit numbers items from 100 in the order SetUp describes them, so reordering that list would
// swap what the two constants stand for.
constexpr uint16_t PlayerClassified = 101;

// The checks read `player` while the parser writes to the player its protocol holds, so both must
// be the same object. Tests that loop over rows call fresh() for each row whose result is on the
// player, or a value left by an earlier row could pass for a new one.
class PlayerMessagesTest : public GameTest, protected messagecases::MessageKit
{
protected:
    void SetUp() override
    {
        kit = std::make_unique<Kit>(Context{1098, {}, 10},
                                    parserkit::thingsDescription({json::object(), {{"classification", 2}}}));
        fresh();
    }
    void TearDown() override
    {
        // The player is detached through the kit's protocol, so this has to come before the kit is
        // released, and the kit before the base fixture's teardown.
        kit->protocol().usePlayer(nullptr);
        kit.reset();
        GameTest::TearDown();
    }
    // Replaces the player and points the protocol at the new one in the same step. Doing only one
    // of the two would leave the checks looking at a player that no message reaches.
    void fresh()
    {
        player = std::make_shared<LocalPlayer>();
        kit->protocol().usePlayer(player);
    }
    LocalPlayerPtr player;
};

TEST_F(PlayerMessagesTest, StatsOfEachLayout)
{
    // Every row is encoded from these same values. The context alone decides which of them reach
    // the wire and in what form, so the expected values differ between rows only where the layouts
    // do.
    const json all = {{"health", 150},     {"maxHealth", 185},     {"freeCapacity", 40000}, {"totalCapacity", 123456},
                      {"experience", 4200}, {"level", 8},          {"levelPercent", 33},    {"mana", 35},
                      {"maxMana", 90},      {"magicLevel", 3},     {"baseMagicLevel", 2},   {"magicLevelPercent", 70},
                      {"soul", 100},        {"stamina", 2520},     {"baseSpeed", 220},      {"regeneration", 600},
                      {"training", 720},    {"storeBoost", 15},    {"manaShield", 40},      {"maxManaShield", 80},
                      {"rates", {{"0", 150}, {"1", 110}, {"2", 120}, {"3", 130}, {"4", 140}}}};
    struct Row
    {
        const char* name;
        Context context;
        uint32_t freeCapacity;
        uint32_t totalCapacity;
        uint16_t magicLevel, baseMagicLevel;
        uint16_t rates[5];
        uint32_t manaShield;
    };
    // Capacities lose their fraction when divided by 100: 40000 gives 400 and 123456 gives 1234.
    // Where a layout has no base magic level, the base is expected to equal the magic level, 3 and
    // 3; where it has one, it is 2. A field the layout lacks must stay at the new player's 0.
    const Row rows[] = {
        {"772 keeps the free capacity as read", {772, {}}, 40000, 0, 3, 3, {0, 0, 0, 0, 0}, 0},
        {"773 divides it by 100", {773, {}}, 400, 0, 3, 3, {0, 0, 0, 0, 0}, 0},
        {"total capacity and base magic level", {1098, {8, 9, 6, 7, 28}}, 400, 1234, 3, 2, {0, 0, 0, 0, 0}, 0},
        {"1096 sends one rate as a decimal", {1096, {66}}, 400, 0, 3, 3, {150, 0, 0, 0, 0}, 0},
        {"1200 sends rates 0 to 4", {1200, {66, 78, 131}}, 400, 0, 3, 3, {150, 110, 120, 130, 140}, 0},
        {"1300 has no rate 1, no magic level and a mana shield", {1300, {66, 79, 43, 10, 20}}, 400, 0, 0, 0,
         {150, 0, 120, 130, 140}, 40},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fresh();
        const Outcome out = feed(row.context, "player_stats", all);
        EXPECT_TRUE(out.passed) << out.why;
        EXPECT_EQ(player->getHealth(), 150u);
        EXPECT_EQ(player->getMaxHealth(), 185u);
        EXPECT_EQ(player->getFreeCapacity(), row.freeCapacity);
        EXPECT_EQ(player->getTotalCapacity(), row.totalCapacity);
        EXPECT_EQ(player->getExperience(), 4200u);
        EXPECT_EQ(player->getLevel(), 8);
        // With 131 the percent is sent in hundredths.
        const bool precise = std::count(row.context.features.begin(), row.context.features.end(), 131) > 0;
        // The 33 is then 33 hundredths of a percent, which is 0 in whole percents.
        EXPECT_EQ(player->getLevelPercent(), precise ? 0 : 33);
        EXPECT_EQ(player->getMana(), 35u);
        EXPECT_EQ(player->getMaxMana(), 90u);
        EXPECT_EQ(player->getMagicLevel(), row.magicLevel);
        EXPECT_EQ(player->getBaseMagicLevel(), row.baseMagicLevel);
        for (uint8_t rate = 0; rate < 5; ++rate)
            EXPECT_EQ(player->getExperienceRate(rate), row.rates[rate]) << "rate " << int(rate);
        EXPECT_EQ(player->getManaShield(), row.manaShield);
        // The boost time is expected from 1097 on, so the rows for 772, 773 and 1096 must leave it
        // at 0.
        const bool late = row.context.client >= 1097;
        EXPECT_EQ(player->getStoreExpBoostTime(), late ? 15 : 0);
    }
    // The decimal rate of 1096 is any number the wire can hold: kept within 0 to 65535.
    for (const auto& [rate, want] : {std::pair{-50, 0}, {700000, 65535}, {65535, 65535}}) {
        fresh();
        json stats = all;
        // Replaces the whole set of rates, so that rate 0 is the only one given. -50 must end up
        // as 0 and 700000 as 65535, not wrapped round to some other 16-bit number, while 65535
        // passes through unchanged.
        stats["rates"] = {{"0", rate}};
        const Outcome out = feed({1096, {66}}, "player_stats", stats);
        EXPECT_TRUE(out.passed) << out.why;
        EXPECT_EQ(player->getExperienceRate(0), want) << "rate " << rate;
    }
    // Every field at once: soul, stamina, speed, regeneration and training.
    fresh();
    const Outcome out = feed({1098, {9, 79, 43, 10, 20}}, "player_stats", all);
    EXPECT_TRUE(out.passed) << out.why;
    EXPECT_EQ(player->getSoul(), 100);
    EXPECT_EQ(player->getStamina(), 2520);
    EXPECT_EQ(player->getBaseSpeed(), 220);
    EXPECT_EQ(player->getRegenerationTime(), 600);
    EXPECT_EQ(player->getOfflineTrainingTime(), 720);
}

TEST_F(PlayerMessagesTest, ACutStatsMessageKeepsWhatWasHandedOver)
{
    const Context context{1200, {66}};
    const std::string body = encode(context, "player_stats",
                                    {{"health", 10}, {"maxHealth", 20}, {"rates", {{"0", 160}, {"2", 170}}}});
    // The body is already encoded and cutFailures takes no context, so the version and features it
    // was written for have to be set here or it would be parsed by another layout.
    Kit::apply(context);
    const auto failures = messagecases::cutFailures(*kit, body, [&] { fresh(); }, [&](size_t cut, const Outcome&) {
        // The rates are handed over as they are read (from byte 1 + 2*2 + 2 + 4 + 1 + 1 on);
        // the health waits for the whole message.
        EXPECT_EQ(player->getHealth(), 0u) << "cut at " << cut;
        // The sum above comes to 13, so rate 0 fills bytes 13 and 14 and is whole once the cut is
        // 15 bytes long. Rate 2 is whole at 19, since another two-byte value lies between them.
        // Shorter cuts make no claim about the rates.
        if (cut >= 15)
            EXPECT_EQ(player->getExperienceRate(0), 160) << "cut at " << cut;
        if (cut >= 19)
            EXPECT_EQ(player->getExperienceRate(2), 170) << "cut at " << cut;
    });
    EXPECT_EQ(failures, std::vector<std::string>{});
}

TEST_F(PlayerMessagesTest, SkillsOfEachLayout)
{
    json skills = json::object();
    // Level, base and percent are different for each skill, for example 13, 8 and 43 for skill 3,
    // so a skill read one place off or two fields swapped shows up as a wrong number.
    for (int n = 0; n <= 16; ++n)
        skills[std::to_string(n)] = {10 + n, 5 + n, 40 + n};
    struct Row
    {
        const char* name;
        Context context;
        std::vector<int> extra;  // skills 7 on that are read
        // Whether skills 0 to 6 bring a base level of their own. Without it the base is expected
        // to equal the level, so skill 2 has 12 for both instead of 12 and 7.
        bool base;
        bool percent;
    };
    const Row rows[] = {
        {"plain", {1098, {}}, {}, false, true},
        {"base levels, wide", {1098, {9, 29, 53}}, {}, true, true},
        {"76 without 109 skips 10 and 12", {1098, {76}}, {7, 8, 9, 11}, false, true},
        {"76 with 109", {1098, {9, 76, 109}}, {7, 8, 9, 10, 11, 12}, true, true},
        {"126 at 1331: 13 to 15", {1331, {126}}, {13, 14, 15}, false, true},
        {"126 at 1332: 13 to 16", {1332, {9, 126}}, {13, 14, 15, 16}, true, true},
        {"combat details", {1332, {94, 127, 130}}, {}, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fresh();
        const Outcome out = feed(row.context, "player_skills",
                                 {{"skills", skills}, {"magicLevel", 55}, {"baseMagicLevel", 50}, {"magicPercent", 12},
                                  {"totalCapacity", 3000},
                                  {"combat", {{"total", 5000}, {"base", 4000}, {"absorb", {{1, 2.5}, {1, 3.5}}}}}});
        EXPECT_TRUE(out.passed) << out.why;
        for (uint8_t n = 0; n <= 6; ++n) {
            EXPECT_EQ(player->getSkillLevel(n), 10 + n);
            EXPECT_EQ(player->getSkillBaseLevel(n), row.base ? 5 + n : 10 + n);
            EXPECT_EQ(player->getSkillLevelPercent(n), 40 + n);
        }
        // The skills from 7 on bring their base level whatever `base` says: the row with feature
        // 76 alone expects 17 and 12 for skill 7. Those the layout does not send must stay at 0,
        // which also shows that no value slid into a neighbour's place.
        for (uint8_t n = 7; n <= 16; ++n) {
            const bool read = std::find(row.extra.begin(), row.extra.end(), n) != row.extra.end();
            EXPECT_EQ(player->getSkillLevel(n), read ? 10 + n : 0) << "skill " << int(n);
            EXPECT_EQ(player->getSkillBaseLevel(n), read ? 5 + n : 0) << "skill " << int(n);
        }
        // From 1281 on the magic level travels in this message too, so only the rows for 1331 and
        // 1332 are checked for it.
        if (row.context.client >= 1281) {
            EXPECT_EQ(player->getMagicLevel(), 55);
            EXPECT_EQ(player->getBaseMagicLevel(), 50);
            EXPECT_EQ(player->getMagicLevelPercent(), 12);
        }
    }
    // The combat details' capacities are sent in hundredths.
    EXPECT_EQ(player->getTotalCapacity(), 5000u);
    // These checks look at the player of the loop's last row, so the combat row has to stay last.
    // The total must be the 5000 of the combat details and not the 3000 given as the message's own
    // total capacity.
    EXPECT_EQ(player->getBaseCapacity(), 4000u);
}

TEST_F(PlayerMessagesTest, InfoStatesAndWalks)
{
    Outcome out = feed({1281, {57, 82, 91}}, "player_info", {{"premium", true}, {"vocation", 4}, {"spells", {1, 300, 2}}});
    EXPECT_TRUE(out.passed) << out.why;
    EXPECT_TRUE(player->isPremium());
    // The qualified calls pick the vocation of one class each. The message sets the one in Player
    // to 4 and leaves the one in Creature at 0.
    EXPECT_EQ(player->Creature::getVocation(), 0) << "the player's own vocation, not the creature's";
    EXPECT_EQ(player->Player::getVocation(), 4);
    // 300 does not fit in one byte; an id cut down to a byte would come back as 44.
    EXPECT_EQ(player->getSpells(), (std::vector<uint16_t>{1, 300, 2}));

    struct StateRow
    {
        Context context;
        uint64_t states;
        size_t bytes; // after the opcode
    };
    // The first four rows set the highest and the lowest bit of their width, so a read that is too
    // narrow loses a bit and one in the wrong byte order moves them. 1404 and 1405 lie on either
    // side of the step from four bytes to eight, and feature 108 adds one more byte.
    const StateRow states[] = {
        {{1098, {}}, 0x81, 1},
        {{1098, {48}}, 0x8001, 2},
        {{1404, {}}, 0x80000001, 4},
        {{1405, {}}, 0x8000000000000001ull, 8},
        {{1405, {108}}, 0x4000000000000002ull, 9},
    };
    for (const StateRow& row : states) {
        SCOPED_TRACE(row.context.client);
        EXPECT_EQ(encode(row.context, "player_state", {{"states", row.states}}).size(), row.bytes + 1);
        out = feed(row.context, "player_state", {{"states", row.states}});
        EXPECT_TRUE(out.passed) << out.why;
        EXPECT_EQ(player->getStates(), row.states);
    }

    out = feed({1098, {}}, "walk_wait", {{"ms", 500}});
    EXPECT_TRUE(out.passed) << out.why;
    EXPECT_TRUE(player->isWalkLocked());
    out = feed({1098, {}}, "cancel_walk", {{"direction", 2}});
    EXPECT_TRUE(out.passed) << out.why;
}

TEST_F(PlayerMessagesTest, GmActionsModesAndCancels)
{
    struct GmRow
    {
        uint16_t client;
        size_t flags; // 0: a string, dropped
    };
    // The clients come in pairs on either side of a change: 839 and 840 go from 32 flags to 23,
    // 849 and 850 from 23 to 20, and 1199 and 1200 from 20 to none.
    for (const GmRow& row : {GmRow{839, 32}, {840, 23}, {849, 23}, {850, 20}, {1199, 20}, {1200, 0}}) {
        SCOPED_TRACE(row.client);
        // The actions are kept in g_game and not on the player, so a new player would not clear
        // them. Without this the 1200 row would still find the 20 flags of the row before it.
        g_game.processGMActions({});
        const Outcome out = feed({row.client, {}}, "gm_actions", {{"flags", {1, 0, 1}}, {"text", "gm"}});
        EXPECT_TRUE(out.passed) << out.why;
        EXPECT_EQ(g_game.getGMActions().size(), row.flags);
        EXPECT_EQ(eventTexts(out.events).size(), row.flags ? 1u : 0u);
        // With no flags the list is empty and has no element 2 to look at.
        if (row.flags)
            EXPECT_EQ(g_game.getGMActions()[2], 1);
    }

    struct ModeRow
    {
        Context context;
        std::vector<std::string> events;
    };
    const ModeRow modes[] = {
        {{1098, {}}, {"onFightModeChange 2", "onChaseModeChange 1", "onSafeFightChange true", "onPVPModeChange 0"}},
        {{1098, {50}}, {"onFightModeChange 2", "onChaseModeChange 1", "onSafeFightChange true", "onPVPModeChange 3"}},
        // Without fight modes on the wire the current one is passed on.
        {{1098, {136}}, {"onFightModeChange 5", "onChaseModeChange 1", "onSafeFightChange true", "onPVPModeChange 3"}},
    };
    for (const ModeRow& row : modes) {
        SCOPED_TRACE(row.context.features.size());
        // The modes live in g_game from row to row, so each row starts from values that differ
        // from the message's. The third row relies on it: the message's fight mode 2 is not on the
        // wire, and the event must repeat the 5 set here. This call is made outside the body, so
        // its own events are not among those compared.
        g_game.processPlayerModes(5, 0, false, 0);
        const Outcome out = feed(row.context, "player_modes", {{"fight", 2}, {"chase", 1}, {"safe", true}, {"pvp", 3}});
        EXPECT_TRUE(out.passed) << out.why;
        EXPECT_EQ(eventTexts(out.events), row.events);
    }

    // The sequence is read only with its feature; the sentinel checks the width.
    EXPECT_TRUE(feed({1098, {}}, "player_cancel_attack", {{"sequence", 9}}).passed);
    EXPECT_TRUE(feed({1098, {32}}, "player_cancel_attack", {{"sequence", 9}}).passed);
}

TEST_F(PlayerMessagesTest, CooldownsReachTheTap)
{
    struct Row
    {
        Context context;
        const char* message;
        json fields;
        std::string event;
    };
    // Spell 200 fits in one byte and 700 does not, so the second row gets its id back only if
    // feature 91 makes the parser read a wider one.
    const Row rows[] = {
        {{1098, {}}, "spell_cooldown", {{"spell", 200}, {"ms", 2000}}, "onSpellCooldown 200 2000"},
        {{1098, {91}}, "spell_cooldown", {{"spell", 700}, {"ms", 1}}, "onSpellCooldown 700 1"},
        {{1098, {}}, "spell_group_cooldown", {{"group", 3}, {"ms", 1500}}, "onSpellGroupCooldown 3 1500"},
        {{1098, {}}, "multi_use_cooldown", {{"ms", 900}}, "onMultiUseCooldown 900"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.message);
        const Outcome out = feed(row.context, row.message, row.fields);
        EXPECT_TRUE(out.passed) << out.why;
        EXPECT_EQ(eventTexts(out.events), std::vector<std::string>{row.event});
    }
    // Nothing of this message shows on the player or the tap, so reaching the sentinel is the
    // whole check: all three values must be read past, for a client on each side of 1097.
    EXPECT_TRUE(feed({1096, {}}, "ignored_byte_vector", {{"values", {1, 2, 3}}}).passed);
    EXPECT_TRUE(feed({1097, {}}, "ignored_byte_vector", {{"values", {1, 2, 3}}}).passed);
}

TEST_F(PlayerMessagesTest, OwnedItemCounts)
{
    const uint32_t big = 0xFFFFFF;
    struct Row
    {
        const char* name;
        uint16_t protocol;
        json entries;
        uint16_t id;
        uint8_t tier;
        uint32_t count;
    };
    // One count holds at most 0xFFFFFF, so the top of 32 bits takes many entries. 256 of them make
    // 4294967040, which is 2^32 - 256; a last entry of 256 then reaches 2^32 exactly, and one of
    // 255 stops at 2^32 - 1.
    std::vector<json> many(256, json::array({PlayerPlain, 0, big}));
    json reachesTop = many;
    reachesTop.push_back({PlayerPlain, 0, 256});
    json belowTop = many;
    belowTop.push_back({PlayerPlain, 0, 255});
    // Entries are added up by id and tier, after the tier has been settled. Item 101 keeps tier 2
    // and gets 7 + 8 = 15, while the tier 3 of item 100 counts as 0, so its 9 joins the 1 for a
    // sum of 10.
    const Row rows[] = {
        {"two entries of one id and tier add up", 1098, {{PlayerClassified, 2, 7}, {PlayerClassified, 2, 8}}, PlayerClassified, 2, 15},
        {"a tier of a plain item is taken as 0", 1098, {{PlayerPlain, 3, 9}, {PlayerPlain, 0, 1}}, PlayerPlain, 0, 10},
        {"u16 counts before 1500", 1098, {{PlayerPlain, 0, 65535}}, PlayerPlain, 0, 65535},
        {"compact 63", 1500, {{PlayerPlain, 0, 63}}, PlayerPlain, 0, 63},
        {"compact 64", 1500, {{PlayerPlain, 0, 64}}, PlayerPlain, 0, 64},
        {"compact 127", 1500, {{PlayerPlain, 0, 127}}, PlayerPlain, 0, 127},
        {"compact 128", 1500, {{PlayerPlain, 0, 128}}, PlayerPlain, 0, 128},
        {"compact two-byte top", 1500, {{PlayerPlain, 0, 16383}}, PlayerPlain, 0, 16383},
        {"compact three bytes", 1500, {{PlayerPlain, 0, 16384}}, PlayerPlain, 0, 16384},
        {"a sum of 2^32 is capped", 1500, reachesTop, PlayerPlain, 0, 0xFFFFFFFFu},
        {"a sum of 2^32 - 1 is kept", 1500, belowTop, PlayerPlain, 0, 0xFFFFFFFFu},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fresh();
        const Outcome out = feed({row.protocol, {}}, "player_inventory", {{"entries", row.entries}, {"protocol", row.protocol}});
        EXPECT_TRUE(out.passed) << out.why;
        EXPECT_EQ(player->getInventoryCount(row.id, row.tier), row.count);
        // One event for the whole message, however many entries it has: the rows with 257 entries
        // also expect exactly one.
        EXPECT_EQ(eventTexts(out.events), std::vector<std::string>{"updateInventoryItems"});
    }
    // Sums one below and at the cap differ only in the last entry.
    fresh();
    Kit::apply({1500, {}});
    // The sum is 0x1000000, one more than the three bytes of a single count can hold, so the total
    // has to be kept in something wider than the wire's form.
    std::string body = encode({1500, {}}, "player_inventory", {{"entries", {{PlayerPlain, 0, big}, {PlayerPlain, 0, 1}}}});
    ASSERT_TRUE(kit->feedBody(body, 0xF5, messagecases::noRecord()).passed);
    EXPECT_EQ(player->getInventoryCount(PlayerPlain, 0), big + 1);
}

TEST_F(PlayerMessagesTest, CompactCountBytes)
{
    // Bytes as the table gives them, not through the peer's writer.
    struct Row
    {
        std::string count;
        uint32_t value;
    };
    // The first byte tells the length. Below 0x40 it is the count itself. From 0x40 to 0x7F its
    // low six bits lead a second byte: 45 10 is 5 * 256 + 16 = 1296. From 0x80 on three more bytes
    // follow, high byte first, and they alone make the count: 80 00 00 80 is 128.
    const Row rows[] = {
        {std::string("\x3F", 1), 63},
        {std::string("\x40\x40", 2), 64},
        {std::string("\x45\x10", 2), 1296},
        {std::string("\x7F\xFF", 2), 16383},
        {std::string("\x80\x00\x00\x80", 4), 128},
        {std::string("\xFF\x01\x00\x00", 4), 65536}, // the low bits of the first byte are not used
        {std::string("\x80\xFF\xFF\xFF", 4), 0xFFFFFF},
    };
    Kit::apply({1500, {}});
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value);
        fresh();
        // Opcode F5, then 01 00 for one entry, 64 00 for item 100 and 00 for its tier; the row's
        // count completes the entry. The length 6 is given because the bytes contain zeros.
        const std::string body = std::string("\xF5\x01\x00\x64\x00\x00", 6) + row.count;
        const Outcome out = kit->feedBody(body, 0xF5, messagecases::noRecord());
        EXPECT_TRUE(out.passed) << out.why;
        EXPECT_EQ(player->getInventoryCount(PlayerPlain, 0), row.value);
    }
}

TEST_F(PlayerMessagesTest, AnInventoryOverTheLimitDropsTheRest)
{
    // 11 27 is 0x2711, which is 10001. One whole entry follows (item 100, tier 0, count 5), so a
    // parser that went on reading would have something to take.
    Kit::apply({1098, {}});
    // 10001 entries claimed; what follows would read as opcodes.
    const Outcome out = kit->feedBody(std::string("\xF5\x11\x27\x64\x00\x00\x05\x00", 8), 0xF5, messagecases::noRecord());
    EXPECT_EQ(out.lines(Fw::LogWarning),
              std::vector<std::string>{"[game_actionBar][parsePlayerInventory]: inventory size 10001 exceeds maximum allowed 10000"})
        << "the sentinel is dropped with the rest";
    // The message is given up at its size, before any entry is read, so there is no short read to
    // report and no inventory event is raised.
    EXPECT_FALSE(out.logged(Fw::LogError, "ProtocolGame parse message exception"));
    EXPECT_EQ(eventTexts(out.events), std::vector<std::string>{});
    // 10000 is still read.
    const Outcome edge = kit->feedBody(std::string("\xF5\x10\x27", 3), 0xF5, messagecases::noRecord(), false);
    EXPECT_TRUE(edge.logged(Fw::LogError, "ProtocolGame parse message exception")) << "10000 entries are read, and missing";
}

TEST_F(PlayerMessagesTest, EveryCutEndsInTheShortMessageError)
{
    struct Row
    {
        Context context;
        const char* message;
        json fields;
    };
    // The contexts switch on many optional fields so that cuts fall inside those as well. In the
    // inventory row 20000 takes the four-byte form of a count and 100 the two-byte form, so both
    // are cut in the middle.
    const Row rows[] = {
        {{1098, {8, 9, 66, 79, 43, 10, 20, 28, 6, 7}}, "player_stats", {}},
        {{1300, {66, 28}}, "player_stats", {}},
        {{1332, {9, 29, 76, 109, 94, 126, 127, 130}}, "player_skills", {{"combat", {{"absorb", {{1, 2.0}}}}}}},
        {{1281, {57, 82, 91}}, "player_info", {{"spells", {1, 2}}}},
        {{1405, {108}}, "player_state", {}},
        {{1098, {91}}, "spell_cooldown", {}},
        {{1098, {}}, "spell_group_cooldown", {}},
        {{1098, {}}, "multi_use_cooldown", {}},
        {{1098, {}}, "walk_wait", {}},
        {{1096, {}}, "ignored_byte_vector", {{"values", {1, 2}}}},
        {{1500, {}}, "player_inventory", {{"entries", {{PlayerPlain, 0, 20000}, {PlayerClassified, 1, 100}}}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.message);
        const std::string body = encode(row.context, row.message, row.fields);
        Kit::apply(row.context);
        // Collects what the cuts raise, each with the length of its cut so that a failure shows
        // where it came from. The list must stay empty: a message may raise its events only once
        // all of it has been read, or Lua would be told of a change that came from half a message.
        std::vector<std::string> raised;
        EXPECT_EQ(messagecases::cutFailures(*kit, body, [&] { fresh(); },
                                            [&](size_t cut, const Outcome& out) {
                                                for (const std::string& e : eventTexts(out.events))
                                                    raised.push_back(fmt::format("{}: {}", cut, e));
                                            }),
                  std::vector<std::string>{});
        EXPECT_EQ(raised, std::vector<std::string>{});
    }
}

TEST_F(PlayerMessagesTest, RemoveInventoryItemEmptiesTheSlot)
{
    // Reaching the sentinel is what is checked here: the slot is read and no byte is left over.
    const Outcome out = feed({1098, {}}, "remove_inventory_item", {{"slot", 3}});
    EXPECT_TRUE(out.passed) << out.why;
}

} // namespace
