// Packet records: the recorder's lines against a Python formatter, and the
// player on a manual clock.
#include <gtest/gtest.h>

#include <asio/error.hpp>

#include "base/core/clock.h"
#include "base/core/dispatcher.h"
#include "netfixture.h"
#include "net/inputmessage.h"
#include "net/outputmessage.h"
#include "net/packetplayer.h"
#include "net/packetrecorder.h"
#include "support/support.h"

using namespace dvtest;

namespace {

// A fresh work directory and a manual clock for each test.
class RecordTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // From here on the tests set the time themselves: it moves only through at(), so a delay
        // in a test costs no real waiting.
        g_clock.setSource(&m_clock);
    }
    void TearDown() override
    {
        // m_clock is a member of the fixture and is destroyed with it. Without this reset the
        // global clock would keep a pointer to a dead object into the next test.
        g_clock.setSource(nullptr);
    }
    void at(int64_t ms)
    {
        // The time is absolute, not a step. The source has to be set before the update, which
        // would otherwise read the old value.
        m_clock.setMillis(ms);
        g_clock.update();
    }
    // The recorder buffers its lines, so a test has to destroy it before reading the file back.
    std::string record(const std::string& name) { return readFile(m_dir / "records" / name); }

    TempDir m_dir{"records"};
    // Built from m_dir's path, so it must be declared after m_dir. Members are destroyed in
    // reverse order, so it also goes before that directory does.
    WorkDir m_work{m_dir.path()};
    ManualClock m_clock{0};
};

// Builds a message as it stands once its size field has been read. For the body 1e 0a the buffer
// holds 00 00 1e 0a, and getU16() steps over the two zeros. A plain literal converts to a view
// that ends at its first zero byte, so bodies containing zeros are passed as strings with a
// length.
std::shared_ptr<InputMessage> received(std::string_view body)
{
    auto message = std::make_shared<InputMessage>();
    message->setHeaderSize(2);
    // The length of 2 is needed: without it the literal would count as an empty string and the
    // size field would be missing.
    const std::string frame = std::string("\x00\x00", 2) + std::string(body);
    message->fillBuffer(reinterpret_cast<const uint8_t*>(frame.data()), frame.size());
    message->getU16();
    return message;
}

OutputMessage sent(std::string_view body)
{
    OutputMessage message;
    message.addBytes(body);
    return message;
}

} // namespace

