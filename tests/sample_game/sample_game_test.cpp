// The sample played as a person would: the real client run on sample/ as
// run.sh starts it, against our game peer's demo world, driven by xdotool
// keys on its window under the test display; what happened is read from the
// client's log and from the lines the peer prints for each client message.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <thread>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "loginservice.h"
#include "mapplace.h"
#include "sampleclient.h"
#include "sampleenv.h"
#include "support/gamepeer.h"
#include "support/support.h"
#include "support/paths.h"

using namespace dvtest;
using namespace std::chrono_literals;
using nlohmann::json;

namespace {

size_t count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}

json demoWorld()
{
    return json::parse(readFile(GamePeer::demoWorldFile()));
}

class SampleGame : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!haveDisplay())
            DV_SESSION_MISSING("needs DISPLAY");
    }
    void startPeer(const std::string& worldFile = {})
    {
        peer = GamePeer::demo(worldFile);
        ASSERT_NE(peer->loginPort(), 0) << peer->output();
    }
    void startClient(std::vector<std::string> options = {})
    {
        if (peer)
            options.insert(options.begin(), fmt::format("--sample-login={}", peer->loginPort()));
        client = std::make_unique<SampleClient>(home, options);
        ASSERT_TRUE(client->waitLog("login window shown")) << client->out();
        ASSERT_FALSE(client->window().empty()) << client->out();
    }
    // Lines the client logged that a user would count as faults.
    void expectNoFaults()
    {
        const std::string out = client->out();
        EXPECT_EQ(out.find("error"), std::string::npos) << out;
        EXPECT_EQ(out.find("Lua warning"), std::string::npos) << out;
        EXPECT_EQ(out.find("Sanitizer"), std::string::npos) << out;
    }

    TempDir home{"sample_game_home"};
    std::unique_ptr<GamePeer> peer;
    std::unique_ptr<SampleClient> client;
};

// The picture F12 writes; the nth of the run, counted from 1.
std::string mapShot(SampleClient& client, int nth)
{
    client.xdotool("key F12");
    const std::string mark = "[sample] map screenshot ";
    std::string shot;
    waitUntil([&] {
        const std::string out = client.out();
        size_t at = std::string::npos;
        for (int i = 0; i < nth; ++i)
            if ((at = out.find(mark, at == std::string::npos ? 0 : at + 1)) == std::string::npos)
                return false;
        const size_t end = out.find('\n', at);
        if (end == std::string::npos)
            return false;
        shot = out.substr(at + mark.size(), end - at - mark.size());
        return true;
    }, 30s);
    if (!shot.empty() && !waitUntil([&] { return readFile(shot).find("IEND") != std::string::npos; }, 30s))
        shot.clear();
    return shot;
}

// ImageMagick's count of the pixels that differ by more than 2 %.
std::string differingPixels(const std::string& shot, const std::string& golden)
{
    const CommandResult r = runProgram({"/usr/bin/compare", "-metric", "AE", "-fuzz", "2%", shot,
                                        std::string(dvtest::sourceDir() + "/tests/fixtures/sample_game/") + golden, "null:"});
    return r.err;
}

// The pixels near a colour in a part of a picture (ImageMagick): they are
// marked cyan, which the map does not show, everything else black.
int pixelsOf(const std::string& shot, const char* colour, int x, int y, int w, int h)
{
    const CommandResult r = runProgram({"/usr/bin/convert", shot, "-crop", fmt::format("{}x{}+{}+{}", w, h, x, y),
                                        "+repage", "-fuzz", "20%", "-fill", "cyan", "-opaque", colour, "-fill",
                                        "black", "+opaque", "cyan", "-fill", "white", "-opaque", "cyan", "-format",
                                        "%[fx:round(mean*w*h)]", "info:"});
    return r.status == 0 && !r.out.empty() ? std::stoi(r.out) : -1;
}

// The yellow of speech over the square dx, dy from the camera's: in the
// two squares above its middle, not on it.
int speechOver(const std::string& shot, const MapPlace& m, int dx, int dy)
{
    const int t = m.tile();
    return pixelsOf(shot, "#ffff00", m.px(dx) - t, m.py(dy) - t / 2 - 2 * t, 2 * t, 2 * t);
}

