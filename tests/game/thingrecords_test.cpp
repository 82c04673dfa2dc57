// Item, thing, reference and tile records, encoded by our game peer from the
// message tables and read by the real message parser: each takes exactly the
// peer's bytes and gives its row's objects.
#include <fmt/format.h>

#include "parserkit.h"

#include "world/creatures/creature.h"
#include "world/creatures/localplayer.h"

#include "game/game.h"
#include "lua/luainterface.h"
#include "world/attached/attachedeffect.h"
#include "world/things/item.h"
#include "world/map/map.h"
#include "world/tiles/tile.h"

using namespace gametest;
using nlohmann::json;
using parserkit::Context;
using parserkit::Kit;

namespace {

// Item types 100 on, by what their records carry.
enum ItemId : uint16_t {
    // Type ids follow the order of the records in assets(), counted on from 100: Stackable is 101
    // with the second record, Everything 114 with the fifteenth. A type added here needs its
    // record at the same place there, or the ids after it point at the wrong attributes.
    Plain = 100,
    Stackable,
    StackCharge, // stackable and chargeable: one count
    Fluid,
    Splash,
    Animated,
    Box,
    Podium,
    Tiered,
    ClockExpire,
    Expire,
    ExpireStop,
    WearOut,
    DecoKit,
    Everything,
    // Has to stand after the last type: 114 - 100 + 1 = 15. Plain + ItemCount is then 115, the
    // first id without a type, which InvalidThingsThrow uses.
    ItemCount = Everything - Plain + 1
};

// An animation group is written for more than one phase and a classification for a value other
// than 0, so itemType({}) is a record with an empty attribute list and nothing else.
json itemType(std::vector<std::string> attrs, int phases = 1, int classification = 0)
{
    json record = json::object();
    json list = json::array();
    for (const std::string& a : attrs)
        list.push_back(json::array({a}));
    record["attrs"] = list;
    if (phases > 1)
        record["groups"] = json::array({{{"phases", phases}}});
    if (classification)
        record["classification"] = classification;
    return record;
}

// One record for each ItemId, in the same order. The last joins six attributes that other types
// carry singly, with two phases and classification 3, for the row that reads every field in table
// order.
json assets()
{
    return parserkit::thingsDescription({
        itemType({}),
        itemType({"stackable"}),
        itemType({"stackable", "chargeable"}),
        itemType({"fluidContainer"}),
        itemType({"splash"}),
        itemType({}, 2),
        itemType({"container"}),
        itemType({"podium"}),
        itemType({}, 1, 1),
        itemType({"clockExpire"}),
        itemType({"expire"}),
        itemType({"expireStop"}),
        itemType({"wearOut"}),
        itemType({"decoKit"}),
        itemType({"stackable", "container", "podium", "expire", "wearOut", "decoKit"}, 2, 3),
    });
}

class ThingRecordsTest : public GameTest
{
protected:
    // Starts on client 1098 without features and with a max-things of 10. Tests whose rows have
    // contexts replace it through Kit::apply; the invalid-record and reference tests run on it as
    // it is.
    void SetUp() override
    {
        kit = std::make_unique<Kit>(Context{1098, {}, 10}, assets());
    }
    // The kit goes while the game fixture is still up; the base teardown runs last.
    void TearDown() override
    {
        kit.reset();
        GameTest::TearDown();
    }
    std::unique_ptr<Kit> kit;
};

// Takes the fields by value and adds the record kind and the id, so a caller names just what
// follows the id, such as a count of 200 for Stackable.
json item(uint16_t id, json fields = json::object())
{
    fields["record"] = "item";
    fields["item"] = id;
    return fields;
}

// Filled by position: members left off at the end of a row keep their defaults, so a row that
// stops after the record expects 0 and empty throughout. To reach a later member the ones before
// it have to be spelled out, as in 0, 5 for count 0 and tier 5.
struct ItemRow
{
    const char* name;
    Context context;
    json record;
    // What the item holds afterwards.
    int count = 0;
    int tier = 0;
    uint32_t charges = 0;
    uint32_t duration = 0;
    std::string tooltip;
    // When this is not 0, the test takes the first attached effect to be the permanent effect 252.
    size_t effects = 0;
};

// Fields are shown from both sides: rows where version, feature and type attribute call for them,
// and rows where one of these is lacking. The lacking rows matter as much, since a parser that
// reads a byte too many there does not match the length of the body.
TEST_F(ThingRecordsTest, EachItemFieldOnAndOffAtItsBoundary)
{
    // Version limits are tried on both sides: the mark byte at 1280 and 1281, container kinds 9
    // and 11 at 1331 and 1332. Kind 9 grows there from one value to two, and kind 11 from two to
    // three.
    const std::vector<ItemRow> rows = {
        {"a plain item is its id", {1098, {}}, item(Plain)},
        {"the mark byte before 1281 with feature 41", {1280, {41}}, item(Plain, {{"mark", 9}})},
        {"no mark byte from 1281", {1281, {41}}, item(Plain)},
        {"no mark byte without feature 41", {1280, {}}, item(Plain)},
        {"a stackable count as u8", {1098, {}}, item(Stackable, {{"count", 200}}), 200},
        {"a stackable count as u16 with feature 104", {1098, {104}}, item(Stackable, {{"count", 1000}}), 1000},
        {"stackable and chargeable read one count", {1098, {}}, item(StackCharge, {{"count", 7}}), 7},
        {"a fluid's sub type", {1098, {}}, item(Fluid, {{"count", 3}}), 3},
        {"a splash's sub type", {1098, {}}, item(Splash, {{"count", 4}}), 4},
        {"no count for a plain type", {1098, {104}}, item(Plain)},
        {"an animation phase with feature 15", {1098, {15}}, item(Animated, {{"phase", 1}})},
        {"no phase without feature 15", {1098, {}}, item(Animated)},
        {"no phase for one phase", {1098, {15}}, item(Plain)},
        {"container flags 83 and 84 with values", {1098, {83, 84}},
         item(Box, {{"container", {{"quickLoot", 77}, {"obtain", 88}}}})},
        {"container flags 83 and 84 at 0", {1098, {83, 84}}, item(Box)},
        {"container flag 84 alone", {1098, {84}}, item(Box, {{"container", {{"obtain", 5}}}})},
        {"container kind 1", {1098, {106}}, item(Box, {{"container", {{"kind", 1}, {"values", {9}}}}})},
        {"container kind 2", {1098, {106}}, item(Box, {{"container", {{"kind", 2}, {"values", {9}}}}})},
        {"container kind 8", {1098, {106}}, item(Box, {{"container", {{"kind", 8}, {"values", {9}}}}})},
        {"container kind 3", {1098, {106}}, item(Box, {{"container", {{"kind", 3}, {"values", {9, 10}}}}})},
        {"container kind 9 at 1331", {1331, {106}}, item(Box, {{"container", {{"kind", 9}, {"values", {9}}}}})},
        {"container kind 9 at 1332", {1332, {106}}, item(Box, {{"container", {{"kind", 9}, {"values", {9, 10}}}}})},
        {"container kind 11 at 1331", {1331, {106}}, item(Box, {{"container", {{"kind", 11}, {"values", {9, 10}}}}})},
        {"container kind 11 at 1332", {1332, {106}},
         item(Box, {{"container", {{"kind", 11}, {"values", {9, 10, 11}}}}})},
        {"container kind 0, 5, 7, 10, 12 and 255 carry nothing", {1098, {106}},
         item(Box, {{"container", {{"kind", 255}}}})},
        {"container kind 10", {1098, {106}}, item(Box, {{"container", {{"kind", 10}}}})},
        {"container kind 4 gets the permanent effect 252", {1098, {106}}, item(Box, {{"container", {{"kind", 4}}}}),
         0, 0, 0, 0, "", 1},
        {"kind 106 wins over the flags", {1098, {83, 84, 106}}, item(Box, {{"container", {{"kind", 2}, {"values", {1}}}}})},
        {"a podium with a look type", {1098, {85}},
         item(Podium, {{"podium", {{"type", 5}, {"head", 1}, {"addons", 3}, {"mount", 0}}}})},
        {"a podium with look type 0 and feature 89 reads the item look", {1098, {85, 89}},
         item(Podium, {{"podium", {{"type", 0}, {"itemLook", 101}, {"mount", 7}}}})},
        {"a podium with look type 0 without feature 89", {1098, {85}},
         item(Podium, {{"podium", {{"type", 0}, {"mount", 7}, {"mountColours", {1, 2, 3, 4}}}}})},
        {"no podium look without feature 85", {1098, {89}}, item(Podium)},
        {"a tier with feature 86 and a classification", {1098, {86}}, item(Tiered, {{"tier", 5}}), 0, 5},
        {"no tier without a classification", {1098, {86}}, item(Plain)},
        {"no tier without feature 86", {1098, {}}, item(Tiered)},
        {"a clock-expire duration", {1098, {88}}, item(ClockExpire, {{"duration", 3600}, {"durationByte", 1}}), 0, 0,
         0, 3600},
        {"an expire duration", {1098, {88}}, item(Expire, {{"duration", 70}}), 0, 0, 0, 70},
        {"an expire-stop duration", {1098, {88}}, item(ExpireStop, {{"duration", 0xFFFFFFFF}}), 0, 0, 0, 0xFFFFFFFF},
        {"no duration without feature 88", {1098, {}}, item(Expire)},
        {"wear-out charges", {1098, {87}}, item(WearOut, {{"charges", 123456}, {"chargesByte", 2}}), 0, 0, 123456},
        {"no charges without feature 87", {1098, {88}}, item(WearOut)},
        {"a deco kit's u16 with feature 112", {1098, {112}}, item(DecoKit, {{"deco", 4000}})},
        {"no deco u16 without feature 112", {1098, {}}, item(DecoKit)},
        {"an unknown shader name leaves none", {1098, {101}}, item(Plain, {{"shader", "nope"}})},
        {"a tooltip with feature 117", {1098, {117}}, item(Plain, {{"tooltip", "sharp"}}), 0, 0, 0, 0, "sharp"},
        {"every field in table order", {1280, {15, 41, 83, 84, 85, 86, 87, 88, 89, 101, 104, 112, 117}},
         item(Everything, {{"mark", 1}, {"count", 300}, {"phase", 1}, {"container", {{"quickLoot", 2}}},
                           {"podium", {{"type", 0}, {"itemLook", 100}}}, {"tier", 2}, {"duration", 9},
                           {"charges", 8}, {"deco", 3}, {"shader", ""}, {"tooltip", "all"}}),
         300, 2, 8, 9, "all"},
    };
    // Encoded in one go before anything is read; bodies[i] belongs to rows[i].
    const auto bodies = kit->encodeRows(rows);
    for (size_t i = 0; i < rows.size(); ++i) {
        const ItemRow& row = rows[i];
        SCOPED_TRACE(row.name);
        // The parser reads by the version and features set in the game, so the row's context has
        // to be in place before the feed. Without this call the record would be read under the
        // former row's features.
        Kit::apply(row.context);
        const parserkit::Outcome out = kit->feed(bodies[i], Kit::decoder("item"));
        // An ASSERT in this loop leaves the whole test, and the rows after it are not tried; a
        // failed EXPECT lets the row and the loop go on.
        ASSERT_TRUE(out.passed) << out.why;
        // Null when the parser gave something other than an item; the ASSERT below keeps the
        // getters off a null pointer.
        const auto got = std::dynamic_pointer_cast<Item>(out.thing);
        ASSERT_TRUE(got);
        EXPECT_EQ(got->getId(), row.record["item"].get<uint32_t>());
        // One getter answers for stack counts and for the sub types of fluids and splashes, so the
        // row's count stands for both: 200 for a stack, 3 for the fluid.
        EXPECT_EQ(got->getCountOrSubType(), row.count);
        EXPECT_EQ(got->getTier(), row.tier);
        EXPECT_EQ(got->getCharges(), row.charges);
        EXPECT_EQ(got->getDurationTime(), row.duration);
        EXPECT_EQ(got->getTooltip(), row.tooltip);
        // Holds for the rows that send a shader too: neither "nope" nor the empty name leaves an
        // id other than 0.
        EXPECT_EQ(got->getShaderId(), 0);
        // Fatal on a wrong number, because the block below takes element 0 when the row expects an
        // effect.
        ASSERT_EQ(got->getAttachedEffects().size(), row.effects);
        if (row.effects) {
            const AttachedEffectPtr& effect = got->getAttachedEffects()[0];
            EXPECT_EQ(effect->getThingId(), 252);
            EXPECT_EQ(effect->getThingCategory(), ThingCategoryEffect);
            EXPECT_TRUE(effect->isPermanent());
            for (int d = 0; d < 8; ++d)
                EXPECT_TRUE(effect->isOnTop(Plx::Direction(d))) << d;
        }
        // The streamed front() is evaluated when the check fails, that is, when the list has a
        // line; on an empty list it is not reached.
        EXPECT_TRUE(out.lines(Fw::LogError).empty()) << out.lines(Fw::LogError).front();

        // Every cut of the record ends in the short-message error, and the
        // parser never reads past the cut.
        EXPECT_EQ(kit->cutFailures(bodies[i], Kit::decoder("item")), std::vector<std::string>{});
    }
}

TEST_F(ThingRecordsTest, KindFourWithoutTheEffectTypeAttachesNothing)
{
    // Effect types 1 to 100 only.
    kit.reset();
    // The reset above lets the first kit go before this one is built. Assignment alone would build
    // the new kit beside the old one and destroy the old one last.
    kit = std::make_unique<Kit>(Context{1098, {106}, 10},
                                parserkit::thingsDescription({itemType({}), itemType({"container"})}, 20, 100));
    // Box is 106 in the shared assets and has no type here: this description has two item types,
    // so the container is 101.
    const uint16_t box = Plain + 1; // the second type of these assets
    const auto bodies = kit->encode({item(box, {{"container", {{"kind", 4}}}})});
    const parserkit::Outcome out = kit->feed(bodies[0], Kit::decoder("item"));
    ASSERT_TRUE(out.passed) << out.why;
    ASSERT_TRUE(out.thing);
    // The failed lookup of effect 252 costs the effect and a line in the log, while the item
    // itself is read and returned.
    EXPECT_FALSE(out.thing->hasAttachedEffects());
    EXPECT_TRUE(out.logged(Fw::LogError, "AttachedEffectManager::getInstance(252, 2)"))
        << fmt::format("{}", fmt::join(out.lines(Fw::LogError), " | "));
}

TEST_F(ThingRecordsTest, InvalidThingsThrow)
{
    struct Row
    {
        const char* name;
        json record;
        // Names the reader the body is handed to. An item record can go through "thing" or
        // straight into "item", and both routes end in the same getItem error.
        const char* decoder;
        std::string error;
    };
    // 115 is one past the last type and 65535 the largest u16. An id of 0 has two rows because two
    // functions refuse it: getThing when the value comes in as a thing, getItem when it is read as
    // an item at once.
    const std::vector<Row> rows = {
        {"a thing value of 0", {{"record", "thing"}, {"raw", "0000"}}, "thing", "ProtocolGame::getThing: invalid thing id"},
        {"an item id at the item count", item(Plain + ItemCount), "thing",
         fmt::format("ProtocolGame::getItem: unable to create item with invalid id {}", Plain + ItemCount)},
        {"an item id of 65535", item(0xFFFF), "item", "ProtocolGame::getItem: unable to create item with invalid id 65535"},
        {"an item record read with id 0", item(0), "item", "ProtocolGame::getItem: unable to create item with invalid id 0"},
        {"a creature kind outside the three", {{"record", "thing"}, {"raw", "6400"}}, "creature",
         "ProtocolGame::getCreature: invalid creature opcode"},
    };
    std::vector<json> records;
    for (const Row& row : rows)
        records.push_back(row.record);
    const auto bodies = kit->encode(records);
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].name);
        const parserkit::Outcome out = kit->feed(bodies[i], Kit::decoder(rows[i].decoder));
        EXPECT_FALSE(out.passed);
        ASSERT_FALSE(out.lines(Fw::LogError).empty());
        // The last error line is the one compared; the ASSERT above makes sure there is one.
        const std::string line = out.lines(Fw::LogError).back();
        // The text is pinned between "): " and the line end, so an id cannot pass as the start of
        // a longer one, as "invalid id 6" would inside "invalid id 65535".
        EXPECT_NE(line.find("): " + rows[i].error + "\n"), std::string::npos) << line;
    }
}

