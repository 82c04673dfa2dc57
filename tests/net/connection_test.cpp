// Connections and the script server on loopback: batching per poll, writes
// before the connect, the accepted peer's address, the listening address as
// /proc/net/tcp shows it, and the server's close.
#include <gtest/gtest.h>

#include <fstream>

#include <asio/error.hpp>

#include "netfixture.h"
#include "netpeer.h"
#include "net/connection.h"
#include "net/outputmessage.h"
#include "net/server.h"
#include "support/command.h"
#include "testclasses.h"

namespace {

std::shared_ptr<TestServer> listening(bool allInterfaces = false)
{
    auto server = std::make_shared<TestServer>();
    server->listen(0, allInterfaces);
    return server;
}

// The local address of the listening socket on the port, as /proc/net/tcp
// writes it ("0100007F" for 127.0.0.1), or empty.
std::string listeningAddress(uint16_t port)
{
    std::ifstream table("/proc/net/tcp");
    std::string line;
    char portHex[8];
    std::snprintf(portHex, sizeof(portHex), "%04X", port);
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state;
        fields >> slot >> local >> remote >> state;
        if (state == "0A" && local.size() == 13 && local.substr(9) == portHex)
            return local.substr(0, 8);
    }
    return {};
}

} // namespace

TEST(Connection, WritesOfOnePassLeaveInOneSocketWrite)
{
    Peer peer(R"([{"kind":"collect"}])");
    auto connection = std::make_shared<Connection>();
    bool connected = false;
    connection->write(reinterpret_cast<const uint8_t*>("early"), 5); // before the connect: dropped
    connection->connect("127.0.0.1", peer.port(), [&] { connected = true; });
    ASSERT_TRUE(pump([&] { return connected; }));
    EXPECT_TRUE(connection->isConnected());
    EXPECT_FALSE(connection->isConnecting());

    const uint64_t before = Connection::writeCount();
    connection->write(reinterpret_cast<const uint8_t*>("one,"), 4);
    connection->write(reinterpret_cast<const uint8_t*>("two"), 3);
    EXPECT_EQ(Connection::writeCount(), before); // nothing leaves before the next poll
    Connection::poll();
    EXPECT_EQ(Connection::writeCount(), before + 1);
    connection->write(reinterpret_cast<const uint8_t*>(",three"), 6);
    connection->close(); // still sent
    EXPECT_EQ(Connection::writeCount(), before + 2);
    EXPECT_EQ(peer.waitLine(0, "DATA"), "0 DATA " "6f6e652c74776f2c7468726565"); // "one,two,three"
}

TEST(Server, AcceptsOnePeerPerAcceptNextAndReportsItsAddress)
{
    auto server = listening();
    EXPECT_TRUE(server->isOpen());
    server->acceptNext();
    auto first = std::make_shared<Connection>();
    auto second = std::make_shared<Connection>();
    int connected = 0;
    first->connect("127.0.0.1", server->localPort(), [&] { ++connected; });
    second->connect("127.0.0.1", server->localPort(), [&] { ++connected; });
    ASSERT_TRUE(pump([&] { return connected == 2 && server->accepted.size() == 1; }));
    pump([] { return false; }, std::chrono::milliseconds(50));
    ASSERT_EQ(server->accepted.size(), 1u); // the second waits in the backlog
    const TestServer::Accepted accepted = server->accepted[0];
    EXPECT_FALSE(accepted.error);
    EXPECT_TRUE(accepted.connected);
    EXPECT_FALSE(accepted.connecting);
    EXPECT_EQ(accepted.connection->getIp(), 0x0100007F); // 127.0.0.1, octets in memory order
    server->acceptNext();
    ASSERT_TRUE(pump([&] { return server->accepted.size() == 2; }));

    // An accepted connection carries a protocol like an outgoing one.
    ClientVersion client(1100);
    auto inbound = std::make_shared<TestProtocol>();
    inbound->enableChecksum();
    inbound->setConnection(accepted.connection);
    inbound->recv();
    auto outbound = std::make_shared<TestProtocol>();
    outbound->enableChecksum();
    outbound->setConnection(first);
    auto message = std::make_shared<OutputMessage>();
    message->addString("hello");
    outbound->send(message);
    ASSERT_TRUE(pump([&] { return inbound->bodies.size() == 1; }));
    EXPECT_EQ(inbound->bodies[0], std::string("\x05\x00hello", 7));

    // A connection without a remote end reports 0 and logs.
    LogLines log;
    auto idle = std::make_shared<Connection>();
    EXPECT_EQ(idle->getIp(), 0);
    EXPECT_EQ(log.count("Getting remote ip"), 1);
}

