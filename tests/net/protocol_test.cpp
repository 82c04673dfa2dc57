// The protocol against a Python peer on loopback that frames with its own
// code (zlib's Adler-32 and raw deflate, a small XTEA): what we send must be
// its bytes, what it sends must come out as its bodies, and hostile frames
// end the connection with one reported error.
#include <gtest/gtest.h>

#include <sstream>

#include "base/stdext/exception.h"
#include "lua/luainterface.h"
#include "netfixture.h"
#include "netpeer.h"
#include "net/connection.h"
#include "net/neterror.h"
#include "net/outputmessage.h"
#include "net/packetplayer.h"
#include "net/packetrecorder.h"
#include "support/support.h"
#include "testclasses.h"

namespace {

// Both ends take the key from here: makeProtocol sets it on the client and framingJson writes it
// into the peer's scenario, so the two cannot drift apart.
const XteaKey KEY = {0x01234567, 0x89abcdef, 0xfedcba98, 0x76543210};

std::string protocolHex(std::string_view bytes)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    // Reading the byte as unsigned keeps both indexes within 0 to 15. With a signed char, 0xff
    // would be -1 and c >> 4 a negative index; here it gives 15 and 15, so "ff".
    for (const unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// A body description as peer.py reads it, and the same bytes here.
struct Body
{
    std::string desc;
    std::string bytes;
};
// A string literal passed here ends at its first NUL byte, because string_view measures it that
// way. A body that contains NUL has to come in as a std::string, as the one-byte reply in
// FramesMatchThePeersFramingBothWays does.
Body text(std::string_view bytes) { return {protocolHex(bytes), std::string(bytes)}; }
// The description stays short however long the body is: repeat(1000, 0x5a) is described as
// "1000*5a", while bytes holds all 1000 characters for the comparison on this side.
Body repeat(size_t count, uint8_t byte) { return {std::to_string(count) + "*" + protocolHex(std::string(1, char(byte))), std::string(count, char(byte))}; }

// Nothing is escaped, which is enough for descriptions made of hex digits and '*'. Two bodies 0a
// and 0b0c give ["0a","0b0c"], and an empty list gives [].
std::string jsonList(const std::vector<Body>& bodies)
{
    std::string out = "[";
    for (size_t i = 0; i < bodies.size(); ++i)
        out += (i ? ",\"" : "\"") + bodies[i].desc + "\"";
    return out + "]";
}

// The tests fill this by position, so the order of the fields matters: {1100, true, false, true}
// means version 1100 with checksum and XTEA but no manual sequence. A new field belongs at the
// end.
struct Options
{
    uint16_t version = 1100;
    bool checksum = false;
    bool sequence = false;
    bool xtea = false;
};

// The peer's view of the framing options in force once connected.
std::string framingJson(const Options& o)
{
    // From version 1200 on, sequencing is in force without being asked for, so {1300} yields
    // "sequence":true although its flag is false. The flag matters for older versions, such as the
    // manual row with 1100.
    const bool sequence = o.sequence || o.version >= 1200;
    std::ostringstream out;
    out << "\"block\":" << (o.version >= 1405 ? "true" : "false") << ",\"checksum\":" << (o.checksum ? "true" : "false")
        << ",\"sequence\":" << (sequence ? "true" : "false");
    // The key words go out in decimal, the stream's default, since JSON has no hexadecimal
    // numbers.
    if (o.xtea)
        out << ",\"xtea\":[" << KEY[0] << "," << KEY[1] << "," << KEY[2] << "," << KEY[3] << "]";
    if (o.version >= 1200)
        out << ",\"world\":\"Testworld\"";
    // The result is a run of members without braces. Callers put it inside an object after "kind"
    // and a comma, and add further members behind it.
    return out.str();
}

// Applies just the options asked for by flag. What follows from the version, such as sequencing
// from 1200 on, is not switched on here, so a test creates its ClientVersion first and keeps it
// alive while the protocol is in use.
std::shared_ptr<TestProtocol> makeProtocol(const Options& o)
{
    auto protocol = std::make_shared<TestProtocol>();
    if (o.checksum)
        protocol->enableChecksum();
    if (o.sequence)
        protocol->enabledSequencedPackets();
    if (o.xtea) {
        // A new protocol starts with a key of four zeros (see GeneratedXteaKeysDiffer). Enabling
        // encryption without this call would leave the two ends with different keys.
        protocol->setXteaKey(KEY[0], KEY[1], KEY[2], KEY[3]);
        protocol->enableXteaEncryption();
    }
    return protocol;
}

class ProtocolTest : public testing::Test
{
protected:
    void SetUp() override { standInGameInfo().setWorldName("Testworld"); }
    void TearDown() override
    {
        standInGameInfo().reset();
        // The timeouts are set on Connection as a whole and not per object, so the 200 ms of
        // ASilentServerTimesOut would carry over into later tests. TearDown also runs after a
        // failed ASSERT, which a reset at the end of the test body would not.
        Connection::setTimeouts(std::chrono::seconds(30), std::chrono::seconds(30), std::chrono::seconds(30));
    }
};

} // namespace

// One peer process serves the whole table. It uses one scenario per accepted connection, so the
// rows must connect in the order in which their scenarios were written, and index must advance
// once per connection for waitLine to find the right lines.
TEST_F(ProtocolTest, FramesMatchThePeersFramingBothWays)
{
    struct Row
    {
        const char* name;
        Options options;
        int compression; // 0 none, 1 a stream per message, 2 one stream, 3 one stream without the sync tail
    };
    const Row rows[] = {
        {"length", {1100}, 0},
        {"length checksum", {1100, true}, 0},
        {"length xtea", {1100, false, false, true}, 0},
        {"length checksum xtea", {1100, true, false, true}, 0},
        {"length sequence (manual) xtea, one stream", {1100, false, true, true}, 2},
        {"length world line, sequence", {1300}, 0},
        {"length sequence, stream per message", {1300}, 1},
        {"length sequence xtea, one stream", {1300, false, false, true}, 2},
        {"length sequence xtea, one stream without tails", {1300, false, false, true}, 3},
        {"block sequence", {1405}, 0},
        {"block sequence xtea", {1405, false, false, true}, 0},
        {"block sequence and checksum xtea, stream per message", {1405, true, false, true}, 1},
        {"block sequence xtea, one stream without tails", {1405, false, false, true}, 3},
    };
    // With the 2-byte inner length in front, these bodies take 5, 15 and 1002 bytes. None is a
    // multiple of the 8-byte XTEA block, so the encrypted rows with a length header have to pad
    // each of them.
    const std::vector<Body> sent = {text("\x01\x02\x03"), text("thirteen byte"), repeat(1000, 0x5a)};
    // The single NUL body shows whether a byte of zero survives as content, and the 3000 equal
    // bytes give the compressed rows something that shrinks a lot. "last" proves that the stream
    // still works after that.
    const std::vector<Body> replies = {text("\x0a\x0b"), text("thirteen byte"), text(std::string(1, '\0')),
                                       repeat(3000, 0x61), text("last")};
    std::string scenarios = "[";
    for (const Row& row : rows) {
        // Mode 3 exists in this table alone: the peer is told compression 2 plus strip_tail. The
        // size test puts a comma before each object but the first, when the string is still just
        // "[".
        scenarios += std::string(scenarios.size() > 1 ? "," : "") + "{\"kind\":\"frames\"," + framingJson(row.options) +
                     ",\"compression\":" + std::to_string(row.compression == 3 ? 2 : row.compression) +
                     (row.compression == 3 ? ",\"strip_tail\":true" : "") + ",\"bodies\":" + jsonList(sent) +
                     ",\"replies\":" + jsonList(replies) + "}";
    }
    Peer peer(scenarios + "]");
    int index = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ClientVersion client(row.options.version);
        // The ClientVersion of the row before reset the shared game state when it left scope, so
        // the world name is set again and not taken over from SetUp.
        standInGameInfo().setWorldName("Testworld");
        auto protocol = makeProtocol(row.options);
        protocol->connect("127.0.0.1", peer.port());
        ASSERT_TRUE(pump([&] { return protocol->connects == 1; }));
        for (const Body& body : sent) {
            auto message = std::make_shared<OutputMessage>();
            message->addBytes(body.bytes);
            protocol->send(message);
            EXPECT_EQ(message->getMessageSize(), 0u); // sending resets it
        }
        // waitLine matches on the start of the line but returns all of it, so a different verdict
        // from the peer shows up in the failure text and does not look like a time-out.
        EXPECT_EQ(peer.waitLine(index, "RECEIVED"), std::to_string(index) + " RECEIVED ok");
        // An error also ends the wait. A broken row then fails at once and does not use up the
        // full ten seconds of pump.
        ASSERT_TRUE(pump([&] { return protocol->bodies.size() >= replies.size() || !protocol->errors.empty(); }));
        // The streamed text is evaluated only when the expectation fails, so front() is not
        // reached while the list is empty.
        EXPECT_TRUE(protocol->errors.empty()) << protocol->errors.front().message();
        ASSERT_EQ(protocol->bodies.size(), replies.size());
        for (size_t i = 0; i < replies.size(); ++i)
            EXPECT_EQ(protocolHex(protocol->bodies[i]), protocolHex(replies[i].bytes)) << i;
        protocol->disconnect();
        // Waiting for the peer to see the close finishes this connection before the next row opens
        // its own.
        EXPECT_FALSE(peer.waitLine(index, "CLOSED").empty());
        ++index;
    }
}

