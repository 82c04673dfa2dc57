// The NPC chat window, inspections, the bosstiary list, the small state
// messages of the player and the world, the client events and the server
// error, encoded by the game peer and fed to the real dispatcher: their
// records and events, the widths that hang on versions and types, and what
// cuts and unknown event types leave.
#include "messagecases.h"

#include "base/core/clock.h"
#include "game/game.h"
#include "game/records/bosstiary.h"
#include "game/records/inspection.h"
#include "game/records/trade.h"
#include "game/records/unjustifiedpoints.h"
#include "lua/luainterface.h"
#include "support/luachunks.h"
#include "world/creatures/creature.h"
#include "world/things/item.h"
#include "world/creatures/localplayer.h"
#include "world/map/map.h"

using namespace messagecases::names;
using messagecases::eventTexts;

namespace {

constexpr uint16_t Sword = 100;
// The sentinel's bytes, for bodies that end in more than the kit's own.
const std::string Sentinel("\x05\xDE\xAD\xBE\xEF", 5);

// Results show up in two places: the returned Outcome holds the game events and log lines, and the
// Lua global `seen` holds what the local player's own callbacks were given. `seen` is emptied once
// per test by SetUp, so a test that loops over rows clears it itself.
class StateMessagesTest : public GameTest, protected messagecases::MessageKit
{
protected:
    void SetUp() override
    {
        // The kit comes first, because fresh() reaches the parser through kit->protocol().
        kit = std::make_unique<Kit>(Context{1300, {}, 10}, parserkit::thingsDescription({json::object()}));
        fresh();
    }
    void TearDown() override
    {
        // Lua lets go first: clearing `me` and collecting at once keeps the player from living on
        // in the Lua state after the C++ pointers are reset.
        g_lua.runBuffer("me = nil collectgarbage()", "=state");
        kit->protocol().usePlayer(nullptr);
        player.reset();
        kit.reset();
        GameTest::TearDown();
    }
    // A new local player, whose Lua fields log to `seen`.
    void fresh()
    {
        // The same object goes to the parser and to Lua, so what a message changes shows in the
        // callbacks set below.
        player = std::make_shared<LocalPlayer>();
        kit->protocol().usePlayer(player);
        g_lua.pushObject(player);
        g_lua.setGlobal("me");
        // Both callbacks append to one string, which records the order and number of calls with
        // their arguments: one call with 258, 0 and 0 leaves "bless 258 0 0;". table.concat takes
        // strings and numbers, so a boolean argument would raise a Lua error here.
        g_lua.runBuffer("seen = '' "
                        "function me.onBlessingsChange(self, ...) seen = seen .. 'bless ' .. table.concat({...}, ' ') .. ';' end "
                        "function me.onTakeScreenshot(self, ...) seen = seen .. 'shot ' .. table.concat({...}, ' ') .. ';' end",
                        "=state");
    }
    using MessageKit::feedBody;
    // Takes the opcode from the body's first byte, so a body must hold at least that. Pass false
    // for `sentinel` when the body already ends in bytes the test chose. Without the
    // using-declaration above, this overload would hide the ones inherited from MessageKit.
    Outcome feedBody(const std::string& body, bool sentinel = true)
    {
        return kit->feedBody(body, uint8_t(body[0]), messagecases::noRecord(), sentinel);
    }
    LocalPlayerPtr player;
};

// Gives the first argument of the single event an outcome should hold. A function that returns a
// value can't use ASSERT_, so a mismatch is noted and an empty T comes back; T must therefore have
// a default constructor. An argument of another type makes std::any_cast throw.
template<typename T>
T only(const Outcome& out, const std::string& name)
{
    EXPECT_EQ(out.events.size(), 1u);
    if (out.events.size() != 1 || out.events[0].name != name) {
        ADD_FAILURE() << "no single " << name;
        return T{};
    }
    return std::any_cast<T>(out.events[0].args.at(0));
}

// Key and value pairs as the peer's list (a braced list of two-string lists would be an object).
json pairs(const std::vector<std::pair<std::string, std::string>>& list)
{
    json out = json::array();
    for (const auto& [key, value] : list)
        out.push_back(json::array({key, value}));
    return out;
}

// An empty pair still leaves "=;", which keeps it apart from a missing one: {"Attack", "12"} and
// {"", ""} give "Attack=12;=;".
std::string pairsText(const std::vector<DescriptionPair>& pairs)
{
    std::string out;
    for (const DescriptionPair& p : pairs)
        out += p.key + "=" + p.value + ";";
    return out;
}

// The closed flag raises the close event alone. Otherwise the window record is raised, even when
// its lists are empty.
TEST_F(StateMessagesTest, NpcChatWindow)
{
    Outcome out = feed({1300, {}}, "npc_chat_window", {{"closed", true}});
    EXPECT_TRUE(out.passed) << out.why;
    EXPECT_EQ(eventTexts(out.events), std::vector<std::string>{"onNpcChatWindowClose"});

    // 4294967295 and 255 are the top values of uint32_t and of a byte, so a signed or narrower
    // read would change them. The empty text stands between two other buttons: if its length were
    // misread, the third would not come out as "Bye".
    out = feed({1300, {}}, "npc_chat_window",
               {{"npcIds", {7, 4294967295u}}, {"buttons", {{1, "Trade"}, {255, ""}, {3, "Bye"}}}});
    EXPECT_TRUE(out.passed) << out.why;
    const auto window = only<NpcChatWindowData>(out, "onNpcChatWindow");
    EXPECT_EQ(window.npcIds, (std::vector<uint32_t>{7, 4294967295u}));
    ASSERT_EQ(window.buttons.size(), 3u);
    EXPECT_EQ(window.buttons[0].id, 1);
    EXPECT_EQ(window.buttons[0].text, "Trade");
    EXPECT_EQ(window.buttons[1].id, 255);
    EXPECT_EQ(window.buttons[2].text, "Bye");

    out = feed({1300, {}}, "npc_chat_window", json::object());
    EXPECT_TRUE(out.passed) << out.why;
    EXPECT_TRUE(only<NpcChatWindowData>(out, "onNpcChatWindow").buttons.empty());
}

// Both versions get the same fields with the tracker set to 1, so the 0 expected at 1319 shows
// that the byte is no part of that layout.
TEST_F(StateMessagesTest, BosstiaryEntriesBeforeAndFrom1320)
{
    const json entries = {{{"raceId", 4294967295u}, {"category", 2}, {"kills", 900}, {"tracker", 1}},
                          {{"raceId", 5}, {"category", 0}, {"kills", 0}, {"tracker", 1}}};
    for (const auto& [client, size, tracker] : {std::tuple<uint16_t, size_t, uint8_t>{1319, 10, 0}, {1320, 11, 1}}) {
        SCOPED_TRACE(client);
        // Three bytes precede the entries, opcode included. Two entries make 3 + 2 * 10 = 23 bytes
        // at 1319 and 3 + 2 * 11 = 25 at 1320.
        EXPECT_EQ(encode({client, {}}, "bosstiary_info", {{"entries", entries}}).size(), 1 + 2 + 2 * size);
        const Outcome out = feed({client, {}}, "bosstiary_info", {{"entries", entries}});
        EXPECT_TRUE(out.passed) << out.why;
        const auto list = only<std::vector<BosstiaryEntry>>(out, "onParseSendBosstiary");
        ASSERT_EQ(list.size(), 2u);
        EXPECT_EQ(list[0].raceId, 4294967295u);
        EXPECT_EQ(list[0].category, 2);
        EXPECT_EQ(list[0].kills, 900u);
        EXPECT_EQ(list[0].isTrackerActived, tracker);
        EXPECT_EQ(list[1].raceId, 5u);
        EXPECT_EQ(list[1].isTrackerActived, tracker);
    }
}

// The price at the end is optional: types 1 and 3 read it when at least eight bytes are left, and
// type 2 leaves them alone. The rows put bytes behind a record without a price, then check the
// price and how many bytes were not read.
TEST_F(StateMessagesTest, ItemInspectionAndItsPrice)
{
    const json base = {{"kind", 0},
                       {"creatureId", 4711},
                       {"name", "a sword"},
                       {"item", {{"item", Sword}}},
                       {"imbuements", {3, 65535}},
                       {"descriptions", pairs({{"Attack", "12"}, {"", ""}})}};
    // Eight bytes after the record: the sentinel and three more.
    const std::string eight = Sentinel + std::string(3, '\0');
    const std::string seven = Sentinel + std::string(2, '\0');
    // The bytes 05 DE AD BE EF 00 00 00 as a 64-bit number with the lowest byte first.
    const uint64_t eightValue = 0x000000EFBEADDE05ull;
    struct Row
    {
        const char* name;
        int objectType;
        std::string after;    // bytes after the record
        uint64_t price;       // the record's price
        std::string warning;  // the unread bytes' warning; empty: all read
    };
    // Bytes the record does not take are parsed as the next message. The first, 0x05, goes as its
    // opcode, so eight left-over bytes are reported as 7 unread and seven as 6.
    const Row rows[] = {
        {"type 1 with eight bytes left reads them", 1, eight, eightValue, ""},
        {"type 3 with eight bytes left reads them", 3, eight, eightValue, ""},
        {"type 2 never reads a price", 2, eight, 0, "[1300] Unhandled opcode 0x05 (5) with 7 unread bytes"},
        {"type 1 with seven bytes left: price 0", 1, seven, 0, "[1300] Unhandled opcode 0x05 (5) with 6 unread bytes"},
        {"type 3 with seven bytes left: price 0", 3, seven, 0, "[1300] Unhandled opcode 0x05 (5) with 6 unread bytes"},
        {"type 1 with nothing left", 1, "", 0, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        json fields = base;
        fields["objectType"] = row.objectType;
        // The extra bytes go behind the encoded body. The kit's own sentinel is turned off below,
        // since it would add to the bytes left and so change which rows read a price.
        const std::string body = encode({1300, {}}, "inspection", fields) + row.after;
        Kit::apply({1300, {}});
        const Outcome out = feedBody(body, false);
        EXPECT_FALSE(out.logged(Fw::LogError, "ProtocolGame parse message exception"));
        const std::vector<std::string> warnings = out.lines(Fw::LogWarning);
        if (row.warning.empty()) {
            EXPECT_EQ(warnings, std::vector<std::string>{});
        } else {
            ASSERT_EQ(warnings.size(), 1u);
            // rfind with position 0 tests for a prefix, so whatever the warning says after the
            // byte count is not compared.
            EXPECT_EQ(warnings[0].rfind(row.warning, 0), 0u) << warnings[0];
        }
        const auto detail = only<ItemDetail>(out, "onParseItemDetail");
        EXPECT_EQ(detail.inspectionType, row.objectType);
        EXPECT_EQ(detail.creatureId, 4711u);
        EXPECT_EQ(detail.name, "a sword");
        ASSERT_TRUE(detail.item);
        EXPECT_EQ(detail.item->getId(), Sword);
        EXPECT_EQ(detail.imbuements, (std::vector<uint16_t>{3, 65535}));
        EXPECT_EQ(pairsText(detail.descriptions), "Attack=12;=;");
        EXPECT_EQ(detail.marketAveragePrice, row.price);
    }
    // The peer's price, read whole.
    json fields = base;
    // Here the price is part of the encoded record. The value is the largest uint64_t, which a
    // signed or 32-bit read would change.
    fields["objectType"] = 1;
    fields["price"] = 18446744073709551615ull;
    const Outcome out = feed({1300, {}}, "inspection", fields);
    EXPECT_TRUE(out.passed) << out.why;
    EXPECT_EQ(only<ItemDetail>(out, "onParseItemDetail").marketAveragePrice, 18446744073709551615ull);
}

// The same fields run with and without the outfit features, so a difference between the two rows
// comes from the features alone.
TEST_F(StateMessagesTest, CharacterInspection)
{
    const json fields = {
        {"kind", 1},
        {"objectType", 2},
        {"creatureId", 99},
        {"inventory",
         {{{"slot", 1}, {"name", "helmet"}, {"item", {{"item", Sword}}}, {"imbuements", {7}},
           {"descriptions", pairs({{"Armor", "5"}})}},
          {{"slot", 6}, {"name", "sword"}, {"item", {{"item", Sword}}}}}},
        {"playerName", "Knight Rho"},
        {"outfit", {{"type", 2}, {"head", 1}, {"body", 2}, {"legs", 3}, {"feet", 4}, {"addons", 3}, {"wings", 11},
                    {"auras", 12}, {"effects", 13}, {"shader", "glow"}}},
        {"playerDescriptions", pairs({{"Level", "8"}, {"Vocation", "Knight"}})}};
    struct Row
    {
        Context context;
        int addons;
        uint16_t wings, auras, effects;
        std::string shader;
    };
    // The fields carry addons 3, wings 11, auras 12, effects 13 and the shader "glow" in both
    // runs. Without features they are expected as zeros and an empty text, and the descriptions
    // that follow the outfit must still line up.
    const Row rows[] = {
        {{1300, {}}, 0, 0, 0, 0, ""},
        {{1300, {42, 44, 118}}, 3, 11, 12, 13, "glow"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.context.features.size());
        const Outcome out = feed(row.context, "inspection", fields);
        EXPECT_TRUE(out.passed) << out.why;
        const auto inspection = only<CharacterInspection>(out, "onParseCharacterInspection");
        EXPECT_EQ(inspection.inspectionType, 3) << "whatever the object type";
        EXPECT_EQ(inspection.creatureId, 99u);
        ASSERT_EQ(inspection.inventoryItems.size(), 2u);
        EXPECT_EQ(inspection.inventoryItems[0].slot, 1);
        EXPECT_EQ(inspection.inventoryItems[0].name, "helmet");
        ASSERT_TRUE(inspection.inventoryItems[0].item);
        EXPECT_EQ(inspection.inventoryItems[0].item->getId(), Sword);
        EXPECT_EQ(inspection.inventoryItems[0].imbuements, std::vector<uint16_t>{7});
        EXPECT_EQ(pairsText(inspection.inventoryItems[0].descriptions), "Armor=5;");
        EXPECT_EQ(inspection.inventoryItems[1].slot, 6);
        // This entry gives no imbuements; the empty list shows that the 7 of the first entry did
        // not carry over.
        EXPECT_TRUE(inspection.inventoryItems[1].imbuements.empty());
        EXPECT_EQ(inspection.playerName, "Knight Rho");
        EXPECT_EQ(inspection.outfit.getId(), 2);
        EXPECT_EQ(inspection.outfit.getHead(), 1);
        EXPECT_EQ(inspection.outfit.getFeet(), 4);
        EXPECT_EQ(inspection.outfit.getAddons(), row.addons);
        EXPECT_EQ(inspection.outfit.getWings(), row.wings);
        EXPECT_EQ(inspection.outfit.getAuras(), row.auras);
        EXPECT_EQ(inspection.outfit.getEffects(), row.effects);
        EXPECT_EQ(inspection.outfit.getShader(), row.shader);
        EXPECT_EQ(pairsText(inspection.playerDescriptions), "Level=8;Vocation=Knight;");
    }
    // The record reaches Lua in its table form.
    catchGameEvents();
    // Reading the events also clears them, so this call throws away what came before and the next
    // read holds the one inspection.
    gameEvents();
    EXPECT_TRUE(feed({1300, {}}, "inspection", fields).passed);
    const std::vector<std::string> lua = gameEvents();
    ASSERT_EQ(lua.size(), 1u);
    EXPECT_EQ(lua[0].rfind("onParseCharacterInspection ", 0), 0u) << lua[0];
    EXPECT_NE(lua[0].find("creatureId=99"), std::string::npos) << lua[0];
    EXPECT_NE(lua[0].find("playerName=Knight Rho"), std::string::npos) << lua[0];
}

// A row checks the encoded size, the read and the exact list of events. An empty list means that
// the body is read and nothing is raised.
TEST_F(StateMessagesTest, SmallStateMessages)
{
    // The map decides whether a helper count is raised: 0x10000009 is added to it here, while the
    // row for an unknown creature uses 0x10000008.
    const auto known = std::make_shared<Creature>();
    known->setId(0x10000009);
    g_map.addCreature(known);
    struct Row
    {
        const char* name;
        Context context;
        const char* message;
        json fields;
        std::vector<std::string> events;
        size_t size; // the body, opcode included
    };
    // The sizes follow from the widths: inspection_state is 1 for the opcode + 4 + 1 = 6, and
    // server_error is 1 + 1 + 2 for the text's length + 4 for "Oops" = 8.
    const Row rows[] = {
        {"inspection state", {1300, {}}, "inspection_state", {{"playerId", 4294967295u}, {"state", 2}},
         {"onInspectionState 4294967295 2"}, 6},
        {"helpers of a known creature", {1300, {}}, "player_helpers", {{"creature", 0x10000009}, {"helpers", 65535}},
         {"onPlayerHelpersUpdate 65535"}, 7},
        {"helpers of an unknown creature: read, nothing raised", {1300, {}}, "player_helpers",
         {{"creature", 0x10000008}, {"helpers", 3}}, {}, 7},
        {"a dropped word", {1300, {}}, "ignored_word32", {{"value", 4294967295u}}, {}, 5},
        {"a dropped byte", {1300, {}}, "ignored_byte", {{"value", 5}}, {}, 2},
        {"a dropped word and byte", {1300, {}}, "ignored_word_byte", {{"word", 1}, {"value", 2}}, {}, 6},
        {"world time", {1300, {}}, "world_time", {{"hour", 23}, {"minute", 59}}, {"onChangeWorldTime 23 59"}, 3},
        {"server error", {1300, {}}, "server_error", {{"value", 255}, {"text", "Oops"}}, {"onServerError 255 Oops"}, 8},
        {"unjustified points offline: Game keeps them", {1300, {68}}, "unjustified_stats",
         {{"points", {1, 2, 3, 4, 5, 6, 7}}}, {}, 8},
        {"pvp situations offline", {1300, {}}, "pvp_situations", {{"count", 4}}, {}, 2},
    };
    // A copy taken before the rows run, since an earlier test may have left values behind; the
    // check after the loop compares with it and not with zeros.
    const UnjustifiedPoints before = g_game.getUnjustifiedPoints(); // kept from run to run
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(encode(row.context, row.message, row.fields).size(), row.size);
        const Outcome out = feed(row.context, row.message, row.fields);
        EXPECT_TRUE(out.passed) << out.why;
        EXPECT_EQ(eventTexts(out.events), row.events);
    }
    EXPECT_EQ(g_game.getUnjustifiedPoints(), before);
    Kit::resetMap();
    // The world time reaches Lua as two numbers.
    catchGameEvents();
    gameEvents();
    EXPECT_TRUE(feed({1300, {}}, "world_time", {{"hour", 7}, {"minute", 5}}).passed);
    EXPECT_EQ(gameEvents(), std::vector<std::string>{"onChangeWorldTime 7 5"});
}

// The callback gets the new bits, the old bits and a second value; 0x0102 is 258. The second
// message changes just that last value, from 0 to 9, and still raises, now with 258 as the old
// bits. The third is equal in both and stays silent.
TEST_F(StateMessagesTest, BlessingsOnTheLocalPlayer)
{
    Outcome out = feed({1199, {}}, "blessings", {{"blessings", 0x0102}, {"value", 9}});
    EXPECT_TRUE(out.passed) << out.why;
    EXPECT_EQ(player->getBlessings(), 0x0102);
    EXPECT_EQ(dvtest::luaEval("seen"), "bless 258 0 0;") << "no second value below 1200";
    out = feed({1200, {}}, "blessings", {{"blessings", 0x0102}, {"value", 9}});
    EXPECT_TRUE(out.passed) << out.why;
    EXPECT_EQ(dvtest::luaEval("seen"), "bless 258 0 0;bless 258 258 9;");
    out = feed({1200, {}}, "blessings", {{"blessings", 0x0102}, {"value", 9}});
    EXPECT_TRUE(out.passed) << out.why;
    EXPECT_EQ(dvtest::luaEval("seen"), "bless 258 0 0;bless 258 258 9;") << "no change, no event";
}

// The type byte decides the width of the value: 30 to 33, 86 and 87 take four bytes, the other
// types here eight. With opcode and type that makes 1 + 1 + 4 = 6 or 1 + 1 + 8 = 10.
TEST_F(StateMessagesTest, ResourceBalanceWidthsByType)
{
    catchGameEvents();
    gameEvents();
    struct Row
    {
        int type;
        uint64_t value;
        size_t size;
    };
    // 29, 34 and 88 sit right next to four-byte types and pin the edges. 1 << 40 does not fit in
    // 32 bits, so a short read of type 34 would lose it.
    const Row rows[] = {
        {30, 4294967295u, 6}, {31, 1, 6}, {32, 2, 6}, {33, 3, 6}, {86, 4, 6}, {87, 5, 6},
        {34, 1ull << 40, 10}, {0, 7, 10}, {29, 8, 10}, {88, 9, 10}, {255, 10, 10},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.type);
        const json fields = {{"type", row.type}, {"value", row.value}};
        EXPECT_EQ(encode({1300, {}}, "resource_balance", fields).size(), row.size);
        const Outcome out = feed({1300, {}}, "resource_balance", fields);
        EXPECT_TRUE(out.passed) << out.why;
        EXPECT_EQ(player->getResourceBalance(uint8_t(row.type)), row.value);
        // The event gives the new value, the old value and the type. No type comes twice in the
        // table, so the old value is 0 in each row.
        EXPECT_EQ(gameEvents(), std::vector<std::string>{fmt::format("onResourcesBalanceChange {} 0 {}", row.value, row.type)});
    }
    // The same value again raises nothing.
    EXPECT_TRUE(feed({1300, {}}, "resource_balance", {{"type", 30}, {"value", 4294967295u}}).passed);
    EXPECT_EQ(gameEvents(), std::vector<std::string>{});
}

