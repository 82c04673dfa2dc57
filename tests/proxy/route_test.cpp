// The protocol's proxy route, recording and replay, against loopback relays
// and the game peer behind them.
#include <gtest/gtest.h>

#include <asio/ip/tcp.hpp>
#include <asio/read.hpp>
#include <sstream>

#include "base/core/clock.h"
#include "lua/luainterface.h"
#include "net/connection.h"
#include "net/netfixture.h"
#include "net/outputmessage.h"
#include "net/packetplayer.h"
#include "net/packetrecorder.h"
#include "net/proxymanager.h"
#include "net/testclasses.h"
#include "relayfixture.h"
#include "support/support.h"

using namespace std::chrono_literals;

namespace {

std::string hexOf(const uint8_t* bytes, size_t size)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < size; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

std::shared_ptr<TestProtocol> makeProtocol()
{
    auto protocol = std::make_shared<TestProtocol>();
    protocol->readOn = true;
    return protocol;
}

void sendBody(Protocol& protocol, const std::string& body)
{
    auto message = std::make_shared<OutputMessage>();
    message->addBytes(body);
    protocol.send(message);
}

} // namespace

TEST_F(ProxyTest, LoopbackGoesThroughTheManagerOnlyWhileItHasProxies)
{
    ClientVersion version(1100);
    auto direct = makeProtocol();
    direct->connect("127.0.0.1", 1);
    EXPECT_NE(direct->getConnection(), nullptr);
    direct->disconnect();

    // "proxy" makes a session with no proxy at all; it times out into onError.
    proxySettings().sessionTimeout = 300ms;
    auto lone = makeProtocol();
    lone->connect("proxy", 7171);
    EXPECT_TRUE(lone->isConnected());
    ASSERT_TRUE(pump([&] { return !lone->errors.empty(); }, 3s));
    EXPECT_EQ(lone->errors[0], std::error_code(10060, std::system_category()));
    EXPECT_FALSE(lone->isConnected());

    g_proxy.addProxy("127.0.0.1", 1, 0);
    for (const char* host : {"127.0.0.1", "proxy", "0.0.0.0"}) {
        SCOPED_TRACE(host);
        auto proxied = makeProtocol();
        proxied->connect(host, 7171);
        EXPECT_EQ(proxied->getConnection(), nullptr);
        EXPECT_EQ(proxied->connects, 1);
        EXPECT_TRUE(proxied->isConnected());
        EXPECT_FALSE(proxied->isConnecting());
        proxied->disconnect();
        EXPECT_FALSE(proxied->isConnected());
    }
}

// The same messages to a TCP peer and through a relay: the relay's payloads
// put together are the bytes the TCP peer read.
TEST_F(ProxyTest, ProxiedMessagesAreTheFramedBytesOfATcpConnection)
{
    for (const uint16_t client : {1100, 1405}) {
        SCOPED_TRACE(client);
        ClientVersion version(client);
        standInGameInfo().setWorldName("Testworld");
        std::string viaTcp;
        {
            asio::ip::tcp::acceptor acceptor(Connection::context(), {asio::ip::make_address("127.0.0.1"), 0});
            asio::ip::tcp::socket peer(Connection::context());
            bool accepted = false;
            acceptor.async_accept(peer, [&](const std::error_code&) { accepted = true; });
            auto tcp = makeProtocol();
            tcp->readOn = false;
            tcp->connect("127.0.0.1", acceptor.local_endpoint().port());
            ASSERT_TRUE(pump([&] { return accepted && tcp->connects == 1; }));
            tcp->setXteaKey(1, 2, 3, 4);
            tcp->enableXteaEncryption();
            tcp->enableChecksum();
            for (const char* body : {"first", "second message"})
                sendBody(*tcp, body);
            pump([] { return false; }, 100ms);
            tcp->disconnect();
            pump([] { return false; }, 50ms);
            std::vector<uint8_t> buffer(4096);
            std::error_code error;
            const size_t count = asio::read(peer, asio::buffer(buffer), error);
            viaTcp = hexOf(buffer.data(), count);
        }
        Relays relays("{\"relays\":[{}]}");
        auto proxied = makeProtocol();
        proxied->readOn = false;
        g_proxy.addProxy("127.0.0.1", relays.port(0), 0);
        proxied->connect("127.0.0.1", 1);
        proxied->setXteaKey(1, 2, 3, 4);
        proxied->enableXteaEncryption();
        proxied->enableChecksum();
        for (const char* body : {"first", "second message"})
            sendBody(*proxied, body);
        const size_t frames = client >= 1200 ? 3 : 2;
        ASSERT_TRUE(relays.waitLines("0 DATA", frames)) << relays.output();
        std::string viaRelay;
        for (const std::string& line : relays.linesWith("0 DATA"))
            viaRelay += line.substr(line.rfind(' ') + 1);
        EXPECT_EQ(viaRelay, viaTcp);
        EXPECT_FALSE(viaTcp.empty());
        proxied->disconnect();
        g_proxy.clear();
    }
}

