// The player's actions on a logged-in connection, each message decoded by
// our game peer from the message tables, and g_game's events caught by a Lua
// table: one row per action and branch. A row that sends nothing must leave
// no message behind: the next row's message is the next one the peer reads.
#include "gamefixture.h"

#include "base/core/clock.h"
#include "game/game.h"
#include "game/messagemodes.h"
#include "assets/thingtypemanager.h"
#include "base/resources/resourcemanager.h"
#include "lua/luabinder.h"
#include "support/makeassets.h"
#include "support/tempdir.h"
#include "lua/luainterface.h"
#include "world/container.h"
#include "world/creature.h"
#include "world/item.h"
#include "world/localplayer.h"

using namespace gametest;
using nlohmann::json;
using Events = std::vector<std::string>;
using Dirs = std::vector<Plx::Direction>;

namespace {

constexpr int TargetSequence = 32; // the attack and follow messages carry the sequence

struct Row
{
    const char* what;
    std::function<void()> call;
    json message; // {"builder": name, fields...}; null when nothing is sent
    Events events = {};
};

struct Session
{
    int version;
    std::vector<int> features;
    std::vector<Row> rows;
};

CreaturePtr creature(uint32_t id)
{
    auto c = std::make_shared<Creature>();
    c->setId(id);
    c->onAppear(); // on the map: attacked and followed creatures count only there
    return c;
}

class ActionsTest : public GameTest
{
protected:
    void SetUp() override
    {
        g_clock.setSource(&m_clock);
        m_clock.setMillis(50000);
        g_clock.update();
        catchGameEvents();
        // Item types 100 to 105.
        dvtest::makeAssets({"things", m_things.dir() + "things.dat", "-"},
                           R"({"version": 1098, "features": [], "header": [4660, 105, 1, 1, 1], "records": [{}, {}, {}, {}, {}, {}, {"category": 1}, {"category": 2}, {"category": 3}]})");
        setGame(1098, {}); // the layout the types are written in
        ASSERT_TRUE(g_resources.addSearchPath(m_things.string(), true));
        ASSERT_TRUE(g_things.loadDat("/things"));
        gameEvents();
    }
    void TearDown() override
    {
        GameTest::TearDown();
        g_things.terminate();
        g_resources.removeSearchPath(m_things.string());
        g_clock.setSource(nullptr);
    }

    void run(const std::vector<Session>& sessions);

