// The login message on a real connection, decoded by our game peer: every
// field, the RSA block, its padding and the authentication trailer, and the
// XTEA key and sequence numbers of the message after it.
#include <set>

#include "gamefixture.h"

#include "game/game.h"
#include "lua/luainterface.h"
#include "net/authcode.h"
#include "net/outputmessage.h"
#include "net/packetrecorder.h"
#include "support/support.h"

using namespace gametest;
using nlohmann::json;

namespace {

// The scripted challenge, the direct sendLoginPacket call and checkLogin share these two values,
// so the peer must echo them exactly. 0xB7 has its top bit set: it has to come back as 183, and a
// sign-extended byte would show as -73.
constexpr uint32_t ChallengeTimestamp = 0x5F3A1C20;
constexpr uint8_t ChallengeRandom = 0xB7;
// Must stay all digits: rows without features 2 and 69 send the account as a number, and
// checkLogin still compares the result with this text.
const std::string Account = "4711";
const std::string Password = "pw-Secret9";
const std::string Character = "Knight Rho";
const std::string Token = "123456";
const std::string LoginKey = "lk-Secret7";

// The helpers act on the protocol g_game holds at that moment, so sendBytes and setLuaField need a
// loginWorld call before them.
class LoginPacketTest : public GameTest
{
protected:
    // Logs in with g_game; with feature 3 the test sends the login itself,
    // as the challenge's parser would.
    void login(const dvtest::GamePeer& peer)
    {
        g_game.loginWorld(Account, Password, "Testworld", "127.0.0.1", peer.port(), Character, Token, LoginKey);
        if (g_game.getFeature(3)) {
            const auto protocol = g_game.getProtocolGame();
            // A failed ASSERT here leaves only this helper; the calling test goes on and stops at
            // its own wait for the LOGIN line.
            ASSERT_TRUE(pumpUntil([&] { return protocol->getLocalPlayer() != nullptr; })) << peer.output();
            protocol->sendLoginPacket(ChallengeTimestamp, ChallengeRandom);
        }
    }
    // The bytes go out with no length prefix. A literal argument ends at its first zero byte, so
    // such a message can't contain one.
    static void sendBytes(const std::string& bytes)
    {
        auto message = std::make_shared<OutputMessage>();
        message->addBytes(bytes);
        g_game.getProtocolGame()->send(message);
    }
    // Publishes the current protocol as a Lua global so that the code can override its methods.
    // Call it after loginWorld and before the next pump, so that the override is there when the
    // login is built.
    static void setLuaField(const std::string& code)
    {
        g_lua.pushObject(g_game.getProtocolGame());
        g_lua.setGlobal("protocol");
        g_lua.runBuffer(code, "=test");
    }
};

// Every session offers the challenge, even without feature 3; checkLogin then expects the login to
// carry none. The second step has the peer read one message after the login.
json session(int client, const std::vector<int>& features)
{
    return {{"client", client},
            {"features", features},
            {"steps", json::array({{{"login", {{"challenge", {ChallengeTimestamp, ChallengeRandom}}}}}, {{"expect", 1}}})}};
}

// What the peer must have read, from the layout of the login message.
void checkLogin(const json& got, int client, const std::set<int>& f)
{
    SCOPED_TRACE(got.dump());
    // Most checks below read a field with a default that no correct login would give, such as -1
    // or "none", so a missing field fails where it is required and passes where it must be absent.
    auto has = [&](int n) { return f.count(n) > 0; };
    EXPECT_EQ(got.value("os", -1), 10);
    EXPECT_EQ(got.value("protocol", -1), client);
    EXPECT_EQ(got.contains("clientVersion"), has(64));
    if (has(64)) {
        EXPECT_EQ(got["clientVersion"], client);
    }
    EXPECT_EQ(got.value("clientVersionText", std::string("none")), client >= 1281 ? std::to_string(client) : "none");
    EXPECT_EQ(got.contains("assetHash"), client >= 1334);
    // From 1334 the asset hash takes the place of the revision: with feature 65, client 1333 sends
    // contentRevision and client 1334 only assetHash.
    EXPECT_EQ(got.contains("contentRevision"), client < 1334 && has(65));
    EXPECT_EQ(got.contains("pending"), has(62));
    EXPECT_EQ(got.value("rsa", std::string("none")), has(63) ? "ok" : "none");
    EXPECT_EQ(got.contains("xteaKey"), has(63));
    EXPECT_EQ(got.value("zero", -1), 0);
    EXPECT_EQ(got.value("characterName", std::string()), Character);
    // The login key replaces account and password, so neither may appear beside it. The token is
    // checked only in the other branch; no row combines 69 with 67.
    if (has(69)) {
        EXPECT_EQ(got.value("loginKey", std::string()), LoginKey);
        EXPECT_FALSE(got.contains("account") || got.contains("password"));
    } else {
        EXPECT_EQ(got.value("account", std::string()), Account);
        EXPECT_EQ(got.value("password", std::string()), Password);
        EXPECT_EQ(got.value("authenticatorToken", std::string("none")), has(67) ? Token : "none");
    }
    EXPECT_EQ(got.value("challengeTimestamp", 0u), has(3) ? ChallengeTimestamp : 0u);
    EXPECT_EQ(got.value("challengeRandom", 0), has(3) ? ChallengeRandom : 0);
    EXPECT_FALSE(got.contains("extendedData"));
    EXPECT_EQ(got.value("padding", std::string()), "ok");
    EXPECT_EQ(got.value("trailer", std::string()), "ok");
    EXPECT_EQ(got.value("world", std::string("none")), client >= 1200 ? "Testworld" : "none");
    // From 1200 the connection is sequenced before the login goes out.
    EXPECT_EQ(got.value("sequence", -1), client >= 1200 ? 0 : -1);
    // Checksums belong to connections below 1200. The clients in the table start at 1280, so even
    // rows with feature 1 must show "none".
    EXPECT_EQ(got.value("checksum", std::string("none")), client < 1200 && has(1) ? "ok" : "none");
}

TEST_F(LoginPacketTest, EveryFieldByVersionAndFeature)
{
    // 1280/1281 and 1333/1334 sit on either side of the limits where checkLogin expects
    // clientVersionText and assetHash to begin.
    const int clients[] = {1280, 1281, 1333, 1334, 1405};
    // Single features show the effect of each alone; the last three rows combine them, so a field
    // written in the wrong order shifts those after it.
    const std::vector<std::vector<int>> featureRows = {
        {}, {1}, {2}, {3}, {62}, {63}, {64}, {65}, {67}, {69}, {90},
        {1, 2, 3, 62, 63, 64, 65, 67, 90}, {2, 63, 69, 90}, {1, 3, 63, 65, 69}};
    json sessions = json::array();
    // Same nesting as the loop below, because index ties a login to its session: client 1281 with
    // {1} is 14 + 1 = 15.
    for (const int client : clients)
        for (const auto& features : featureRows)
            sessions.push_back(session(client, features));
    dvtest::GamePeer peer(sessions, authText());
    ASSERT_NE(peer.port(), 0) << peer.output();

    int index = 0;
    for (const int client : clients)
        for (const auto& features : featureRows) {
            SCOPED_TRACE("client " + std::to_string(client) + ", features " + json(features).dump());
            // Comes before login, which asks g_game for feature 3 to decide who sends the packet.
            setGame(uint16_t(client), features);
            login(peer);
            // pumpOnce keeps the client running during the wait; without it the login would not
            // progress.
            const json got = peer.waitJson("LOGIN ", index, std::chrono::seconds(15), pumpOnce);
            ASSERT_TRUE(got.is_object()) << peer.output();
            const std::set<int> f(features.begin(), features.end());
            checkLogin(got, client, f);
            // The next message: XTEA under the key the peer found, the next sequence number.
            sendBytes("\x99\xAA\xBB");
            const json next = peer.waitJson("RECV ", index, std::chrono::seconds(15), pumpOnce);
            ASSERT_TRUE(next.is_object()) << peer.output();
            EXPECT_EQ(next.value("hex", std::string()), "99aabb");
            const bool sequenced = client >= 1200 || f.count(90);
            // From 1200 the login used number 0, so this message has 1. Below that, feature 90
            // alone starts counting after the login, which gives 0.
            EXPECT_EQ(next.value("sequence", -1), sequenced ? (client >= 1200 ? 1 : 0) : -1);
            g_game.processDisconnect();
            // Waiting for the close keeps sessions from overlapping, so the next connection gets
            // the next index.
            EXPECT_FALSE(peer.waitLine("CLOSED " + std::to_string(index), 0, std::chrono::seconds(15), pumpOnce).empty());
            ++index;
        }
    EXPECT_EQ(peer.output().find("ERROR"), std::string::npos) << peer.output();
}

TEST_F(LoginPacketTest, AccountNumberWithoutAccountNames)
{
    // Without features 2 and 69 the account goes as a number; a name that is
    // none goes as 0, while the trailer still covers the name as text.
    const std::vector<std::pair<std::string, std::string>> rows = {{"4711", "4711"}, {"4294967295", "4294967295"},
                                                                   {"knight", "0"}, {"", "0"}};
    json sessions = json::array();
    for (size_t i = 0; i < rows.size(); ++i)
        sessions.push_back({{"client", 1100}, {"features", json::array()}, {"steps", {{{"login", json::object()}}}}});
    dvtest::GamePeer peer(sessions, authText());
    // 4294967295 is the largest 32-bit unsigned value and must survive unchanged. For "knight" the
    // peer reads 0 and checks the trailer against that, while the client computed it over
    // "knight"; the expected "bad" therefore proves that the text was used.
    for (size_t i = 0; i < rows.size(); ++i) {
        setGame(1100, {});
        g_game.loginWorld(rows[i].first, Password, "Testworld", "127.0.0.1", peer.port(), Character, "", "");
        const json got = peer.waitJson("LOGIN ", int(i), std::chrono::seconds(15), pumpOnce);
        ASSERT_TRUE(got.is_object()) << peer.output();
        EXPECT_EQ(got.value("account", std::string()), rows[i].second);
        // The peer's trailer check takes the account from the number it read.
        EXPECT_EQ(got.value("trailer", std::string()), rows[i].first == rows[i].second ? "ok" : "bad");
        g_game.processDisconnect();
    }
}

TEST_F(LoginPacketTest, ExtendedDataOfTheScripts)
{
    // result is Lua source, quotes included, pasted after "return". An empty string and nil must
    // both leave the field out entirely, not send it with zero length.
    struct Row { const char* result; bool sent; };
    const Row rows[] = {{"''", false}, {"'ext-data'", true}, {"nil", false}};
    json sessions = json::array();
    for (size_t i = 0; i < std::size(rows); ++i)
        sessions.push_back({{"client", 1281}, {"features", {2, 63}}, {"steps", {{{"login", json::object()}}}}});
    dvtest::GamePeer peer(sessions, authText());
    for (size_t i = 0; i < std::size(rows); ++i) {
        setGame(1281, {2, 63});
        g_game.loginWorld(Account, Password, "Testworld", "127.0.0.1", peer.port(), Character, "", "");
        setLuaField(std::string("function protocol.getLoginExtendedData(self) return ") + rows[i].result + " end");
        const json got = peer.waitJson("LOGIN ", int(i), std::chrono::seconds(15), pumpOnce);
        ASSERT_TRUE(got.is_object()) << peer.output();
        EXPECT_EQ(got.contains("extendedData"), rows[i].sent) << got.dump();
        if (rows[i].sent) {
            EXPECT_EQ(got["extendedData"], "ext-data");
        }
        // The trailer has to hold with and without the extra field.
        EXPECT_EQ(got.value("trailer", std::string()), "ok");
        g_game.processDisconnect();
    }
}

TEST_F(LoginPacketTest, CredentialsLongerThanTheRsaBlockAreNeverSent)
{
    // 128 bytes of RSA block: the extended data pushes the block past it, so
    // the first bytes (credentials) would go out in the clear.
    dvtest::GamePeer peer(json{{"client", 1281}, {"features", {2, 63}}, {"steps", {{{"login", json::object()}}}}},
                          authText());
    setGame(1281, {2, 63});
    // Capturing starts before the login so that the error logged while pumping is caught.
    LogCapture log;
    g_game.loginWorld(Account, Password, "Testworld", "127.0.0.1", peer.port(), Character, "", "");
    // With this session's credentials the block would be 18 + 6 (account) + 12 (character) + 12
    // (password) + 102 = 150 bytes, over the 128 available.
    setLuaField("function protocol.getLoginExtendedData(self) return string.rep('x', 100) end");
    // The peer must see the connection close without having read a login, and g_game must have let
    // go of the protocol.
    EXPECT_FALSE(peer.waitLine("CLOSED 0", 0, std::chrono::seconds(15), pumpOnce).empty()) << peer.output();
    EXPECT_EQ(peer.output().find("LOGIN"), std::string::npos) << peer.output();
    EXPECT_EQ(g_game.getProtocolGame(), nullptr);
    EXPECT_NE(log.all().find("unable to send the login message: login block of"), std::string::npos) << log.all();

    // Called directly (no credentials), it throws at one byte over the block
    // and sends nothing: the key and the zero byte take 18 bytes, the three
    // empty strings 6, the extended data 2 + n.
    auto protocol = std::make_shared<ProtocolGame>();
    g_lua.pushObject(protocol);
    g_lua.setGlobal("protocol");
    g_lua.runBuffer("function protocol.getLoginExtendedData(self) return string.rep('x', size) end", "=test");
    // 18 + 6 + 2 + 102 = 128 just fits, and 103 makes 129. The Lua function reads the global size
    // when called, so it is defined once and only the number changes.
    for (const int size : {102, 103}) {
        g_lua.pushInteger(size);
        g_lua.setGlobal("size");
        if (size == 102)
            EXPECT_NO_THROW(protocol->sendLoginPacket(0, 0));
        else
            EXPECT_THROW(protocol->sendLoginPacket(0, 0), stdext::exception);
    }
}

TEST_F(LoginPacketTest, RecordedSessionHoldsNoCredentials)
{
    dvtest::GamePeer peer(json{{"client", 1281}, {"features", {2}}, {"steps", {{{"login", json::object()}}, {{"expect", 1}}}}},
                          authText());
    // Without feature 63 there is no RSA block and no XTEA key, so credentials in a recorded login
    // would be readable, not hidden by encryption.
    setGame(1281, {2});
    g_game.loginWorld(Account, Password, "Testworld", "127.0.0.1", peer.port(), Character, "", LoginKey);
    // Attached before the first pump, so the recorder is already in place when the login goes out.
    g_game.getProtocolGame()->setRecorder(std::make_shared<PacketRecorder>("secret.rec"));
    ASSERT_TRUE(peer.waitJson("LOGIN ", 0, std::chrono::seconds(15), pumpOnce).is_object()) << peer.output();
    sendBytes("\x99\xAA\xBB");
    ASSERT_FALSE(peer.waitLine("RECV ", 0, std::chrono::seconds(15), pumpOnce).empty()) << peer.output();
    g_game.processDisconnect(); // drops the protocol and its recorder, which closes the file

    const std::string record = "records/secret.rec";
    // grep exits with 0 on a match, 1 on none and 2 on an error such as a missing file. The
    // secrets are therefore checked for exactly 1, as a mere failure could also mean that no
    // record was written.
    auto grep = [&](const std::string& text) { return dvtest::run("grep -c " + dvtest::quote(text) + " " + record); };
    EXPECT_TRUE(grep("99aabb").ok()) << "the message after the login is recorded";
    const std::string secrets[] = {Password, Account, Character};
    for (const std::string& secret : secrets) {
        EXPECT_EQ(grep(secret).status, 1) << secret;
        // The record holds messages as hex, as the search for 99aabb shows, so each secret is
        // looked for in that form as well as in plain text.
        EXPECT_EQ(grep(toHex(reinterpret_cast<const uint8_t*>(secret.data()), secret.size())).status, 1) << secret;
    }
}

} // namespace
