// The scripts' HTTP client against hostile servers on loopback: a redirect to
// another origin leaves the script's credentials behind, and a server that
// stalls or trickles fails with its time-out within the request's time-out,
// so the request queued behind it runs.
#include <gtest/gtest.h>

#include <algorithm>

#include <nlohmann/json.hpp>

#include "hostile.h"
#include "httpevents.h"
#include "net/http.h"

using namespace httptest;
using namespace std::chrono_literals;

namespace {

class HostileHttp : public testing::Test
{
protected:
    void SetUp() override
    {
        g_http.setEnableTimeOutOnReadWrite(false);
        g_http.init();
    }
    void TearDown() override { g_http.terminate(); }

    // Built before SetUp and destroyed after TearDown, so it is still there while terminate runs.
    HttpEvents m_events;
};

bool has(const nlohmann::json& names, const char* name)
{
    // Compares exactly, so the callers pass the header names in lower case, as the peer lists
    // them.
    return std::find(names.begin(), names.end(), name) != names.end();
}

TEST_F(HostileHttp, CredentialsStayWithTheirOrigin)
{
    g_http.addCustomHeader("X-Auth-Token", "secret-token");
    g_http.addCustomHeader("Authorization", "Bearer secret");
    g_http.addCustomHeader("Cookie", "session=secret");
    HostilePeer peer("http:redirects");
    struct Case
    {
        const char* path;
        bool credentials; // arrive at the last hop
    };
    // The expected value holds for all three credentials at once: they arrive or go missing
    // together.
    const Case cases[] = {{"/cross", false}, {"/same", true}, {"/back", false}, {"/echo", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // A new loop for each path, so that one case's stall does not count against the next.
        LogicLoop loop;
        const int id = g_http.get("http://127.0.0.1:" + std::to_string(peer.port()) + c.path, 10);
        ASSERT_TRUE(loop.runUntil([&] { return !m_events.of(id, "onGet").empty(); }, 20s));
        const HttpEvent done = m_events.one(id, "onGet");
        // Argument 2 is the error text, empty on success; argument 3 is the body, here a JSON list
        // of the header names that arrived.
        ASSERT_EQ(done.args.at(2), "");
        const nlohmann::json names = nlohmann::json::parse(done.args.at(3));
        EXPECT_EQ(has(names, "x-auth-token"), c.credentials) << names;
        EXPECT_EQ(has(names, "authorization"), c.credentials) << names;
        EXPECT_EQ(has(names, "cookie"), c.credentials) << names;
        // The control: a header expected in every case shows that the list was really filled, so a
        // missing credential is not just an empty answer.
        EXPECT_TRUE(has(names, "user-agent")) << names;
        EXPECT_LT(loop.longestStall(), 1500ms);
    }
}

TEST_F(HostileHttp, AStalledServerFailsWithinItsTimeOutAndTheNextRequestRuns)
{
    HostilePeer peer("http:stall");
    const std::string base = "http://127.0.0.1:" + std::to_string(peer.port());
    for (const char* path : {"/silent", "/drip"}) {
        SCOPED_TRACE(path);
        LogicLoop loop;
        const auto start = std::chrono::steady_clock::now();
        // Both requests are issued before the loop first runs, the stalled one first, so the
        // second is already waiting when the first fails.
        const int stalled = g_http.get(base + path, 2);
        const int next = g_http.get(base + "/fine", 2);
        ASSERT_TRUE(loop.runUntil([&] { return !m_events.of(stalled, "onGet").empty(); }, 15s));
        // Taken before the wait for the second request, so it covers the stalled one alone. The 8
        // s allowed below leave slack over its 2 s time-out.
        const auto failedAfter = std::chrono::steady_clock::now() - start;
        const HttpEvent failed = m_events.one(stalled, "onGet");
        EXPECT_NE(failed.args.at(2).find("too slow"), std::string::npos) << failed.args.at(2);
        EXPECT_LT(failedAfter, 8s);
        // The second request gets its own 10 s from the moment the first has failed, and must then
        // bring the body "fine" without an error.
        ASSERT_TRUE(loop.runUntil([&] { return !m_events.of(next, "onGet").empty(); }, 10s));
        const HttpEvent fine = m_events.one(next, "onGet");
        EXPECT_EQ(fine.args.at(2), "");
        EXPECT_EQ(fine.args.at(3), "fine");
        EXPECT_LT(loop.addedBytes(), MemoryBound);
        EXPECT_LT(loop.longestStall(), 1500ms);
    }
}

} // namespace
