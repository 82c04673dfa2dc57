// The proxy manager against loopback relays: proxy selection, delivery order,
// resends, pings and the caps that protect against a hostile relay.
#include <gtest/gtest.h>

#include <asio/error.hpp>

#include "net/netfixture.h"
#include "net/proxymanager.h"
#include "relayfixture.h"

using namespace std::chrono_literals;

namespace {

// Two digits per byte, high half first, so 0xAF becomes "af". The loop variable is unsigned
// because a negative char would index outside the digit table.
std::string hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (unsigned char c : bytes) {
        text += digits[c >> 4];
        text += digits[c & 15];
    }
    return text;
}

ProxyBytes bytesOf(const std::string& text)
{
    return std::make_shared<std::vector<uint8_t>>(text.begin(), text.end());
}

// A message as the game peer reads it: size, a sequence field, the body.
std::string sequenced(const std::string& body)
{
    // The four zero bytes count towards the size: a body of "x" gives 05 00, four zeros and 78,
    // seven bytes in all.
    return gameMessage(std::string(4, '\0') + body);
}

// Each entry is already a JSON object. Its position is the relay's number, used for port() and as
// the first word of the lines that relay prints.
std::string relaysJson(const std::vector<std::string>& relays, const std::string& game = "{}")
{
    std::string json = "{\"relays\":[";
    for (size_t i = 0; i < relays.size(); ++i)
        json += (i ? "," : "") + relays[i];
    return json + "],\"game\":" + game + "}";
}

} // namespace

TEST_F(ProxyTest, AddProxyTwiceKeepsOneAndPingStartsAtZero)
{
    g_proxy.addProxy("127.0.0.1", 1, 0);
    // Host and port identify a proxy, so another priority does not make it a second one.
    g_proxy.addProxy("127.0.0.1", 1, 5);
    g_proxy.addProxy("127.0.0.1", 2, 0);
    const auto proxies = g_proxy.getProxies();
    ASSERT_EQ(proxies.size(), 2u);
    EXPECT_EQ(proxies.count("127.0.0.1:1"), 1u);
    // Failed connects measure nothing.
    pump([] { return false; }, 400ms);
    // Stays 0, unlike after a lost connection, where the tests expect 5000.
    EXPECT_EQ(g_proxy.getPing(), 0);
    EXPECT_TRUE(g_proxy.isActive());
    g_proxy.removeProxy("127.0.0.1", 1);
    EXPECT_EQ(g_proxy.getProxies().size(), 1u);
    const auto info = g_proxy.getProxiesDebugInfo().at("127.0.0.1:2");
    // Only the beginning is compared, because the number of connection attempts depends on timing.
    EXPECT_EQ(info.rfind("P: 0 RP: 0 In: 0 (0)  Out: 0 (0) Conns: ", 0), 0u) << info;
}

TEST_F(ProxyTest, ARelayWithoutPongsIsDroppedAndReconnectedOnSchedule)
{
    // This relay accepts the connection but never answers a ping, so the drop has to come from the
    // manager's own timeout.
    Relays relays(relaysJson({"{\"pong\":false}"}));
    g_proxy.addProxy("127.0.0.1", relays.port(0), 0);
    ASSERT_TRUE(relays.waitLines("0 PING"));
    const auto connected = std::chrono::steady_clock::now();
    EXPECT_EQ(relays.linesWith("0 PING").front(), "0 PING 16 0");
    ASSERT_TRUE(pump([] { return g_proxy.getPing() == 5000; }, 5s));
    const auto dropped = std::chrono::steady_clock::now() - connected;
    // The first check more than 1.245 s (the scaled 12.45 s) after connecting; checks every 250 ms.
    EXPECT_GE(dropped, 1150ms);
    // The fixture's limit of 1250 ms plus one check interval of 250 gives about 1500 ms; the rest
    // allows for a loaded machine. The lower bound sits under 1250 because the clock is read only
    // after the relay's line has been seen.
    EXPECT_LE(dropped, 2500ms);
    ASSERT_TRUE(relays.waitLines("0 CONNECT", 2, 2s));
    EXPECT_LE(std::chrono::steady_clock::now() - connected, 3s);
    // The new connection's ping reports the disconnect.
    ASSERT_TRUE(relays.waitLines("0 PING", 2, 2s));
    EXPECT_EQ(relays.linesWith("0 PING")[1], "0 PING 16 5000");
}

