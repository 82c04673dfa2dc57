// A game run from login to its end against our game peer, with g_game's
// events caught by a Lua table and time on a ManualClock: the order of the
// events, the logouts, the connection's errors and its watch, the pings, the
// reset of the run state and the playback of records.
#include <asio/error.hpp>
#include <filesystem>
#include <fstream>

#include "gamefixture.h"

#include "base/core/clock.h"
#include "base/stdext/exception.h"
#include "game/connectionsilence.h"
#include "game/game.h"
#include "game/protocol/messagemodes.h"
#include "game/protocol/opcodetable.h"
#include "lua/luabinder.h"
#include "lua/luainterface.h"
#include "net/neterror.h"
#include "world/creatures/localplayer.h"
#include "world/map/map.h"
#include "world/standinworldhost.h"

using namespace gametest;
using nlohmann::json;
using Events = std::vector<std::string>;

namespace {

constexpr auto PeerWait = std::chrono::seconds(15);

// Puts the login step in front of the given ones, so a test lists just what follows it:
// send("9a"), expect(1) becomes login, send, expect. The client is fixed at 1100, and the tests
// set g_game to the same version.
json session(const std::vector<int>& features, const json& steps)
{
    json all = json::array({{{"login", json::object()}}});
    for (const json& step : steps)
        all.push_back(step);
    return {{"client", 1100}, {"features", features}, {"steps", all}};
}

// Takes a hex text such as "9a", a named message with its fields, or an array of texts, which
// travels as one message: ["28", "9a"] arrives as "289a".
json send(const json& message)
{
    return {{"send", message}};
}

// Stands for `count` messages from the client. In front of a close it keeps the peer from hanging
// up before it has read what the client sent.
json expect(int count)
{
    return {{"expect", count}};
}

// Runs g_game against the peer with its clock standing still between calls of advance, so
// scheduled work comes due at exact times. The network itself still runs in real time, which is
// why the tests mix advance with pumpUntil.
class LifecycleTest : public GameTest
{
protected:
    void SetUp() override
    {
        g_clock.setSource(&m_clock);
        catchGameEvents();
        // A known value to compare with: a run sets the rate to 0, and its end has to bring 60
        // back.
        standInWorldHost().targetFps = 60;
        // The parsers of these opcodes come later: the protocol's Lua hook
        // hands their messages to Game as the parsers will.
        g_lua.bindGlobalFunction("lifecycleOpcode", [](int opcode) {
            // Goes by the parser's name in the opcode table, so the opcode numbers are not
            // repeated here.
            const std::string_view parser = opcodes::choose(uint8_t(opcode)).name;
            if (parser == "parsePing")
                g_game.processPing();
            else if (parser == "parsePingBack")
                g_game.processPingBack();
            else if (parser == "parseDeath")
                g_game.processDeath(0, 100); // the body without features 70 and 4
            else if (parser == "parsePendingGame")
                g_game.processPendingGame();
            else if (parser == "parseEnterGame") {
                // The two calls give the event order that the pending-game case expects:
                // onEnterGame, then onGameStart.
                g_game.processEnterGame();
                g_game.processGameStart();
            } else
                return false;
            // True marks the opcode as handled by the hook; for any other parser name false hands
            // it back to the protocol.
            return true;
        });
    }
    void TearDown() override
    {
        // The base class disconnects and pumps once more, still on the manual clock. The source
        // must be cleared after that, since m_clock is a member and goes with the fixture.
        GameTest::TearDown();
        g_clock.setSource(nullptr);
        standInWorldHost().targetFps = 60;
    }

    // Logs in to the peer's connection `index` and waits for the login message.
    void login(dvtest::GamePeer& peer, int index, const std::string& record = {})
    {
        g_game.loginWorld("acc", "pw", "Testworld", "127.0.0.1", peer.port(), "Knight", "", "", record);
        // Set before the first pump, so no opcode can arrive without the hook. ASSERT leaves this
        // helper alone, not the test that called it.
        hookProtocol();
        ASSERT_FALSE(peer.waitLine("LOGIN ", index, PeerWait, pumpOnce).empty()) << peer.output();
    }
    void hookProtocol()
    {
        // Each login or playback makes a new protocol object, so the hook has to be set again for
        // each. The Lua global also keeps that protocol alive until it is replaced or set to nil.
        g_lua.pushObject(g_game.getProtocolGame());
        g_lua.setGlobal("protocol");
        g_lua.runBuffer("function protocol.onOpcode(self, op, msg) return lifecycleOpcode(op) end", "=hook");
    }
    // Moves the clock on and runs what became due.
    void advance(int64_t ms)
    {
        // Pumps once, so a caller that waits for the network as well needs pumpUntil afterwards.
        m_clock.advanceMillis(ms);
        pumpOnce();
    }
    // The protocol pointer is the sign of a run: it is set while logging in as well as online and
    // is gone once the run has ended.
    bool ended()
    {
        return pumpUntil([] { return !g_game.getProtocolGame(); });
    }

