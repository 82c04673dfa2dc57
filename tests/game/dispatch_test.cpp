// The dispatch of server messages, fed by our game peer over a real
// connection: unknown opcodes, the opcodes without a body, game start, the
// Lua hook's answers and the exception path with its "packet.log" record.
#include <filesystem>
#include <fmt/format.h>

#include "gamefixture.h"

#include "game/game.h"
#include "game/protocol/packetlog.h"
#include "lua/luainterface.h"
#include "net/inputmessage.h"
#include "support/luachunks.h"
#include "support/support.h"

using namespace gametest;
using nlohmann::json;

namespace {

// Bytes 00, 01, ... as hex text.
std::string counting(int count, int from = 0)
{
    std::string hex;
    // The mask wraps past FF: counting(3, 254) gives "feff00".
    for (int i = 0; i < count; ++i)
        hex += fmt::format("{:02x}", (from + i) & 0xFF);
    return hex;
}

// The tests share one pattern. A list of JSON sessions is given to one peer, which plays them to
// the connections in the order they are made; for each row the test sets version and features,
// starts a log capture, connects, pumps until the messages are in and compares the log. Rows and
// sessions must therefore keep the same order, with one connection for each row.
class DispatchTest : public GameTest
{
protected:
    void TearDown() override
    {
        // Null when a test made no connection through connect(). Otherwise the connection is
        // closed before the pointer is dropped, because the Lua global "protocol" may still hold
        // the object.
        if (m_protocol)
            m_protocol->disconnect();
        m_protocol.reset();
        GameTest::TearDown();
    }

    // A protocol logged in to connection `index` of the peer.
    std::shared_ptr<TestProtocolGame> connect(const dvtest::GamePeer& peer)
    {
        m_protocol = std::make_shared<TestProtocolGame>();
        // The object becomes a Lua global before the login, so a test's script can attach its
        // onOpcode hook to this very protocol.
        g_lua.pushObject(m_protocol);
        g_lua.setGlobal("protocol");
        m_protocol->login("acc", "pw", "127.0.0.1", peer.port(), "Knight", "", "");
        return m_protocol;
    }
    // Pumps until the protocol has handed `count` messages to the dispatcher.
    bool received(uint32_t count)
    {
        return pumpUntil([&] { return m_protocol->getReceivedMessageCount() >= count; });
    }