TEST_F(ProtocolTest, TheLargestBlockFrameIsAcceptedAndTheNextRefused)
{
    // 8191 blocks behind the 4-byte field: 65,532 bytes, a body of 65,527.
    const Options options{1405};
    // The first body fills the frame exactly: 65,527 bytes and one padding count byte make 65,528,
    // which is 8191 * 8. In the second scenario the bytes 00 20 are the little-endian block count
    // 0x2000 = 8192, one more, and 8192 * 8 + 4 = 65,540 is the size in the expected error.
    const std::string scenario = "[{\"kind\":\"frames\"," + framingJson(options) + ",\"replies\":[\"65527*33\"]}," +
                                 "{\"kind\":\"hostile\"," + framingJson(options) + ",\"send\":[\"0020\"]}]";
    Peer peer(scenario);
    ClientVersion client(1405);
    auto protocol = makeProtocol(options);
    protocol->connect("127.0.0.1", peer.port());
    ASSERT_TRUE(pump([&] { return protocol->bodies.size() == 1 || !protocol->errors.empty(); }));
    // at() throws if the wait ended with an error and no body, which the test framework reports as
    // a failure; operator[] on an empty vector would be undefined.
    EXPECT_EQ(protocol->bodies.at(0), std::string(65527, '\x33'));
    protocol->disconnect();

    // Created after the first connection is done, so the count below covers the refused frame
    // alone.
    LogLines log;
    auto refused = makeProtocol(options);
    refused->connect("127.0.0.1", peer.port());
    ASSERT_TRUE(pump([&] { return !refused->errors.empty(); }));
    EXPECT_EQ(refused->errors.at(0).message(), "invalid packet size = 65540");
    EXPECT_EQ(log.count("invalid packet size = 65540"), 1);
}

