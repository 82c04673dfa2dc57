// The extended opcode, the trade, window and dialog messages, encoded by the
// game peer from the message tables and fed whole to the real dispatcher:
// the Game events they raise (as the tap sees them), at each version and
// feature boundary of their layouts, and every cut of each message.
#include <filesystem>
#include <fstream>

#include "messagecases.h"

#include "game/game.h"
#include "game/events/gameevents.h"
#include "lua/luainterface.h"
#include "net/packetrecorder.h"
#include "support/command.h"
#include "support/files.h"
#include "support/luachunks.h"
#include "world/creatures/creature.h"
#include "world/things/item.h"
#include "world/creatures/localplayer.h"

using namespace messagecases::names;

namespace {

// The two ids follow the two entries SetUp describes: the first, with the stackable attribute, is
// 100 and the second, with no attributes, is 101. Reordering those entries would swap which item
// carries a count.
constexpr uint16_t WindowCoins = 100; // stackable
constexpr uint16_t WindowSword = 101;

using IdCount = std::pair<int, int>;

// Each test gets a kit of its own. A test feeds one message by name with its fields under a client
// version and feature set, then reads the arguments of the Game event it raised by position. The
// fields are handed over by name, so one set can serve several layouts.
class WindowMessagesTest : public GameTest, protected messagecases::MessageKit
{
protected:
    void SetUp() override
    {
        kit = std::make_unique<Kit>(Context{1098, {}, 10},
                                    parserkit::thingsDescription({{{"attrs", {{"stackable"}}}}, json::object()}));
    }
    void TearDown() override
    {
        // A test that leaves early may not have taken its player off the protocol, so it is done
        // here. It has to come before the reset, after which there is no kit to reach the protocol
        // through; the base fixture is torn down last.
        kit->protocol().usePlayer(nullptr);
        kit.reset();
        GameTest::TearDown();
    }
    // Items are held by pointer, and two pointers to equal items compare unequal, so the tests
    // compare these pairs instead. The order of the items is kept.
    static std::vector<IdCount> idCounts(const std::vector<ItemPtr>& items)
    {
        std::vector<IdCount> out;
        for (const ItemPtr& item : items)
            out.emplace_back(item->getId(), item->getCountOrSubType());
        return out;
    }
};

// Messages come before, at and after opcode 0. Other opcodes reach the Lua hook from the start;
// opcode 0 only switches on the sending side. What went out is checked last, from the recorder's
// file.
TEST_F(WindowMessagesTest, ExtendedOpcodeZeroEnablesSendingAndReachesNoLua)
{
    // The protocol becomes a Lua global so that the chunk below can hang onExtendedOpcode on this
    // very object. The hook notes each call as "opcode:buffer".
    g_lua.pushObject(kit->protocol().sharedFromThis<TestProtocolGame>());
    g_lua.setGlobal("protocol");
    g_lua.runBuffer("hooked = {} function protocol.onExtendedOpcode(self, opcode, buffer) "
                    "hooked[#hooked + 1] = opcode .. ':' .. buffer end",
                    "=hook");
    // Reading also empties the record, so each check sees only the calls since the one before. The
    // hook looks up the global `hooked` by name at each call, so it goes on writing into the new
    // table.
    const auto hooked = [] {
        const std::string text = dvtest::luaEval("table.concat(hooked, ' ')");
        g_lua.runBuffer("hooked = {}", "=take");
        return text;
    };
    // The first message a recorder sees is taken for the login and skipped.
    auto recorder = std::make_shared<PacketRecorder>("extended.rec");
    kit->protocol().setRecorder(recorder);
    kit->protocol().sendPingBack();

    // Receiving does not wait for opcode 0: opcode 1 already reaches Lua here while the enabled
    // flag is still false.
    Outcome out = feed({1098, {}}, "extended_opcode", {{"opcode", 1}, {"buffer", "before"}});
    EXPECT_TRUE(out.passed) << out.why;
    EXPECT_EQ(hooked(), "1:before");
    EXPECT_FALSE(kit->protocol().isExtendedOpcodesEnabled());

    out = feed({1098, {}}, "extended_opcode", {{"opcode", 0}, {"buffer", "hello"}});
    EXPECT_TRUE(out.passed) << out.why;
    EXPECT_EQ(hooked(), "") << "opcode 0 is the protocol's own";
    EXPECT_TRUE(kit->protocol().isExtendedOpcodesEnabled());
    // This is the one extended opcode the file check below expects. In its hex text, 05 is the
    // opcode, 0200 the length 2 with its low byte first, and 6869 the letters "hi".
    kit->protocol().sendExtendedOpcode(5, "hi");

    // The length is given because a string built from the bare literal would end at the zero byte.
    // The hook must return all three bytes, which with "7:" in front makes the five compared
    // below.
    out = feed({1098, {}}, "extended_opcode", {{"opcode", 7}, {"buffer", std::string("a\0b", 3)}});
    EXPECT_TRUE(out.passed) << out.why;
    EXPECT_EQ(hooked(), std::string("7:a\0b", 5));

    // Opcode 2 answers a ping as the ping-answer message does.
    const Outcome viaExtended = feed({1098, {}}, "extended_opcode", {{"opcode", 2}});
    // The same answer is fed by both routes with no ping sent by the test, so both must log the
    // same error. The extended form still passes as a message, and it is handled before Lua: the
    // hook stays unused.
    const Outcome viaPingBack = feed({1098, {}}, "ping_back");
    EXPECT_TRUE(viaExtended.passed) << viaExtended.why;
    EXPECT_EQ(viaExtended.lines(Fw::LogError), std::vector<std::string>{"Got an invalid ping from server"});
    EXPECT_EQ(viaExtended.lines(Fw::LogError), viaPingBack.lines(Fw::LogError));
    EXPECT_EQ(hooked(), "");

    // The protocol has to let go of the recorder first: the reset on the next line closes the file
    // only if it drops the last owner.
    kit->protocol().setRecorder(nullptr);
    recorder.reset(); // closes the file
    std::vector<std::string> sent;
    // The bytes are the last field of a recorded line, after its final space. A line with no space
    // would be taken whole, since npos + 1 wraps to 0.
    for (const std::string& line : dvtest::lines(dvtest::readFile("records/extended.rec")))
        sent.push_back(line.substr(line.rfind(' ') + 1));
    EXPECT_EQ(sent, std::vector<std::string>{"320502006869"}) << "only the opcode sent once enabled went out";
    std::filesystem::remove("records/extended.rec");
    // Lua's object for the protocol keeps its hold until it is collected, so clearing the globals
    // alone is not enough. The forced collection releases it before TearDown drops the kit.
    g_lua.runBuffer("protocol = nil hooked = nil collectgarbage()", "=clean");
}

// The same offers must come out of every layout. A field read at the wrong width would shift all
// the bytes after it, so correct names and numbers also show that the count and the header were
// read right.
TEST_F(WindowMessagesTest, NpcTradeAtEachLayout)
{
    struct Row
    {
        const char* name;
        Context context;
    };
    const Row rows[] = {
        {"899: a byte count", {899, {}}},
        {"900: a word count", {900, {}}},
        {"feature 5: the NPC's name", {1098, {5}}},
        {"1281: the currency", {1281, {5}}},
    };
    // The largest 32-bit value is tried in each of the three numbers: the first offer has it in a
    // and b, the second in c. It is kept in a but comes out as 0 in b and c, while small values
    // such as 10 or 2 pass unchanged.
    const json offers = json::array({
        {{"item", WindowCoins}, {"subType", 7}, {"name", "coin"}, {"a", 0xFFFFFFFFu}, {"b", 0xFFFFFFFFu}, {"c", 10}},
        {{"item", WindowSword}, {"subType", 0}, {"name", "sword"}, {"a", 1}, {"b", 2}, {"c", 0xFFFFFFFFu}},
    });
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Outcome out = feed(row.context, "open_npc_trade",
                                 {{"npcName", "Ann"}, {"currency", 3043}, {"currencyName", "crystal"}, {"items", offers}});
        const auto list = arg<Game::NpcTradeList>(onlyEvent(out, "onOpenNpcTrade"), 0);
        ASSERT_EQ(list.size(), 2u);
        const auto& [coin, coinName, ca, cb, cc] = list[0];
        EXPECT_EQ(IdCount(coin->getId(), coin->getCountOrSubType()), IdCount(WindowCoins, 7));
        EXPECT_EQ(coinName, "coin");
        EXPECT_EQ(ca, 0xFFFFFFFFu) << "the first number stays";
        EXPECT_EQ(cb, 0u);
        EXPECT_EQ(cc, 10u);
        const auto& [sword, swordName, sa, sb, sc] = list[1];
        EXPECT_EQ(IdCount(sword->getId(), sword->getCountOrSubType()), IdCount(WindowSword, 0));
        EXPECT_EQ(std::tie(swordName, sa, sb, sc), std::make_tuple(std::string("sword"), 1u, 2u, 0u));
    }
    // With no fields given the list is empty, and the window's event is still raised.
    const Outcome empty = feed({1098, {}}, "open_npc_trade");
    EXPECT_TRUE(arg<Game::NpcTradeList>(onlyEvent(empty, "onOpenNpcTrade"), 0).empty());
}