TEST_F(ProxyTest, SessionsUseTheBestProxiesAndSwapOnlyForAClearGain)
{
    struct Case
    {
        int third;
        bool replaces;
    };
    // 90 rather than the edge at 80: loaded machines measure pings some ms apart.
    for (const Case c : {Case{50, true}, Case{90, false}}) {
        // Two proxies may be active. The third competes with the one at 100, and with the edge at
        // 80 it must be better by about 20: 50 is a gain of 50, while 90 gains only 10.
        SCOPED_TRACE(c.third);
        Relays relays(relaysJson({"{}", "{}", "{}"}));
        SessionEvents events;
        g_proxy.addProxy("127.0.0.1", relays.port(0), 30);
        g_proxy.addProxy("127.0.0.1", relays.port(1), 100);
        ASSERT_TRUE(pump([] { return g_proxy.getPing() != 5000 && g_proxy.getProxiesDebugInfo().size() == 2; }));
        // A condition that is never true turns pump into a pause that keeps polling. Here it gives
        // both relays time to answer their first ping, so the session starts with both.
        pump([] { return false; }, 100ms);
        g_proxy.createSession(7171, events.recv(), events.disconnect());
        ASSERT_TRUE(relays.waitLines("0 OPEN"));
        ASSERT_TRUE(relays.waitLines("1 OPEN"));
        EXPECT_NE(relays.linesWith("0 OPEN")[0].find(" 7171 12"), std::string::npos);
        g_proxy.addProxy("127.0.0.1", relays.port(2), c.third);
        if (c.replaces) {
            ASSERT_TRUE(relays.waitLines("2 OPEN"));
            ASSERT_TRUE(relays.waitLines("1 CLOSE"));
            // Only the worse of the two is exchanged; the relay with priority 30 keeps the
            // session.
            EXPECT_EQ(relays.countLines("0 CLOSE"), 0u);
        } else {
            // Something that must not happen cannot be waited for. At one session check every 50
            // ms, 800 ms leaves room for about 16 chances to swap wrongly.
            pump([] { return false; }, 800ms);
            EXPECT_EQ(relays.countLines("2 OPEN"), 0u);
            EXPECT_EQ(relays.countLines("1 CLOSE"), 0u);
        }
        // Empties the global manager before this case's relays and event recorder go out of scope.
        g_proxy.clear();
    }
}

TEST_F(ProxyTest, WithOneProxyASessionKeepsIt)
{
    Relays relays(relaysJson({"{}", "{}"}));
    SessionEvents events;
    g_proxy.setMaxActiveProxies(0); // becomes 1
    g_proxy.addProxy("127.0.0.1", relays.port(0), 100);
    ASSERT_TRUE(relays.waitLines("0 PING"));
    pump([] { return false; }, 100ms);
    g_proxy.createSession(7171, events.recv(), events.disconnect());
    ASSERT_TRUE(relays.waitLines("0 OPEN"));
    // The newcomer is better by 100, far more than a swap needs elsewhere, yet with a single
    // active proxy the session must stay where it is.
    g_proxy.addProxy("127.0.0.1", relays.port(1), 0);
    ASSERT_TRUE(relays.waitLines("1 PING"));
    pump([] { return false; }, 800ms);
    EXPECT_EQ(relays.countLines("1 OPEN"), 0u);
    EXPECT_EQ(relays.countLines("0 CLOSE"), 0u);
}

