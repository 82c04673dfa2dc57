#pragma once
// Lua chunks of the binding test programs: an expression's value as text, and
// the failures of a case file run by tests/fixtures/bindings/runner.lua (which
// the program reaches through its fixturePath global). Header only: the
// programs that use it link the Lua layer.
#include <string>
#include <string_view>
#include <vector>

#include "lua/luainterface.h"
#include "lua/luavaluecasts.h"

namespace dvtest {

// The first result of `expression`, through tostring.
inline std::string luaEval(std::string_view expression)
{
    g_lua.getGlobal("tostring");
    g_lua.loadBuffer(std::string("return ") + std::string(expression), "=eval");
    g_lua.safeCall(0, 1);
    g_lua.safeCall(1, 1);
    return g_lua.popString();
}

// What runCaseFile reports failed in the case file "/name"; throws on a Lua error.
inline std::vector<std::string> luaCaseFailures(std::string_view name)
{
    g_lua.runBuffer("dofile(fixturePath('runner.lua'))", "=runner");
    g_lua.getGlobal("runCaseFile");
    g_lua.pushString("/" + std::string(name));
    g_lua.safeCall(1, 1);
    return g_lua.popValue<std::vector<std::string>>();
}

} // namespace dvtest
