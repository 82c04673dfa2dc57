// g_game's requests from Lua on a logged-in connection to our game peer,
// which decodes every message from the message tables: the conversions of
// the binder (widths, lists, maps, the strict 64-bit price) as they reach
// the wire, and the refusals that send nothing. g_game's events are caught
// by a metatable on the bound table itself. A row that sends nothing must
// leave nothing behind: the next row's message is the next one read.
#include <chrono>
#include <filesystem>

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "base/resources/resourcemanager.h"
#include "bindingtest.h"
#include "game/game.h"
#include "game/protocol/messagemodes.h"
#include "game/protocol/protocolgame.h"
#include "lua/luabinder.h"
#include "lua/luainterface.h"
#include "support/gamecredentials.h"
#include "support/support.h"
#include "support/thingclasses.h"
#include "world/gameconfig.h"

using nlohmann::json;

namespace {

// The same number goes to the peer's script, to the message modes and to both of g_game's
// versions, because the two ends must agree on one version.
constexpr int Version = 1340;

// One request and all that it may cause. play() uses the members in the order native, code,
// expression, events, message. An empty events list is still a check: the row then asserts that no
// event was raised.
struct Row
{
    const char* what;
    std::string code;                  // run first
    std::string expression = {};       // then evaluated, when given, and compared with `want`
    std::string want = {};
    // Only the fields named here are compared, so a row lists just those whose conversion it is
    // about. With null, play() does not wait for anything, and a message sent by mistake shows up
    // as a wrong name at the next read.
    json message = nullptr;            // {"builder": name, fields...}; null when nothing is sent
    std::vector<std::string> events = {};
    std::function<void()> native = {}; // run before the code: what the server would have said
};

// The name is stored among the fields under the key "builder", which play() takes out of the
// comparison again. A braced list of pairs that begin with strings becomes a JSON object, so
// {{"mode", 1}} arrives here as fields and not as an array.
json msg(const char* builder, json fields = json::object())
{
    fields["builder"] = builder;
    return fields;
}

// Lua asks __index just for keys the table lacks, so the bound functions of g_game work as before,
// while a missing name that begins with "on" gives a function that records its call. Arguments are
// joined by spaces and a table by commas within braces, as in "onAddVip 7 Ann 1 friend 3 true
// {1,2}". table.concat limits such tables to lists of strings and numbers.
const char* LUA_SETUP = R"(
    gameEventList = {}
    setmetatable(g_game, {__index = function(_, name)
        if type(name) ~= 'string' or name:sub(1, 2) ~= 'on' then return nil end
        return function(...)
            local line = name
            for i = 1, select('#', ...) do
                local v = select(i, ...)
                line = line .. ' ' .. (type(v) == 'table' and '{' .. table.concat(v, ',') .. '}' or tostring(v))
            end
            gameEventList[#gameEventList + 1] = line
        end
    end})
    function takeEvents()
        local list = gameEventList
        gameEventList = {}
        return list
    end
    -- What the log gained while f ran contains text.
    function logsWhile(text, f)
        local before = #logged()
        f()
        return logged():sub(before + 1):find(text, 1, true) ~= nil
    end
    -- "false true" when the call fails with an error containing text.
    function failsWith(text, f, ...)
        local ok, e = pcall(f, ...)
        return tostring(ok) .. ' ' .. tostring(not ok and tostring(e):find(text, 1, true) ~= nil)
    end
)";

class GameSession : public BindingTest
{
protected:
    // A failed ASSERT here skips the test body, but TearDown still runs, so that must cope with a
    // half-finished setup.
    void SetUp() override
    {
        BindingTest::SetUp();
        dvtest::writeTypingIcon(m_work / "images/game/console/typing.png");
        ASSERT_TRUE(g_resources.addSearchPath(m_work.string()));
        // play() hands this string to the peer it starts.
        m_auth = dvtest::useTestCredentials();
        ASSERT_FALSE(m_auth.empty()) << "the RSA test key's numbers are missing";
        g_gameConfig.setLastSupportedVersion(1600);
        run(LUA_SETUP);
    }
    // The session ends first, while the search path and the Lua side still exist, and the base
    // class goes last. m_work outlives this method, so its path is unregistered before the folder
    // object is destroyed.
    void TearDown() override
    {
        g_game.processDisconnect();
        // Gives work left over from the disconnect a turn before the game is reset.
        pumpOnce();
        resetGame();
        g_resources.removeSearchPath(m_work.string());
        BindingTest::TearDown();
    }
    // The Lua function puts a new list in place before it returns the old one, so each call yields
    // the events since the previous call. It is called directly, with no arguments and one result,
    // because the list is wanted as a vector and not as text.
    static std::vector<std::string> takeEvents()
    {
        g_lua.getGlobal("takeEvents");
        g_lua.safeCall(0, 1);
        return g_lua.popValue<std::vector<std::string>>();
    }
    void play(const std::vector<Row>& rows);

