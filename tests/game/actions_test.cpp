// The player's actions on a logged-in connection, each message decoded by
// our game peer from the message tables, and g_game's events caught by a Lua
// table: one row per action and branch. A row that sends nothing must leave
// no message behind: the next row's message is the next one the peer reads.
#include "gamefixture.h"

#include "base/core/clock.h"
#include "base/core/dispatcher.h"
#include "game/game.h"
#include "game/events/tap.h"
#include "game/protocol/messagemodes.h"
#include "assets/thingtypemanager.h"
#include "base/resources/resourcemanager.h"
#include "lua/luabinder.h"
#include "support/makeassets.h"
#include "support/tempdir.h"
#include "lua/luainterface.h"
#include "world/things/container.h"
#include "world/creatures/creature.h"
#include "world/attached/attachedeffect.h"
#include "world/things/item.h"
#include "world/creatures/localplayer.h"
#include "world/map/map.h"

using namespace gametest;
using nlohmann::json;
using Events = std::vector<std::string>;
using Dirs = std::vector<Plx::Direction>;

namespace {

// Listed by name in a session's features, next to features that rows give as bare numbers. Both
// versions of the attack test need it, because their rows compare the targetSequence field.
constexpr int TargetSequence = 32; // the attack and follow messages carry the sequence

// One step of a session. run() performs the call, compares the caught events with the row's whole
// list, then reads a message if the row expects one. Rows share the login and the game state, so
// their order matters: a target attacked in one row is still attacked in the next, and a list of
// rows can't be reordered freely.
struct ActionRow
{
    const char* what;
    // May be empty. A call that sends two messages is written as two rows: the first makes the
    // call and names the first message and the events, the second calls nothing and names the
    // second message.
    std::function<void()> call;
    // Just the fields written here are compared, so a row may leave out fields it doesn't care
    // about. Flags are written as 1 and 0, not true and false, because the json library never
    // treats a boolean as equal to a number.
    json message; // {"builder": name, fields...}; null when nothing is sent
    // The exact list in order. The empty default is itself a check: a row without events fails if
    // its call raises one that the table catches.
    Events events = {};
};

// One login with its own client version and features. A test passes several sessions when the same
// actions must behave differently by version or feature.
struct Session
{
    int version;
    // Written without 63, which run() adds to this list for the peer and for the game alike.
    std::vector<int> features;
    std::vector<ActionRow> rows;
};

// A creature with just an id, placed on no tile here. The ids used with it show up in decimal in
// the event texts: 0x10000001 is 268435457 and 0x10000002 is 268435458.
CreaturePtr creatureOnMap(uint32_t id)
{
    auto c = std::make_shared<Creature>();
    c->setId(id);
    c->onAppear(); // on the map: attacked and followed creatures count only there
    return c;
}

// Supplies a clock moved by hand, a small set of item types and the caught events. Tests either
// hand sessions to run() or call g_game directly when no login is needed.
class ActionsTest : public GameTest
{
protected:
    // The order matters: the clock is replaced before anything else happens, the event table
    // exists before the game is set up, and the version is set before the types are loaded.
    void SetUp() override
    {
        // From here time stands still unless a test advances m_clock and calls g_clock.update(),
        // so time limits can be tested to the millisecond without waiting.
        g_clock.setSource(&m_clock);
        m_clock.setMillis(50000);
        g_clock.update();
        catchGameEvents();
        // Item types 100 to 105: 103 a ground, 104 a ground that changes the floor, 105 one never walked on.
        dvtest::makeAssets({"things", m_things.dir() + "things.dat", "-"},
                           R"({"version": 1098, "features": [], "header": [4660, 105, 1, 1, 1], "records": [{}, {}, {}, )"
                           R"({"attrs": [["ground", 100]]}, {"attrs": [["ground", 100], ["floorChange"]]}, )"
                           R"({"attrs": [["ground", 100], ["notWalkable"]]}, {"category": 1}, {"category": 2}, {"category": 3}]})");
        setGame(1098, {}); // the layout the types are written in
        // Makes the temporary directory visible to the resource manager, so that the file written
        // above as things.dat is found under "/things". Without the path the load fails and the
        // test stops here.
        ASSERT_TRUE(g_resources.addSearchPath(m_things.string(), true));
        ASSERT_TRUE(g_things.loadDat("/things"));
        // gameEvents() hands over what was caught since its last call and starts afresh. Calling
        // it without using the result, as here and in many rows, throws away events that belong to
        // the preparation.
        gameEvents();
    }
    // Undoes SetUp after the base class has finished with the game. The globals outlive the
    // fixture, so types, search path and clock source would otherwise leak into the next test.
    void TearDown() override
    {
        GameTest::TearDown();
        g_things.terminate();
        g_resources.removeSearchPath(m_things.string());
        // m_clock is a member and is destroyed soon after this, so g_clock must let go of its
        // address first.
        g_clock.setSource(nullptr);
    }

    void run(const std::vector<Session>& sessions);