TEST_F(SampleGame, LogsInWalksAndChats)
{
    // The creatures are held at home for the whole test, so that the map
    // pictures can show them where the world file puts them.
    json world = demoWorld();
    world["hold"] = 3600;
    const fs::path worldFile = home.path() / "demo-held.json";
    writeFile(worldFile, world.dump());
    startPeer(worldFile.string());
    startClient({"--sample-log-fps"});

    client->xdotool("key Return");
    ASSERT_TRUE(client->waitLog("characters 2\n")) << client->out() << peer->output();
    client->xdotool("key Return");
    const json login = peer->waitJson("LOGIN {", 0, 30s);
    ASSERT_FALSE(login.is_null()) << peer->output() << client->out();
    EXPECT_EQ(login["characterName"], "Aria") << "Return enters as the first character";
    EXPECT_EQ(login["account"], world["account"]["email"]);
    ASSERT_TRUE(client->waitLog("online\n")) << client->out() << peer->output();

    // The greeting and the world's text message reach the console.
    const json& greeting = world["greeting"];
    EXPECT_TRUE(client->waitLog(fmt::format("chat {}: {}\n", greeting["name"].get<std::string>(),
                                            greeting["text"].get<std::string>())))
        << client->out();
    EXPECT_TRUE(client->waitLog(fmt::format("chat {}\n", world["text"]["text"].get<std::string>()))) << client->out();

    const int x = world["start"][0], y = world["start"][1], z = world["start"][2];
    ASSERT_TRUE(client->waitLog(fmt::format("position {} {} {}\n", x, y, z))) << client->out();
    // The map as tools/sample-game-golden.py composes it from the drawings
    // and the world's map.
    std::this_thread::sleep_for(1s);
    const std::string atStart = mapShot(*client, 1);
    ASSERT_FALSE(atStart.empty()) << client->out();
    EXPECT_EQ(differingPixels(atStart, "map-start.png"), "0") << atStart;
    // A step waits for the step time since the player was made: a key that
    // came too early sends nothing and is pressed again.
    bool sent = false;
    for (int tries = 0; tries < 5 && !sent; ++tries) {
        std::this_thread::sleep_for(1s);
        client->xdotool("key Right");
        sent = !peer->waitLine("RECV sendWalkEast", 0, 5s).empty();
    }
    ASSERT_TRUE(sent) << peer->output();
    ASSERT_TRUE(client->waitLog(fmt::format("position {} {} {}\n", x + 1, y, z))) << client->out() << peer->output();
    // One key, one step: no repeat and no second send.
    std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(count(peer->output(), "RECV sendWalk"), 1u) << peer->output();
    EXPECT_EQ(count(client->out(), "[sample] position "), 2u) << client->out();
    // A square further east, the player facing east.
    const std::string east = mapShot(*client, 2);
    ASSERT_FALSE(east.empty()) << client->out();
    EXPECT_EQ(differingPixels(east, "map-east.png"), "0") << east;

    // Escape drops a half-typed line and leaves the game as it is.
    client->xdotool("type draft");
    client->xdotool("key Escape");
    client->xdotool("type hello");
    client->xdotool("key Return");
    const json said = peer->waitJson("RECV sendTalk", 0, 30s);
    ASSERT_FALSE(said.is_null()) << peer->output();
    EXPECT_EQ(said["mode"], 1);
    EXPECT_EQ(said["message"], "hello");
    EXPECT_TRUE(client->waitLog("chat Aria: hello\n")) << client->out() << peer->output();
    // The player's own words stand over its head.
    const MapPlace map = mapPlace(*client);
    ASSERT_GT(map.columns, 0) << client->out();
    std::this_thread::sleep_for(300ms);
    const std::string spoken = client->picture(home.path() / "says.png");
    ASSERT_FALSE(spoken.empty());
    EXPECT_GT(speechOver(spoken, map, 0, 0), 20) << spoken;
    EXPECT_EQ(speechOver(spoken, map, -4, 0), 0) << "only over the speaker: " << spoken;
    // The Wanderer's name over the grass, outlined in black as config.ini
    // sets the creature font (grass has no black of its own).
    const int t = map.tile(), wx = world["creatures"][2]["position"][0], wy = world["creatures"][2]["position"][1];
    ASSERT_EQ(world["creatures"][2]["name"], "Wanderer");
    EXPECT_GT(pixelsOf(spoken, "black", map.px(wx - x - 1) - t, map.py(wy - y) - t / 2 - 20, 2 * t, 18), 30) << spoken;

    // Online the game lifts its target rate; the sample's cap of 60 holds.
    const auto reportsOnline = [&] {
        std::vector<int> out;
        const std::string log = client->out();
        std::istringstream lines(log.substr(log.find("[sample] online\n")));
        for (std::string line; std::getline(lines, line);)
            if (const size_t at = line.find("[sample] fps "); at != std::string::npos)
                out.push_back(std::stoi(line.substr(at + 13)));
        return out;
    };
    ASSERT_TRUE(waitUntil([&] { return reportsOnline().size() >= 3; }, 30s)) << client->out();
    const std::vector<int> rates = reportsOnline();
    for (size_t i = 1; i < rates.size(); ++i) // the first counts frames from before
        EXPECT_LE(rates[i], 66) << client->out();

    EXPECT_EQ(peer->output().find("RECV sendLogout"), std::string::npos) << "Escape does not log out";
    // Ctrl+L logs out: the login window comes back without a loss to report.
    client->xdotool("key ctrl+l");
    ASSERT_FALSE(peer->waitLine("RECV sendLogout", 0, 30s).empty()) << peer->output();
    EXPECT_TRUE(waitUntil([&] { return count(client->out(), "[sample] login window shown\n") == 2; }, 30s))
        << client->out();
    EXPECT_EQ(client->out().find("[sample] login window: "), std::string::npos) << client->out();
    expectNoFaults();
}