    std::shared_ptr<TestProtocolGame> m_protocol;
};

// Builds one session for the peer: a login step first, then one send step for each frame. Frames
// {"0501", "9a05"} give login, send 0501, send 9a05, and reach the client as two messages.
json session(int client, const std::vector<int>& features, const std::vector<std::string>& frames)
{
    json steps = json::array({{{"login", json::object()}}});
    for (const std::string& frame : frames)
        steps.push_back({{"send", frame}});
    return {{"client", client}, {"features", features}, {"steps", steps}};
}

// One row of the table test. The warnings must match exactly and in order; gameStarted is checked
// against the Lua callback, the protocol and g_game alike.
struct Case
{
    const char* name;
    int client;
    std::vector<int> features;
    std::vector<std::string> frames; // bodies, hex
    std::vector<std::string> warnings;
    bool gameStarted;
};

TEST_F(DispatchTest, OpcodesOfTheTable)
{
    // Before the first opcode of a message the previous one is -1, and the log prints it in this
    // form.
    const std::string none = "previous opcode: 0x-1 (-1)";
    // Traced for "9a05aa": 0x9A takes no bytes, so 05 is read as the next opcode; it is unknown,
    // and AA is the one byte left. In these rows 0x8A, 0x9A and 0xFF start the game, even though
    // 0xFF is itself unknown, while 0x05 and 0x2F do not. In the 1405 and feature 61 rows the peer
    // adds the leading bytes itself, so the frames still begin with the opcode.
    const std::vector<Case> cases = {
        {"unknown 0x05 shows 32 of its bytes", 1100, {}, {"05" + counting(40)},
         {"[1100] Unhandled opcode 0x05 (5) with 40 unread bytes; " + none + "; next bytes: " +
          "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11 12 13 14 15 16 17 18 19 1A 1B 1C 1D 1E 1F "},
         false},
        {"unknown 0xFF", 1100, {}, {"ff0102"},
         {"[1100] Unhandled opcode 0xFF (255) with 2 unread bytes; " + none + "; next bytes: 01 02 "}, true},
        {"unknown opcode as the last byte", 1100, {}, {"05"},
         {"[1100] Unhandled opcode 0x05 (5) with 0 unread bytes; " + none + "; next bytes: "}, false},
        {"0x9A has no body", 1100, {}, {"9a05aa"},
         {"[1100] Unhandled opcode 0x05 (5) with 1 unread bytes; previous opcode: 0x9A (154); next bytes: AA "}, true},
        {"0x8A has no body below 1281", 1280, {}, {"8a05"},
         {"[1280] Unhandled opcode 0x05 (5) with 0 unread bytes; previous opcode: 0x8A (138); next bytes: "}, true},
        {"0x8A from 1281 is the forge result", 1281, {}, {"8a0000000000000000000005"},
         {"[1281] Unhandled opcode 0x05 (5) with 0 unread bytes; previous opcode: 0x8A (138); next bytes: "}, true},
        {"opcodes back to back", 1100, {}, {"9a9a05"},
         {"[1100] Unhandled opcode 0x05 (5) with 0 unread bytes; previous opcode: 0x9A (154); next bytes: "}, true},
        {"the previous opcode lives for one message", 1100, {}, {"0501", "9a05"},
         {"[1100] Unhandled opcode 0x05 (5) with 1 unread bytes; " + none + "; next bytes: 01 ",
          "[1100] Unhandled opcode 0x05 (5) with 0 unread bytes; previous opcode: 0x9A (154); next bytes: "},
         true},
        {"with feature 35 only the enter-game message starts the game", 1100, {35}, {"9a9a"}, {}, false},
        {"opcodes up to 0x32 start no game", 1100, {}, {"2f01"},
         {"[1100] Unhandled opcode 0x2F (47) with 1 unread bytes; " + none + "; next bytes: 01 "}, false},
        {"from 1405 the first message's first byte is dropped", 1405, {}, {"05aa", "05bb"},
         {"[1405] Unhandled opcode 0x05 (5) with 1 unread bytes; " + none + "; next bytes: AA ",
          "[1405] Unhandled opcode 0x05 (5) with 1 unread bytes; " + none + "; next bytes: BB "},
         false},
        {"feature 61: the first message's size matches", 1100, {61}, {"05aa", "05bb"},
         {"[1100] Unhandled opcode 0x05 (5) with 1 unread bytes; " + none + "; next bytes: AA ",
          "[1100] Unhandled opcode 0x05 (5) with 1 unread bytes; " + none + "; next bytes: BB "},
         false},
    };
    json sessions = json::array();
    for (const Case& c : cases)
        sessions.push_back(session(c.client, c.features, c.frames));
    dvtest::GamePeer peer(sessions, authText());
    ASSERT_NE(peer.port(), 0) << peer.output();

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Version and features are set while offline, before the connection that uses them.
        setGame(uint16_t(c.client), c.features);
        // The counter starts again at 0 for each case and would show a second start: "9a9a05" has
        // two opcodes that could start the game, yet the callback must run once.
        g_lua.runBuffer("starts = 0; g_game = { onGameStart = function() starts = starts + 1 end }", "=test");
        LogCapture log;
        connect(peer);
        ASSERT_TRUE(received(uint32_t(c.frames.size()))) << peer.output();
        EXPECT_EQ(log.lines(Fw::LogWarning), c.warnings);
        EXPECT_TRUE(log.lines(Fw::LogError).empty()) << log.all();
        EXPECT_EQ(dvtest::luaEval("starts"), c.gameStarted ? "1" : "0");
        EXPECT_EQ(m_protocol->isGameInitialized(), c.gameStarted);
        EXPECT_EQ(g_game.isOnline(), c.gameStarted);
        // Takes the game offline again, since the next case changes the version and expects to
        // begin with no game running.
        g_game.processDisconnect();
        m_protocol->disconnect();
    }
    EXPECT_EQ(peer.output().find("ERROR"), std::string::npos) << peer.output();
}

