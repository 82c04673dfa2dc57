// Speech, channel and text messages encoded by the game peer (the server
// codes from the committed mode table) and fed to the real dispatcher: the
// fields each mode carries at every protocol range, the events in their
// order, the numbers put on the map, and what cut or unknown modes leave.
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>

#include "messagecases.h"

#include "base/core/dispatcher.h"
#include "base/stdext/color.h"
#include "game/game.h"
#include "lua/luabinder.h"
#include "lua/luainterface.h"
#include "support/files.h"
#include "support/luachunks.h"
#include "support/tempdir.h"
#include "world/things/animatedtext.h"
#include "world/map/map.h"
#include "support/paths.h"

using namespace messagecases::names;

namespace {

// Rows and hand-written bodies repeat this position as literals, 101,102,7 in the texts and 65 00
// 66 00 07 in the bytes, so changing it means changing those too.
const Position Here{101, 102, 7};

// The event texts, positions as "x,y,z" and the invalid one as "none".
std::vector<std::string> texts(const std::vector<GameEventTap::Event>& events)
{
    std::vector<std::string> out;
    for (const GameEventTap::Event& event : events) {
        // An event reads as its name and then each argument after one blank, for example "onTalk
        // Rat 0 4 t 0 none". An empty string argument still gets its blank, so it shows as two
        // blanks in a row.
        std::string text = event.name;
        // The pointer form of any_cast gives null for another type instead of throwing, which lets
        // one loop handle positions and everything argText prints.
        for (const std::any& arg : event.args) {
            if (const auto* p = std::any_cast<Position>(&arg))
                text += p->isValid() ? fmt::format(" {},{},{}", p->x, p->y, p->z) : " none";
            else
                text += " " + messagecases::argText(arg);
        }
        out.push_back(text);
    }
    return out;
}

// The committed table of server codes: codes[mode] per column, columns by first version.
struct ModeCodes
{
    // Must ascend, because code() keeps the last column whose first version is not above the one
    // asked for.
    std::vector<int> firstVersion;
    // The outer index is the mode itself and the inner one the column; nullopt marks a mode that
    // has no code in that range.
    std::vector<std::vector<std::optional<int>>> codes;