TEST_F(ProxyTest, RelayPacketsAreDeliveredOnceAndInOrder)
{
    // Both relays bring 1 (the same message twice); the first brings 2 and 3 before it.
    const std::string one = hex(gameMessage("one")), two = hex(gameMessage("two")), three = hex(gameMessage("three"));
    Relays relays(relaysJson({"{\"inject\":[[2,\"" + two + "\"],[3,\"" + three + "\"],[1,\"" + one + "\"]]}",
                              "{\"delay\":30,\"inject\":[[1,\"" + one + "\"]]}"}));
    SessionEvents events;
    g_proxy.addProxy("127.0.0.1", relays.port(0), 0);
    g_proxy.addProxy("127.0.0.1", relays.port(1), 0);
    ASSERT_TRUE(relays.waitLines("0 PING") && relays.waitLines("1 PING"));
    pump([] { return false; }, 100ms);
    g_proxy.createSession(1, events.recv(), events.disconnect());
    ASSERT_TRUE(relays.waitLines("0 OPEN") && relays.waitLines("1 OPEN"));
    ASSERT_TRUE(pump([&] { return events.messageCount() >= 3; }));
    // The second relay sends its copy of message 1 later, so the test waits on after the third
    // message. A duplicate would then show up as a fourth entry.
    pump([] { return false; }, 300ms);
    EXPECT_EQ(events.messages(), (std::vector<std::string>{gameMessage("one"), gameMessage("two"), gameMessage("three")}));
    EXPECT_TRUE(events.errors().empty());
}

// Messages held for reordering are bounded by the session, not by the relay's
// backlog of undelivered messages: a relay paused on them would never bring the
// one they wait for.
TEST_F(ProxyTest, ALateFirstPacketArrivesPastTheRelaysBacklogBound)
{
    // Packets 2 to 40 are 39 messages held back for the first one, well past this bound of 8.
    proxySettings().maxUndeliveredPackets = 8;
    std::string inject;
    std::vector<std::string> expected;
    for (int id = 2; id <= 40; ++id)
        inject += "[" + std::to_string(id) + ",\"" + hex(gameMessage("m" + std::to_string(id))) + "\"],";
    // Packet 1 comes last, so nothing can be delivered until the whole series has been read.
    inject += "[1,\"" + hex(gameMessage("m1")) + "\"]";
    for (int id = 1; id <= 40; ++id)
        expected.push_back(gameMessage("m" + std::to_string(id)));
    Relays relays(relaysJson({"{\"inject\":[" + inject + "]}"}));
    SessionEvents events;
    g_proxy.addProxy("127.0.0.1", relays.port(0), 0);
    ASSERT_TRUE(relays.waitLines("0 PING"));
    pump([] { return false; }, 100ms);
    g_proxy.createSession(1, events.recv(), events.disconnect());
    ASSERT_TRUE(relays.waitLines("0 OPEN"));
    ASSERT_TRUE(pump([&] { return events.messageCount() >= 40; }, 5s)) << events.messageCount();
    EXPECT_EQ(events.messages(), expected);
    EXPECT_TRUE(events.errors().empty());
}

TEST_F(ProxyTest, FramesWaitForAProxyAndAcknowledgementsFreeThem)
{
    Relays relays(relaysJson({"{}", "{}"}));
    SessionEvents events;
    // No proxy exists yet, so the session has to keep the three frames itself until one is added.
    const uint32_t id = g_proxy.createSession(relays.gamePort(), events.recv(), events.disconnect());
    for (const char* body : {"alpha", "beta", "gamma"})
        g_proxy.sendToSession(id, bytesOf(sequenced(body)));
    pump([] { return false; }, 200ms);
    g_proxy.addProxy("127.0.0.1", relays.port(0), 0);
    // The game peer answers each; the answers carry the relay's acknowledgements.
    ASSERT_TRUE(pump([&] { return events.messageCount() == 3; })) << relays.output();
    // The relay's lines may reach us after the answers.
    ASSERT_TRUE(relays.waitLines("0 DATA", 3));
    const auto data = relays.linesWith("0 DATA");
    ASSERT_EQ(data.size(), 3u);
    // After the session id come the frame's number and the number of the last relay packet
    // received. Alpha is frame 1, sent when nothing had been received, hence "1 0".
    EXPECT_EQ(data[0], "0 DATA " + std::to_string(id) + " 1 0 " + hex(sequenced("alpha")));
    // Skips the two size bytes and the four sequence bytes to reach the answer's text.
    EXPECT_EQ(events.messages()[2].substr(6), "re:gamma");
    // A new proxy gets no acknowledged frame again, only what follows.
    g_proxy.removeProxy("127.0.0.1", relays.port(0));
    g_proxy.addProxy("127.0.0.1", relays.port(1), 0);
    ASSERT_TRUE(relays.waitLines("1 OPEN"));
    g_proxy.sendToSession(id, bytesOf(sequenced("delta")));
    ASSERT_TRUE(relays.waitLines("1 DATA"));
    // Gives a wrongly repeated frame time to arrive before the lines are counted.
    pump([] { return false; }, 200ms);
    const auto later = relays.linesWith("1 DATA");
    ASSERT_EQ(later.size(), 1u);
    // Delta is the fourth frame, and the three answers have been received, hence "4 3". The
    // numbering belongs to the session and goes on across a change of proxy.
    EXPECT_EQ(later[0], "1 DATA " + std::to_string(id) + " 4 3 " + hex(sequenced("delta")));
}