// At 1520 the one byte goes to the player as a screenshot number. At 1521 the type picks the
// fields that follow, and the result goes to the player's screenshot callback or out as
// onClientEvent. A row names what it expects of both, so a result that took the wrong way is
// caught on either side.
TEST_F(StateMessagesTest, ClientEventsByType)
{
    struct Row
    {
        const char* name;
        uint16_t client;
        int type;
        json values;
        std::vector<std::string> events;
        std::string shots;
    };
    // Type 1 splits by its value: 0 and 8 reach the screenshot callback, 9 becomes an event. In
    // types 5 and 6 the order of widths matters: the bytes 07 FE FF are 7 and 65534 as a byte and
    // a word, but 65031 and 255 as a word and a byte.
    const Row rows[] = {
        {"1520: one byte, always a screenshot", 1520, 20, json::array(), {}, "shot 20;"},
        {"1520: type 1", 1520, 1, json::array(), {}, "shot 1;"},
        {"type 1, value 8: a screenshot", 1521, 1, {8}, {}, "shot 8;"},
        {"type 1, value 0: a screenshot", 1521, 1, {0}, {}, "shot 0;"},
        {"type 1, value 9: an event", 1521, 1, {9}, {"onClientEvent 1 9"}, ""},
        {"type 2: a text", 1521, 2, {"two"}, {"onClientEvent 2 two"}, ""},
        {"type 3: a text", 1521, 3, {""}, {"onClientEvent 3 "}, ""},
        {"type 4: a word", 1521, 4, {65535}, {"onClientEvent 4 65535"}, ""},
        {"type 5: a byte, then a word", 1521, 5, {7, 65534}, {"onClientEvent 5 7 65534"}, ""},
        {"type 6: a word, then a byte", 1521, 6, {65534, 7}, {"onClientEvent 6 65534 7"}, ""},
        {"type 7: a word, then a byte", 1521, 7, {300, 255}, {"onClientEvent 7 300 255"}, ""},
        {"type 8: a text and a byte", 1521, 8, {"eight", 8}, {"onClientEvent 8 eight 8"}, ""},
        {"type 9: a word, a text, a byte", 1521, 9, {9000, "nine", 9}, {"onClientEvent 9 9000 nine 9"}, ""},
        {"type 10: a word and a text", 1521, 10, {10000, "ten"}, {"onClientEvent 10 10000 ten"}, ""},
        {"type 11: a word", 1521, 11, {11}, {"onClientEvent 11 11"}, ""},
        {"type 12: a word", 1521, 12, {12}, {"onClientEvent 12 12"}, ""},
        {"type 13: a long", 1521, 13, {4294967295u}, {"onClientEvent 13 4294967295"}, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        g_lua.runBuffer("seen = ''", "=state");
        const Outcome out = feed({row.client, {}}, "client_event", {{"type", row.type}, {"values", row.values}});
        EXPECT_TRUE(out.passed) << out.why;
        EXPECT_EQ(eventTexts(out.events), row.events);
        EXPECT_EQ(dvtest::luaEval("seen"), row.shots);
    }
}

// An unknown type says nothing about the length of what follows, so the start of the next message
// can't be found; the parser warns and gives up the rest.
TEST_F(StateMessagesTest, AnUnknownClientEventDropsTheRest)
{
    // 0 and 14 border the known types 1 to 13, and 255 is the highest value of the type byte.
    for (const int type : {0, 14, 255}) {
        SCOPED_TRACE(type);
        g_lua.runBuffer("seen = ''", "=state");
        // The sentinel after the type would otherwise be read as an opcode.
        const std::string body = encode({1521, {}}, "client_event", {{"type", type}});
        ASSERT_EQ(body.size(), 2u);
        Kit::apply({1521, {}});
        const Outcome out = feedBody(body);
        EXPECT_EQ(out.lines(Fw::LogWarning),
                  std::vector<std::string>{fmt::format("[ProtocolGame::parseClientEvent] Unknown event type {}", type)});
        EXPECT_FALSE(out.logged(Fw::LogError, "ProtocolGame parse message exception"));
        EXPECT_FALSE(out.readPastEnd);
        EXPECT_EQ(eventTexts(out.events), std::vector<std::string>{});
        EXPECT_EQ(dvtest::luaEval("seen"), "");
    }
}

// A record has to be read to its end before it is handed on: a cut body must give the error, with
// no event and no call to the player.
TEST_F(StateMessagesTest, EveryCutEndsInTheShortMessageError)
{
    struct Row
    {
        Context context;
        const char* message;
        json fields;
    };
    // The lists hold at least one entry, so that cuts also fall inside their elements. The item
    // inspection has type 2, because types 1 and 3 take a missing price as 0 and a cut inside a
    // price would then not be an error.
    const Row rows[] = {
        {{1300, {}}, "npc_chat_window", {{"npcIds", {1, 2}}, {"buttons", {{1, "ab"}}}}},
        {{1320, {}}, "bosstiary_info", {{"entries", {{{"raceId", 1}}, {{"raceId", 2}}}}}},
        {{1300, {}}, "inspection",
         {{"kind", 0}, {"objectType", 2}, {"name", "ab"}, {"imbuements", {1}}, {"descriptions", pairs({{"k", "v"}})}}},
        {{1300, {42, 44, 118}}, "inspection",
         {{"kind", 1},
          {"inventory", {{{"slot", 1}, {"name", "a"}, {"imbuements", {2}}, {"descriptions", pairs({{"k", "v"}})}}}},
          {"playerName", "b"},
          {"outfit", {{"type", 2}, {"shader", "s"}}},
          {"playerDescriptions", pairs({{"x", "y"}})}}},
        {{1300, {}}, "inspection_state", {}},
        {{1300, {}}, "player_helpers", {}},
        {{1200, {}}, "blessings", {}},
        {{1300, {}}, "ignored_word32", {}},
        {{1300, {}}, "ignored_word_byte", {}},
        {{1300, {68}}, "unjustified_stats", {}},
        {{1300, {}}, "resource_balance", {{"type", 30}}},
        {{1300, {}}, "resource_balance", {{"type", 34}}},
        {{1300, {}}, "world_time", {}},
        {{1300, {}}, "server_error", {{"text", "ab"}}},
        {{1521, {}}, "client_event", {{"type", 9}, {"values", {1, "ab", 2}}}},
        {{1521, {}}, "client_event", {{"type", 5}, {"values", {1, 2}}}},
        {{1521, {}}, "client_event", {{"type", 13}, {"values", {1}}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.message) + " " + row.fields.dump());
        const std::string body = encode(row.context, row.message, row.fields);
        Kit::apply(row.context);
        std::vector<std::string> raised;
        // The first callback empties `seen` before a cut and the second looks at what the cut
        // left, so a call to the player is put down to the right cut.
        EXPECT_EQ(messagecases::cutFailures(*kit, body, [] { g_lua.runBuffer("seen = ''", "=state"); },
                                            [&](size_t cut, const Outcome& out) {
                                                for (const std::string& e : eventTexts(out.events))
                                                    raised.push_back(fmt::format("{}: {}", cut, e));
                                                if (dvtest::luaEval("seen") != "")
                                                    raised.push_back(fmt::format("{}: {}", cut, dvtest::luaEval("seen")));
                                            }),
                  std::vector<std::string>{});
        EXPECT_EQ(raised, std::vector<std::string>{});
    }
}

} // namespace

