// The network classes from Lua against the loopback peer of the network
// tests (tests/net/peer.py), which frames with its own code and checks the
// bytes it receives.
#include <filesystem>
#include <sstream>
#include <thread>

#include <asio/ip/tcp.hpp>

#include "base/core/clock.h"
#include "base/core/dispatcher.h"
#include "bindingtest.h"
#include "lua/luainterface.h"
#include "net/connection.h"
#include "net/server.h"
#include "support/process.h"
#include "support/support.h"
#include "support/paths.h"

namespace {

// Drives the network context and the dispatcher, as the logic loop does,
// until the condition holds or ten seconds pass.
bool pump(const std::function<bool()>& condition)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        g_clock.update();
        Connection::poll();
        g_dispatcher.poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// peer.py with its scenarios (one per accepted connection).
class Peer
{
public:
    explicit Peer(const std::string& scenarios)
        : m_process({"/usr/bin/python3", dvtest::sourceDir() + "/tests/net/peer.py", scenarios})
    {
        if (!dvtest::waitUntil([this] { return lines().find("PORT ") == 0; }, std::chrono::seconds(10)))
            ADD_FAILURE() << "peer did not start: " << m_process.err();
        std::istringstream(lines().substr(5)) >> m_port;
    }
    uint16_t port() const { return m_port; }
    // The first whole line starting with "<index> <text>", pumping meanwhile.
    std::string waitLine(int index, const std::string& text)
    {
        const std::string prefix = std::to_string(index) + " " + text;
        std::string found;
        pump([&] {
            std::istringstream in(lines());
            for (std::string line; std::getline(in, line);)
                if (line.rfind(prefix, 0) == 0)
                    return !(found = line).empty();
            return false;
        });
        return found;
    }

private:
    std::string lines() const
    {
        const std::string out = m_process.out();
        return out.substr(0, out.rfind('\n') + 1);
    }
    dvtest::Process m_process;
    uint16_t m_port = 0;
};

// A protocol made in Lua that sends one message when connected and keeps the
// first two fields of every message it receives.
constexpr std::string_view Talker = R"(
got = {}
errors = {}
p = Protocol.create()
function p:onConnect()
  local m = OutputMessage.create()
  m:addU8(0x0a) m:addU16(0x0b0c) m:addString("hi")
  self:send(m)
  self:recv()
end
function p:onRecv(msg)
  got[#got + 1] = string.format("%d %s", msg:getU8(), msg:getString())
  self:recv()
end
function p:onError(text, code) errors[#errors + 1] = text end
)";

// The bytes of the message above and of the peer's reply.
constexpr std::string_view SentBody = "0a0c0b02006869";
constexpr std::string_view ReplyBody = "07030061626300";

uint16_t unusedPort()
{
    asio::io_context io;
    asio::ip::tcp::acceptor probe(io, {asio::ip::make_address("127.0.0.1"), 0});
    return probe.local_endpoint().port();
}

// The local address (hex, as the kernel lists it) of the IPv4 socket that
// listens on the port; empty when none does.
std::string listeningAddress(uint16_t port)
{
    std::istringstream table(dvtest::readFile("/proc/net/tcp"));
    char portHex[8];
    std::snprintf(portHex, sizeof portHex, "%04X", port);
    for (std::string line; std::getline(table, line);) {
        std::istringstream fields(line);
        std::string slot, local, remote, state;
        fields >> slot >> local >> remote >> state;
        if (state == "0A" && local.size() == 13 && local.substr(9) == portHex)
            return local.substr(0, 8);
    }
    return {};
}

} // namespace

TEST_F(BindingTest, MessagesFromScripts) { runCaseScript("messages.lua"); }

// Framed both ways: what the script sends is the peer's framing of the body,
// what the peer frames reaches onRecv as its body.
TEST_F(BindingTest, ProtocolFramesAsThePeerDoes)
{
    struct Case
    {
        const char* name;
        const char* setup;  // Lua run on p before connecting
        const char* framing; // peer.py's options
    };
    const Case cases[] = {
        {"plain", "", R"("block":false)"},
        {"checksum", "p:enableChecksum()", R"("block":false,"checksum":true)"},
        {"xtea and checksum", "p:setXteaKey(1, 2, 3, 4) p:enableXteaEncryption() p:enableChecksum()",
         R"("block":false,"checksum":true,"xtea":[1,2,3,4])"},
        {"sequence numbers", "p:enabledSequencedPackets()", R"("block":false,"sequence":true)"},
    };
    std::string scenarios = "[";
    for (const Case& c : cases)
        scenarios += std::string(scenarios.size() > 1 ? "," : "") + R"({"kind":"frames",)" + c.framing +
                     R"(,"bodies":[")" + std::string(SentBody) + R"("],"replies":[")" + std::string(ReplyBody) +
                     R"("],"wait":1})";
    Peer peer(scenarios + "]");
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        run(Talker);
        run(c.setup);
        run("p:connect('127.0.0.1', " + std::to_string(peer.port()) + ")");
        EXPECT_EQ(peer.waitLine(index, "RECEIVED"), std::to_string(index) + " RECEIVED ok");
        EXPECT_TRUE(pump([&] { return eval("#got") == "1"; })) << eval("errors[1]");
        EXPECT_EQ(eval("got[1]"), "7 abc");
        run("p:disconnect()");
        EXPECT_EQ(eval("p:isConnected()"), "false");
        ++index;
    }
}