    ManualClock m_clock;
    dvtest::TempDir m_things{"actions"};
};

void ActionsTest::run(const std::vector<Session>& sessions)
{
    json scripts = json::array();
    for (const Session& s : sessions) {
        json features = s.features;
        features.push_back(63);
        scripts.push_back({{"client", s.version},
                           {"features", features},
                           {"steps", {{{"login", json::object()}}, {{"expect", 1 << 20}}}}});
    }
    dvtest::GamePeer peer(scripts, authText());
    ASSERT_NE(peer.port(), 0) << peer.output();
    int received = 0;
    auto nextMessage = [&] {
        const std::string line = peer.waitLine("RECV ", received, std::chrono::seconds(15), pumpOnce);
        ++received;
        return line;
    };
    for (size_t n = 0; n < sessions.size(); ++n) {
        const Session& s = sessions[n];
        std::vector<int> features = s.features;
        features.push_back(63);
        setGame(uint16_t(s.version), features);
        buildMessageModes(s.version);
        g_game.loginWorld("4711", "pw", "Testworld", "127.0.0.1", peer.port(), "Knight Rho", "", "");
        ASSERT_FALSE(peer.waitLine("LOGIN ", int(n), std::chrono::seconds(15), pumpOnce).empty()) << peer.output();
        ASSERT_TRUE(pumpUntil([] { return g_game.getProtocolGame() && g_game.getProtocolGame()->isConnected(); }));
        g_game.processGameStart();
        ASSERT_EQ(nextMessage().rfind("RECV sendChangeFightModes {", 0), 0u);
        gameEvents();
        for (const Row& row : s.rows) {
            SCOPED_TRACE(std::string(row.what) + " at " + std::to_string(s.version) + ", features " +
                         json(s.features).dump());
            row.call();
            EXPECT_EQ(gameEvents(), row.events);
            if (!row.message.is_object())
                continue;
            const std::string line = nextMessage();
            ASSERT_FALSE(line.empty()) << peer.output();
            const std::string name = row.message["builder"];
            ASSERT_EQ(line.rfind("RECV " + name + " {", 0), 0u) << line;
            const json got = json::parse(line.substr(line.find('{')));
            EXPECT_FALSE(got.contains("extra")) << line;
            for (const auto& [key, value] : row.message.items()) {
                if (key != "builder")
                    EXPECT_EQ(got.value(key, json()), value) << key << " in " << line;
            }
        }
        // Nothing more than the rows' messages came: the next one is this stop.
        g_game.getProtocolGame()->sendStop();
        const std::string line = nextMessage();
        EXPECT_EQ(line.rfind("RECV sendStop {", 0), 0u) << line;
        g_game.processDisconnect();
        EXPECT_FALSE(peer.waitLine("CLOSED " + std::to_string(n), 0, std::chrono::seconds(15), pumpOnce).empty());
    }
}

json msg(const char* builder, json fields = json::object())
{
    fields["builder"] = builder;
    return fields;
}

TEST_F(ActionsTest, WalkingTurningAndStopping)
{
    const Dirs long127(127, Plx::East);
    const Dirs long128(128, Plx::East);
    std::vector<Row> walk = {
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

TEST_F(ActionsTest, AttackFollowAndTheirSequence)
{
    static CreaturePtr rat, wolf;
    rat = creature(0x10000001);
    wolf = creature(0x10000002);
    auto target = [](uint32_t id, uint32_t sequence) { return json{{"creatureId", id}, {"targetSequence", sequence}}; };
    // Below 963 every attack and follow counts one shared sequence up.
    std::vector<Row> counted = {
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
    std::vector<Row> byId = {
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
    run({{962, {TargetSequence}, counted}, {963, {TargetSequence}, byId}});
    rat.reset();
    wolf.reset();
}

TEST_F(ActionsTest, FightSettingsSendAllFourOnAChange)
{
    auto modes = [](int fight, int chase, int safe, int pvp) {
        return json{{"fightMode", fight}, {"chaseMode", chase}, {"safeFight", safe}, {"pvpMode", pvp}};
    };
    std::vector<Row> withPvp = {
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
    std::vector<Row> withoutPvp = {
        {"pvp mode without its feature", [] { g_game.setPVPMode(3); }, nullptr},
        {"fight mode", [] { g_game.setFightMode(3); },
         msg("sendChangeFightModes", {{"fightMode", 3}, {"chaseMode", 0}, {"safeFight", 1}}), {"onFightModeChange 3"}},
    };
    run({{1100, {50}, withPvp}, {1100, {}, withoutPvp}});
}

TEST_F(ActionsTest, KeyboardStopIgnoresOneCancelWithinASecond)
{
    std::vector<Row> rows = {
        {"nothing recorded", [] { EXPECT_FALSE(g_game.takeKeyboardWalkStop()); }, nullptr},
        {"stop within the second", [this] {
             g_game.stopKeyboardWalkAppend();
             m_clock.advanceMillis(1000);
             g_clock.update();
             EXPECT_TRUE(g_game.takeKeyboardWalkStop());
             EXPECT_FALSE(g_game.takeKeyboardWalkStop()); // taken once
         }, msg("sendStop")},
        {"stop after the second", [this] {
             g_game.stopKeyboardWalkAppend();
             m_clock.advanceMillis(1001);
             g_clock.update();
             EXPECT_FALSE(g_game.takeKeyboardWalkStop());
         }, msg("sendStop")},
        {"a walk clears it", [] {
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
    static CreaturePtr rat = creature(0x10000001);
    EXPECT_FALSE(g_game.walk(Plx::North));
    g_game.forceWalk(Plx::North);
    g_game.autoWalk({Plx::North}, {});
    g_game.appendKeyboardWalk({Plx::North});
    g_game.stopKeyboardWalkAppend();
    EXPECT_FALSE(g_game.takeKeyboardWalkStop());
    g_game.turn(Plx::North);
    g_game.stop();
    g_game.attack(rat);
    g_game.follow(rat);
    g_game.cancelAttackAndFollow();
    g_game.setFightMode(1);
    g_game.setChaseMode(1);
    g_game.setSafeFight(false);
    g_game.setPVPMode(1);
    g_game.sendTyping(true);
    EXPECT_FALSE(g_game.getAttackingCreature());
    EXPECT_FALSE(g_game.getFollowingCreature());
}

TEST_F(ActionsTest, RefusedWithoutThePlayerBeingAbleToAct)
{
    everyAction(); // no run at all
    EXPECT_EQ(gameEvents(), Events{});
    std::vector<Row> dead = {
        {"dead", [] {
             g_game.processDeath(0, 100);
             gameEvents();
             everyAction();
         }, nullptr},
        {"fight settings unchanged", [] {
             EXPECT_EQ(g_game.getFightMode(), 2);
             EXPECT_TRUE(g_game.isSafeFight());
         }, nullptr},
    };
    run({{1100, {50}, dead}});
}

ItemPtr item(uint16_t id, const Position& at = Position(65535, 65535, 255))
{
    ItemPtr made = Item::create(id);
    made->setPosition(at, 0);
    return made;
}

TEST_F(ActionsTest, ThingsItemsAndContainers)
{
    static ItemPtr loose, bag;
    loose = item(100);                            // nowhere: used from the inventory
    bag = item(101, Position(0x1234, 0x5678, 7)); // on the map
    const json inventory = json::array({0xFFFF, 0, 0});
    const json onMap = json::array({0x1234, 0x5678, 7});
    std::vector<Row> rows = {
        {"use without a position", [] { g_game.use(loose); },
         msg("sendUseItem", {{"position", inventory}, {"itemId", 100}, {"stackPos", 255}, {"index", 0}}),
         {"onUse 65535,0,0 100 255 0"}},
        {"use nothing", [] { g_game.use(nullptr); }, nullptr},
        {"open into a free id", [] {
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
             g_game.processInventoryChange(3, sword);
             EXPECT_EQ(sword->getPosition(), Position(0xFFFF, 3, 0));
             EXPECT_EQ(g_game.getLocalPlayer()->getInventoryItem(3), sword);
             EXPECT_EQ(g_game.findInventoryItem(100), sword);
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
    g_game.processOpenContainer(3, item(1), "first", 8, false, {item(100)}, true, false, 1, 0);
    const ContainerPtr first = g_game.getContainer(3);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->getItemsCount(), 1);
    EXPECT_EQ(g_game.findFreeContainerId(), 0);

    g_game.processOpenContainer(3, item(1), "second", 8, false, {item(100), item(102)}, true, false, 2, 0);
    const ContainerPtr second = g_game.getContainer(3);
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    EXPECT_TRUE(first->isClosed());
    EXPECT_FALSE(second->isClosed());
    EXPECT_EQ(second->getName(), "second");
    EXPECT_EQ(g_game.findItemInContainers(102, -1, 0), second->getItem(1));
    EXPECT_FALSE(g_game.findItemInContainers(103, -1, 0));

    struct Op
    {
        const char* what;
        std::function<void()> call;
        int count; // container 3's items after it
    };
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
        ASSERT_TRUE(g_game.getContainer(3));
        EXPECT_EQ(g_game.getContainer(3)->getItemsCount(), op.count);
    }
    g_game.processCloseContainer(3);
    EXPECT_FALSE(g_game.getContainer(3));
    EXPECT_TRUE(second->isClosed());
    EXPECT_TRUE(g_game.getContainers().empty());
}

} // namespace