TEST_F(SampleGame, ALostConnectionReturnsToTheLoginWindow)
{
    startPeer();
    startClient();
    client->xdotool("key Return");
    ASSERT_TRUE(client->waitLog("characters 2\n")) << client->out() << peer->output();
    client->xdotool("key Return");
    ASSERT_TRUE(client->waitLog("online\n")) << client->out() << peer->output();

    // The last message the client sends on entering: read, so that the
    // killed peer's socket closes with nothing unread (no reset).
    ASSERT_FALSE(peer->waitLine("RECV sendChangeFightModes", 0, 30s).empty()) << peer->output();
    peer.reset(); // killed, not logged out
    ASSERT_TRUE(client->waitLog("login window: The connection to the game world was lost.\n")) << client->out();
    ASSERT_TRUE(client->process().running()) << client->out();
    // Still answering keys: a new login finds no service and says so.
    client->xdotool("key Return");
    ASSERT_TRUE(client->waitLog("login refused")) << client->out();
    EXPECT_TRUE(client->process().running()) << client->out();
    EXPECT_EQ(client->out().find("Sanitizer"), std::string::npos) << client->out();
}

// The login service lets the account in, the game server refuses the login
// with its own text.
TEST_F(SampleGame, AGameServerRefusalIsShownInTheLoginWindow)
{
    const json world = demoWorld();
    constexpr const char* refusal = "The sample world is closed for a test.";
    const json session = {{"client", world["client"]},
                          {"features", world["features"]},
                          {"steps", json::array({json{{"login", {{"send_challenge", true}, {"challenge", {7, 9}}}}},
                                                 json{{"send", {{"message", "login_error"}, {"text", refusal}}}},
                                                 json{{"wait", 3000}}})}};
    GamePeer server(session, world["auth"].get<std::string>(), dvtest::sourceDir() + "/tools/gamepeer/demo-key.pem");
    ASSERT_NE(server.port(), 0) << server.output();
    const json reply = {{"session", "0123"},
                        {"playdata",
                         {{"worlds", json::array({json{{"id", 0},
                                                       {"name", world["world"]},
                                                       {"externaladdress", "127.0.0.1"},
                                                       {"externalport", server.port()}}})},
                          {"characters", json::array({json{{"worldid", 0}, {"name", "Aria"}, {"level", 8}}})}}}};
    LoginService service(reply);
    ASSERT_NE(service.port(), 0);
    startClient({fmt::format("--sample-login={}", service.port())});

    client->xdotool("key Return");
    ASSERT_TRUE(client->waitLog("characters 1\n")) << client->out();
    client->xdotool("key Return");
    const json login = server.waitJson("LOGIN {", 0, 30s);
    ASSERT_FALSE(login.is_null()) << server.output();
    EXPECT_EQ(login["characterName"], "Aria");
    ASSERT_TRUE(client->waitLog(fmt::format("login window: {}\n", refusal))) << client->out() << server.output();
    EXPECT_EQ(client->out().find("[sample] online"), std::string::npos) << client->out();
    // Back at the login window, whose keys still work.
    client->xdotool("key Return");
    EXPECT_TRUE(waitUntil([&] { return count(client->out(), "[sample] characters 1\n") == 2; }, 30s))
        << client->out();
    expectNoFaults();
}

