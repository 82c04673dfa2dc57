// The supply stash, party analyzer and tracker messages, encoded by the game
// peer from the message tables and fed whole to the real dispatcher: the
// events they raise, at each version boundary of their layouts, the
// analyzer's once-a-second rule on a manual clock, and every cut.
#include <fmt/format.h>
#include <fmt/ranges.h>

#include "messagecases.h"

#include "base/core/clock.h"
#include "game/game.h"
#include "game/events/gameevents.h"
#include "game/records/imbuement.h"
#include "game/records/party.h"
#include "world/things/item.h"
#include "world/creatures/localplayer.h"

using namespace messagecases::names;

namespace {

// The ids match the order of the two descriptions passed in SetUp: 100 is the empty object, 101
// the one with a classification. An id such as 999 has no description there.
constexpr uint16_t Plain = 100;
constexpr uint16_t Classified = 101; // an item type with a classification

// Each test gets its own Kit, while g_clock is global and outlives them. A test that installs a
// clock or a player relies on TearDown to detach it.
class AnalyzerMessagesTest : public GameTest, protected messagecases::MessageKit
{
protected:
    void SetUp() override
    {
        kit = std::make_unique<Kit>(Context{1320, {}, 10},
                                    parserkit::thingsDescription({json::object(), {{"classification", 2}}}));
    }
    // The order matters. A test's ManualClock is a local of its body and is already destroyed
    // here, so g_clock must drop its pointer before any further teardown reads the time. The
    // player is detached while the kit still exists, and the base class goes last.
    void TearDown() override
    {
        g_clock.setSource(nullptr);
        kit->protocol().usePlayer(nullptr);
        kit.reset();
        GameTest::TearDown();
    }
};

// The 12 bytes are two entries of six, two for the item and four for the amount. The extra 2 at
// 1409 is the trailing word, so the bodies are 17 bytes at 1409 and 15 at 1410, and the raised
// entries must be the same for both.
TEST_F(AnalyzerMessagesTest, SupplyStashTrailingWordBelow1410)
{
    using Entries = std::vector<std::vector<uint32_t>>;
    // 4000000000 does not fit a signed 32-bit amount and 65535 is the largest 16-bit item id, so a
    // narrowed or signed read would show. The zero amount must still be reported as an entry.
    const json items = {{{"item", 3031}, {"amount", 4000000000u}}, {{"item", 65535}, {"amount", 0}}};
    for (const auto& [client, size] : {std::pair{1409, 1 + 2 + 12 + 2}, {1410, 1 + 2 + 12}}) {
        SCOPED_TRACE(client);
        const std::string body = encode({uint16_t(client), {}}, "supply_stash", {{"items", items}});
        EXPECT_EQ(body.size(), size_t(size));
        const Outcome out = feedBody({uint16_t(client), {}}, body);
        EXPECT_EQ(messagecases::arg<Entries>(onlyEvent(out, "onSupplyStashEnter"), 0),
                  (Entries{{3031, 4000000000u}, {65535, 0}}));
    }
    // With no items given the event is still raised, carrying an empty list.
    const Outcome empty = feed({1410, {}}, "supply_stash");
    EXPECT_EQ(messagecases::arg<Entries>(onlyEvent(empty, "onSupplyStashEnter"), 0), Entries{});
}

TEST_F(AnalyzerMessagesTest, SupplyStashFlagSetsTheLocalPlayerOnly)
{
    const auto player = std::make_shared<LocalPlayer>();
    kit->protocol().usePlayer(player);
    // Flag 2 shows that the value is read as a truth value and not compared with 1. Clearing it
    // with 0 at the end of each pass also means the 1220 pass starts from false, so its first
    // check can't succeed on what 1219 left behind.
    for (const int client : {1219, 1220}) {
        SCOPED_TRACE(client);
        Outcome out = feed({uint16_t(client), {}}, "supply_stash_flag", {{"flag", 2}});
        EXPECT_TRUE(out.passed) << out.why;
        EXPECT_TRUE(out.events.empty());
        EXPECT_TRUE(player->isSupplyStashAvailable());
        out = feed({uint16_t(client), {}}, "supply_stash_flag", {{"flag", 0}});
        EXPECT_TRUE(out.passed) << out.why;
        EXPECT_FALSE(player->isSupplyStashAvailable());
    }
    // Without a player the message is still read whole, and the old one kept apart.
    player->setSupplyStashAvailable(false);
    kit->protocol().usePlayer(nullptr);
    // The test still holds the detached player, so a handler that kept its own reference would
    // turn this flag to true.
    const Outcome out = feed({1220, {}}, "supply_stash_flag", {{"flag", 1}});
    EXPECT_TRUE(out.passed) << out.why;
    EXPECT_TRUE(out.events.empty());
    EXPECT_FALSE(player->isSupplyStashAvailable());
}

// 5000 raises and 5400 is held back. 6100 raises because it is 1100 ms after the last raised
// event, although only 700 ms after the suppressed one: a suppressed message must not restart the
// second. 6500 is 400 ms after 6100 and is held back again.
TEST_F(AnalyzerMessagesTest, PartyAnalyzerAtMostOncePerSecondAndAlwaysReadWhole)
{
    ManualClock clock(0);
    g_clock.setSource(&clock);
    // The numbers probe field widths: 9007199254740992 is 2 to the power 53, and 0xFFFFFFFFFF
    // needs 40 bits, so loot or damage cut to 32 bits would fail the comparison below.
    const json fields = {{"first", 4000000000u},
                         {"second", 2},
                         {"value", 3},
                         {"members",
                          {{{"memberID", 7},
                            {"highlight", 1},
                            {"loot", 9007199254740992ull},
                            {"supply", 1},
                            {"damage", 0xFFFFFFFFFFull},
                            {"healing", 5}}}},
                         {"names", {{{"memberID", 7}, {"memberName", "Ann"}}}}};
    // Encoded once, so the four feeds differ only in the time on the clock.
    const std::string body = encode({1320, {}}, "party_analyzer", fields);
    std::vector<std::string> raisedAt;
    for (const int64_t at : {5000, 5400, 6100, 6500}) {
        SCOPED_TRACE(at);
        clock.setMillis(at);
        const Outcome out = feedBody({1320, {}}, body);
        // Checked before the empty-events skip, so a message that raises nothing must still be
        // read successfully.
        EXPECT_TRUE(out.passed) << out.why;
        if (out.events.empty())
            continue;
        raisedAt.push_back(std::to_string(at));
        const auto args = onlyEvent(out, "onPartyAnalyzer");
        EXPECT_EQ(messagecases::arg<uint32_t>(args, 0), 4000000000u);
        EXPECT_EQ(messagecases::arg<uint32_t>(args, 1), 2u);
        EXPECT_EQ(messagecases::arg<uint8_t>(args, 2), 3);
        const auto members = messagecases::arg<std::vector<PartyMemberStats>>(args, 3);
        ASSERT_EQ(members.size(), 1u);
        EXPECT_EQ(std::tie(members[0].memberID, members[0].highlight, members[0].loot, members[0].supply,
                           members[0].damage, members[0].healing),
                  std::make_tuple(7u, uint8_t(1), 9007199254740992ull, 1ull, 0xFFFFFFFFFFull, 5ull));
        const auto names = messagecases::arg<std::vector<PartyMemberName>>(args, 4);
        ASSERT_EQ(names.size(), 1u);
        EXPECT_EQ(names[0].memberID, 7u);
        EXPECT_EQ(names[0].memberName, "Ann");
    }
    EXPECT_EQ(raisedAt, (std::vector<std::string>{"5000", "6100"}));

    // The names flag 0 carries no names.
    clock.setMillis(9000);
    // 9000 is 2900 ms after the last raised event, so the rule lets this one through. No fields
    // are given, and both lists must arrive empty.
    const Outcome bare = feed({1320, {}}, "party_analyzer");
    const auto args = onlyEvent(bare, "onPartyAnalyzer");
    EXPECT_TRUE(messagecases::arg<std::vector<PartyMemberStats>>(args, 3).empty());
    EXPECT_TRUE(messagecases::arg<std::vector<PartyMemberName>>(args, 4).empty());
}

TEST_F(AnalyzerMessagesTest, ImbuementTrackerKeepsThePresentSlotsByPosition)
{
    const json slot = {{"name", "Vampirism"}, {"iconId", 65535}, {"duration", 4000000000u}, {"state", 2}};
    json second = slot;
    second["name"] = "Void";
    second["state"] = 0;
    // The null in the middle is an absent slot. It still counts towards totalSlots, which is 3,
    // but gets no key, so "Void" must stay at key 2 and not move up to 1.
    const json entries = {{{"slot", 5}, {"item", {{"item", Plain}}}, {"slots", {slot, nullptr, second}}},
                          {{"slot", 1}, {"item", {{"item", Classified}}}}};
    const Outcome out = feed({1320, {}}, "imbuement_tracker", {{"entries", entries}});
    const auto items =
        messagecases::arg<std::vector<ImbuementTrackerItem>>(onlyEvent(out, "onUpdateImbuementTracker"), 0);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].slot, 5);
    EXPECT_EQ(items[0].totalSlots, 3);
    ASSERT_TRUE(items[0].item);
    EXPECT_EQ(items[0].item->getId(), Plain);
    std::vector<std::string> slots;
    for (const auto& [key, s] : items[0].slots)
        slots.push_back(fmt::format("{}: {} {} {} {} {}", key, s.id, s.name, s.iconId, s.duration, s.state));
    // State is reported as a bool: 2 becomes true and 0 becomes false. The key and the slot's own
    // id both carry the position.
    EXPECT_EQ(slots, (std::vector<std::string>{"0: 0 Vampirism 65535 4000000000 true", "2: 2 Void 65535 4000000000 false"}));
    EXPECT_EQ(items[1].totalSlots, 0);
    EXPECT_TRUE(items[1].slots.empty());
    ASSERT_TRUE(items[1].item);
    EXPECT_EQ(items[1].item->getId(), Classified);
}