    ManualClock m_clock;
    // Lives as long as the fixture, because its path stays registered with g_resources until
    // TearDown.
    dvtest::TempDir m_things{"actions"};
};

// Plays the sessions one after another against a single peer. It is void because gtest's ASSERT
// macros need that: a fatal failure leaves run() but not the test that called it, so statements
// after run(), such as releasing static creatures, are still reached.
void ActionsTest::run(const std::vector<Session>& sessions)
{
    // The peer gets its scripts before the first login, one for each session in the same order, so
    // the n-th connection is decoded with the n-th session's version and features.
    json scripts = json::array();
    for (const Session& s : sessions) {
        json features = s.features;
        // Must match the push_back before setGame() below. If peer and game disagreed about the
        // features, the peer would decode the messages by a different layout than the one they
        // were written in.
        features.push_back(63);
        // The nested braces matter to the json library: a list of pairs that each start with a
        // string becomes an object, so the steps become an array of two objects, a login and an
        // expect. The expected count, 1 << 20 or 1048576, is far above what the rows send, so the
        // peer keeps reading until the connection closes.
        scripts.push_back({{"client", s.version},
                           {"features", features},
                           {"steps", {{{"login", json::object()}}, {{"expect", 1 << 20}}}}});
    }
    dvtest::GamePeer peer(scripts, authText());
    ASSERT_NE(peer.port(), 0) << peer.output();
    // Counts messages over the peer's whole output and is not reset between sessions. If the first
    // session produced 15 RECV lines, the second one starts at index 15.
    int received = 0;
    // Waits for the next unread message while pumpOnce keeps the client side running, since the
    // game and the test share this thread. After 15 seconds without one it returns an empty
    // string. The counter moves on even then, so a missing message isn't asked for twice.
    auto nextMessage = [&] {
        const std::string line = peer.waitLine("RECV ", received, std::chrono::seconds(15), pumpOnce);
        ++received;
        return line;
    };
    for (size_t n = 0; n < sessions.size(); ++n) {
        const Session& s = sessions[n];
        std::vector<int> features = s.features;
        features.push_back(63);
        // Version, features and message modes have to be in place before the login, because the
        // messages are written according to them.
        setGame(uint16_t(s.version), features);
        buildMessageModes(s.version);
        g_game.loginWorld("4711", "pw", "Testworld", "127.0.0.1", peer.port(), "Knight Rho", "", "");
        // The peer prints one LOGIN line for each connection, so session n waits for the line with
        // index n. An earlier session's login can't satisfy the wait.
        ASSERT_FALSE(peer.waitLine("LOGIN ", int(n), std::chrono::seconds(15), pumpOnce).empty()) << peer.output();
        ASSERT_TRUE(pumpUntil([] { return g_game.getProtocolGame() && g_game.getProtocolGame()->isConnected(); }));
        // Puts the game online, which makes it send its fight modes unasked. That message is read
        // on the next line; left unread, it would be taken for the first row's answer and shift
        // the rows after it.
        g_game.processGameStart();
        ASSERT_EQ(nextMessage().rfind("RECV sendChangeFightModes {", 0), 0u);
        // Drops what login and game start raised, so the first row sees its own events and nothing
        // else.
        gameEvents();
        for (const ActionRow& row : s.rows) {
            // Names the row, version and features in the failures below, because rows such as
            // "edit vip" or "attack" occur in more than one session.
            SCOPED_TRACE(std::string(row.what) + " at " + std::to_string(s.version) + ", features " +
                         json(s.features).dump());
            row.call();
            // Compared before the message is read. A call that sends two messages therefore lists
            // its events in full in the row that makes the call, and the following row with the
            // empty call lists none.
            EXPECT_EQ(gameEvents(), row.events);
            // Rows that send nothing don't wait here, which would cost a timeout each. A message
            // sent by mistake is found by the next row that reads one, or by the stop after the
            // last row.
            if (!row.message.is_object())
                continue;
            const std::string line = nextMessage();
            ASSERT_FALSE(line.empty()) << peer.output();
            const std::string name = row.message["builder"];
            // The space and brace after the name make the match exact: "RECV sendRequestBestiary
            // {" does not accept a sendRequestBestiaryOverview line, although one name begins with
            // the other.
            ASSERT_EQ(line.rfind("RECV " + name + " {", 0), 0u) << line;
            const json got = json::parse(line.substr(line.find('{')));
            // A message the peer reports with an "extra" field fails even when the fields named in
            // the row match.
            EXPECT_FALSE(got.contains("extra")) << line;
            // A field the peer didn't report reads as null, so it shows up as an ordinary mismatch
            // with its key rather than as an exception. The builder entry is skipped because it
            // was already matched as the message's name.
            for (const auto& [key, value] : row.message.items()) {
                if (key != "builder")
                    EXPECT_EQ(got.value(key, json()), value) << key << " in " << line;
            }
        }
        // Nothing more than the rows' messages came: the next one is this stop.
        g_game.getProtocolGame()->sendStop();
        // The stop was sent through the protocol and not through g_game.stop(), which would first
        // end a follow and send a message for it, and which is refused for a dead player. That
        // makes it a usable end mark for the session with the dead player too.
        const std::string line = nextMessage();
        EXPECT_EQ(line.rfind("RECV sendStop {", 0), 0u) << line;
        // Ends this session before the next login. The CLOSED line carries the session's number in
        // its text, hence index 0, and waiting for it keeps the peer's connections in step with
        // the loop.
        g_game.processDisconnect();
        EXPECT_FALSE(peer.waitLine("CLOSED " + std::to_string(n), 0, std::chrono::seconds(15), pumpOnce).empty());
    }
}

// The numbers in the events are the direction values: North 0, East 1, South 2, West 3, NorthEast
// 4, SouthWest 6, NorthWest 7 and InvalidDirection 8. Walking raises onWalk and then onForceWalk,
// while forceWalk raises just the second, and does so even for the invalid direction, for which
// nothing is sent. Turning knows the four straight directions; a diagonal is ignored.
TEST_F(ActionsTest, WalkingTurningAndStopping)
{
    // The two sides of the auto walk limit: 127 steps are sent and announced in full, 128 are
    // refused whole, without message or event, and are not cut down to 127. Keyboard walks have
    // the same kind of limit at 3 steps. The rows hold references to these vectors, so they must
    // live until run() returns.
    const Dirs long127(127, Plx::East);
    const Dirs long128(128, Plx::East);
    std::vector<ActionRow> walk = {
        {"walk north", [] { EXPECT_TRUE(g_game.walk(Plx::North)); }, msg("sendWalkNorth"), {"onWalk 0", "onForceWalk 0"}},
        {"walk south-west", [] { EXPECT_TRUE(g_game.walk(Plx::SouthWest)); }, msg("sendWalkSouthWest"),
         {"onWalk 6", "onForceWalk 6"}},
        {"walk without direction", [] { EXPECT_FALSE(g_game.walk(Plx::InvalidDirection)); }, nullptr},
        {"force walk without direction", [] { g_game.forceWalk(Plx::InvalidDirection); }, nullptr, {"onForceWalk 8"}},
        {"force walk north-west", [] { g_game.forceWalk(Plx::NorthWest); }, msg("sendWalkNorthWest"), {"onForceWalk 7"}},
        {"auto walk", [] { g_game.autoWalk({Plx::East, Plx::NorthEast}, {}); },
         msg("sendAutoWalk", {{"steps", {"E", "NE"}}}), {"onAutoWalk #0 1,4"}},
        {"auto walk of 127", [&] { g_game.autoWalk(long127, {}); }, msg("sendAutoWalk", {{"steps", json(std::vector<std::string>(127, "E"))}}),
         {"onAutoWalk #0 " + [] { std::string s = "1"; for (int i = 1; i < 127; ++i) s += ",1"; return s; }()}},
        {"auto walk of 128", [&] { g_game.autoWalk(long128, {}); }, nullptr},
        {"empty auto walk", [] { g_game.autoWalk({}, {}); }, nullptr},
        {"keyboard walk of 3", [] { g_game.appendKeyboardWalk({Plx::North, Plx::East, Plx::South}); },
         msg("sendAppendKeyboardWalk", {{"steps", {"N", "E", "S"}}})},
        {"keyboard walk of 4", [] { g_game.appendKeyboardWalk({Plx::North, Plx::East, Plx::South, Plx::West}); }, nullptr},
        {"turn east", [] { g_game.turn(Plx::East); }, msg("sendTurnEast")},
        {"turn west", [] { g_game.turn(Plx::West); }, msg("sendTurnWest")},
        {"turn north-east", [] { g_game.turn(Plx::NorthEast); }, nullptr},
        {"stop", [] { g_game.stop(); }, msg("sendStop")},
        {"typing", [] { g_game.sendTyping(true); }, msg("sendTyping", {{"typing", 1}})},
    };
    run({{1100, {}, walk}});
}

// The event arguments are the new target and then the old one, nil standing for none. Attacking
// the current target again ends the attack. Attacking while following first ends the follow, so
// two messages leave in a fixed order: the follow stop and then the attack.
TEST_F(ActionsTest, AttackFollowAndTheirSequence)
{
    // Static so that the rows' lambdas can use them without a capture; they are filled anew by the
    // test and released at its end.
    static CreaturePtr rat, wolf;
    rat = creatureOnMap(0x10000001);
    wolf = creatureOnMap(0x10000002);
    // The two fields that both sendAttack and sendFollow carry. A creature id of 0 is the stop
    // message.
    auto target = [](uint32_t id, uint32_t sequence) { return json{{"creatureId", id}, {"targetSequence", sequence}}; };
    // Below 963 every attack and follow counts one shared sequence up.
    std::vector<ActionRow> counted = {
        {"attack", [] { g_game.attack(rat); }, msg("sendAttack", target(0x10000001, 1)),
         {"onAttackingCreatureChange #268435457 nil"}},
        {"attack again stops", [] { g_game.attack(rat); }, msg("sendAttack", target(0, 2)),
         {"onAttackingCreatureChange nil #268435457"}},
        {"follow", [] { g_game.follow(wolf); }, msg("sendFollow", target(0x10000002, 3)),
         {"onFollowingCreatureChange #268435458 nil"}},
        {"attack stops following", [] { g_game.attack(rat); },
         msg("sendFollow", target(0, 4)),
         {"onFollowingCreatureChange nil #268435458", "onAttackingCreatureChange #268435457 nil"}},
        {"then the attack", [] {}, msg("sendAttack", target(0x10000001, 5))},
        {"attacking oneself", [] { g_game.attack(g_game.getLocalPlayer()); }, nullptr},
        {"cancel attack", [] { g_game.cancelAttack(); }, msg("sendAttack", target(0, 6)),
         {"onAttackingCreatureChange nil #268435457"}},
        {"auto walk stops following", [] { g_game.follow(wolf); g_game.autoWalk({Plx::West}, {}); },
         msg("sendFollow", target(0x10000002, 7)), {"onFollowingCreatureChange #268435458 nil",
                                                     "onFollowingCreatureChange nil #268435458", "onAutoWalk #0 3"}},
        {"its follow stop", [] {}, msg("sendFollow", target(0, 8))},
        {"then the path", [] {}, msg("sendAutoWalk", {{"steps", {"W"}}})},
        {"cancel both", [] { g_game.attack(rat); g_game.cancelAttackAndFollow(); }, msg("sendAttack", target(0x10000001, 9)),
         {"onAttackingCreatureChange #268435457 nil", "onAttackingCreatureChange nil #268435457",
          "onCancelAttackAndFollow"}},
        {"its message", [] {}, msg("sendCancelAttackAndFollow")},
    };
    // From 963 the sequence is the target's id, unchanged by a stop.
    std::vector<ActionRow> byId = {
        {"attack", [] { g_game.attack(rat); }, msg("sendAttack", target(0x10000001, 0x10000001)),
         {"onAttackingCreatureChange #268435457 nil"}},
        {"stop keeps the sequence", [] { g_game.attack(nullptr); }, msg("sendAttack", target(0, 0x10000001)),
         {"onAttackingCreatureChange nil #268435457"}},
        {"follow", [] { g_game.follow(wolf); }, msg("sendFollow", target(0x10000002, 0x10000002)),
         {"onFollowingCreatureChange #268435458 nil"}},
        {"stop ends following", [] { g_game.stop(); }, msg("sendFollow", target(0, 0x10000002)),
         {"onFollowingCreatureChange nil #268435458"}},
        {"then the stop", [] {}, msg("sendStop")},
    };
    // Versions on both sides of the change at 963. In the first session the numbers run from 1 to
    // 9 across attacks, follows and stops; the refused attack on oneself uses none, so cancelling
    // after number 5 sends 6. Cancelling both raises an event for the lost target but sends no
    // separate attack stop: after number 9 the next message is sendCancelAttackAndFollow.
    run({{962, {TargetSequence}, counted}, {963, {TargetSequence}, byId}});
    // Statics would otherwise keep these creatures until the process ends, long after the fixture
    // has been torn down.
    rat.reset();
    wolf.reset();
}

// A change sends the complete set of modes, not just the new value, and setting the value already
// in force sends and raises nothing.
TEST_F(ActionsTest, FightSettingsSendAllFourOnAChange)
{
    // Builds the expected set in a fixed order: fight, chase, safe, pvp. safe is an int because
    // the message carries 1 or 0.
    auto modes = [](int fight, int chase, int safe, int pvp) {
        return json{{"fightMode", fight}, {"chaseMode", chase}, {"safeFight", safe}, {"pvpMode", pvp}};
    };
    // The changes add up from row to row. Starting with fight mode 2, chase 0, safe 1 and pvp 0,
    // the messages carry (1,0,1,0), (1,1,1,0), (1,1,0,0) and (1,1,0,2).
    std::vector<ActionRow> withPvp = {
        {"fight mode", [] { g_game.setFightMode(1); }, msg("sendChangeFightModes", modes(1, 0, 1, 0)),
         {"onFightModeChange 1"}},
        {"unchanged fight mode", [] { g_game.setFightMode(1); }, nullptr},
        {"chase mode", [] { g_game.setChaseMode(1); }, msg("sendChangeFightModes", modes(1, 1, 1, 0)),
         {"onChaseModeChange 1"}},
        {"unchanged chase mode", [] { g_game.setChaseMode(1); }, nullptr},
        {"safe fight", [] { g_game.setSafeFight(false); }, msg("sendChangeFightModes", modes(1, 1, 0, 0)),
         {"onSafeFightChange false"}},
        {"unchanged safe fight", [] { g_game.setSafeFight(false); }, nullptr},
        {"pvp mode", [] { g_game.setPVPMode(2); }, msg("sendChangeFightModes", modes(1, 1, 0, 2)),
         {"onPVPModeChange 2"}},
        {"unchanged pvp mode", [] { g_game.setPVPMode(2); }, nullptr},
    };
    // Without feature 50 the pvp setter is refused outright, with no event and no message. The
    // next row names three modes, so pvpMode isn't compared there.
    std::vector<ActionRow> withoutPvp = {
        {"pvp mode without its feature", [] { g_game.setPVPMode(3); }, nullptr},
        {"fight mode", [] { g_game.setFightMode(3); },
         msg("sendChangeFightModes", {{"fightMode", 3}, {"chaseMode", 0}, {"safeFight", 1}}), {"onFightModeChange 3"}},
    };
    // The second session expects chase 0 and safe 1 although the first one ended with 1 and 0: the
    // settings must be back at their defaults for a new login.
    run({{1100, {50}, withPvp}, {1100, {}, withoutPvp}});
}

// stopKeyboardWalkAppend() sends a stop and remembers when it did so; takeKeyboardWalkStop() tells
// whether such a stop is recent enough, and using it up makes the next question false. The rows
// cover nothing remembered, both sides of the time limit, and a walk in between.
TEST_F(ActionsTest, KeyboardStopIgnoresOneCancelWithinASecond)
{
    std::vector<ActionRow> rows = {
        {"nothing recorded", [] { EXPECT_FALSE(g_game.takeKeyboardWalkStop()); }, nullptr},
        {"stop within the second", [this] {
             g_game.stopKeyboardWalkAppend();
             // Exactly 1000 ms still counts as within the second; the next row goes one
             // millisecond further and is too late.
             m_clock.advanceMillis(1000);
             // The manual clock's new time reaches the game through this call.
             g_clock.update();
             EXPECT_TRUE(g_game.takeKeyboardWalkStop());
             EXPECT_FALSE(g_game.takeKeyboardWalkStop()); // taken once
         }, msg("sendStop")},
        {"stop after the second", [this] {
             // The stop is sent here as well. What the time limit decides is whether the stop can
             // still be taken, not whether it goes out.
             g_game.stopKeyboardWalkAppend();
             m_clock.advanceMillis(1001);
             g_clock.update();
             EXPECT_FALSE(g_game.takeKeyboardWalkStop());
         }, msg("sendStop")},
        {"a walk clears it", [] {
             // Two messages leave in this row, the stop and then the walk. The second one is read
             // by the row after it.
             g_game.stopKeyboardWalkAppend();
             EXPECT_TRUE(g_game.walk(Plx::East));
             EXPECT_FALSE(g_game.takeKeyboardWalkStop());
         }, msg("sendStop"), {"onWalk 1", "onForceWalk 1"}},
        {"the walk's message", [] {}, msg("sendWalkEast")},
    };
    run({{1100, {}, rows}});
}

// Every action refused while not online, dead, or without a run: nothing
// sent, nothing raised, walk false.
void everyAction()
{
    // Made on the first call and shared by later ones. It has appeared on the map, so being off
    // the map can't be the reason why attack and follow are refused below.
    static CreaturePtr rat = creatureOnMap(0x10000001);
    EXPECT_FALSE(g_game.walk(Plx::North));
    g_game.forceWalk(Plx::North);
    g_game.autoWalk({Plx::North}, {});
    g_game.appendKeyboardWalk({Plx::North});
    g_game.stopKeyboardWalkAppend();
    // The refused stop just above must not have been recorded either; otherwise this would be
    // true.
    EXPECT_FALSE(g_game.takeKeyboardWalkStop());
    g_game.turn(Plx::North);
    g_game.stop();
    g_game.attack(rat);
    g_game.follow(rat);
    g_game.cancelAttackAndFollow();
    // These four values differ from the defaults, which are 2, 0, true and 0. Setting an equal
    // value does nothing even when the player can act, so it would prove nothing here.
    g_game.setFightMode(1);
    g_game.setChaseMode(1);
    g_game.setSafeFight(false);
    g_game.setPVPMode(1);
    g_game.sendTyping(true);
    // Type 100 is one of the loaded item types and the item has a map position, so the item
    // actions below have a real item to work on.
    const ItemPtr sword = Item::create(100);
    sword->setPosition(Position(100, 100, 7), 0);
    g_game.look(sword);
    // The target is one tile to the east, because a move onto the item's own position is dropped
    // even for a player who can act.
    g_game.move(sword, Position(101, 100, 7), 1);
    g_game.use(sword);
    // -1 is what open() returns when it has asked for no container; an accepted call returns the
    // container id, 0 or higher.
    EXPECT_EQ(g_game.open(sword, nullptr), -1);
    g_game.rotate(sword);
    g_game.wrap(sword);
    g_game.useInventoryItem(100);
    g_game.useWith(sword, rat);
    g_game.useInventoryItemWith(100, sword);
    g_game.browseField(Position(100, 100, 7));
    g_game.equipItem(sword);
    g_game.equipItemId(100, 0);
    g_game.requestItemInfo(sword, 0);
    g_game.mount(true);
    g_game.talk("hi");
    g_game.talkChannel(1, 7, "hi");
    g_game.talkPrivate(5, "Ann", "hi");
    g_game.openPrivateChannel("Ann");
    g_game.requestChannels();
    g_game.joinChannel(7);
    g_game.partyInvite(1);
    g_game.partyLeave();
    g_game.sendPartyAnalyzerReset();
    g_game.requestOutfit();
    g_game.addVip("Ann");
    g_game.removeVip(7);
    g_game.buyItem(sword, 1, false, false);
    g_game.requestTrade(sword, rat);
    g_game.acceptTrade();
    g_game.editText(1, "text");
    g_game.reportBug("bug");
    g_game.debugReport("a", "b", "c", "d");
    g_game.answerModalDialog(1, 2, 3);
    g_game.transferCoins("Ann", 5);
    g_game.leaveMarket();
    g_game.createMarketOffer(0, 100, 0, 1, 10, false);
    g_game.preyRequest();
    // The action types passed here and in the two calls below are known ones that do send when the
    // player can act. An unknown type would log a warning and send nothing, whatever the player's
    // state.
    g_game.bountyTaskAction(0, 0);
    g_game.weeklyTaskAction(2, 0);
    g_game.bountyPreferredAction(0, 0, 0);
    g_game.forgeRequest(0, false, 100, 0, 101, false, false);
    g_game.applyImbuement(0, 1, false);
    g_game.stashWithdraw(100, 1, 0);
    g_game.sendQuickLoot(1, sword);
    // A non-zero id, since 0 is refused in its own right.
    g_game.inspectCharacter(5, 0);
    g_game.requestBestiary();
    g_game.requestHighscore(0, 0, 0, "w", 0, 0, 1, 20);
    g_game.openWheel(5);
    g_game.requestTeamFinderList();
    g_game.sendWeaponProficiencyAction(0, 100);
    g_game.sendGmTeleport(Position(100, 100, 7));
    // Refusing has to leave the state alone as well: a target that was kept although nothing was
    // sent would show here.
    EXPECT_FALSE(g_game.getAttackingCreature());
    EXPECT_FALSE(g_game.getFollowingCreature());
}

// Covers two of the states in which the player can't act: before a login has been made, and dead
// in a running game. everyAction() checks the return values and state, the callers check events
// and messages.
TEST_F(ActionsTest, RefusedWithoutThePlayerBeingAbleToAct)
{
    // No login has happened in this test yet, so these calls also have to cope with there being no
    // game connection.
    everyAction(); // no run at all
    EXPECT_EQ(gameEvents(), Events{});
    std::vector<ActionRow> dead = {
        {"dead", [] {
             // The death raises events of its own. They are dropped before the actions, so what
             // run() compares with the empty list comes from everyAction() alone.
             g_game.processDeath(0, 100);
             gameEvents();
             everyAction();
         }, nullptr},
        {"fight settings unchanged", [] {
             // The setters called while dead must not have changed the values locally either: 2
             // and safe are the defaults, while everyAction() asked for 1 and unsafe.
             EXPECT_EQ(g_game.getFightMode(), 2);
             EXPECT_TRUE(g_game.isSafeFight());
         }, nullptr},
    };
    // Feature 50 is on so that the pvp setter is refused because of the death and not because its
    // feature is missing.
    run({{1100, {50}, dead}});
}

// The other two ways the player cannot act: connected before the game has
// started, and online once the connection is gone.
TEST_F(ActionsTest, RefusedOfflineWithAProtocolAndOnceDisconnected)
{
    // Written out by hand instead of using run(), which starts the game right after connecting.
    // This test needs the time between the two. Feature 63 must be listed in the script and in
    // setGame() below.
    const json script = {{"client", 1100},
                         {"features", {50, 63}},
                         {"steps", {{{"login", json::object()}}, {{"expect", 1 << 20}}}}};
    dvtest::GamePeer peer(json::array({script}), authText());
    ASSERT_NE(peer.port(), 0) << peer.output();
    setGame(1100, {50, 63});
    buildMessageModes(1100);
    g_game.loginWorld("4711", "pw", "Testworld", "127.0.0.1", peer.port(), "Knight Rho", "", "");
    ASSERT_FALSE(peer.waitLine("LOGIN ", 0, std::chrono::seconds(15), pumpOnce).empty()) << peer.output();
    // Pumps until the protocol reports its connection, so that the state tested next is a working
    // connection with a game that hasn't started.
    ASSERT_TRUE(pumpUntil([] { return g_game.getProtocolGame() && g_game.getProtocolGame()->isConnected(); }));
    // Makes sure the test really is in that state; if the game were online already, the checks
    // below would test something else.
    ASSERT_FALSE(g_game.isOnline());
    gameEvents();
    // Run on a live connection, so a message let through by mistake would reach the peer ahead of
    // the fight modes.
    everyAction();
    EXPECT_EQ(gameEvents(), Events{});
    // What went first once the game starts is its own fight modes: nothing before them.
    g_game.processGameStart();
    // Index 0 is the first message of the whole connection. Its being the fight modes proves that
    // nothing was sent earlier.
    const std::string first = peer.waitLine("RECV ", 0, std::chrono::seconds(15), pumpOnce);
    EXPECT_EQ(first.rfind("RECV sendChangeFightModes {", 0), 0u) << peer.output();
    gameEvents();

    // Closes the protocol alone. g_game.processDisconnect() is not called, so the game still
    // counts itself online, and the next line insists on that.
    g_game.getProtocolGame()->disconnect();
    ASSERT_TRUE(g_game.isOnline());
    // Waits until the peer has seen the close, so the actions below run when the connection is
    // gone on both sides.
    ASSERT_FALSE(peer.waitLine("CLOSED 0", 0, std::chrono::seconds(15), pumpOnce).empty()) << peer.output();
    everyAction();
    // Gives work queued by the refused actions twenty chances to run, so that late events would be
    // caught by the check below as well.
    for (int i = 0; i < 20; ++i)
        pumpOnce();
    EXPECT_EQ(gameEvents(), Events{});
    // Index 1 would be a second message after the fight modes. None is expected, so the wait is
    // meant to run out and return an empty string; 200 ms keeps that short.
    EXPECT_EQ(peer.waitLine("RECV ", 1, std::chrono::milliseconds(200), pumpOnce), "") << peer.output();
}

// The preview wears copies of the player's attached effects; the player keeps its own.
TEST_F(ActionsTest, OutfitWindowPreviewWearsCopiesOfThePlayersEffects)
{
    g_lua.registerClass<AttachedEffect>("AttachedEffect"); // attaching raises its Lua event
    // Thing 1 of the effect category, which the types loaded in SetUp contain.
    const AttachedEffectPtr glow = AttachedEffect::create(1, ThingCategoryEffect);
    ASSERT_TRUE(glow);
    // Different from the thing id 1, so the checks on the copy can tell whether both numbers were
    // carried over, each to its own place.
    glow->setId(7);
    const std::vector<ActionRow> rows = {
        {"preview", [glow] {
             const LocalPlayerPtr& player = g_game.getLocalPlayer();
             ASSERT_TRUE(player);
             player->attachEffect(glow);
             // Attaching raises events; they are dropped here because the row expects none.
             gameEvents();
             // Must exist before the window opens. The Lua table keeps events as text, while the
             // tap keeps the arguments themselves, which is how the preview creature can be
             // reached.
             GameEventTap tap;
             g_game.processOpenOutfitWindow(player->getOutfit(), {}, {}, {}, {}, {}, {}, {});
             // The window's event is caught by the Lua table too. Without this the row's empty
             // event list would not match.
             gameEvents();
             // An ASSERT in a lambda leaves just the lambda; run() goes on with its own checks.
             // Here it protects the access to the first event below.
             ASSERT_EQ(tap.events().size(), 1u);
             const CreaturePtr preview = std::any_cast<CreaturePtr>(tap.events()[0].args[0]);
             ASSERT_TRUE(preview);
             ASSERT_EQ(preview->getAttachedEffects().size(), 1u);
             const AttachedEffectPtr& copy = preview->getAttachedEffects()[0];
             // Compares pointers: the preview must hold another object than the player's, yet with
             // the same id and thing, as the next two lines check.
             EXPECT_NE(copy, glow);
             EXPECT_EQ(copy->getId(), 7);
             EXPECT_EQ(copy->getThingId(), 1);
             // Opening the window must neither take the effect away from the player nor add a
             // second one.
             ASSERT_EQ(player->getAttachedEffects().size(), 1u);
             EXPECT_EQ(player->getAttachedEffects()[0], glow);
         }, nullptr},
    };
    run({{1098, {}, rows}});
}

// The default position stands for an item that lies nowhere. Using such an item sends the
// inventory position 65535,0,0 instead.
ItemPtr item(uint16_t id, const Position& at = Position(65535, 65535, 255))
{
    ItemPtr made = Item::create(id);
    made->setPosition(at, 0);
    return made;
}

// Follows items by where they are: an item without a position is used from the inventory, one on
// the map from its own coordinates. Null items and containers are ignored by the calls made here.
TEST_F(ActionsTest, ThingsItemsAndContainers)
{
    static ItemPtr loose, bag;
    loose = item(100);                            // nowhere: used from the inventory
    bag = item(101, Position(0x1234, 0x5678, 7)); // on the map
    // The position the messages carry for an inventory item when no slot is named: 0xFFFF is
    // 65535, the number seen in the event texts.
    const json inventory = json::array({0xFFFF, 0, 0});
    const json onMap = json::array({0x1234, 0x5678, 7});
    // The counts at zero differ by call: move() with 0 sends 1, while moveToParentContainer() with
    // 0 sends nothing. Moving to the parent keeps the item's x and y and sends 254 as the last
    // coordinate. Later rows rely on containers 0 and 2, which an earlier row opens.
    std::vector<ActionRow> rows = {
        {"use without a position", [] { g_game.use(loose); },
         msg("sendUseItem", {{"position", inventory}, {"itemId", 100}, {"stackPos", 255}, {"index", 0}}),
         {"onUse 65535,0,0 100 255 0"}},
        {"use nothing", [] { g_game.use(nullptr); }, nullptr},
        {"open into a free id", [] {
             // Opens ids 0 and 2 and leaves a gap, so the lowest free id is 1. open() returns that
             // id and sends it as the index. The next row passes container 2 as the previous one
             // and gets 2 back, reusing its id.
             g_game.processOpenContainer(0, item(1), "bag", 8, false, {}, true, false, 0, 0);
             g_game.processOpenContainer(2, item(1), "bag", 8, false, {}, true, false, 0, 0);
             EXPECT_EQ(g_game.open(bag, nullptr), 1);
         }, msg("sendUseItem", {{"position", onMap}, {"itemId", 101}, {"index", 1}})},
        {"open into the previous", [] { EXPECT_EQ(g_game.open(bag, g_game.getContainer(2)), 2); },
         msg("sendUseItem", {{"position", onMap}, {"itemId", 101}, {"index", 2}})},
        {"open nothing", [] { EXPECT_EQ(g_game.open(nullptr, nullptr), -1); }, nullptr},
        {"move onto itself", [] { g_game.move(bag, Position(0x1234, 0x5678, 7), 5); }, nullptr},
        {"move with count 0", [] { g_game.move(bag, Position(0x1235, 0x5678, 7), 0); },
         msg("sendMove", {{"from", onMap}, {"thingId", 101}, {"to", {0x1235, 0x5678, 7}}, {"count", 1}})},
        {"to the parent", [] { g_game.moveToParentContainer(bag, 3); },
         msg("sendMove", {{"from", onMap}, {"to", {0x1234, 0x5678, 254}}, {"count", 3}})},
        {"to the parent with count 0", [] { g_game.moveToParentContainer(bag, 0); }, nullptr},
        {"look", [] { g_game.look(bag); }, msg("sendLook", {{"position", onMap}, {"thingId", 101}})},
        {"close", [] { g_game.close(g_game.getContainer(2)); }, msg("sendCloseContainer", {{"containerId", 2}})},
        {"close nothing", [] { g_game.close(nullptr); g_game.openParent(nullptr); g_game.refreshContainer(nullptr); },
         nullptr},
        {"open parent", [] { g_game.openParent(g_game.getContainer(0)); },
         msg("sendOpenParentContainer", {{"containerId", 0}})},
        {"inventory change", [] {
             const ItemPtr sword = item(100);
             // Putting an item into slot 3 also gives it the position (0xFFFF, 3, 0), so a later
             // use can name the slot. From then on the item is found by slot and by type.
             g_game.processInventoryChange(3, sword);
             EXPECT_EQ(sword->getPosition(), Position(0xFFFF, 3, 0));
             EXPECT_EQ(g_game.getLocalPlayer()->getInventoryItem(3), sword);
             EXPECT_EQ(g_game.findInventoryItem(100), sword);
             // A null item empties the slot, after which both lookups come back empty.
             g_game.processInventoryChange(3, nullptr);
             EXPECT_FALSE(g_game.getLocalPlayer()->getInventoryItem(3));
             EXPECT_FALSE(g_game.findInventoryItem(100));
         }, nullptr},
    };
    run({{1100, {}, rows}});
    loose.reset();
    bag.reset();
}

// The server's container messages need no run: Game keeps the containers.
TEST_F(ActionsTest, ServerContainersReplaceCloseAndIgnoreUnknownIds)
{
    // Container 3 with one item. Lower ids stay unused, which is why the free id below is 0 and
    // not 4.
    g_game.processOpenContainer(3, item(1), "first", 8, false, {item(100)}, true, false, 1, 0);
    // Held by value, so the old container can still be examined after another one has taken its
    // id.
    const ContainerPtr first = g_game.getContainer(3);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->getItemsCount(), 1);
    EXPECT_EQ(g_game.findFreeContainerId(), 0);