    dvtest::TempDir m_work{"gamesession"};
    std::string m_auth;
};

// Starts a peer, logs in, plays the rows in order over that one connection and ends with a stop
// request. The ASSERT macros leave the function at the first failure, which is why it returns
// void; a missing or misnamed message would otherwise shift every later read.
void GameSession::play(const std::vector<Row>& rows)
{
    // After the login the peer is told to expect 1 << 20 = 1048576 messages, far more than the
    // rows send, so it keeps reading for the whole run. Feature 63 is listed here and enabled in
    // g_game below; the two must match.
    const json script = {{"client", Version}, {"features", {63}}, {"steps", {{{"login", json::object()}}, {{"expect", 1 << 20}}}}};
    dvtest::GamePeer peer(script, m_auth);
    ASSERT_NE(peer.port(), 0) << peer.output();
    int received = 0;
    // Asks for the line by its running index, which moves on with each call. pumpOnce is passed
    // along so that the client keeps working during the wait, as both ends of the connection
    // depend on this test.
    auto nextMessage = [&] { return peer.waitLine("RECV ", received++, std::chrono::seconds(15), pumpOnce); };

    buildMessageModes(Version);
    // Versions and feature are set before loginWorld, so the connection starts with them in force.
    // Placeholder 0 is the version, used twice, and 1 is the port the peer reported.
    run(fmt::format("g_game.setClientVersion({0}) g_game.setProtocolVersion({0}) g_game.enableFeature(63)"
                    " g_game.loginWorld('4711', 'pw', 'Testworld', '127.0.0.1', {1}, 'Knight Rho', '', '', '')",
                    Version, peer.port()));
    // Two waits, one for each end: first the peer has read the login, then the client reports its
    // connection as up.
    ASSERT_FALSE(peer.waitLine("LOGIN ", 0, std::chrono::seconds(15), pumpOnce).empty()) << peer.output();
    ASSERT_TRUE(pumpUntil([] { return g_game.getProtocolGame() && g_game.getProtocolGame()->isConnected(); }));
    // The script has no step that announces the start of the game, so the test makes the call
    // itself.
    g_game.processGameStart();
    ASSERT_TRUE(g_game.isOnline());
    // Starting the game sends the fight modes by itself. That message is consumed here, and the
    // events so far are dropped below, so the first row sees just its own effects.
    ASSERT_EQ(nextMessage().rfind("RECV sendChangeFightModes {", 0), 0u);
    takeEvents();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Runs ahead of the code so that Lua can read what it set up; events it raises count as
        // the row's, as with onAddVip in the VIP row.
        if (row.native)
            row.native();
        run(row.code);
        if (!row.expression.empty())
            EXPECT_EQ(eval(row.expression), row.want);
        // Taken after the expression, so events raised by evaluating it are included.
        EXPECT_EQ(takeEvents(), row.events);
        // Leaves without reading, since a wait for a message that should not come would cost the
        // full fifteen seconds.
        if (!row.message.is_object())
            continue;
        const std::string line = nextMessage();
        ASSERT_FALSE(line.empty()) << peer.output();
        const std::string name = row.message["builder"];
        // The " {" after the name keeps it from matching a longer name that merely starts the same
        // way.
        ASSERT_EQ(line.rfind("RECV " + name + " {", 0), 0u) << line;
        const json got = json::parse(line.substr(line.find('{')));
        EXPECT_FALSE(got.contains("extra")) << line;
        // A field the peer did not report is read as null, so it fails the comparison with key and
        // line shown instead of throwing.
        for (const auto& [key, value] : row.message.items())
            if (key != "builder")
                EXPECT_EQ(got.value(key, json()), value) << key << " in " << line;
    }
    // Nothing more than the rows' messages came: the next one is this stop.
    run("g_game.stop()");
    const std::string line = nextMessage();
    EXPECT_EQ(line.rfind("RECV sendStop {", 0), 0u) << line;
}

} // namespace

