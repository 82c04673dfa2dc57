// Web sockets against hostile peers on loopback: a peer that goes silent is
// noticed by its unanswered pings, a ping flood whose answers are never read
// closes the socket, and a message flood is read only as fast as the logic
// thread handles it, with nothing lost, memory bounded and the loop beating.
#include <gtest/gtest.h>

#include "hostile.h"
#include "lua/luainterface.h"
#include "net/http.h"

using namespace std::chrono_literals;

namespace {

// Stands in for the scripts' g_http table. Open, error and close all append their text to the one
// events list, in order of arrival, while messages are only counted and their bytes summed, so a
// flood does not pile up in Lua.
constexpr std::string_view Handlers = R"(
events = {}
messages, bytes = 0, 0
g_http = {}
function g_http.onWsOpen(id, text) events[#events + 1] = text end
function g_http.onWsMessage(id, data)
  for i = 1, 300 do end -- a handler of a few microseconds
  messages = messages + 1 bytes = bytes + #data
end
function g_http.onWsError(id, text) events[#events + 1] = text end
function g_http.onWsClose(id, text) events[#events + 1] = text end
)";

int64_t luaNumber(const char* code)
{
    // Evaluates any Lua expression by way of the global value, which the next call overwrites.
    g_lua.runBuffer(std::string("value = ") + code, "value");
    g_lua.getGlobal("value");
    return g_lua.popInteger();
}

std::string lastEvent()
{
    // The empty string stands for an empty list, so that there is always a string to pop.
    g_lua.runBuffer("value = events[#events] or ''", "value");
    g_lua.getGlobal("value");
    return g_lua.popString();
}

class HostileWs : public testing::Test
{
protected:
    void SetUp() override
    {
        Http::Limits limits;
        limits.wsPingIntervalMs = 300;
        // The limits are set before init, and TearDown restores the defaults only after terminate.
        g_http.setLimits(limits);
        g_http.init();
        g_lua.runBuffer(Handlers, "handlers");
    }
    void TearDown() override
    {
        g_http.terminate();
        g_http.setLimits({});
        g_lua.runBuffer("g_http = nil events = nil messages = nil bytes = nil", "cleanup");
    }
};

TEST_F(HostileWs, HostilePeersEndOrSlowTheSocketWithBoundedMemory)
{
    struct Case
    {
        const char* mode;
        const char* seconds;
        const char* lastEvent; // its start
        int pongTimeoutMs;
    };
    // With 1500 ms the missing pong ends the silent case long before its 20 s are over. The 30000
    // ms of the floods outlast the seconds given to their peers, so there the pong time-out is not
    // what ends the socket.
    const Case cases[] = {
        {"silent", "20", "close_code::error The peer did not answer a ping in time", 1500},
        {"ping-flood", "20", "close_code::", 30000},
        {"message-flood", "4", "close_code::normal", 30000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // Starts from the current limits, to keep the ping interval from SetUp and change only the
        // pong time-out.
        Http::Limits limits = g_http.limits();
        limits.wsPongTimeoutMs = c.pongTimeoutMs;
        g_http.setLimits(limits);
        // The Lua globals survive from case to case, so the counts must start again at zero.
        g_lua.runBuffer("events = {} messages, bytes = 0, 0", "reset");
        HostilePeer peer(std::string("ws:") + c.mode, {c.seconds});
        LogicLoop loop;
        const int id = g_http.ws("ws://127.0.0.1:" + std::to_string(peer.port()) + "/", 5);
        ASSERT_GT(id, 0);
        // Two events make a whole session, the open and then its end. A socket that never opened
        // would report fewer and run into the time-out.
        ASSERT_TRUE(loop.runUntil([] { return luaNumber("#events") >= 2; }, 40s)) << lastEvent();
        // rfind from position 0 finds the text only at the very start, so "close_code::" accepts
        // any close code.
        EXPECT_EQ(lastEvent().rfind(c.lastEvent, 0), 0u) << lastEvent();
        EXPECT_LT(loop.addedBytes(), MemoryBound);
        EXPECT_LT(loop.longestStall(), 1500ms);
        if (std::string(c.mode) == "message-flood") {
            ASSERT_TRUE(peer.waitFor("messages", 10s));
            const std::string out = peer.output();
            // Skips the nine characters of "messages " to reach the peer's own count.
            const int64_t sent = std::stoll(out.substr(out.find("messages ") + 9));
            EXPECT_GT(sent, 1000);
            EXPECT_EQ(luaNumber("messages"), sent); // nothing dropped
            // Each message carries 1024 bytes, so 5000 messages must add up to 5120000; a
            // shortened one would show here though the count is right.
            EXPECT_EQ(luaNumber("bytes"), sent * 1024);
        }
    }
}

} // namespace