TEST_F(ProtocolTest, HostileFramesEndTheConnectionWithOneError)
{
    struct Row
    {
        const char* name;
        Options options;
        std::string send;    // JSON list of peer.py payload items
        std::string reason;  // start of the logged and reported text
        // Ordinary frames that the peer sends ahead of the hostile payload. In the rows that set
        // it, the bad data therefore meets a protocol that has already taken a good compressed
        // frame.
        std::string replies = "[]";
        int compression = 0;
    };
    // Lengths are little-endian. "0200aaaa" announces 2 bytes, fewer than the 4 of the check
    // field. "040001000000" carries checksum 1, the Adler-32 of no data, so it passes that check
    // and fails on its empty encrypted part. "feff" is an inner length of 65,534 in a part of 8
    // bytes. In the padding row the first decrypted byte is 8, one over the limit. "fcff" is
    // 65,532, which is 4 bytes of field and 65,528 zeros, leaving no room for the tail.
    const Row rows[] = {
        {"size 0", {1100}, R"(["0000"])", "invalid packet size = 0"},
        {"over the room behind the header", {1100}, R"(["ffff"])", "invalid packet size = 65535"},
        {"shorter than the check field", {1100, true}, R"(["0200aaaa"])", "network message shorter than its check field"},
        {"checksum", {1100, true}, R"(["05000000000001"])", "got a network message with invalid checksum, header: "},
        {"encrypted part not whole blocks", {1100, false, false, true}, R"(["05000102030405"])",
         "invalid encrypted network message"},
        {"encrypted part empty", {1100, true, false, true}, R"(["040001000000"])", "invalid encrypted network message"},
        {"inner length past the part", {1100, false, false, true}, R"(["0800", {"xtea": "feff000000000000"}])",
         "invalid decrypted network message"},
        {"padding count over 7", {1405, false, false, true}, R"(["010000000000", {"xtea": "0800000000000000"}])",
         "invalid decrypted network message"},
        {"deflate bomb", {1300}, R"([{"framed": {"deflate_zeros": 70000}, "compressed": true}])",
         "failed to decompress message - inflated message too big"},
        {"deflate bomb in one stream", {1300}, R"([{"framed": {"deflate_zeros": 70000}, "compressed": true}])",
         "failed to decompress message - inflated message too big", R"(["0102"])", 2},
        {"cut deflate", {1300}, R"([{"framed": {"cut_deflate": 3000}, "compressed": true}])",
         "failed to decompress message - ", R"(["0102"])", 1},
        {"empty inflate", {1300}, R"([{"framed": "0300", "compressed": true}])", "decompressed message has an invalid size: 0"},
        {"mode-2 tail does not fit", {1300}, R"(["fcff00000080", {"zeros": 65528}])",
         "failed to decompress message - no room for the stream tail"},
        {"block count too large", {1405}, R"(["0020"])", "invalid packet size = 65540"},
    };
    std::string scenarios = "[";
    for (const Row& row : rows)
        scenarios += std::string(scenarios.size() > 1 ? "," : "") + "{\"kind\":\"hostile\"," + framingJson(row.options) +
                     ",\"compression\":" + std::to_string(row.compression) + ",\"replies\":" + row.replies +
                     ",\"send\":" + row.send + "}";
    // A last, well-behaved scenario for the connection made after the table, served by the same
    // peer process.
    scenarios += ",{\"kind\":\"frames\"," + framingJson({1100}) + ",\"replies\":[\"0102\"]}]";
    Peer peer(scenarios);
    int index = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ClientVersion client(row.options.version);
        LogLines log;
        auto protocol = makeProtocol(row.options);
        protocol->connect("127.0.0.1", peer.port());
        ASSERT_TRUE(pump([&] { return !protocol->errors.empty(); })) << peer.output();
        // The condition never holds, so this runs the loops for the full 30 ms.
        pump([] { return false; }, std::chrono::milliseconds(30)); // a second report would come now
        ASSERT_EQ(protocol->errors.size(), 1u);
        EXPECT_EQ(protocol->errors[0].category(), netErrorCategory());
        // rfind with position 0 can match only at the start, so this is a prefix test. Some
        // reasons go on with details that the table leaves out, such as the header after the
        // checksum text.
        EXPECT_EQ(protocol->errors[0].message().rfind(row.reason, 0), 0u) << protocol->errors[0].message();
        EXPECT_GE(log.count(row.reason), 1) << log.text();
        EXPECT_FALSE(protocol->isConnected());
        EXPECT_EQ(peer.waitLine(index, "CLOSED").empty(), false) << "the peer must see the close";
        ++index;
    }
    // And the process connects again afterwards.
    ClientVersion client(1100);
    auto protocol = makeProtocol({1100});
    protocol->connect("127.0.0.1", peer.port());
    ASSERT_TRUE(pump([&] { return protocol->bodies.size() == 1; }));
    EXPECT_EQ(protocol->bodies[0], "\x01\x02");
}

