// g_dispatcher on a manual clock, g_modules on two small modules and
// g_resources on a temporary work directory, all driven from Lua.
#include "base/core/clock.h"
#include "base/core/dispatcher.h"
#include "base/resources/resourcemanager.h"
#include "bindingtest.h"
#include "markup/modulemanager.h"
#include "support/support.h"

using namespace dvtest;

namespace {

// Event delays here are counted on a clock the test moves by hand, so the exact millisecond an
// event falls due can be checked without sleeping.
class ManualTime : public BindingTest
{
protected:
    void SetUp() override
    {
        BindingTest::SetUp();
        g_clock.setSource(&m_clock);
    }
    void TearDown() override
    {
        g_dispatcher.poll();
        // m_clock is a member and dies with the fixture, so g_clock has to give up its address
        // before that. The poll above still runs with the manual source in place.
        g_clock.setSource(nullptr);
        BindingTest::TearDown();
    }
    // Moves the clock on and runs one dispatcher pass.
    void step(int64_t ms)
    {
        // The order matters: the source moves first, g_clock takes over the new time, and only
        // then does the dispatcher look for due events. step(0) leaves the time alone and just
        // runs a pass.
        m_clock.advanceMillis(ms);
        g_clock.update();
        g_dispatcher.poll();
    }
    ManualClock m_clock{1'000'000'000};
};

class WorkFolder : public BindingTest
{
protected:
    void SetUp() override
    {
        BindingTest::SetUp();
        // The same folder is searched and written, so files made from C++ are visible to Lua and
        // the other way round. A failed assertion here makes googletest skip the test body, but
        // TearDown still runs.
        ASSERT_TRUE(g_resources.addSearchPath(m_work.string(), true));
        ASSERT_TRUE(g_resources.setWriteDir(m_work.string()));
    }
    void TearDown() override
    {
        g_modules.unloadModules();
        g_modules.clear();
        g_dispatcher.poll();
        BindingTest::TearDown();
    }
    // As a member, the folder outlives TearDown, so it is still there while the modules are
    // unloaded.
    TempDir m_work{"bindings-work"};
};

} // namespace

TEST_F(ManualTime, DispatcherEventsFollowTheClock)
{
    run("runs = {once = 0, zero = 0, cycle = 0, none = 0}"
        " g_dispatcher.scheduleEvent(function() runs.once = runs.once + 1 end, 250)"
        " g_dispatcher.scheduleEvent(function() runs.zero = runs.zero + 1 end)" // the delay left out is 0
        " cycle = g_dispatcher.cycleEvent(function() runs.cycle = runs.cycle + 1 end, 100)"
        " empty = g_dispatcher.addEvent(nil)");
    // Nothing runs at the moment of scheduling: even a delay of 0 waits for a dispatcher pass.
    EXPECT_EQ(eval("runs.zero .. ' ' .. runs.cycle"), "0 0");
    step(0);
    EXPECT_EQ(eval("runs.zero .. ' ' .. runs.once .. ' ' .. runs.cycle"), "1 0 0");
    // Adding nil still returns an Event object, and the pass that has just run does not mark it
    // canceled.
    EXPECT_EQ(eval("empty:getClassName() .. ' ' .. tostring(empty:isCanceled())"), "Event false");
    // At 99 ms the 100 ms cycle is one short; the next step reaches exactly 100, which already
    // counts as due.
    step(99);
    EXPECT_EQ(eval("runs.cycle"), "0");
    step(1);
    EXPECT_EQ(eval("runs.cycle"), "1");
    step(100);
    step(100);
    // The steps add up to 0 + 99 + 1 + 100 + 100 = 300 ms. The cycle ran at 100, 200 and 300; the
    // 250 ms event had no pass of its own at 250 and ran in the one at 300.
    EXPECT_EQ(eval("runs.cycle .. ' ' .. runs.once .. ' ' .. runs.zero"), "3 1 1");
    run("cycle:cancel()");
    step(100);
    step(100);
    EXPECT_EQ(eval("runs.cycle .. ' ' .. runs.once .. ' ' .. tostring(cycle:isCanceled())"), "3 1 true");
}

TEST_F(ManualTime, DispatcherRefusesANonFunction)
{
    // pcall returns false and the message, and select(2, ...) passes the message on to find, where
    // 1 and true mean from the start and as plain text. The bad argument fails at the call itself,
    // not at a later poll.
    EXPECT_EQ(eval("select(2, pcall(g_dispatcher.addEvent, 5)):find('attempt to cast', 1, true) ~= nil"), "true");
    EXPECT_EQ(eval("select(2, pcall(g_dispatcher.scheduleEvent, 'text', 1)):find('attempt to cast', 1, true) ~= nil"),
              "true");
}

// The current module is the one whose scripts run, nil afterwards.
TEST_F(WorkFolder, ModulesFromLua)
{
    writeFile(m_work / "corelib/corelib.qvmod",
              "Module\n  name: corelib\n  autoload: true\n  autoload-priority: 10\n  scripts: [s]\n");
    // The script runs while its module is being loaded, the one time getCurrentModule has an
    // answer, so it stores the name in a global for later.
    writeFile(m_work / "corelib/s.lua", "loadedBy = g_modules.getCurrentModule():getName()");
    writeFile(m_work / "gamelib/gamelib.qvmod", "Module\n  name: gamelib\n  description: game things\n");
    run("g_modules.discoverModules()");
    EXPECT_EQ(eval("#g_modules.getModules()"), "2");
    EXPECT_EQ(eval("g_modules.getModule('gamelib'):getDescription()"), "game things");
    EXPECT_EQ(eval("g_modules.getModule('nothing')"), "nil");
    EXPECT_EQ(eval("g_modules.getCurrentModule()"), "nil");
    run("g_modules.autoLoadModules(100)");
    EXPECT_EQ(eval("loadedBy"), "corelib");
    EXPECT_EQ(eval("g_modules.getModule('corelib'):isLoaded()"), "true");
    EXPECT_EQ(eval("g_modules.getModule('gamelib'):isLoaded()"), "false");
    // Starting from 'unset' shows that the callback really ran: a final nil can only come from its
    // assignment.
    run("later = 'unset' g_dispatcher.addEvent(function() later = g_modules.getCurrentModule() end)");
    g_dispatcher.poll();
    EXPECT_EQ(eval("later"), "nil");
}

// Files written and read back through the search path; the checksum is the
// one Python's zlib gives.
TEST_F(WorkFolder, ResourcesFromLua)
{
    run("ok = g_resources.makeDir('/notes') and g_resources.writeFileContents('/notes/a.txt', 'abc\\0def')"
        " g_resources.makeDir('/notes/deeper')"
        " g_resources.writeFileContents('/notes/deeper/b.txt', 'b')");
    EXPECT_EQ(eval("ok"), "true");
    // The length is given because the text holds a zero byte, where a plain C string would end: 3
    // + 1 + 3 = 7 bytes.
    EXPECT_EQ(readFile(m_work / "notes/a.txt"), std::string("abc\0def", 7));
    EXPECT_EQ(eval("#g_resources.readFileContents('/notes/a.txt')"), "7");
    EXPECT_EQ(eval("g_resources.fileExists('/notes/a.txt') and g_resources.directoryExists('/notes/deeper')"), "true");
    EXPECT_EQ(eval("g_resources.getSearchPaths()[1]"), m_work.string());
    EXPECT_EQ(eval("(function() local t = g_resources.listDirectoryFiles('/notes', true, false, true)"
                   " table.sort(t) return table.concat(t, ' ') end)()"),
              "/notes/a.txt /notes/deeper/b.txt");
    const std::string crc = sh("python3 -c \"import zlib,sys; print('%x' % zlib.crc32(open(sys.argv[1],'rb').read()))\" " +
                               quote(m_work / "notes/a.txt"));
    // Python's print ends its output with a newline, so one is added to the Lua side before
    // comparing.
    EXPECT_EQ(eval("g_resources.fileChecksum('/notes/a.txt')") + "\n", crc);
    EXPECT_EQ(eval("g_resources.guessFilePath('/notes/a', 'txt')"), "/notes/a.txt");
    run("g_resources.deleteFile('/notes/a.txt')");
    EXPECT_FALSE(fs::exists(m_work / "notes/a.txt"));
}

TEST_F(BindingTest, StatsAndProxyFromLua)
{
    EXPECT_EQ(eval("g_stats.types()"), "7");
    run("g_stats.pause() g_stats.clearAll()");
    EXPECT_EQ(eval("g_stats.types()"), "7");
    run("g_stats.resume() g_stats.resetSleepTime()");
    EXPECT_EQ(eval("g_stats.getSleepTime()"), "0");
    // Outside the seven types: refused with a warning, an empty report.
    EXPECT_EQ(eval("g_stats.get(7, 10, false)"), "");
    // Seven types are numbered 0 to 6, which makes 7 the first index refused.
    EXPECT_NE(logged().find("statistics type 7 is out of range"), std::string::npos);
    EXPECT_EQ(eval("next(g_proxy.getProxies()) == nil and g_proxy.getPing() == 0"), "true");
}
