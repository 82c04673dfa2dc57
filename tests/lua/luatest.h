#pragma once
// A fresh Lua state per test, and a capture of what the logger writes.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "lua/luaexception.h"
#include "lua/luainterface.h"
#include "base/core/luaobject.h"

class LogCapture
{
public:
    LogCapture()
    {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
    }
    ~LogCapture() { text(); }
    const std::string& text()
    {
        if (!m_done) {
            m_done = true;
            m_text = testing::internal::GetCapturedStdout();
            m_text += testing::internal::GetCapturedStderr();
        }
        return m_text;
    }
    int count(std::string_view needle)
    {
        int n = 0;
        for (size_t at = text().find(needle); at != std::string::npos; at = m_text.find(needle, at + needle.size()))
            ++n;
        return n;
    }

private:
    bool m_done = false;
    std::string m_text;
};

class LuaTest : public testing::Test
{
protected:
    void SetUp() override { g_lua.init(); }
    void TearDown() override { g_lua.terminate(); }

    // Runs a chunk; a Lua error fails the test with its message.
    void run(std::string_view code)
    {
        try {
            g_lua.runBuffer(code, "=test");
        } catch (const stdext::exception& e) {
            ADD_FAILURE() << e.what();
        }
    }
    // The value of a Lua expression as text (tostring of it).
    std::string eval(std::string_view expression)
    {
        g_lua.getGlobal("tostring");
        g_lua.loadBuffer(std::string("return ") + std::string(expression), "=eval");
        g_lua.safeCall(0, 1);
        g_lua.safeCall(1, 1);
        return g_lua.popString();
    }
};