TEST_F(AnalyzerMessagesTest, TrackersAtEachLayout)
{
    using Entries = std::vector<gameevents::CyclopediaTrackerEntry>;
    const json entry = {65535, 4000000000u, 1, 2, 3, 255};
    // The fields hold value 9 for both versions, but the 1319 layout has no place for it, so the
    // event reports 0 there. The entry after it must come out the same either way.
    for (const auto& [client, value] : {std::pair{1319, 0}, {1320, 9}}) {
        SCOPED_TRACE(client);
        const Outcome out = feed({uint16_t(client), {}}, "cyclopedia_tracker", {{"value", 9}, {"entries", {entry}}});
        const auto args = onlyEvent(out, "onParseCyclopediaTracker");
        EXPECT_EQ(messagecases::arg<uint8_t>(args, 0), value);
        EXPECT_EQ(messagecases::arg<Entries>(args, 1), (Entries{{65535, 4000000000u, 1, 2, 3, 255}}));
    }

    struct Row
    {
        json fields;
        const char* want;
    };
    // Every row supplies all four fields, and the kind decides which are carried. Kind 1 adds
    // extra, kind 2 adds extra and text, and kinds 0 and 3 carry the value alone. Fields not
    // carried show as 0 and as empty text, which leaves the trailing space in the expected string.
    const Row impacts[] = {
        {{{"kind", 0}, {"value", 4000000000u}, {"extra", 5}, {"text", "x"}}, "onImpactTracker 0 4000000000 0 "},
        {{{"kind", 1}, {"value", 7}, {"extra", 5}, {"text", "x"}}, "onImpactTracker 1 7 5 "},
        {{{"kind", 2}, {"value", 7}, {"extra", 6}, {"text", "Rat"}}, "onImpactTracker 2 7 6 Rat"},
        {{{"kind", 3}, {"value", 7}, {"extra", 6}, {"text", "Rat"}}, "onImpactTracker 3 7 0 "},
    };
    for (const Row& row : impacts) {
        SCOPED_TRACE(row.fields.dump());
        const Outcome out = feed({1320, {}}, "impact_tracker", row.fields);
        EXPECT_TRUE(out.passed) << out.why;
        EXPECT_EQ(messagecases::eventTexts(out.events), std::vector<std::string>{row.want});
    }

    const Outcome supply = feed({1320, {}}, "supply_tracker", {{"item", 65535}});
    EXPECT_TRUE(supply.passed) << supply.why;
    EXPECT_EQ(messagecases::eventTexts(supply.events), std::vector<std::string>{"onSupplyTracker 65535"});

    const auto loot = onlyEvent(feed({1320, {}}, "loot_stats", {{"item", {{"item", Classified}}}, {"name", "gold"}}),
                           "onLootStats");
    const ItemPtr item = messagecases::arg<ItemPtr>(loot, 0);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->getId(), Classified);
    EXPECT_EQ(messagecases::arg<std::string>(loot, 1), "gold");
}

