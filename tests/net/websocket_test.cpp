// The scripts' web sockets against python3-websockets peers on loopback
// (plain, and TLS under a CA made with openssl for the test), a peer that
// never answers the handshake, and a port nobody listens on.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <thread>

#include "httpevents.h"
#include "httpworld.h"
#include "net/http.h"
#include "support/support.h"

using namespace dvtest;
using namespace httptest;
using namespace std::chrono_literals;

namespace {

// The world and the two echo peers serve the whole suite, while g_http is started and terminated
// around each test, so no socket is carried from one test to the next.
class WebSocketTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The world comes first because the TLS peer is built with it. For the same reason it is
        // deleted last.
        s_world = new HttpWorld;
        s_plain = new WsPeer("echo");
        s_tls = new WsPeer("echo", s_world);
    }
    static void TearDownTestSuite()
    {
        delete s_tls;
        delete s_plain;
        delete s_world;
    }
    void SetUp() override
    {
        // The bundle has to be in the work directory before g_http starts. Without it the TLS
        // peer's certificate is refused, as the end of the failure test shows.
        s_world->installBundle(m_work.path());
        g_http.setLimits({});
        g_http.init();
    }
    void TearDown() override
    {
        g_http.terminate();
        // Limits changed by a test would otherwise apply to what runs next.
        g_http.setLimits({});
    }

    // Opens a socket and waits until it is open.
    int open(const std::string& url)
    {
        const int id = g_http.ws(url, 5);
        EXPECT_GT(id, 0);
        EXPECT_EQ(m_events.one(id, "onWsOpen").args.at(1), "code::websocket_open");
        return id;
    }
    // Sends and waits for the n-th message of the socket.
    std::string exchange(int id, const std::string& text, std::size_t n)
    {
        // n counts from 1 over all messages of the socket, so the second exchange on it must pass
        // 2; with 1 it would return the first reply again. If the reply never comes, the check
        // fails and the result is empty instead of an access past the end.
        EXPECT_TRUE(g_http.wsSend(id, text));
        EXPECT_TRUE(m_events.waitFor(id, "onWsMessage", n)) << text;
        const auto messages = m_events.of(id, "onWsMessage");
        return messages.size() >= n ? messages[n - 1].args.at(1) : std::string();
    }

    static HttpWorld* s_world;
    static WsPeer* s_plain;
    static WsPeer* s_tls;
    TempDir m_work{"ws"};
    WorkDir m_cwd{m_work.path()};
    HttpEvents m_events;
};

HttpWorld* WebSocketTest::s_world = nullptr;
WsPeer* WebSocketTest::s_plain = nullptr;
WsPeer* WebSocketTest::s_tls = nullptr;

TEST_F(WebSocketTest, EchoesTextAndBinaryPlainAndTls)
{
    for (const WsPeer* peer : {s_plain, s_tls}) {
        SCOPED_TRACE(peer->url());
        const int id = open(peer->url());
        EXPECT_EQ(exchange(id, "hello", 1), "hello");
        EXPECT_EQ(exchange(id, "binary", 2), std::string("\x00\x01\xff", 3));
        // Closing works once. After onWsClose the id is finished: sending and a second close both
        // return false, and neither raises an error.
        EXPECT_TRUE(g_http.wsClose(id));
        EXPECT_EQ(m_events.one(id, "onWsClose").args.at(1), "close_code::normal");
        EXPECT_FALSE(g_http.wsSend(id, "late"));
        EXPECT_FALSE(g_http.wsClose(id));
        EXPECT_TRUE(m_events.of(id, "onWsError").empty());
    }
}

TEST_F(WebSocketTest, ServerCloseIsNormalAndSendAfterwardsFails)
{
    const int id = open(s_plain->url());
    EXPECT_TRUE(g_http.wsSend(id, "close4000"));
    // The wait must come before the next send, which could still succeed while the peer's close is
    // on its way.
    ASSERT_TRUE(m_events.waitFor(id, "onWsClose"));
    EXPECT_FALSE(g_http.wsSend(id, "x"));
    EXPECT_EQ(m_events.one(id, "onWsClose").args.at(1), "close_code::normal");
    EXPECT_TRUE(m_events.of(id, "onWsError").empty());
}

TEST_F(WebSocketTest, SendsUserAgentAndCustomHeaders)
{
    // The same headers as an HTTP request, which nginx echoes.
    auto agentOfHttp = [this] {
        const std::string echo = m_events.one(g_http.get(s_world->http("/echo"), 5), "onGet").args.at(3);
        // Cuts out the field between offset 4 and the next bar. In "GET|WsAgent/1|" that bar is at
        // 13, which leaves the nine characters of the agent.
        return echo.substr(4, echo.find('|', 4) - 4);
    };
    g_http.setUserAgent("WsAgent/1");
    const int plain = open(s_plain->url());
    auto headers = nlohmann::json::parse(exchange(plain, "headers", 1));
    EXPECT_EQ(headers.value("user-agent", ""), agentOfHttp());
    g_http.addCustomHeader("X-Game", "dornavel");
    // Spelled in another case on purpose: it has to replace the agent set above, for web sockets
    // and for HTTP requests alike.
    g_http.addCustomHeader("USER-AGENT", "Custom/2");
    // Headers travel with the handshake, so the new ones need a new socket to show.
    const int custom = open(s_tls->url());
    headers = nlohmann::json::parse(exchange(custom, "headers", 1));
    EXPECT_EQ(headers.value("x-game", ""), "dornavel");
    EXPECT_EQ(headers.value("user-agent", ""), "Custom/2");
    EXPECT_EQ(agentOfHttp(), "Custom/2");
}

