// A game server that floods the connection with frames as fast as the client
// reads them: the logic loop keeps its beat (each poll handles a bounded part
// of what arrived), memory stays flat and every frame arrives.
#include <gtest/gtest.h>

#include "hostile.h"
#include "netfixture.h"
#include "testclasses.h"

using namespace std::chrono_literals;

namespace {

TEST(HostileConnection, AFloodOfFramesKeepsTheLogicLoopBeating)
{
    ClientVersion version(1100);
    HostilePeer peer("game:flood", {"4"});
    LogicLoop loop;
    auto protocol = std::make_shared<TestProtocol>();
    protocol->keepBodies = false;
    protocol->connect("127.0.0.1", peer.port());
    ASSERT_TRUE(loop.runUntil([&] { return !protocol->errors.empty(); }, 60s));
    ASSERT_TRUE(peer.waitFor("frames", 10s));
    const std::string out = peer.output();
    const size_t sent = std::stoul(out.substr(out.find("frames ") + 7));
    EXPECT_EQ(protocol->received, sent);
    EXPECT_GT(sent, 1000u);
    EXPECT_LT(loop.longestStall(), 1500ms);
    EXPECT_LT(loop.addedBytes(), MemoryBound);
    protocol->disconnect();
}

} // namespace
