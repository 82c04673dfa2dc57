// The game connection against servers that misuse it: a world name that would
// put other bytes into the stream is refused before anything connects.
#include <gtest/gtest.h>

#include "hostile.h"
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

} // namespace
