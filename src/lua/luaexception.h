#pragma once
// Failures of the Lua engine. Every message begins with "LUA ERROR:".
#include <string>
#include <string_view>

#include "base/stdext/exception.h"

class LuaException : public stdext::exception
{
public:
    // Empties the current Lua stack frame, then builds the message; a trace
    // level of 0 or more appends a Lua traceback from that level.
    LuaException(std::string_view error, int traceLevel = -1);
    ~LuaException() noexcept override = default;

    const char* what() const noexcept override { return m_message.c_str(); }
    // A Lua error that safeCall has logged already, with its traceback: who
    // catches it need not log it again.
    bool logged() const { return m_logged; }
    void setLogged() { m_logged = true; }

protected:
    LuaException() = default;
    void generateLuaErrorMessage(std::string_view error, int traceLevel);

    std::string m_message;
    bool m_logged = false;
};

class LuaBadNumberOfArgumentsException : public LuaException
{
public:
    LuaBadNumberOfArgumentsException(int expected = -1, int got = -1);
};

class LuaBadValueCastException : public LuaException
{
public:
    LuaBadValueCastException(std::string_view luaTypeName, std::string_view cppTypeName);
};