    ManualClock m_clock{1'000'000'000};
};

// A record file of our own in "records".
void writeRecord(const std::string& name, const std::string& lines)
{
    // The path is relative and so lands in the temporary work directory of the test program. A
    // line holds direction, time and payload, as in "< 0 9a".
    std::filesystem::create_directories("records");
    std::ofstream("records/" + name) << lines;
}

// The names of the client messages the peer read on connection `index`, in order.
std::vector<std::string> received(const dvtest::GamePeer& peer, int index)
{
    std::vector<std::string> names;
    // The comma belongs to the match: without it connection 1 would also match 10.
    const std::string tag = "\"connection\": " + std::to_string(index) + ",";
    for (const std::string& line : dvtest::lines(peer.output()))
        if (line.rfind("RECV ", 0) == 0 && line.find(tag) != std::string::npos)
            names.push_back(line.substr(5, line.find(' ', 5) - 5));
    return names;
}

// One run on one connection of the peer. `steps` and `drive` are the two ends of the same talk and
// must fit: the messages that the peer expects are those that `drive` causes.
struct RunCase
{
    const char* name;
    std::vector<int> features;
    json steps;                     // the peer's, after the login
    std::function<void()> drive;    // the client's part, until the run has ended
    Events events;                  // g_game's events in order
    std::vector<std::string> sent;  // the client messages the peer read
};

TEST_F(LifecycleTest, EventOrderOfARun)
{
    const std::vector<RunCase> cases = {
        {"a refused login, then the server closes", {}, {send({{"message", "login_error"}, {"text", "Wrong password"}}), {{"close", json::object()}}},
         [&] { ASSERT_TRUE(ended()); },
         {"onLoginError Wrong password"}, {}},
        {"game start at the first opcode above 0x32, the server closes", {}, {send("9a"), expect(1), {{"close", json::object()}}},
         [&] { ASSERT_TRUE(ended()); }, {"onGameStart", "onGameEnd"}, {"sendChangeFightModes"}},
        {"the server resets the connection", {50}, {send("9a"), expect(1), {{"reset", json::object()}}},
         [&] { ASSERT_TRUE(ended()); },
         {"onGameStart", "onConnectionError Connection reset by peer 104", "onGameEnd"}, {"sendChangeFightModes"}},
        {"death keeps the run; forceLogout ends it", {}, {send("9a"), expect(1), {{"wait", 300}}, send("28"), expect(1)},
         [&] {
             // An ASSERT in a lambda leaves the lambda alone; the checks after c.drive() still
             // run.
             ASSERT_TRUE(pumpUntil([] { return g_game.isOnline(); }));
             // With no speed a step ends at once.
             g_game.getLocalPlayer()->setSpeed(220);
             g_game.getLocalPlayer()->walk(Position(100, 100, 7), Position(101, 100, 7));
             EXPECT_TRUE(g_game.getLocalPlayer()->isWalking());
             // The counterpart of the check after the death: both times the game is online, and it
             // is the death that makes actions impossible.
             EXPECT_TRUE(g_game.isActionPossible());
             // The peer waits between the fight modes and opcode 28, which leaves time for the
             // walk checks above.
             ASSERT_TRUE(pumpUntil([] { return g_game.isDead(); }));
             EXPECT_FALSE(g_game.getLocalPlayer()->isWalking()) << "death stops the walk";
             EXPECT_TRUE(g_game.isOnline());
             EXPECT_FALSE(g_game.isActionPossible());
             g_game.forceLogout();
             // No pump in between: forceLogout ends the run at once and does not wait for the
             // server to close.
             EXPECT_FALSE(g_game.getProtocolGame());
             // The stopped step's finish event holds the player until it runs.
             advance(2000);
         },
         {"onGameStart", "onDeath 0 100", "onGameEnd"}, {"sendChangeFightModes", "sendLogout"}},
        {"cancelLogin while logging in", {}, {expect(1)},
         [&] {
             EXPECT_TRUE(g_game.isLogging());
             // Ends a login that is not yet online. It still sends the logout, but with no game
             // started there is neither onGameStart nor onGameEnd.
             g_game.cancelLogin();
             EXPECT_FALSE(g_game.getProtocolGame());
         },
         {}, {"sendLogout"}},
        {"cancelLogin online", {}, {send("9a"), expect(2)},
         [&] {
             ASSERT_TRUE(pumpUntil([] { return g_game.isOnline(); }));
             g_game.cancelLogin();
         },
         {"onGameStart", "onGameEnd"}, {"sendChangeFightModes", "sendLogout"}},
        {"safeLogout online waits for the server to close", {}, {send("9a"), expect(2), {{"close", json::object()}}},
         [&] {
             ASSERT_TRUE(pumpUntil([] { return g_game.isOnline(); }));
             g_game.safeLogout();
             // safeLogout sends the same message as forceLogout but keeps the run until the server
             // closes the connection.
             EXPECT_TRUE(g_game.isOnline());
             ASSERT_TRUE(ended());
         },
         {"onGameStart", "onGameEnd"}, {"sendChangeFightModes", "sendLogout"}},
        {"safeLogout and forceLogout while logging in send nothing", {}, {expect(1)},
         [&] {
             // Neither call may send or end anything while logging in. The single sendLogout that
             // the peer reads comes from the cancelLogin at the end.
             g_game.safeLogout();
             g_game.forceLogout();
             EXPECT_TRUE(g_game.isLogging());
             g_game.cancelLogin();
         },
         {}, {"sendLogout"}},
        {"pending game, enter game", {35},
         {send({{"message", "pending_game"}}), expect(1), send({{"message", "enter_game"}}), expect(1),
          {{"close", json::object()}}},
         [&] { ASSERT_TRUE(ended()); }, {"onPendingGame", "onEnterGame", "onGameStart", "onGameEnd"},
         {"sendEnterGame", "sendChangeFightModes"}},
    };
    json sessions = json::array();
    for (const RunCase& c : cases)
        sessions.push_back(session(c.features, c.steps));
    // One peer serves all the cases. Connection i plays session i, so the logins must come in the
    // order of the table.
    dvtest::GamePeer peer(sessions, authText());
    ASSERT_NE(peer.port(), 0) << peer.output();

    for (size_t i = 0; i < cases.size(); ++i) {
        const RunCase& c = cases[i];
        SCOPED_TRACE(c.name);
        setGame(1100, c.features);
        // Throws away the version events that setGame has just raised, so the list starts empty
        // for the run.
        gameEvents();
        login(peer, int(i));
        c.drive();
        EXPECT_FALSE(g_game.isOnline());
        EXPECT_FALSE(g_game.getProtocolGame());
        // Only a game's end resets the run; the next login replaces the player.
        const bool wasOnline = std::find(c.events.begin(), c.events.end(), "onGameEnd") != c.events.end();
        // In the refused login, for example, onGameEnd is absent and the player is still there
        // after the run.
        EXPECT_EQ(!g_game.getLocalPlayer(), wasOnline);
        EXPECT_EQ(gameEvents(), c.events);
        // Waits until the peer has finished with the connection, so that its list of received
        // messages is complete before it is compared.
        ASSERT_FALSE(peer.waitLine("CLOSED " + std::to_string(i), 0, PeerWait, pumpOnce).empty()) << peer.output();
        EXPECT_EQ(received(peer, int(i)), c.sent) << peer.output();
    }
    // The four fight settings of a fresh run; the PVP mode with feature 50.
    const json plain = peer.waitJson("RECV sendChangeFightModes", 0);
    EXPECT_EQ(plain["fightMode"], 2);
    EXPECT_EQ(plain["chaseMode"], 0);
    EXPECT_EQ(plain["safeFight"], 1);
    EXPECT_FALSE(plain.contains("pvpMode"));
    EXPECT_FALSE(plain.contains("extra"));
    const json withPvp = peer.waitJson("RECV sendChangeFightModes", 1);
    EXPECT_EQ(withPvp["pvpMode"], 0);
    EXPECT_FALSE(withPvp.contains("extra"));
    EXPECT_EQ(peer.output().find("ERROR"), std::string::npos) << peer.output();
}

TEST_F(LifecycleTest, ConnectionErrorsAndTheEndOfFile)
{
    // The end of file is asio's miscellaneous error 2 alone: our refused
    // frames and the system's error 2 have the same value.
    struct Row
    {
        const char* name;
        std::error_code error;
        Events events;
    };
    const std::error_code refused(2, netErrorCategory());
    // Three rows share the value 2 and differ in category alone, so a check of the value by itself
    // would silence all three. Other errors are raised as their message followed by their value.
    const std::vector<Row> rows = {
        {"end of file", asio::error::eof, {}},
        {"our refused frame, value 2", refused, {"onConnectionError " + refused.message() + " 2"}},
        {"the system's error 2", std::error_code(ENOENT, std::system_category()),
         {"onConnectionError No such file or directory 2"}},
        {"reset", asio::error::connection_reset, {"onConnectionError Connection reset by peer 104"}},
    };
    setGame(1100, {});
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        gameEvents();
        // Nothing listens there; the error comes before the connection's own.
        g_game.loginWorld("acc", "pw", "Testworld", "127.0.0.1", 9, "Knight", "", "");
        // Handed in directly, without pumping, so the result does not depend on what the network
        // reports.
        g_game.processConnectionError(row.error);
        EXPECT_FALSE(g_game.getProtocolGame());
        EXPECT_EQ(gameEvents(), row.events);
    }
    // Offline, an error is no event.
    g_game.processConnectionError(asio::error::connection_reset);
    EXPECT_EQ(gameEvents(), Events{});
}

TEST_F(LifecycleTest, LoginChecksChangeNothing)
{
    struct Row
    {
        const char* name;
        uint16_t version;
        // Wider than a port on purpose: 70000 cut to 16 bits would be 4464 (70000 - 65536), so the
        // range has to be checked before the value is narrowed.
        int port;
        std::string error;
    };
    const std::vector<Row> rows = {
        {"no protocol version", 0, 7171, "Must set a valid game protocol version before logging."},
        {"port 0", 1100, 0, "Invalid world port 0"},
        {"port 70000 is no port 4464", 1100, 70000, "Invalid world port 70000"},
        {"port -1", 1100, -1, "Invalid world port -1"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        setGame(row.version, {});
        // Grows when a run is reset, so an equal number after the failed login shows that the
        // checks come before any change.
        const uint32_t session = g_game.getGameRevealSession();
        const std::string name = g_game.getCharacterName();
        try {
            g_game.loginWorld("acc", "pw", "Testworld", "127.0.0.1", row.port, "Knight", "", "");
            ADD_FAILURE() << "no throw";
        } catch (const stdext::exception& e) {
            EXPECT_EQ(std::string(e.what()), row.error);
        }
        EXPECT_FALSE(g_game.getProtocolGame());
        EXPECT_EQ(g_game.getGameRevealSession(), session) << "no reset";
        EXPECT_EQ(g_game.getCharacterName(), name);
    }
    // A second login while the first logs in leaves the first alone.
    setGame(1100, {});
    // Nothing is pumped after this call, so the first login is still under way when the second one
    // is tried.
    g_game.loginWorld("acc", "pw", "Testworld", "127.0.0.1", 9, "Knight", "", "");
    const auto first = g_game.getProtocolGame();
    const auto player = g_game.getLocalPlayer();
    try {
        g_game.loginWorld("acc2", "pw", "Other", "127.0.0.1", 9, "Mage", "", "");
        ADD_FAILURE() << "no throw";
    } catch (const stdext::exception& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to login into a world while already online or logging.");
    }
    // The refused login must change neither the objects nor the names: "Mage" and "Other" may not
    // appear anywhere.
    EXPECT_EQ(g_game.getProtocolGame(), first);
    EXPECT_EQ(g_game.getLocalPlayer(), player);
    EXPECT_EQ(g_game.getCharacterName(), "Knight");
    EXPECT_EQ(g_game.getWorldName(), "Testworld");
    EXPECT_EQ(player->getName(), "Knight");
    EXPECT_THROW(g_game.playRecord("any"), stdext::exception);
    g_game.cancelLogin();
}

TEST_F(LifecycleTest, VersionsAndTheirEvents)
{
    struct Row
    {
        int version;
        const char* error; // empty: accepted
    };
    const Row rows[] = {
        {740, ""},
        {740, ""}, // the same value: no event
        {739, "Protocol version 739 not supported"},
        {0, ""},
        {LastSupportedVersion, ""},
        {LastSupportedVersion + 1, "Protocol version 1601 not supported"},
    };
    // Starts from version 0 and drops the events of getting there, so that `want` holds the
    // changes of the loop alone.
    setGame(0, {});
    gameEvents();
    Events want;
    uint16_t current = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.version);
        try {
            g_game.setProtocolVersion(uint16_t(row.version));
            // Reached when nothing was thrown, so a row that names an error fails here.
            EXPECT_STREQ(row.error, "");
            // Of the six rows three give an event: 740, 0 and 1600. The second 740 changes
            // nothing, and 739 and 1601 are refused.
            if (row.version != current)
                want.push_back("onProtocolVersionChange " + std::to_string(row.version));
            current = uint16_t(row.version);
        } catch (const stdext::exception& e) {
            EXPECT_EQ(std::string(e.what()), row.error);
        }
        // After a refusal `current` is still the version before it, so this also shows that 739
        // left 740 in place and 1601 left 1600.
        EXPECT_EQ(g_game.getProtocolVersion(), current);
        // The message modes follow the version: none below 740.
        EXPECT_EQ(translateMessageModeToServer(Plx::MessageSay) != Plx::MessageInvalid, current >= 740);
    }
    EXPECT_EQ(gameEvents(), want);