TEST_F(RecordTest, LinesMatchAPythonFormatter)
{
    at(1000);
    // The recorder is made and the login message passed at 1000, so line times count from there:
    // 2503 becomes 1503 and 2510 becomes 1510.
    auto recorder = std::make_shared<PacketRecorder>("game.rec");
    recorder->writeSent(sent("\x0a\x01")); // the login message is never written
    at(2503);
    recorder->writeReceived(*received("\x1e\x0a"));
    // An empty body still gets its line, with the space after the time and no digits behind it.
    recorder->writeReceived(*received(""));
    at(2510);
    recorder->writeSent(sent("\x14"));
    // Every byte value once: this covers the leading zero of values below 0x10 and the values from
    // 0x80 up, where a signed char is negative.
    std::string all;
    for (int i = 0; i < 256; ++i)
        all += static_cast<char>(i);
    recorder->writeReceived(*received(all));
    recorder.reset(); // closing writes the buffered lines

    const std::string expected = sh(
        "/usr/bin/python3 -c " + quote(std::string(R"(
import sys
lines = [('<', 1503, bytes([0x1e, 0x0a])), ('<', 1503, b''), ('>', 1510, bytes([0x14])), ('<', 1510, bytes(range(256)))]
sys.stdout.write(''.join('%s %d %s\n' % (d, t, p.hex()) for d, t, p in lines))
)")));
    EXPECT_EQ(record("game.rec"), expected);
}

TEST_F(RecordTest, BlockFramingBodiesStartAtSeven)
{
    ClientVersion client(1405);
    auto recorder = std::make_shared<PacketRecorder>("new.rec");
    auto message = std::make_shared<InputMessage>();
    message->setHeaderSize(3); // size field and padding count
    // The length is given because the literal holds zero bytes. The first three bytes are the
    // header, so only ab cd may reach the line.
    const std::string frame("\x01\x00\x00\xab\xcd", 5);
    message->fillBuffer(reinterpret_cast<const uint8_t*>(frame.data()), frame.size());
    // Unlike in received(), nothing has been read from the message yet, so the recorder itself has
    // to leave the header out.
    recorder->writeReceived(*message);
    recorder.reset();
    EXPECT_EQ(record("new.rec"), "< 0 abcd\n");
}

TEST_F(RecordTest, AnExistingRecordIsReplaced)
{
    // The old text is longer than the one line written below, so both appending to it and writing
    // over its start would leave a visible rest.
    writeFile(m_dir / "records" / "old.rec", "< 1 ff\n< 2 ff\n");
    auto recorder = std::make_shared<PacketRecorder>("old.rec");
    recorder->writeReceived(*received("\x01"));
    recorder.reset();
    EXPECT_EQ(record("old.rec"), "< 0 01\n");
}

TEST_F(RecordTest, HostileNamesRecordAndPlayNothing)
{
    // This lies one level above the records directory, where "../secret" leads. Its content is a
    // valid record line, so a player that opened it would hold a packet.
    writeFile(m_dir / "secret", "< 0 01\n");
    // The last name has a zero byte inside. An interface that takes C strings would see just "a".
    for (const std::string& name : {std::string(), std::string("."), std::string(".."), std::string("../secret"),
                                   std::string("/tmp/x"), std::string("a/b"), std::string("a\0b", 3)}) {
        // A new capture for each name, so the two expected lines are one refusal by the recorder
        // and one by the player. Writing to the unopened recorder adds none.
        LogLines log;
        auto recorder = std::make_shared<PacketRecorder>(name);
        EXPECT_FALSE(recorder->isOpen());
        recorder->writeReceived(*received("\x01"));
        auto player = std::make_shared<PacketPlayer>(name);
        EXPECT_TRUE(player->packets().empty());
        EXPECT_EQ(log.count("Invalid packet record name"), 2);
    }
    EXPECT_FALSE(fs::exists(m_dir / "a"));
    EXPECT_EQ(readFile(m_dir / "secret"), "< 0 01\n");
}

TEST(PacketPlayerParse, LinesAndPayloads)
{
    struct Case
    {
        const char* line;
        // The expected return value. False ends the record at this line; true with no packets
        // means that the line is skipped and reading continues.
        bool goesOn;
        int packets;
        std::vector<uint8_t> bytes;
    };
    // Digits are taken in pairs, and a last single one makes a byte of its own: "abc" gives ab 0c.
    // A pair counts up to its first character that is no digit, so "zz1g" gives 00 01. Times are
    // accepted up to 2^47 = 140737488355328 on either side of zero, that value included. The limit
    // holds for sent lines too, although they never yield a packet.
    const Case cases[] = {
        {"< 10 0a1e", true, 1, {0x0a, 0x1e}},
        {"< 10 abc", true, 1, {0xab, 0x0c}},
        {"< 10 ", true, 1, {}},
        {"< 10", true, 1, {}},
        {"< 10 0a\r", true, 1, {0x0a}},
        {"< 10 zz1g", true, 1, {0x00, 0x01}},
        {"< -5 ff", true, 1, {0xff}},
        {"> 10 14", true, 0, {}},
        {"? 10 14", true, 0, {}},
        {"", true, 0, {}},
        {"   ", true, 0, {}},
        {"< x 01", false, 0, {}},
        {"<", false, 0, {}},
        // Times no recording has: the record is malformed from there on.
        {"< 9223372036854775807 01", false, 0, {}},
        {"< -9223372036854775808 01", false, 0, {}},
        {"< 140737488355329 01", false, 0, {}},
        {"< -140737488355329 01", false, 0, {}},
        {"< 140737488355328 01", true, 1, {0x01}},
        {"< -140737488355328 01", true, 1, {0x01}},
        {"> 9223372036854775807 01", false, 0, {}},
    };
    for (const Case& c : cases) {
        std::deque<PacketPlayer::Packet> packets;
        EXPECT_EQ(PacketPlayer::parseLine(c.line, packets), c.goesOn) << c.line;
        // An assertion that ends the test, since front() below must not be called on an empty
        // deque.
        ASSERT_EQ(int(packets.size()), c.packets) << c.line;
        if (c.packets) {
            EXPECT_EQ(*packets.front().bytes, c.bytes) << c.line;
        }
    }
}

namespace {

struct Playback
{
    // The clock's time at delivery, not the time in the record, with the payload.
    std::vector<std::pair<int64_t, std::vector<uint8_t>>> received;
    std::vector<std::error_code> errors;
};

// The callbacks keep a reference to the Playback, so it has to outlive the player: tests declare
// it first. The caller must hold the returned pointer, as playback ends when the player is
// destroyed.
std::shared_ptr<PacketPlayer> play(const std::string& name, Playback& into)
{
    auto player = std::make_shared<PacketPlayer>(name);
    player->start([&into](const PacketPlayer::Bytes& bytes) { into.received.emplace_back(g_clock.millis(), *bytes); },
                  [&into](const std::error_code& error) { into.errors.push_back(error); });
    return player;
}

} // namespace

TEST_F(RecordTest, PlayerDeliversAtTheRecordedTimes)
{
    writeFile(m_dir / "records" / "r", "< 0 01\r\n> 5 99\n< 0 02\n< 200 03\n< 150 04\n");
    at(10000);
    Playback playback;
    auto player = play("r", playback);
    // Time advances in steps of 10 ms with a poll after each, so a packet shows at the first step
    // that reaches its time. The steps after 200 leave room for the end of the record to be
    // reported.
    for (int64_t t = 0; t <= 260; t += 10) {
        at(10000 + t);
        g_dispatcher.poll();
    }
    ASSERT_EQ(playback.received.size(), 4u);
    // Nothing is delivered in the first 50 ms, yet times count from the start itself: the packet
    // at 200 comes at 10200, not at 10250.
    EXPECT_EQ(playback.received[0], (std::pair<int64_t, std::vector<uint8_t>>{10050, {1}}));
    EXPECT_EQ(playback.received[1], (std::pair<int64_t, std::vector<uint8_t>>{10050, {2}}));
    EXPECT_EQ(playback.received[2].first, 10200);
    EXPECT_EQ(playback.received[3], (std::pair<int64_t, std::vector<uint8_t>>{10200, {4}})); // out of order: right after
    ASSERT_EQ(playback.errors.size(), 1u);
    EXPECT_EQ(playback.errors[0], std::error_code(asio::error::eof));
}

// Extreme times neither overflow nor stall playback: the records before the
// first out-of-range time play, a far but valid one waits, late ones come at once.
TEST_F(RecordTest, ExtremeTimesPlayWithoutOverflow)
{
    struct Case
    {
        const char* name;
        const char* record;
        int64_t startAt;
        std::vector<uint8_t> played; // the first byte of each message, in order
        bool ended;
    };
    // A time out of range ends the record there, so in "max" the third line never plays although
    // its own time is valid. In "far future" the second packet is due at 2^40 + 2^47, so neither
    // it nor the end may show within the 300 ms played.
    const Case cases[] = {
        {"max", "< 0 01\n< 9223372036854775807 02\n< 0 03\n", 0, {1}, true},
        {"min", "< -9223372036854775808 02\n< 0 03\n", 0, {}, true},
        {"far past", "< -140737488355328 01\n< 0 02\n", int64_t(1) << 40, {1, 2}, true},
        {"far future", "< 0 01\n< 140737488355328 02\n", int64_t(1) << 40, {1}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(m_dir / "records" / "x", c.record);
        at(c.startAt);
        Playback playback;
        auto player = play("x", playback);
        for (int64_t t = 0; t <= 300; t += 50) {
            at(c.startAt + t);
            g_dispatcher.poll();
        }
        std::vector<uint8_t> firsts;
        for (const auto& [time, bytes] : playback.received)
            firsts.push_back(bytes.at(0));
        EXPECT_EQ(firsts, c.played);
        EXPECT_EQ(playback.errors.size(), c.ended ? 1u : 0u);
        // The "far future" player is still waiting here. The errors were compared before this
        // call, so nothing it might raise is counted.
        player->stop();
    }
}

TEST_F(RecordTest, EmptyOrSentOnlyRecordsEndAfterFiftyMilliseconds)
{
    writeFile(m_dir / "records" / "empty", "");
    writeFile(m_dir / "records" / "sent", "> 0 14\n> 10 15\n");
    // "missing" is never written: a record that cannot be read has to end just like an empty one.
    // The sent line at 10 must not shift the end either.
    for (const char* name : {"empty", "sent", "missing"}) {
        at(0);
        Playback playback;
        auto player = play(name, playback);
        // One millisecond before the end is due, to show that it does not come early.
        at(49);
        g_dispatcher.poll();
        EXPECT_TRUE(playback.errors.empty()) << name;
        at(50);
        g_dispatcher.poll();
        EXPECT_TRUE(playback.received.empty()) << name;
        ASSERT_EQ(playback.errors.size(), 1u) << name;
        EXPECT_EQ(playback.errors[0], std::error_code(asio::error::eof));
    }
}

TEST_F(RecordTest, LogoutEndsPlaybackAndOtherMessagesChangeNothing)
{
    writeFile(m_dir / "records" / "r", "< 0 01\n< 100 02\n< 200 03\n");
    at(0);
    Playback playback;
    auto player = play("r", playback);
    at(50);
    g_dispatcher.poll();
    player->handleSent(sent("\x15"));
    // An empty message has no first byte to compare and must be ignored like any other that is no
    // logout.
    player->handleSent(sent(""));
    EXPECT_TRUE(playback.errors.empty());
    player->handleSent(sent("\x14"));
    // No poll comes between the logout and this check: the end has to be reported from within
    // handleSent().
    ASSERT_EQ(playback.errors.size(), 1u);
    at(500);
    g_dispatcher.poll();
    EXPECT_EQ(playback.received.size(), 1u); // nothing after the logout
    EXPECT_EQ(playback.errors.size(), 1u);
}

TEST_F(RecordTest, DestroyingThePlayerCancelsItsStep)
{
    writeFile(m_dir / "records" / "r", "< 0 01\n");
    at(0);
    Playback playback;
    auto player = play("r", playback);
    // A pending step that kept the player alive would still deliver 01 by the poll at 100, and
    // playback would show it.
    player.reset();
    at(100);
    g_dispatcher.poll();
    EXPECT_TRUE(playback.received.empty());
    EXPECT_TRUE(playback.errors.empty());
}

TEST_F(RecordTest, RecordAndPlayBack)
{
    auto recorder = std::make_shared<PacketRecorder>("round");
    at(0);
    recorder->writeReceived(*received("\x0a"));
    recorder->writeReceived(*received(""));
    at(120);
    // 0d is a carriage return, which the player drops at the end of a line. Written as hex digits
    // it has to survive.
    recorder->writeReceived(*received(std::string("\x00\x0d\xff", 3)));
    recorder.reset();

    at(1000);
    Playback playback;
    auto player = play("round", playback);
    for (int64_t t = 1000; t <= 1200; t += 5) {
        at(t);
        g_dispatcher.poll();
    }
    ASSERT_EQ(playback.received.size(), 3u);
    EXPECT_EQ(playback.received[0].second, std::vector<uint8_t>{0x0a});
    EXPECT_TRUE(playback.received[1].second.empty()); // an empty payload stays an empty message
    EXPECT_EQ(playback.received[2], (std::pair<int64_t, std::vector<uint8_t>>{1120, {0x00, 0x0d, 0xff}}));
}
