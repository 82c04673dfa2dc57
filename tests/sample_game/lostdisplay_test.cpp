// The X server going away under the sample, at its login window and in the
// demo world: the client ends by itself, cleanly, with the usual teardown
// (settings saved, the game's connection closed) and a failure status. And
// under each box the client shows, which has a connection of its own, and
// while the window connects: the process ends as a fatal error ends it.
#include <gtest/gtest.h>

#include <chrono>
#include <fmt/format.h>

#include "helddemo.h"
#include "sampleclient.h"
#include "sampleenv.h"
#include "support/cutdisplay.h"
#include "support/gamepeer.h"
#include "support/paths.h"
#include "support/privatedisplay.h"
#include "support/support.h"
#include "support/xwindows.h"

using namespace dvtest;
using namespace std::chrono_literals;

namespace {

TEST(SampleLostDisplay, EndsCleanlyWithAFailureStatus)
{
    struct Row
    {
        const char* name;
        bool inGame;
    };
    for (const Row& row : {Row{"login window", false}, Row{"in the game", true}}) {
        SCOPED_TRACE(row.name);
        PrivateDisplay display;
        ASSERT_FALSE(display.name().empty()) << "no X server of the test's own came up";
        TempDir home("lost_display_home"), work("lost_display_work");
        // The sample, with a setting that only the teardown saves.
        fs::copy(fs::path(dvtest::sourceDir()) / "sample", work.path(), fs::copy_options::recursive);
        writeFile(work / "init.lua", readFile(work / "init.lua") +
                                         "g_configs.loadSettings(\"/settings.qvml\")\n"
                                         "g_configs.getSettings():setValue(\"kept\", \"at exit\")\n");
        const fs::path userDir = home.path() / "user";
        const auto peer = heldDemo(home);
        ASSERT_NE(peer->loginPort(), 0) << peer->output();

        SampleClient client(home,
                            {fmt::format("--sample-login={}", peer->loginPort()), "--user-dir=" + userDir.string()},
                            {work.path(), display.name()});
        ASSERT_TRUE(client.waitLog("login window shown")) << client.out();
        ASSERT_FALSE(client.window().empty()) << client.out();
        if (row.inGame) {
            ASSERT_EQ(client.enterAsFirstCharacter("position 1000 1000 7\n"), "") << client.out() << peer->output();
        }

        display.kill();
        const auto killedAt = std::chrono::steady_clock::now();
        const auto result = client.process().wait(10s);
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - killedAt);
        if (!result) {
            ADD_FAILURE() << "still running 10 s after its display went\n" << client.out();
            continue;
        }
        EXPECT_LT(took, 5s) << took.count() << " ms from the display's end to the client's";
        EXPECT_TRUE(result->exited) << "signal " << result->signal;
        EXPECT_EQ(result->status, 1);
        const std::string out = client.out();
        EXPECT_EQ(occurrences(out, "Lost the connection to the X display " + display.name() + ": closing\n"), 1u) << out;
        EXPECT_EQ(out.find("Sanitizer"), std::string::npos) << out;
        EXPECT_EQ(out.find("crashed"), std::string::npos) << out;
        EXPECT_FALSE(fs::exists(work / "crashreport.log"));
        EXPECT_NE(out.find("[sample] terminating after "), std::string::npos) << "the modules heard no end\n" << out;
        EXPECT_NE(readFile(userDir / "settings.qvml").find("at exit"), std::string::npos)
            << "the settings were not saved";
        if (row.inGame) {
            EXPECT_FALSE(peer->waitLine("CLOSED 0", 0, 5s).empty()) << peer->output();
        }
    }
}

