// The forge, weapon proficiency and wheel of destiny messages, encoded by our
// game peer from the message tables and fed whole to the real message
// parser: the records each raises (through the event tap), the log, and
// every cut of each body, which must raise nothing.
#include <fmt/format.h>

#include "messagecases.h"

#include "game/game.h"
#include "game/events/wheel.h"
#include "game/records/forge.h"
#include "game/records/wheelgem.h"

using namespace messagecases::names;
using messagecases::noRecord;

namespace {

// Read to its end, without the sentinel. `cuts` false: a shorter body is
// itself a whole message.
Row toEnd(Row row, bool cuts = true)
{
    // The wheel parser looks at whatever is left after its fields, so a sentinel placed behind the
    // message would be taken as part of it. These rows must end exactly where the body ends.
    row.sentinel = false;
    row.cuts = cuts;
    return row;
}

// Items 100 to 102: a weapon with a market name and category 5, one with
// market data but no name, one without market data.
json assets()
{
    // The first market number is the category the parser reports: item 100 yields 5 in the
    // proficiency test. Item 101 carries 7 but yields 32, because its name is empty.
    return parserkit::thingsDescription({{{"attrs", {{"market", 5, 0, 0, "Sword", 0, 0}}}},
                                         {{"attrs", {{"market", 7, 0, 0, "", 0, 0}}}},
                                         json::object()});
}

// Holds one parser kit per test, created at client 1281 with the three items of assets(). Rows
// name the client and features they need, so a test can move between versions with the same kit.
class ForgeMessagesTest : public GameTest
{
protected:
    void SetUp() override { kit = std::make_unique<Kit>(Context{1281, {}, 10}, assets()); }
    void TearDown() override
    {
        // Left to the member's own destructor, the kit would outlive GameTest::TearDown. Resetting
        // it here destroys it first.
        kit.reset();
        GameTest::TearDown();
    }

    // Adds a common rule to the rows before handing them to messagecases::run: no outcome may
    // contain a debug line. The rows are taken by value because their checks are replaced.
    void run(std::vector<Row> rows)
    {
        // The capture moves the row's own check into the new closure before the assignment
        // replaces it, so the wrapper owns the original and does not call itself.
        for (Row& row : rows)
            row.check = [check = std::move(row.check)](const Outcome& out) {
                EXPECT_TRUE(out.lines(Fw::LogDebug).empty()) << "the traces are dropped at the logger's levels";
                // A row may come without a check of its own; then only the debug rule above
                // applies to it.
                if (check)
                    check(out);
            };
        messagecases::run(*kit, rows);
    }