TEST_F(WindowMessagesTest, PlayerGoodsAtEachLayout)
{
    const auto player = std::make_shared<LocalPlayer>();
    // From 1281 on the money is the sum of balances 0 and 1: 1000 + 2345 = 3345. Balance 2 is set
    // to a value that would show at once if it were added in.
    player->setResourceBalance(0, 1000);
    player->setResourceBalance(1, 2345);
    player->setResourceBalance(2, 77777);
    kit->protocol().usePlayer(player);
    struct Row
    {
        const char* name;
        Context context;
        uint64_t money;
        int amount;
    };
    // The values are picked to need their width: 4000000000 fits an unsigned 32-bit number but not
    // a signed one, 5000000000 needs more than 32 bits, and the amounts 300 and 1000 do not fit a
    // byte.
    const Row rows[] = {
        {"a u32 of money, byte amounts", {1098, {}}, 4000000000u, 200},
        {"feature 98: a u64 of money", {1098, {98}}, 5000000000ull, 200},
        {"feature 39: word amounts", {1098, {39}}, 12, 300},
        {"1280 still reads the money", {1280, {98}}, 5000000000ull, 9},
        {"1281: the two money balances", {1281, {98}}, 3345, 9},
        {"1333: a byte count", {1333, {}}, 3345, 9},
        {"1334: a word count", {1334, {39}}, 3345, 1000},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Rows that expect 3345 take it from the player's balances, so the message is given 999 as
        // a decoy. The other rows are given the very number they expect back.
        const Outcome out = feed(row.context, "player_goods",
                                 {{"money", row.money == 3345 ? 999 : row.money},
                                  {"goods", {{{"item", WindowCoins}, {"amount", row.amount}}, {{"item", WindowSword}, {"amount", 1}}}}});
        const auto args = onlyEvent(out, "onPlayerGoods");
        EXPECT_EQ(arg<uint64_t>(args, 0), row.money);
        std::vector<IdCount> goods;
        for (const auto& [item, amount] : arg<Game::GoodsList>(args, 1))
            goods.emplace_back(item->getId(), amount);
        // The parentheses around the expected list are for the preprocessor, which would otherwise
        // split the macro's arguments at the commas inside the braces.
        EXPECT_EQ(goods, (std::vector<IdCount>{{WindowCoins, row.amount}, {WindowSword, 1}}));
    }
    // Without a player there are no balances to add: at 1281 the sum is 0 and the event is still
    // raised.
    kit->protocol().usePlayer(nullptr);
    const Outcome noPlayer = feed({1281, {}}, "player_goods");
    EXPECT_EQ(arg<uint64_t>(onlyEvent(noPlayer, "onPlayerGoods"), 0), 0u);
}

