// The sample's demo world, our game peer's, against the real client: the HTTP
// login and its play data, then a game login with the demo's key and
// authentication settings, the world as described, a step, the greeting,
// the text message and a spoken line echoed; a wrong password refused.
#include "gamefixture.h"
#include "parserkit.h"

#include "base/core/dispatcher.h"
#include "game/game.h"
#include "game/events/tap.h"
#include "net/authcode.h"
#include "net/crypt.h"
#include "net/loginhttp.h"
#include "support/command.h"
#include "support/files.h"
#include "support/gamecredentials.h"
#include "support/tempdir.h"
#include "world/creatures/creature.h"
#include "world/things/item.h"
#include "world/creatures/localplayer.h"
#include "world/map/map.h"
#include "world/tiles/tile.h"
#include "support/paths.h"

using namespace gametest;
using nlohmann::json;

namespace {

// SetUp makes the client match the peer before anything connects: it reads the world description,
// installs the demo's authentication settings and RSA numbers in the client's globals, gives the
// kit the world's version and features, then starts the peer. The tests drive g_game and compare
// its events and map with the same description. Because so much of this state is global, TearDown
// has to undo it for whichever test runs next.
class DemoWorldTest : public GameTest
{
protected:
    void SetUp() override
    {
        world = json::parse(dvtest::readFile(dvtest::GamePeer::demoWorldFile()));
        // The description holds key and tag in one string: characters 0 to 63 are the key,
        // character 64 is a separator and is skipped, and the tag runs from 65 to the end.
        const std::string auth = "[auth]\nkey = " + world["auth"].get<std::string>().substr(0, 64) +
                                 "\ntag = " + world["auth"].get<std::string>().substr(65) + "\n";
        AuthSettings settings;
        ASSERT_TRUE(parseAuthSettings(auth, settings));
        setAuthSettings(settings);
        dvtest::RunOptions options;
        // PYTHONPATH lets "-m gamepeer" find the package under tools; the second variable keeps
        // Python from leaving bytecode files in the source tree.
        options.env["PYTHONPATH"] = dvtest::sourceDir() + "/tools";
        options.env["PYTHONDONTWRITEBYTECODE"] = "1";
        const dvtest::CommandResult numbers = dvtest::runProgram(
            {"/usr/bin/python3", "-m", "gamepeer", "rsa-numbers", "--key", dvtest::sourceDir() + "/tools/gamepeer/demo-key.pem"},
            options);
        const std::vector<std::string> lines = dvtest::lines(numbers.out);
        // The two numbers are indexed just below, so a failed run must stop here, with its error
        // output shown. A fatal failure in SetUp skips the test body but still runs TearDown.
        ASSERT_GE(lines.size(), 2u) << numbers.err;
        g_crypt.rsaSetPublicKey(lines[0], lines[1]);
        // The demo's grounds (grass, stone, water), wall, flower and bush.
        std::vector<json> items;
        // The order fixes the item ids the tests expect: index 0 is 100 (grass), 1 is 101 (stone)
        // and 5 is 105 (bush). Indexes 0 to 2 carry the ground attribute; the rest have none.
        for (int i = 0; i < 6; ++i)
            items.push_back(i < 3 ? json{{"attrs", json::array({json::array({"ground", 100})})}} : json{{"attrs", json::array()}});
        kit = std::make_unique<parserkit::Kit>(
            parserkit::Context{world["client"].get<uint16_t>(), world["features"].get<std::vector<int>>(), 10},
            parserkit::thingsDescription(items));
        startPeer(world);
    }
    // Writes the description to a file and starts a peer on it. A second call overwrites the same
    // file, so a test that wants another world resets the old peer first. Both ports must be
    // nonzero: one serves the game, the other the HTTP login.
    void startPeer(const json& description)
    {
        const std::string file = dir.dir() + "world.json";
        dvtest::writeFile(file, description.dump());
        peer = dvtest::GamePeer::demo(file);
        ASSERT_NE(peer->port(), 0) << peer->output();
        ASSERT_NE(peer->loginPort(), 0) << peer->output();
    }
    void TearDown() override
    {
        // The client logs out and is pumped while the peer still exists; then peer, kit and map
        // contents go. The peer and kit pointers may be null here if SetUp stopped early, which
        // reset() accepts.
        if (g_game.isOnline())
            g_game.forceLogout();
        pumpOnce();
        peer.reset();
        kit.reset();
        g_map.clean();
        GameTest::TearDown();
        // The authentication settings are global, so the demo's must not stay behind for other
        // tests.
        dvtest::useTestCredentials();
    }