    // Opening an id in use replaces the container: a new object is registered and the old one is
    // closed, not refilled.
    g_game.processOpenContainer(3, item(1), "second", 8, false, {item(100), item(102)}, true, false, 2, 0);
    const ContainerPtr second = g_game.getContainer(3);
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    EXPECT_TRUE(first->isClosed());
    EXPECT_FALSE(second->isClosed());
    EXPECT_EQ(second->getName(), "second");
    // Type 102 is the second item given, so it has to be the one in slot 1 of the new container.
    // Type 103 is in no container and gives null.
    EXPECT_EQ(g_game.findItemInContainers(102, -1, 0), second->getItem(1));
    EXPECT_FALSE(g_game.findItemInContainers(103, -1, 0));

    // One server message and what container 3 holds afterwards. The messages build on each other,
    // so the counts depend on the order.
    struct Op
    {
        const char* what;
        std::function<void()> call;
        int count; // container 3's items after it
    };
    // The count goes 2, 3, 3, 3, 2, 2: it moves for the add and the remove on id 3, while messages
    // for ids 4, 9 and 5 must neither change container 3 nor open or close one.
    const std::vector<Op> ops = {
        {"add to an unknown id", [] { g_game.processContainerAddItem(4, item(104), 0); }, 2},
        {"add", [] { g_game.processContainerAddItem(3, item(104), 0); }, 3},
        {"update an unknown id", [] { g_game.processContainerUpdateItem(9, 0, item(105)); }, 3},
        {"remove from an unknown id", [] { g_game.processContainerRemoveItem(9, 0, nullptr); }, 3},
        {"remove", [] { g_game.processContainerRemoveItem(3, 0, nullptr); }, 2},
        {"close an unknown id", [] { g_game.processCloseContainer(5); }, 2},
    };
    for (const Op& op : ops) {
        SCOPED_TRACE(op.what);
        op.call();
        // Checked again for each message, because the next line would follow a null pointer if
        // container 3 had been closed by mistake.
        ASSERT_TRUE(g_game.getContainer(3));
        EXPECT_EQ(g_game.getContainer(3)->getItemsCount(), op.count);
    }
    g_game.processCloseContainer(3);
    EXPECT_FALSE(g_game.getContainer(3));
    // The pointer taken earlier keeps the object alive after the game has dropped it, so its
    // closed state can still be read.
    EXPECT_TRUE(second->isClosed());
    EXPECT_TRUE(g_game.getContainers().empty());
}