TEST_F(ProtocolTest, SendExamplesAndRawMessages)
{
    struct Row
    {
        Options options;
        std::string body;
        std::string wire; // protocolHex, or empty to check only the size
    };
    // The bytes a protocol without a connection would send: captured through a
    // collecting peer instead.
    const Row rows[] = {
        {{1100}, "\x01\x02\x03", "0300010203"},
        {{1100, true}, "\x01\x02\x03", "070007000d00010203"},
    };
    std::string scenarios = "[";
    for (size_t i = 0; i < std::size(rows); ++i)
        scenarios += std::string(i ? "," : "") + "{\"kind\":\"collect\"}";
    // The additional scenario is for the raw message sent after the loop.
    Peer peer(scenarios + ",{\"kind\":\"collect\"}]");
    int index = 0;
    for (const Row& row : rows) {
        ClientVersion client(row.options.version);
        auto protocol = makeProtocol(row.options);
        protocol->readOn = false;
        protocol->connect("127.0.0.1", peer.port());
        ASSERT_TRUE(pump([&] { return protocol->connects == 1; }));
        auto message = std::make_shared<OutputMessage>();
        message->addBytes(row.body);
        protocol->send(message);
        protocol->disconnect(); // close right after the write still sends it
        EXPECT_EQ(peer.waitLine(index, "DATA"), std::to_string(index) + " DATA " + row.wire);
        ++index;
    }
    // A raw send adds no header at all.
    ClientVersion client(1100);
    // The checksum is switched on so that the raw send has something to leave out: a framed send
    // would put the length and the check field in front of 726177, the hex of "raw".
    auto protocol = makeProtocol({1100, true});
    protocol->readOn = false;
    protocol->connect("127.0.0.1", peer.port());
    ASSERT_TRUE(pump([&] { return protocol->connects == 1; }));
    auto message = std::make_shared<OutputMessage>();
    message->addBytes("raw");
    protocol->send(message, true);
    protocol->disconnect();
    EXPECT_EQ(peer.waitLine(index, "DATA"), std::to_string(index) + " DATA 726177");
}