    std::string email() const { return world["account"]["email"]; }
    std::string password() const { return world["account"]["password"]; }

    // Logs in as the first character and waits for the world's text message.
    void enter(GameEventTap& tap)
    {
        g_game.loginWorld(email(), password(), "Sample", "127.0.0.1", peer->port(), "Aria", "", "");
        ASSERT_TRUE(pumpUntil([&] { return !tap.named("onTextMessage").empty(); })) << peer->output();
    }

    // Declared before the peer, so it is destroyed after it and the world file outlives its
    // reader.
    dvtest::TempDir dir{"demoworld"};
    json world;
    std::unique_ptr<parserkit::Kit> kit;
    std::unique_ptr<dvtest::GamePeer> peer;
};

// One LoginHttp object makes three requests in turn: valid, wrong password, wrong key. Each reply
// is handed to parseLoginReply, which leaves either the play data or an error message to be read
// back.
TEST_F(DemoWorldTest, TheLoginServiceGivesTheWorldAndTwoCharacters)
{
    const LoginHttpPtr loginHttp = LoginHttp::create();
    const LoginHttp::HttpResponse reply =
        loginHttp->loginHttpJson("127.0.0.1", "/login", peer->loginPort(), email(), password(), "");
    ASSERT_TRUE(reply.received) << peer->output();
    ASSERT_EQ(reply.status, 200) << reply.body;
    ASSERT_TRUE(loginHttp->parseLoginReply(reply.body)) << loginHttp->getErrorMessage();
    const json worlds = json::parse(loginHttp->getWorlds());
    ASSERT_EQ(worlds.size(), 1u);
    EXPECT_EQ(worlds[0]["name"], "Sample");
    // The login service must send the client to this same peer's game port, which differs from the
    // login port used for the request.
    EXPECT_EQ(worlds[0]["externalport"], peer->port());
    const json characters = json::parse(loginHttp->getCharacters());
    ASSERT_EQ(characters.size(), 2u);
    EXPECT_EQ(characters[0]["name"], "Aria");
    EXPECT_EQ(characters[1]["name"], "Bren");
    EXPECT_TRUE(json::parse(loginHttp->getSession()).is_string());

    // A wrong password, and a code made under another key.
    const LoginHttp::HttpResponse wrong =
        loginHttp->loginHttpJson("127.0.0.1", "/login", peer->loginPort(), email(), "not it", "");
    // A refusal still arrives with HTTP status 200. It is the body that carries it, so
    // parseLoginReply has to return false.
    ASSERT_EQ(wrong.status, 200);
    EXPECT_FALSE(loginHttp->parseLoginReply(wrong.body));
    EXPECT_EQ(loginHttp->getErrorMessage(), "Account name or password is not correct.");
    // This changes the client's settings while the peer keeps the demo's. The password is right
    // this time, so the refusal can come from the authentication alone. It stands last because a
    // later request would be refused too.
    dvtest::useTestCredentials();
    const LoginHttp::HttpResponse forged =
        loginHttp->loginHttpJson("127.0.0.1", "/login", peer->loginPort(), email(), password(), "");
    EXPECT_FALSE(loginHttp->parseLoginReply(forged.body));
    EXPECT_EQ(loginHttp->getErrorMessage(), "The login could not be authenticated.");
}

TEST_F(DemoWorldTest, PlaysAStepTheTextsAndAnEcho)
{
    // The tap has to exist before the login, or early events would go unrecorded.
    GameEventTap tap;
    g_game.loginWorld(email(), password(), "Sample", "127.0.0.1", peer->port(), "Aria", "", "");
    // pumpOnce is passed along so that the client's dispatcher keeps running while the test waits
    // for the peer's output.
    const json login = peer->waitJson("LOGIN {", 0, std::chrono::seconds(15), pumpOnce);
    ASSERT_FALSE(login.is_null()) << peer->output();
    EXPECT_EQ(login["characterName"], "Aria");
    EXPECT_EQ(login["password"], "***") << "the peer does not print the password";
    ASSERT_TRUE(pumpUntil([&] { return !tap.named("onTextMessage").empty(); })) << peer->output();

    const LocalPlayerPtr player = g_game.getLocalPlayer();
    ASSERT_TRUE(player);
    EXPECT_EQ(player->getName(), "Aria");
    const Position start(1000, 1000, 7);
    EXPECT_EQ(player->getPosition(), start);
    // The crossing of the two roads, grass beside it, a bush on grass.
    const auto ids = [](const Position& pos) {
        std::vector<uint32_t> out;
        if (const TilePtr tile = g_map.getTile(pos))
            for (const ThingPtr& thing : tile->getThings())
                out.push_back(thing->getId());
        return out;
    };
    EXPECT_EQ(ids(start), (std::vector<uint32_t>{101, 268435457}));
    EXPECT_EQ(ids(Position(999, 999, 7)), (std::vector<uint32_t>{100}));
    EXPECT_EQ(ids(Position(1008, 994, 7)), (std::vector<uint32_t>{100, 105}));
    EXPECT_EQ(g_map.getKnownCreatures().size(), 4u);
    int tiles = 0;
    // Summing floors 0 to 7 means a stray tile on an upper floor would push the total above 252.
    for (int z = 0; z <= 7; ++z)
        tiles += int(g_map.getTiles(z).size());
    EXPECT_EQ(tiles, 18 * 14) << "floor 7 only: the others are empty";

    const auto talks = tap.named("onTalk");
    // Nothing waits for the greeting separately: it must have come by the time the text message
    // has.
    ASSERT_EQ(talks.size(), 1u);
    EXPECT_EQ(std::any_cast<std::string>(talks[0].args[0]), "Wanderer");
    EXPECT_EQ(std::any_cast<std::string>(talks[0].args[3]), world["greeting"]["text"].get<std::string>());
    EXPECT_EQ(std::any_cast<std::string>(tap.named("onTextMessage")[0].args[1]),
              world["text"]["text"].get<std::string>());

    // One step east, confirmed by the server.
    player->setSpeed(220);
    // (A step waits for the step time since the creature was made.)
    ASSERT_TRUE(pumpUntil([] { return g_game.walk(Plx::East); }));
    ASSERT_FALSE(peer->waitLine("RECV sendWalkEast", 0, std::chrono::seconds(15), pumpOnce).empty()) << peer->output();
    ASSERT_TRUE(pumpUntil([&] { return g_map.getCentralPosition() == Position(1001, 1000, 7); })) << peer->output();
    // The view's centre and the player are checked apart, since the player may still be walking
    // after the centre has moved.
    ASSERT_TRUE(pumpUntil([&] { return !player->isWalking() && player->getPosition() == Position(1001, 1000, 7); }));
    // The view is 18 columns wide with 9 of them east of the centre. From x = 1000 it ended at
    // 1009, so column 1010 can only have come with the step.
    EXPECT_TRUE(g_map.getTile(Position(1001 + 9, 1000, 7))) << "the column coming into view";

    g_game.talk("hello");
    const json said = peer->waitJson("RECV sendTalk", 0, std::chrono::seconds(15), pumpOnce);
    ASSERT_FALSE(said.is_null()) << peer->output();
    EXPECT_EQ(said["mode"], 1);
    EXPECT_EQ(said["message"], "hello");
    // The greeting is talk 0 and the echo talk 1, which is why the test waits for two.
    ASSERT_TRUE(pumpUntil([&] { return tap.named("onTalk").size() == 2; })) << peer->output();
    const auto echo = tap.named("onTalk")[1];
    EXPECT_EQ(std::any_cast<std::string>(echo.args[0]), "Aria");
    EXPECT_EQ(std::any_cast<std::string>(echo.args[3]), "hello");
    // Read last, so that it covers the whole session and catches errors the peer reported without
    // the client noticing.
    EXPECT_EQ(peer->output().find("ERROR"), std::string::npos) << peer->output();
}

// Runs a second world, altered from the one SetUp started, and watches both the creatures' own
// movement and the client's answer to a step the server turns down.
TEST_F(DemoWorldTest, CreaturesWalkOnTheirOwnAndABlockedStepIsRefused)
{
    // No hold, quick steps, and the road blocks.
    json quick = world;
    // quick is a copy; world stays as it was, and the creatures' starting positions are read from
    // it below.
    quick["hold"] = 0;
    quick["creatureStep"] = 0.05;
    // 101 is the stone the player stands on and the road is made of, so the step east meets a
    // blocking tile.
    quick["map"]["blocking"].push_back(101);
    peer.reset();
    startPeer(quick);
    GameEventTap tap;
    enter(tap);
    std::map<uint32_t, Position> starts;
    for (const json& c : world["creatures"])
        starts[c["creature"].get<uint32_t>()] = Position(c["position"][0].get<int>(), c["position"][1].get<int>(), 7);
    // One creature having moved is enough. Creatures are looked up afresh on each turn, and an id
    // the map doesn't know is passed over.
    ASSERT_TRUE(pumpUntil([&] {
        for (const auto& [id, from] : starts)
            if (const CreaturePtr creature = g_map.getCreatureById(id); creature && creature->getPosition() != from)
                return true;
        return false;
    })) << peer->output();
    // The limit holds for each axis separately, and for creatures that haven't moved yet as well.
    // With a roam of 2, say, x = 1005 could become 1003 to 1007.
    for (const auto& [id, from] : starts) {
        const CreaturePtr creature = g_map.getCreatureById(id);
        ASSERT_TRUE(creature);
        EXPECT_LE(std::abs(creature->getPosition().x - from.x), quick["roam"].get<int>());
        EXPECT_LE(std::abs(creature->getPosition().y - from.y), quick["roam"].get<int>());
    }

    const LocalPlayerPtr player = g_game.getLocalPlayer();
    player->setSpeed(220);
    ASSERT_TRUE(pumpUntil([] { return g_game.walk(Plx::East); }));
    ASSERT_FALSE(peer->waitLine("RECV sendWalkEast", 0, std::chrono::seconds(15), pumpOnce).empty()) << peer->output();
    // The refusal locks walking a moment.
    ASSERT_TRUE(pumpUntil([&] { return player->isWalkLocked(); })) << peer->output();
    EXPECT_EQ(player->getPosition(), Position(1000, 1000, 7));
    EXPECT_EQ(g_map.getCentralPosition(), Position(1000, 1000, 7));
}

// The game login, unlike the HTTP one, reports a refusal through the onLoginError event; the text
// is the same in both.
TEST_F(DemoWorldTest, AWrongPasswordIsRefusedWithItsText)
{
    GameEventTap tap;
    g_game.loginWorld(email(), "not it", "Sample", "127.0.0.1", peer->port(), "Aria", "", "");
    ASSERT_TRUE(pumpUntil([&] { return !tap.named("onLoginError").empty(); })) << peer->output();
    EXPECT_EQ(std::any_cast<std::string>(tap.named("onLoginError")[0].args[0]),
              "Account name or password is not correct.");
    EXPECT_FALSE(g_game.isOnline());
}

} // namespace
