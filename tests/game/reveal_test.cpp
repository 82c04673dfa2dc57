// The first-frame reveal: the events that tell the interface the world's
// first map frame, then the first frame without the cover, have been drawn.
// Once as a script on one thread, then with a drawing thread reporting its
// frame buffers while the logic thread starts, resets and ends sessions.
#include <atomic>
#include <map>
#include <set>
#include <thread>

#include "gamefixture.h"

#include "base/core/clock.h"
#include "game/game.h"
#include "lua/luabinder.h"
#include "lua/luainterface.h"
#include "world/map/map.h"

using namespace gametest;
using Events = std::vector<std::string>;

namespace {

// The top bit of a frame tag, joined to the session number in the low 31 bits: session 5 is tagged
// 0x00000005 before arming and 0x80000005 after. The two can be told apart only while session
// numbers stay below the bit.
constexpr uint32_t Armed = 0x80000000u;
constexpr DrawPoolType Map = DrawPoolType::MAP;
constexpr DrawPoolType Ui = DrawPoolType::FOREGROUND_UI;

class RevealTest : public GameTest
{
protected:
    void SetUp() override
    {
        // No connection check of the session's run fires while it lasts.
        g_clock.setSource(&m_clock);
        catchGameEvents();
    }
    void TearDown() override
    {
        // The description flag sits in the global map and would otherwise still be raised when the
        // next test starts.
        g_map.setDescriptionReady(false);
        GameTest::TearDown();
        // The clock source is a member of this fixture, so the global clock has to let go of it
        // before the fixture is destroyed. The base teardown still runs on the manual clock.
        g_clock.setSource(nullptr);
    }
    // Neither test moves it forward, so time stands still from SetUp to TearDown.
    ManualClock m_clock{1'000'000'000};
};

// Asks the game anew on each call, so a lambda in the script gets the session current when it
// runs, not when the table was built.
uint32_t session()
{
    return g_game.getGameRevealSession();
}

std::string ev(const char* name, uint32_t s)
{
    return std::string(name) + " " + std::to_string(s);
}

// The steps share one game and build on each other: each starts from the session, readiness and
// arming the previous one left, so they can't be reordered or run alone.
TEST_F(RevealTest, ScriptOfSessions)
{
    setGame(1100, {});
    // Takes out what setGame raised, so the first step is compared with its own events only.
    gameEvents();
    LogCapture log;
    struct Step
    {
        const char* what;
        std::function<void()> act;
        // A function, not a list, because the table is built while s1 and s3 are still 0; the
        // expected text is put together after the act has filled them in.
        std::function<Events()> events; // raised by the pass after the act
    };
    auto none = [] { return Events{}; };
    uint32_t s1 = 0, s2 = 0, s3 = 0;
    const std::vector<Step> steps = {
        {"offline, a map frame", [] { g_map.setDescriptionReady(true); g_game.onPoolFramebufferFilled(Map, 0); }, none},
        {"game start", [&] { g_game.processGameStart(); s1 = session(); }, [] { return Events{"onGameStart"}; }},
        {"a map frame before the description", [] { g_map.setDescriptionReady(false); g_game.onPoolFramebufferFilled(Map, 0); }, none},
        {"the interface frame before the interface is ready", [] { g_game.onPoolFramebufferFilled(Ui, session()); }, none},
        {"a map frame with the description", [] { g_map.setDescriptionReady(true); g_game.onPoolFramebufferFilled(Map, 0); }, none},
        {"ready; a frame of another tag, other pools", [] {
             // Readiness alone raises nothing. The tag one above the session and the three other
             // pools, even with the right tag, must not pass for the cover's frame.
             g_game.noteInterfaceReady();
             g_game.onPoolFramebufferFilled(Ui, session() + 1);
             for (const DrawPoolType type : {DrawPoolType::CREATURE_OVERLAY, DrawPoolType::LIGHT, DrawPoolType::FOREGROUND_MAP})
                 g_game.onPoolFramebufferFilled(type, session());
         }, none},
        {"the cover's frame", [] { g_game.onPoolFramebufferFilled(Ui, session()); },
         [&] { return Events{ev("onFirstMapFrameRendered", s1)}; }},
        {"an armed tag before the arming", [] { g_game.onPoolFramebufferFilled(Ui, session() | Armed); }, none},
        {"armed", [] { g_game.armForegroundReveal(); g_game.onPoolFramebufferFilled(Ui, session() | Armed); },
         [&] { return Events{ev("onFirstForegroundFrameRendered", s1)}; }},
        {"every frame again", [] {
             // Both events of this session have been raised, and repeated frames must not raise
             // them a second time.
             g_game.onPoolFramebufferFilled(Map, 0);
             g_game.onPoolFramebufferFilled(Ui, session());
             g_game.onPoolFramebufferFilled(Ui, session() | Armed);
         }, none},
        {"a reset between the frame and the posted task", [&] {
             // The frames of s2 complete its map reveal, but the event is only due in the next
             // pass. The second reset replaces the session before that pass, so the task finds
             // itself outdated and raises nothing.
             g_game.resetGameReveal();
             s2 = session();
             g_game.noteInterfaceReady();
             g_game.onPoolFramebufferFilled(Map, 0);
             g_game.onPoolFramebufferFilled(Ui, s2);
             g_game.resetGameReveal();
         }, none},
        {"the next session: armed first, the foreground waits for the map", [&] {
             // This is the session the last reset of the previous step opened. Its armed frame
             // comes before any map frame and is not remembered: only the map event follows, and
             // the next step has to send the armed frame again.
             s3 = session();
             g_game.armForegroundReveal();
             g_game.noteInterfaceReady();
             g_game.onPoolFramebufferFilled(Ui, s3 | Armed);
             g_game.onPoolFramebufferFilled(Map, 0);
             g_game.onPoolFramebufferFilled(Ui, s3);
         }, [&] { return Events{ev("onFirstMapFrameRendered", s3)}; }},
        {"then the armed frame", [&] { g_game.onPoolFramebufferFilled(Ui, s3 | Armed); },
         [&] { return Events{ev("onFirstForegroundFrameRendered", s3)}; }},
        {"the game ends between the frame and the task", [] {
             g_game.resetGameReveal();
             g_game.noteInterfaceReady();
             g_game.onPoolFramebufferFilled(Map, 0);
             g_game.onPoolFramebufferFilled(Ui, session());
             g_game.processDisconnect();
         }, [] { return Events{"onGameEnd"}; }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        pumpOnce();
        EXPECT_EQ(gameEvents(), step.events());
    }
    // Only s1 went through every stage from start to foreground, so the log is checked for that
    // session alone. The line end added to each text keeps session=1 from matching inside
    // session=12.
    pumpOnce();
    const std::string all = log.all();
    for (const std::string& line : {"[GameReveal] reset session=" + std::to_string(s1),
                                    "[GameReveal] cover FOREGROUND committed session=" + std::to_string(s1),
                                    "[GameReveal] MAP FBO ready session=" + std::to_string(s1),
                                    "[GameReveal] FOREGROUND ready session=" + std::to_string(s1)})
        EXPECT_NE(all.find(line + "\n"), std::string::npos) << line << " in " << all;
}

// What the Lua handlers saw: the event, its session, and the session and
// online flag when it was raised.
struct Raised
{
    bool foreground;
    uint32_t session;
    uint32_t current;
    bool online;
};
// Has no lock: it relies on the events being raised by the thread that pumps, never by the drawer.
std::vector<Raised> g_raised;

TEST_F(RevealTest, DrawingThreadAgainstResets)
{
    setGame(1100, {});
    g_raised.clear();
    g_lua.bindGlobalFunction("revealed", [](bool foreground, uint32_t s) {
        g_raised.push_back({foreground, s, g_game.getGameRevealSession(), g_game.isOnline()});
    });
    // Puts a fresh g_game table in the place of the Lua global, with handlers for these two events
    // only.
    g_lua.runBuffer("g_game = { onFirstMapFrameRendered = function(s) revealed(false, s) end,"
                    " onFirstForegroundFrameRendered = function(s) revealed(true, s) end }",
                    "=handlers");
    // The interface pool's tag, as the pool hands it back with each frame.
    std::atomic<uint32_t> uiTag{0};
    std::atomic<bool> stop{false};
    // Reports both pools without pause, at whatever point the logic thread has reached. Nothing
    // between here and the join may return early, since destroying a joinable std::thread ends the
    // program.
    std::thread drawer([&] {
        while (!stop.load()) {
            g_game.onPoolFramebufferFilled(Map, 0);
            g_game.onPoolFramebufferFilled(Ui, uiTag.load());
        }
    });
    std::set<uint32_t> armedSessions;
    // The two remainders repeat together every 12 runs, so all four mixes occur: run 1 arms and
    // resets, run 2 only arms, run 9 only resets, run 0 does neither.
    for (int run = 0; run < 300; ++run) {
        g_game.processGameStart();
        g_map.setDescriptionReady(true);
        g_game.noteInterfaceReady();
        // Until this store the drawer keeps handing back the tag of an earlier run, possibly with
        // the armed bit, which must not reveal the new session.
        uiTag.store(session());
        pumpOnce();
        if (run % 3 != 0) {
            armedSessions.insert(session());
            g_game.armForegroundReveal();
            uiTag.store(session() | Armed);
        }
        // Only a hint to the scheduler. A run may pass without a single frame from the drawer, so
        // the checks below never ask for all 300 reveals.
        std::this_thread::yield();
        pumpOnce();
        if (run % 4 == 1) {
            g_game.resetGameReveal(); // replaced while online
            pumpOnce();
        }
        g_game.processDisconnect();
        g_map.setDescriptionReady(false);
        pumpOnce();
    }
    // The drawer uses uiTag and stop by reference and must be joined before they go. The pass
    // after it runs whatever was posted last; the game is offline by then, so an event raised
    // there fails the online check.
    stop.store(true);
    drawer.join();
    pumpOnce();

    std::map<uint32_t, int> maps, foregrounds;
    for (const Raised& r : g_raised) {
        SCOPED_TRACE(r.session);
        EXPECT_EQ(r.session, r.current) << "raised for a replaced session";
        EXPECT_TRUE(r.online);
        if (r.foreground) {
            // The records are walked in the order they were raised, so the map's count must
            // already be 1. Looking up a missing session adds it with 0, which the count check
            // below then reports too.
            EXPECT_EQ(maps[r.session], 1) << "the foreground before the map";
            EXPECT_TRUE(armedSessions.contains(r.session)) << "the foreground without arming";
            ++foregrounds[r.session];
        } else {
            ++maps[r.session];
        }
    }
    for (const auto& [s, n] : maps)
        EXPECT_EQ(n, 1) << "map reveals of session " << s;
    for (const auto& [s, n] : foregrounds)
        EXPECT_EQ(n, 1) << "foreground reveals of session " << s;
    // The drawer ran alongside: the sessions it saw revealed their map.
    EXPECT_FALSE(maps.empty());
}

} // namespace