TEST_F(ProtocolTest, ASilentServerTimesOut)
{
    // Only the middle value is short. The other two lie beyond the 3 seconds that the test waits
    // for an error, so a time-out taken from either of them would fail the test.
    Connection::setTimeouts(std::chrono::seconds(5), std::chrono::milliseconds(200), std::chrono::seconds(5));
    Peer peer(R"([{"kind":"hostile","block":false,"send":[],"wait":5}])");
    ClientVersion client(1100);
    auto protocol = makeProtocol({1100});
    // Taken before connecting, so the measured time includes the connect and the lower bound of
    // 200 ms holds wherever the guard starts after it.
    const auto start = std::chrono::steady_clock::now(); // the read, and its guard, start once connected
    protocol->connect("127.0.0.1", peer.port());
    ASSERT_TRUE(pump([&] { return protocol->connects == 1; }));
    EXPECT_GE(protocol->getElapsedSinceActivity(), 0);
    ASSERT_TRUE(pump([&] { return !protocol->errors.empty(); }, std::chrono::seconds(3)));
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(200));
    EXPECT_LT(waited, std::chrono::milliseconds(2000));
    EXPECT_EQ(protocol->errors[0], std::error_code(asio::error::timed_out));
    // The elapsed time is -1 once the connection is gone, and zero or more while it is up, as
    // checked above.
    EXPECT_EQ(protocol->getElapsedSinceActivity(), -1);
    EXPECT_FALSE(peer.waitLine(0, "CLOSED").empty());
}