TEST_F(ThingRecordsTest, PositionsAndReferences)
{
    const Position at(100, 200, 7);
    // The one thing on its tile, so stack 0 finds it and stack 3 finds nothing.
    const ItemPtr stone = Item::create(Plain);
    g_map.addThing(stone, at, 0);
    auto rat = std::make_shared<Monster>();
    // The next id, 0x40000011, stays unknown; the expected error prints it in decimal, 1073741841.
    rat->setId(0x40000010);
    g_map.addCreature(rat);

    struct Row
    {
        const char* name;
        json record;
        ThingPtr thing;
        std::string error;
    };
    // The last row has the x just below 65535: it must still be taken for a position, not for a
    // reference by creature id, and so fails as an empty tile.
    const std::vector<Row> rows = {
        {"a known creature", {{"record", "mapped"}, {"creature", 0x40000010}}, rat, ""},
        {"an unknown creature", {{"record", "mapped"}, {"creature", 0x40000011}}, nullptr,
         "ProtocolGame::getMappedThing: no creature with id 1073741841"},
        {"a thing on a tile", {{"record", "mapped"}, {"position", {100, 200, 7}}, {"stack", 0}}, stone, ""},
        {"no thing at that stack position", {{"record", "mapped"}, {"position", {100, 200, 7}}, {"stack", 3}}, nullptr,
         "no thing at pos:100,200,7, stackpos:3"},
        {"x 65534 is a position", {{"record", "mapped"}, {"position", {65534, 1, 1}}, {"stack", 0}}, nullptr,
         "no thing at pos:65534,1,1, stackpos:0"},
    };
    std::vector<json> records;
    for (const Row& row : rows)
        records.push_back(row.record);
    const auto bodies = kit->encode(records);
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.name);
        const parserkit::Outcome out = kit->feed(bodies[i], Kit::decoder("mapped"));
        // A reference that leads nowhere is not a parse error: the record is read whole, the thing
        // is null and the log has a line.
        ASSERT_TRUE(out.passed) << out.why;
        // Compares pointers: the parser must hand back the very object that is on the map, not an
        // equal one.
        EXPECT_EQ(out.thing, row.thing);
        if (row.error.empty())
            EXPECT_TRUE(out.lines(Fw::LogError).empty());
        else
            EXPECT_TRUE(out.logged(Fw::LogError, row.error)) << fmt::format("{}", fmt::join(out.lines(Fw::LogError), "|"));
        // Compared with an empty list rather than tested for emptiness, so a failure prints the
        // cuts that went wrong.
        EXPECT_EQ(kit->cutFailures(bodies[i], Kit::decoder("mapped")), std::vector<std::string>{});
    }
    // The map is global; without this the stone would still lie there for the next test.
    Kit::resetMap({at});
}