// Continues with items used on something else. The event for using on a creature carries its id
// and -1; using on a thing carries the type and the thing's stack position, which is 255 for an
// item that lies on no tile.
TEST_F(ActionsTest, MoreThingsAndItems)
{
    static ItemPtr loose, bag;
    static CreaturePtr rat;
    loose = item(100);
    bag = item(101, Position(0x1234, 0x5678, 7));
    rat = creatureOnMap(0x10000001);
    const json inventory = json::array({0xFFFF, 0, 0});
    const json onMap = json::array({0x1234, 0x5678, 7});
    // Item types run from 100 to 105, so using 0 or 106 is refused while 105 is sent. An item used
    // by type goes out with stack position 0, whereas use() on an item without a position sends
    // 255.
    std::vector<ActionRow> rows = {
        {"rotate", [] { g_game.rotate(bag); }, msg("sendRotateItem", {{"position", onMap}, {"thingId", 101}})},
        {"wrap", [] { g_game.wrap(bag); }, msg("sendWrapItem", {{"position", onMap}, {"thingId", 101}})},
        {"rotate nothing", [] { g_game.rotate(nullptr); g_game.wrap(nullptr); }, nullptr},
        {"use from the inventory", [] { g_game.useInventoryItem(105); },
         msg("sendUseItem", {{"position", inventory}, {"itemId", 105}, {"stackPos", 0}, {"index", 0}}),
         {"onUse 65535,0,0 105 0 0"}},
        {"use no item type", [] { g_game.useInventoryItem(0); g_game.useInventoryItem(106); }, nullptr},
        {"use on a creatureOnMap", [] { g_game.useWith(bag, rat); },
         msg("sendUseOnCreature", {{"position", onMap}, {"itemId", 101}, {"creatureId", 0x10000001}}),
         {"onUseWith 4660,22136,7 101 #268435457 -1"}},
        {"use on a thing", [] { g_game.useWith(loose, bag); },
         msg("sendUseItemWith", {{"from", inventory}, {"itemId", 100}, {"to", onMap}, {"toThingId", 101}}),
         {"onUseWith 65535,0,0 100 #101 255"}},
        {"use with nothing", [] { g_game.useWith(bag, nullptr); g_game.useWith(nullptr, bag); }, nullptr},
        {"inventory item with", [] { g_game.useInventoryItemWith(102, bag); },
         msg("sendUseItemWith", {{"from", inventory}, {"itemId", 102}, {"fromStackPos", 0}, {"to", onMap}}),
         {"onUseWith 65535,0,0 102 #101 0"}},
        {"inventory item with nothing", [] { g_game.useInventoryItemWith(102, nullptr); }, nullptr},
        {"browse field", [] { g_game.browseField(Position(1, 2, 3)); },
         msg("sendBrowseField", {{"position", {1, 2, 3}}})},
        {"equip", [] { g_game.equipItem(bag); }, msg("sendEquipItem", {{"itemId", 101}, {"count", 0}})},
        {"equip nothing", [] { g_game.equipItem(nullptr); }, nullptr},
        {"equip by id", [] { g_game.equipItemId(103, 2); }, msg("sendEquipItem", {{"itemId", 103}, {"count", 2}})},
        {"item info", [] { g_game.requestItemInfo(bag, 4); },
         msg("sendRequestItemInfo", {{"itemId", 101}, {"index", 4}})},
        {"mount", [] { g_game.mount(true); }, msg("sendMountStatus", {{"mounted", 1}})},
        {"seek", [] { g_game.seekInContainer(2, 40); }, msg("sendSeekInContainer", {{"containerId", 2}, {"index", 40}})},
    };
    // Below 780 an item found in the inventory is used from its slot.
    std::vector<ActionRow> old = {
        {"inventory item with, found", [] {
             // Slot 3 holds the type that is used next, so the message starts from (0xFFFF, 3, 0).
             // Type 104 in the next row is not worn, and the plain inventory position is sent for
             // it.
             const ItemPtr sword = item(102);
             g_game.processInventoryChange(3, sword);
             g_game.useInventoryItemWith(102, bag);
         }, msg("sendUseItemWith", {{"from", {0xFFFF, 3, 0}}, {"itemId", 102}, {"fromStackPos", 0}, {"to", onMap}}),
         {"onUseWith 65535,3,0 102 #101 0"}},
        {"inventory item with, not found", [] { g_game.useInventoryItemWith(104, bag); },
         msg("sendUseItemWith", {{"from", inventory}, {"itemId", 104}, {"to", onMap}}), {"onUseWith 65535,0,0 104 #101 0"}},
    };
    // 779 is the last version with the slot lookup. In the 1100 session an inventory item is sent
    // without a slot.
    run({{1100, {58, 12, 40}, rows}, {779, {}, old}});
    loose.reset();
    bag.reset();
    rat.reset();
}