TEST_F(WindowMessagesTest, PlayerTradeSides)
{
    const json items = {{{"item", WindowCoins}, {"count", 30}}, {{"item", WindowSword}}};
    struct Row
    {
        const char* message;
        const char* event;
        Context context;
        const char* name;
    };
    // Each row sends the name as "ann smith". Only with feature 22 does the event give it with
    // each word capitalised; without it the name stays as sent.
    const Row rows[] = {
        {"own_trade", "onOwnTrade", {1098, {}}, "ann smith"},
        {"counter_trade", "onCounterTrade", {1098, {}}, "ann smith"},
        {"own_trade", "onOwnTrade", {1098, {22}}, "Ann Smith"},
        {"counter_trade", "onCounterTrade", {1098, {22, 104}}, "Ann Smith"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.message + std::string(" ") + row.name);
        const auto args = onlyEvent(feed(row.context, row.message, {{"name", "ann smith"}, {"items", items}}), row.event);
        EXPECT_EQ(arg<std::string>(args, 0), row.name);
        // The sword is sent with no count and must come out as 0, while the stackable coins keep
        // their 30.
        EXPECT_EQ(idCounts(arg<std::vector<ItemPtr>>(args, 1)), (std::vector<IdCount>{{WindowCoins, 30}, {WindowSword, 0}}));
    }
    // The first element spells out std::pair because the list's type is deduced from it; the
    // second, a bare brace list, is then converted to that type.
    for (const auto& [name, event] : {std::pair{"close_trade", "onCloseTrade"}, {"close_npc_trade", "onCloseNpcTrade"}})
        EXPECT_TRUE(onlyEvent(feed({1098, {}}, name), event).args.empty()) << name;
}

