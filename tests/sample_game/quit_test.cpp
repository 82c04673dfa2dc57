// Quitting the sample in the demo world while the player walks: by the
// window's close (which runs g_app.exit()) and by SIGINT, at instants of a
// held arrow key's walk and of a click's walk. Whatever glides at that
// moment, the process ends at once.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>
#include <fmt/format.h>

#include "helddemo.h"
#include "mapplace.h"
#include "sampleclient.h"
#include "sampleenv.h"
#include "support/gamepeer.h"
#include "support/support.h"

using namespace dvtest;
using namespace std::chrono_literals;

namespace {

enum class QuitWalk { HeldKey, Click };
enum class QuitBy { Close, Interrupt };

struct QuitCase
{
    const char* name;
    QuitWalk walk;
    QuitBy quit;
    std::chrono::milliseconds after; // from the key going down or the click
};

const QuitCase QuitCases[] = {
    {"held key, closed at 100 ms", QuitWalk::HeldKey, QuitBy::Close, 100ms},
    {"held key, SIGINT at 150 ms", QuitWalk::HeldKey, QuitBy::Interrupt, 150ms},
    {"held key, closed at 450 ms", QuitWalk::HeldKey, QuitBy::Close, 450ms},
    {"held key, SIGINT at 700 ms", QuitWalk::HeldKey, QuitBy::Interrupt, 700ms},
    {"click, closed at 100 ms", QuitWalk::Click, QuitBy::Close, 100ms},
    {"click, SIGINT at 150 ms", QuitWalk::Click, QuitBy::Interrupt, 150ms},
    {"click, closed at 450 ms", QuitWalk::Click, QuitBy::Close, 450ms},
    {"click, SIGINT at 700 ms", QuitWalk::Click, QuitBy::Interrupt, 700ms},
};

TEST(SampleQuit, EndsAtOnceWhileThePlayerWalks)
{
    if (!haveDisplay())
        DV_SESSION_MISSING("needs DISPLAY");
    for (const QuitCase& row : QuitCases) {
        SCOPED_TRACE(row.name);
        TempDir home("quit_home");
        // The creatures stay at home: nothing stands in the player's way.
        const auto peer = heldDemo(home);
        ASSERT_NE(peer->loginPort(), 0) << peer->output();
        SampleClient client(home, {fmt::format("--sample-login={}", peer->loginPort())});
        ASSERT_TRUE(client.waitLog("login window shown")) << client.out();
        ASSERT_FALSE(client.window().empty()) << client.out();
        ASSERT_EQ(client.enterAsFirstCharacter("position 1000 1000 7\n"), "") << client.out() << peer->output();
        const MapPlace map = mapPlace(client);
        ASSERT_GT(map.columns, 0) << client.out();
        // A player walks once a step's time has passed since the login.
        std::this_thread::sleep_for(1500ms);

        if (row.walk == QuitWalk::HeldKey) {
            client.xdotool("keydown Right");
        } else {
            client.raise();
            client.xdotool(fmt::format("mousemove --window {} {} {} click 1", client.window(), map.px(3), map.py(2)));
        }
        std::this_thread::sleep_for(row.after);
        const auto quitAt = std::chrono::steady_clock::now();
        if (row.quit == QuitBy::Close)
            ASSERT_TRUE(client.closeWindow());
        else
            ASSERT_EQ(::kill(client.process().pid(), SIGINT), 0);
        const auto result = client.process().wait(10s);
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - quitAt);
        if (row.walk == QuitWalk::HeldKey)
            run("xdotool keyup Right"); // the display outlives the client

        // The walk was under way: the server was asked for it.
        EXPECT_NE(peer->output().find(row.walk == QuitWalk::HeldKey ? "RECV sendWalkEast" : "RECV sendAutoWalk"),
                  std::string::npos)
            << peer->output();
        if (!result) {
            ADD_FAILURE() << "still running 10 s after the quit\n" << client.out();
            continue;
        }
        EXPECT_LT(took, 2s) << took.count() << " ms from the quit to the end of the process";
        EXPECT_TRUE(result->exited);
        EXPECT_EQ(result->status, 0);
        const std::string out = client.out();
        EXPECT_NE(out.find("[sample] terminating after "), std::string::npos) << out;
        EXPECT_EQ(out.find("Sanitizer"), std::string::npos) << out;
    }
}

} // namespace