    // The client version clears the features first; the same value keeps them.
    g_game.setClientVersion(1100);
    // Enabled after the version, because the change to 1100 would have cleared it.
    g_game.enableFeature(24);
    g_game.setClientVersion(1100);
    EXPECT_TRUE(g_game.getFeature(24));
    g_game.setClientVersion(1200);
    EXPECT_FALSE(g_game.getFeature(24));
    // Two events from three calls: setting 1100 a second time raises none.
    EXPECT_EQ(gameEvents(), (Events{"onClientVersionChange 1100", "onClientVersionChange 1200"}));

    // Online, neither changes.
    g_game.processGameStart();
    EXPECT_THROW(g_game.setProtocolVersion(1100), stdext::exception);
    EXPECT_THROW(g_game.setClientVersion(1100), stdext::exception);
    EXPECT_EQ(g_game.getClientVersion(), 1200);
    g_game.setClientVersion(1200); // unchanged is no change
    g_game.processDisconnect();
}

TEST_F(LifecycleTest, ResetAndKeptFieldsOfARun)
{
    // One value of the run: `set` moves it away from its default, `get` reads it as text, and
    // `afterEnd` is the text expected once the run has ended.
    struct Field
    {
        const char* name;
        std::function<void()> set;
        std::function<std::string()> get;
        std::string afterEnd;
    };
    auto text = [](auto value) { return std::to_string(value); };
    // Two kinds stand side by side. The beat, the time offset, the permissions, the death and the
    // map's values go back to their defaults; the walk steps, custom os, tile callback and feature
    // keep what was set. A bool prints as 0 or 1.
    const std::vector<Field> fields = {
        {"server beat", [] { g_game.setServerBeat(75); }, [&] { return text(g_game.getServerBeat()); }, "50"},
        {"server time offset", [] { g_game.setServerTimeOffset(-30); }, [&] { return text(g_game.getServerTimeOffset()); }, "0"},
        {"can report bugs", [] { g_game.setCanReportBugs(true); }, [&] { return text(g_game.canReportBugs()); }, "0"},
        {"can exiva options", [] { g_game.setCanExivaOptions(true); }, [&] { return text(g_game.canExivaOptions()); }, "0"},
        {"dead", [] { g_game.processDeath(1, 2); }, [&] { return text(g_game.isDead()); }, "0"},
        {"walk max steps", [] { g_game.setWalkMaxSteps(4); }, [&] { return text(g_game.getWalkMaxSteps()); }, "4"},
        {"custom os", [] { g_game.setCustomOs(21); }, [&] { return text(g_game.getOs()); }, "21"},
        {"tile callback", [] { g_game.enableTileThingLuaCallback(true); }, [&] { return text(g_game.isTileThingLuaCallbackEnabled()); }, "1"},
        {"feature", [] { g_game.enableFeature(137); }, [&] { return text(g_game.getFeature(137)); }, "1"},
        {"description ready", [] { g_map.setDescriptionReady(true); }, [&] { return text(g_map.isDescriptionReady()); }, "0"},
        {"aware range", [] { g_map.setAwareRange({1, 2, 3, 4}); },
         [&] { const AwareRange& r = g_map.getAwareRange(); return fmt::format("{} {} {} {}", r.left, r.top, r.right, r.bottom); },
         "8 6 9 7"},
        {"target fps", [] {}, [&] { return text(standInWorldHost().targetFps); }, "60"},
    };
    setGame(1100, {});
    // The second message keeps the run going while the test looks.
    writeRecord("reset.rec", "< 0 9a\n< 100000 9a\n");
    g_game.playRecord("reset.rec");
    // Drops the events raised by setGame, so the list compared at the end starts with onGameStart.
    gameEvents();
    // Playback starts 50 ms after playRecord, so this step lets the first message of the record
    // run and bring the game online.
    advance(50);
    ASSERT_TRUE(pumpUntil([] { return g_game.isOnline(); }));
    EXPECT_EQ(standInWorldHost().targetFps, 0) << "a game runs without a target rate";
    EXPECT_EQ(g_game.getCharacterName(), "Player");
    EXPECT_EQ(g_game.getWorldName(), "Record");
    // The target rate has an empty `set`: the running game itself has changed it to 0, and the end
    // must restore 60. Setting "dead" raises the "onDeath 1 2" of the list below.
    for (const Field& field : fields)
        field.set();
    // Read while the game is online, so that the greater number afterwards comes from the end of
    // the run and not from its start.
    const uint32_t session = g_game.getGameRevealSession();
    g_game.processDisconnect();
    for (const Field& field : fields)
        EXPECT_EQ(field.get(), field.afterEnd) << field.name;
    EXPECT_GT(g_game.getGameRevealSession(), session);
    EXPECT_EQ(g_game.getCharacterName(), "");
    EXPECT_EQ(g_game.getWorldName(), "");
    EXPECT_EQ(g_game.getPing(), -1);
    EXPECT_FALSE(g_game.getLocalPlayer());
    EXPECT_EQ(gameEvents(), (Events{"onGameStart", "onDeath 1 2", "onGameEnd"}));
    // Neither the end of a run nor TearDown resets these three, so they are put back by hand for
    // the tests that follow.
    g_game.setWalkMaxSteps(1);
    g_game.setCustomOs(0);
    g_game.enableTileThingLuaCallback(false);
}