TEST_F(ProxyTest, AProxyThatGoesDownKeepsItsFramesForTheNext)
{
    Relays relays(relaysJson({"{}", "{}"}));
    SessionEvents events;
    g_proxy.addProxy("127.0.0.1", relays.port(0), 0);
    ASSERT_TRUE(relays.waitLines("0 PING"));
    pump([] { return false; }, 100ms);
    // Port 1 has no game peer: nothing is ever acknowledged.
    const uint32_t id = g_proxy.createSession(1, events.recv(), events.disconnect());
    ASSERT_TRUE(relays.waitLines("0 OPEN"));
    g_proxy.removeProxy("127.0.0.1", relays.port(0));
    // Sent after the session's only proxy was removed, with 200 ms to pass before the next is
    // added, so the frame has to wait in the session.
    g_proxy.sendToSession(id, bytesOf(sequenced("kept")));
    pump([] { return false; }, 200ms);
    g_proxy.addProxy("127.0.0.1", relays.port(1), 0);
    ASSERT_TRUE(relays.waitLines("1 DATA"));
    // The frame still has number 1, and 0 shows that no relay packet was ever received.
    EXPECT_EQ(relays.linesWith("1 DATA")[0], "1 DATA " + std::to_string(id) + " 1 0 " + hex(sequenced("kept")));
    // Being without a proxy for a while must not end the session.
    EXPECT_EQ(events.errorCount(), 0u);
}

TEST_F(ProxyTest, ASessionWithoutTrafficTimesOut)
{
    // Set before the session is created and well below the fixture's 3 seconds. With no proxy
    // added, nothing can arrive to keep the session alive.
    proxySettings().sessionTimeout = 400ms;
    SessionEvents events;
    const auto start = std::chrono::steady_clock::now();
    g_proxy.createSession(7171, events.recv(), events.disconnect());
    ASSERT_TRUE(pump([&] { return events.errorCount() == 1; }, 3s));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 400ms);
    EXPECT_EQ(events.errors()[0], std::error_code(10060, std::system_category()));
}

TEST_F(ProxyTest, EndSessionAndTheRelaysCloseEndWithEndOfFile)
{
    Relays relays(relaysJson({"{}"}));
    SessionEvents ended;
    g_proxy.addProxy("127.0.0.1", relays.port(0), 0);
    ASSERT_TRUE(relays.waitLines("0 PING"));
    pump([] { return false; }, 100ms);
    const uint32_t id = g_proxy.createSession(1, ended.recv(), ended.disconnect());
    ASSERT_TRUE(relays.waitLines("0 OPEN"));
    g_proxy.endSession(id);
    // The second call must have no effect: the count below is exactly one, after a pause in which
    // another callback could still arrive.
    g_proxy.endSession(id);
    ASSERT_TRUE(relays.waitLines("0 CLOSE " + std::to_string(id)));
    pump([] { return false; }, 100ms);
    ASSERT_EQ(ended.errorCount(), 1u);
    // An end requested by our own side is reported to the callback as end of file.
    EXPECT_EQ(ended.errors()[0], std::error_code(asio::error::eof));
}