// The rows share one session and their order matters: VIP 7 is added in one row and removed in the
// next, after which removing 8 must send nothing.
TEST_F(GameSession, RequestsReachTheServerAsConverted)
{
    const json zeros26 = json(std::vector<int>(26, 0));
    json wheel = json::array({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    // Ten points given in Lua are expected as 36 slots, the other 26 filled with 0. The zeros are
    // appended one at a time because pushing zeros26 itself would nest it as a single element.
    for (const auto& zero : zeros26)
        wheel.push_back(zero);
    // Numbers are cut to the parameter's width: -1 becomes 2^32 - 1 = 4294967295, 2.9 becomes 2,
    // chase mode 257 becomes 257 - 256 = 1 and 300 walk steps become 300 - 256 = 44. A flag
    // follows Lua's truth, where 0 is true. Prices are strict: 2^53 passes, while 2^53 + 2, the
    // next number a double can hold, is refused like 1.5 and -1. Lists drop elements that do not
    // convert, and the count follows: {5, true, 7} is sent as two ids.
    const std::vector<Row> rows = {
        {"login while online", "",
         "failsWith('Unable to login into a world while already online or logging.', g_game.loginWorld, "
         "'4711', 'pw', 'Testworld', '127.0.0.1', 7171, 'Knight Rho', '', '', '')",
         "false true"},
        {"the error's prefix", "",
         "select(2, pcall(g_game.loginWorld, 'a', 'b', 'c', 'd', 1, 'e', '', '', '')):sub(1, 17)",
         "C++ call failed: "},
        {"walk without a direction", "", "g_game.walk(8)", "false"},
        {"talk of the empty text", "g_game.talk('')"},
        {"talk without a text", "g_game.talk()"},
        {"talk of a number", "g_game.talk(42)", "", "", msg("sendTalk", {{"mode", 1}, {"message", "42"}})},
        {"auto walk of 128", "", "logsWhile('Auto walk path too great', function() local d = {} "
                                 "for i = 1, 128 do d[i] = 1 end g_game.autoWalk(d, {x = 100, y = 100, z = 7}) end)",
         "true"},
        {"auto walk without a position", "", "failsWith('attempt to cast', g_game.autoWalk, {1})", "false true"},
        {"keyboard walk skips what is no direction", "g_game.appendKeyboardWalk({1, 'x', 3})", "", "",
         msg("sendAppendKeyboardWalk", {{"steps", {"E", "W"}}})},
        {"party invite of -1", "g_game.partyInvite(-1)", "", "", msg("sendInviteToParty", {{"creatureId", 4294967295u}})},
        {"party invite of 2.9", "g_game.partyInvite(2.9)", "", "", msg("sendInviteToParty", {{"creatureId", 2}})},
        {"share experience with 0", "g_game.partyShareExperience(0)", "", "", msg("sendShareExperience", {{"active", 1}})},
        {"chase mode 257", "g_game.setChaseMode(257)", "g_game.getChaseMode()", "1",
         msg("sendChangeFightModes", {{"chaseMode", 1}}), {"onChaseModeChange 1"}},
        {"market offer at 2^53", "g_game.createMarketOffer(1, 100, 0, 3, 2^53, 0)", "", "",
         msg("sendMarketCreateOffer", {{"type", 1}, {"itemId", 100}, {"amount", 3},
                                       {"price", 9007199254740992ull}, {"anonymous", 0}})},
        {"market price 1.5", "", "failsWith('attempt to cast', g_game.createMarketOffer, 1, 100, 0, 1, 1.5, 0)", "false true"},
        {"market price -1", "", "failsWith('attempt to cast', g_game.createMarketOffer, 1, 100, 0, 1, -1, 0)", "false true"},
        {"market price 2^53 + 2", "", "failsWith('attempt to cast', g_game.createMarketOffer, 1, 100, 0, 1, 2^53 + 2, 0)",
         "false true"},
        {"anonymous is a byte", "g_game.createMarketOffer(0, 100, 0, 1, 10, 2)", "", "",
         msg("sendMarketCreateOffer", {{"price", 10}, {"anonymous", 1}})},
        {"70000 coins", "g_game.transferCoins('a', 70000)", "", "",
         msg("sendTransferCoins", {{"recipient", "a"}, {"amount", 70000}})},
        {"ten wheel points", "g_game.sendApplyWheelPoints({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 0, 0, 0, 0)", "", "",
         msg("sendApplyWheelPoints", {{"slots", wheel}})},
        {"talisman path 4", "", "logsWhile('BountyTalismanUpgrade: invalid pathIndex 4', "
                                "function() g_game.bountyTalismanUpgrade(4) end)", "true"},
        {"loot list skips what is no id", "g_game.requestQuickLootBlackWhiteList(1, 2, {5, true, 7})", "", "",
         msg("sendQuickLootBlackWhitelist", {{"listType", 1}, {"count", 2}, {"itemIds", {5, 7}}})},
        {"daily reward in key order", "g_game.requestGetRewardDaily(1, {[7] = 1, [3] = 2})", "", "",
         msg("sendGetRewardDaily", {{"value", 1}, {"items", {{3, 2}, {7, 1}}}})},
        {"a VIP as its six values", "vip = g_game.getVips()[7]",
         "#vip .. ' ' .. vip[1] .. ' ' .. vip[2] .. ' ' .. vip[3] .. ' ' .. vip[4] .. ' ' .. tostring(vip[5]) .. ' ' "
         ".. table.concat(vip[6], ',')",
         "6 Ann 1 friend 3 true 1,2", nullptr, {"onAddVip 7 Ann 1 friend 3 true {1,2}"},
         [] { g_game.processVipAdd(7, "Ann", 1, "friend", 3, true, {1, 2}); }},
        {"a known VIP removed", "g_game.removeVip(7)", "next(g_game.getVips())", "nil",
         msg("sendRemoveVip", {{"playerId", 7}})},
        {"an unknown VIP left alone", "g_game.removeVip(8)"},
        {"the connection is alive", "", "tostring(g_game.isConnectionOk()) .. ' ' .. tostring(g_game.isLogging())",
         "true false"},
        {"open without an item", "", "g_game.open(nil, nil)", "-1"},
        {"walk steps cut to 8 bits", "g_game.setWalkMaxSteps(300)", "g_game.getWalkMaxSteps()", "44"},
        {"team finder for a boss", "g_game.assembleTeamFinder(10, 200, 3, 5, 4, true, 1700000000, 1, 11, 12, 13, 14)",
         "", "", msg("sendAssembleTeamFinder", {{"activityType", 1}, {"activity", {11}}})},
        {"team finder for a hunt", "g_game.assembleTeamFinder(10, 200, 3, 5, 4, false, 1700000000, 2, 11, 12, 13, 14)",
         "", "", msg("sendAssembleTeamFinder", {{"values", {10, 200, 3, 5, 4, 0, 1700000000}}, {"activityType", 2},
                                                {"activity", {12, 13}}})},
        {"team finder for a quest", "g_game.assembleTeamFinder(1, 2, 3, 4, 5, true, 6, 3, 11, 12, 13, 14)", "", "",
         msg("sendAssembleTeamFinder", {{"activityType", 3}, {"activity", {14}}})},
    };
    play(rows);
}