// How many pings the peer has read on connection `index`.
int pingsRead(const dvtest::GamePeer& peer, int index)
{
    const auto names = received(peer, index);
    // Compares the whole name, so sendPingBack is not counted as a ping.
    return int(std::count(names.begin(), names.end(), "sendPing"));
}

TEST_F(LifecycleTest, PingsByFeature)
{
    const json pingBack = send({{"message", "ping_back"}});
    // The session's place is its connection number, so the blocks below must log in as 0, 1 and 2
    // in turn.
    const std::vector<json> sessions = {
        // Features 24 and 25 off: a ping by hand, answered; the answer schedules the next.
        session({}, {send("9a"), expect(2), pingBack, expect(1)}),
        // 24: the first ping a delay after the start; an extra answer; the server's own ping.
        session({24}, {send("9a"), expect(2), pingBack, expect(1), pingBack, pingBack, expect(1),
                       send({{"message", "ping"}}), expect(1)}),
        // 25: the ping is the extended opcode, which the server has not enabled.
        session({25}, {send("9a"), expect(1)}),
    };
    dvtest::GamePeer peer(sessions, authText());
    ASSERT_NE(peer.port(), 0) << peer.output();
    auto startGame = [&](int index, const std::vector<int>& features) {
        setGame(1100, features);
        gameEvents();
        login(peer, index);
        ASSERT_TRUE(pumpUntil([] { return g_game.isOnline(); }));
        // Each session sends this message once, so its occurrence number over the whole output
        // equals the connection number.
        ASSERT_FALSE(peer.waitLine("RECV sendChangeFightModes", index, PeerWait, pumpOnce).empty());
    };
    // Real time for the peer to read what was sent (nothing, in the negative checks).
    auto settle = [] { pumpUntil([] { return false; }, std::chrono::milliseconds(300)); };
    auto pumpForPingBack = [](const std::string& event) {
        return pumpUntil([&] {
            // Reads the list without emptying it, since the whole sequence is compared at the end
            // of the block.
            const Events events = gameEvents(false);
            return std::find(events.begin(), events.end(), event) != events.end();
        });
    };

    {
        SCOPED_TRACE("features off");
        startGame(0, {});
        // Five seconds of game time, well past the ping delay of one second, in which nothing may
        // be sent.
        for (int i = 0; i < 5; ++i)
            advance(1000);
        settle();
        EXPECT_EQ(pingsRead(peer, 0), 0) << "no ping of its own";
        g_game.ping();
        // Ignored while the first has no answer; the count of 1 below would be 2 otherwise.
        g_game.ping(); // one outstanding at a time
        // Moves the clock without pumping, so the answer cannot be handled before the 25 ms have
        // passed and the measured ping is exactly 25.
        m_clock.advanceMillis(25);
        ASSERT_TRUE(pumpForPingBack("onPingBack 25")) << peer.output();
        EXPECT_EQ(g_game.getPing(), 25);
        // The peer's log of what it read can trail its answer.
        EXPECT_TRUE(pumpUntil([&] { return pingsRead(peer, 0) >= 1; }));
        EXPECT_EQ(pingsRead(peer, 0), 1);
        // Pumping has not moved the clock since the answer, so 999 ms is one short of the delay
        // and the next millisecond makes it due.
        advance(999);
        settle();
        EXPECT_EQ(pingsRead(peer, 0), 1);
        advance(1);
        EXPECT_FALSE(peer.waitLine("RECV sendPing ", 1, PeerWait, pumpOnce).empty()) << "a ping delay after the answer";
        EXPECT_EQ(gameEvents(), (Events{"onGameStart", "onPingBack 25"}));
        // The run must end before the next block logs in, because a login while online throws.
        g_game.forceLogout();
    }
    {
        SCOPED_TRACE("feature 24");
        startGame(1, {24});
        // Set after the game has started, so it applies from the second ping on. The first stays
        // at 1000 ms: 299 + 700 + 1.
        g_game.setPingDelay(300);
        advance(299); // the first was scheduled with the delay of its time
        advance(700);
        settle();
        EXPECT_EQ(pingsRead(peer, 1), 0);
        advance(1);
        m_clock.advanceMillis(40);
        ASSERT_TRUE(pumpForPingBack("onPingBack 40")) << peer.output();
        // The second ping uses the new delay, 300 ms after the answer: 299 ms send nothing, and
        // the next millisecond sends it.
        advance(299);
        settle();
        EXPECT_EQ(pingsRead(peer, 1), 1);
        // Created before the second ping goes out, so that the message about the extra answer
        // cannot be missed.
        LogCapture log;
        advance(1);
        m_clock.advanceMillis(15);
        ASSERT_TRUE(pumpUntil([&] { return log.all().find("Got an invalid ping from server") != std::string::npos; }))
            << peer.output() << log.all();
        // The first of the two answers set 15. The extra one belongs to no ping and must not
        // overwrite the value.
        EXPECT_EQ(g_game.getPing(), 15);
        // The extra answer is not counted: the next ping still goes out.
        advance(300);
        EXPECT_FALSE(peer.waitLine("RECV sendPing ", 2, PeerWait, pumpOnce).empty()) << peer.output();
        // The server's ping is answered at once.
        EXPECT_FALSE(peer.waitLine("RECV sendPingBack", 0, PeerWait, pumpOnce).empty()) << peer.output();
        // The extra answer raises no event. The peer sends its own ping after it has read the
        // client's third one, so onPing also shows that the third was sent.
        EXPECT_EQ(gameEvents(), (Events{"onGameStart", "onPingBack 40", "onPingBack 15", "onPing"}));
        g_game.forceLogout();
        // The delay outlives the run, so the default is put back for the next block, which counts
        // on 1000 ms.
        g_game.setPingDelay(1000);
    }
    {
        SCOPED_TRACE("feature 25");
        startGame(2, {25});
        LogCapture log;
        // The ping comes due as with feature 24 but goes by the extended opcode. It is refused
        // with a log line, and the peer must read no sendPing.
        advance(1000);
        ASSERT_TRUE(pumpUntil([&] {
            return log.all().find("Unable to send extended opcode 2, extended opcodes are not enabled") != std::string::npos;
        })) << log.all();
        settle();
        EXPECT_EQ(pingsRead(peer, 2), 0);
        g_game.forceLogout();
    }
}

