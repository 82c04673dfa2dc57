// The game connection against servers that misuse it: a world name that would
// put other bytes into the stream is refused before anything connects; output
// a server does not read ends the connection past its bound, and closing at
// once does not wait for it.
#include <gtest/gtest.h>

#include "hostile.h"
#include "net/outputmessage.h"
#include "netfixture.h"
#include "testclasses.h"

using namespace std::chrono_literals;

namespace {

class GameConnection : public testing::Test
{
protected:
    void TearDown() override { standInGameInfo().reset(); }
};

// A refused name ends the connect with one error and no connection: a
// protocol with a sound name connecting after it is the server's first.
TEST_F(GameConnection, AWorldNameThatWouldBreakTheLineIsRefusedBeforeConnecting)
{
    struct Row
    {
        const char* name;
        std::string world;
        std::string reason;
    };
    const std::string breaks = "invalid world name: holds a line feed or a zero byte";
    const Row rows[] = {
        {"LF", "Peer\nworld", breaks},
        {"CR LF", "Peer\r\nworld", breaks},
        {"LF at the end", "Peer\n", breaks},
        {"NUL", std::string("Peer\0world", 10), breaks},
        {"1 MiB", std::string(1 << 20, 'w'), "invalid world name: 1048576 bytes"},
    };
    ClientVersion version(1300);
    auto server = std::make_shared<TestServer>();
    server->listen(0, false);
    server->acceptAgainUpTo = 1000;
    server->acceptNext();
    LogicLoop loop;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        LogLines log;
        const size_t before = server->accepted.size();
        standInGameInfo().setWorldName(row.world);
        auto refused = std::make_shared<TestProtocol>();
        refused->connect("127.0.0.1", server->localPort());
        ASSERT_TRUE(loop.runUntil([&] { return !refused->errors.empty(); }, 10s));
        EXPECT_EQ(refused->errors.size(), 1u);
        EXPECT_EQ(refused->errors[0].message(), row.reason);
        EXPECT_EQ(refused->connects, 0);
        EXPECT_FALSE(refused->isConnected() || refused->isConnecting());
        EXPECT_EQ(log.count(row.reason), 1);

        standInGameInfo().setWorldName("Peer world");
        auto sound = std::make_shared<TestProtocol>();
        sound->connect("127.0.0.1", server->localPort());
        ASSERT_TRUE(loop.runUntil([&] { return sound->connects == 1 && server->accepted.size() > before; }, 10s));
        EXPECT_EQ(server->accepted.size(), before + 1) << "only the sound name reached the server";
        EXPECT_TRUE(sound->errors.empty());
        sound->disconnect();
    }
    server->acceptAgainUpTo = 0;
    server->close();
    loop.runUntil([] { return false; }, 100ms);
}

// Messages of 60,000 bytes, sent from the logic loop until `done` or
// `limit` bytes; the bytes sent.
size_t sendUntil(LogicLoop& loop, TestProtocol& protocol, size_t limit, const std::function<bool()>& done)
{
    const std::string body(60000, 'o');
    size_t sent = 0;
    loop.runUntil([&] {
        for (int i = 0; i < 16 && sent < limit && !done(); ++i) {
            auto message = std::make_shared<OutputMessage>();
            message->addBytes(body);
            protocol.send(message);
            sent += body.size();
        }
        return sent >= limit || done();
    }, 30s);
    return sent;
}

// A protocol connected to a server that never reads.
class DeafServer : public GameConnection
{
protected:
    void connect()
    {
        protocol->connect("127.0.0.1", peer.port());
        ASSERT_TRUE(loop.runUntil([&] { return protocol->connects == 1; }, 10s));
        ASSERT_TRUE(peer.waitFor("deaf", 10s));
    }
    ClientVersion version{1100};
    HostilePeer peer{"game:deaf", {"30"}};
    LogicLoop loop;
    std::shared_ptr<TestProtocol> protocol = std::make_shared<TestProtocol>();
};

TEST_F(DeafServer, OutputAServerDoesNotReadEndsTheConnectionPastItsBound)
{
    ASSERT_NO_FATAL_FAILURE(connect());
    const auto start = std::chrono::steady_clock::now();
    const size_t sent = sendUntil(loop, *protocol, size_t(96) << 20, [&] { return !protocol->errors.empty(); });
    ASSERT_EQ(protocol->errors.size(), 1u) << sent << " bytes sent without an error";
    EXPECT_NE(protocol->errors[0].message().find("not taken by the peer: it does not read"), std::string::npos)
        << protocol->errors[0].message();
    // The bound and what the kernel holds; far from the write's time-out.
    EXPECT_GT(sent, Connection::MaxUnsentBytes);
    EXPECT_LT(sent, Connection::MaxUnsentBytes + (size_t(16) << 20));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 20s);
    EXPECT_LT(loop.addedBytes(), MemoryBound);
    EXPECT_FALSE(protocol->isConnected());
}

// A write the peer's full window holds back does not hold the socket: it is
// closed when the protocol is, and a connection that reads still gets what
// was written just before.
TEST_F(DeafServer, ClosingAtOnceDropsOutputAServerDoesNotRead)
{
    ASSERT_NO_FATAL_FAILURE(connect());
    const ConnectionPtr connection = protocol->getConnection();
    // More than the window and both kernel buffers take, below the bound.
    sendUntil(loop, *protocol, size_t(12) << 20, [] { return false; });
    loop.runUntil([] { return false; }, 50ms);
    ASSERT_TRUE(connection->socket().is_open());
    protocol->disconnectNow();
    EXPECT_FALSE(connection->socket().is_open());
    EXPECT_FALSE(protocol->isConnected());
    loop.runUntil([] { return false; }, 50ms);
    EXPECT_TRUE(protocol->errors.empty());

    // What a reading server is sent just before still reaches it.
    auto server = std::make_shared<TestServer>();
    server->listen(0, false);
    server->acceptNext();
    auto reading = std::make_shared<TestProtocol>();
    reading->connect("127.0.0.1", server->localPort());
    ASSERT_TRUE(loop.runUntil([&] { return reading->connects == 1 && server->accepted.size() == 1; }, 10s));
    auto logout = std::make_shared<OutputMessage>();
    logout->addU8(0x14);
    reading->send(logout);
    reading->disconnectNow();
    std::string got;
    bool ended = false;
    const ConnectionPtr accepted = server->accepted[0].connection;
    accepted->setErrorCallback([&](const std::error_code&) { ended = true; });
    accepted->read(3, [&](const uint8_t* bytes, uint16_t size) { got.assign(bytes, bytes + size); });
    ASSERT_TRUE(loop.runUntil([&] { return !got.empty() || ended; }, 10s));
    EXPECT_EQ(got, std::string("\x01\x00\x14", 3));
    server->close();
}

} // namespace
