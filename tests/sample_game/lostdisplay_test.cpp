// The X server going away under the sample, at its login window and in the
// demo world: the client ends by itself, cleanly, with the usual teardown
// (settings saved, the game's connection closed) and a failure status.
#include <gtest/gtest.h>

#include <chrono>
#include <fmt/format.h>

#include "helddemo.h"
#include "sampleclient.h"
#include "sampleenv.h"
#include "support/gamepeer.h"
#include "support/paths.h"
#include "support/privatedisplay.h"
#include "support/support.h"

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

} // namespace