// Two players in one demo world, each in a client of its own: each sees the
// other come, walk, talk (the words over the speaker's head in the window's
// picture) and leave; the deer walks out of sight and back along its route;
// a click on the map walks there.
TEST_F(SampleGame, TwoPlayersShareOneWorld)
{
    json world = demoWorld();
    world["hold"] = 0;
    world["creatureStep"] = 0.3;
    world["roam"] = 0; // the rabbit and the wanderer stay at home
    json& deer = world["creatures"][1];
    ASSERT_EQ(deer["name"], "Deer");
    // From 1005 east to 1010, past 1009, the last column Aria sees from the
    // start, and back.
    deer["route"] = json::array();
    for (const char* way : {"east", "west"})
        for (int i = 0; i < 5; ++i)
            deer["route"].push_back(way);
    const fs::path worldFile = home.path() / "demo-route.json";
    writeFile(worldFile, world.dump());
    startPeer(worldFile.string());

    // Aria: the password's cursor stands at its end, so a BackSpace and the
    // letter again give the same password.
    startClient();
    client->xdotool("key BackSpace");
    client->xdotool("type e");
    client->xdotool("key Return");
    ASSERT_TRUE(client->waitLog("characters 2\n")) << client->out() << peer->output();
    client->xdotool("key Return");
    ASSERT_TRUE(client->waitLog("position 1000 1000 7\n")) << client->out() << peer->output();
    SampleClient& aria = *client;
    // The NPC and the monsters are told apart as the client reads them.
    for (const char* line : {"appear npc Wanderer 1003 996 7\n", "appear monster Rabbit 996 997 7\n"})
        EXPECT_TRUE(aria.waitLog(line)) << aria.out();

    // Bren: Down chooses the second character.
    TempDir home2{"sample_game_home2"};
    SampleClient bren(home2, {fmt::format("--sample-login={}", peer->loginPort())});
    ASSERT_TRUE(bren.waitLog("login window shown")) << bren.out();
    ASSERT_FALSE(bren.window().empty()) << bren.out();
    bren.xdotool("key Return");
    ASSERT_TRUE(bren.waitLog("characters 2\n")) << bren.out();
    bren.xdotool("key Down");
    ASSERT_TRUE(bren.waitLog("character chosen Bren at ")) << bren.out();
    bren.xdotool("key Return");
    const json login = peer->waitJson("LOGIN {", 1, 30s);
    ASSERT_FALSE(login.is_null()) << peer->output();
    EXPECT_EQ(login["characterName"], "Bren");
    // The start is taken: Bren comes in beside it.
    ASSERT_TRUE(bren.waitLog("position 999 999 7\n")) << bren.out() << peer->output();
    EXPECT_TRUE(bren.waitLog("appear player Aria 1000 1000 7\n")) << bren.out();
    EXPECT_TRUE(aria.waitLog("appear player Bren 999 999 7\n")) << aria.out();

    const MapPlace ariaMap = mapPlace(aria);
    ASSERT_GT(ariaMap.columns, 0) << aria.out();
    // Aria talks, Bren hears.
    aria.xdotool("type hello");
    aria.xdotool("key Return");
    ASSERT_TRUE(bren.waitLog("chat Aria: hello\n")) << bren.out() << peer->output();

    // Bren steps south, beside Aria, and talks.
    bool sent = false;
    for (int tries = 0; tries < 5 && !sent; ++tries) {
        std::this_thread::sleep_for(1s);
        bren.xdotool("key Down");
        sent = bren.waitLog("position 999 1000 7\n", 3s);
    }
    ASSERT_TRUE(sent) << bren.out() << peer->output();
    EXPECT_TRUE(aria.waitLog("player Bren at 999 1000 7\n")) << aria.out();
    // Aria's own words have gone by now (a short line stands for 3 s).
    std::this_thread::sleep_for(3s);
    const std::string quiet = aria.picture(home.path() / "aria-quiet.png");
    ASSERT_FALSE(quiet.empty());
    EXPECT_EQ(speechOver(quiet, ariaMap, -1, 0), 0) << quiet;
    bren.xdotool("type hi");
    bren.xdotool("key Return");
    ASSERT_TRUE(aria.waitLog("chat Bren: hi\n")) << aria.out() << peer->output();
    std::this_thread::sleep_for(300ms);
    const std::string spoken = aria.picture(home.path() / "aria-hears.png");
    ASSERT_FALSE(spoken.empty());
    EXPECT_GT(speechOver(spoken, ariaMap, -1, 0), 20) << spoken;
    EXPECT_EQ(speechOver(spoken, ariaMap, 3, 0), 0) << "only over the speaker: " << spoken;

    // The deer went out of Aria's sight and came back, both times told.
    EXPECT_TRUE(waitUntil([&] { return count(aria.out(), "appear monster Deer ") >= 2; }, 60s)) << aria.out();
    EXPECT_GE(count(aria.out(), "disappear monster Deer\n"), 1u) << aria.out();

    // A click two squares east and two south of Aria walks her there.
    aria.raise();
    aria.xdotool(fmt::format("mousemove --window {} {} {} click 1", aria.window(), ariaMap.px(2), ariaMap.py(2)));
    ASSERT_TRUE(aria.waitLog("walk to 1002 1002 7\n")) << aria.out();
    EXPECT_FALSE(peer->waitLine("RECV sendAutoWalk", 0, 30s).empty()) << peer->output();
    EXPECT_TRUE(aria.waitLog("position 1002 1002 7\n")) << aria.out() << peer->output();
    EXPECT_TRUE(bren.waitLog("player Aria at 1002 1002 7\n")) << bren.out();

    // Bren logs out with the button beside the map; Aria sees him go.
    const std::string out = bren.out();
    int x = 0, y = 0, w = 0, h = 0;
    bren.raise();
    ASSERT_TRUE(bren.waitLog("logout button at ")) << out;
    ASSERT_EQ(std::sscanf(bren.out().c_str() + bren.out().find("[sample] logout button at "),
                          "[sample] logout button at %d %d %d %d", &x, &y, &w, &h),
              4);
    bren.xdotool(fmt::format("mousemove --window {} {} {} click 1", bren.window(), x + w / 2, y + h / 2));
    EXPECT_FALSE(peer->waitLine("RECV sendLogout", 0, 30s).empty()) << peer->output();
    EXPECT_TRUE(aria.waitLog("disappear player Bren\n")) << aria.out();
    EXPECT_TRUE(waitUntil([&] { return count(bren.out(), "[sample] login window shown\n") == 2; }, 30s)) << bren.out();

    for (SampleClient* c : {&aria, &bren}) {
        const std::string log = c->out();
        EXPECT_EQ(log.find("unable to remove creature"), std::string::npos) << log;
        EXPECT_EQ(log.find("error"), std::string::npos) << log;
        EXPECT_EQ(log.find("Lua warning"), std::string::npos) << log;
        EXPECT_EQ(log.find("Sanitizer"), std::string::npos) << log;
        EXPECT_EQ(log.find("[sample] fps "), std::string::npos) << "the rate is logged only when asked for";
    }
    EXPECT_EQ(peer->output().find("ERROR"), std::string::npos) << peer->output();
}