    // With columns starting at 100 and 200, version 150 gives column 0 and version 200 gives
    // column 1. A version before the first column has no code at all, while a mode beyond the
    // table throws from at().
    std::optional<int> code(int version, int mode) const
    {
        int column = -1;
        for (size_t i = 0; i < firstVersion.size(); ++i)
            if (version >= firstVersion[i])
                column = int(i);
        return column < 0 ? std::nullopt : codes.at(mode).at(column);
    }
    // A mode another, lower mode shares its code with reads back as that one.
    bool readsBack(int version, int mode) const
    {
        // If this mode has no code, the answer is false on either path: a lower mode without a
        // code compares equal, and otherwise has_value() fails at the end.
        const auto mine = code(version, mode);
        for (int lower = 0; lower < mode; ++lower)
            if (code(version, lower) == mine)
                return false;
        return mine.has_value();
    }
};

// The mode is the row's position below the header, and the first cell of a row is skipped without
// being compared to it. Rows therefore have to stay in mode order without gaps, and a blank line
// would shift the modes after it.
ModeCodes readModeCodes()
{
    ModeCodes table;
    std::istringstream in(dvtest::readFile(dvtest::sourceDir() + "/tests/fixtures/game/message-modes.csv"));
    std::string line, cell;
    std::getline(in, line);
    std::istringstream header(line);
    std::getline(header, cell, ',');
    // A heading such as "100-199" yields 100. Without a dash, find() returns npos and substr()
    // keeps the whole cell, so an open-ended column works as well.
    while (std::getline(header, cell, ','))
        table.firstVersion.push_back(std::stoi(cell.substr(0, cell.find('-'))));
    while (std::getline(in, line)) {
        std::istringstream row(line);
        std::getline(row, cell, ',');
        std::vector<std::optional<int>> codes;
        // A lone dash becomes nullopt; stoi throws on other text that does not start with a
        // number, so a malformed cell stops the test instead of becoming a code.
        while (std::getline(row, cell, ','))
            codes.push_back(cell == "-" ? std::nullopt : std::optional<int>(std::stoi(cell)));
        table.codes.push_back(codes);
    }
    return table;
}

// One message to encode, paired with the client it is encoded for; encodeRows takes a whole list
// of them and the body at index i belongs to case i.
struct Case
{
    json record;
    Context context;
};

// The kit encodes and feeds the messages, while the numbers land on the global map. That map
// outlives a single test, so it is cleared on both sides of each one.
class TalkMessagesTest : public GameTest, protected messagecases::MessageKit
{
protected:
    void SetUp() override
    {
        // Only a starting context: tests move the client to another version or feature set, either
        // with Kit::apply or through the feed overloads that take a context.
        kit = std::make_unique<Kit>(Context{1098, {}, 10}, parserkit::thingsDescription({json::object()}));
        clearTexts();
    }
    void TearDown() override
    {
        clearTexts();
        kit.reset();
        GameTest::TearDown();
    }
    static void clearTexts()
    {
        // Numbers still waiting in the dispatcher are run first, so that they are removed with the
        // rest and do not turn up in a later check.
        g_mapTextDispatcher.poll();
        // Looping over a copy keeps the iteration valid while removeAnimatedText changes the map's
        // own list.
        const std::vector<AnimatedTextPtr> all = g_map.getAnimatedTexts();
        for (const AnimatedTextPtr& text : all)
            g_map.removeAnimatedText(text);
    }
    // The numbers on the map as "text/colour@x,y,z", in order.
    static std::vector<std::string> numbers()
    {
        // Without this poll, numbers still queued by the message just fed would be missing from
        // the result.
        g_mapTextDispatcher.poll();
        std::vector<std::string> out;
        for (const AnimatedTextPtr& text : g_map.getAnimatedTexts()) {
            const Color c = text->getColor();
            const Position& p = text->getPosition();
            out.push_back(fmt::format("{}/{},{},{}@{},{},{}", text->getText(), int(c.r()), int(c.g()), int(c.b()), p.x,
                                      p.y, p.z));
        }
        return out;
    }
    // Spells a palette index the way numbers() spells a colour, so a row can build its expected
    // text as "100/" + colour(180) + "@101,102,7".
    static std::string colour(int index)
    {
        const Color c = Color::from8bit(index);
        return fmt::format("{},{},{}", int(c.r()), int(c.g()), int(c.b()));
    }
    using MessageKit::feed;
    // Takes raw bytes, opcode first. The cast matters for opcodes such as 0xAA, which are negative
    // where char is signed. Declaring this overload would hide the inherited ones, hence the using
    // line above it.
    Outcome feed(const std::string& body, bool sentinel = true)
    {
        return kit->feedBody(body, uint8_t(body[0]), messagecases::noRecord(), sentinel);
    }
};

// What one body should produce. The rows run parallel to the encoded cases, so both lists must
// grow together.
struct TalkRow
{
    Context context;
    int mode;
    std::string event;
};

// The talk rule's modes and what each carries.
const std::vector<int> AtPosition = {1, 2, 3, 9, 11, 34, 35, 43, 44, 51, 56};
// These expect channel 9 in the event and no position.
const std::vector<int> InChannel = {6, 7, 8, 13};
// The word sits in the message but leaves no trace in the event, which looks like that of a plain
// mode.
const std::vector<int> WithWord = {47};
// Neither a channel nor a position: the event shows channel 0 and "none".
const std::vector<int> TalkPlain = {4, 5, 10, 12, 14, 48, 49};

TEST_F(TalkMessagesTest, EveryTalkModeAtEveryProtocolRange)
{
    const ModeCodes table = readModeCodes();
    // Modes 0 to 56, the highest one listed above; with fewer rows codes.at(56) would throw.
    ASSERT_EQ(table.codes.size(), 57u);
    std::vector<TalkRow> rows;
    std::vector<Case> cases;
    // Crosses a group of modes with the versions and appends one row and one case for each pair
    // that can be checked. The where argument only shapes the expected text.
    const auto add = [&](const std::vector<int>& modes, const std::string& where) {
        for (const int version : {760, 850, 870, 1000, 1038, 1050, 1098, 1332}) {
            // Statement ids and levels ride along where the servers send them.
            const bool late = version >= 1055;
            // At 1098 and 1332 both features are on and level 7 is expected; the six earlier
            // versions run without them and expect 0, although the record holds a level every
            // time.
            const Context context{uint16_t(version), late ? std::vector<int>{45, 46} : std::vector<int>{}};
            for (const int mode : modes) {
                // A mode without a code cannot be sent, and one that shares its code with a lower
                // mode would come back under the lower number.
                if (!table.readsBack(version, mode))
                    continue;
                const std::string at = where == "position" ? "101,102,7" : "none";
                const int channel = where == "channel" ? 9 : 0;
                // For mode 7 at 1098 this gives "onTalk Rat 7 7 hi 9 none": level, mode, text,
                // channel, position.
                rows.push_back({context, mode, fmt::format("onTalk Rat {} {} hi {} {}", late ? 7 : 0, mode, channel, at)});
                // The record holds the fields of all groups whatever the mode, so a field of the
                // wrong group showing up in the event would be noticed.
                cases.push_back({message("talk", {{"name", "Rat"}, {"mode", mode}, {"text", "hi"}, {"level", 7},
                                                  {"statement", 5}, {"position", {Here.x, Here.y, Here.z}},
                                                  {"channel", 9}, {"word", 0x47474747}}),
                                 context});
            }
        }
    };
    add(AtPosition, "position");
    add(InChannel, "channel");
    add(WithWord, "word");
    add(TalkPlain, "plain");
    const std::vector<std::string> bodies = kit->encodeRows(cases);
    std::set<int> seenModes;
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(fmt::format("mode {} at {}", rows[i].mode, rows[i].context.client));
        // The bodies were encoded in one go for many clients, so the client has to be set to this
        // row's context before its body is read.
        Kit::apply(rows[i].context);
        const Outcome out = feed(bodies[i]);
        EXPECT_TRUE(out.passed) << out.why;
        EXPECT_EQ(texts(out.events), std::vector<std::string>{rows[i].event});
        seenModes.insert(rows[i].mode);
    }
    // Every mode of the rule has a code in some range.
    EXPECT_EQ(seenModes.size(), AtPosition.size() + InChannel.size() + WithWord.size() + TalkPlain.size());
}

