// The kit itself: a body that reads exactly its bytes passes, one that leaves
// a byte or meets an unknown opcode fails, and the captured tap sees the
// raises that Lua does not.
#include "parserkit.h"

#include "game/events/gameevents.h"
#include "lua/luainterface.h"
#include "net/inputmessage.h"
#include "support/luachunks.h"

using namespace gametest;
using parserkit::Kit;

namespace {

// Each test gets its own kit for client 1098 with no features, so nothing a body leaves in one
// kit's protocol reaches the next test.
class ParserKitTest : public GameTest
{
protected:
    void SetUp() override { kit = std::make_unique<Kit>(parserkit::Context{1098, {}, 10}, parserkit::thingsDescription({{}})); }
    void TearDown() override
    {
        // The kit goes first, while the game that GameTest set up still stands; left to the
        // fixture's destructor it would outlive that teardown.
        kit.reset();
        GameTest::TearDown();
    }
    std::unique_ptr<Kit> kit;
};

// Takes no byte and fills in nothing, so a record byte behind the kit's opcode stays unread and
// has to be noticed by the kit.
const parserkit::Decoder nothing = [](ProtocolGame&, const Protocol::InputMessagePtr&, parserkit::Outcome&) {};

TEST_F(ParserKitTest, TheSentinelNamesWhatWasLeft)
{
    struct Row
    {
        const char* name;
        std::string body;
        int last;
        bool passes;
    };
    // The bodies with a zero byte need their length spelled out, as a plain literal would end at
    // the zero. In the empty body no opcode comes before the sentinel, so its warning cannot name
    // 0x9A and the row fails.
    const Row rows[] = {
        {"0x9A has no body", "\x9A", 0x9A, true},
        {"0x9A with one byte more", std::string("\x9A\x00", 2), 0x9A, false},
        {"an unknown opcode", "\x05", 0x05, false},
        {"the sentinel alone names no previous opcode", "", 0x9A, false},
        {"the kit's opcode that reads nothing", std::string(1, char(parserkit::KitOpcode)), parserkit::KitOpcode, true},
        {"the kit's opcode that leaves a byte", std::string(1, char(parserkit::KitOpcode)) + "\x01",
         parserkit::KitOpcode, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const parserkit::Outcome outcome = kit->feedBody(row.body, row.last, nothing);
        EXPECT_EQ(outcome.passed, row.passes) << outcome.why;
    }
}

TEST_F(ParserKitTest, ARecordThatThrowsOrIsNotReadToItsEndFails)
{
    // The count is captured by value because the decoder is called after this lambda has returned.
    const auto reads = [](int bytes) {
        return parserkit::Decoder([bytes](ProtocolGame&, const Protocol::InputMessagePtr& m, parserkit::Outcome&) {
            for (int i = 0; i < bytes; ++i)
                m->getU8();
        });
    };
    EXPECT_TRUE(kit->feed("\x01\x02", reads(2)).passed);
    EXPECT_FALSE(kit->feed("\x01\x02", reads(1)).passed);
    // Past the record it eats the sentinel's opcode.
    EXPECT_FALSE(kit->feed("\x01\x02", reads(3)).passed);
    // The sentinel is left off so that the second read finds nothing. With it, that read would
    // take the 0x05 and no exception would be logged.
    const parserkit::Outcome cut = kit->feed("\x01", reads(2), false);
    EXPECT_FALSE(cut.passed);
    EXPECT_TRUE(cut.logged(Fw::LogError, "ProtocolGame parse message exception")) << cut.why;
    // Each cut of a record that reads what it needs ends in the short-message error.
    EXPECT_EQ(kit->cutFailures("\x01\x02", reads(2)), std::vector<std::string>{});
    // The two-byte record has cuts of 0 and 1 bytes. The cut at 0 fails its single read as it
    // should, so only the cut at 1 is listed.
    const std::vector<std::string> uncut = kit->cutFailures("\x01\x02", reads(1));
    ASSERT_EQ(uncut.size(), 1u) << "the cut at 1 reads its one byte and throws nothing";
    EXPECT_EQ(uncut[0].rfind("cut at 1: ", 0), 0u) << uncut[0];
    // Without the sentinel the body must end where the record does.
    EXPECT_TRUE(kit->feed("\x01\x02", reads(2), false).passed);
    EXPECT_FALSE(kit->feed("\x01\x02", reads(1), false).passed);
}

TEST_F(ParserKitTest, TheTapSeesLeastFormsThatLuaDoesNot)
{
    // This Lua table has one handler that appends to `seen`, so the string tells whether a raise
    // got as far as Lua.
    g_lua.runBuffer("seen = '' g_game = {onPing = function() seen = seen .. 'ping ' end}", "=kit");
    const parserkit::Outcome least = kit->feed("", [](ProtocolGame&, const Protocol::InputMessagePtr&, parserkit::Outcome&) {
        gameevents::tapOnly("onPing");
    });
    ASSERT_TRUE(least.passed) << least.why;
    ASSERT_EQ(least.events.size(), 1u);
    EXPECT_EQ(least.events[0].name, "onPing");
    EXPECT_EQ(dvtest::luaEval("seen"), "");

    // Events are kept per body, so the count is 1 again and not 2.
    const parserkit::Outcome real = kit->feed("", [](ProtocolGame&, const Protocol::InputMessagePtr&, parserkit::Outcome&) {
        gameevents::onPing();
    });
    ASSERT_TRUE(real.passed) << real.why;
    ASSERT_EQ(real.events.size(), 1u);
    EXPECT_EQ(real.events[0].name, "onPing");
    EXPECT_EQ(dvtest::luaEval("seen"), "ping ");
}

TEST_F(ParserKitTest, ThePeerEncodesATableInOneRun)
{
    // The bodies come back in the order of the records. Numbers are written low byte first: 0x1234
    // becomes 34 12, and creature 0x10000001 becomes 01 00 00 10 after the two FF bytes.
    const auto bodies = kit->encode({{{"record", "position"}, {"value", {0x1234, 0x0506, 7}}},
                                     {{"record", "mapped"}, {"creature", 0x10000001}}});
    ASSERT_EQ(bodies.size(), 2u);
    EXPECT_EQ(bodies[0], std::string("\x34\x12\x06\x05\x07", 5));
    EXPECT_EQ(bodies[1], std::string("\xFF\xFF\x01\x00\x00\x10", 6));
    const parserkit::Outcome at = kit->feed(bodies[0], Kit::decoder("position"));
    EXPECT_TRUE(at.passed) << at.why;
    EXPECT_EQ(at.position, Position(0x1234, 0x0506, 7));
}

} // namespace