TEST_F(DispatchTest, AnswersOfTheLuaHook)
{
    // The hook takes opcode 5 and its one byte; the first value it returns decides.
    struct Row { const char* answer; bool reads; bool handled; };
    // Lua's own truth rules apply: 0 and the empty string count as true, only false and nil as
    // false. Of several values the first counts, so "false, true" is a refusal, and a hook that
    // raises an error is treated as one too.
    const Row rows[] = {
        {"true", true, true},   {"false", true, false}, {"nil", true, false}, {"0", true, true},
        {"''", true, true},     {"'no'", true, true},   {"false, true", true, false},
        {"true, false", true, true},  {"nil, 1, 2", true, false}, {"7, false", true, true}, {"error('hook failed')", true, false}, {"true", false, true},
    };
    json sessions = json::array();
    for (size_t i = 0; i < std::size(rows); ++i)
        sessions.push_back(session(1100, {}, {"05079a"}));
    dvtest::GamePeer peer(sessions, authText());
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.answer) + (row.reads ? ", reading" : ", not reading"));
        setGame(1100, {});
        LogCapture log;
        connect(peer);
        // Installed after connect(), which sets the global, and before received() begins to pump,
        // so the hook is there for the first message. For the first row the branch reads
        // "msg:getU8(); return true".
        g_lua.runBuffer(fmt::format("calls = 0; function protocol.onOpcode(self, op, msg) calls = calls + 1; "
                                    "if op == 5 then {} return {} end end",
                                    row.reads ? "msg:getU8();" : "", row.answer),
                        "=test");
        ASSERT_TRUE(received(1)) << peer.output();
        std::vector<std::string> want;
        // The warning has both 07 and 9A unread even where the hook had read the 07: after a
        // refusal the reading position is back where it was before the hook.
        if (!row.handled)
            want = {"[1100] Unhandled opcode 0x05 (5) with 2 unread bytes; previous opcode: 0x-1 (-1); next bytes: 07 9A "};
        else if (!row.reads) // the hook read nothing: the next byte is an opcode; the previous one stays
            want = {"[1100] Unhandled opcode 0x07 (7) with 1 unread bytes; previous opcode: 0x-1 (-1); next bytes: 9A "};
        EXPECT_EQ(log.lines(Fw::LogWarning), want);
        // Every opcode is offered: 5 and 0x9A, or 5 and the 7 that ends the message.
        EXPECT_EQ(dvtest::luaEval("calls"), row.handled || !row.reads ? "2" : "1");
        // Checked both ways: the error text must be logged for the row that raises it and for no
        // other.
        EXPECT_EQ(log.all().find("hook failed") != std::string::npos, std::string(row.answer).find("error") == 0) << log.all();
        m_protocol->disconnect();
    }
}

// A parser that throws must cost no more than its own message: the error is logged and recorded in
// packet.log, the connection stays open and the next message is parsed from a fresh state.
TEST_F(DispatchTest, FailingParserIsReportedAndTheNextMessageParsed)
{
    // The file is compared as a whole below, so records from an earlier run have to go first.
    std::filesystem::remove("packet.log");
    // 0x2F has no row: the test's parser hook reads a 32-bit value where two bytes are left.
    struct Row { const char* name; std::function<void(const Protocol::InputMessagePtr&)> parse; const char* what; };
    // The first parser fails on the message itself, asking for four bytes where two are left. The
    // second fails without touching the message, so other exceptions must take the same path.
    const Row rows[] = {
        {"read past the end", [](const Protocol::InputMessagePtr& m) { m->getU32(); }, "InputMessage eof reached"},
        {"a feature out of range", [](const Protocol::InputMessagePtr&) { (void)g_game.getFeature(200); }, "invalid bitset position"},
    };
    // The leading 9a gives the report a previous opcode; the second frame shows that parsing goes
    // on.
    json sessions = json::array();
    for (size_t i = 0; i < std::size(rows); ++i)
        sessions.push_back(session(1100, {}, {"9a2f0102", "05"}));
    dvtest::GamePeer peer(sessions, authText());
    std::string wantLog;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        setGame(1100, {});
        LogCapture log;
        // Set before any pumping. Returning false for other opcodes leaves them on their normal
        // path, which the 0x05 of the second message needs.
        connect(peer)->unbuilt = [&](uint8_t opcode, const Protocol::InputMessagePtr& message) {
            if (opcode != 0x2F)
                return false;
            row.parse(message);
            return true;
        };
        ASSERT_TRUE(received(2)) << peer.output();
        // 2 bytes of size field and 4 of body; the body starts at 8, so the
        // failing read is at 10 with 2 bytes left.
        const std::vector<std::string> errors = {
            fmt::format("ProtocolGame parse message exception (6 bytes, 2 unread at pos 10, last opcode: 0x2F (47), "
                        "prev opcode: 0x9A (154), protocol: 1100): {}\nNext unread bytes: 01 02 \n",
                        row.what)};
        EXPECT_EQ(log.lines(Fw::LogError), errors);
        // The previous opcode is -1 again: nothing of the failed message carries over.
        const std::vector<std::string> warnings = {
            "[1100] Unhandled opcode 0x05 (5) with 0 unread bytes; previous opcode: 0x-1 (-1); next bytes: "};
        EXPECT_EQ(log.lines(Fw::LogWarning), warnings) << "the next message is parsed";
        // Records are appended, so after the second row the file must hold both, in order.
        wantLog += fmt::format("[EXCEPTION] 2 unread bytes at pos: 10, protocol: 1100, current: 0x2F (47), "
                               "prev: 0x9A (154), error: {}\nBytes: 01 02 \n",
                               row.what);
        EXPECT_EQ(dvtest::readFile("packet.log"), wantLog);
        EXPECT_TRUE(m_protocol->isConnected());
        m_protocol->disconnect();
    }
}

