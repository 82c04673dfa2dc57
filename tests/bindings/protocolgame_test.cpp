// ProtocolGame from scripts: create, and sendExtendedOpcode in a logged-in
// session with our game peer, refused (with its error) until the server's
// extended opcode 0 enables it.
#include <chrono>

#include <nlohmann/json.hpp>

#include "bindingtest.h"
#include "game/game.h"
#include "game/protocol/protocolgame.h"
#include "lua/luabinder.h"
#include "lua/luainterface.h"
#include "net/connection.h"
#include "support/gamecredentials.h"
#include "support/gamepeer.h"
#include "world/gameconfig.h"

using nlohmann::json;

namespace {

constexpr uint16_t Version = 1100;

} // namespace

class ProtocolGameBinding : public BindingTest
{
protected:
    void SetUp() override
    {
        BindingTest::SetUp();
        m_auth = dvtest::useTestCredentials();
        ASSERT_FALSE(m_auth.empty()) << "the RSA test key's numbers are missing";
        g_gameConfig.setLastSupportedVersion(Version);
        g_game.setClientVersion(Version);
        g_game.setProtocolVersion(Version);
    }
    void TearDown() override
    {
        g_game.processDisconnect();
        pumpOnce();
        g_game.setClientVersion(0);
        g_game.setProtocolVersion(0);
        Connection::terminate();
        BindingTest::TearDown();
    }

    std::string m_auth; // the peer's --auth text
};

TEST_F(ProtocolGameBinding, CreateMakesAnUnconnectedGameProtocol)
{
    run("a = ProtocolGame.create() b = ProtocolGame.create()");
    EXPECT_EQ(eval("a ~= b and a:getClassName() == 'ProtocolGame' and a:isConnected() == false"), "true");
    const size_t mark = logged().size();
    run("a:sendExtendedOpcode(1, 'x')");
    EXPECT_NE(logged().substr(mark).find("Unable to send extended opcode 1, extended opcodes are not enabled"),
              std::string::npos);
    // A plain Protocol is no game protocol.
    run("ProtocolGame.sendExtendedOpcode(Protocol.create(), 1, 'x')");
    EXPECT_NE(logged().substr(mark).find(luabinder::NIL_OBJECT_WARNING), std::string::npos);
}

TEST_F(ProtocolGameBinding, ExtendedOpcodesLeaveOnlyOnceTheServerEnablesThem)
{
    // After the game starts the peer waits, then enables extended opcodes
    // (its extended opcode 0 with an empty buffer) and prints the next
    // message: anything sent before the enabling would come first.
    const json session = {
        {"client", Version},
        {"features", json::array()},
        {"steps", json::array({json{{"login", json::object()}},
                               json{{"send", {{"message", "login_answer"}, {"playerId", 268435557}}}},
                               json{{"send", {{"message", "enter_game"}}}},
                               json{{"expect", 1}},
                               json{{"wait", 300}},
                               json{{"send", "32000000"}},
                               json{{"expect", 1}}})}};
    dvtest::GamePeer peer(json::array({session}), m_auth);
    ASSERT_NE(peer.port(), 0) << peer.output();
    g_game.loginWorld("7", "pw", "Testworld", "127.0.0.1", peer.port(), "Knight", "", "");
    ASSERT_FALSE(peer.waitJson("RECV", 0, std::chrono::seconds(15), pumpOnce).is_null()) << peer.output();
    ASSERT_TRUE(g_game.getProtocolGame());
    setGlobal("protocol", g_game.getProtocolGame());

    const size_t mark = logged().size();
    run("protocol:sendExtendedOpcode(7, 'early')");
    EXPECT_NE(logged().substr(mark).find("Unable to send extended opcode 7, extended opcodes are not enabled"),
              std::string::npos);

    ASSERT_TRUE(pumpUntil([] { return g_game.getProtocolGame()->isExtendedOpcodesEnabled(); })) << peer.output();
    run("protocol:sendExtendedOpcode(300, 'abc')"); // the opcode keeps its low byte
    const json sent = peer.waitJson("RECV", 1, std::chrono::seconds(15), pumpOnce);
    ASSERT_FALSE(sent.is_null()) << peer.output();
    EXPECT_NE(peer.waitLine("RECV sendExtendedOpcode", 0, std::chrono::seconds(1), pumpOnce), "") << peer.output();
    EXPECT_EQ(sent.value("opcode", -1), 44) << sent.dump();
    EXPECT_EQ(sent.value("data", ""), "abc") << sent.dump();
}