// Each box, up with its display killed under it: one line says so, the
// process ends with the fatal status at once, and nothing crashes on the way
// out (the game's threads still run under the box in the game; at start-up
// there are none yet).
TEST(SampleLostDisplay, UnderABoxEndsWithTheFatalStatus)
{
    enum class Box { FatalInTheGame, FatalAtStartUp, Crash };
    struct Row
    {
        const char* name;
        Box box;
        const char* title;
    };
    for (const Row& row : {Row{"fatal error in the game", Box::FatalInTheGame, "^Fatal error$"},
                           Row{"fatal error at start-up", Box::FatalAtStartUp, "^Fatal error$"},
                           Row{"crash box", Box::Crash, "^Application crashed$"}}) {
        SCOPED_TRACE(row.name);
        PrivateDisplay display;
        ASSERT_FALSE(display.name().empty()) << "no X server of the test's own came up";
        TempDir home("lost_box_home"), work("lost_box_work");
        // A module of the game that meets a fatal error once the test asks.
        const fs::path ask = work / "fatal-now";
        if (row.box == Box::FatalInTheGame) {
            fs::copy(fs::path(dvtest::sourceDir()) / "sample", work.path(), fs::copy_options::recursive);
            writeFile(work / "init.lua", readFile(work / "init.lua") + fmt::format(R"lua(
local function fatalWhenAsked()
  local asked = io.open("{}", "r")
  if asked then
    asked:close()
    g_logger.fatal("[test] a module gives up")
  end
  g_dispatcher.scheduleEvent(fatalWhenAsked, 50)
end
g_dispatcher.scheduleEvent(fatalWhenAsked, 50)
)lua", ask.string()));
        }
        const auto peer = row.box == Box::FatalInTheGame ? heldDemo(home) : nullptr;
        std::vector<std::string> options;
        if (peer) {
            ASSERT_NE(peer->loginPort(), 0) << peer->output();
            options = {fmt::format("--sample-login={}", peer->loginPort()),
                       "--user-dir=" + (home.path() / "user").string()};
        } else if (row.box == Box::Crash) {
            options = {"--crash-box", (work / "other" / "crashreport.log").string()};
        } // at start-up: a work directory without init.lua is fatal
        SampleClient client(home, options, {work.path(), display.name()});
        if (peer) {
            ASSERT_TRUE(client.waitLog("login window shown")) << client.out();
            ASSERT_FALSE(client.window().empty()) << client.out();
            ASSERT_EQ(client.enterAsFirstCharacter("position 1000 1000 7\n"), "") << client.out() << peer->output();
            writeFile(ask, "");
        }
        ASSERT_NE(waitForWindowsOf(client.process().pid(), row.title, 60s, display.name()), "") << client.out();

        display.kill();
        const auto result = client.process().wait(10s);
        if (!result) {
            ADD_FAILURE() << "still running 10 s after its display went\n" << client.out();
            continue;
        }
        EXPECT_TRUE(result->exited) << "signal " << result->signal;
        EXPECT_EQ(result->status, 255);
        const std::string out = client.out();
        EXPECT_EQ(occurrences(out, "Lost the connection to the X display " + display.name() + ": closing\n"), 1u) << out;
        EXPECT_EQ(out.find("X connection to"), std::string::npos) << "Xlib's own word\n" << out;
        EXPECT_EQ(out.find("XIO:"), std::string::npos) << "Xlib's own word\n" << out;
        EXPECT_EQ(out.find("Sanitizer"), std::string::npos) << out;
        EXPECT_EQ(out.find("crashed"), std::string::npos) << out;
        EXPECT_FALSE(fs::exists(work / "crashreport.log"));
    }
}

// The display going away while the window's connection is still being set
// up: the loss is said the same way and the process ends as when no display
// can be opened, with the fatal status.
TEST(SampleLostDisplay, AsTheWindowConnectsEndsWithTheFatalStatus)
{
    PrivateDisplay server;
    ASSERT_FALSE(server.name().empty()) << "no X server of the test's own came up";
    CutDisplay display(server.name());
    TempDir home("lost_open_home");
    SampleClient client(home, {}, {{}, display.name()});
    const auto result = client.process().wait(60s);
    ASSERT_TRUE(result) << "still running 60 s after its display went\n" << client.out();
    EXPECT_TRUE(result->exited) << "signal " << result->signal;
    EXPECT_EQ(result->status, 255);
    const std::string out = client.out();
    EXPECT_EQ(occurrences(out, "Lost the connection to the X display " + display.name() + ": closing\n"), 1u) << out;
    EXPECT_EQ(out.find("X connection to"), std::string::npos) << "Xlib's own word\n" << out;
    EXPECT_EQ(out.find("Sanitizer"), std::string::npos) << out;
    EXPECT_EQ(out.find("crashed"), std::string::npos) << out;
}

} // namespace
