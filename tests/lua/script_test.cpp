// Script loading through the resource manager, relative names, chunk names,
// the replaced dofile/loadfile/dofiles, the searcher, and source paths.
#include "luatest.h"

#include <filesystem>
#include <fstream>
#include <thread>

#include "base/core/thread.h"
#include "base/resources/resourcemanager.h"

namespace {

// Builds a real directory tree of small scripts, mounts it as a resource search path and lets each
// test load from it through g_lua. The scripts leave their traces in two Lua globals: ran collects
// the path of each one that executes, and here holds the source path the latest one saw. Tests
// compare these with the expected file and directory. The resources are set up before the Lua base
// fixture and taken down after it, and the tree is deleted last.
class Scripts : public LuaTest
{
protected:
    void SetUp() override
    {
        // The process id and the test name keep test processes that run at the same time out of
        // each other's tree.
        m_dir = std::filesystem::temp_directory_path() /
                ("dv_lua_scripts_" + std::to_string(::getpid()) + "_" +
                 testing::UnitTest::GetInstance()->current_test_info()->name());
        // A tree left by a run that never reached TearDown could add files that dofiles would then
        // run.
        std::filesystem::remove_all(m_dir);
        // Each script records that it ran and where it thinks it is.
        const auto script = [](std::string_view path) {
            // The first script to run finds ran nil, hence the fallback to an empty string. The
            // semicolon ends each entry, so several runs stay separable: "/init.lua;/x/y.lua;".
            return "ran = (ran or '') .. '" + std::string(path) + ";' here = currentPath()\n";
        };
        write("init.lua", script("/init.lua"));
        write("modules/a/init.lua", script("/modules/a/init.lua"));
        // Two return values show whether a loader passes on every result or only the first.
        write("modules/a/util.lua", script("/modules/a/util.lua") + "return 'first', 'second'\n");
        write("x/y.lua", script("/x/y.lua"));
        write("dir/one.lua", script("/dir/one.lua"));
        write("dir/two.lua", script("/dir/two.lua"));
        write("dir/notes.txt", "not lua");
        write("dir/sub/three.lua", script("/dir/sub/three.lua"));
        write("dir/sub/ctx_four.lua", script("/dir/sub/ctx_four.lua"));
        write("dir/ctx_five.lua", script("/dir/ctx_five.lua"));
        write("bad/syntax.lua", "this is not lua");
        write("bad/runtime.lua", "error('runtime failure')");
        g_resources.init(nullptr);
        ASSERT_TRUE(g_resources.addSearchPath(m_dir.string()));
        LuaTest::SetUp();
        // A raw callback pushes its results itself and returns how many there are, here one.
        g_lua.bindGlobalFunction("currentPath", [](LuaInterface* lua) {
            lua->pushString(lua->getCurrentSourcePath());
            return 1;
        });
    }
    void TearDown() override
    {
        LuaTest::TearDown();
        g_resources.terminate();
        std::filesystem::remove_all(m_dir);
    }
    void write(const std::string& name, const std::string& text)
    {
        // The name must be relative: joining a path that starts with a slash would discard m_dir
        // and write at the filesystem root.
        const auto path = m_dir / name;
        std::filesystem::create_directories(path.parent_path());
        // The temporary stream closes at the end of the statement, so the file is complete before
        // anything loads it.
        std::ofstream(path) << text;
    }
    // Runs code as if it came from the script file of that chunk name.
    void runAs(std::string_view chunkName, std::string_view code)
    {
        // An error while loading or running becomes a test failure instead of ending the test, so
        // the remaining table rows still run.
        try {
            // Lua reads a leading @ in a chunk name as a file name and a leading = as a plain
            // label. The code itself need not be in that file.
            g_lua.loadBuffer(code, chunkName);
            g_lua.safeCall(0, 0);
        } catch (const stdext::exception& e) {
            ADD_FAILURE() << e.what();
        }
    }

    std::filesystem::path m_dir;
};

} // namespace