// A raw send leaves as written: no size, no checksum, no encryption.
TEST_F(BindingTest, RawSendLeavesAsWritten)
{
    Peer peer(R"([{"kind":"collect"}])");
    run("p = Protocol.create() p:setXteaKey(1, 2, 3, 4) p:enableXteaEncryption() p:enableChecksum()"
        " function p:onConnect() local m = OutputMessage.create() m:addU32(0x04030201) m:addBytes('\\0z')"
        " self:send(m, true) self:disconnect() end");
    run("p:connect('127.0.0.1', " + std::to_string(peer.port()) + ")");
    EXPECT_EQ(peer.waitLine(0, "DATA"), "0 DATA 01020304007a");
}

// A script's server: on loopback by default, an accept reaches onAccept with
// the connection, and a port in use gives nil.
TEST_F(BindingTest, ServerAcceptsAScriptsConnection)
{
    const uint16_t port = unusedPort();
    run("accepted = {} s = Server.create(" + std::to_string(port) + ")"
        " function s:onAccept(connection, text, code) accepted[#accepted + 1] = {connection, code} end"
        " s:acceptNext()");
    ASSERT_EQ(eval("s ~= nil and s:isOpen()"), "true");
    EXPECT_EQ(eval("Server.create(" + std::to_string(port) + ")"), "nil");
    EXPECT_NE(logged().find("Failed to initialize server: "), std::string::npos);

    run("c = Protocol.create() c:connect('127.0.0.1', " + std::to_string(port) + ")");
    ASSERT_TRUE(pump([&] { return eval("#accepted") == "1"; }));
    EXPECT_EQ(eval("accepted[1][2]"), "0");
    EXPECT_EQ(eval("accepted[1][1]:getClassName()"), "Connection");
    EXPECT_EQ(eval("accepted[1][1]:getIp()"), "16777343"); // 127.0.0.1, first octet lowest
    EXPECT_TRUE(pump([&] { return eval("c:isConnected()") == "true"; }));

    EXPECT_EQ(listeningAddress(port), "0100007F"); // 127.0.0.1 only

    run("s:close()");
    EXPECT_EQ(eval("s:isOpen()"), "false");
    EXPECT_EQ(listeningAddress(port), "");
    run("c:disconnect()");

    // Every interface only when the script asks for it.
    run("all = Server.create(" + std::to_string(port) + ", true)");
    EXPECT_EQ(listeningAddress(port), "00000000");
    run("all:close()");
}

namespace {

// A script's server that can be told the process is out of descriptors.
// Running out of them for real would leave the sanitizers none of their own.
class OutOfDescriptorsServer : public Server
{
public:
    void reportOutOfDescriptors() { Server::onAccept(std::make_shared<Connection>(), asio::error::no_descriptors); }
};

size_t openDescriptors()
{
    size_t n = 0;
    for ([[maybe_unused]] const auto& fd : std::filesystem::directory_iterator("/proc/self/fd"))
        ++n;
    return n;
}

} // namespace

