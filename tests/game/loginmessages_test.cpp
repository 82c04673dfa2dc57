// The login and connection messages, encoded by the game peer and fed to the
// real dispatcher: what each sets on Game and the local player, the events it
// raises and what a cut of it leaves.
#include "messagecases.h"

#include "base/stdext/time.h"
#include "game/game.h"
#include "game/protocol/opcodetable.h"
#include "world/creatures/localplayer.h"

using namespace messagecases::names;
using messagecases::eventTexts;

namespace {

// Runs the login-side messages through the real parser. A test gives feed a context, a message
// name and JSON fields; the peer encodes them, the kit's protocol parses the bytes, and the
// returned Outcome holds the events and log lines. Results land in two places: on the player made
// here and on the global g_game, which outlives a row, so a check of a flag must know the value it
// starts from.
class LoginMessagesTest : public GameTest, protected messagecases::MessageKit
{
protected:
    void SetUp() override
    {
        kit = std::make_unique<Kit>(Context{1098, {}, 10}, parserkit::thingsDescription({{}}));
        player = std::make_shared<LocalPlayer>();
        // The protocol works on the very object the test holds, so player->getId() shows what a
        // parsed message wrote.
        kit->protocol().usePlayer(player);
    }
    void TearDown() override
    {
        // Detach the player while the kit still exists: after the reset kit is null and
        // kit->protocol() would dereference it.
        kit->protocol().usePlayer(nullptr);
        kit.reset();
        GameTest::TearDown();
    }
    // One message of the peer in that context, fed with the sentinel behind it.
    LocalPlayerPtr player;
};

TEST_F(LoginMessagesTest, TheLoginAnswerSetsWhatItCarries)
{
    struct Row
    {
        const char* name;
        Context context;
        // What a row leaves out is filled in by the encoder: the rows without serverBeat still
        // expect a beat of 50.
        json fields;
        bool canReportBugs;
        bool canExiva;
        std::vector<std::string> events;
    };
    // The same fields give canExiva false under 1280 and true under 1281, and feature 73 puts
    // onStoreInit in front of onLogin. The second row follows one that left canReportBugs true and
    // expects false, so an answer without the flag byte has to clear it.
    const Row rows[] = {
        {"plain", {1098, {}}, {{"playerId", 0x10203040}, {"serverBeat", 75}, {"canReportBugs", true}}, true, false,
         {"onLogin"}},
        {"no bug flag byte with feature 111", {1098, {111}}, {{"playerId", 5}, {"serverBeat", 50}}, false, false,
         {"onLogin"}},
        {"bug flag 0", {1054, {}}, {{"playerId", 5}, {"canReportBugs", false}}, false, false, {"onLogin"}},
        {"the store comes at once, before the login", {1098, {73}},
         {{"playerId", 5}, {"storeUrl", "http://store"}, {"coinPackageSize", 25}}, true, false,
         {"onStoreInit http://store 25", "onLogin"}},
        {"1280 has no Exiva byte", {1280, {92}}, {{"playerId", 5}, {"exivaOptions", true}}, true, false, {"onLogin"}},
        {"1281 reads the Exiva byte", {1281, {}}, {{"playerId", 5}, {"exivaOptions", true}}, true, true, {"onLogin"}},
        {"1281 with 92 reads one more", {1281, {92}}, {{"playerId", 5}, {"exivaOptions", true}}, true, true,
         {"onLogin"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // g_game keeps this flag from row to row and test to test; the rows that expect false need
        // it cleared first.
        g_game.setCanExivaOptions(false);
        const Outcome out = feed(row.context, "login_answer", row.fields);
        EXPECT_TRUE(out.passed) << out.why;
        EXPECT_EQ(player->getId(), row.fields.at("playerId").get<uint32_t>());
        EXPECT_EQ(g_game.getServerBeat(), row.fields.value("serverBeat", 50));
        EXPECT_EQ(g_game.canReportBugs(), row.canReportBugs);
        EXPECT_EQ(g_game.canExivaOptions(), row.canExiva);
        EXPECT_EQ(eventTexts(out.events), row.events);
    }
    // The kit's feeds keep feature 35 on; without it 0x0A is the login answer.
    Kit::apply({1098, {}});
    EXPECT_TRUE(opcodes::choose(0x0A).parse == &ProtocolGame::parseLogin);
    // Same opcode, other parser: the features applied last decide, so apply has to run before
    // choose.
    Kit::apply({1098, {35}});
    EXPECT_TRUE(opcodes::choose(0x0A).parse == &ProtocolGame::parsePendingGame);
}

TEST_F(LoginMessagesTest, SpeedCoefficientsAreKeptAsRead)
{
    // Feature 36 puts the three coefficients into the answer.
    const Context context{1098, {36}};
    const Outcome out = feed(context, "login_answer", {{"playerId", 9}, {"coefficients", {857.36, 261.29, -4795.01}}});
    ASSERT_TRUE(out.passed) << out.why;
    EXPECT_DOUBLE_EQ(g_game.getSpeedCoefficients().a, 857.36);
    EXPECT_DOUBLE_EQ(g_game.getSpeedCoefficients().b, 261.29);
    EXPECT_DOUBLE_EQ(g_game.getSpeedCoefficients().c, -4795.01);

    // A message cut inside the second keeps the first, and logs nobody in.
    const std::string body = kit->encode({message("login_answer", {{"playerId", 9}, {"coefficients", {1.5, 2.5, 3.5}}}, &context)})[0];
    // feedBody takes bare bytes and no context, so the features the parser goes by are applied by
    // hand.
    Kit::apply(context);
    // 15 bytes are kept: 1 for the opcode, 6 for what precedes the coefficients, 5 for the first
    // coefficient and 3 of the 5 of the second. The last argument leaves the sentinel out, since
    // bytes behind the cut could be read as the missing ones.
    const Outcome cut = kit->feedBody(body.substr(0, 1 + 6 + 5 + 3), 0x17, messagecases::noRecord(), false);
    EXPECT_TRUE(cut.logged(Fw::LogError, "ProtocolGame parse message exception"));
    EXPECT_DOUBLE_EQ(g_game.getSpeedCoefficients().a, 1.5);
    // a is 1.5 from the cut message while b is still 261.29 from the full one before: a value is
    // stored as soon as it is read, not after all three.
    EXPECT_DOUBLE_EQ(g_game.getSpeedCoefficients().b, 261.29);
    EXPECT_EQ(eventTexts(cut.events), std::vector<std::string>{});
    EXPECT_EQ(player->getId(), 9u);
}

TEST_F(LoginMessagesTest, ConnectionMessagesRaiseTheirEvents)
{
    struct Row
    {
        const char* name;
        Context context;
        const char* message;
        json fields;
        std::vector<std::string> events;
    };
    // onDeath gives the type, then the penalty. Feature 70 brings the type and feature 4 the
    // penalty; what is not sent falls back to type 0 and penalty 100. With both features and type
    // 1 the penalty byte is absent, hence "1 100", while type 0 with penalty 30 gives "0 30".
    const Row rows[] = {
        {"login error", {1098, {}}, "login_error", {{"text", "Wrong password."}}, {"onLoginError Wrong password."}},
        {"login error of 1523 with its byte", {1523, {}}, "login_error", {{"text", "No."}}, {"onLoginError No."}},
        {"login advice", {1098, {}}, "login_advice", {{"text", "Rest."}}, {"onLoginAdvice Rest."}},
        {"login wait", {1098, {}}, "login_wait", {{"text", "Queue."}, {"seconds", 12}}, {"onLoginWait Queue. 12"}},
        {"update needed", {1098, {}}, "update_needed", {{"signature", "ABC"}}, {"onUpdateNeeded ABC"}},
        {"session end", {1098, {}}, "session_end", {{"reason", 3}}, {"onSessionEnd 3"}},
        {"pending game", {1098, {35}}, "pending_game", {}, {"onPendingGame"}},
        {"death without 70 and 4", {1098, {}}, "death", {}, {"onDeath 0 100"}},
        {"death with 4: the penalty", {1098, {4}}, "death", {{"penalty", 40}}, {"onDeath 0 40"}},
        {"death with 70 and 4, type 1: no penalty byte", {1098, {4, 70}}, "death", {{"deathType", 1}},
         {"onDeath 1 100"}},
        {"death with 70 and 4, type 0", {1098, {4, 70}}, "death", {{"penalty", 30}}, {"onDeath 0 30"}},
        {"death of 1281 drops a byte", {1281, {70}}, "death", {{"deathType", 2}}, {"onDeath 2 100"}},
        {"ping with 24", {1098, {24}}, "ping", {}, {"onPing"}},
        {"ping without 24", {1098, {}}, "ping", {}, {"onPing"}},
        {"ignored flags", {1098, {}}, "ignored_flags", {{"first", 1}, {"second", 2}}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Outcome out = feed(row.context, row.message, row.fields);
        EXPECT_TRUE(out.passed) << out.why;
        EXPECT_EQ(eventTexts(out.events), row.events);
    }
}

TEST_F(LoginMessagesTest, TheLoginErrorOf1523MayLackItsLastByte)
{
    Kit::apply({1523, {}});
    // The length 6 is needed because the text holds a zero byte, where a plain C string would end
    // after two. The literal is split so that B, a and d are not taken as further digits of the
    // \x00. The bytes are the opcode, the length 3 with its low byte first, and the text. No
    // sentinel follows, as it would stand in the place of the absent byte.
    const Outcome out = kit->feedBody(std::string("\x14\x03\x00" "Bad", 6), 0x14, messagecases::noRecord(), false);
    EXPECT_TRUE(out.passed) << out.why;
    EXPECT_EQ(eventTexts(out.events), std::vector<std::string>{"onLoginError Bad"});
}

TEST_F(LoginMessagesTest, PingBackWithoutPingIsRefused)
{
    const Outcome out = feed({1098, {24}}, "ping_back");
    EXPECT_TRUE(out.passed) << out.why;
    // The refusal is a log line, not a parse exception: the message passes and raises no event.
    EXPECT_TRUE(out.logged(Fw::LogError, "Got an invalid ping from server"));
    EXPECT_EQ(eventTexts(out.events), std::vector<std::string>{});
}

TEST_F(LoginMessagesTest, EnterGameStartsTheGameOnce)
{
    const Context context{1098, {35}};
    EXPECT_FALSE(kit->protocol().isGameInitialized());
    const Outcome first = feed(context, "enter_game");
    EXPECT_TRUE(first.passed) << first.why;
    EXPECT_EQ(eventTexts(first.events), (std::vector<std::string>{"onEnterGame", "onGameStart"}));
    EXPECT_TRUE(kit->protocol().isGameInitialized());
    // The protocol remembers that it has started the game, so the same message again raises
    // onEnterGame without a second onGameStart.
    const Outcome second = feed(context, "enter_game");
    EXPECT_EQ(eventTexts(second.events), std::vector<std::string>{"onEnterGame"});
}

TEST_F(LoginMessagesTest, BugReportFlagAndDeathState)
{
    // Start from false, so that the true below can only come from the message.
    g_game.setCanReportBugs(false);
    EXPECT_TRUE(feed({1098, {}}, "bug_report_flag", {{"canReportBugs", true}}).passed);
    EXPECT_TRUE(g_game.canReportBugs());
    EXPECT_TRUE(feed({1098, {}}, "bug_report_flag", {{"canReportBugs", false}}).passed);
    EXPECT_FALSE(g_game.canReportBugs());

    EXPECT_FALSE(g_game.isDead());
    EXPECT_TRUE(feed({1098, {}}, "death").passed);
    EXPECT_TRUE(g_game.isDead());
}

TEST_F(LoginMessagesTest, TheChallengeSetsTheServerTimeOffset)
{
    struct Row
    {
        const char* name;
        uint16_t client;
        // Seconds by which the pretended server clock leads ours, negative when it lags. It is
        // also the offset expected: now + 3600 sent as the timestamp gives 3600.
        int64_t ahead;
    };
    const Row rows[] = {{"before 1405", 1098, 3600}, {"1405 reads one byte more", 1405, -120}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Context context{row.client, {}};
        const Outcome out = feed(context, "challenge",
                                 {{"timestamp", stdext::time_seconds() + row.ahead}, {"random", 7}});
        // The login message cannot go out without a connection; the offset is set before.
        EXPECT_FALSE(out.logged(Fw::LogError, "ProtocolGame parse message exception")) << out.why;
        // The local clock is read when the message is built and again for the offset. If a second
        // passes between the two, 3600 becomes 3599, which the margin of 2 accepts.
        EXPECT_NEAR(double(g_game.getServerTimeOffset()), double(row.ahead), 2.0);
    }
    // message takes the context by address, so it needs a named object that lives through the
    // encoding.
    const Context ctx1405{1405, {}};
    const std::string body = kit->encode({message("challenge", {{"timestamp", 1}}, &ctx1405)})[0];
    EXPECT_EQ(body.size(), 7u) << "a challenge of 1405 has six bytes after its opcode";
}

TEST_F(LoginMessagesTest, EveryCutEndsInTheShortMessageError)
{
    struct Row
    {
        Context context;
        const char* message;
        json fields;
    };
    // The first row switches on 36, 73 and 92 together, so that cuts also fall inside the optional
    // parts of the answer.
    const Row rows[] = {
        {{1281, {36, 73, 92}}, "login_answer", {{"playerId", 3}, {"storeUrl", "u"}}},
        {{1523, {}}, "login_wait", {{"text", "w"}}},
        {{1098, {}}, "login_advice", {{"text", "a"}}},
        {{1098, {}}, "update_needed", {{"signature", "s"}}},
        {{1098, {}}, "session_end", {}},
        {{1405, {}}, "challenge", {}},
        {{1281, {4, 70}}, "death", {}},
        {{1098, {}}, "bug_report_flag", {}},
        {{1098, {}}, "ignored_flags", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.message);
        const std::string body = kit->encode({message(row.message, row.fields, &row.context)})[0];
        // encode was given its context by pointer, but the parser goes by the features applied
        // globally; both must come from the same row.
        Kit::apply(row.context);
        std::vector<std::string> raised;
        EXPECT_EQ(messagecases::cutFailures(*kit, body, [] {},
                                            [&](size_t cut, const Outcome& out) {
                                                // The store event is raised while the answer is
                                                // still being read, so a cut behind the store part
                                                // has it rightly; 25 is the package size when the
                                                // row names none. Another event would be recorded
                                                // with the length of its cut, as in "9: onLogin".
                                                for (const std::string& e : eventTexts(out.events))
                                                    if (e != "onStoreInit u 25")
                                                        raised.push_back(fmt::format("{}: {}", cut, e));
                                            }),
                  std::vector<std::string>{});
        EXPECT_EQ(raised, std::vector<std::string>{}) << "a cut message raises nothing";
    }
}

} // namespace
