// A relay proxy that floods its session with game messages as fast as the
// client reads them: the relay is read only as fast as the logic thread
// handles what it brought, so memory stays bounded, the loop keeps its beat,
// every message arrives, and quitting while the relay waits does not hang.
#include <gtest/gtest.h>

#include <thread>

#include "hostile.h"
#include "net/proxymanager.h"
#include "netfixture.h"
#include "testclasses.h"

using namespace std::chrono_literals;

namespace {

// What the relay may add while nobody handles its messages: nothing is freed
// then, so no quarantine counts, only the relay's bounded backlog (about
// 1.5 MiB under AddressSanitizer) and the socket's buffers. Read without a
// bound the same 3 s add some 200 MiB.
constexpr int64_t WaitingBound = int64_t(32) << 20;

class HostileRelay : public testing::Test
{
protected:
    void SetUp() override
    {
        proxySettings() = ProxySettings{};
        g_proxy.init();
    }
    void TearDown() override { g_proxy.terminate(); }
};

TEST_F(HostileRelay, AFloodIsReadOnlyAsFastAsTheLogicThreadHandlesIt)
{
    struct Case
    {
        const char* name;
        const char* seconds; // of the flood
        bool drained; // the logic loop runs until the relay ends the session
        size_t undelivered; // the relay's bound
    };
    const Case cases[] = {
        {"handled as it arrives", "4", true, 1024},
        // Stops and goes on reading thousands of times.
        {"handled through a small bound", "4", true, 16},
        {"left unhandled, then quit", "20", false, 1024},
    };
    ClientVersion version(1100);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        proxySettings().maxUndeliveredPackets = c.undelivered;
        HostilePeer peer("relay:flood", {c.seconds});
        g_proxy.addProxy("127.0.0.1", peer.port(), 0);
        LogicLoop loop;
        auto protocol = std::make_shared<TestProtocol>();
        protocol->keepBodies = false;
        protocol->connect("proxy", 7171);
        if (c.drained) {
            ASSERT_TRUE(loop.runUntil([&] { return !protocol->errors.empty(); }, 60s));
            EXPECT_EQ(protocol->errors[0], proxyEndOfFile()); // the relay's end of the session
            ASSERT_TRUE(peer.waitFor("packets", 10s));
            const std::string out = peer.output();
            const size_t sent = std::stoul(out.substr(out.find("packets ") + 8));
            EXPECT_GT(sent, 1000u);
            EXPECT_EQ(protocol->received, sent); // nothing dropped
            EXPECT_LT(loop.longestStall(), 1500ms);
            EXPECT_LT(loop.addedBytes(), MemoryBound);
        } else {
            ASSERT_TRUE(loop.runUntil([&] { return protocol->received > 0; }, 20s));
            // Nobody handles the messages now: the relay must wait for us.
            const int64_t before = dvtest::residentBytes();
            int64_t peak = before;
            for (int i = 0; i < 30; ++i) {
                std::this_thread::sleep_for(100ms);
                peak = std::max(peak, dvtest::residentBytes());
            }
            EXPECT_LT(peak - before, WaitingBound);
            const auto start = std::chrono::steady_clock::now();
            g_proxy.terminate();
            EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
            EXPECT_TRUE(peer.waitFor("client left", 10s)) << peer.output();
            g_proxy.init();
        }
        protocol->disconnect();
        g_proxy.removeProxy("127.0.0.1", peer.port());
        loop.runUntil([] { return false; }, 50ms);
    }
}

} // namespace