// Empty texts, receivers and names are dropped before sending. The contact rows use the game's own
// list: an id that isn't in it can be neither edited nor removed.
TEST_F(ActionsTest, TalkPartyOutfitAndVips)
{
    std::vector<ActionRow> rows = {
        {"talk", [] { g_game.talk("hello"); }, msg("sendTalk", {{"mode", 1}, {"message", "hello"}})},
        {"talk nothing", [] { g_game.talk(""); g_game.talkChannel(7, 5, ""); g_game.talkPrivate(5, "", "hi"); }, nullptr},
        {"channel", [] { g_game.talkChannel(7, 5, "all"); },
         msg("sendTalk", {{"mode", 7}, {"channelId", 5}, {"message", "all"}})},
        {"private", [] { g_game.talkPrivate(5, "Ann", "psst"); },
         msg("sendTalk", {{"mode", 5}, {"receiver", "Ann"}, {"message", "psst"}})},
        {"private channel", [] { g_game.openPrivateChannel("Ann"); },
         msg("sendOpenPrivateChannel", {{"receiver", "Ann"}})},
        {"private channel of nobody", [] { g_game.openPrivateChannel(""); g_game.inviteToOwnChannel(""); }, nullptr},
        {"channels", [] { g_game.requestChannels(); }, msg("sendRequestChannels")},
        {"join", [] { g_game.joinChannel(9); }, msg("sendJoinChannel", {{"channelId", 9}})},
        {"leave", [] { g_game.leaveChannel(9); }, msg("sendLeaveChannel", {{"channelId", 9}})},
        {"close npc channel", [] { g_game.closeNpcChannel(); }, msg("sendCloseNpcChannel")},
        {"own channel", [] { g_game.openOwnChannel(); }, msg("sendOpenOwnChannel")},
        {"invite", [] { g_game.inviteToOwnChannel("Bo"); }, msg("sendInviteToOwnChannel", {{"name", "Bo"}})},
        {"exclude", [] { g_game.excludeFromOwnChannel("Bo"); }, msg("sendExcludeFromOwnChannel", {{"name", "Bo"}})},
        {"party invite", [] { g_game.partyInvite(11); }, msg("sendInviteToParty", {{"creatureId", 11}})},
        {"party join", [] { g_game.partyJoin(12); }, msg("sendJoinParty", {{"creatureId", 12}})},
        {"party revoke", [] { g_game.partyRevokeInvitation(13); }, msg("sendRevokeInvitation", {{"creatureId", 13}})},
        {"party lead", [] { g_game.partyPassLeadership(14); }, msg("sendPassLeadership", {{"creatureId", 14}})},
        {"party leave", [] { g_game.partyLeave(); }, msg("sendLeaveParty")},
        {"share experience", [] { g_game.partyShareExperience(true); }, msg("sendShareExperience", {{"active", 1}})},
        {"analyzer reset", [] { g_game.sendPartyAnalyzerReset(); }, msg("sendPartyAnalyzerAction", {{"action", 0}})},
        {"analyzer price type", [] { g_game.sendPartyAnalyzerPriceType(); }, msg("sendPartyAnalyzerAction", {{"action", 1}})},
        {"analyzer price value", [] { g_game.sendPartyAnalyzerPriceValue(); }, msg("sendPartyAnalyzerAction", {{"action", 2}})},
        {"request outfit", [] { g_game.requestOutfit(); }, msg("sendRequestOutfit")},
        {"add vip", [] { g_game.addVip("Ann"); }, msg("sendAddVip", {{"name", "Ann"}})},
        {"add no vip", [] { g_game.addVip(""); }, nullptr},
        {"unknown vip", [] { g_game.removeVip(77); g_game.editVip(77, "x", 1, true, {}); }, nullptr},
        {"edit vip", [] {
             // The contact has to exist before it can be edited, so the server's message adding it
             // is played first, and the event it raises is dropped.
             g_game.processVipAdd(5, "Ann", 1, "", 0, false, {});
             gameEvents();
             g_game.editVip(5, "friend", 3, true, {1, 2});
             // The edit is stored locally at once, without waiting for an answer from the server.
             // at() throws if the contact is missing, so a lost entry can't pass unnoticed.
             const Vip& vip = g_game.getVips().at(5);
             EXPECT_EQ(vip.description, "friend");
             EXPECT_EQ(vip.iconId, 3);
             EXPECT_TRUE(vip.notifyLogin);
             EXPECT_EQ(vip.groups, (std::vector<uint8_t>{1, 2}));
         }, msg("sendEditVip", {{"playerId", 5}, {"description", "friend"}, {"iconId", 3}, {"notify", 1},
                                {"groups", {1, 2}}})},
        {"remove vip", [] {
             g_game.removeVip(5);
             // The local entry goes together with the message.
             EXPECT_FALSE(g_game.getVips().contains(5));
         }, msg("sendRemoveVip", {{"playerId", 5}})},
        {"vip groups", [] { g_game.editVipGroups(1, 0, "Guild"); }, msg("sendEditVipGroups", {{"action", 1}, {"name", "Guild"}})},
    };
    // Without its groups feature the edit leaves them out; without 52 it stays here.
    std::vector<ActionRow> noGroups = {
        {"edit vip", [] {
             g_game.processVipAdd(5, "Ann", 1, "", 0, false, {});
             gameEvents();
             // Groups are passed although this session lacks their feature, so the branch that
             // leaves them out is the one taken.
             g_game.editVip(5, "friend", 3, false, {1, 2});
         }, msg("sendEditVip", {{"playerId", 5}, {"description", "friend"}, {"notify", 0}})},
    };
    std::vector<ActionRow> local = {
        {"edit vip here only", [] {
             g_game.processVipAdd(5, "Ann", 1, "", 0, false, {});
             gameEvents();
             g_game.editVip(5, "friend", 3, false, {1});
             // Without feature 52 the new description is still kept in the list, while the row's
             // null message says that the server is not told.
             EXPECT_EQ(g_game.getVips().at(5).description, "friend");
         }, nullptr},
    };
    // One version three times, with 52 and 96, with 52 alone and with neither, so the differences
    // come from the features and not from the version.
    run({{1100, {52, 96}, rows}, {1100, {52}, noGroups}, {1100, {}, local}});
}