// Out of descriptors, the connections a script dropped are collected before
// the script hears of it, so their descriptors are free for the next accept.
// The script stops the automatic collector, as a quiet script's heap never
// starts it.
TEST_F(BindingTest, AScriptServerOutOfDescriptorsFreesTheConnectionsItsScriptDropped)
{
    g_lua.registerClass<OutOfDescriptorsServer, Server>("OutOfDescriptorsServer");
    auto server = std::make_shared<OutOfDescriptorsServer>();
    server->listen(0, false);
    setGlobal("s", server);
    run("collectgarbage('stop') accepted, failed = 0, 0"
        " function s:onAccept(connection, text, code)"
        "   if code == 0 then accepted = accepted + 1 self:acceptNext() else failed = failed + 1 end"
        " end s:acceptNext()");
    constexpr int Peers = 20;
    dvtest::Process peers({"/usr/bin/python3", "-c",
                           "import socket\nfor _ in range(" + std::to_string(Peers) + "): "
                           "socket.create_connection(('127.0.0.1', " + std::to_string(server->localPort()) + ")).close()"});
    ASSERT_TRUE(pump([&] { return eval("accepted") == std::to_string(Peers); })) << eval("accepted");
    const size_t held = openDescriptors();
    server->reportOutOfDescriptors();
    EXPECT_EQ(eval("failed"), "1");
    EXPECT_LE(openDescriptors() + Peers, held) << "the dropped connections still hold their descriptors";
    // The accept the last connection asked for ends as a cancelled one, heard
    // here rather than by a later test that has no such class.
    run("s:close() collectgarbage('restart')");
    EXPECT_TRUE(pump([&] { return eval("failed") == "2"; })) << eval("failed");
}

// A received message read field by field from Lua, the checked skip included.
TEST_F(BindingTest, ReceivedMessageReadsFromScripts)
{
    // 1, 0x0102, 3, 4, 0x1234 (peeked, then read), "a\0b", 2^53 + 1, three more bytes.
    const std::string body = "01" "0201" "03000000" "0400000000000000" "3412" "0300610062" "0100000000002000" "aabbcc";
    Peer peer(R"([{"kind":"frames","block":false,"bodies":[],"replies":[")" + body + R"("],"wait":1}])");
    run(R"(
result = nil
p = Protocol.create()
function p:onConnect() self:recv() end
function p:onRecv(msg)
  local r = {}
  r.u8, r.u16, r.u32, r.u64 = msg:getU8(), msg:getU16(), msg:getU32(), msg:getU64()
  r.peek, r.readBefore, r.get, r.readAfter = msg:peekU16(), msg:getReadSize(), msg:getU16(), msg:getReadSize()
  r.str = msg:getString()
  r.big = msg:getU64()
  r.skipPast = pcall(msg.skipBytes, msg, 4)
  r.unread = msg:getUnreadSize()
  msg:skipBytes(2)
  r.last, r.eof = msg:getU8(), msg:eof()
  r.eofError = select(2, pcall(msg.getU8, msg))
  result = r
end)");
    run("p:connect('127.0.0.1', " + std::to_string(peer.port()) + ")");
    ASSERT_TRUE(pump([&] { return eval("result ~= nil") == "true"; }));
    EXPECT_EQ(eval("table.concat({result.u8, result.u16, result.u32, result.u64}, ' ')"), "1 258 3 4");
    EXPECT_EQ(eval("table.concat({result.peek, result.readBefore, result.get, result.readAfter}, ' ')"),
              "4660 17 4660 19"); // the read size counts from the header: its size field, then 15 bytes
    EXPECT_EQ(eval("result.str == 'a\\0b'"), "true");
    EXPECT_EQ(eval("result.big == 2 ^ 53"), "true"); // a Lua number: 2^53 + 1 rounds
    EXPECT_EQ(eval("result.skipPast"), "false");
    EXPECT_EQ(eval("result.unread"), "3");
    EXPECT_EQ(eval("result.last .. ' ' .. tostring(result.eof)"), "204 true");
    EXPECT_NE(eval("result.eofError").find("InputMessage eof reached"), std::string::npos);
    run("p:disconnect()");
}