TEST_F(SampleGame, ADoubleClickEntersAsThatCharacter)
{
    startPeer();
    startClient();
    client->xdotool("key Return");
    // Down chooses Bren, and the log says where his entry stands.
    ASSERT_TRUE(client->waitLog("character list at ")) << client->out() << peer->output();
    client->xdotool("key Down");
    ASSERT_TRUE(client->waitLog("character chosen Bren at ")) << client->out() << peer->output();
    const std::string out = client->out();
    int x = 0, y = 0, w = 0, h = 0;
    ASSERT_EQ(std::sscanf(out.c_str() + out.find("[sample] character chosen Bren at "),
                          "[sample] character chosen Bren at %d %d %d %d", &x, &y, &w, &h),
              4)
        << out;
    client->xdotool(fmt::format("mousemove --window {} {} {} click --repeat 2 --delay 80 1", client->window(),
                                x + w / 2, y + h / 2));
    const json login = peer->waitJson("LOGIN {", 0, 30s);
    ASSERT_FALSE(login.is_null()) << peer->output() << client->out();
    EXPECT_EQ(login["characterName"], "Bren");
    EXPECT_TRUE(client->waitLog("online\n")) << client->out();
    expectNoFaults();
}

TEST_F(SampleGame, TheShowcaseButtonOpensTheShowcase)
{
    startPeer();
    startClient();
    // From the password: "Log in", then "Engine showcase", then around to
    // the account and back to it.
    for (int i = 0; i < 6; ++i)
        client->xdotool("key Tab");
    client->xdotool("key Return");
    ASSERT_TRUE(client->waitLog("showcase shown")) << client->out();
    EXPECT_EQ(peer->output().find("LOGIN {"), std::string::npos);
    EXPECT_EQ(client->out().find("[sample] characters"), std::string::npos) << client->out();
    expectNoFaults();
}