TEST_F(WebSocketTest, PingsGoOutAtTheInterval)
{
    Http::Limits limits;
    limits.wsPingIntervalMs = 100;
    g_http.setLimits(limits);
    const int id = open(s_plain->url());
    // At one ping in 100 ms about six go out in this time. The bounds of 3 and 8 leave room for a
    // busy machine.
    std::this_thread::sleep_for(650ms);
    const int pings = std::stoi(exchange(id, "pings", 1));
    EXPECT_GE(pings, 3);
    EXPECT_LE(pings, 8);
}

TEST_F(WebSocketTest, FailuresRaiseOneErrorWithoutOpenOrRetry)
{
    WsPeer stall("stall");
    struct Case
    {
        std::string url;
        int timeout;
        std::string reason; // a part of the error text
        // Only the stalled handshake has to use up its timeout of 1 s; 900 ms allows for some
        // slack in the measurement.
        std::chrono::milliseconds atLeast;
    };
    const Case cases[] = {
        {"ws://127.0.0.1:" + std::to_string(stall.port()) + "/", 1, "handshake", 900ms},
        {"ws://127.0.0.1:" + std::to_string(freePort()) + "/", 5, "close_code::error ", 0ms},
        // The TLS peer's name is localhost only.
        {"wss://127.0.0.1:" + std::to_string(s_tls->port()) + "/", 5, "certificate verify failed", 0ms},
        // A plain peer spoken to with TLS.
        {"wss://localhost:" + std::to_string(s_plain->port()) + "/", 5, "close_code::error ", 0ms},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const auto start = std::chrono::steady_clock::now();
        const int id = g_http.ws(c.url, c.timeout);
        const HttpEvent error = m_events.one(id, "onWsError");
        EXPECT_NE(error.args.at(1).find(c.reason), std::string::npos) << error.args.at(1);
        EXPECT_EQ(error.args.at(1).rfind("close_code::error ", 0), 0u);
        EXPECT_GE(error.at - start, c.atLeast);
        // The other cases have a timeout of 5 s, so staying below 4 s shows that they fail by
        // themselves and do not wait for it.
        EXPECT_LT(error.at - start, 4s);
        // Gives a second attempt time to appear before the events are counted.
        std::this_thread::sleep_for(200ms);
        EXPECT_EQ(m_events.of(id).size(), 1u); // no open, no second attempt
        EXPECT_FALSE(g_http.wsSend(id, "x"));
    }
    // Without the bundle the test CA is a stranger.
    std::filesystem::remove(m_work / "cacert.pem");
    // Other tests open this same URL with success, so the refusal comes from the missing bundle
    // and not from the peer's name.
    const int id = g_http.ws(s_tls->url(), 5);
    EXPECT_NE(m_events.one(id, "onWsError").args.at(1).find("certificate verify failed"), std::string::npos);
}

TEST_F(WebSocketTest, OversizedMessageFailsTheSocket)
{
    Http::Limits limits;
    // The limit itself is still allowed: 1000 bytes arrive, 1001 fail the socket. That ends in an
    // error alone, without a close and without any part of the message.
    limits.maxWsMessage = 1000;
    g_http.setLimits(limits);
    const int id = open(s_plain->url());
    EXPECT_EQ(exchange(id, "big:1000", 1), std::string(1000, 'x'));
    EXPECT_TRUE(g_http.wsSend(id, "big:1001"));
    const HttpEvent error = m_events.one(id, "onWsError");
    EXPECT_EQ(error.args.at(1).rfind("close_code::error ", 0), 0u);
    EXPECT_EQ(m_events.of(id, "onWsMessage").size(), 1u);
    EXPECT_TRUE(m_events.of(id, "onWsClose").empty());
}

TEST_F(WebSocketTest, CloseWhileConnectingAndTerminateWithOpenSockets)
{
    WsPeer stall("stall");
    const int connecting = g_http.ws("ws://127.0.0.1:" + std::to_string(stall.port()) + "/", 10);
    // Lets the attempt get under way. The timeout of 10 s is far off, so the close event comes
    // from wsClose() and counts as normal, not as a failed handshake.
    std::this_thread::sleep_for(100ms);
    EXPECT_TRUE(g_http.wsClose(connecting));
    EXPECT_EQ(m_events.one(connecting, "onWsClose").args.at(1), "close_code::normal");

    const int a = open(s_plain->url());
    const int b = open(s_tls->url());
    // Each open socket still gets its close event, while sending is refused at once. TearDown
    // terminates again, so a second call has to be harmless.
    g_http.terminate();
    EXPECT_FALSE(g_http.wsSend(a, "x"));
    EXPECT_FALSE(g_http.wsSend(b, "x"));
    EXPECT_TRUE(m_events.waitFor(a, "onWsClose"));
    EXPECT_TRUE(m_events.waitFor(b, "onWsClose"));
}

} // namespace