namespace {

// Game hands on unjustified points only online, with game feature 68, and
// only a change; open PVP situations only online and changed. Played by the
// peer over a real connection, since only that makes Game able to act.
class StateWhileOnlineTest : public GameTest
{
protected:
    // g_clock is global; from here on it takes its time from m_clock, which the test moves by
    // hand.
    void SetUp() override { g_clock.setSource(&m_clock); }
    void TearDown() override
    {
        GameTest::TearDown();
        // m_clock dies with the fixture, so g_clock must not keep its address. The base teardown
        // before this still runs on the manual clock.
        g_clock.setSource(nullptr);
    }
    ManualClock m_clock{1'000'000'000};
};

TEST_F(StateWhileOnlineTest, UnjustifiedPointsAndPvpSituations)
{
    // Repeats stand next to changes: the points come twice alike and then with 18 for 17 at the
    // end, the count as 201, 201 and 202. Two of three are passed on. The world time comes last,
    // as the mark that what precedes it has been handled.
    const json steps = {
        {{"login", json::object()}},
        {{"send", {{"message", "login_answer"}, {"playerId", 268435557}}}},
        {{"send", {{"message", "enter_game"}}}},
        {{"expect", 1}},
        {{"send",
          {{{"message", "unjustified_stats"}, {"points", {11, 12, 13, 14, 15, 16, 17}}},
           {{"message", "unjustified_stats"}, {"points", {11, 12, 13, 14, 15, 16, 17}}},
           {{"message", "unjustified_stats"}, {"points", {11, 12, 13, 14, 15, 16, 18}}},
           {{"message", "pvp_situations"}, {"count", 201}},
           {{"message", "pvp_situations"}, {"count", 201}},
           {{"message", "pvp_situations"}, {"count", 202}},
           {{"message", "world_time"}, {"hour", 12}, {"minute", 0}}}}},
    };
    // The sessions differ in feature 68 alone. Without it no change of points is raised, while the
    // PVP counts still are.
    const json sessions = {{{"client", 1100}, {"features", {68}}, {"steps", steps}},
                           {{"client", 1100}, {"features", json::array()}, {"steps", steps}}};
    // Game keeps the count from run to run: counts no other test sends.
    const std::vector<std::string> pvp = {"onOpenPvpSituationsChange 201", "onOpenPvpSituationsChange 202"};
    const std::vector<std::vector<UnjustifiedPoints>> wanted = {
        {{11, 12, 13, 14, 15, 16, 17}, {11, 12, 13, 14, 15, 16, 18}},
        {},
    };
    dvtest::GamePeer peer(sessions, authText());
    ASSERT_NE(peer.port(), 0) << peer.output();
    for (size_t i = 0; i < sessions.size(); ++i) {
        SCOPED_TRACE(i);
        setGame(1100, sessions[i].at("features").get<std::vector<int>>());
        GameEventTap tap;
        g_game.loginWorld("acc", "pw", "Testworld", "127.0.0.1", peer.port(), "Knight", "", "");
        // Waits for the last scripted message. One connection keeps the order, so the points and
        // counts sent before it have been handled by then.
        ASSERT_TRUE(pumpUntil([&] { return !tap.named("onChangeWorldTime").empty(); })) << peer.output();
        std::vector<UnjustifiedPoints> points;
        for (const GameEventTap::Event& event : tap.named("onUnjustifiedPointsChange"))
            points.push_back(std::any_cast<UnjustifiedPoints>(event.args.at(0)));
        EXPECT_EQ(points, wanted[i]);
        if (i == 0)
            EXPECT_EQ(g_game.getUnjustifiedPoints(), wanted[0].back());
        // The same list holds for the second session: the first leaves the count at 202, so 201 is
        // a change again.
        EXPECT_EQ(eventTexts(tap.named("onOpenPvpSituationsChange")), pvp);
        // The manual clock does not run by itself, so after the logout it is moved on by two
        // seconds. The wait for the peer's CLOSED line is in real time and keeps the next login
        // from starting before this session has ended.
        g_game.forceLogout();
        m_clock.advanceMillis(2000);
        pumpOnce();
        ASSERT_FALSE(peer.waitLine("CLOSED " + std::to_string(i), 0, std::chrono::seconds(15), pumpOnce).empty())
            << peer.output();
    }
    // The peer can't fail the test by itself, so its printed errors are looked for here.
    EXPECT_EQ(peer.output().find("ERROR"), std::string::npos) << peer.output();
}

} // namespace
