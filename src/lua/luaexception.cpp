/*
 * Builds the message text of the Lua exceptions. Only the public LuaException constructor empties
 * the stack; the two derived ones start from the protected default constructor and leave it as it
 * is.
 */
#include "lua/luaexception.h"

#include <fmt/format.h>

#include "lua/luainterface.h"

LuaException::LuaException(std::string_view error, int traceLevel)
{
    // The error text is read after this, so it must not rely on a stack slot to stay alive.
    g_lua.clearStack();
    generateLuaErrorMessage(error, traceLevel);
}

void LuaException::generateLuaErrorMessage(std::string_view error, int traceLevel)
{
    // The traceback calls Lua: without a state there is none to add.
    if (traceLevel >= 0 && g_lua.hasState())
        m_message = fmt::format("LUA ERROR: {}", g_lua.traceback(error, traceLevel));
    else if (traceLevel >= 0)
        m_message = fmt::format("LUA ERROR: {}", error);
    else
        m_message = fmt::format("LUA ERROR:\n{}", error);
}

LuaBadNumberOfArgumentsException::LuaBadNumberOfArgumentsException(int expected, int got)
{
    std::string error = "attempt to call a function with wrong number of arguments";
    // With 2 and 3 the text ends in "(expected 2, but got 3)".
    if (expected >= 0 && got >= 0)
        error = fmt::format("{} (expected {}, but got {})", error, expected, got);
    generateLuaErrorMessage(error, 1);
}

LuaBadValueCastException::LuaBadValueCastException(std::string_view luaTypeName, std::string_view cppTypeName)
{
    generateLuaErrorMessage(fmt::format("attempt to cast a '{}' lua value to '{}'", luaTypeName, cppTypeName), 0);
}