TEST_F(AnalyzerMessagesTest, ItemPricesAreConsumedWithTheTierOfClassifiedTypes)
{
    // All three entries ask for tier 9, but only the classified type carries it. It stands in the
    // middle so that a missed or surplus tier byte would shift the reading of item 999 after it.
    const json items = {{{"item", Plain}, {"tier", 9}, {"price", 1}},
                        {{"item", Classified}, {"tier", 9}, {"price", 0xFFFFFFFFu}},
                        {{"item", 999}, {"tier", 9}, {"price", 3}}};
    // 1281: 8 bytes a price and the one tier byte of the classified type.
    for (const auto& [client, size] : {std::pair{1280, 3 + 3 * 6}, {1281, 3 + 3 * 10 + 1}}) {
        SCOPED_TRACE(client);
        const std::string body = encode({uint16_t(client), {}}, "items_prices", {{"items", items}});
        EXPECT_EQ(body.size(), size_t(size));
        const Outcome out = feedBody({uint16_t(client), {}}, body);
        EXPECT_TRUE(out.passed) << out.why;
        EXPECT_TRUE(out.events.empty());
    }
}

TEST_F(AnalyzerMessagesTest, EveryCutFailsShortAndRaisesNothing)
{
    const auto player = std::make_shared<LocalPlayer>();
    kit->protocol().usePlayer(player);
    ManualClock clock(0);
    g_clock.setSource(&clock);
    struct Row
    {
        Context context;
        json message;
    };
    // The rows take both sides of the boundaries at 1410, 1220, 1320 and 1281, and fill the
    // optional parts (a slot, names, a text, a tier) so that cuts also fall inside them.
    const Row rows[] = {
        {{1409, {}}, message("supply_stash", {{"items", {{{"item", 1}}}}})},
        {{1410, {}}, message("supply_stash", {{"items", {{{"item", 1}}, {{"item", 2}}}}})},
        {{1219, {}}, message("supply_stash_flag", {{"flag", 1}})},
        {{1220, {}}, message("supply_stash_flag", {{"flag", 1}})},
        {{1320, {}},
         message("party_analyzer", {{"members", {{{"memberID", 1}}}}, {"names", {{{"memberName", "a"}}, {{"memberID", 2}}}}})},
        {{1320, {}}, message("imbuement_tracker", {{"entries", {{{"slots", {nullptr, {{"name", "n"}}}}}}}})},
        {{1319, {}}, message("cyclopedia_tracker", {{"entries", {{1, 2, 3, 4, 5, 6}}}})},
        {{1320, {}}, message("cyclopedia_tracker", {{"entries", {{1, 2, 3, 4, 5, 6}}}})},
        {{1320, {}}, message("impact_tracker", {{"kind", 2}, {"text", "t"}})},
        {{1320, {}}, message("impact_tracker", {{"kind", 1}})},
        {{1280, {}}, message("items_prices", {{"items", {{{"item", Plain}}}}})},
        {{1281, {}}, message("items_prices", {{"items", {{{"item", Classified}}, {{"item", Plain}}}}})},
        {{1320, {}}, message("supply_tracker")},
        {{1320, {}}, message("loot_stats", {{"name", "x"}})},
    };
    const std::vector<std::string> bodies = messagecases::encodeEach(*kit, rows);
    // Never reset between rows: time only moves forward, so the once-a-second rule can't hide an
    // event that a cut wrongly raised.
    int64_t now = 10000;
    for (size_t i = 0; i < bodies.size(); ++i) {
        SCOPED_TRACE(rows[i].message.dump());
        std::vector<std::string> raised;
        std::vector<std::string> changed;
        // The returned list names the cuts that did not fail as expected, so it must be empty. The
        // first callback restores version, flag and time for a cut, and the second records side
        // effects, which a failing read could still have caused.
        EXPECT_EQ(messagecases::cutFailures(
                      *kit, bodies[i],
                      [&] {
                          Kit::apply(rows[i].context);
                          player->setSupplyStashAvailable(false);
                          clock.setMillis(now += 2000); // the analyzer would raise each time
                      },
                      [&](size_t cut, const Outcome& out) {
                          if (!out.events.empty())
                              raised.push_back(std::to_string(cut));
                          if (player->isSupplyStashAvailable())
                              changed.push_back(std::to_string(cut));
                      }),
                  std::vector<std::string>{});
        EXPECT_EQ(raised, std::vector<std::string>{}) << "cuts that raised an event";
        EXPECT_EQ(changed, std::vector<std::string>{}) << "cuts that set the stash flag";
        clock.setMillis(now += 2000);
        // The uncut body must pass, which shows that the failures above came from the cutting and
        // not from a badly encoded row.
        const Outcome whole = feedBody(rows[i].context, bodies[i]);
        EXPECT_TRUE(whole.passed) << whole.why;
    }
}

} // namespace