// Each row runs a call under a borrowed chunk name. From "@/modules/a/init.lua", 'util' becomes
// /modules/a/util.lua, while '/x/y' ignores the caller's directory. "=buffer" has no directory, so
// 'x/y' is looked up from the root.
TEST_F(Scripts, RelativeNamesResolveAgainstTheCallingScript)
{
    struct Case { const char* chunk; const char* call; const char* ran; const char* here; };
    const Case cases[] = {
        {"@/modules/a/init.lua", "dofile('util')", "/modules/a/util.lua;", "/modules/a"},
        {"@/modules/a/init.lua", "dofile('util.lua')", "/modules/a/util.lua;", "/modules/a"},
        {"@/modules/a/init.lua", "dofile('/x/y.lua')", "/x/y.lua;", "/x"},
        {"@/modules/a/init.lua", "dofile('/x/y')", "/x/y.lua;", "/x"},
        {"@/init.lua", "dofile('modules/a/util')", "/modules/a/util.lua;", "/modules/a"},
        {"=buffer", "dofile('x/y')", "/x/y.lua;", "/x"},
        {"@/modules/a/init.lua", "loadfile('util')()", "/modules/a/util.lua;", "/modules/a"},
        {"@/modules/a/init.lua", "require('util')", "/modules/a/util.lua;", "/modules/a"},
        {"@/modules/a/init.lua", "g_lua_test_fn = loadfile('/x/y') g_lua_test_fn()", "/x/y.lua;", "/x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.chunk << " " << c.call);
        // require caches by name, so without clearing package.loaded.util a module loaded before
        // would not run again. Clearing ran and here keeps an earlier row's result from passing
        // for this one.
        run("ran, here = nil, nil package.loaded.util = nil");
        runAs(c.chunk, c.call);
        EXPECT_EQ(eval("ran"), c.ran);
        EXPECT_EQ(eval("here"), c.here);
    }
}

TEST_F(Scripts, DofileReturnsEveryValueAndLoadScriptNamesTheChunk)
{
    // util.lua returns exactly two values, so c must stay nil.
    runAs("@/modules/a/init.lua", "a, b, c = dofile('util')");
    EXPECT_EQ(eval("a .. ' ' .. b .. ' ' .. tostring(c)"), "first second nil");
    // loadScript leaves the compiled chunk on the stack without running it, so the test has to pop
    // it.
    g_lua.loadScript("/modules/a/util.lua");
    EXPECT_EQ(g_lua.getTop(), 1);
    EXPECT_EQ(g_lua.describeFunction(-1), "/modules/a/util.lua:0 ? [main]");
    g_lua.pop(1);
}

TEST_F(Scripts, FailuresOfTheLuaVisibleLoaders)
{
    // Every failure is kept in its own globals. Lua 5.1 fills the first four slots of
    // package.loaders itself, so index 5 is the added searcher; another one inserted ahead of it
    // would shift this number.
    run("ok1, e1 = pcall(dofile, '/missing') ok2, e2 = pcall(loadfile, '/missing') "
        "r3 = package.loaders[5]('/missing') ok4, e4 = pcall(require, '/missing') "
        "ok5, e5 = pcall(dofile, '/bad/syntax') ok6, e6 = pcall(dofile, '/bad/runtime')");
    EXPECT_EQ(eval("ok1"), "false");
    EXPECT_NE(eval("e1").find("/missing.lua"), std::string::npos) << eval("e1");
    EXPECT_EQ(eval("ok2"), "false");
    // Here loadfile raises the same error as dofile, unlike stock Lua, where it returns nil and a
    // message.
    EXPECT_EQ(eval("e2"), eval("e1"));
    // The searcher returns its message instead of raising it. It starts with a newline and a tab
    // because require strings the searchers' messages together.
    EXPECT_EQ(eval("r3:sub(1, 2)"), "\n\t");
    EXPECT_EQ(eval("ok4"), "false");
    EXPECT_NE(eval("e4").find("\n\t"), std::string::npos) << eval("e4");
    EXPECT_EQ(eval("ok5"), "false");
    EXPECT_NE(eval("e5").find("LUA ERROR: /bad/syntax.lua:1:"), std::string::npos) << eval("e5");
    EXPECT_EQ(eval("ok6"), "false");
    // The runtime error arrives exactly as the script raised it, whereas the syntax error above
    // carries the LUA ERROR prefix.
    EXPECT_EQ(eval("e6"), "/bad/runtime.lua:1: runtime failure");
    // Calls that end in an error must lower the callback depth as well.
    EXPECT_EQ(g_lua.getCppCallbackDepth(), 0);
}

// Without their argument the loaders fail like loaders of a missing name;
// the caller's frame stays intact.
TEST_F(Scripts, LoadersCalledWithoutArgumentsFail)
{
    // The locals a and b live in the calling frame while the loaders fail. If a loader disturbed
    // that frame, kept would no longer read "ab".
    run("local a, b = 'a', 'b' "
        "ok1, e1 = pcall(dofile) ok2, e2 = pcall(loadfile) ok3 = pcall(dofiles) r4 = package.loaders[5]() "
        "kept = a .. b");
    EXPECT_EQ(eval("ok1"), "false");
    EXPECT_NE(eval("e1").find("unable to open file"), std::string::npos) << eval("e1");
    EXPECT_EQ(eval("ok2"), "false");
    EXPECT_EQ(eval("e2"), eval("e1"));
    EXPECT_EQ(eval("r4:sub(1, 2)"), "\n\t");
    // dofiles is the exception: with no directory given it returns normally.
    EXPECT_EQ(eval("ok3"), "true");
    EXPECT_EQ(eval("kept"), "ab");
    EXPECT_EQ(g_lua.getTop(), 0);
    EXPECT_EQ(g_lua.getCppCallbackDepth(), 0);
}

TEST_F(Scripts, DofilesRunsTheLuaFilesOfADirectory)
{
    struct Case { const char* call; std::vector<std::string> ran; };
    // The second argument turns on the descent into subdirectories and is off when omitted. The
    // third keeps only the files with ctx_ in their names. notes.txt is expected in no row.
    const Case cases[] = {
        {"dofiles('/dir')", {"/dir/one.lua;", "/dir/two.lua;", "/dir/ctx_five.lua;"}},
        {"dofiles('/dir', false)", {"/dir/one.lua;", "/dir/two.lua;", "/dir/ctx_five.lua;"}},
        {"dofiles('/dir', true, 'ctx_')", {"/dir/sub/ctx_four.lua;", "/dir/ctx_five.lua;"}},
        {"dofiles('/dir', true)",
         {"/dir/one.lua;", "/dir/two.lua;", "/dir/ctx_five.lua;", "/dir/sub/three.lua;", "/dir/sub/ctx_four.lua;"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        run("ran = ''");
        run(c.call);
        // The directory order is the resource manager's; compare as a set.
        const std::string ran = eval("ran");
        // Finding every entry does not rule out extra ones, so the lengths must add up too. The
        // first row gives 13 + 13 + 18 = 44 characters, and a file run twice or by mistake would
        // make ran longer.
        size_t total = 0;
        for (const std::string& entry : c.ran) {
            EXPECT_NE(ran.find(entry), std::string::npos) << ran;
            total += entry.size();
        }
        EXPECT_EQ(ran.size(), total) << ran;
    }
    // Both files in /bad fail, so the call must raise whichever comes first.
    run("ok, e = pcall(dofiles, '/bad')");
    EXPECT_EQ(eval("ok"), "false");
}

// A missing file or a syntax error gives one "Failed to load" line. A script that fails while
// running gives that line and a "Lua exception" line.
TEST_F(Scripts, SafeRunScriptReportsFailures)
{
    struct Case { const char* name; bool result; int failedLines; int exceptionLines; };
    const Case cases[] = {
        {"/init.lua", true, 0, 0},
        {"/init", true, 0, 0},
        {"/missing.lua", false, 1, 0},
        {"/bad/syntax.lua", false, 1, 0},
        {"/bad/runtime.lua", false, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        EXPECT_EQ(g_lua.safeRunScript(c.name), c.result);
        EXPECT_EQ(log.count(std::string("Failed to load script '") + c.name + "': "), c.failedLines) << log.text();
        EXPECT_EQ(log.count("Lua exception: "), c.exceptionLines) << log.text();
        EXPECT_EQ(g_lua.getTop(), 0);
    }
    // Only init.lua assigned here, and nothing stands before the last slash of "/init.lua".
    EXPECT_EQ(eval("here"), "");
}

TEST_F(Scripts, LoadFunctionAndEvaluateExpression)
{
    // A plain body can use self, which receives the first argument: 21 gives 42. Text that is
    // already a function expression keeps its own parameters, as in the next case.
    g_lua.loadFunction("return self * 2");
    EXPECT_TRUE(g_lua.isLuaFunction());
    g_lua.pushInteger(21);
    g_lua.safeCall(1, 1);
    EXPECT_EQ(g_lua.popInteger(), 42);
    g_lua.loadFunction("function(a, b) return a + b end");
    g_lua.pushInteger(2);
    g_lua.pushInteger(3);
    g_lua.safeCall(2, 1);
    EXPECT_EQ(g_lua.popInteger(), 5);
    // Empty text still pushes one value, nil, so a caller can pop one in every case.
    g_lua.loadFunction("");
    EXPECT_TRUE(g_lua.isNil());
    g_lua.pop(1);
    // Neither loadFunction nor, further down, evaluateExpression may leave its working global
    // behind.
    EXPECT_EQ(eval("__func"), "nil");

    g_lua.evaluateExpression("1 + 2");
    EXPECT_EQ(g_lua.popInteger(), 3);
    g_lua.evaluateExpression("");
    EXPECT_TRUE(g_lua.isNil());
    g_lua.pop(1);
    EXPECT_EQ(eval("__exp"), "nil");
    {
        LogCapture log;
        // "1 +" fails while compiling and "nil + 1" while running; both arrive as the same
        // exception type and leave nothing on the stack.
        EXPECT_THROW(g_lua.evaluateExpression("1 +"), LuaException);
        EXPECT_THROW(g_lua.evaluateExpression("nil + 1"), LuaException);
        EXPECT_THROW(g_lua.loadFunction("end end"), LuaException);
    }
    EXPECT_EQ(g_lua.getTop(), 0);
}

TEST_F(Scripts, CurrentSourcePathOfTheInnermostLuaFunction)
{
    struct Case { const char* chunk; const char* here; };
    // The path ends before the last slash, which leaves nothing of "/init.lua". A name without a
    // slash is kept whole, and in "/a/b:c/d.lua" everything from the colon on is dropped too.
    const Case cases[] = {
        {"@/modules/a/init.lua", "/modules/a"},
        {"@/init.lua", ""},
        {"=buffer", ""},
        {"@noslash.lua", "noslash.lua"},
        {"@/a/b:c/d.lua", "/a/b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chunk);
        run("here = nil");
        runAs(c.chunk, "here = currentPath()");
        EXPECT_EQ(eval("here"), c.here);
    }
    // With no Lua function running there is no chunk to ask, and the result is empty.
    EXPECT_EQ(g_lua.getCurrentSourcePath(), "");
}

TEST_F(Scripts, CurrentSourcePathOffTheLuaThreadIsRefused)
{
    // Naming this thread as the Lua thread is what lets the call from the other thread be told
    // apart.
    g_luaThreadIndex = currentThreadIndex();
    std::string fromLuaThread, fromOther;
    LogCapture log;
    runAs("@/modules/a/init.lua", "here = currentPath()");
    fromLuaThread = eval("here");
    // The other thread asks while the Lua thread runs the script that asks it.
    g_lua.bindGlobalFunction("askFromOtherThread", [&fromOther](LuaInterface* lua) {
        // Joining at once keeps the Lua thread waiting inside the callback, so the two never use
        // the state together and fromOther is written before it is read.
        std::thread([&fromOther, lua] { fromOther = lua->getCurrentSourcePath(); }).join();
        return 0;
    });
    runAs("@/modules/a/init.lua", "askFromOtherThread()");
    // The index is global, so it is put to -1 before the checks and does not carry over into later
    // tests.
    g_luaThreadIndex = -1;
    EXPECT_EQ(fromLuaThread, "/modules/a");
    EXPECT_EQ(fromOther, "");
    // Just one line: the call made on the Lua thread must not be refused.
    EXPECT_EQ(log.count("GetCurrentSourcePath is being called outside the context of the lua call."), 1) << log.text();
}
