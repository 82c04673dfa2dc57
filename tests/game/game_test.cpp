// The least Game: versions and features, as the network and asset layers
// read them; and the per-opcode timing records of the dispatcher.
#include <stdexcept>
#include <thread>

#include "gamefixture.h"

#include "base/core/gameinfo.h"
#include "base/core/stats.h"
#include "base/stdext/exception.h"
#include "game/game.h"
#include "net/inputmessage.h"
#include "world/gameconfig.h"

using namespace gametest;

namespace {

// Adds nothing to GameTest; its TearDown ends the run and sets version 0 with no features, so a
// test may leave its versions and features set.
class GameStateTest : public GameTest
{
};

TEST_F(GameStateTest, VersionsAndFeaturesAreTheGameInfo)
{
    // One object behind both names, so what the calls below set through g_game is read back
    // through gameInfo() without any copying step.
    EXPECT_EQ(&gameInfo(), &g_game);
    g_game.setClientVersion(1281);
    g_game.setProtocolVersion(1280);
    g_game.enableFeature(137);
    EXPECT_EQ(gameInfo().getClientVersion(), 1281);
    EXPECT_EQ(gameInfo().getProtocolVersion(), 1280);
    EXPECT_TRUE(gameInfo().getFeature(137));
    // 137 was accepted above and 138 throws, so 137 is the highest feature number; both reading
    // and enabling check the range.
    EXPECT_THROW((void)g_game.getFeature(138), std::out_of_range);
    EXPECT_THROW(g_game.enableFeature(200), std::out_of_range);
    // A new client version clears the features; the same one keeps them.
    g_game.setClientVersion(1281);
    EXPECT_TRUE(g_game.getFeature(137));
    g_game.setClientVersion(1300);
    EXPECT_FALSE(g_game.getFeature(137));
}

TEST_F(GameStateTest, VersionChecks)
{
    struct Row { int version; bool accepted; };
    // Zero is accepted as "no version", 1 and 739 lie in the refused gap, and 740 is the lowest
    // real version.
    const Row rows[] = {{0, true}, {739, false}, {740, true}, {1405, true}, {1, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.version);
        if (row.accepted) {
            EXPECT_NO_THROW(g_game.setClientVersion(uint16_t(row.version)));
            EXPECT_NO_THROW(g_game.setProtocolVersion(uint16_t(row.version)));
            EXPECT_EQ(g_game.getClientVersion(), row.version);
        } else {
            // A refused version must leave the old one in place: for 739 that is the 0 of the
            // first row, for 1 the 1405 of the row before.
            const uint16_t before = g_game.getClientVersion();
            EXPECT_THROW(g_game.setClientVersion(uint16_t(row.version)), stdext::exception);
            EXPECT_THROW(g_game.setProtocolVersion(uint16_t(row.version)), stdext::exception);
            EXPECT_EQ(g_game.getClientVersion(), before);
        }
    }
    // The setter takes 0, so loginWorld has to make its own check that a protocol version is set.
    g_game.setProtocolVersion(0);
    EXPECT_THROW(g_game.loginWorld("a", "b", "w", "127.0.0.1", 1, "c", "", ""), stdext::exception)
        << "no login without a protocol version";
}

TEST_F(GameStateTest, SpriteSizeAndHighestFloorFromTheConfiguration)
{
    // GameTest::TearDown does not touch g_gameConfig, so the old values are kept here and put back
    // at the end. The checks between are EXPECTs, which go on after a failure and still reach the
    // restore.
    const uint8_t size = g_gameConfig.getSpriteSize();
    const uint8_t maxZ = g_gameConfig.getMapMaxZ();
    g_gameConfig.setSpriteSize(64);
    g_gameConfig.setMapMaxZ(13);
    EXPECT_EQ(gameInfo().getSpriteSize(), 64);
    EXPECT_EQ(gameInfo().getMaxZ(), 13);
    g_gameConfig.setSpriteSize(size);
    g_gameConfig.setMapMaxZ(maxZ);
}

TEST_F(GameStateTest, CreatureNamesWithFeature22)
{
    struct Row { const char* name; bool feature; const char* formatted; };
    // A letter at the start or after a space is raised; one after a hyphen is not ("Dwarf-guard").
    // Capitals and repeated spaces stay as they are.
    const Row rows[] = {
        {"john doe", false, "john doe"}, {"john doe", true, "John Doe"}, {"", true, ""},
        {" old  rat", true, " Old  Rat"}, {"x", true, "X"}, {"ALREADY Up", true, "ALREADY Up"},
        {"dwarf-guard 2", true, "Dwarf-guard 2"},
    };
    for (const Row& row : rows) {
        setGame(1100, row.feature ? std::vector<int>{22} : std::vector<int>{});
        EXPECT_EQ(g_game.formatCreatureName(row.name), row.formatted) << row.name << " " << row.feature;
    }
}

TEST_F(GameStateTest, ProtobufFromProtocol1281WithoutFeature100)
{
    struct Row { uint16_t protocol; bool feature100; bool protobuf; };
    // Both conditions are needed: 1280 is one too low, and 1281 with feature 100 falls back to
    // false.
    const Row rows[] = {{1280, false, false}, {1281, false, true}, {1281, true, false}, {1410, false, true}, {0, false, false}};
    for (const Row& row : rows) {
        setGame(row.protocol, row.feature100 ? std::vector<int>{100} : std::vector<int>{});
        EXPECT_EQ(g_game.isUsingProtobuf(), row.protobuf) << row.protocol << " " << row.feature100;
    }
}

TEST_F(GameStateTest, OperatingSystemOfTheLogin)
{
    // Holds only while no custom value is set. TearDown does not reset it, so the test itself ends
    // with setCustomOs(0), which brings 10 back.
    EXPECT_EQ(g_game.getOs(), 10);
    g_game.setCustomOs(21);
    EXPECT_EQ(g_game.getOs(), 21);
    g_game.setCustomOs(0);
    EXPECT_EQ(g_game.getOs(), 10);
}

TEST_F(GameStateTest, EveryDispatchedOpcodeIsTimed)
{
    setGame(1100, {});
    g_stats.clear(6);
    auto protocol = std::make_shared<TestProtocolGame>();
    bool fail = false;
    // Captures `fail` by reference, so changing the flag later changes what this same hook does.
    protocol->unbuilt = [&](uint8_t, const Protocol::InputMessagePtr& message) {
        // Long enough to leave a non-zero time.
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
        if (fail)
            message->getU32();
        return true;
    };
    auto parse = [&](std::string_view body) {
        // The read position is moved back by the body's length, three for a three-byte body, so
        // that parsing starts at its first byte.
        auto message = std::make_shared<InputMessage>();
        message->setBuffer(body);
        message->setReadPos(message->getReadPos() - uint32_t(body.size()));
        protocol->parseMessage(message);
    };
    // The hook reads nothing, so the second 0x2f is taken as the next opcode.
    parse("\x2f\x2f\x9a");
    std::string stats = g_stats.get(6, 100, false);
    EXPECT_NE(stats.find("47 (0x2F)"), std::string::npos) << stats;
    // A failing opcode leaves no record.
    g_stats.clear(6);
    fail = true;
    // This body is the opcode alone, so getU32 finds no bytes and throws; parseMessage has to keep
    // that exception in, as nothing here catches it.
    parse("\x2f");
    stats = g_stats.get(6, 100, false);
    EXPECT_EQ(stats.find("47 (0x2F)"), std::string::npos) << stats;
    pumpOnce();
}

} // namespace