// Most calls here pass their arguments straight into one message. Exceptions are the rule
// violation report, which sends nothing, leaving the market, which also raises an event, and
// trades that lack an item or a partner, which are ignored.
TEST_F(ActionsTest, TradeReportsStoreAndMarket)
{
    static ItemPtr bag;
    static CreaturePtr rat;
    bag = item(101, Position(0x1234, 0x5678, 7));
    rat = creatureOnMap(0x10000001);
    const json onMap = json::array({0x1234, 0x5678, 7});
    // The amount of 100000 coins doesn't fit into 16 bits, whose largest value is 65535; cut off
    // it would arrive as 34464.
    std::vector<ActionRow> rows = {
        {"inspect npc trade", [] { g_game.inspectNpcTrade(bag); }, msg("sendInspectNpcTrade", {{"itemId", 101}, {"count", 1}})},
        {"buy", [] { g_game.buyItem(bag, 3, true, false); },
         msg("sendBuyItem", {{"itemId", 101}, {"amount", 3}, {"first", 1}, {"second", 0}})},
        {"sell", [] { g_game.sellItem(bag, 2, true); }, msg("sendSellItem", {{"itemId", 101}, {"amount", 2}, {"flag", 1}})},
        {"trade nothing", [] { g_game.buyItem(nullptr, 1, false, false); g_game.requestTrade(bag, nullptr); }, nullptr},
        {"close npc trade", [] { g_game.closeNpcTrade(); }, msg("sendCloseNpcTrade")},
        {"request trade", [] { g_game.requestTrade(bag, rat); },
         msg("sendRequestTrade", {{"position", onMap}, {"itemId", 101}, {"creatureId", 0x10000001}})},
        {"inspect trade", [] { g_game.inspectTrade(true, 4); }, msg("sendInspectTrade", {{"first", 1}, {"second", 4}})},
        {"accept", [] { g_game.acceptTrade(); }, msg("sendAcceptTrade")},
        {"reject", [] { g_game.rejectTrade(); }, msg("sendRejectTrade")},
        {"edit text", [] { g_game.editText(9, "words"); }, msg("sendEditText", {{"windowId", 9}, {"text", "words"}})},
        {"edit list", [] { g_game.editList(9, 2, "names"); },
         msg("sendEditList", {{"windowId", 9}, {"listValue", 2}, {"text", "names"}})},
        {"open violation", [] { g_game.openRuleViolation("Ann"); }, msg("sendOpenRuleViolation", {{"name", "Ann"}})},
        {"close violation", [] { g_game.closeRuleViolation("Ann"); }, msg("sendCloseRuleViolation", {{"name", "Ann"}})},
        {"cancel violation", [] { g_game.cancelRuleViolation(); }, msg("sendCancelRuleViolation")},
        {"bug", [] { g_game.reportBug("a hole"); }, msg("sendBugReport", {{"comment", "a hole"}})},
        {"rule violation only logs", [] { g_game.reportRuleViolation("Bo", 1, 2, "c", "s", 3, false); }, nullptr},
        {"debug report", [] { g_game.debugReport("1", "2", "3", "4"); },
         msg("sendDebugReport", {{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "4"}})},
        {"quest log", [] { g_game.requestQuestLog(); }, msg("sendRequestQuestLog")},
        {"quest line", [] { g_game.requestQuestLine(12); }, msg("sendRequestQuestLine", {{"questId", 12}})},
        {"tracker", [] { g_game.sendRequestTrackerQuestLog({4, 5}, false, false, 0); },
         msg("sendRequestTrackerQuestLog", {{"questIds", {4, 5}}})},
        {"modal dialog", [] { g_game.answerModalDialog(70000, 2, 3); },
         msg("sendAnswerModalDialog", {{"dialogId", 70000}, {"button", 2}, {"choice", 3}})},
        {"aware range", [] { g_game.changeMapAwareRange(20, 15); },
         msg("sendChangeMapAwareRange", {{"first", 20}, {"second", 15}})},
        {"buy store offer", [] { g_game.buyStoreOffer(77, 1, "Bo", 0, ""); },
         msg("sendBuyStoreOffer", {{"offerId", 77}, {"action", 1}, {"name", "Bo"}})},
        {"transaction history", [] { g_game.requestTransactionHistory(2, 10); },
         msg("sendRequestTransactionHistory", {{"page", 2}, {"entriesPerPage", 10}})},
        {"store offers", [] { g_game.requestStoreOffers("Items", "Runes", 1, 0); },
         msg("sendRequestStoreOffers", {{"category", "Items"}, {"subCategory", "Runes"}, {"values", {1, 0}}})},
        {"store home", [] { g_game.sendRequestStoreHome(); }, msg("sendRequestStoreHome", {{"kind", 0}})},
        {"store boost", [] { g_game.sendRequestStorePremiumBoost(); }, msg("sendRequestStorePremiumBoost", {{"kind", 1}})},
        {"useful things", [] { g_game.sendRequestUsefulThings(6); }, msg("sendRequestUsefulThings", {{"value", 6}})},
        {"offer by id", [] { g_game.sendRequestStoreOfferById(88, 1, 2); },
         msg("sendRequestStoreOfferById", {{"offerId", 88}, {"values", {1, 2}}})},
        {"store search", [] { g_game.sendRequestStoreSearch("potion", 0, 1); },
         msg("sendRequestStoreSearch", {{"text", "potion"}, {"values", {0, 1}}})},
        {"open store", [] { g_game.openStore(0, "Home"); }, msg("sendOpenStore")},
        {"coins beyond 16 bits", [] { g_game.transferCoins("Ann", 100000); },
         msg("sendTransferCoins", {{"recipient", "Ann"}, {"amount", 100000}})},
        {"open history", [] { g_game.openTransactionHistory(25); },
         msg("sendOpenTransactionHistory", {{"entriesPerPage", 25}})},
        {"leave market", [] { g_game.leaveMarket(); }, msg("sendMarketLeave"), {"onMarketLeave"}},
        {"cancel offer", [] { g_game.cancelMarketOffer(123456, 7); },
         msg("sendMarketCancelOffer", {{"timestamp", 123456}, {"counter", 7}})},
        {"accept offer", [] { g_game.acceptMarketOffer(123456, 7, 3); },
         msg("sendMarketAcceptOffer", {{"timestamp", 123456}, {"counter", 7}, {"amount", 3}})},
    };
    // The market's browse and offer messages as the later clients write them.
    std::vector<ActionRow> market = {
        {"browse", [] { g_game.browseMarket(3, 101, 2); }, msg("sendMarketBrowse", {{"browseType", 3}, {"itemId", 101}})},
        {"create offer", [] { g_game.createMarketOffer(1, 101, 0, 5, 5000000000ull, true); },
         msg("sendMarketCreateOffer", {{"type", 1}, {"itemId", 101}, {"amount", 5}, {"price", 5000000000ull}, {"anonymous", 1}})},
    };
    // The market rows need the later version's layout and so get a session of their own. Their
    // price, 5000000000, is above 4294967295, so it arrives unchanged only if 64 bits are kept the
    // whole way.
    run({{1100, {30}, rows}, {1251, {}, market}});
    bag.reset();
    rat.reset();
}

// The warnings a call logs (the logger hands them over through the dispatcher).
std::vector<std::string> warnings(const std::function<void()>& call)
{
    // Has to be in place before the call, or the warning would be logged with nobody collecting
    // it.
    LogCapture log;
    call();
    // The lines arrive through the dispatcher, so it must run once before they are read; without
    // it the list would still be empty.
    g_dispatcher.poll();
    return log.lines(Fw::LogWarning);
}

// The numbers used by the interface are not those of the message, so the rows spell the mapping
// out: bounty action 0 is sent as option 3, 4 as 0 and 5 as 4. An unknown action logs one warning
// and sends nothing.
TEST_F(ActionsTest, TaskBoardMapsTheInterfacesActions)
{
    // Builds the expected message. With values left null the field isn't compared at all, so the
    // rows with one argument say nothing about what values the message carries. A braced number
    // such as {9} becomes an array with one element.
    auto board = [](int option, json values = nullptr) {
        json fields = {{"option", option}};
        if (!values.is_null())
            fields["values"] = values;
        return msg("sendTaskBoardAction", fields);
    };
    // Difficulties are shifted and limited: 1 is sent as 0, 3 as 2, and 9 as the highest, 3. 0 is
    // invalid but not refused: it logs a warning and is sent as 1. A shop purchase of 2 goes out
    // as the pair 2, 0.
    std::vector<ActionRow> rows = {
        {"bounty 0", [] { g_game.bountyTaskAction(0, 9); }, board(3)},
        {"bounty 1", [] { g_game.bountyTaskAction(1, 9); }, board(5, {9})},
        {"bounty 2", [] { g_game.bountyTaskAction(2, 9); }, board(6)},
        {"bounty 3, difficulty 1", [] { g_game.bountyTaskAction(3, 1); }, board(2, {0})},
        {"bounty 3, difficulty 3", [] { g_game.bountyTaskAction(3, 3); }, board(2, {2})},
        {"bounty 3, difficulty 9", [] { g_game.bountyTaskAction(3, 9); }, board(2, {3})},
        {"bounty 3, difficulty 0", [] { EXPECT_EQ(warnings([] { g_game.bountyTaskAction(3, 0); }), std::vector<std::string>{"ToServerDifficulty received invalid UI difficulty 0"}); }, board(2, {1})},
        {"bounty 4", [] { g_game.bountyTaskAction(4, 9); }, board(0)},
        {"bounty 5", [] { g_game.bountyTaskAction(5, 9); }, board(4)},
        {"bounty 6", [] { EXPECT_EQ(warnings([] { g_game.bountyTaskAction(6, 9); }), std::vector<std::string>{"Unknown bounty task action type 6"}); }, nullptr},
        {"weekly 0", [] { g_game.weeklyTaskAction(0, 2); }, board(9, {1})},
        {"weekly 1", [] { g_game.weeklyTaskAction(1, 4); }, board(8, {4})},
        {"weekly 2", [] { g_game.weeklyTaskAction(2, 4); }, board(1)},
        {"weekly 3", [] { EXPECT_EQ(warnings([] { g_game.weeklyTaskAction(3, 4); }), std::vector<std::string>{"Unknown weekly task action type 3"}); }, nullptr},
        {"hunting shop", [] { g_game.taskHuntingShopRequest(); }, board(10)},
        {"hunting shop purchase", [] { g_game.taskHuntingShopPurchase(2); }, board(11, {2, 0})},
        {"talisman 3", [] { g_game.bountyTalismanUpgrade(3); }, board(7, {3})},
        {"talisman 4", [] { EXPECT_EQ(warnings([] { g_game.bountyTalismanUpgrade(4); }), std::vector<std::string>{"BountyTalismanUpgrade: invalid pathIndex 4"}); }, nullptr},
        {"preferred 0", [] { g_game.bountyPreferredAction(0, 0, 0); }, board(0)},
        {"preferred 1", [] { g_game.bountyPreferredAction(1, 300, 0); }, board(12, {300})},
        {"preferred 2", [] { g_game.bountyPreferredAction(2, 300, 2); }, board(15, {300, 2})},
        {"preferred 3", [] { g_game.bountyPreferredAction(3, 300, 1); }, board(16, {300, 1})},
        {"preferred 4", [] { g_game.bountyPreferredAction(4, 301, 0); }, board(13, {301})},
        {"preferred 5", [] { g_game.bountyPreferredAction(5, 302, 0); }, board(14, {302})},
        {"preferred without a race or value", [] {
             // Actions 1 to 5 need a race, so 0 stops them although a value is given.
             for (int action = 1; action <= 5; ++action)
                 g_game.bountyPreferredAction(uint8_t(action), 0, 1);
             // Actions 2 and 3 also need a value. Action 4 is sent with value 0 in a row above, so
             // this rule isn't shared by the whole group.
             g_game.bountyPreferredAction(2, 300, 0);
             g_game.bountyPreferredAction(3, 300, 0);
         }, nullptr},
        {"preferred 6", [] { EXPECT_EQ(warnings([] { g_game.bountyPreferredAction(6, 300, 1); }), std::vector<std::string>{"Unknown bounty preferred action type 6"}); }, nullptr},
    };
    run({{1100, {}, rows}});
}