TEST_F(ProtocolTest, ConnectionErrorsReachOnError)
{
    // A port nobody listens on: bind one, learn it, close it.
    auto probe = Server::create(0);
    ASSERT_TRUE(probe);
    const uint16_t port = probe->localPort();
    probe->close();
    auto protocol = makeProtocol({1100});
    protocol->connect("127.0.0.1", port);
    ASSERT_TRUE(pump([&] { return !protocol->errors.empty(); }));
    EXPECT_EQ(protocol->errors[0], std::error_code(asio::error::connection_refused));
    EXPECT_EQ(protocol->connects, 0);
    EXPECT_FALSE(protocol->isConnecting());
}

TEST_F(ProtocolTest, BaseEventsReachLua)
{
    const Options options{1100};
    Peer peer("[{\"kind\":\"hostile\"," + framingJson(options) + ",\"replies\":[\"0102\"],\"send\":[\"0000\"]}]");
    ClientVersion client(1100);
    // The plain Protocol is used here, since its own handlers raise the Lua events. It reads
    // nothing until recv is called, so each event is provoked by one step of the test and their
    // order is fixed.
    auto protocol = std::make_shared<Protocol>();
    g_lua.pushObject(protocol);
    g_lua.setGlobal("proto");
    g_lua.runBuffer(R"(
        events = {}
        function proto.onConnect(self) events[#events + 1] = 'connect' end
        function proto.onRecv(self, message) events[#events + 1] = 'recv' end
        function proto.onError(self, text, code) events[#events + 1] = 'error ' .. text .. ' ' .. type(code) end
    )", "=test");
    // Joins the Lua table into one string, so a single comparison checks which events came, how
    // often and in what order. It runs as a pump condition and is evaluated again on each turn.
    const auto events = [] {
        g_lua.runBuffer("joined = table.concat(events, ',')", "=test");
        g_lua.getGlobal("joined");
        return g_lua.popString();
    };
    protocol->connect("127.0.0.1", peer.port());
    ASSERT_TRUE(pump([&] { return events() == "connect"; })) << events() << " port " << peer.port() << " peer " << peer.output();
    protocol->recv();
    ASSERT_TRUE(pump([&] { return events() == "connect,recv"; }));
    protocol->recv();
    ASSERT_TRUE(pump([&] { return events() == "connect,recv,error invalid packet size = 0 number"; })) << events();
    EXPECT_FALSE(protocol->isConnected());
    EXPECT_FALSE(peer.waitLine(0, "CLOSED").empty());
    // The global would otherwise keep the protocol and its handlers alive in the Lua state that
    // later tests share.
    g_lua.runBuffer("proto = nil; collectgarbage()", "=test");
}

TEST_F(ProtocolTest, RecordsWhatItReceivesAndPlaysARecordBack)
{
    dvtest::TempDir dir("protocol-records");
    // The recorder and the player are given a bare file name, and the record appears under
    // "records" in the working directory. Working in the temporary directory keeps it out of the
    // source tree.
    dvtest::WorkDir work(dir.path());
    const Options options{1300};
    const std::string scenario = "[{\"kind\":\"frames\"," + framingJson(options) +
                                 ",\"compression\":1,\"bodies\":[\"0a\",\"0b0c\"],\"replies\":[\"1e0a\",\"ff\"]}]";
    Peer peer(scenario);
    ClientVersion client(1300);
    {
        auto protocol = makeProtocol(options);
        protocol->setRecorder(std::make_shared<PacketRecorder>("game.rec"));
        protocol->connect("127.0.0.1", peer.port());
        ASSERT_TRUE(pump([&] { return protocol->connects == 1; }));
        for (const char* body : {"\x0a", "\x0b\x0c"}) {
            auto message = std::make_shared<OutputMessage>();
            message->addBytes(body);
            protocol->send(message);
        }
        ASSERT_TRUE(pump([&] { return protocol->bodies.size() == 2; }));
        protocol->disconnect();
    }
    // Aborted reads and the Lua userdata of the events let go of the protocol,
    // and with it the recorder, which closes the file.
    pump([] { return false; }, std::chrono::milliseconds(20));
    g_lua.runBuffer("collectgarbage()", "=test");
    // The world line is sent raw and never recorded; the first framed message
    // (the login) is skipped; received bodies are recorded inflated.
    std::string recorded;
    for (const std::string& line : dvtest::lines(dvtest::readFile(dir / "records" / "game.rec"))) {
        // A record line has three fields: direction, time and payload. The time differs from run
        // to run, so it is read and left out of the comparison.
        std::istringstream fields(line);
        std::string direction, time, payload;
        fields >> direction >> time >> payload;
        recorded += direction + " " + payload + ";";
    }
    EXPECT_EQ(recorded, "> 0b0c;< 1e0a;< ff;");

    auto player = std::make_shared<PacketPlayer>("game.rec");
    auto replay = std::make_shared<TestProtocol>();
    replay->readOn = false;
    // The player takes the place of a connection: the protocol counts as connected although no
    // peer is involved.
    replay->playRecord(player);
    EXPECT_TRUE(replay->isConnected());
    auto message = std::make_shared<OutputMessage>();
    message->addU8(0x0a);
    replay->send(message); // swallowed by the player, and not reset
    // Over a real connection send leaves the size at 0, as the framing test checks; here the one
    // byte is still there.
    EXPECT_EQ(message->getMessageSize(), 1u);
    ASSERT_TRUE(pump([&] { return !replay->errors.empty(); }, std::chrono::seconds(5)));
    ASSERT_EQ(replay->bodies.size(), 2u);
    EXPECT_EQ(replay->bodies[0], "\x1e\x0a");
    EXPECT_EQ(replay->bodies[1], "\xff");
    // The end of the record is reported like a server closing the connection, as an end-of-file
    // error after the last body.
    EXPECT_EQ(replay->errors[0], std::error_code(asio::error::eof));
    EXPECT_FALSE(replay->isConnected());
}

TEST_F(ProtocolTest, GeneratedXteaKeysDiffer)
{
    auto protocol = std::make_shared<Protocol>();
    // The extra parentheses keep the commas in the braces from being taken as separators between
    // macro arguments.
    EXPECT_EQ(protocol->getXteaKey(), (std::vector<uint32_t>{0, 0, 0, 0}));
    protocol->generateXteaKey();
    const auto first = protocol->getXteaKey();
    protocol->generateXteaKey();
    EXPECT_NE(protocol->getXteaKey(), first);
    protocol->setXteaKey(1, 2, 3, 4);
    EXPECT_EQ(protocol->getXteaKey(), (std::vector<uint32_t>{1, 2, 3, 4}));
}

TEST_F(ProtocolTest, AHandSetMessageSizeNeverEncryptsPastTheBuffer)
{
    ClientVersion client(1100);
    auto protocol = makeProtocol({1100, false, false, true});
    auto message = std::make_shared<OutputMessage>();
    message->addU8(1);
    // 70,000 is more than the 65,536 bytes of the buffer, while a single byte has been written.
    // Encryption works in place over the claimed size, so send has to refuse it first, and it must
    // do so even though this protocol was never connected.
    message->setMessageSize(70000);
    EXPECT_THROW(protocol->send(message), stdext::exception);
}
