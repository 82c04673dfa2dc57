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

// The client on sample/ with an isolated HOME, its window found by its PID.
class SampleClient
{
public:
    SampleClient(const TempDir& home, const std::vector<std::string>& options)
    {
        RunOptions run;
        run.cwd = fs::path(dvtest::sourceDir()) / "sample";
        run.env = sampleEnv(home.path());
        std::vector<std::string> argv = {dvtest::binaryDir() + "/src/Dornavel"};
        argv.insert(argv.end(), options.begin(), options.end());
        m_before = titled();
        m_process = std::make_unique<Process>(argv, run);
    }
    ~SampleClient()
    {
        if (m_process->running())
            m_process->stop(SIGTERM, 10s);
    }

    Process& process() { return *m_process; }
    std::string out() const { return m_process->out() + m_process->err(); }
    bool waitLog(const std::string& line, std::chrono::milliseconds timeout = 30s)
    {
        return m_process->waitForOutput("[sample] " + line, timeout);
    }

    // The window's id once it is mapped; empty when none came. The window
    // carries no process id: it is the sample's title that was not there
    // before the client started (other programs may share the display).
    const std::string& window()
    {
        for (int i = 0; i < 100 && m_window.empty(); ++i) {
            for (const std::string& id : titled())
                if (std::find(m_before.begin(), m_before.end(), id) == m_before.end())
                    m_window = id;
            if (m_window.empty())
                std::this_thread::sleep_for(100ms);
        }
        return m_window;
    }
    // Keys go to the focused window: the window is focused before each.
    void xdotool(const std::string& what)
    {
        run("xdotool windowfocus --sync " + window());
        run("xdotool " + what);
    }

private:
    static std::vector<std::string> titled()
    {
        return lines(dvtest::run("xdotool search --onlyvisible --name '^Dornavel sample'").out);
    }

    std::vector<std::string> m_before;
    std::unique_ptr<Process> m_process;
    std::string m_window;
};

// tests/sample_game/login_service.py: answers every login with `reply`.
class LoginService
{
public:
    explicit LoginService(const json& reply)
        : m_process({"/usr/bin/python3", dvtest::sourceDir() + "/tests/sample_game/login_service.py", reply.dump()})
    {
        if (m_process.waitForOutput("\n", 15s))
            std::sscanf(m_process.out().c_str(), "LOGIN-PORT %d", &m_port);
    }
    int port() const { return m_port; }

private:
    Process m_process;
    int m_port = 0;
};

class SampleGame : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!haveDisplay())
            GTEST_SKIP() << "needs DISPLAY";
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

TEST_F(SampleGame, LogsInWalksAndChats)
{
    // The creatures are held at home for the whole test, so that the map
    // pictures can show them where the world file puts them.
    json world = demoWorld();
    world["hold"] = 3600;
    const fs::path worldFile = home.path() / "demo-held.json";
    writeFile(worldFile, world.dump());
    startPeer(worldFile.string());
    startClient();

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

    client->xdotool("type hello");
    client->xdotool("key Return");
    const json said = peer->waitJson("RECV sendTalk", 0, 30s);
    ASSERT_FALSE(said.is_null()) << peer->output();
    EXPECT_EQ(said["mode"], 1);
    EXPECT_EQ(said["message"], "hello");
    EXPECT_TRUE(client->waitLog("chat Aria: hello\n")) << client->out() << peer->output();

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

    // Escape logs out: the login window comes back without a loss to report.
    client->xdotool("key Escape");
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

TEST_F(SampleGame, ADoubleClickEntersAsThatCharacter)
{
    startPeer();
    startClient();
    client->xdotool("key Return");
    ASSERT_TRUE(client->waitLog("character Bren at ")) << client->out() << peer->output();
    const std::string out = client->out();
    int x = 0, y = 0, w = 0, h = 0;
    ASSERT_EQ(std::sscanf(out.c_str() + out.find("[sample] character Bren at "), "[sample] character Bren at %d %d %d %d",
                          &x, &y, &w, &h),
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