// One session of a late version with many single messages. The rows worth noting are those where a
// value is limited or replaced on the way, or where the call is refused: id 0 for a soulseal fight
// or a character is not sent.
TEST_F(ActionsTest, PreyForgeImbuingStashAndTheCyclopedia)
{
    static ItemPtr bag, loose;
    bag = item(101, Position(0x1234, 0x5678, 7));
    loose = item(100);
    const json onMap = json::array({0x1234, 0x5678, 7});
    // A history page of 300 is sent as 255, the largest byte, and doesn't wrap round to 44. Quick
    // loot of an item that isn't on the map sends position 0,0,0 and not the inventory position;
    // without an item the item id and stack position are 0 as well.
    std::vector<ActionRow> rows = {
        {"prey action", [] { g_game.preyAction(1, 4, 700); }, msg("sendPreyAction", {{"slot", 1}, {"action", 4}, {"value", 700}})},
        {"prey request", [] { g_game.preyRequest(); }, msg("sendPreyRequest")},
        {"soulseal 0", [] { g_game.soulsealFightAction(0); }, nullptr},
        {"soulseal", [] { g_game.soulsealFightAction(9); }, msg("sendSoulsealFightAction", {{"value", 9}})},
        {"offline training", [] { g_game.sendStartOfflineTraining(3); }, msg("sendStartOfflineTraining", {{"value", 3}})},
        {"vocation", [] { g_game.sendTutorialChangeVocation(2); }, msg("sendTutorialChangeVocation", {{"value", 2}})},
        {"forge", [] { g_game.forgeRequest(1, true, 100, 2, 101, false, true); },
         msg("sendForgeRequest", {{"action", 1}, {"values", {1, 100, 2, 101, 0, 1}}})},
        {"forge history", [] { g_game.sendForgeBrowseHistoryRequest(4); }, msg("sendForgeBrowseHistoryRequest", {{"value", 4}})},
        {"forge history past a byte", [] { g_game.sendForgeBrowseHistoryRequest(300); },
         msg("sendForgeBrowseHistoryRequest", {{"value", 255}})},
        {"exiva without leave", [] { g_game.sendExivaOptions(true, true, true, true, true, true, {}, {}, {}, {}); }, nullptr},
        {"exiva", [] {
             // The permission stays on once set, so the row that expects a refusal has to come
             // before this one.
             g_game.setCanExivaOptions(true);
             g_game.sendExivaOptions(true, false, true, false, true, false, {"Ann"}, {}, {}, {"Rats"});
         }, msg("sendExivaOptions", {{"flags", {1, 0, 1, 0, 1, 0}}})},
        {"apply imbuement", [] { g_game.applyImbuement(1, 70000, true); },
         msg("sendApplyImbuement", {{"slot", 1}, {"imbuementId", 70000}, {"flag", 1}})},
        {"clear imbuement", [] { g_game.clearImbuement(2); }, msg("sendClearImbuement", {{"slot", 2}})},
        {"close imbuing", [] { g_game.closeImbuingWindow(); }, msg("sendCloseImbuingWindow")},
        {"select item", [] { g_game.selectImbuementItem(101, Position(1, 2, 3), 4); },
         msg("sendImbuementWindowSelect", {{"kind", 1}, {"position", {1, 2, 3}}, {"thingId", 101}, {"stackPos", 4}})},
        {"select scroll", [] { g_game.selectImbuementScroll(); }, msg("sendImbuementWindowSelect", {{"kind", 2}})},
        {"durations", [] { g_game.imbuementDurations(true); }, msg("sendImbuementDurations", {{"value", 1}})},
        {"stash withdraw", [] { g_game.stashWithdraw(101, 70000, 2); },
         msg("sendStashWithdraw", {{"itemId", 101}, {"count", 70000}, {"stackPos", 2}})},
        {"stash stow", [] { g_game.stashStowItem(Position(1, 2, 3), 101, 9, 1, 0); },
         msg("sendStashAction", {{"action", 0}, {"position", {1, 2, 3}}, {"thingId", 101}, {"count", 9}})},
        {"quick loot on the map", [] { g_game.sendQuickLoot(1, bag); },
         msg("sendQuickLoot", {{"variant", 1}, {"position", onMap}, {"itemId", 101}, {"stackPos", 255}})},
        {"quick loot off the map", [] { g_game.sendQuickLoot(1, loose); },
         msg("sendQuickLoot", {{"position", {0, 0, 0}}, {"itemId", 100}, {"stackPos", 255}})},
        {"quick loot of nothing", [] { g_game.sendQuickLoot(0, nullptr); },
         msg("sendQuickLoot", {{"variant", 0}, {"position", {0, 0, 0}}, {"itemId", 0}, {"stackPos", 0}})},
        {"loot list", [] { g_game.requestQuickLootBlackWhiteList(1, 2, {100, 101}); },
         msg("sendQuickLootBlackWhitelist", {{"listType", 1}, {"count", 2}, {"itemIds", {100, 101}}})},
        {"loot container", [] { g_game.openContainerQuickLoot(0, 3, Position(1, 2, 3), 101, 1, true); },
         msg("sendOpenContainerQuickLoot", {{"action", 0}, {"category", 3}, {"position", {1, 2, 3}}, {"thingId", 101}})},
        {"teleport", [] { g_game.sendGmTeleport(Position(5, 6, 7)); }, msg("sendGmTeleport", {{"position", {5, 6, 7}}})},
        {"inspect object", [] { g_game.inspectionNormalObject(Position(5, 6, 7)); },
         msg("sendInspectionNormalObject", {{"position", {5, 6, 7}}})},
        {"inspect item", [] { g_game.inspectionObject(3, 101, 2); },
         msg("sendInspectionObject", {{"type", 3}, {"itemId", 101}, {"value", 2}})},
        {"inspect nobody", [] { g_game.inspectCharacter(0, 1); }, nullptr},
        {"inspect character", [] { g_game.inspectCharacter(44, 1); },
         msg("sendInspectCharacter", {{"value", 1}, {"creatureId", 44}})},
        {"character info", [] { g_game.requestCharacterInfo(44, 3, 10, 2); },
         msg("sendRequestCharacterInfo", {{"playerId", 44}, {"infoType", 3}, {"values", {10, 2}}})},
        {"house auction", [] { g_game.sendCyclopediaHouseAuction(3, 8, 9, 5000000000ull, "bid"); },
         msg("sendCyclopediaHouseAuction", {{"action", 3}, {"first", 8}, {"second", 9}, {"text", "bid"}, {"bid", 5000000000ull}})},
        {"bestiary", [] { g_game.requestBestiary(); }, msg("sendRequestBestiary")},
        {"bestiary overview", [] { g_game.requestBestiaryOverview("Rats", false, {}); },
         msg("sendRequestBestiaryOverview", {{"kind", 0}, {"className", "Rats"}})},
        {"bestiary search", [] { g_game.requestBestiarySearch(21); }, msg("sendRequestBestiarySearch", {{"raceId", 21}})},
        {"charm rune", [] { g_game.buyCharmRune(2, 1, 21); }, msg("sendBuyCharmRune", {{"first", 2}, {"second", 1}, {"third", 21}})},
        {"tracker", [] { g_game.sendStatusTrackerBestiary(21, true); },
         msg("sendStatusTrackerBestiary", {{"raceId", 21}, {"value", 1}})},
        {"bosstiary", [] { g_game.requestBosstiaryInfo(); }, msg("sendRequestBosstiaryInfo")},
        {"boss slots", [] { g_game.requestBossSlootInfo(); }, msg("sendRequestBossSlootInfo")},
        {"boss slot", [] { g_game.requestBossSlotAction(1, 900); }, msg("sendRequestBossSlotAction", {{"value", 1}, {"raceId", 900}})},
        {"bless", [] { g_game.requestBless(); }, msg("sendRequestBless")},
        {"reward wall", [] { g_game.sendOpenRewardWall(); }, msg("sendOpenRewardWall")},
        {"reward history", [] { g_game.requestOpenRewardHistory(); }, msg("sendOpenRewardHistory")},
        {"daily reward", [] { g_game.requestGetRewardDaily(1, {{100, 2}}); },
         msg("sendGetRewardDaily", {{"value", 1}, {"items", {{100, 2}}}})},
        {"highscore", [] { g_game.requestHighscore(1, 2, 3, "Testworld", 4, 5, 6, 20); },
         msg("sendHighscoreInfo", {{"a", 1}, {"b", 2}, {"c", 3}, {"world", "Testworld"}, {"d", 4}, {"e", 5}, {"page", 6}, {"f", 20}})},
        {"wheel", [] { g_game.openWheel(44); }, msg("sendOpenWheel", {{"playerId", 44}})},
        {"gem", [] { g_game.gemAction(4, 3, 2); }, msg("sendWheelGemAction", {{"actionType", 4}, {"param", 3}, {"pos", 2}})},
        {"team finder list", [] { g_game.requestTeamFinderList(); }, msg("sendTeamFinderList", {{"action", 0}})},
        {"join team", [] { g_game.joinTeamFinder(44); }, msg("sendTeamFinderList", {{"action", 1}, {"leaderId", 44}})},
        {"leave team", [] { g_game.leaveTeamFinder(44); }, msg("sendTeamFinderList", {{"action", 2}, {"leaderId", 44}})},
        {"team leader", [] { g_game.requestTeamFinderLeader(true); }, msg("sendRequestTeamFinderLeader", {{"value", 1}})},
        {"member status", [] { g_game.sendTeamFinderMemberStatus(45, 1); },
         msg("sendTeamFinderMemberStatus", {{"playerId", 45}, {"status", 1}})},
        {"assemble", [] { g_game.assembleTeamFinder(10, 200, 3, 5, 4, true, 1700000000, 2, 6, 7, 8, 9); },
         msg("sendAssembleTeamFinder", {{"values", {10, 200, 3, 5, 4, 1, 1700000000}}, {"activityType", 2}, {"activity", {7, 8}}})},
        {"proficiency", [] { g_game.sendWeaponProficiencyAction(0, 101); },
         msg("sendWeaponProficiencyAction", {{"action", 0}, {"value", 101}})},
    };
    run({{1340, {}, rows}});
    bag.reset();
    loose.reset();
}

