// The daily reward, reward wall, reward history and prey messages, encoded by
// the game peer from the message tables and fed whole to the real dispatcher:
// the events they raise as the tap sees them, at each version and feature
// boundary of their layouts, and every cut of each message.
#include <fmt/format.h>
#include <fmt/ranges.h>

#include "messagecases.h"

#include "base/core/outfit.h"
#include "game/game.h"
#include "game/events/gameevents.h"
#include "game/records/dailyreward.h"

using namespace messagecases::names;

namespace {

// Gives the type, the four colours and the aux id, as in "look(5 1 2 3 4 aux 0)". Addons are left
// out, so a difference in them does not show.
std::string outfitText(const Outfit& o)
{
    return fmt::format("look({} {} {} {} {} aux {})", o.getId(), o.getHead(), o.getBody(), o.getLegs(), o.getFeet(),
                       o.getAuxId());
}

// Event arguments as text, the lists and outfits of the prey events too.
std::string text(const std::any& arg)
{
    // The pointer form of any_cast gives null on another type instead of throwing, so the types
    // can be tried in turn. It matches the exact type only: a list of uint32_t would not be taken
    // for one of uint16_t.
    if (const auto* v = std::any_cast<Outfit>(&arg))
        return outfitText(*v);
    if (const auto* v = std::any_cast<std::vector<Outfit>>(&arg)) {
        std::vector<std::string> parts;
        for (const Outfit& o : *v)
            parts.push_back(outfitText(o));
        return fmt::format("[{}]", fmt::join(parts, ","));
    }
    if (const auto* v = std::any_cast<std::vector<std::string>>(&arg))
        return fmt::format("[{}]", fmt::join(*v, ","));
    if (const auto* v = std::any_cast<std::vector<uint16_t>>(&arg))
        return fmt::format("[{}]", fmt::join(*v, ","));
    // argText answers "?" for a type it can't print. The type's name is added so that a failed
    // comparison shows which argument type turned up.
    const std::string plain = messagecases::argText(arg);
    return plain == "?" ? std::string("?") + arg.type().name() : plain;
}

// One line for each event, a space before every argument. An empty string therefore leaves two
// spaces in a row, or one at the end of the line, and the expected texts below depend on it.
std::vector<std::string> texts(const Outcome& out)
{
    std::vector<std::string> lines;
    for (const GameEventTap::Event& event : out.events) {
        std::string line = event.name;
        for (const std::any& arg : event.args)
            line += " " + text(arg);
        lines.push_back(line);
    }
    return lines;
}

// The mode and the number to select are written even when the message did not carry them, so
// defaults show up as 0. Names are quoted in bundles but not in selectable items.
std::string dayText(const DailyRewardDay& day)
{
    std::vector<std::string> parts{fmt::format("mode {} select {}", day.redeemMode, day.itemsToSelect)};
    for (const DailyRewardItem& item : day.selectableItems)
        parts.push_back(fmt::format("item {} {} {}", item.itemId, item.name, item.weight));
    for (const DailyRewardBundleItem& item : day.bundleItems)
        parts.push_back(fmt::format("bundle {} {} '{}' {}", item.bundleType, item.itemId, item.name, item.count));
    return fmt::format("{}", fmt::join(parts, "; "));
}

class RewardMessagesTest : public GameTest, protected messagecases::MessageKit
{
protected:
    void SetUp() override
    {
        // A new kit for each test. The context given here belongs to the kit; the tests name
        // another one with each message they feed.
        kit = std::make_unique<Kit>(Context{1150, {}, 10}, parserkit::thingsDescription({json::object()}));
    }
    void TearDown() override
    {
        // Destroys the kit before the base teardown. Left to the fixture's own destruction, it
        // would go only after that teardown.
        kit.reset();
        GameTest::TearDown();
    }
};

// Puts each redeem mode and bundle type in one message, so a field read at the wrong width shifts
// everything after it and shows in the later texts.
TEST_F(RewardMessagesTest, DailyRewardModesAndBundleTypes)
{
    // The weight of 4000000000 is above 2147483647 and would come out negative if read as a signed
    // 32-bit value. The second item has an empty name, so its weight directly follows a string of
    // length zero.
    const json selectable = {{"redeemMode", 1},
                             {"itemsToSelect", 2},
                             {"selectableItems",
                              {{{"itemId", 3031}, {"name", "gold"}, {"weight", 4000000000u}},
                               {{"itemId", 7}, {"name", ""}, {"weight", 1}}}}};
    // Each type carries other fields: type 1 all three, type 2 a count, type 3 an item id, type 4
    // nothing. The last entry is of type 1 again and reads correctly only if the short ones before
    // it took exactly their own bytes.
    const json bundle = {{"redeemMode", 2},
                         {"bundleItems",
                          {{{"bundleType", 1}, {"itemId", 3035}, {"name", "platinum"}, {"count", 25}},
                           {{"bundleType", 2}, {"count", 3}},
                           {{"bundleType", 3}, {"itemId", 50}},
                           {{"bundleType", 4}},
                           {{"bundleType", 1}, {"itemId", 9}, {"name", "after"}, {"count", 1}}}}};
    // Mode 3 carries nothing; mode 1 and 2 fields given to it are not sent.
    const json bare = {{"redeemMode", 3}, {"itemsToSelect", 9}};
    // The second day places the empty mode 3 before a mode 1 reward, so one byte too many read for
    // mode 3 would spoil the premium side.
    const json days = {{{"free", selectable}, {"premium", bundle}}, {{"free", bare}, {"premium", selectable}}};
    const json bonuses = {{{"name", "Regen"}, {"id", 2}}, {{"name", "Stamina"}, {"id", 255}}};
    // The same expectations hold for a client below 1150 without features and a much later one
    // with two of them: this message's layout must not depend on either.
    for (const Context& context : {Context{1149, {}}, Context{1320, {97, 134}}}) {
        SCOPED_TRACE(context.client);
        const Outcome out =
            feed(context, "daily_reward", {{"days", days}, {"bonuses", bonuses}, {"maxUnlockableDragons", 4}});
        const auto data = messagecases::arg<DailyRewardData>(messagecases::onlyEvent(out, "onDailyReward"), 0);
        EXPECT_EQ(data.days, 2);
        std::vector<std::string> free, premium, bonusTexts;
        for (const DailyRewardDay& day : data.freeRewards)
            free.push_back(dayText(day));
        for (const DailyRewardDay& day : data.premiumRewards)
            premium.push_back(dayText(day));
        for (const DailyRewardBonus& bonus : data.bonuses)
            bonusTexts.push_back(fmt::format("{} {}", bonus.name, bonus.id));
        // The two spaces after 7 are the empty name of the second item.
        const std::string selectText = "mode 1 select 2; item 3031 gold 4000000000; item 7  1";
        // The bare reward was given 9 items to select, but that field is not sent for mode 3, so
        // the record keeps 0.
        EXPECT_EQ(free, (std::vector<std::string>{selectText, "mode 3 select 0"}));
        // Types 2 and 3 were given no name above; "Prey Wildcards" and "XP Boost" are set while
        // parsing. Type 4 gets neither a name nor a value.
        EXPECT_EQ(premium, (std::vector<std::string>{"mode 2 select 0; bundle 1 3035 'platinum' 25; "
                                                     "bundle 2 0 'Prey Wildcards' 3; bundle 3 50 'XP Boost' 0; "
                                                     "bundle 4 0 '' 0; bundle 1 9 'after' 1",
                                                     selectText}));
        EXPECT_EQ(bonusTexts, (std::vector<std::string>{"Regen 2", "Stamina 255"}));
        EXPECT_EQ(data.maxUnlockableDragons, 4);
    }

    // With no days and no bonuses the event is still raised, with empty lists, and the closing
    // byte is still read from its place.
    const Outcome empty = feed({1150, {}}, "daily_reward", {{"maxUnlockableDragons", 1}});
    const auto none = messagecases::arg<DailyRewardData>(messagecases::onlyEvent(empty, "onDailyReward"), 0);
    EXPECT_EQ(none.days, 0);
    EXPECT_TRUE(none.freeRewards.empty());
    EXPECT_TRUE(none.premiumRewards.empty());
    EXPECT_TRUE(none.bonuses.empty());
    EXPECT_EQ(none.maxUnlockableDragons, 1);
}

// Handlers get the same eight positions from every branch: first, its value, second, branch, text,
// word, second value, last. What a branch does not carry arrives as an empty text or 0.
TEST_F(RewardMessagesTest, RewardWallBranchesAlwaysGiveEightArguments)
{
    struct Row
    {
        const char* name;
        json fields;
        const char* want;
    };
    // The part common to all branches. The last field is sent after the branch's own, so a wrong
    // number of bytes read there would change the 65535.
    const json common = {{"first", 1}, {"firstValue", 4000000000u}, {"second", 3}, {"last", 65535}};
    // Rows also set fields their branch does not send, such as a second value of 8 in the first
    // and the word 600 in the second. Both must come out as 0, which shows that they are neither
    // encoded nor read.
    const Row rows[] = {
        {"text and its word", {{"branch", 1}, {"text", "come back"}, {"hasWord", 1}, {"word", 600}, {"secondValue", 8}},
         "onOpenRewardWall 1 4000000000 3 1 come back 600 0 65535"},
        {"text without a word", {{"branch", 2}, {"text", "t"}, {"hasWord", 0}, {"word", 600}},
         "onOpenRewardWall 1 4000000000 3 2 t 0 0 65535"},
        {"no text: a byte skipped, the second value and the word",
         {{"branch", 0}, {"text", "unsent"}, {"skipped", 0xFF}, {"secondValue", 70000}, {"word", 12}},
         "onOpenRewardWall 1 4000000000 3 0  12 70000 65535"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A copy for each row, so that fields merged in for one branch don't stay for the next.
        json fields = common;
        fields.update(row.fields);
        const Outcome out = feed({1150, {}}, "open_reward_wall", fields);
        EXPECT_TRUE(out.passed) << out.why;
        EXPECT_EQ(texts(out), std::vector<std::string>{row.want});
    }
}

// The flag is a truth value: 2 in the message becomes true and 0 becomes false. The second entry,
// with its empty text, checks that reading goes on correctly after the first.
TEST_F(RewardMessagesTest, RewardHistoryAndCollectionState)
{
    Outcome out = feed({1150, {}}, "reward_history",
                       {{"entries",
                         {{{"value", 4000000000u}, {"flag", 2}, {"text", "day 1"}, {"second", 65535}},
                          {{"value", 1}, {"flag", 0}, {"text", ""}, {"second", 2}}}}});
    using History = std::vector<gameevents::RewardHistoryEntry>;
    const auto history = messagecases::arg<History>(messagecases::onlyEvent(out, "onRewardHistory"), 0);
    EXPECT_EQ(history, (History{{4000000000u, true, "day 1", 65535}, {1, false, "", 2}}));

    // No entries still means one event, with an empty list; onlyEvent would not accept silence.
    out = feed({1150, {}}, "reward_history");
    EXPECT_EQ(messagecases::arg<History>(messagecases::onlyEvent(out, "onRewardHistory"), 0), History{});

    // 200 lies above 127 and would turn negative if the byte were read as signed.
    out = feed({1150, {}}, "daily_reward_collection_state", {{"state", 200}});
    EXPECT_TRUE(out.passed) << out.why;
    EXPECT_EQ(texts(out), std::vector<std::string>{"onDailyRewardCollectionState 200"});
}

// Every slot state at both trailer widths, the arguments in their order.
TEST_F(RewardMessagesTest, PreyDataEveryStateAtEachTrailerWidth)
{
    // The two kinds of look. The rat has a type and colours; the bag has type 0 and an aux id, and
    // its colours stay 0. Selection lists mix both, so each must take its own length.
    const json rat = {{"name", "Rat"}, {"outfit", {{"type", 5}, {"head", 1}, {"body", 2}, {"legs", 3}, {"feet", 4}}}};
    const json item = {{"name", "Bag"}, {"outfit", {{"type", 0}, {"auxType", 100}}}};
    const std::string ratLook = "look(5 1 2 3 4 aux 0)";
    const std::string itemLook = "look(0 0 0 0 0 aux 100)";
    struct Row
    {
        json fields;
        std::string want; // {trailer} is replaced by the context's trailer arguments
    };
    // Values in a row follow the event's argument order, not necessarily that of the fields: state
    // 4 raises its lists before 9, 1000 and 10. The lists of states 3 and 5 are also tried empty,
    // and the three skipped values of state 6 must not appear in the event.
    const Row rows[] = {
        {{{"state", 0}, {"lock", 2}}, "onPreyLocked 1 2 {trailer}"},
        {{{"state", 1}}, "onPreyInactive 1 {trailer}"},
        {{{"state", 2}, {"monster", rat}, {"first", 7}, {"value", 300}, {"second", 8}, {"secondValue", 65000}},
         "onPreyActive 1 Rat " + ratLook + " 7 300 8 65000 {active}"},
        {{{"state", 3}, {"monsters", {rat, item}}}, "onPreySelection 1 [Rat,Bag] [" + ratLook + "," + itemLook + "] {trailer}"},
        {{{"state", 3}}, "onPreySelection 1 [] [] {trailer}"},
        {{{"state", 4}, {"first", 9}, {"value", 1000}, {"second", 10}, {"monsters", {item}}},
         "onPreySelectionChangeMonster 1 [Bag] [" + itemLook + "] 9 1000 10 {trailer}"},
        {{{"state", 5}, {"ids", {1, 65535, 3}}}, "onPreyListSelection 1 [1,65535,3] {trailer}"},
        {{{"state", 5}}, "onPreyListSelection 1 [] {trailer}"},
        {{{"state", 6}, {"skipped", {255, 65535, 255}}, {"ids", {42}}}, "onPreyWildcardSelection 1 [42] {trailer}"},
    };
    struct Width
    {
        Context context;
        uint32_t value;
        int byte;
        const char* trailer;
        const char* active; // ninth and tenth of onPreyActive after the value
    };
    // 65535 is the most two bytes hold, while 4000000000 needs four, so the pair 1149 and 1150
    // pins the version where the trailer widens. The last width checks that features 42 and 44
    // leave the result unchanged.
    const Width widths[] = {
        {{1149, {}}, 65535, 0, "65535 0", "65535 0 0"},
        {{1150, {}}, 4000000000u, 9, "4000000000 9", "4000000000 0 9"},
        {{1281, {42, 44}}, 70000, 255, "70000 255", "70000 0 255"},
    };
    // Three widths by nine rows give 27 messages, each with the same slot and the trailer of its
    // width.
    for (const Width& width : widths) {
        for (const Row& row : rows) {
            SCOPED_TRACE(fmt::format("client {}: {}", width.context.client, row.fields.dump()));
            json fields = row.fields;
            fields["slot"] = 1;
            fields["trailerValue"] = width.value;
            fields["trailerByte"] = width.byte;
            const Outcome out = feed(width.context, "prey_data", fields);
            EXPECT_TRUE(out.passed) << out.why;
            std::string want = row.want;
            // Swaps everything from the brace to the end for the trailer: "onPreyInactive 1
            // {trailer}" at client 1149 becomes "onPreyInactive 1 65535 0". The placeholder must
            // stand last and be the only brace in a row. A row without one would make replace
            // throw, as find then gives npos.
            want = want.replace(want.find('{'), want.size(), want.find("{active}") != std::string::npos
                                                                 ? width.active
                                                                 : width.trailer);
            EXPECT_EQ(texts(out), std::vector<std::string>{want});
        }
    }
}

// One look that can't be used must not cost the player the whole message: the error is logged, the
// monster keeps its place in the list, and the fields behind it are read as usual.
TEST_F(RewardMessagesTest, PreyOutfitWithAnInvalidLookLogsAndGoesOn)
{
    const json bad = {{"name", "Ghost"}, {"outfit", {{"type", 200}}}};
    const json good = {{"name", "Rat"}, {"outfit", {{"type", 5}}}};
    const Outcome out = feed({1150, {}}, "prey_data",
                             {{"slot", 2}, {"state", 3}, {"monsters", {bad, good}}, {"trailerValue", 5}, {"trailerByte", 1}});
    EXPECT_TRUE(out.passed) << out.why;
    EXPECT_TRUE(out.logged(Fw::LogError, "invalid outfit looktype 200"));
    // Stops the test here, as the lines below index the first event.
    ASSERT_EQ(out.events.size(), 1u);
    EXPECT_EQ(text(out.events[0].args[1]), "[Ghost,Rat]");
    // The arguments are slot, names, outfits, trailer value and trailer byte, so index 4 is the
    // last thing read. Its 1 proves that the bad look used up its full length.
    EXPECT_EQ(text(out.events[0].args[4]), "1");
}

TEST_F(RewardMessagesTest, UnknownPreySlotStateDropsTheRest)
{
    // Bytes that would read as a prey time and a reward message.
    const std::string body = encode({1150, {}}, "prey_data", {{"slot", 1}, {"state", 7}, {"extra", {0xE7, 1, 2, 3}}});
    const Outcome out = feedBody({1150, {}}, body);
    EXPECT_TRUE(out.events.empty()) << fmt::format("{}", fmt::join(texts(out), " | "));
    EXPECT_EQ(out.lines(Fw::LogWarning), std::vector<std::string>{"ProtocolGame::parsePreyData: unknown slot state 7"})
        << "the sentinel is dropped with the rest";
    // The rest is given up on purpose with one warning, not because the parser ran into an
    // exception.
    EXPECT_FALSE(out.logged(Fw::LogError, "ProtocolGame parse message exception"));

    // The highest value a byte holds, at the narrower trailer, must take the same way out.
    const Outcome high = feedBody({1149, {}}, encode({1149, {}}, "prey_data", {{"state", 255}}));
    EXPECT_TRUE(high.events.empty());
    EXPECT_EQ(high.lines(Fw::LogWarning), std::vector<std::string>{"ProtocolGame::parsePreyData: unknown slot state 255"});
}

TEST_F(RewardMessagesTest, PreyRerollsTimeAndPrices)
{
    struct Row
    {
        const char* name;
        Context context;
        const char* message;
        json fields;
        // Counted from the layout: one opcode byte, a slot byte and a two-byte value make 4; an
        // opcode and a four-byte price make 5.
        size_t size; // of the body, opcode included
        std::vector<std::string> want;
    };
    // The two extra price bytes appear from 1230 on, giving 5 + 2 = 7, and without feature 134 ten
    // more follow, giving 17. Feature 134 at 1219 adds nothing. Fields set but not sent, such as
    // the 5 at 1229, must arrive as 0.
    const Row rows[] = {
        {"free rerolls", {1150, {}}, "prey_free_rerolls", {{"slot", 2}, {"value", 65535}}, 4,
         {"onPreyFreeRerolls 2 65535"}},
        {"feature 97: a u32 consumed", {1150, {97}}, "prey_free_rerolls", {{"slot", 2}, {"ignored", 0xE7E7E7E7u}}, 5,
         {}},
        {"time left", {1150, {}}, "prey_time_left", {{"slot", 0}, {"timeLeft", 7200}}, 4, {"onPreyTimeLeft 0 7200"}},
        {"1229: the price alone", {1229, {}}, "prey_reroll_price", {{"price", 4000000000u}, {"first", 5}}, 5,
         {"onPreyRerollPrice 4000000000 0 0"}},
        {"1219: the price alone", {1219, {134}}, "prey_reroll_price", {{"price", 1}}, 5, {"onPreyRerollPrice 1 0 0"}},
        {"1230 with 134: two bytes", {1230, {134}}, "prey_reroll_price", {{"price", 7}, {"first", 5}, {"second", 6}}, 7,
         {"onPreyRerollPrice 7 5 6"}},
        {"1230 without 134: ten more bytes", {1230, {}}, "prey_reroll_price",
         {{"price", 7}, {"first", 5}, {"second", 6}}, 17, {"onPreyRerollPrice 7 5 6"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string body = encode(row.context, row.message, row.fields);
        // Pins the encoder's side of the layout. Without it, an encoder and a parser wrong in the
        // same way would still agree.
        EXPECT_EQ(body.size(), row.size);
        const Outcome out = feedBody(row.context, body);
        EXPECT_TRUE(out.passed) << out.why;
        // With feature 97 no event is expected at all; that the message passed shows that its four
        // bytes were still consumed.
        EXPECT_EQ(texts(out), row.want);
    }
}

// Encodes each message whole and then tries it cut short at every point, so a message broken off
// halfway never reaches the interface as an event with partial values.
TEST_F(RewardMessagesTest, EveryCutFailsShortAndRaisesNothing)
{
    const json rat = {{"name", "Rat"}, {"outfit", {{"type", 5}, {"addons", 3}}}};
    struct Row
    {
        Context context;
        json message;
    };
    // The rows open every optional part at least once, because a cut can only fall into fields
    // that are present: each wall branch, filled lists, all prey states, both trailer widths and
    // both reroll price layouts from 1230. Fields without a value here are left to the encoder.
    const Row rows[] = {
        {{1150, {}}, message("daily_reward_collection_state", {{"state", 1}})},
        {{1150, {}}, message("open_reward_wall", {{"branch", 1}, {"text", "ab"}, {"hasWord", 1}})},
        {{1150, {}}, message("open_reward_wall", {{"branch", 0}})},
        {{1150, {}},
         message("daily_reward",
                 {{"days",
                   {{{"free", {{"redeemMode", 1}, {"selectableItems", {{{"name", "a"}}}}}},
                     {"premium",
                      {{"redeemMode", 2},
                       {"bundleItems",
                        {{{"bundleType", 1}, {"name", "b"}}, {{"bundleType", 2}}, {{"bundleType", 3}}}}}}}}},
                  {"bonuses", {{{"name", "c"}}}}})},
        {{1150, {}}, message("reward_history", {{"entries", {{{"text", "x"}}}}})},
        {{1150, {}}, message("prey_free_rerolls")},
        {{1150, {97}}, message("prey_free_rerolls")},
        {{1150, {}}, message("prey_time_left")},
        {{1149, {}}, message("prey_data", {{"state", 0}})},
        {{1150, {}}, message("prey_data", {{"state", 1}})},
        {{1150, {42, 44}}, message("prey_data", {{"state", 2}, {"monster", rat}})},
        {{1150, {}}, message("prey_data", {{"state", 3}, {"monsters", {rat, rat}}})},
        {{1149, {}}, message("prey_data", {{"state", 4}, {"monsters", {rat}}})},
        {{1150, {}}, message("prey_data", {{"state", 5}, {"ids", {1, 2}}})},
        {{1150, {}}, message("prey_data", {{"state", 6}, {"ids", {1}}})},
        {{1230, {}}, message("prey_reroll_price")},
        {{1230, {134}}, message("prey_reroll_price")},
    };
    // Bodies come back in the order of the rows, so the index pairs each with its context. A body
    // must be cut under the context it was encoded for, or its length would not fit the layout.
    const std::vector<std::string> bodies = messagecases::encodeEach(*kit, rows);
    for (size_t i = 0; i < bodies.size(); ++i) {
        SCOPED_TRACE(rows[i].message.dump());
        messagecases::expectEveryCutShort(*kit, rows[i].context, bodies[i]);
    }
}

} // namespace