TEST_F(TalkMessagesTest, TheStatementByteAndTheLevel)
{
    struct Row
    {
        const char* name;
        Context context;
        int statement;
        std::string event;
    };
    // Feature 45 alone brings the statement but no level, so 300 is sent in and 0 is expected.
    // Feature 46 alone brings the level, and 300 shows that it is wider than one byte.
    const Row rows[] = {
        {"statement 0 at 1300: no extra byte", {1300, {45}}, 0, "onTalk Rat 0 1 hi 0 101,102,7"},
        {"statement 5 at 1300: one byte", {1300, {45}}, 5, "onTalk Rat 0 1 hi 0 101,102,7"},
        {"statement 5 at 1280: none", {1280, {45}}, 5, "onTalk Rat 0 1 hi 0 101,102,7"},
        {"no statement without the feature", {1300, {46}}, 5, "onTalk Rat 300 1 hi 0 101,102,7"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Outcome out = feed(row.context, "talk",
                                 {{"name", "Rat"}, {"mode", 1}, {"text", "hi"}, {"statement", row.statement},
                                  {"level", 300}, {"position", {Here.x, Here.y, Here.z}}});
        EXPECT_TRUE(out.passed) << out.why;
        EXPECT_EQ(texts(out.events), std::vector<std::string>{row.event});
    }
    // The bytes themselves: 0xAA, statement 5, name "R", the dropped byte, code 1, position, text "".
    Kit::apply({1300, {45}});
    // The length is given because the zero bytes would otherwise end the string early: 1 opcode, 4
    // statement, 3 name, 1 dropped, 1 code, 5 position and 2 text length bytes make 17.
    const Outcome out = feed(std::string("\xAA\x05\x00\x00\x00\x01\x00R\x63\x01\x65\x00\x66\x00\x07\x00\x00", 17));
    EXPECT_TRUE(out.passed) << out.why;
    EXPECT_EQ(texts(out.events), std::vector<std::string>{"onTalk R 0 1  0 101,102,7"});
}

TEST_F(TalkMessagesTest, NamesWithAndWithoutFeature22)
{
    struct Row
    {
        std::string name;
        std::string formatted;
    };
    // With the feature on, the first letter of each word is raised and blanks stay as they are,
    // leading, doubled and trailing ones included. An empty name must pass through unchanged.
    const Row rows[] = {
        {"john doe", "John Doe"},
        {"  two  blanks ", "  Two  Blanks "},
        {"", ""},
        {"x", "X"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        for (const bool on : {true, false}) {
            const Context context{1098, on ? std::vector<int>{22} : std::vector<int>{}};
            const std::string name = on ? row.formatted : row.name;
            Outcome out = feed(context, "talk", {{"name", row.name}, {"mode", 4}, {"text", "t"}});
            EXPECT_TRUE(out.passed) << out.why;
            EXPECT_EQ(texts(out.events), std::vector<std::string>{"onTalk " + name + " 0 4 t 0 none"});
            // The same name goes through a second message, since both apply the feature to the
            // name they read.
            out = feed(context, "open_private_channel", {{"name", row.name}});
            EXPECT_TRUE(out.passed) << out.why;
            EXPECT_EQ(texts(out.events), std::vector<std::string>{"onOpenPrivateChannel " + name});
        }
    }
    // Channel names are passed as read.
    const Context context{1098, {22}};
    // Feature 22 is on here, yet "john doe" keeps its small letters.
    Outcome out = feed(context, "open_channel", {{"channel", 3}, {"name", "john doe"}});
    EXPECT_EQ(texts(out.events), std::vector<std::string>{"onOpenChannel 3 john doe"});
    out = feed(context, "channel_list", {{"channels", {{1, "trade chat"}}}});
    // Stops the test before events[0] is touched if nothing was raised.
    ASSERT_EQ(out.events.size(), 1u);
    const auto list = std::any_cast<Game::IdNames>(out.events[0].args.at(0));
    EXPECT_EQ(list, (Game::IdNames{{1, "trade chat"}}));
}

TEST_F(TalkMessagesTest, AnInvalidPositionReachesLuaAsNil)
{
    catchGameEvents();
    gameEvents();
    // Mode 7 carries a channel and no position, so the event's position stays invalid; the mode 1
    // talk after it shows that a valid one still arrives.
    Outcome out = feed({1098, {}}, "talk", {{"name", "Rat"}, {"mode", 7}, {"channel", 9}, {"text", "hi"}});
    EXPECT_TRUE(out.passed) << out.why;
    out = feed({1098, {}}, "talk", {{"name", "Rat"}, {"mode", 1}, {"position", {Here.x, Here.y, Here.z}}, {"text", "hi"}});
    EXPECT_TRUE(out.passed) << out.why;
    // These texts come from the Lua side, which is why the missing position reads "nil" here and
    // not "none" as in texts().
    EXPECT_EQ(gameEvents(), (std::vector<std::string>{"onTalk Rat 0 7 hi 9 nil", "onTalk Rat 0 1 hi 0 101,102,7"}));
}

TEST_F(TalkMessagesTest, ChannelMessages)
{
    struct Row
    {
        const char* name;
        Context context;
        const char* message;
        json fields;
        std::vector<std::string> events;
    };
    // A list prints as "?", so that row only proves the event was raised and its entries are
    // compared at the end. 65535 is the largest 16-bit channel id, and 1199 and 1309 are the last
    // versions before their opcodes change meaning.
    const Row rows[] = {
        {"the list in message order", {1098, {}}, "channel_list", {{"channels", {{7, "b"}, {2, "a"}}}},
         {"onChannelList ?"}},
        {"an open channel", {1098, {}}, "open_channel", {{"channel", 3}, {"name", "Help"}}, {"onOpenChannel 3 Help"}},
        {"with 11: two name lists dropped", {1098, {11}}, "open_channel",
         {{"channel", 3}, {"name", "Help"}, {"joined", {"ann", "bob"}}, {"invited", {"cy"}}}, {"onOpenChannel 3 Help"}},
        {"an own private channel", {1098, {}}, "open_own_private_channel", {{"channel", 65535}, {"name", "Mine"}},
         {"onOpenOwnPrivateChannel 65535 Mine"}},
        {"an own private channel with 11", {1098, {11}}, "open_own_private_channel",
         {{"channel", 4}, {"name", "Mine"}, {"invited", {"dee"}}}, {"onOpenOwnPrivateChannel 4 Mine"}},
        {"a rule violation channel", {1098, {}}, "rule_violation_channel", {{"channel", 12}},
         {"onRuleViolationChannel 12"}},
        {"a rule violation removed below 1200", {1199, {}}, "rule_violation_remove", {{"name", "Eve"}},
         {"onRuleViolationRemove Eve"}},
        {"a rule violation cancelled", {1098, {}}, "rule_violation_cancel", {{"name", "Eve"}},
         {"onRuleViolationCancel Eve"}},
        {"a rule violation lock below 1310", {1309, {}}, "rule_violation_lock", json::object(),
         {"onRuleViolationLock"}},
        {"a closed channel", {1098, {}}, "close_channel", {{"channel", 5}}, {"onCloseChannel 5"}},
        {"a channel event", {1098, {}}, "channel_event", {{"channel", 5}, {"name", "Ann"}, {"type", 2}},
         {"onChannelEvent 5 Ann 2"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Outcome out = feed(row.context, row.message, row.fields);
        EXPECT_TRUE(out.passed) << out.why;
        EXPECT_EQ(texts(out.events), row.events);
    }
    // From 1200 and 1310 the opcodes belong to other messages: the old
    // message's bytes raise none of its events there.
    for (const auto& [client, name] : {std::pair<uint16_t, const char*>{1200, "rule_violation_remove"},
                                        {1310, "rule_violation_lock"}}) {
        SCOPED_TRACE(name);
        // Encoded for the version just below, 1199 or 1309, where the message still exists, and
        // then fed to 1200 or 1310.
        const std::string body = encode({uint16_t(client - 1), {}}, name, {{"name", "Eve"}});
        Kit::apply({client, {}});
        // No sentinel and no check of passed: another message reads these bytes and need not end
        // where they do.
        const Outcome out = feed(body, false);
        for (const std::string& event : texts(out.events))
            EXPECT_EQ(event.rfind("onRuleViolation", 0), std::string::npos) << event;
    }
    // The list's entries in message order.
    const Outcome out = feed({1098, {}}, "channel_list", {{"channels", {{7, "b"}, {2, "a"}, {7, "c"}}}});
    ASSERT_EQ(out.events.size(), 1u);
    // Id 7 appears twice and both entries must survive in their places: the list is neither sorted
    // nor merged by id.
    EXPECT_EQ(std::any_cast<Game::IdNames>(out.events[0].args.at(0)), (Game::IdNames{{7, "b"}, {2, "a"}, {7, "c"}}));
}

TEST_F(TalkMessagesTest, TextMessagesAndTheirNumbers)
{
    struct Row
    {
        const char* name;
        Context context;
        json fields;
        std::vector<std::string> numbers; // text/colour@position
    };
    const json at = {Here.x, Here.y, Here.z};
    const std::string here = "@101,102,7";
    // The large values probe the widths: 4000000000 does not fit a signed 32-bit number, and
    // 5000000000 and 1 << 40 do not fit 32 bits at all. A zero is left out in the two-number modes
    // 22 and 25 but shown in the one-number mode 26.
    const Row rows[] = {
        {"6: a channel, then the text", {1098, {}}, {{"mode", 6}, {"channel", 8}}, {}},
        {"21: two numbers", {1098, {}},
         {{"mode", 21}, {"position", at}, {"value1", 100}, {"colour1", 180}, {"value2", 7}, {"colour2", 5}},
         {"100/" + colour(180) + here, "7/" + colour(5) + here}},
        {"22: the first 0 is not shown", {1098, {}},
         {{"mode", 22}, {"position", at}, {"value1", 0}, {"colour1", 180}, {"value2", 150}, {"colour2", 30}},
         {"150/" + colour(30) + here}},
        {"25: no number at all", {1098, {}}, {{"mode", 25}, {"position", at}, {"colour1", 1}, {"colour2", 2}}, {}},
        {"23: one number", {1098, {}}, {{"mode", 23}, {"position", at}, {"value", 4000000000u}, {"colour", 40}},
         {"4000000000/" + colour(40) + here}},
        {"26: even 0 is shown", {1098, {}}, {{"mode", 26}, {"position", at}, {"value", 0}, {"colour", 41}},
         {"0/" + colour(41) + here}},
        {"41", {1098, {}}, {{"mode", 41}, {"position", at}, {"value", 12}, {"colour", 42}},
         {"12/" + colour(42) + here}},
        {"24 at 1331: a 4-byte value", {1331, {}}, {{"mode", 24}, {"position", at}, {"value", 99}, {"colour", 43}},
         {"99/" + colour(43) + here}},
        {"24 at 1332: an 8-byte value", {1332, {}},
         {{"mode", 24}, {"position", at}, {"value", 5000000000ull}, {"colour", 44}},
         {"5000000000/" + colour(44) + here}},
        {"27 at 1331", {1331, {}}, {{"mode", 27}, {"position", at}, {"value", 1}, {"colour", 45}},
         {"1/" + colour(45) + here}},
        {"27 at 1332", {1332, {}}, {{"mode", 27}, {"position", at}, {"value", 1ull << 40}, {"colour", 46}},
         {std::to_string(1ull << 40) + "/" + colour(46) + here}},
        {"31: a word dropped", {1098, {}}, {{"mode", 31}, {"word", 0x3131}}, {}},
        {"32", {1098, {}}, {{"mode", 32}, {"word", 0x3232}}, {}},
        {"33", {1098, {}}, {{"mode", 33}, {"word", 0x3333}}, {}},
        {"20: the text alone", {1098, {}}, {{"mode", 20}}, {}},
        {"a mode of the old ranges", {760, {}}, {{"mode", 17}}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The map keeps its numbers from row to row, so without this each row would also see those
        // of the rows before it.
        clearTexts();
        // A copy, because the rows are const and the shared text is added to every one.
        json fields = row.fields;
        fields["text"] = "You lose.";
        const Outcome out = feed(row.context, "text_message", fields);
        EXPECT_TRUE(out.passed) << out.why;
        EXPECT_EQ(texts(out.events),
                  std::vector<std::string>{fmt::format("onTextMessage {} You lose.", row.fields["mode"].get<int>())});
        EXPECT_EQ(numbers(), row.numbers);
    }
    // An empty text is still one string: the next byte is the next opcode.
    // Code 20 at 1098 is mode 50.
    Kit::apply({1098, {}});
    // Opcode 0xB4, code 0x14, which is 20, and a text length of 0. The explicit 4 keeps the two
    // zero bytes in the string.
    const Outcome out = feed(std::string("\xB4\x14\x00\x00", 4));
    EXPECT_TRUE(out.passed) << out.why;
    EXPECT_EQ(texts(out.events), std::vector<std::string>{"onTextMessage 50 "});
}

TEST_F(TalkMessagesTest, TheNumbersAreUpWhenGameHandsTheTextOn)
{
    // Polls before counting, so the handler sees numbers already queued when it runs and not just
    // those on the map by then.
    g_lua.bindGlobalFunction("numbersShown", [] {
        g_mapTextDispatcher.poll();
        return int(g_map.getAnimatedTexts().size());
    });
    // Starting at -1 separates a handler that was never called from one called before the numbers
    // were up, which would leave 0.
    g_lua.runBuffer("shownAtText = -1 g_game = {onTextMessage = function() shownAtText = numbersShown() end}", "=talk");
    const Outcome out = feed({1098, {}}, "text_message",
                             {{"mode", 21}, {"position", {Here.x, Here.y, Here.z}}, {"value1", 10}, {"colour1", 1},
                              {"value2", 20}, {"colour2", 2}, {"text", "hit"}});
    EXPECT_TRUE(out.passed) << out.why;
    EXPECT_EQ(dvtest::luaEval("shownAtText"), "2");
    g_lua.runBuffer("g_game = nil numbersShown = nil", "=talk");
}

// Runs the body with "packet.log" in a folder of its own: the record it leaves.
std::string packetLogOf(const std::function<void()>& run)
{
    dvtest::TempDir dir("talkpacketlog");
    const std::filesystem::path before = std::filesystem::current_path();
    // The log is written under a relative name, so moving the working directory catches it and
    // keeps records of other runs out.
    std::filesystem::current_path(dir.path());
    run();
    // Goes back before dir is destroyed, since some platforms refuse to delete the current
    // directory.
    std::filesystem::current_path(before);
    // No log gives an empty string. The file is read before the folder is removed at the end of
    // the function.
    return std::filesystem::exists(dir / "packet.log") ? dvtest::readFile((dir / "packet.log").string()) : "";
}

TEST_F(TalkMessagesTest, UnknownModesThrowBeforeGameHearsOfThem)
{
    struct Row
    {
        const char* name;
        const char* message;
        // The raw server code, which goes into the message without passing through the mode table;
        // the error names this code and not a mode.
        int code;
        std::string error;
    };
    // At 1098 code 0 is mode 0, code 16 is mode 15, code 47 and 255 are no mode.
    const Row rows[] = {
        {"talk: mode 0", "talk", 0, "ProtocolGame::parseTalk: unknown message mode 0"},
        {"talk: a mode without a layout", "talk", 16, "ProtocolGame::parseTalk: unknown message mode 16"},
        {"talk: a code of no mode", "talk", 47, "ProtocolGame::parseTalk: unknown message mode 47"},
        {"talk: code 255", "talk", 255, "ProtocolGame::parseTalk: unknown message mode 255"},
        {"text: a code of no mode", "text_message", 47, "ProtocolGame::parseTextMessage: unknown message mode 47"},
        {"text: code 255", "text_message", 255, "ProtocolGame::parseTextMessage: unknown message mode 255"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string body = encode({1098, {}}, row.message, {{"code", row.code}, {"name", "Rat"}, {"text", "hi"}});
        Kit::apply({1098, {}});
        Outcome out;
        // The outcome is assigned through the capture, because packetLogOf itself only returns the
        // log.
        const std::string record = packetLogOf([&] { out = feed(body); });
        EXPECT_EQ(texts(out.events), std::vector<std::string>{});
        const std::vector<std::string> errors = out.lines(Fw::LogError);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].rfind("ProtocolGame parse message exception", 0), 0u) << errors[0];
        // The closing line break is part of the search, so that "mode 47" could not match a longer
        // number such as 470.
        EXPECT_NE(errors[0].find("): " + row.error + "\n"), std::string::npos) << errors[0];
        EXPECT_NE(record.find("error: " + row.error + "\n"), std::string::npos) << record;
        EXPECT_EQ(record.rfind("[EXCEPTION]", 0), 0u) << record;
        EXPECT_EQ(out.lines(Fw::LogWarning), std::vector<std::string>{}) << "the rest, the sentinel too, is dropped";
    }
    // Mode 0 as a text message is a mode without fields.
    const Outcome out = feed({1098, {}}, "text_message", {{"code", 0}, {"text", "hi"}});
    // The same code 0 that talk rejects is accepted here, so the two messages keep separate rules
    // for which modes they know.
    EXPECT_TRUE(out.passed) << out.why;
    EXPECT_EQ(texts(out.events), std::vector<std::string>{"onTextMessage 0 hi"});
}

TEST_F(TalkMessagesTest, EveryCutEndsInTheShortMessageError)
{
    const json at = {Here.x, Here.y, Here.z};
    // The contexts turn on the optional parts, so that cuts fall inside them too: the first talk
    // has a statement and a level, mode 24 is at 1332 with its 8-byte value, and the channel
    // messages with feature 11 carry their name lists.
    const std::vector<Case> cases = {
        {message("talk", {{"name", "Rat"}, {"mode", 1}, {"position", at}, {"text", "hi"}, {"statement", 5},
                          {"level", 3}}),
         {1332, {45, 46}}},
        {message("talk", {{"name", "Rat"}, {"mode", 7}, {"channel", 9}, {"text", "hi"}}), {1098, {}}},
        {message("talk", {{"name", "Rat"}, {"mode", 47}, {"word", 1}, {"text", "hi"}}), {760, {}}},
        {message("text_message", {{"mode", 22}, {"position", at}, {"value1", 5}, {"colour1", 1}, {"value2", 6},
                                  {"colour2", 2}, {"text", "hit"}}),
         {1098, {}}},
        {message("text_message", {{"mode", 24}, {"position", at}, {"value", 5}, {"colour", 1}, {"text", "x"}}),
         {1332, {}}},
        {message("text_message", {{"mode", 23}, {"position", at}, {"value", 5}, {"colour", 1}, {"text", "x"}}),
         {1098, {}}},
        {message("text_message", {{"mode", 6}, {"channel", 2}, {"text", "x"}}), {1098, {}}},
        {message("text_message", {{"mode", 31}, {"text", "x"}}), {1098, {}}},
        {message("channel_list", {{"channels", {{1, "a"}, {2, "bc"}}}}), {1098, {}}},
        {message("open_channel", {{"channel", 1}, {"name", "a"}, {"joined", {"b"}}, {"invited", {"c"}}}), {1098, {11}}},
        {message("open_own_private_channel", {{"channel", 1}, {"name", "a"}, {"invited", {"c"}}}), {1098, {11}}},
        {message("open_private_channel", {{"name", "ab"}}), {1098, {}}},
        {message("rule_violation_channel", {{"channel", 1}}), {1098, {}}},
        {message("rule_violation_remove", {{"name", "ab"}}), {1100, {}}},
        {message("rule_violation_cancel", {{"name", "ab"}}), {1098, {}}},
        {message("close_channel", {{"channel", 1}}), {1098, {}}},
        {message("channel_event", {{"channel", 1}, {"name", "a"}, {"type", 1}}), {1098, {}}},
    };
    const std::vector<std::string> bodies = kit->encodeRows(cases);
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].record.dump());
        Kit::apply(cases[i].context);
        // Both lists collect over all cuts of one body and must stay empty. A message cut after
        // its first number must not leave that number on the map, nor raise its event.
        std::vector<std::string> raised;
        std::vector<std::string> shown;
        // The first callback clears the map so that leftovers are not blamed on a cut. The second
        // notes whatever got through as "cut: text", so a failure shows at which length it
        // happened.
        EXPECT_EQ(messagecases::cutFailures(*kit, bodies[i], [] { clearTexts(); },
                                            [&](size_t cut, const Outcome& out) {
                                                for (const std::string& e : texts(out.events))
                                                    raised.push_back(fmt::format("{}: {}", cut, e));
                                                for (const std::string& n : numbers())
                                                    shown.push_back(fmt::format("{}: {}", cut, n));
                                            }),
                  std::vector<std::string>{});
        // Comparing with an empty list, instead of asking whether it is empty, prints every stray
        // entry when the check fails.
        EXPECT_EQ(raised, std::vector<std::string>{});
        EXPECT_EQ(shown, std::vector<std::string>{}) << "no number of a failing message";
    }
}

} // namespace