// The server's state messages that need the player able to act.
TEST_F(ActionsTest, ServerStateWhileOnline)
{
    static CreaturePtr rat;
    rat = creatureOnMap(0x10000001);
    auto target = [](uint32_t id, uint32_t sequence) { return json{{"creatureId", id}, {"targetSequence", sequence}}; };
    // Static so that lambdas without a capture can read it; the test sets the values before its
    // sessions start.
    static UnjustifiedPoints points;
    // Seven different numbers, so that a swapped pair would show in the event text. That text
    // lists the names alphabetically, which is why the month values 5 and 6 stand before the week
    // values 3 and 4.
    points = {1, 2, 3, 4, 5, 6, 7};
    // An attack cancel works when its number is the current sequence, here the target's id, or 0,
    // which ends whatever attack there is. 7 matches neither and is ignored. An accepted cancel
    // answers with an attack stop that still carries the old sequence.
    std::vector<ActionRow> rows = {
        {"unjustified points", [] { g_game.processUnjustifiedPoints(points); }, nullptr,
         {"onUnjustifiedPointsChange killsDay=1 killsDayRemaining=2 killsMonth=5 killsMonthRemaining=6 killsWeek=3 "
          "killsWeekRemaining=4 skullTime=7"}},
        {"unchanged points", [] { g_game.processUnjustifiedPoints(points); }, nullptr},
        {"one changed value", [] {
             // A copy with one field changed: a single difference is enough for a new event, while
             // the equal set in the row before raised none.
             UnjustifiedPoints changed = points;
             changed.skullTime = 8;
             g_game.processUnjustifiedPoints(changed);
             EXPECT_EQ(g_game.getUnjustifiedPoints(), changed);
         }, nullptr,
         {"onUnjustifiedPointsChange killsDay=1 killsDayRemaining=2 killsMonth=5 killsMonthRemaining=6 killsWeek=3 "
          "killsWeekRemaining=4 skullTime=8"}},
        {"pvp situations", [] { g_game.processOpenPvpSituations(2); }, nullptr, {"onOpenPvpSituationsChange 2"}},
        {"unchanged pvp situations", [] { g_game.processOpenPvpSituations(2); }, nullptr},
        {"attack", [] { g_game.attack(rat); }, msg("sendAttack", target(0x10000001, 0x10000001)),
         {"onAttackingCreatureChange #268435457 nil"}},
        {"cancel of another sequence", [] { g_game.processAttackCancel(7); }, nullptr},
        {"cancel of the current one", [] { g_game.processAttackCancel(0x10000001); },
         msg("sendAttack", target(0, 0x10000001)), {"onAttackingCreatureChange nil #268435457"}},
        {"cancel without an attack", [] { g_game.processAttackCancel(0); }, nullptr},
        {"attack again", [] { g_game.attack(rat); }, msg("sendAttack", target(0x10000001, 0x10000001)),
         {"onAttackingCreatureChange #268435457 nil"}},
        {"cancel with 0", [] { g_game.processAttackCancel(0); }, msg("sendAttack", target(0, 0x10000001)),
         {"onAttackingCreatureChange nil #268435457"}},
    };
    std::vector<ActionRow> withoutFeature = {
        {"unjustified points", [] {
             g_game.processUnjustifiedPoints(points);
             // Without feature 68 the points are not just kept silent but not stored: the values
             // still equal a default object.
             EXPECT_EQ(g_game.getUnjustifiedPoints(), UnjustifiedPoints{});
         }, nullptr},
    };
    run({{1100, {68, TargetSequence}, rows}, {1100, {}, withoutFeature}});
    rat.reset();
}

// Grounds: 103 plain, 104 changing the floor, 105 never walkable.
class FloorChangeTest : public ActionsTest
{
protected:
    // A run's start cleans the map: placed again once logged in.
    void placeGrounds()
    {
        // The five grounds around (100, 100, 7) give each neighbour a different reason: a ground
        // to walk on, a floor change below an empty place, and a tile that can't be entered. North
        // and south-west stay empty on both floors.
        ground({100, 100, 7}, 103); // the player's
        ground({101, 100, 7}, 103); // east: walkable
        ground({100, 101, 8}, 104); // south has no tile; below it a floor change
        ground({99, 100, 7}, 105);  // west is not walkable, and below it
        ground({99, 100, 8}, 103);  // a plain ground
    }
    void SetUp() override
    {
        ActionsTest::SetUp();
        // Needed here as well, since the first checks of the test ask about the map before a login
        // has been made.
        placeGrounds();
    }
    void TearDown() override
    {
        // Emptied while the item types are still loaded, as the base TearDown unloads them. A
        // position can be listed twice, because the grounds are placed again during the session.
        for (const Position& p : m_tiles)
            g_map.cleanTile(p);
        ActionsTest::TearDown();
    }
    void ground(const Position& at, uint16_t id)
    {
        g_map.addThing(Item::create(id), at);
        // Remembers the place so that TearDown can empty it; g_map is global and would carry the
        // grounds into later tests.
        m_tiles.push_back(at);
    }
    std::vector<Position> m_tiles;
};

// First asks the map directly for five directions, then checks that walking acts on the answer:
// the step is sent in both cases, but the player is moved ahead of the server's reply just on the
// plain ground.
TEST_F(FloorChangeTest, StepsOntoAFloorChangeAreNeverPredicted)
{
    // South is true because (100, 101, 7) has no tile and the ground below it changes the floor.
    // West is false because its own tile, though not walkable, is there. North and south-west have
    // nothing on either floor.
    struct Case
    {
        Plx::Direction direction;
        bool floorChange;
    } const cases[] = {
        {Plx::East, false}, {Plx::South, true}, {Plx::West, false}, {Plx::North, false}, {Plx::SouthWest, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(g_game.isFloorChangeStep(Position(100, 100, 7), c.direction), c.floorChange) << int(c.direction);

    std::vector<ActionRow> rows = {
        {"onto the floor change", [this] {
             placeGrounds();
             // A new login leaves the player without the position the grounds were laid around, so
             // it is set by hand.
             g_game.getLocalPlayer()->setPosition(Position(100, 100, 7), 0);
             // The walk still counts as done and its message still goes out; what is left out is
             // the prediction, as the next line checks.
             EXPECT_TRUE(g_game.walk(Plx::South));
             EXPECT_FALSE(g_game.getLocalPlayer()->isPreWalking());
         }, msg("sendWalkSouth"), {"onWalk 2", "onForceWalk 2"}},
        {"onto a plain ground", [] {
             EXPECT_TRUE(g_game.walk(Plx::East));
             EXPECT_TRUE(g_game.getLocalPlayer()->isPreWalking());
             // One step east of (100, 100, 7). The walk south before it was not predicted, so the
             // player is still taken to stand at the start.
             EXPECT_EQ(g_game.getLocalPlayer()->getLastPrewalkingPosition(), Position(101, 100, 7));
         }, msg("sendWalkEast"), {"onWalk 1", "onForceWalk 1"}},
    };
    run({{1100, {122}, rows}});
}

// The previews need the creatureOnMap types: made from the loaded things.
TEST_F(ActionsTest, OutfitWindowPreviewsTheOutfitAndWithMountsTheMount)
{
    // No login is made in this test: the window message is handed to the game directly, and the
    // previews are built from it.
    Outfit current;
    current.setCategory(1);
    current.setId(1); // the one creatureOnMap type
    current.setMount(1);
    const Game::OutfitList outfits = {{128, "Citizen", 3, 0}, {129, "Hunter", 0, 1}};
    const Game::MountList mounts = {{370, "Horse", 0}};
    // The same message twice. The mount is part of the outfit both times, so whether its preview
    // appears depends on feature 12 alone.
    for (const bool withMounts : {false, true}) {
        SCOPED_TRACE(withMounts);
        setGame(1098, withMounts ? std::vector<int>{12} : std::vector<int>{});
        // Clears what setGame() may have raised, so the comparison below sees the window's event
        // by itself.
        gameEvents();
        GameEventTap tap;
        g_game.processOpenOutfitWindow(current, outfits, mounts, {}, {{1, "Wings"}}, {}, {}, {{2, "Glow"}});
        // Lists are printed one after another, an empty one as nothing between two spaces. That is
        // why two spaces follow the mounts, where one list is empty, and three follow the wings,
        // where two are.
        EXPECT_EQ(gameEvents(), Events{std::string("onOpenOutfitWindow #0 (128,Citizen,3,0),(129,Hunter,0,1) ") +
                                       (withMounts ? "#0" : "nil") + " (370,Horse,0)  (1,Wings)   (2,Glow)"});
        ASSERT_EQ(tap.events().size(), 1u);
        const auto& args = tap.events()[0].args;
        // Stops here if the number of arguments changes, because the accesses by index below
        // depend on it.
        ASSERT_EQ(args.size(), 9u);
        const CreaturePtr preview = std::any_cast<CreaturePtr>(args[0]);
        ASSERT_TRUE(preview);
        EXPECT_EQ(preview->getOutfit(), current);
        EXPECT_EQ(preview->getDirection(), Plx::South);
        // The cast needs the argument to hold a CreaturePtr in both rounds. Without the feature it
        // holds an empty one, not a missing value, otherwise the cast would throw.
        const CreaturePtr mount = std::any_cast<CreaturePtr>(args[2]);
        EXPECT_EQ(bool(mount), withMounts);
        if (mount) {
            EXPECT_EQ(mount->getOutfit().getId(), 1);
            // The mount is shown as a creature of its own, with the mount's id as its outfit. It
            // must not carry a mount in turn.
            EXPECT_EQ(mount->getOutfit().getMount(), 0);
            EXPECT_EQ(mount->getDirection(), Plx::South);
        }
    }
}

} // namespace