TEST_F(WindowMessagesTest, EditorsAtEachLayout)
{
    struct Row
    {
        const char* name;
        Context context;
        std::string date;
    };
    // A date is sent to every row, but only a layout with feature 51 carries it, so the others
    // must yield an empty one. At 1281 a byte comes before it, and missing that byte would garble
    // the text.
    const Row rows[] = {
        {"1009: the item as its id", {1009, {}}, ""},
        {"1010: the item record", {1010, {}}, ""},
        {"feature 101: the item record", {1009, {101}}, ""},
        {"feature 51: the date", {1098, {51}}, "2026-01-02"},
        {"1281: a byte before the date", {1281, {51}}, "2026-01-02"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto args = onlyEvent(feed(row.context, "edit_text",
                                    {{"windowId", 70000}, {"item", {{"item", WindowCoins}, {"count", 3}}}, {"maxLength", 512},
                                     {"text", "a letter"}, {"writer", "Ann"}, {"date", "2026-01-02"}}),
                               "onEditText");
        // The window id 70000 is above 65535, so a 16-bit read would not return it. The item
        // arrives as its plain id, whether the layout held an id or a whole item record.
        EXPECT_EQ(arg<uint32_t>(args, 0), 70000u);
        EXPECT_EQ(arg<int>(args, 1), WindowCoins);
        EXPECT_EQ(arg<int>(args, 2), 512);
        EXPECT_EQ(arg<std::string>(args, 3), "a letter");
        EXPECT_EQ(arg<std::string>(args, 4), "Ann");
        EXPECT_EQ(arg<std::string>(args, 5), row.date);
    }
    // The event gives the window id first and the door id second. The line break inside the text
    // must survive.
    const auto list = onlyEvent(feed({1098, {}}, "edit_list", {{"doorId", 3}, {"windowId", 70001}, {"text", "Ann\nBo"}}),
                           "onEditList");
    EXPECT_EQ(arg<uint32_t>(list, 0), 70001u);
    EXPECT_EQ(arg<int>(list, 1), 3);
    EXPECT_EQ(arg<std::string>(list, 2), "Ann\nBo");
}

using OutfitList = std::vector<std::tuple<int, std::string, int, int>>;
using MountList = std::vector<std::tuple<int, std::string, int>>;
using IdNames = std::vector<std::tuple<int, std::string>>;

// Expected outfits when the message holds only a range of looks: both ends are included, with no
// name, addons or mode. For example, 128 to 134 gives seven entries, and a last below first gives
// none.
OutfitList lookRange(int first, int last)
{
    OutfitList out;
    for (int look = first; look <= last; ++look)
        out.emplace_back(look, "", 0, 0);
    return out;
}

// Older layouts give a range of looks, newer ones a list of outfits, followed by mounts, familiars
// and further lists as the features allow. Each row states what must come out of the fields it
// sends, including the zeros and empty lists for what its layout does not carry.
TEST_F(WindowMessagesTest, OutfitWindowAtEachLayout)
{
    // The `value` of an entry appears in no expected list. Where a layout sends it, the parser
    // must still read past it, or the entry after it, Hunter here and Bear among the mounts, would
    // come out wrong.
    const json outfits = {{{"type", 7}, {"name", "Citizen"}, {"addons", 3}, {"mode", 1}, {"value", 99}},
                          {{"type", 8}, {"name", "Hunter"}, {"addons", 1}, {"mode", 2}}};
    const json mounts = {{{"id", 368}, {"name", "Horse"}, {"mode", 1}, {"value", 5}}, {{"id", 369}, {"name", "Bear"}}};
    const json familiars = {{{"id", 900}, {"name", "Imp"}, {"mode", 1}}};
    // The auras are left empty between two filled lists, so a list that lost its place would show
    // up as a wrong neighbour in arguments 5 to 8.
    const json extras = {{"wings", {{{"id", 1}, {"name", "Wing"}}}},
                         {"auras", json::array()},
                         {"effects", {{{"id", 3}, {"name", "Glow"}}, {{"id", 4}, {"name", "Spark"}}}},
                         {"shaders", {{{"id", 2}, {"name", "Outline"}}}}};
    // These are the expected results where modes are part of the layout. The row with features 49
    // and 12 below 1281 sends the same outfits and mounts, but must report each mode as 0.
    const OutfitList modern = {{7, "Citizen", 3, 1}, {8, "Hunter", 1, 2}};
    const MountList modernMounts = {{368, "Horse", 1}, {369, "Bear", 0}};
    struct Row
    {
        const char* name;
        Context context;
        json fields;
        OutfitList outfits;
        MountList mounts;
        MountList familiars;
        bool withExtras;
        bool mounted;
    };
    const json current = {{"type", 5}, {"head", 1}, {"body", 2}, {"legs", 3}, {"feet", 4}, {"mount", 9}};
    // With no mount, the 1281 layout has four colour bytes in its place. The nines make a parser
    // that skips them too late or not at all read wrong data in the lists behind.
    const json unmounted = {{"type", 5}, {"mountColours", {9, 9, 9, 9}}};
    // The looks 300 to 302 in the feature 42 rows do not fit a byte, so they hold only if the wide
    // form is read.
    const Row rows[] = {
        {"the range 128 to 134 without 49", {1098, {}}, {{"first", 128}, {"last", 134}}, lookRange(128, 134), {}, {}, false, false},
        {"feature 42: a wide range", {1098, {42}}, {{"first", 300}, {"last", 302}}, lookRange(300, 302), {}, {}, false, false},
        {"last below first: none", {1098, {42}}, {{"first", 302}, {"last", 300}}, {}, {}, {}, false, false},
        {"feature 49 and 12: byte counts, no modes", {1098, {49, 12}},
         {{"outfits", outfits}, {"mounts", mounts}}, {{7, "Citizen", 3, 0}, {8, "Hunter", 1, 0}},
         {{368, "Horse", 0}, {369, "Bear", 0}}, {}, false, false},
        {"1281 with a mount: no extra colours", {1281, {42, 49, 12, 123, 118}},
         {{"outfits", outfits}, {"mounts", mounts}, {"familiars", familiars}, {"mounted", true}, {"randomize", true}},
         modern, modernMounts, {{900, "Imp", 1}}, true, true},
        {"1281 without a mount: four colour bytes", {1281, {42, 49, 12}},
         {{"current", unmounted}, {"outfits", outfits}, {"mounts", mounts}}, modern, modernMounts, {}, false, false},
        {"1281 without feature 12: the colours all the same", {1281, {42, 49}},
         {{"current", unmounted}, {"outfits", outfits}}, modern, {}, {}, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The row is const, so its fields are copied before being filled up. A row that brings its
        // own current outfit keeps it; the others get the mounted one with type 5.
        json fields = row.fields;
        if (!fields.contains("current"))
            fields["current"] = current;
        if (row.withExtras)
            fields.update(extras);
        const auto args = onlyEvent(feed(row.context, "open_outfit_window", fields), "onOpenOutfitWindow");
        const CreaturePtr preview = arg<CreaturePtr>(args, 0);
        ASSERT_TRUE(preview);
        EXPECT_EQ(preview->getOutfit().getId(), 5);
        EXPECT_EQ(preview->getOutfit().isMounted(), row.mounted);
        // The one row that expects a mounted preview also sends the randomize flag, so a single
        // expected value serves both checks.
        EXPECT_EQ(preview->getOutfit().isRandomizeMount(), row.mounted);
        EXPECT_EQ(arg<OutfitList>(args, 1), row.outfits);
        EXPECT_EQ(arg<MountList>(args, 3), row.mounts);
        EXPECT_EQ(arg<MountList>(args, 4), row.familiars);
        EXPECT_EQ(arg<IdNames>(args, 5), (row.withExtras ? IdNames{{1, "Wing"}} : IdNames{}));
        EXPECT_EQ(arg<IdNames>(args, 6), IdNames{});
        EXPECT_EQ(arg<IdNames>(args, 7), row.withExtras ? (IdNames{{3, "Glow"}, {4, "Spark"}}) : IdNames{});
        EXPECT_EQ(arg<IdNames>(args, 8), (row.withExtras ? IdNames{{2, "Outline"}} : IdNames{}));
    }
}

TEST_F(WindowMessagesTest, ExivaOptionsTutorialHintAndItemInfo)
{
    // The ten arguments are the six flags followed by the four lists. Any byte but 0 counts as
    // true, which is why 2 and 255 are sent beside 1.
    auto args = onlyEvent(feed({1098, {}}, "exiva_options",
                          {{"flags", {1, 0, 2, 0, 0, 255}}, {"lists", {{"Ann", "Bo"}, json::array(), {"Guild"}, {"X"}}}}),
                     "onReceiveExivaOptions");
    ASSERT_EQ(args.args.size(), 10u);
    std::vector<bool> flags;
    for (size_t i = 0; i < 6; ++i)
        flags.push_back(arg<bool>(args, i));
    EXPECT_EQ(flags, (std::vector<bool>{true, false, true, false, false, true}));
    using Names = std::vector<std::string>;
    EXPECT_EQ(arg<Names>(args, 6), (Names{"Ann", "Bo"}));
    EXPECT_EQ(arg<Names>(args, 7), Names{});
    EXPECT_EQ(arg<Names>(args, 8), Names{"Guild"});
    EXPECT_EQ(arg<Names>(args, 9), Names{"X"});

    EXPECT_EQ(arg<int>(onlyEvent(feed({1098, {}}, "tutorial_hint", {{"hint", 8}}), "onTutorialHint"), 0), 8);

    for (const Context& context : {Context{1098, {}}, Context{1098, {104}}}) {
        SCOPED_TRACE(context.features.empty() ? "byte counts" : "feature 104: word counts");
        // 250 still fits the byte count, while 1000 would be cut to 232 if the word were read as a
        // byte.
        const int count = context.features.empty() ? 250 : 1000;
        args = onlyEvent(feed(context, "item_info",
                         {{"items", {{{"item", WindowCoins}, {"count", count}, {"description", "coins"}},
                                     {{"item", WindowSword}, {"count", 1}, {"description", "a sword"}}}}}),
                    "onItemInfo");
        std::vector<std::tuple<int, int, std::string>> seen;
        for (const auto& [item, description] : arg<std::vector<gameevents::ItemInfoEntry>>(args, 0))
            seen.emplace_back(item->getId(), item->getCountOrSubType(), description);
        EXPECT_EQ(seen, (std::vector<std::tuple<int, int, std::string>>{{WindowCoins, count, "coins"}, {WindowSword, 1, "a sword"}}));
    }
}

TEST_F(WindowMessagesTest, AutomapFlags)
{
    const json flag = {{"position", {100, 200, 7}}, {"icon", 2}, {"description", "cave"}};
    struct Row
    {
        const char* name;
        Context context;
        json fields;
        const char* event;
    };
    // A field the layout lacks is not sent, even if the row sets it. So `remove` has no effect
    // without feature 38, and subtype 1 does no harm at 1199, though the same value at 1200 is
    // refused below.
    const Row rows[] = {
        {"without 38 a set remove flag is no field: added", {1098, {}}, {{"remove", true}}, "onAddAutomapFlag"},
        {"38, flag 0: added", {1098, {38}}, {{"remove", false}}, "onAddAutomapFlag"},
        {"38, flag 1: removed", {1098, {38}}, {{"remove", true}}, "onRemoveAutomapFlag"},
        {"1199: no subtype byte", {1199, {38}}, {{"subtype", 1}, {"remove", true}}, "onRemoveAutomapFlag"},
        {"1200: subtype 0", {1200, {38}}, {{"subtype", 0}}, "onAddAutomapFlag"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        json fields = flag;
        fields.update(row.fields);
        const auto args = onlyEvent(feed(row.context, "automap_flag", fields), row.event);
        EXPECT_EQ(arg<Position>(args, 0), Position(100, 200, 7));
        EXPECT_EQ(arg<int>(args, 1), 2);
        EXPECT_EQ(arg<std::string>(args, 2), "cave");
    }
    json fields = flag;
    fields["subtype"] = 1;
    // An unknown subtype fails the whole message, with no event raised. The check that errors
    // exist must stop the test if it fails, because back() on an empty list is undefined.
    const Outcome bad = feed({1200, {38}}, "automap_flag", fields);
    EXPECT_FALSE(bad.passed);
    EXPECT_TRUE(bad.events.empty());
    ASSERT_FALSE(bad.lines(Fw::LogError).empty());
    EXPECT_NE(bad.lines(Fw::LogError).back().find(
                  "ProtocolGame::parseAutomapFlag: unhandled cyclopedia map data subtype 1"),
              std::string::npos)
        << bad.lines(Fw::LogError).back();
}

// The two button bytes change places at 971. The bytes 1, 2 mean enter 1 and escape 2 at 970, but
// enter 2 and escape 1 at 971.
TEST_F(WindowMessagesTest, ModalDialogButtonsSwapFrom971)
{
    const json dialog = {{"dialogId", 3000000000u},
                         {"title", "Title"},
                         {"text", "Message"},
                         {"buttons", {{{"text", "Ok"}, {"id", 4}}, {{"text", "Cancel"}, {"id", 5}}}},
                         {"choices", {{{"text", "A"}, {"id", 9}}}},
                         {"buttonBytes", {1, 2}},
                         {"priority", true}};
    // The cast is needed because the version is an int here, and a brace initialiser does not
    // allow narrowing it to the 16-bit member.
    for (const auto& [client, enter, escape] : {std::tuple{970, 1, 2}, {971, 2, 1}}) {
        SCOPED_TRACE(client);
        const auto args = onlyEvent(feed({uint16_t(client), {}}, "modal_dialog", dialog), "onModalDialog");
        EXPECT_EQ(arg<uint32_t>(args, 0), 3000000000u);
        EXPECT_EQ(arg<std::string>(args, 1), "Title");
        EXPECT_EQ(arg<std::string>(args, 2), "Message");
        EXPECT_EQ(arg<IdNames>(args, 3), (IdNames{{4, "Ok"}, {5, "Cancel"}}));
        EXPECT_EQ(arg<int>(args, 4), enter);
        EXPECT_EQ(arg<int>(args, 5), escape);
        EXPECT_EQ(arg<IdNames>(args, 6), (IdNames{{9, "A"}}));
        EXPECT_TRUE(arg<bool>(args, 7));
    }
    // A dialog without buttons still raises its event, with an empty list, and the false priority
    // shows that the flag is read rather than fixed at true.
    json quiet = dialog;
    quiet["priority"] = false;
    quiet["buttons"] = json::array();
    const auto args = onlyEvent(feed({971, {}}, "modal_dialog", quiet), "onModalDialog");
    EXPECT_EQ(arg<IdNames>(args, 3), IdNames{});
    EXPECT_FALSE(arg<bool>(args, 7));
}

// The messages are first encoded whole, then each body is tried at its cuts under the context of
// its own row. Messages whose layout changes appear more than once, so that the optional fields
// are cut too.
TEST_F(WindowMessagesTest, EveryCutFailsShortAndRaisesNothing)
{
    const json items = {{{"item", WindowCoins}, {"count", 30}}, {{"item", WindowSword}}};
    struct Row
    {
        Context context;
        json message;
    };
    const Row rows[] = {
        {{1098, {}}, message("extended_opcode", {{"opcode", 0}, {"buffer", "abc"}})},
        {{1281, {5}}, message("open_npc_trade", {{"npcName", "Ann"}, {"items", {{{"item", WindowCoins}, {"subType", 1}, {"name", "c"}}}}})},
        {{1098, {98, 39}}, message("player_goods", {{"money", 5}, {"goods", {{{"item", WindowCoins}, {"amount", 2}}}}})},
        {{1334, {}}, message("player_goods", {{"goods", {{{"item", WindowSword}}}}})},
        {{1098, {}}, message("own_trade", {{"name", "Ann"}, {"items", items}})},
        {{1098, {104}}, message("counter_trade", {{"name", "Bo"}, {"items", items}})},
        {{1281, {51}}, message("edit_text", {{"item", {{"item", WindowCoins}}}, {"text", "t"}, {"writer", "w"}, {"date", "d"}})},
        {{1009, {}}, message("edit_text", {{"item", {{"item", WindowSword}}}, {"text", "t"}})},
        {{1098, {}}, message("edit_list", {{"text", "list"}})},
        {{1098, {}}, message("open_outfit_window", {{"current", {{"type", 5}}}, {"first", 1}, {"last", 3}})},
        {{1281, {42, 49, 12, 123, 118}},
         message("open_outfit_window",
                 {{"current", {{"type", 5}, {"mount", 3}}},
                  {"outfits", {{{"type", 7}, {"name", "C"}, {"mode", 1}}}},
                  {"mounts", {{{"id", 3}, {"name", "H"}, {"mode", 1}}}},
                  {"familiars", {{{"id", 4}, {"name", "I"}, {"mode", 1}}}},
                  {"wings", {{{"id", 1}, {"name", "W"}}}},
                  {"shaders", {{{"id", 2}, {"name", "S"}}}}})},
        {{1098, {}}, message("exiva_options", {{"lists", {{"a"}, {"b"}, {"c"}, {"d"}}}})},
        {{1098, {}}, message("tutorial_hint", {{"hint", 3}})},
        {{1200, {38}}, message("automap_flag", {{"position", {1, 2, 3}}, {"description", "x"}})},
        {{1098, {104}}, message("item_info", {{"items", {{{"item", WindowCoins}, {"count", 2}, {"description", "d"}}}}})},
        {{1098, {}}, message("modal_dialog", {{"title", "t"}, {"buttons", {{{"text", "b"}}}}, {"choices", {{{"text", "c"}}}}})},
    };
    // The bodies are matched to the rows by index, so they must stay in the same order. A body
    // tried under another row's context would be read by the wrong layout.
    const std::vector<std::string> bodies = messagecases::encodeEach(*kit, rows);
    for (size_t i = 0; i < bodies.size(); ++i) {
        // These rows have no name, so the message's own JSON tells which one failed.
        SCOPED_TRACE(rows[i].message.dump());
        messagecases::expectEveryCutShort(*kit, rows[i].context, bodies[i]);
    }
}

} // namespace