// Extra fields come in through more, by value, and the fixed ones are written over them. A null
// skip asks for a list without an end marker, which the parser has to end by its count of 256
// entries.
json tile(std::vector<json> things, json skip = 0, json more = json::object())
{
    more["record"] = "tile";
    more["position"] = {100, 100, 7};
    more["things"] = things;
    more["skip"] = skip;
    return more;
}

std::vector<json> items(int count, uint16_t id = Plain)
{
    // The parentheses matter: in braces the count would itself turn into a json value, and the
    // vector would hold two elements, the number and the item.
    return std::vector<json>(size_t(count), json{{"item", id}});
}

TEST_F(ThingRecordsTest, TileThingLists)
{
    const Position at(100, 100, 7);
    const auto player = std::make_shared<LocalPlayer>();
    struct Row
    {
        const char* name;
        Context context;
        json record;
        // The low byte of the end marker: 0xFF03 gives 3, 0xFFFF gives 255.
        int skip;
        // The ids at stack positions 0, 1, ... afterwards (0 for a creature).
        std::vector<int> stack;
        // With a limit of 10, twelve items take positions 0 to 11. Eleven of them stay, 0 to 10,
        // and 11 is the first beyond the limit and the one the error names, with two hundred items
        // just the same.
        int tooMany = -1; // the one stack position named by the error, if any
        bool preWalking = true; // the local player's pre-walk afterwards
    };
    // The tile keeps stack positions 0 to max-things; the rest is its own rule.
    const std::vector<Row> rows = {
        {"an end marker of 0xFF03 skips three", {1098, {}}, tile({}, 3), 3, {}},
        {"an end marker of 0xFF00 skips none", {1098, {}}, tile({}, 0), 0, {}},
        {"0xFFFF skips 255", {1098, {}}, tile({}, 255), 255, {}},
        {"two items", {1098, {}}, tile({{{"item", Plain}}, {{"item", Stackable}, {"count", 3}}}), 0, {Plain, Stackable}},
        {"feature 13's environment value takes stack 0", {1098, {13}}, tile({{{"item", Plain}}}, 0, {{"environment", 0x1234}}),
         0, {Plain}},
        {"an unknown known-creature is passed over", {1098, {}},
         tile({{{"creature", 0x40000099}, {"kind", "known"}}, {{"item", Plain}}}), 0, {Plain}},
        {"max-things 10: twelve things log once, for stack position 11", {1098, {}, 10}, tile(items(12)), 0,
         std::vector<int>(11, Plain), 11},
        {"max-things 10: a hostile tile still logs once", {1098, {}, 10}, tile(items(200)), 0,
         std::vector<int>(11, Plain), 11},
        {"max-things 3 with the environment entry", {1098, {13}, 3}, tile(items(5)), 0, std::vector<int>(4, Plain), 4},
        {"256 entries end the list without a marker", {1098, {}, 255}, tile(items(256), nullptr), 0,
         std::vector<int>(256, Plain)},
        {"256 entries, the environment one included", {1098, {13}, 255}, tile(items(255), nullptr), 0,
         std::vector<int>(255, Plain)},
        {"the local player ends its pre-walk", {1098, {}},
         tile({{{"item", Plain}}, {{"creature", 0x10000001}, {"kind", "known"}}}), 0, {Plain, 0}, -1, false},
    };
    const auto bodies = kit->encodeRows(rows);
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.name);
        Kit::apply(row.context);
        // What was on the tile goes: a description replaces it all.
        g_map.addThing(Item::create(Animated), at, 0);
        // One player serves all rows, so its id, its pre-walk and its place in the map are set
        // anew for each. The pre-walk is started so that a tile that names the player can be seen
        // to end it.
        player->setId(0x10000001);
        player->preWalk(Plx::North);
        g_map.addCreature(player);
        const parserkit::Outcome out = kit->feed(bodies[i], Kit::decoder("tile"));
        ASSERT_TRUE(out.passed) << out.why;
        EXPECT_EQ(out.position, at);
        EXPECT_EQ(out.skip, row.skip);
        std::vector<int> stack;
        // A tile without things may not exist at all; the list then stays empty and still matches
        // a row that expects nothing.
        if (const TilePtr t = g_map.getTile(at))
            for (const ThingPtr& thing : t->getThings())
                stack.push_back(thing->isItem() ? int(thing->getId()) : 0);
        EXPECT_EQ(stack, row.stack);
        const std::string prefix = "ProtocolGame::setTileDescription: too many things";
        std::vector<std::string> tooMany;
        // Other errors are passed over here; rfind from position 0 is a test for the start of the
        // line.
        for (const std::string& line : out.lines(Fw::LogError))
            if (line.rfind(prefix, 0) == 0)
                tooMany.push_back(line);
        if (row.tooMany < 0) {
            EXPECT_TRUE(tooMany.empty()) << tooMany.front();
        } else {
            ASSERT_EQ(tooMany.size(), 1u);
            EXPECT_EQ(tooMany[0].rfind(fmt::format("{}, pos=100,100,7, stackpos={}", prefix, row.tooMany), 0), 0u)
                << tooMany[0];
        }
        EXPECT_EQ(player->isPreWalking(), row.preWalking);
        // Takes away what this row put on the square, so the next one starts from its own item and
        // player.
        Kit::resetMap({at});
    }
    // Cuts are tried on four short bodies: a bare end marker, two items, the environment value,
    // and an unknown creature. The numbers are places in rows, so a row put in before them shifts
    // what is cut.
    for (size_t i : {0u, 3u, 4u, 5u}) {
        SCOPED_TRACE(rows[i].name);
        Kit::apply(rows[i].context);
        EXPECT_EQ(kit->cutFailures(bodies[i], Kit::decoder("tile")), std::vector<std::string>{});
    }
    // A cut body may have set things on the tile before it ran out.
    Kit::resetMap({at});
}

} // namespace