TEST_F(ProxyTest, HostileRelaysEndTheirProxyOrSession)
{
    // Pairs a relay's behaviour with the log text that proves the right check caught it, and with
    // what is lost: the whole session, or only the connection to that relay.
    struct Case
    {
        const char* relay;
        const char* logged;
        bool endsSession;
        int sends;
    };
    const Case cases[] = {
        {"{\"hostile\":\"short\"}", "frame of 11 bytes refused", false, 0},
        {"{\"hostile\":\"overlong\"}", "data frame of 16 bytes holds a message of 202 bytes", false, 0},
        {"{\"hostile\":\"flood\"}", "relay packets (", true, 0},
        {"{\"hostile\":\"far\"}", "relay packet 100000 is too far ahead of 1", true, 0},
        {"{}", "frames (", true, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.relay);
        // Small limits make the cases quick to reach: packet 100000 is far more than 64 ahead of
        // 1, and 40 unacknowledged frames exceed a buffer of 32.
        proxySettings().maxAhead = 64;
        proxySettings().maxBufferedFrames = 32;
        LogLines log;
        Relays relays(relaysJson({c.relay}));
        SessionEvents events;
        g_proxy.addProxy("127.0.0.1", relays.port(0), 0);
        ASSERT_TRUE(relays.waitLines("0 PING"));
        pump([] { return false; }, 100ms);
        const uint32_t id = g_proxy.createSession(1, events.recv(), events.disconnect());
        // A relay that sends malformed frames may be disconnected before it reports the session,
        // so its OPEN line is awaited only in the other cases.
        if (c.endsSession || c.sends) {
            ASSERT_TRUE(relays.waitLines("0 OPEN"));
        }
        for (int i = 0; i < c.sends; ++i)
            g_proxy.sendToSession(id, bytesOf(sequenced("x")));
        ASSERT_TRUE(pump([&] { return log.count(c.logged) > 0; }, 5s)) << log.text();
        // Breaking a session limit ends the session with one error and no delivered message. A
        // malformed frame drops the connection, seen as ping 5000, and leaves the session without
        // an error.
        if (c.endsSession) {
            ASSERT_TRUE(pump([&] { return events.errorCount() == 1; }));
            EXPECT_EQ(events.messageCount(), 0u);
        } else {
            ASSERT_TRUE(pump([] { return g_proxy.getPing() == 5000; }));
            EXPECT_EQ(events.errorCount(), 0u);
        }
        // The logic side goes on.
        EXPECT_EQ(g_proxy.getProxies().size(), 1u);
        // The settings and the manager are shared by all cases, so the proxy is removed and
        // pending work is polled before the next relay starts.
        g_proxy.clear();
        pump([] { return false; }, 50ms);
    }
}

// A callback that throws ends its own session; the proxy thread carries on.
TEST_F(ProxyTest, AThrowingCallbackEndsItsSessionOnly)
{
    LogLines log;
    const std::string one = hex(gameMessage("one"));
    Relays relays(relaysJson({"{\"inject\":[[1,\"" + one + "\"]]}"}));
    g_proxy.addProxy("127.0.0.1", relays.port(0), 0);
    ASSERT_TRUE(relays.waitLines("0 PING"));
    pump([] { return false; }, 100ms);
    SessionEvents ended;
    // The relay injects a message as soon as the session opens, so this callback throws without
    // any traffic from our side.
    g_proxy.createSession(1, [](const ProxyBytes&) { throw std::runtime_error("bad handler"); }, ended.disconnect());
    ASSERT_TRUE(pump([&] { return ended.errorCount() == 1; })) << log.text();
    EXPECT_EQ(log.count("receive failed: bad handler"), 1);
    SessionEvents events;
    // The second session uses the same proxy. Receiving its message shows that the exception
    // stopped neither the connection nor the proxy thread.
    g_proxy.createSession(1, events.recv(), events.disconnect());
    ASSERT_TRUE(pump([&] { return events.messageCount() == 1; }));
    EXPECT_EQ(events.messages()[0], gameMessage("one"));
}
