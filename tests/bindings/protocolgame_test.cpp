// ProtocolGame from scripts: create, and sendExtendedOpcode in a logged-in
// session with our game peer, refused (with its error) until the server's
// extended opcode 0 enables it.
#include <chrono>
#include <fstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "base/core/clock.h"
#include "base/core/dispatcher.h"
#include "bindingtest.h"
#include "game/game.h"
#include "game/opcodetable.h"
#include "game/protocolgame.h"
#include "lua/luabinder.h"
#include "lua/luainterface.h"
#include "net/authcode.h"
#include "net/connection.h"
#include "net/crypt.h"
#include "support/gamepeer.h"
#include "world/gameconfig.h"

using nlohmann::json;

namespace {

constexpr uint16_t Version = 1100;

void pumpOnce()
{
    g_clock.update();
    Connection::poll();
    g_dispatcher.poll();
}

bool pumpUntil(const std::function<bool()>& condition)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        pumpOnce();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace

class ProtocolGameBinding : public BindingTest
{
protected:
    void SetUp() override
    {
        BindingTest::SetUp();
        registerPendingGameClasses();
        for (size_t i = 0; i < m_auth.key.size(); ++i)
            m_auth.key[i] = uint8_t(0x40 + i);
        m_auth.tag = {0x9B, 0x21, 0x6E};
        setAuthSettings(m_auth);
        std::ifstream numbers(dvtest::GamePeer::keyNumbersFile());
        std::string n, e, d, p, q;
        numbers >> n >> e >> d >> p >> q;
        ASSERT_FALSE(q.empty()) << "the RSA test key's numbers are missing";
        g_crypt.rsaSetPublicKey(n, e);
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
    std::string authText() const
    {
        return toHex(m_auth.key.data(), m_auth.key.size()) + ":" + toHex(m_auth.tag.data(), m_auth.tag.size());
    }

    AuthSettings m_auth;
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
    dvtest::GamePeer peer(json::array({session}), authText());
    ASSERT_NE(peer.port(), 0) << peer.output();
    g_game.loginWorld("7", "pw", "Testworld", "127.0.0.1", peer.port(), "Knight", "", "");
    ASSERT_FALSE(peer.waitJson("RECV", 0, std::chrono::seconds(15), pumpOnce).is_null()) << peer.output();
    ASSERT_TRUE(g_game.getProtocolGame());
    g_lua.pushObject(g_game.getProtocolGame());
    g_lua.setGlobal("protocol");

    // Until the message's parser is built, the scripts' opcode hook stands
    // in for it and hands the message to the protocol as the parser would.
    if (!opcodes::choose(0x32).parse) {
        g_lua.bindGlobalFunction("deliverExtendedOpcode", [](uint8_t opcode, const std::string& buffer) {
            g_game.getProtocolGame()->onExtendedOpcodeMessage(opcode, buffer);
        });
        run("protocol.onOpcode = function(self, opcode, msg) if opcode ~= 0x32 then return false end "
            "deliverExtendedOpcode(msg:getU8(), msg:getString()) return true end");
    }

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