// A relay packet that reached the network context before disconnect is
// dropped, also when the protocol connects again at once (its new session
// brings a packet of its own).
TEST_F(ProxyTest, APacketPostedBeforeDisconnectIsIgnored)
{
    ClientVersion version(1100);
    struct Case
    {
        bool disconnect;
        bool reconnect;
        size_t bodies;
    };
    for (const Case c : {Case{false, false, 1}, Case{true, false, 0}, Case{true, true, 1}}) {
        SCOPED_TRACE(c.disconnect + 2 * c.reconnect);
        Relays relays("{\"relays\":[{\"inject\":[[1,\"02000a0b\"]]}]}");
        g_proxy.addProxy("127.0.0.1", relays.port(0), 0);
        ASSERT_TRUE(relays.waitLines("0 PING"));
        pump([] { return false; }, 100ms);
        auto protocol = makeProtocol();
        protocol->connect("proxy", 1);
        // Not pumping: the packet waits in the network context.
        ASSERT_TRUE(dvtest::waitUntil([&] { return relays.countLines("0 OPEN") == 1; }, 10s));
        std::this_thread::sleep_for(300ms);
        if (c.disconnect)
            protocol->disconnect();
        if (c.reconnect)
            protocol->connect("proxy", 1);
        pump([] { return false; }, 500ms);
        EXPECT_EQ(protocol->bodies.size(), c.bodies);
        if (c.bodies)
            EXPECT_EQ(protocol->bodies[0], "\x0a\x0b");
        EXPECT_EQ(relays.countLines("0 OPEN"), c.reconnect ? 2u : 1u);
        EXPECT_TRUE(protocol->errors.empty());
        protocol->disconnect();
        g_proxy.clear();
    }
}

TEST_F(ProxyTest, ARecordHoldsNoLoginAndPlaysBackOnItsSchedule)
{
    dvtest::TempDir dir("proxy-records");
    dvtest::WorkDir work(dir.path());
    ClientVersion version(1200);
    standInGameInfo().setWorldName("Testworld");
    const std::string password = "hunter2-secret";
    std::vector<int64_t> recvTimes;
    {
        Relays relays("{\"relays\":[{}],\"game\":{\"world\":true}}");
        g_proxy.addProxy("127.0.0.1", relays.port(0), 0);
        auto protocol = makeProtocol();
        protocol->setRecorder(std::make_shared<PacketRecorder>("game.rec"));
        protocol->connect("proxy", relays.gamePort());
        sendBody(*protocol, "login:" + password);
        ASSERT_TRUE(pump([&] { return protocol->bodies.size() == 1; })) << relays.output();
        for (const char* body : {"hello", "again"}) {
            std::this_thread::sleep_for(150ms);
            sendBody(*protocol, body);
            ASSERT_TRUE(pump([&] { return protocol->bodies.size() == (body[0] == 'h' ? 2u : 3u); }));
        }
        ASSERT_TRUE(relays.waitLines("GAME WORLD"));
        EXPECT_EQ(relays.linesWith("GAME WORLD")[0], "GAME WORLD Testworld");
        EXPECT_EQ(protocol->bodies, (std::vector<std::string>{"ok", "re:hello", "re:again"}));
        protocol->disconnect();
    }
    pump([] { return false; }, 20ms);
    g_lua.runBuffer("collectgarbage()", "=test");
    const std::string text = dvtest::readFile(dir / "records" / "game.rec");
    EXPECT_EQ(text.find(hexOf(reinterpret_cast<const uint8_t*>(password.data()), password.size())), std::string::npos);
    EXPECT_EQ(text.find("54657374776f726c64"), std::string::npos); // the world line
    std::string recorded;
    std::vector<int64_t> times;
    for (const std::string& line : dvtest::lines(text)) {
        std::istringstream fields(line);
        std::string direction, payload;
        int64_t time;
        fields >> direction >> time >> payload;
        recorded += direction + " " + payload + ";";
        if (direction == "<")
            times.push_back(time);
    }
    EXPECT_EQ(recorded, "< 6f6b;> 68656c6c6f;< 72653a68656c6c6f;> 616761696e;< 72653a616761696e;");

    // Replayed into a fresh protocol: the same bodies at the recorded offsets;
    // what it sends reaches neither the network nor its own recorder.
    auto replay = makeProtocol();
    replay->readOn = false;
    replay->setRecorder(std::make_shared<PacketRecorder>("replay.rec"));
    std::vector<int64_t> arrivals;
    const int64_t start = g_clock.millis();
    replay->playRecord(std::make_shared<PacketPlayer>("game.rec"));
    sendBody(*replay, "never sent");
    ASSERT_TRUE(pump([&] {
        if (replay->bodies.size() > arrivals.size())
            arrivals.push_back(g_clock.millis() - start);
        return !replay->errors.empty();
    }, 5s));
    EXPECT_EQ(replay->bodies, (std::vector<std::string>{"ok", "re:hello", "re:again"}));
    ASSERT_EQ(arrivals.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_GE(arrivals[i] + 5, std::max<int64_t>(times[i], 50)) << i;
        EXPECT_LE(arrivals[i], std::max<int64_t>(times[i], 50) + 150) << i;
    }
    EXPECT_EQ(replay->getConnection(), nullptr);
    replay.reset();
    pump([] { return false; }, 20ms);
    g_lua.runBuffer("collectgarbage()", "=test");
    EXPECT_EQ(dvtest::readFile(dir / "records" / "replay.rec").find('>'), std::string::npos);
}
