// The script server while the process has no descriptor left and peers keep
// connecting: every failed accept reaches onAccept with the system's error,
// a script that accepts again from onAccept does not make the loop spin, and
// accepting works again once descriptors are free.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "hostile.h"
#include "net/connection.h"
#include "testclasses.h"

using namespace std::chrono_literals;

namespace {

// Takes every free descriptor until released.
class Exhausted
{
public:
    Exhausted()
    {
        for (int i = 0; i < 1 << 20; ++i) {
            const int fd = fcntl(0, F_DUPFD_CLOEXEC, 0);
            if (fd < 0)
                break;
            m_fds.push_back(fd);
        }
    }
    ~Exhausted() { release(); }
    void release()
    {
        for (const int fd : m_fds)
            close(fd);
        m_fds.clear();
    }
    size_t count() const { return m_fds.size(); }

private:
    std::vector<int> m_fds;
};

TEST(HostileServer, AcceptErrorsReachOnAcceptAndBackOff)
{
    auto server = std::make_shared<TestServer>();
    server->listen(0, false);
    HostilePeer peers("connect:hold", {std::to_string(server->localPort()), "5", "20"});
    ASSERT_TRUE(peers.waitFor("connected 5", 10s)) << peers.output();
    LogicLoop loop;
    // One accept first, so that the sanitizers have checked these types
    // before they have no descriptor for it.
    server->acceptNext();
    ASSERT_TRUE(loop.runUntil([&] { return server->accepted.size() == 1; }, 5s));
    ASSERT_FALSE(server->accepted[0].error);
    server->accepted.clear();
    auto cancelled = std::make_shared<TestServer>(); // and the path of a failed accept
    cancelled->listen(0, false);
    cancelled->acceptNext();
    cancelled->close();
    ASSERT_TRUE(loop.runUntil([&] { return cancelled->accepted.size() == 1; }, 5s));
    server->acceptAgainUpTo = 1000;
    {
        Exhausted exhausted;
        ASSERT_GT(exhausted.count(), 0u);
        server->acceptNext();
        loop.runUntil([] { return false; }, 2s);
        const size_t failures = server->accepted.size();
        exhausted.release();
        ASSERT_GE(failures, 1u);
        EXPECT_LT(failures, 30u); // backing off, a second at most between tries
        size_t asExpected = 0; // the system's error, no connection
        for (const auto& accepted : server->accepted)
            asExpected += accepted.error.value() == EMFILE && accepted.error.message() == std::strerror(EMFILE) &&
                          !accepted.connected && accepted.connecting;
        EXPECT_EQ(asExpected, failures);
    }
    const size_t before = server->accepted.size();
    ASSERT_TRUE(loop.runUntil([&] { return server->accepted.size() >= before + 1; }, 5s));
    EXPECT_FALSE(server->accepted[before].error);
    EXPECT_TRUE(server->accepted[before].connected);
    server->acceptAgainUpTo = 0;
    EXPECT_LT(loop.longestStall(), 1500ms);
    server->close();
    loop.runUntil([] { return false; }, 100ms);
}

} // namespace
