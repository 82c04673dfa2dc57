// The imbuing window's messages, encoded by the game peer from the message
// tables and fed whole to the real dispatcher: each window type before and
// from client 1510, the records and items its event carries, the unknown
// window type, an unresolved item, hostile counts and every cut.
#include "messagecases.h"

#include "game/events/gameevents.h"
#include "game/records/imbuement.h"
#include "world/things/item.h"

using namespace messagecases::names;

namespace {

// The ids follow the order of the descriptions given to the kit in SetUp, counted from 100: the
// first has a classification, the second nothing, the third is stackable. 5000 lies beyond them.
constexpr uint16_t Armor = 100; // has a classification
constexpr uint16_t Ring = 101;
constexpr uint16_t Dust = 102; // stackable
constexpr uint16_t Unresolved = 5000;

using IdCount = std::pair<int, int>;
using Slots = std::unordered_map<int, gameevents::ImbuementSlotEntry>;

// Turns items into plain pairs so that a whole list compares in one check. Every pointer must be
// set, as it is used without a test.
std::vector<IdCount> idCounts(const std::vector<ItemPtr>& items)
{
    std::vector<IdCount> out;
    for (const ItemPtr& item : items)
        out.emplace_back(item->getId(), item->getCountOrSubType());
    return out;
}

// One imbuement as text: every field the record holds, the sources as id x count.
std::string text(const Imbuement& i)
{
    std::string sources;
    // A source without an item prints as "[-1x-1 ...]" instead of failing, so a missing item shows
    // up in the comparison. With no sources the text keeps two spaces before "cost".
    for (const ImbuementSource& s : i.sources)
        sources += fmt::format("[{}x{} {}]", s.item ? s.item->getId() : -1, s.item ? s.item->getCountOrSubType() : -1,
                               s.description);
    return fmt::format("{} {} '{}' {} img{} {}s premium={} {} cost{} rate{} protect{} tier{}", i.id, i.name,
                       i.description, i.group, i.imageId, i.duration, i.premiumOnly, sources, i.cost, i.successRate,
                       i.protectionCost, i.tier);
}

std::vector<std::string> texts(const std::vector<Imbuement>& list)
{
    std::vector<std::string> out;
    for (const Imbuement& i : list)
        out.push_back(text(i));
    return out;
}

// Fills each field, and some values are there to be dropped: tier is not read before 1510, while
// group, premiumOnly, successRate and protectionCost are not read from 1510 on.
const json Vampirism = {{"id", 70000},
                        {"name", "Vampirism"},
                        {"description", "drains life"},
                        {"group", "Skill"},
                        {"tier", 1},
                        {"imageId", 12},
                        {"duration", 72000},
                        {"premiumOnly", true},
                        {"sources", {{{"item", Dust}, {"description", "teeth"}, {"count", 25}},
                                     {{"item", Ring}, {"description", "a ring"}, {"count", 1}}}},
                        {"cost", 5000},
                        {"successRate", 50},
                        {"protectionCost", 9999}};
// Leaves out the description, duration, premium flag and sources, so the expected texts also show
// what an absent field becomes: empty, 0, false and no entries.
const json Void = {{"id", 2}, {"name", "Void"}, {"group", "Mana"}, {"tier", 5}, {"imageId", 3}, {"cost", 1}};

// Pairs an encoder with the real parser: encode builds a body for a client version, and feed sets
// the game to that version and parses the body. The two versions must match, because the layout
// changes at 1510.
class ImbuementMessagesTest : public GameTest
{
protected:
    void SetUp() override
    {
        // Three things are described, which become Armor, Ring and Dust in that order. The 1510
        // here is a start value; the tests set their own version before they feed a message.
        kit = std::make_unique<Kit>(Context{1510, {}, 10},
                                    parserkit::thingsDescription({{{"classification", 2}},
                                                                  json::object(),
                                                                  {{"attrs", {{"stackable"}}}}}));
    }
    void TearDown() override
    {
        // The kit goes before the base class ends the run and resets the version and features.
        kit.reset();
        GameTest::TearDown();
    }
    std::string encode(uint16_t client, const json& fields)
    {
        // Passed on by address, so it has to live until encode returns. One message goes in, and
        // its body is the first result.
        const Context context{client, {}};
        return kit->encode({message("imbuement_window", fields, &context)})[0];
    }
    Outcome feed(uint16_t client, const json& fields)
    {
        const std::string body = encode(client, fields);
        // Set after encoding and just before parsing, so that the parser sees this message's
        // version whatever an earlier feed left.
        Kit::apply({client, {}});
        // The first byte of the body is the opcode. The cast matters where char is signed: 0xEC
        // would otherwise be a negative number.
        return kit->feedBody(body, uint8_t(body[0]), messagecases::noRecord());
    }
    std::unique_ptr<Kit> kit;
};

TEST_F(ImbuementMessagesTest, ItemWindowBefore1510)
{
    // The first slot is empty and the second is filled, so the event must use key 1, not 0. The
    // value 4000000000 is above the signed 32-bit range and would show a wrong sign.
    const json window = {{"item", Ring},
                         {"tier", 3},
                         {"slots", {nullptr, {{"imbuement", Vampirism}, {"values", {7, 4000000000u}}}}},
                         {"imbuements", {Vampirism, Void}},
                         {"items", {{{"item", Dust}, {"count", 3}}, {{"item", Ring}, {"count", 1}}}}};
    // Ends in tier0 although Vampirism has tier 1, since no tier is read for an imbuement before
    // 1510. The group is the text "Skill" from the message.
    const std::string vampirism =
        "70000 Vampirism 'drains life' Skill img12 72000s premium=true [102x25 teeth][101x1 a ring] cost5000 rate50 "
        "protect9999 tier0";
    const std::string voidText = "2 Void '' Mana img3 0s premium=false  cost1 rate0 protect0 tier0";
    struct Row
    {
        const char* name;
        uint16_t item;
        int tier;
    };
    // The fields carry tier 3 in all three rows; whether it reaches the event depends on the
    // item's classification. A parser that disagreed with the encoder on this would misread all
    // that follows.
    const Row rows[] = {
        {"an item without a classification reads no tier", Ring, 0},
        {"an item with one reads its tier", Armor, 3},
        {"an unresolved item reads no tier", Unresolved, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        json fields = window;
        fields["item"] = row.item;
        // A window type in the fields is not sent before 1510.
        fields["windowType"] = 2;
        // 1509 is the last client version with the old layout.
        const auto args = messagecases::onlyEvent(feed(1509, fields), "onImbuementItem");
        EXPECT_EQ(messagecases::arg<uint16_t>(args, 0), row.item);
        EXPECT_EQ(messagecases::arg<uint8_t>(args, 1), row.tier);
        // The number of slots, empty ones included, whereas the map in the next argument has the
        // filled ones alone: 2 here against a map of size 1.
        EXPECT_EQ(messagecases::arg<uint8_t>(args, 2), 2);
        const Slots slots = messagecases::arg<Slots>(args, 3);
        ASSERT_EQ(slots.size(), 1u);
        ASSERT_TRUE(slots.count(1)) << "only the occupied slot has a key";
        // An entry is the imbuement followed by its two values, in the order of "values" in the
        // fields.
        const auto& [imbuement, first, second] = slots.at(1);
        EXPECT_EQ(text(imbuement), vampirism);
        EXPECT_EQ(first, 7u);
        EXPECT_EQ(second, 4000000000u);
        EXPECT_EQ(texts(messagecases::arg<std::vector<Imbuement>>(args, 4)),
                  (std::vector<std::string>{vampirism, voidText}));
        EXPECT_EQ(idCounts(messagecases::arg<std::vector<ItemPtr>>(args, 5)),
                  (std::vector<IdCount>{{Dust, 3}, {Ring, 1}}));
    }
}

TEST_F(ImbuementMessagesTest, ItemWindowFrom1510TakesTheGroupFromTheTier)
{
    std::vector<json> tiered;
    // Runs over both sides of the last named group: 0, 1 and 2 have a name, and 3, 5 and 255 must
    // all end as "Unknown" without reading outside the names.
    for (const int tier : {0, 1, 2, 3, 5, 255}) {
        json imbuement = Void;
        imbuement["tier"] = tier;
        imbuement["premiumOnly"] = true; // no field from 1510
        // Must not show in the result: from 1510 the record reports a rate of 100 whatever the
        // fields say.
        imbuement["successRate"] = 20;
        tiered.push_back(imbuement);
    }
    // The same fields with tier 4 go to both items: Armor reports 4, and Ring, which has no
    // classification, reports 0.
    for (const auto& [item, tier] : {std::pair{Armor, 4}, {Ring, 0}}) {
        SCOPED_TRACE(item);
        // Three slots of different kinds: filled, empty, and one with marker 2. The event counts
        // all three but makes an entry for the first alone.
        const json fields = {{"windowType", 1},
                             {"first", 9},
                             {"item", item},
                             {"tier", 4},
                             {"slots", {{{"imbuement", Vampirism}, {"values", {1, 2}}}, nullptr, {{"marker", 2}}}},
                             {"imbuements", tiered}};
        const auto args = messagecases::onlyEvent(feed(1510, fields), "onImbuementItem");
        EXPECT_EQ(messagecases::arg<uint16_t>(args, 0), item);
        EXPECT_EQ(messagecases::arg<uint8_t>(args, 1), tier);
        EXPECT_EQ(messagecases::arg<uint8_t>(args, 2), 3);
        const Slots slots = messagecases::arg<Slots>(args, 3);
        ASSERT_EQ(slots.size(), 1u);
        ASSERT_TRUE(slots.count(0));
        // Vampirism's tier 1 gives "Intricate" in place of the "Skill" in its fields, and premium,
        // rate and protection cost hold fixed values instead of those in the JSON.
        EXPECT_EQ(text(std::get<0>(slots.at(0))),
                  "70000 Vampirism 'drains life' Intricate img12 72000s premium=false [102x25 teeth][101x1 a ring] "
                  "cost5000 rate100 protect0 tier1");
        // Copied out of the event so that each entry can be cut down to the four values that the
        // tier or the version decides.
        const std::vector<Imbuement> list = messagecases::arg<std::vector<Imbuement>>(args, 4);
        std::vector<std::string> groups;
        for (const Imbuement& i : list)
            groups.push_back(fmt::format("{} {} {} {}", int(i.tier), i.group, i.premiumOnly, i.successRate));
        EXPECT_EQ(groups, (std::vector<std::string>{"0 Basic false 100", "1 Intricate false 100",
                                                    "2 Powerful false 100", "3 Unknown false 100",
                                                    "5 Unknown false 100", "255 Unknown false 100"}));
        // No "items" were given, so the list has to arrive empty and not be absent.
        EXPECT_TRUE(messagecases::arg<std::vector<ItemPtr>>(args, 5).empty());
    }
}

TEST_F(ImbuementMessagesTest, OpenAndScrollWindows)
{
    auto args = messagecases::onlyEvent(
        feed(1510, {{"windowType", 0}, {"first", 1}, {"item", 3031}, {"value", 4294967295u}}), "onOpenImbuementWindow");
    EXPECT_EQ(messagecases::arg<uint16_t>(args, 0), 3031);
    // The largest 32-bit value must come through unchanged, which a signed or narrower read would
    // not give.
    EXPECT_EQ(messagecases::arg<uint32_t>(args, 1), 4294967295u);

    args = messagecases::onlyEvent(feed(1510, {{"windowType", 2},
                                               {"bytes_", {1, 2, 3}},
                                               {"imbuements", {Void}},
                                               {"items", {{{"item", Dust}, {"count", 500}}}}}),
                                   "onImbuementScroll");
    // Void's "Mana" is replaced by "Unknown", because its tier 5 lies past the named groups.
    EXPECT_EQ(texts(messagecases::arg<std::vector<Imbuement>>(args, 0)),
              std::vector<std::string>{"2 Void '' Unknown img3 0s premium=false  cost1 rate100 protect0 tier5"});
    // 500 does not fit in one byte, so this also checks that the count is read wider than that.
    EXPECT_EQ(idCounts(messagecases::arg<std::vector<ItemPtr>>(args, 1)), (std::vector<IdCount>{{Dust, 500}}));

    // With no lists in the fields the event is still raised, with two empty lists.
    args = messagecases::onlyEvent(feed(1510, {{"windowType", 2}}), "onImbuementScroll");
    EXPECT_TRUE(messagecases::arg<std::vector<Imbuement>>(args, 0).empty());
    EXPECT_TRUE(messagecases::arg<std::vector<ItemPtr>>(args, 1).empty());

    // The body is written by hand, so the version that feed would set has to be set here. The
    // opcode is the whole message, and the event carries no arguments.
    Kit::apply({1510, {}});
    const Outcome closed = kit->feedBody("\xEC", 0xEC, messagecases::noRecord());
    EXPECT_TRUE(messagecases::onlyEvent(closed, "onCloseImbuementWindow").args.empty());
}

TEST_F(ImbuementMessagesTest, AnUnknownWindowTypeDropsTheRest)
{
    // 0, 1 and 2 are the known types, so 3 is the first unknown one and 255 the last that fits a
    // byte.
    for (const int type : {3, 4, 255}) {
        SCOPED_TRACE(type);
        // What follows would read as opcodes: a close window and a ping.
        const Outcome out = feed(1510, {{"windowType", type}, {"rest", "ec1d"}});
        EXPECT_FALSE(out.readPastEnd);
        EXPECT_FALSE(out.logged(Fw::LogError, "ProtocolGame parse message exception"));
        EXPECT_EQ(out.lines(Fw::LogWarning),
                  std::vector<std::string>{fmt::format("ProtocolGame::parseImbuementWindow: unexpected windowType {}",
                                                       type)})
            << "the sentinel goes with the rest";
        // An empty list shows that neither byte of "ec1d" was run as an opcode.
        EXPECT_EQ(messagecases::eventTexts(out.events), std::vector<std::string>{});
    }
}

TEST_F(ImbuementMessagesTest, AnUnresolvedItemFrom1510Throws)
{
    // The same item is accepted at 1509, where it reads no tier; from 1510 the parser gives up and
    // no event is raised.
    const Outcome out = feed(1510, {{"windowType", 1}, {"item", Unresolved}, {"imbuements", {Void}}});
    EXPECT_FALSE(out.passed);
    EXPECT_TRUE(out.events.empty());
    ASSERT_FALSE(out.lines(Fw::LogError).empty());
    // The parse error is the last error line, after the item's own error checked below. The
    // opening "): " and the closing line break tie the match to the end of that line.
    EXPECT_NE(out.lines(Fw::LogError).back().find(
                  "): ProtocolGame::parseImbuementWindow: unable to resolve thing type for item id 5000\n"),
              std::string::npos)
        << out.lines(Fw::LogError).back();
    EXPECT_TRUE(out.logged(Fw::LogError, "Invalid thing type client id 5000 in category 0"));
}

TEST_F(ImbuementMessagesTest, HostileCountsEndAtTheMessage)
{
    struct Row
    {
        const char* name;
        uint16_t client;
        json fields;
    };
    // Each count claims 4294967295 items while the message holds one or none. The parser has to
    // stop at the missing bytes; a loop or an allocation sized by the count would hang or run out
    // of memory.
    const Row rows[] = {
        {"item window's item list", 1510, {{"windowType", 1}, {"item", Ring}, {"itemCount", 4294967295u}}},
        {"scroll window's item list", 1510, {{"windowType", 2}, {"itemCount", 4294967295u}, {"items", {{{"item", Dust}}}}}},
        {"before 1510", 1509, {{"item", Ring}, {"itemCount", 4294967295u}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Encodes and sets the version by hand because feedBody takes one more argument here than
        // feed passes on.
        const std::string body = encode(row.client, row.fields);
        Kit::apply({row.client, {}});
        const Outcome out = kit->feedBody(body, uint8_t(body[0]), messagecases::noRecord(), false);
        EXPECT_FALSE(out.readPastEnd);
        EXPECT_TRUE(out.events.empty());
        ASSERT_FALSE(out.lines(Fw::LogError).empty());
        // The failure has to be the ordinary end-of-message error, raised by the read that found
        // no bytes.
        EXPECT_NE(out.lines(Fw::LogError).back().find("): InputMessage eof reached\n"), std::string::npos)
            << out.lines(Fw::LogError).back();
    }
}

TEST_F(ImbuementMessagesTest, EveryCutFailsShortAndRaisesNothing)
{
    // One empty and one filled slot, so the cuts fall inside a slot's imbuement and its values as
    // well as between slots.
    const json slots = {nullptr, {{"imbuement", Vampirism}, {"values", {1, 2}}}};
    const json items = {{{"item", Dust}, {"count", 2}}};
    struct Row
    {
        uint16_t client;
        json fields;
    };
    // Covers the three window types of 1510 and the single one before it. Armor is used where an
    // item's tier can be sent, so that a cut can fall there too.
    const Row rows[] = {
        {1510, {{"windowType", 0}, {"item", 3031}, {"value", 5}}},
        {1510, {{"windowType", 1}, {"item", Armor}, {"slots", slots}, {"imbuements", {Void}}, {"items", items}}},
        {1509, {{"item", Armor}, {"slots", slots}, {"imbuements", {Vampirism}}, {"items", items}}},
        {1510, {{"windowType", 2}, {"imbuements", {Vampirism}}, {"items", items}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.fields.dump());
        // Encoded for the same client version that the context names, so a cut fails for its
        // length and not for a wrong layout.
        messagecases::expectEveryCutShort(*kit, {row.client, {}}, encode(row.client, row.fields));
    }
}

} // namespace
