// What a module author reads when a handler is broken: one line per broken
// handler that names the event, the table key and, where its value shows it,
// the module; the other handlers of the table still run. A Lua error is
// logged once with one traceback, under the event's name, and ends the raise.
#include "luacall_test.h"

#include <functional>
#include <thread>

#include "base/resources/resourcemanager.h"
#include "lua/luabinder.h"

namespace {

// Lines of the log that carry the text.
int linesWith(const std::string& log, std::string_view text)
{
    int n = 0;
    size_t start = 0;
    while (start < log.size()) {
        const size_t end = std::min(log.find('\n', start), log.size());
        if (std::string_view(log).substr(start, end - start).find(text) != std::string_view::npos)
            ++n;
        start = end + 1;
    }
    return n;
}

class HandlerErrors : public LuaCallTest
{
protected:
    // Runs code as the file of a module, so that its functions carry its path.
    void runAs(const std::string& file, const std::string& code)
    {
        g_lua.loadBuffer(code, "@" + file);
        g_lua.safeCall(0, 0);
    }
};

TEST_F(HandlerErrors, ABrokenEntryIsNamedAndTheOtherHandlersRun)
{
    runAs("/game_sample/sample.lua", "Sample = {} function Sample.onGameStart(...) record('sample', ...) end");
    runAs("/game_battle/battle.lua", "Battle = {} function Battle.onGameStart(...) record('battle', ...) end");
    struct Row
    {
        const char* broken; // the third entry, a Lua expression
        const char* key;    // its key, a Lua expression
        const char* line;   // what the one error line says of it
    };
    const Row rows[] = {
        {"'Battle.onGameStart'", "3", "g_game.onGameStart[3] is a string"},
        {"Battle", "'battle'", "g_game.onGameStart[\"battle\"] is a table, set by module 'game_battle'"},
        {"42", "3", "g_game.onGameStart[3] is a number"},
        {"{}", "true", "g_game.onGameStart[boolean] is a table"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.broken);
        run(fmt::format("g_game = {{ onGameStart = {{ Sample.onGameStart, function(...) record('own', ...) end }} }} "
                        "g_game.onGameStart[{}] = {}",
                        row.key, row.broken));
        LogCapture log;
        g_lua.callGlobalField("g_game", "onGameStart", 7);
        const std::string text = log.text();
        EXPECT_EQ(linesWith(text, "Protected lua call failed"), 1) << text;
        EXPECT_EQ(linesWith(text, row.line), 1) << text;
        EXPECT_EQ(linesWith(text, "stack traceback"), 0) << text;
        // Both good handlers ran, whatever order the table walk takes.
        const std::string calls = takeCalls();
        EXPECT_NE(calls.find("(sample,7)"), std::string::npos) << calls;
        EXPECT_NE(calls.find("(own,7)"), std::string::npos) << calls;
        EXPECT_EQ(g_lua.getTop(), 0);
    }
}

TEST_F(HandlerErrors, ATableStillAnswersAfterABrokenEntry)
{
    // The bool form: a handler that returns true still decides.
    run("g_app = { onClose = { 'broken', function() return true end } }");
    LogCapture log;
    EXPECT_TRUE(g_lua.callGlobalField<bool>("g_app", "onClose"));
    EXPECT_EQ(linesWith(log.text(), "g_app.onClose[1] is a string"), 1) << log.text();
    EXPECT_EQ(g_lua.getTop(), 0);
}

TEST_F(HandlerErrors, AnObjectsEventIsNamedByItsClass)
{
    auto player = object<TestPlayer>("player");
    run("handlers = { record, 5 }");
    g_lua.getGlobal("handlers");
    player->luaSetField("onHealthChange");
    LogCapture log;
    player->callLuaField("onHealthChange", 90, 100);
    EXPECT_EQ(linesWith(log.text(), "LocalPlayer.onHealthChange[2] is a number"), 1) << log.text();
    EXPECT_EQ(takeCalls(), "(<player>,90,100)");
}

TEST_F(HandlerErrors, AValueThatIsNoHandlerIsNamed)
{
    run("g_game = { onPing = 3 }");
    LogCapture log;
    g_lua.callGlobalField("g_game", "onPing");
    EXPECT_EQ(linesWith(log.text(), "attempt to call a non function value: g_game.onPing is a number"), 1)
        << log.text();
}

TEST_F(HandlerErrors, ALuaErrorIsLoggedOnceWithOneTraceback)
{
    runAs("/game_battle/battle.lua", "function failing() local x = nil; return x.field end");
    // A native call's cast error carries its traceback in its text.
    g_lua.bindGlobalFunction("needsNumber", [](int value) { return value; });
    runAs("/game_battle/cast.lua", "function castFailing() return needsNumber({}) end");
    struct Row { const char* name; const char* handler; const char* error; };
    const Row rows[] = {
        {"a function", "failing", "Lua exception: g_game.onGameEnd: /game_battle/battle.lua:1: attempt to index local 'x'"},
        {"a table of one", "{ failing }",
         "Lua exception: g_game.onGameEnd: /game_battle/battle.lua:1: attempt to index local 'x'"},
        {"a native call's bad argument", "castFailing",
         "Lua exception: g_game.onGameEnd: C++ call failed: LUA ERROR: attempt to cast a 'table' lua value to 'int'"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        run(std::string("g_game = { onGameEnd = ") + row.handler + " }");
        LogCapture log;
        g_lua.callGlobalField("g_game", "onGameEnd");
        const std::string text = log.text();
        EXPECT_EQ(linesWith(text, row.error), 1) << text;
        EXPECT_EQ(linesWith(text, "attempt to"), 1) << text;
        EXPECT_EQ(linesWith(text, "stack traceback:"), 1) << text;
        EXPECT_EQ(g_lua.getTop(), 0);
    }
}

TEST_F(HandlerErrors, ARaisingHandlerEndsItsRaiseUnderTheEventsName)
{
    runAs("/game_battle/battle.lua", "function failing() error('battle broke') end");
    auto player = object<TestPlayer>("player");
    const auto raiseGame = [] { g_lua.callGlobalField("g_game", "onTextMessage", 7); };
    const auto raisePlayer = [&] { player->callLuaField("onHealthChange", 7); };
    struct Row
    {
        const char* handlers;
        std::function<void()> raise;
        const char* event; // as the error line names it
        const char* calls; // of the handlers that ran
    };
    const Row rows[] = {
        {"failing", raiseGame, "g_game.onTextMessage", ""},
        // Those before it ran; the one after it does not, for this raise.
        {"{ record, failing, record }", raiseGame, "g_game.onTextMessage", "(7)"},
        {"{ failing, record }", raisePlayer, "LocalPlayer.onHealthChange", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.handlers);
        run(std::string("handlers = ") + row.handlers + " g_game = { onTextMessage = handlers }");
        g_lua.getGlobal("handlers");
        player->luaSetField("onHealthChange");
        LogCapture log;
        row.raise();
        const std::string text = log.text();
        EXPECT_EQ(linesWith(text, fmt::format("Lua exception: {}: /game_battle/battle.lua:1: battle broke", row.event)),
                  1) << text;
        EXPECT_EQ(linesWith(text, "battle broke"), 1) << text;
        EXPECT_EQ(takeCalls(), row.calls);
        EXPECT_EQ(g_lua.getTop(), 0);
    }
    // The name is the raise's only: a later error outside any raise has none.
    LogCapture log;
    EXPECT_THROW(runAs("/game_battle/later.lua", "failing()"), LuaException);
    EXPECT_EQ(linesWith(log.text(), "Lua exception: /game_battle/battle.lua:1: battle broke"), 1) << log.text();
}

// The handler's lookup runs scripts' __index functions outside any Lua call:
// one that raises is logged under the event and the event finds no handler.
TEST_F(HandlerErrors, ALookupThatRaisesIsLoggedAndFindsNoHandler)
{
    const struct
    {
        const char* what;
        const char* setup;
        std::function<void()> raise;
        const char* line;
    } rows[] = {
        {"a handler table's __index", "handlers = setmetatable({}, {__index = function() error('lookup broke') end})",
         [] { g_lua.callGlobalField("handlers", "Talk", 1); }, "reading handlers.Talk: test:1: lookup broke"},
        {"a strict _G", "setmetatable(_G, {__index = function(_, k) error('undeclared ' .. k) end})",
         [] { g_lua.callGlobalField("g_missing", "onTalk"); }, "reading _G.g_missing: test:1: undeclared g_missing"},
        {"an object's replaced __index", "UIWidget_mt.__index = function() error('index broke') end",
         [] { std::make_shared<TestWidget>()->callLuaField("onClick"); },
         "reading UIWidget.onClick: test:1: index broke"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        TearDown();
        SetUp();
        run(row.setup);
        LogCapture log;
        row.raise();
        EXPECT_EQ(g_lua.getTop(), 0);
        EXPECT_EQ(linesWith(log.text(), row.line), 1) << log.text();
        EXPECT_EQ(linesWith(log.text(), "Lua exception"), 1) << log.text();
        EXPECT_EQ(eval("1 + 1"), "2");
    }
}

TEST_F(HandlerErrors, PathsResolvedOffTheLuaThreadAreQuiet)
{
    g_luaThreadIndex = currentThreadIndex();
    LogCapture log;
    std::string resolved;
    std::thread loader([&] { resolved = g_resources.resolvePath("things/sample.dat"); });
    loader.join();
    EXPECT_EQ(resolved, "/things/sample.dat");
    EXPECT_EQ(log.text().find("GetCurrentSourcePath"), std::string::npos) << log.text();
    // On the Lua thread a script's own folder still leads.
    g_lua.bindGlobalFunction("resolve", [](LuaInterface* lua) -> int {
        lua->pushString(g_resources.resolvePath(lua->popString()));
        return 1;
    });
    runAs("/game_battle/battle.lua", "resolved = resolve('icon.png')");
    EXPECT_EQ(eval("resolved"), "/game_battle/icon.png");
}

} // namespace