TEST_F(LifecycleTest, ConnectionFailingIsRaisedOnceAndTakenBackOnce)
{
    // The connection's last read is on the steady clock: the silences are real,
    // the time the game allows one made short.
    struct Silence
    {
        // The member is initialised before the constructor's body runs, so it holds the old limit.
        // The destructor puts that back even when an ASSERT leaves the test early.
        const int64_t before = connectionSilenceMillis();
        Silence() { setConnectionSilenceMillis(1500); }
        ~Silence() { setConnectionSilenceMillis(before); }
    } silence;
    // The peer's pause of 2100 ms is longer than the limit of 1500, so the connection counts as
    // failing before the second "9a" arrives. After that one the peer sends nothing more, which
    // makes the second silence.
    dvtest::GamePeer peer(session({}, {send("9a"), expect(1), {{"wait", 2100}}, send("9a")}), authText());
    ASSERT_NE(peer.port(), 0) << peer.output();
    setGame(1100, {});
    gameEvents();
    login(peer, 0);
    ASSERT_TRUE(pumpUntil([] { return g_game.isOnline(); }));
    // The game's check of the connection runs on the manual clock, so it takes an advance to raise
    // an event; isConnectionOk itself follows real time.
    advance(1000);
    EXPECT_TRUE(g_game.isConnectionOk());
    ASSERT_TRUE(pumpUntil([] { return !g_game.isConnectionOk(); }, std::chrono::seconds(8)));
    // The first check after the silence raises the event, and the second finds it already raised
    // and must stay quiet.
    advance(1000);
    advance(1000); // not again
    ASSERT_TRUE(pumpUntil([] { return g_game.isConnectionOk(); }, std::chrono::seconds(8))) << peer.output();
    // Two checks again, for the recovery: "false" may appear once.
    advance(1000);
    advance(1000);
    // The flag has to work a second time in the same run, after it was raised and taken back once.
    ASSERT_TRUE(pumpUntil([] { return !g_game.isConnectionOk(); }, std::chrono::seconds(8)));
    advance(1000);
    g_game.forceLogout(); // the end takes it back
    // The last "false" comes after onGameEnd: the end of the run takes back a warning that is
    // still raised.
    EXPECT_EQ(gameEvents(), (Events{"onGameStart", "onConnectionFailing true", "onConnectionFailing false",
                                    "onConnectionFailing true", "onGameEnd", "onConnectionFailing false"}));
}

