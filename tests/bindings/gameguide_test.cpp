// The README's "A guide for game modules" run as it stands: each case's Lua
// files are loaded as a module's would be, the engine logs in to our game
// peer's demo world as its first character, and each line of the case's
// "log" block must be logged once, no line of its "not-in-log" block at all.
//
// A block's info string is "<language> <case> <file>", as in the module
// guide; case "all" is loaded before every case.
#include <chrono>
#include <map>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "base/log/logger.h"
#include "base/resources/resourcemanager.h"
#include "bindingtest.h"
#include "game/game.h"
#include "game/protocol/messagemodes.h"
#include "lua/luainterface.h"
#include "support/gamecredentials.h"
#include "support/gamepeer.h"
#include "support/readmecases.h"
#include "support/support.h"
#include "world/gameconfig.h"
#include "support/paths.h"

using nlohmann::json;
using namespace std::chrono_literals;

namespace {

using GuideCase = dvtest::ReadmeCase;
using dvtest::occurrences;

std::map<std::string, GuideCase> readGuide()
{
    return dvtest::readmeCases(dvtest::readFile(dvtest::sourceDir() + "/README.md"), "A guide for game modules");
}

class GameGuide : public BindingTest, public testing::WithParamInterface<std::string>
{
protected:
    void SetUp() override
    {
        BindingTest::SetUp();
        m_auth = dvtest::useTestCredentials();
        ASSERT_FALSE(m_auth.empty()) << "the RSA test key's numbers are missing";
        // The demo world under the test key; its pictures are the sample's.
        json world = json::parse(dvtest::readFile(dvtest::GamePeer::demoWorldFile()));
        world["key"] = dvtest::GamePeer::keyFile();
        world["auth"] = m_auth;
        m_world = world;
        dvtest::writeFile(m_work / "demo.json", world.dump());
        ASSERT_TRUE(g_resources.addSearchPath(dvtest::sourceDir() + "/sample"));
        ASSERT_TRUE(g_resources.addSearchPath(m_work.path().string(), true));
    }
    void TearDown() override
    {
        g_game.processDisconnect();
        pumpOnce();
        resetGame();
        g_resources.removeSearchPath(m_work.path().string());
        g_resources.removeSearchPath(dvtest::sourceDir() + "/sample");
        BindingTest::TearDown();
    }

    dvtest::TempDir m_work{"gameguide"};
    std::string m_auth;
    json m_world;
};

TEST(GameGuideText, EveryCaseHasFilesAndALog)
{
    const auto cases = readGuide();
    ASSERT_GE(cases.size(), 3u) << "README.md has no \"A guide for game modules\" section with cases";
    for (const auto& [name, c] : cases) {
        if (name == "all")
            continue;
        EXPECT_FALSE(c.files.empty()) << name;
        EXPECT_FALSE(c.expected.empty()) << name;
    }
}

TEST_P(GameGuide, RunsAsTheReadmeSays)
{
    const auto cases = readGuide();
    ASSERT_TRUE(cases.count(GetParam()));
    const GuideCase& c = cases.at(GetParam());
    {
        const auto peer = dvtest::GamePeer::demo((m_work / "demo.json").string());
        ASSERT_NE(peer->port(), 0) << peer->output();
        // What is logged from here on (the log file is flushed only at warnings).
        std::string captured;
        g_logger.setOnLog([&](Fw::LogLevel, std::string_view text, int64_t) { captured.append(text).append("\n"); });
        const std::unique_ptr<void, void (*)(void*)> stopCapture(&captured, [](void*) { g_logger.setOnLog(nullptr); });
        // The client's side of the demo world, as the sample sets it.
        run("g_gameConfig.setLastSupportedVersion(1100) g_game.setClientVersion(1100) "
            "g_game.setProtocolVersion(1100) for _, f in ipairs({1, 2, 3, 24, 35, 63}) do g_game.enableFeature(f) end "
            "assert(g_things.loadDat('/things/sample') and g_sprites.loadSpr('/things/sample'))");
        buildMessageModes(1100);
        // The files as a module's: loaded by their path, so errors name it.
        std::vector<std::pair<std::string, std::string>> files;
        if (cases.count("all"))
            files = cases.at("all").files;
        files.insert(files.end(), c.files.begin(), c.files.end());
        for (const auto& [file, text] : files) {
            dvtest::writeFile(m_work / file, text);
            if (file.ends_with(".lua"))
                run(fmt::format("dofile('/{}')", file));
        }
        run(fmt::format("g_game.loginWorld('{}', '{}', '{}', '127.0.0.1', {}, '{}', '', '', '')",
                        m_world["account"]["email"].get<std::string>(), m_world["account"]["password"].get<std::string>(),
                        m_world["world"].get<std::string>(), peer->port(),
                        m_world["characters"][0]["name"].get<std::string>()));
        // Done once every line is there, or after a while.
        const auto all = [&] {
            const std::string& log = captured;
            for (const std::string& line : c.expected)
                if (occurrences(log, line) == 0)
                    return false;
            return true;
        };
        const auto until = std::chrono::steady_clock::now() + 20s;
        while (!all() && std::chrono::steady_clock::now() < until)
            pumpOnce();
        // A moment more, so that a line logged twice shows.
        for (const auto settle = std::chrono::steady_clock::now() + 300ms; std::chrono::steady_clock::now() < settle;)
            pumpOnce();
        const std::string log = captured;
        for (const std::string& line : c.expected)
            EXPECT_EQ(occurrences(log, line), 1u) << "once in the log: " << line << "\n" << log << peer->output();
        for (const std::string& line : c.unexpected)
            EXPECT_EQ(occurrences(log, line), 0u) << "not in the log: " << line << "\n" << log;
    }
}

std::vector<std::string> caseNames()
{
    std::vector<std::string> names;
    for (const auto& [name, c] : readGuide())
        if (name != "all")
            names.push_back(name);
    return names;
}

INSTANTIATE_TEST_SUITE_P(Cases, GameGuide, testing::ValuesIn(caseNames()),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });


} // namespace