    std::unique_ptr<Kit> kit;
};

// The event carries the whole record as argument 0. It is returned by value, so the caller can
// keep it apart from the outcome.
ForgeResult resultOf(const Outcome& out) { return arg<ForgeResult>(onlyEvent(out, "forgeResultData"), 0); }
ForgeConfig configOf(const Outcome& out) { return arg<ForgeConfig>(onlyEvent(out, "forgeData"), 0); }

// The bonus byte decides what follows it. Kind 2 adds a core count, kinds 4, 5 and 8 add an item
// and tier that overwrite the left ones, and kinds 3 and 9 add nothing. With bonus 4 the left item
// goes from 3000 tier 2 to 4000 tier 7, while the right item stays 3001 tier 3 in each row.
TEST_F(ForgeMessagesTest, ForgeResultReadsItsBonusByKind)
{
    const json fixed = {{"convergence", 1}, {"success", 1}, {"leftItemId", 3000}, {"leftTier", 2},
                        {"rightItemId", 3001}, {"rightTier", 3}};
    // Works on a copy of fixed, and update replaces keys that exist and adds those that do not. A
    // row therefore names only what sets it apart.
    const auto with = [&](json extra) {
        json fields = fixed;
        fields.update(extra);
        return message("forge_result", fields);
    };
    struct Want
    {
        uint16_t leftItemId;
        uint8_t leftTier, bonus, coreCount;
    };
    // Builds the check for one row. The inner closure outlives this call, so it holds want by
    // value; a reference would dangle by the time the row runs.
    const auto expect = [](Want want) {
        return [want](const Outcome& out) {
            const ForgeResult r = resultOf(out);
            EXPECT_TRUE(r.convergence);
            EXPECT_TRUE(r.success);
            EXPECT_EQ(r.leftItemId, want.leftItemId);
            EXPECT_EQ(r.leftTier, want.leftTier);
            EXPECT_EQ(r.rightItemId, 3001);
            EXPECT_EQ(r.rightTier, 3);
            EXPECT_EQ(r.bonus, want.bonus);
            EXPECT_EQ(r.coreCount, want.coreCount);
        };
    };
    // Action 1 has no bonus part: the record keeps the left item as sent, with bonus and core
    // count 0, and the dropped 9 appears nowhere in it.
    run({
        {"action 1 drops one byte: nine after the type", {1281, {}}, with({{"actionType", 1}, {"dropped", 9}}),
         expect({3000, 2, 0, 0})},
        {"bonus 2 reads the core count", {1281, {}}, with({{"bonus", 2}, {"coreCount", 4}}), expect({3000, 2, 2, 4})},
        {"bonus 3 reads nothing more", {1281, {}}, with({{"bonus", 3}}), expect({3000, 2, 3, 0})},
        {"bonus 4 replaces the left item", {1281, {}}, with({{"bonus", 4}, {"bonusItemId", 4000}, {"bonusTier", 7}}),
         expect({4000, 7, 4, 0})},
        {"bonus 5 replaces the left item", {1281, {}}, with({{"bonus", 5}, {"bonusItemId", 4001}, {"bonusTier", 1}}),
         expect({4001, 1, 5, 0})},
        {"bonus 8 replaces the left item", {1281, {}}, with({{"bonus", 8}, {"bonusItemId", 4002}, {"bonusTier", 9}}),
         expect({4002, 9, 8, 0})},
        {"bonus 9 reads nothing more", {1281, {}}, with({{"bonus", 9}}), expect({3000, 2, 9, 0})},
    });
    // The convergence and success bytes count only as 1.
    run({{"byte 2 is not true", {1281, {}}, message("forge_result", {{"convergence", 2}, {"success", 2}}),
          [](const Outcome& out) {
              const ForgeResult r = resultOf(out);
              EXPECT_FALSE(r.convergence);
              EXPECT_FALSE(r.success);
          }}});
}

// Three things shape this message. Feature 93 decides whether the fixed values and fusion grades
// are kept, feature 119 adds the convergence parts, and client 1316 widens the two dust limits
// from 8 to 16 bits. The class prices come through in every combination tested.
TEST_F(ForgeMessagesTest, ForgeDataByFeaturesAndVersion)
{
    const json values = {{"dustPercent", 1},          {"dustToSliver", 2},          {"sliverToCore", 3},
                         {"dustPercentUpgrade", 4},   {"maxDustLevel", 300},        {"maxDustCap", 400},
                         {"normalDustFusion", 5},     {"convergenceDustFusion", 6}, {"normalDustTransfer", 7},
                         {"convergenceDustTransfer", 8}, {"fusionChanceBase", 9}, {"fusionChanceImproved", 10},
                         {"fusionReduceTierLoss", 11}};
    // The limits 300 and 400 do not fit in the 8 bits used at 1315, so this set lowers them to 30
    // and 40 and leaves the other values alone.
    const json small = [&] {
        json v = values;
        v["maxDustLevel"] = 30;
        v["maxDustCap"] = 40;
        return v;
    }();
    // The first price is 2^53 + 1, which a double cannot hold exactly, so a price that passed
    // through floating point would come back changed. Class 2 has no tiers, to show that an empty
    // list keeps its class.
    const json classes = {{{"classId", 1}, {"tiers", {{{"tier", 0}, {"price", 9007199254740993ull}}, {{"tier", 1}, {"price", 25}}}}},
                          {{"classId", 2}, {"tiers", json::array()}}};
    const json full = {{"classPrices", classes},
                       {"fusionGrades", {{{"tier", 1}, {"exaltedCores", 2}}, {{"tier", 2}, {"exaltedCores", 3}}}},
                       {"convergenceFusionPrices", {{{"tier", 3}, {"price", 1000}}}},
                       {"convergenceTransferPrices", {{{"tier", 4}, {"price", 2000}}, {{"tier", 5}, {"price", 3000}}}}};
    // The fields given are the same for each context, and the row's client and features decide
    // which of them count. That is why the row without 119 expects no convergence prices although
    // full lists them.
    const auto body = [&](const json& v) {
        json fields = full;
        fields["values"] = v;
        return message("forge_data", fields);
    };
    // A failed ASSERT returns from this lambda only, so the calling check carries on with its own
    // expectations. The size checks come first because the lines after them index into the
    // vectors.
    const auto checkClasses = [](const ForgeConfig& c) {
        ASSERT_EQ(c.classPrices.size(), 2u);
        EXPECT_EQ(c.classPrices[0].classId, 1);
        ASSERT_EQ(c.classPrices[0].tiers.size(), 2u);
        EXPECT_EQ(c.classPrices[0].tiers[0].price, 9007199254740993ull);
        EXPECT_EQ(c.classPrices[0].tiers[1].tier, 1);
        EXPECT_EQ(c.classPrices[0].tiers[1].price, 25u);
        EXPECT_EQ(c.classPrices[1].classId, 2);
        EXPECT_TRUE(c.classPrices[1].tiers.empty());
    };
    run({
        {"93 and 119 at 1316: everything, dust in 16 bits", {1316, {93, 119}}, body(values),
         [&](const Outcome& out) {
             const ForgeConfig c = configOf(out);
             checkClasses(c);
             EXPECT_TRUE(c.hasConvergence);
             ASSERT_EQ(c.fusionGrades.size(), 2u);
             EXPECT_EQ(c.fusionGrades[1].tier, 2);
             EXPECT_EQ(c.fusionGrades[1].exaltedCores, 3);
             ASSERT_EQ(c.convergenceFusionPrices.size(), 1u);
             EXPECT_EQ(c.convergenceFusionPrices[0].price, 1000u);
             ASSERT_EQ(c.convergenceTransferPrices.size(), 2u);
             EXPECT_EQ(c.convergenceTransferPrices[1].tier, 5);
             EXPECT_EQ(c.convergenceTransferPrices[1].price, 3000u);
             // The thirteen values sent all differ, so two fields swapped by the parser cannot
             // pass unnoticed. As one vector of int, a mismatch prints the complete set.
             const std::vector<int> got = {c.dustPercent,          c.dustToSliver,       c.sliverToCore,
                                           c.dustPercentUpgrade,   c.maxDustLevel,       c.maxDustCap,
                                           c.normalDustFusion,     c.convergenceDustFusion, c.normalDustTransfer,
                                           c.convergenceDustTransfer, c.fusionChanceBase, c.fusionChanceImproved,
                                           c.fusionReduceTierLoss};
             EXPECT_EQ(got, (std::vector<int>{1, 2, 3, 4, 300, 400, 5, 6, 7, 8, 9, 10, 11}));
         }},
        {"93 at 1315 without 119: dust in 8 bits, no convergence", {1315, {93}}, body(small),
         [&](const Outcome& out) {
             const ForgeConfig c = configOf(out);
             checkClasses(c);
             EXPECT_FALSE(c.hasConvergence);
             EXPECT_EQ(c.fusionGrades.size(), 2u);
             EXPECT_TRUE(c.convergenceFusionPrices.empty());
             EXPECT_TRUE(c.convergenceTransferPrices.empty());
             // The two convergence dust values must stay 0 here, although the fields name 6 and 8
             // for them. Neighbours reading 5, 7 and 11 show that the parser did not expect bytes
             // for them.
             const std::vector<int> got = {c.maxDustLevel, c.maxDustCap, c.normalDustFusion, c.convergenceDustFusion,
                                           c.normalDustTransfer, c.convergenceDustTransfer, c.fusionReduceTierLoss};
             EXPECT_EQ(got, (std::vector<int>{30, 40, 5, 0, 7, 0, 11}));
         }},
    });
    // Without 93 the fixed values are skipped: 15, 13 or 11 bytes (the
    // sentinel shows the parser took exactly those), all left 0.
    const std::vector<std::tuple<uint16_t, std::vector<int>, size_t>> skips = {
        {1316, {119}, 15}, {1316, {}, 13}, {1315, {119}, 13}, {1315, {}, 11}};
    // The sizes follow from the thirteen values. At 1315 without 119 the two convergence values
    // are absent, leaving 11 bytes. Feature 119 brings them back for 13, and client 1316 adds one
    // byte to each of the two dust limits, giving 13 without 119 and 15 with it.
    for (const auto& [client, features, skipped] : skips) {
        SCOPED_TRACE(fmt::format("{} with {} features", client, features.size()));
        run({{"skipped values", {client, features}, body(values), [&](const Outcome& out) {
                  const ForgeConfig c = configOf(out);
                  checkClasses(c);
                  EXPECT_TRUE(c.fusionGrades.empty());
                  EXPECT_EQ(c.dustPercent + c.maxDustLevel + c.maxDustCap + c.fusionReduceTierLoss, 0);
              }}});
        // With no fields given, the class list is empty and only its count is sent, so the size
        // depends on the skipped block alone. For 1316 with 119 that is 2 + 15 = 17 bytes.
        json bare = message("forge_data");
        bare["context"] = parserkit::contextJson({client, features});
        EXPECT_EQ(kit->encode({bare})[0].size(), 2 + skipped) << "opcode, class count, the skipped bytes";
    }
}

TEST_F(ForgeMessagesTest, OpenForgeHistoryAndClose)
{
    // Empty lists are placed inside filled ones: the second convergence fusion group has no items,
    // and the convergence transfer has receivers but no donors. Receivers are sent without a tier,
    // unlike donors, so their tier must read 0.
    const json open = {{"fusionItems", {{{"id", 3000}, {"tier", 1}, {"count", 2}, {"lead", 9}}}},
                       {"convergenceFusion", {{{{"id", 3001}, {"tier", 2}, {"count", 3}}, {{"id", 3002}, {"tier", 0}, {"count", 1}}},
                                              json::array()}},
                       {"transfers", {{{"donors", {{{"id", 3003}, {"tier", 4}, {"count", 1}}}},
                                       {"receivers", {{{"id", 3004}, {"count", 5}}, {{"id", 3005}, {"count", 6}}}}}}},
                       {"convergenceTransfers", {{{"donors", json::array()}, {"receivers", {{{"id", 3006}, {"count", 7}}}}}}},
                       {"dustLevel", 321}};
    run({
        {"open forge", {1281, {}}, message("open_forge", open),
         [](const Outcome& out) {
             const ForgeOpenData d = arg<ForgeOpenData>(onlyEvent(out, "onOpenForge"), 0);
             ASSERT_EQ(d.fusionItems.size(), 1u);
             EXPECT_EQ(d.fusionItems[0].id, 3000);
             EXPECT_EQ(d.fusionItems[0].tier, 1);
             EXPECT_EQ(d.fusionItems[0].count, 2);
             ASSERT_EQ(d.convergenceFusion.size(), 2u);
             ASSERT_EQ(d.convergenceFusion[0].size(), 2u);
             EXPECT_EQ(d.convergenceFusion[0][1].id, 3002);
             EXPECT_TRUE(d.convergenceFusion[1].empty());
             ASSERT_EQ(d.transfers.size(), 1u);
             ASSERT_EQ(d.transfers[0].receivers.size(), 2u);
             EXPECT_EQ(d.transfers[0].donors[0].tier, 4);
             EXPECT_EQ(d.transfers[0].receivers[1].id, 3005);
             EXPECT_EQ(d.transfers[0].receivers[1].tier, 0);
             EXPECT_EQ(d.transfers[0].receivers[1].count, 6);
             ASSERT_EQ(d.convergenceTransfers.size(), 1u);
             EXPECT_EQ(d.convergenceTransfers[0].receivers[0].count, 7);
             EXPECT_EQ(d.dustLevel, 321);
         }},
        {"history", {1281, {}},
         message("forge_history", {{"first", 2}, {"second", 9},
                                   {"entries", {{{"createdAt", 1700000000}, {"actionType", 1}, {"description", "fused"}, {"bonus", 3}},
                                                {{"createdAt", 5}, {"description", ""}}}}}),
         [](const Outcome& out) {
             const GameEventTap::Event& e = onlyEvent(out, "onBrowseForgeHistory");
             EXPECT_EQ(arg<uint16_t>(e, 0), 2);
             EXPECT_EQ(arg<uint16_t>(e, 1), 9);
             // The third argument repeats the number of entries, here 2, next to the list itself.
             EXPECT_EQ(arg<uint8_t>(e, 2), 2);
             const auto entries = arg<std::vector<ForgeHistoryEntry>>(e, 3);
             ASSERT_EQ(entries.size(), 2u);
             EXPECT_EQ(entries[0].createdAt, 1700000000u);
             EXPECT_EQ(entries[0].description, "fused");
             EXPECT_EQ(entries[0].bonus, 3);
             EXPECT_EQ(entries[1].createdAt, 5u);
         }},
        {"close", {1098, {}}, message("close_forge_window"),
         [](const Outcome& out) { EXPECT_TRUE(onlyEvent(out, "onCloseForgeCloseWindows").args.empty()); }},
    });
    // A count of 255 entries with a short body: the eof error, nothing raised.
    const std::vector<std::string> bodies = kit->encode({message("forge_history", {{"count", 255}})});
    // The count is read before the entries, so 255 promises far more data than the body holds. The
    // event must go out only once the complete list has been read; otherwise a handler would get a
    // partly filled history.
    const Outcome out = kit->feedBody(bodies[0], 0x88, noRecord(), false);
    EXPECT_TRUE(out.logged(Fw::LogError, "ProtocolGame parse message exception"));
    EXPECT_TRUE(out.events.empty());
}

TEST_F(ForgeMessagesTest, WeaponProficiency)
{
    // Makes the check for the rows that look only at the fourth argument. All of them expect 32,
    // the value for item 0, an empty market name, no market data and an id beyond the item types.
    const auto category = [](uint16_t want) {
        return [want](const Outcome& out) {
            const GameEventTap::Event& e = onlyEvent(out, "onWeaponProficiency");
            EXPECT_EQ(arg<uint16_t>(e, 3), want);
        };
    };
    // Flag 5 counts as true here, whereas a forge result byte of 2 counts as false. The two
    // messages read their booleans by different rules, so they cannot share one.
    run({
        {"experience with flag 5 is true", {1281, {}}, message("weapon_proficiency_experience", {{"id", 100}, {"value", 70000}, {"flag", 5}}),
         [](const Outcome& out) {
             const GameEventTap::Event& e = onlyEvent(out, "onWeaponProficiencyExperience");
             EXPECT_EQ(arg<uint16_t>(e, 0), 100);
             EXPECT_EQ(arg<uint32_t>(e, 1), 70000u);
             EXPECT_TRUE(arg<bool>(e, 2));
         }},
        {"flag 0 is false", {1281, {}}, message("weapon_proficiency_experience", {{"flag", 0}}),
         [](const Outcome& out) { EXPECT_FALSE(arg<bool>(onlyEvent(out, "onWeaponProficiencyExperience"), 2)); }},
        {"pairs in order, the market category of a named type", {1281, {}},
         message("weapon_proficiency", {{"itemId", 100}, {"value", 9}, {"pairs", {{1, 2}, {3, 4}}}}),
         [](const Outcome& out) {
             const GameEventTap::Event& e = onlyEvent(out, "onWeaponProficiency");
             EXPECT_EQ(arg<uint16_t>(e, 0), 100);
             EXPECT_EQ(arg<uint32_t>(e, 1), 9u);
             EXPECT_EQ((arg<std::vector<std::vector<uint8_t>>>(e, 2)), (std::vector<std::vector<uint8_t>>{{1, 2}, {3, 4}}));
             EXPECT_EQ(arg<uint16_t>(e, 3), 5);
         }},
        {"no pairs", {1281, {}}, message("weapon_proficiency", {{"itemId", 100}}),
         [](const Outcome& out) {
             EXPECT_TRUE((arg<std::vector<std::vector<uint8_t>>>(onlyEvent(out, "onWeaponProficiency"), 2)).empty());
         }},
        {"item 0", {1281, {}}, message("weapon_proficiency", {{"itemId", 0}}), category(32)},
        {"market data without a name", {1281, {}}, message("weapon_proficiency", {{"itemId", 101}}), category(32)},
        {"no market data", {1281, {}}, message("weapon_proficiency", {{"itemId", 102}}), category(32)},
        {"past the item types", {1281, {}}, message("weapon_proficiency", {{"itemId", 60000}}), category(32)},
    });
}

// Typed copy of the thirteen event arguments. The fields stand in argument order because wheelOf
// fills them by position, so a field moved or inserted here must be moved there too.
struct Wheel
{
    uint32_t playerId;
    uint8_t canView, changeState, vocation;
    uint16_t points, extraPoints;
    std::vector<uint16_t> slots;
    gameevents::WheelScrolls scrolls;
    std::vector<uint16_t> activeGems;
    std::vector<WheelGem> revealed;
    gameevents::WheelUpgrades basic, supreme;
    uint8_t earned;
};

Wheel wheelOf(const Outcome& out)
{
    // The rows read to their end check the outcome themselves.
    const GameEventTap::Event e = onlyEvent(out, "onDestinyWheel", false);
    // The size is checked before any argument is read by index. ASSERT cannot be used in a
    // function that returns a value, so the failure is recorded and a zeroed Wheel goes back,
    // letting the caller's expectations run on.
    if (e.args.size() != 13) {
        ADD_FAILURE() << "onDestinyWheel has " << e.args.size() << " arguments";
        return {};
    }
    // The empty form passes plain numbers for the four after canView.
    const auto number = [&e](size_t i) -> int {
        // The pointer form of any_cast matches the exact type and gives null for any other, with
        // no conversion between integer types. Each width the event may carry is therefore tried
        // in turn.
        if (const auto* v = std::any_cast<uint8_t>(&e.args[i]))
            return *v;
        if (const auto* v = std::any_cast<uint16_t>(&e.args[i]))
            return *v;
        // The value form throws std::bad_any_cast if the argument is not an int either, so an
        // unexpected type cannot turn into a number unnoticed.
        return std::any_cast<int>(e.args[i]);
    };
    // Brace initialization refuses to narrow an int, hence the explicit casts around number().
    return {arg<uint32_t>(e, 0),
            uint8_t(number(1)),
            uint8_t(number(2)),
            uint8_t(number(3)),
            uint16_t(number(4)),
            uint16_t(number(5)),
            arg<std::vector<uint16_t>>(e, 6),
            arg<gameevents::WheelScrolls>(e, 7),
            arg<std::vector<uint16_t>>(e, 8),
            arg<std::vector<WheelGem>>(e, 9),
            arg<gameevents::WheelUpgrades>(e, 10),
            arg<gameevents::WheelUpgrades>(e, 11),
            uint8_t(number(12))};
}

TEST_F(ForgeMessagesTest, WheelOfDestiny)
{
    // The slots hold 100 to 135, all different, so a slot that is lost, repeated or shifted
    // changes the comparison.
    std::vector<uint16_t> slots(36);
    for (size_t i = 0; i < slots.size(); ++i)
        slots[i] = uint16_t(100 + i);
    // The gem type sets how many bonus bytes are sent: type 0 only the lesser, type 1 also the
    // regular, type 2 also the supreme. Gem 2, of type 1, thus becomes {2, 0, 3, 1, 6, 7, 0}.
    // Locked and domain are left out where they should read 0.
    const json base = {{"playerId", 0x10000001}, {"canView", 1}, {"changeState", 2}, {"vocation", 4},
                       {"points", 500}, {"extraPoints", 7}, {"slots", slots},
                       {"activeGems", {3, 9}},
                       {"revealedGems", {{{"id", 1}, {"locked", 1}, {"domain", 2}, {"type", 0}, {"lesser", 5}, {"regular", 99}},
                                         {{"id", 2}, {"domain", 3}, {"type", 1}, {"lesser", 6}, {"regular", 7}},
                                         {{"id", 3}, {"type", 2}, {"lesser", 8}, {"regular", 9}, {"supreme", 10}}}},
                       {"basicUpgrades", {{1, 2}, {1, 3}, {4, 5}}},
                       {"supremeUpgrades", {{6, 7}}}};
    const auto with = [&](json extra) {
        json fields = base;
        fields.update(extra);
        return message("open_wheel_window", fields);
    };
    // Holds what must be the same in every row that opens the wheel, whatever the client. Scrolls
    // and the earned byte vary between versions, so the rows check those themselves.
    const auto common = [slots](const Wheel& w) {
        EXPECT_EQ(w.playerId, 0x10000001u);
        EXPECT_EQ(w.canView, 1);
        EXPECT_EQ(w.changeState, 2);
        EXPECT_EQ(w.vocation, 4);
        EXPECT_EQ(w.points, 500);
        EXPECT_EQ(w.extraPoints, 7);
        EXPECT_EQ(w.slots, slots);
        EXPECT_EQ(w.activeGems, (std::vector<uint16_t>{3, 9}));
        // Absent bonus bytes are 0: the peer's regular 99 of a type-0 gem is never sent.
        EXPECT_EQ(w.revealed, (std::vector<WheelGem>{{1, 1, 2, 0, 5, 0, 0}, {2, 0, 3, 1, 6, 7, 0}, {3, 0, 0, 2, 8, 9, 10}}));
        // Upgrades are keyed by id and the last value wins: {1, 2} followed by {1, 3} leaves 3 for
        // id 1.
        EXPECT_EQ(w.basic, (gameevents::WheelUpgrades{{1, 3}, {4, 5}}));
        EXPECT_EQ(w.supreme, (gameevents::WheelUpgrades{{6, 7}}));
    };
    using Scrolls = gameevents::WheelScrolls;
    run({
        {"canView 0 reads five bytes", {1281, {}}, message("open_wheel_window", {{"playerId", 77}, {"canView", 0}, {"changeState", 5}}),
         [](const Outcome& out) {
             // The message ends after the four-byte player id and the canView byte. The change
             // state 5 given to the peer must therefore not show up in the event.
             const Wheel w = wheelOf(out);
             EXPECT_EQ(w.playerId, 77u);
             // All six are unsigned, so the sum is 0 only if each of them is.
             EXPECT_EQ(w.canView + w.changeState + w.vocation + w.points + w.extraPoints + w.earned, 0);
             EXPECT_TRUE(w.slots.empty() && w.scrolls.empty() && w.activeGems.empty() && w.revealed.empty() &&
                         w.basic.empty() && w.supreme.empty());
         }},
        toEnd({"1499: scrolls without extra points", {1499, {}}, with({{"scrolls", {{10, nullptr}, {11, nullptr}}}}),
         [&](const Outcome& out) {
             const Wheel w = wheelOf(out);
             common(w);
             // At 1499 a scroll is just an id, so the value stored for it is 0. From the 1500 row
             // on, each id is followed by its extra points.
             EXPECT_EQ(w.scrolls, (Scrolls{{10, 0}, {11, 0}}));
             EXPECT_EQ(w.earned, 0);
         }}),
        toEnd({"1500: extra points; a repeated id keeps the second", {1500, {}}, with({{"scrolls", {{10, 4}, {11, 5}, {10, 6}}}}),
         [&](const Outcome& out) {
             const Wheel w = wheelOf(out);
             common(w);
             EXPECT_EQ(w.scrolls, (Scrolls{{10, 6}, {11, 5}}));
         }}),
        toEnd({"features 130 and 134, 1510 with its earned byte", {1510, {130, 134}},
         with({{"scrolls", {{12, 1}}}, {"monkQuest", 1}, {"earned", 42}}),
         [&](const Outcome& out) {
             // The earned byte is the last of the body. Cutting it off leaves a message that is
             // still valid, the case of the next row, so this row turns the cuts off.
             const Wheel w = wheelOf(out);
             common(w);
             EXPECT_EQ(w.scrolls, (Scrolls{{12, 1}}));
             EXPECT_EQ(w.earned, 42);
         }}, false),
        toEnd({"1510 with the earned byte left out", {1510, {}}, with(json::object()),
         [&](const Outcome& out) {
             // A missing earned byte is not an error at 1510: the rest of the wheel still arrives
             // and the value reads 0.
             common(wheelOf(out));
             EXPECT_EQ(wheelOf(out).earned, 0);
         }}, false),
        toEnd({"three bytes left at 1509: both warnings, consumed", {1509, {}}, with({{"trailing", "0aff01"}}),
         [&](const Outcome& out) {
             // The wheel is still raised in full when bytes remain. Client 1509 reads no earned
             // byte, so 0a is counted among the three leftovers and not taken as a value. The
             // warnings are compared whole, including the space after the last hex pair.
             common(wheelOf(out));
             EXPECT_EQ(out.lines(Fw::LogWarning),
                       (std::vector<std::string>{"[Wheel C++ Parse] Restaram 3 bytes após parseOpenWheelWindow (descartados).",
                                                 "[Wheel C++ Parse] Bytes extras (hex): 0a ff 01 "}));
         }}, false),
    });
}

} // namespace
