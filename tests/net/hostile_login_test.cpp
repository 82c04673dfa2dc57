// The login against hostile login servers on loopback: answers that are too
// long, too deep, too big once inflated, or too slow end the login with one
// loginFailed and a clear text, while memory stays bounded and the logic loop
// keeps beating.
#include <gtest/gtest.h>

#include <atomic>
#include <optional>

#include "base/core/threadpool.h"
#include "base/log/logger.h"
#include "hostile.h"
#include "lua/luainterface.h"
#include "net/authcode.h"
#include "net/httpdump.h"
#include "net/loginhttp.h"

using namespace std::chrono_literals;

namespace {

constexpr const char* TooLarge = "The login server's answer is too large.";
constexpr const char* TooSlow = "The login server did not answer in time.";
constexpr const char* NotJson = "Invalid response received from server (expected JSON).";

constexpr std::string_view EnterGame = R"(
EnterGame = {}
function EnterGame.loginSuccess(id, session, worlds, characters)
  result = {kind = "success", text = session, code = 0}
end
function EnterGame.loginFailed(id, text, code)
  result = {kind = "failed", text = text, code = code}
end
)";

struct Outcome
{
    std::string kind, text;
    int code = 0;
};

std::optional<Outcome> outcome()
{
    g_lua.runBuffer("kind, text, code = nil, nil, nil if result then kind, text, code = result.kind, result.text, "
                    "result.code end",
                    "outcome");
    g_lua.getGlobal("kind");
    if (g_lua.isNil()) {
        g_lua.pop();
        return std::nullopt;
    }
    Outcome o;
    o.kind = g_lua.popString();
    g_lua.getGlobal("text");
    o.text = g_lua.popString();
    g_lua.getGlobal("code");
    o.code = static_cast<int>(g_lua.popInteger());
    return o;
}

class HostileLogin : public testing::Test
{
protected:
    void SetUp() override
    {
        setAuthSettings({}); // the code's key does not matter to these servers
        g_lua.runBuffer(EnterGame, "entergame");
        g_lua.runBuffer("result = nil", "reset");
        LoginHttp::Limits limits;
        // The shortest low-speed time a transfer can have: the slow servers
        // still end in a time-out, a few seconds sooner each.
        limits.deadlineSeconds = 8;
        limits.lowSpeedSeconds = 1;
        LoginHttp::setLimits(limits);
    }
    void TearDown() override
    {
        LoginHttp::setLimits({});
        setHttpDumpSink({});
        g_logger.setLevel(m_level);
        g_lua.runBuffer("EnterGame = nil result = nil", "cleanup");
    }

    Fw::LogLevel m_level = g_logger.getLevel();
};

struct Case
{
    const char* mode;
    std::vector<std::string> args;
    const char* kind;
    std::string text;
    int code;
    bool dump; // with the debug dump of the exchange on
};

TEST_F(HostileLogin, HostileAnswersEndTheLoginWithBoundedMemoryAndNoStall)
{
    const std::string depth63 = std::string(63, '[') + "\"s\"" + std::string(63, ']');
    const Case cases[] = {
        {"long-reason", {}, "failed", TooLarge, -1, false},
        {"deep-500", {}, "failed", "HTTP 500 - Oops", 500, true},
        {"deep-session", {"63"}, "success", depth63, 0, true},
        {"deep-session", {"64"}, "failed", NotJson, 200, true},
        {"deep-session", {"200000"}, "failed", NotJson, 200, true},
        {"huge-body", {}, "failed", TooLarge, -1, false},
        {"huge-chunked", {}, "failed", TooLarge, -1, false},
        {"many-headers", {}, "failed", TooLarge, -1, false},
        {"long-header", {}, "failed", TooLarge, -1, false},
        {"gzip-bomb", {}, "failed", TooLarge, -1, false},
        {"trickle", {}, "failed", TooSlow, -1, false},
        {"trickle-head", {}, "failed", TooSlow, -1, false},
        {"silent", {}, "failed", TooSlow, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + (c.args.empty() ? "" : " " + c.args[0]));
        g_lua.runBuffer("result = nil", "reset");
        std::atomic<int> dumped{0};
        if (c.dump) {
            g_logger.setLevel(Fw::LogDebug);
            setHttpDumpSink([&](std::string_view) { ++dumped; });
        }
        HostilePeer peer(std::string("login:") + c.mode, c.args);
        LogicLoop loop;
        auto login = LoginHttp::create();
        const auto start = std::chrono::steady_clock::now();
        login->httpLogin("127.0.0.1", "/login", peer.port(), "a@b.c", "pw", 1, true, "");
        ASSERT_TRUE(loop.runUntil([] { return outcome().has_value(); }, 40s));
        const Outcome o = *outcome();
        EXPECT_EQ(o.kind, c.kind);
        EXPECT_EQ(o.text, c.text);
        EXPECT_EQ(o.code, c.code);
        EXPECT_LT(std::chrono::steady_clock::now() - start, 20s);
        EXPECT_LT(loop.addedBytes(), MemoryBound);
        EXPECT_LT(loop.longestStall(), 1500ms);
        if (c.dump && o.code != -1)
            EXPECT_GT(dumped.load(), 0); // the dump ran over the answer
        setHttpDumpSink({});
        g_logger.setLevel(m_level);
    }
}

// Quitting does not wait for a silent login server: the login ends at once
// with its one loginFailed, and the pool is free again.
TEST_F(HostileLogin, CancelAllEndsAWaitingLoginAtOnce)
{
    HostilePeer peer("login:silent");
    LogicLoop loop;
    auto login = LoginHttp::create();
    login->httpLogin("127.0.0.1", "/login", peer.port(), "a@b.c", "pw", 7, true, "");
    EXPECT_FALSE(loop.runUntil([] { return outcome().has_value(); }, 500ms));
    const auto start = std::chrono::steady_clock::now();
    LoginHttp::cancelAll();
    g_threadPool.wait();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    ASSERT_TRUE(loop.runUntil([] { return outcome().has_value(); }, 5s));
    EXPECT_EQ(outcome()->kind, "failed");
    EXPECT_EQ(outcome()->text, "The login was canceled.");
    EXPECT_EQ(outcome()->code, -1);
}

} // namespace
