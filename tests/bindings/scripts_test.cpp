// The case scripts under tests/fixtures/bindings, run in the real engine.
#include <ctime>

#include "base/core/dispatcher.h"
#include "bindingtest.h"
#include "lua/luainterface.h"
#include "markup/config.h"
#include "markup/module.h"

TEST_F(BindingTest, GlobalFunctions) { runCaseScript("globals.lua"); }

TEST_F(BindingTest, Singletons) { runCaseScript("singletons.lua"); }

TEST_F(BindingTest, Classes)
{
    g_lua.pushObject(std::make_shared<Config>());
    g_lua.setGlobal("aConfig");
    g_lua.pushObject(std::make_shared<Module>("probe"));
    g_lua.setGlobal("aModule");
    runCaseScript("classes.lua");
}

// regexMatch against Python's re.finditer (tools/regex-golden.py).
TEST_F(BindingTest, RegexMatchAgreesWithPython) { runCaseScript("regex_golden.lua"); }

// The log callback is called by a later pass of g_dispatcher, with the level,
// the text and the time; nil stops the calls; a level set drops what is below.
TEST_F(BindingTest, LogCallbackRunsOnTheDispatcher)
{
    const long long before = static_cast<long long>(std::time(nullptr));
    run("seen = {} g_logger.setOnLog(function(level, text, time) seen[#seen + 1] = {level, text, time} end)"
        " g_logger.info('to the callback')");
    EXPECT_EQ(eval("#seen"), "0");
    g_dispatcher.poll();
    EXPECT_EQ(eval("#seen"), "1");
    EXPECT_EQ(eval("seen[1][1] .. ' ' .. seen[1][2]"), "2 to the callback");
    EXPECT_GE(std::stoll(eval("string.format('%d', seen[1][3])")), before);

    run("g_logger.setLevel(3) g_logger.info('dropped') level = g_logger.getLevel() g_logger.setLevel(1)");
    g_dispatcher.poll();
    EXPECT_EQ(eval("level"), "3");
    EXPECT_EQ(eval("#seen"), "1");

    run("g_logger.setOnLog(nil) g_logger.warning('after nil')");
    g_dispatcher.poll();
    EXPECT_EQ(eval("#seen"), "1");
}
