// The demo world's game server against a connection that is not a client:
// a frame it cannot read ends that connection, and the world goes on.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "support/gamepeer.h"
#include "support/support.h"

using namespace dvtest;
using namespace std::chrono_literals;

namespace {

// A TCP connection to 127.0.0.1; -1 when it could not be made.
int connectTo(uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
        return fd;
    if (fd >= 0)
        ::close(fd);
    return -1;
}

// Whether the other side closed within the time: everything it still
// sends is read and dropped.
bool closedWithin(int fd, std::chrono::milliseconds timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    char buffer[256];
    while (std::chrono::steady_clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0)
            continue;
        if (::recv(fd, buffer, sizeof buffer, 0) <= 0)
            return true;
    }
    return false;
}

TEST(DemoPeer, AnUnreadableFrameEndsItsConnection)
{
    const auto peer = GamePeer::demo();
    ASSERT_NE(peer->port(), 0) << peer->output();
    const int fd = connectTo(peer->port());
    ASSERT_GE(fd, 0);
    // Sixteen bytes whose checksum does not match them.
    std::string frame = {char(0x10), char(0x00)};
    frame.append(16, char(0xAB));
    ASSERT_EQ(::send(fd, frame.data(), frame.size(), MSG_NOSIGNAL), ssize_t(frame.size()));
    EXPECT_TRUE(closedWithin(fd, 10s)) << peer->output();
    ::close(fd);
    EXPECT_FALSE(peer->waitLine("CLOSED 0").empty()) << peer->output();
    EXPECT_FALSE(peer->waitLine("ERROR connection 0: ").empty()) << peer->output();
    EXPECT_EQ(peer->output().find("Traceback"), std::string::npos) << peer->output();

    // The next connection is served: it gets its challenge.
    const int next = connectTo(peer->port());
    ASSERT_GE(next, 0);
    pollfd p{next, POLLIN, 0};
    EXPECT_EQ(::poll(&p, 1, 10000), 1) << peer->output();
    ::close(next);
}

} // namespace