// Play data a broken login service could send: the sample keeps what it can
// use and says what it cannot.
TEST_F(SampleGame, OddPlayDataIsRefusedWithoutFaults)
{
    const json characters = json::array({json{{"name", 5}}, "x", json{{"worldid", 0}, {"name", "Aria"}}});
    const json worlds[] = {
        "not a list",
        json::array({json{{"id", 0}, {"name", "Sample"}, {"externaladdress", "127.0.0.1"}, {"externalport", 70000}}}),
        json::array({json{{"id", 0}, {"name", "Sample"}, {"externaladdress", 7}, {"externalport", 7172}}}),
    };
    for (const json& world : worlds) {
        SCOPED_TRACE(world.dump());
        LoginService service({{"session", "0123"}, {"playdata", {{"worlds", world}, {"characters", characters}}}});
        ASSERT_NE(service.port(), 0);
        startClient({fmt::format("--sample-login={}", service.port())});
        client->xdotool("key Return");
        ASSERT_TRUE(client->waitLog("characters 1\n")) << client->out();
        client->xdotool("key Return");
        ASSERT_TRUE(client->waitLog("no world for Aria\n")) << client->out();
        // Still answering: Escape goes back to the login window.
        client->xdotool("key Escape");
        EXPECT_TRUE(waitUntil([&] { return count(client->out(), "[sample] login window shown\n") == 2; }, 30s))
            << client->out();
        expectNoFaults();
        client.reset();
    }
}

TEST_F(SampleGame, WithoutALoginServiceTheWindowSaysHowToGetOne)
{
    startClient();
    client->xdotool("key Return");
    // No port was given: the sample says so and stays where it is.
    ASSERT_TRUE(client->waitLog("no login service given")) << client->out();
    EXPECT_EQ(client->out().find("[sample] characters"), std::string::npos) << client->out();
    EXPECT_TRUE(client->process().running());
    expectNoFaults();
}

} // namespace