// The "<" lines' payloads of a record, in order.
std::vector<std::string> receivedPayloads(const std::string& path)
{
    std::vector<std::string> payloads;
    std::ifstream file(path);
    std::string direction, time, payload;
    // The time is read but not kept, so records made at different speeds can be compared. A file
    // that is not there yet gives an empty list, which lets the caller poll for it.
    while (file >> direction >> time >> payload)
        if (direction == "<")
            payloads.push_back(payload);
    return payloads;
}

TEST_F(LifecycleTest, PlaybackOfOurRecordAndThePeersRaisesTheRunsEvents)
{
    // The array goes out as one message with two opcodes, so the records must hold "289a" as a
    // single payload.
    const json run = session({}, {send("9a"), expect(1), send(json::array({"28", "9a"})), send("05aa"),
                                  {{"close", json::object()}}});
    dvtest::GamePeer peer(run, authText());
    ASSERT_NE(peer.port(), 0) << peer.output();
    setGame(1100, {});
    gameEvents();
    // A login's player is announced to Lua as it is made; a played record's is not.
    g_lua.runBuffer("playersCreated = 0 function LocalPlayer.onCreate() playersCreated = playersCreated + 1 end",
                    "=onCreate");
    // getGlobal pushes the value and popInteger takes it off again, so the Lua stack is left as it
    // was.
    auto playersCreated = [] {
        g_lua.getGlobal("playersCreated");
        const int n = g_lua.popInteger();
        return n;
    };
    login(peer, 0, "ours.rec");
    EXPECT_EQ(playersCreated(), 1);
    ASSERT_TRUE(ended()) << peer.output();
    // The events of the live run serve as the expected result for both playbacks below.
    const Events live = gameEvents();
    ASSERT_EQ(live, (Events{"onGameStart", "onDeath 0 100", "onGameEnd"}));

    // The recorder writes out as the protocol goes; the hook's global holds it.
    g_lua.runBuffer("protocol = nil", "=release");
    g_lua.collectGarbage();
    // The recorder may still be writing, so the test waits until all three payloads can be read
    // from the file.
    ASSERT_TRUE(pumpUntil([] { return receivedPayloads("records/ours.rec").size() == 3; }, std::chrono::seconds(5)));
    // The peer writes the same session as a record of its own, which gives the client's recording
    // something independent to be compared with.
    ASSERT_TRUE(dvtest::GamePeer::record(run, "records/peers.rec").ok());
    EXPECT_EQ(receivedPayloads("records/ours.rec"), receivedPayloads("records/peers.rec"));
    EXPECT_EQ(receivedPayloads("records/ours.rec"), (std::vector<std::string>{"9a", "289a", "05aa"}));

    for (const char* record : {"ours.rec", "peers.rec"}) {
        SCOPED_TRACE(record);
        g_game.playRecord(record);
        // Playback makes a new protocol, and without the hook the death in the record would not
        // reach g_game.
        hookProtocol();
        EXPECT_EQ(g_game.getLocalPlayer()->getName(), "Player");
        // Still the one player of the live login: playback makes its player without calling
        // onCreate.
        EXPECT_EQ(playersCreated(), 1);
        advance(49);
        EXPECT_FALSE(g_game.isOnline()) << "nothing before 50 ms";
        advance(1);
        ASSERT_TRUE(ended());
        EXPECT_EQ(gameEvents(), live);
    }
    // A missing file changes nothing.
    const uint32_t session = g_game.getGameRevealSession();
    try {
        g_game.playRecord("missing.rec");
        ADD_FAILURE() << "no throw";
    } catch (const stdext::exception& e) {
        EXPECT_EQ(std::string(e.what()), "Invalid record file.");
    }
    EXPECT_FALSE(g_game.getProtocolGame());
    EXPECT_EQ(g_game.getGameRevealSession(), session);
}

} // namespace