// Needs no peer: messages are built in memory and given straight to parseMessage.
TEST_F(DispatchTest, PacketLogStopsGrowingAtItsLimit)
{
    setGame(1100, {});
    auto protocol = std::make_shared<TestProtocolGame>();
    // The message is a lone opcode, so reading one more byte fails and produces a record.
    protocol->unbuilt = [](uint8_t, const Protocol::InputMessagePtr& message) {
        message->getU8();
        return true;
    };
    auto failOnce = [&] {
        auto message = std::make_shared<InputMessage>();
        message->setBuffer("\x2f");
        message->setReadPos(message->getReadPos() - 1); // back to the opcode
        protocol->parseMessage(message);
        pumpOnce(); // the logger hands its lines over through the dispatcher
    };
    // A sparse file just under the limit.
    dvtest::writeFile("packet.log", "");
    // Resizing sets the length without writing the content. Ten bytes of room are too few for a
    // record, since "[EXCEPTION]" alone takes eleven.
    std::filesystem::resize_file("packet.log", packetlog::MaxSize - 10);
    LogCapture log;
    failOnce();
    failOnce();
    // A record that doesn't fit is left out whole, not cut off at the limit.
    EXPECT_EQ(std::filesystem::file_size("packet.log"), packetlog::MaxSize - 10);
    EXPECT_EQ(log.lines(Fw::LogError).size(), 2u) << "the log still has every failure: " << log.all();
    // Two failures but one warning: reaching the limit is reported once.
    ASSERT_EQ(log.lines(Fw::LogWarning).size(), 1u) << log.all();
    EXPECT_NE(log.lines(Fw::LogWarning)[0].find("packet.log has reached 16777216 bytes"), std::string::npos);
    // Emptied, it takes records again.
    std::filesystem::resize_file("packet.log", 0);
    failOnce();
    // rfind with position 0 tests for a prefix, so the new record must stand at the very start of
    // the emptied file.
    EXPECT_EQ(dvtest::readFile("packet.log").rfind("[EXCEPTION] 0 unread bytes at pos: ", 0), 0u);
    std::filesystem::remove("packet.log");
}

TEST_F(DispatchTest, FirstMessageOfAnotherSizeEndsTheConnection)
{
    // Feature 61: the first message starts with the size of its rest.
    struct Row { const char* name; json send; };
    // "05aa" has a rest of 2 bytes, so 5 claims too many and 1 too few. In the last row the prefix
    // is left out, and a single byte stands where the size should be.
    const Row rows[] = {
        {"size too large", {{"send", "05aa"}, {"size", 5}}},
        {"size too small", {{"send", "05aa"}, {"size", 1}}},
        {"no room for the size", {{"send", "05"}, {"prefix", false}}},
    };
    json sessions = json::array();
    // Written out here because session() builds its send steps from hex text alone and couldn't
    // carry the extra "size" and "prefix" keys.
    for (const Row& row : rows)
        sessions.push_back({{"client", 1100}, {"features", {61}}, {"steps", {{{"login", json::object()}}, row.send}}});
    dvtest::GamePeer peer(sessions, authText());
    int index = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        setGame(1100, {61});
        LogCapture log;
        connect(peer);
        // The peer numbers its connections from 0 in the order they are made, so index follows the
        // rows. Waiting for its CLOSED line proves that the connection really ended on the
        // server's side too.
        EXPECT_FALSE(peer.waitLine("CLOSED " + std::to_string(index++), 0, std::chrono::seconds(15), pumpOnce).empty())
            << peer.output();
        EXPECT_FALSE(m_protocol->isConnected());
        EXPECT_NE(log.all().find("invalid message size"), std::string::npos) << log.all();
        EXPECT_TRUE(log.lines(Fw::LogWarning).empty()) << "nothing of the message is parsed: " << log.all();
    }
}

} // namespace