TEST(Server, ListensOnLoopbackUnlessAllInterfacesAreAsked)
{
    auto local = listening();
    EXPECT_EQ(listeningAddress(local->localPort()), "0100007F");
    LogLines log;
    auto everywhere = listening(true);
    EXPECT_EQ(listeningAddress(everywhere->localPort()), "00000000");
    EXPECT_EQ(log.count("all interfaces"), 1);
}

TEST(Server, ABoundPortGivesNothingAndNamesBind)
{
    auto taken = listening();
    LogLines log;
    EXPECT_EQ(Server::create(taken->localPort()), nullptr);
    EXPECT_EQ(log.count("Failed to initialize server: bind"), 1) << log.text();

    // A port past 65535 wraps to its low 16 bits.
    const uint16_t port = taken->localPort();
    taken->close();
    auto wrapped = Server::create(65536 + port);
    ASSERT_NE(wrapped, nullptr);
    EXPECT_EQ(wrapped->localPort(), port);
}

TEST(Server, CloseAbortsThePendingAcceptAndASecondCloseThrows)
{
    auto server = listening();
    server->acceptNext();
    server->close();
    EXPECT_FALSE(server->isOpen());
    ASSERT_TRUE(pump([&] { return server->accepted.size() == 1; }));
    EXPECT_EQ(server->accepted[0].error, std::error_code(asio::error::operation_aborted));
    EXPECT_FALSE(server->accepted[0].connected);
    EXPECT_TRUE(server->accepted[0].connecting);
    try {
        server->close();
        ADD_FAILURE() << "a second close must throw";
    } catch (const std::system_error& e) {
        EXPECT_EQ(std::string(e.what()).rfind("cancel", 0), 0u) << e.what();
    }
    EXPECT_FALSE(server->isOpen());
    server->acceptNext(); // on a closed server: completes with an error
    ASSERT_TRUE(pump([&] { return server->accepted.size() == 2; }));
    EXPECT_EQ(server->accepted[1].error, std::error_code(asio::error::bad_descriptor));
}

TEST(Connection, CloseWaitsForTheWritesStillOut)
{
    Peer peer(R"([{"kind":"collect","digest":true}])");
    auto connection = std::make_shared<Connection>();
    bool connected = false;
    connection->connect("127.0.0.1", peer.port(), [&] { connected = true; });
    ASSERT_TRUE(pump([&] { return connected; }));
    // More than the socket takes at once: the first batch is still out when
    // the second is written and the connection closed.
    std::string first(8 << 20, 'a'), second(1 << 20, 'b');
    connection->write(reinterpret_cast<const uint8_t*>(first.data()), first.size());
    Connection::poll();
    connection->write(reinterpret_cast<const uint8_t*>(second.data()), second.size());
    connection->close();
    EXPECT_FALSE(connection->isConnected());
    const std::string expected = dvtest::sh("/usr/bin/python3 -c 'import hashlib,sys; "
                                            "sys.stdout.write(hashlib.sha256(b\"a\" * (8 << 20) + b\"b\" * (1 << 20)).hexdigest())'");
    EXPECT_EQ(peer.waitLine(0, "SIZE", std::chrono::seconds(60)),
              "0 SIZE " + std::to_string(first.size() + second.size()) + " " + expected);
}
