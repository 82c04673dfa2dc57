// The sample's client in the demo world, turned hostile once the player has
// entered, with a module of the kind a work directory may hold beside the
// sample's: on a say it posts work that fails, fails itself with the text,
// or shows a picture named after it. Whatever the flood, what the connection
// makes the client log projects to less than 10 MB an hour, its first lines
// are written whole and every line is either written whole or counted; the
// missing pictures are looked up once each. A session at a person's pace
// logs every line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "sampleclient.h"
#include "sampleenv.h"
#include "support/gamepeer.h"
#include "support/logentries.h"
#include "support/paths.h"
#include "support/support.h"

namespace samplelogflood {

using namespace dvtest;
using namespace std::chrono_literals;
using nlohmann::json;

// 10 MB an hour, as a minute's share.
constexpr double BoundAMinute = 10e6 / 60;
// The flood starts a second after the player has entered.
constexpr int64_t FloodAfterMillis = 1000;
constexpr int Pictures = 5000;

json say(const std::string& text)
{
    return {{"message", "talk"}, {"name", "Wanderer"}, {"mode", 1},
            {"level", 1},        {"text", text},       {"position", {1003, 996, 7}}};
}

struct Row
{
    const char* name;
    json flood; // the world's "hostile": see tools/gamepeer/flood.py
    // The first line of each kind a message causes: its start, and what the
    // whole line holds.
    std::vector<std::pair<std::string, std::string>> firsts;
    // Lines a message causes, and those the row causes besides.
    size_t linesPerMessage;
    size_t linesBesides = 0;
    bool paced = false;   // a person's pace: nothing left out
    bool pictures = false; // the pictures' file lookups counted under strace
};

void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

std::vector<Row> rows()
{
    const std::string x(1000, 'x'), y(1000, 'y'), p(100, 'p'), z(60'000, 'z');
    const std::string chat = "[sample] chat Wanderer: ";
    const std::string raised = "Lua exception: g_game.onTalk: /game_console/console.lua:";
    const std::string posted = "Lua exception: /game_console/console.lua:";
    const std::string unknown = fmt::format("ProtocolGame::getMappedThing: no creature with id {}", 0x10000007);
    const std::string notFound = "ProtocolGame::parseCreatureMove: no creature found to move";
    const json move = {{"message", "creature_move"}, {"creature", 0x10000007}, {"to", {1001, 1000, 7}}};
    return {
        {"says", {{"send", json(10, say(x))}, {"seconds", 10}}, {{chat + "x", chat + x}}, 1},
        {"texts",
         {{"send", json(10, {{"message", "text_message"}, {"mode", 20}, {"text", y}})}, {"seconds", 10}},
         {{"[sample] chat y", "[sample] chat " + y}},
         1},
        {"posted",
         {{"send", json(10, say("post " + p))}, {"seconds", 10}},
         {{chat + "post", chat + "post " + p}, {posted, "posted: " + p + "\nstack traceback:"}},
         2},
        {"long errors every 10.5 s",
         {{"send", say("raise " + z)}, {"frames", 10}, {"pause", 10.5}, {"seconds", 32}},
         {{chat + "raise", chat + "raise " + z}, {raised, z + "\nstack traceback:"}},
         2},
        {"missing pictures",
         // Paced: on a fast machine the unpaced flood is over before its rate can be judged.
         {{"send", json(10, say("picture n{n}"))}, {"cycle", Pictures}, {"total", 3 * Pictures / 10}, {"pause", 0.008}},
         {{chat + "picture", chat + "picture n0"}, {"Unable to load texture", "'/pictures/n0'"}},
         1,
         Pictures,
         false,
         true},
        {"unknown creature moves",
         {{"send", json(100, move)}, {"seconds", 10}},
         {{unknown, "\n\t[C++]: "}, {notFound, "\n\t[C++]: "}},
         2},
        {"a person's pace", {{"send", say("talk {n} " + p)}, {"pause", 0.2}, {"seconds", 20}}, {{chat + "talk", p}},
         1, 0, true},
    };
}

// A say's kind is its first word.
constexpr const char* ModuleScript = R"(-- What a module may do with what the server says.
g_logger.setLogFile(%LOG%)
local picture = nil
local function onTalk(name, level, mode, text)
  local kind, rest = text:match("^(%a+) (.*)$")
  if kind == "post" then
    g_dispatcher.addEvent(function() error("posted: " .. rest) end)
  elseif kind == "raise" then
    error(rest)
  elseif kind == "picture" then
    picture = picture or g_ui.createWidget("UIWidget", rootWidget)
    picture:setImageSource("/pictures/" .. rest)
  end
end
-- Beside the sample's handler, after it.
local handlers = g_game.onTalk
g_game.onTalk = type(handlers) == "table" and handlers or { handlers }
table.insert(g_game.onTalk, onTalk)
)";

class SampleLogFlood : public testing::TestWithParam<Row>
{
protected:
    // The client in a copy of the sample with the module, in the demo world
    // turned hostile, until the flood has ended the connection; the client
    // has exited when this returns.
    void play(const Row& row)
    {
        ASSERT_TRUE(haveDisplay()) << "the client runs on the test display";
        fs::copy(fs::path(dvtest::sourceDir()) / "sample", m_work.path(), fs::copy_options::recursive);
        writeFile(m_work / "game_console/console.qvmod",
                  "Module\n  name: game_console\n  autoload: true\n  scripts: [console]\n");
        std::string script = ModuleScript;
        script.replace(script.find("%LOG%"), 5, json(m_log.string()).dump());
        writeFile(m_work / "game_console/console.lua", script);

        json world = json::parse(readFile(GamePeer::demoWorldFile()));
        world["hold"] = 3600; // no creature walks into the log
        world["hostile"] = row.flood;
        world["hostile"]["after"] = FloodAfterMillis / 1000.0;
        world["hostile"]["close"] = true;
        writeFile(m_home / "world.json", world.dump());
        m_peer = GamePeer::demo((m_home / "world.json").string());
        ASSERT_NE(m_peer->loginPort(), 0) << m_peer->output();

        SamplePlace place{m_work.path(), {}, {}, {}};
        if (row.pictures) {
            // Only the opening of files is traced; the leak check needs ptrace itself.
            place.under = {"/usr/bin/strace", "-f", "-qq", "--seccomp-bpf", "-e", "trace=openat", "-e",
                           "signal=none", "-o", m_trace.string()};
            const char* asan = std::getenv("ASAN_OPTIONS");
            place.env["ASAN_OPTIONS"] = std::string(asan ? asan : "") + ":detect_leaks=0";
        }
        m_client = std::make_unique<SampleClient>(
            m_home, std::vector<std::string>{fmt::format("--sample-login={}", m_peer->loginPort())}, place);
        ASSERT_TRUE(m_client->waitLog("login window shown")) << m_client->out();
        ASSERT_FALSE(m_client->window().empty()) << m_client->out();
        const std::string entered = m_client->enterAsFirstCharacter("online\n");
        ASSERT_TRUE(entered.empty()) << entered << "\n" << m_client->out() << m_peer->output();
        // The flood ends the connection once it is over: the login window comes back.
        const std::string flooded = m_peer->waitLine("FLOODED ", 0, 300s);
        ASSERT_FALSE(flooded.empty()) << m_peer->output();
        m_messages = std::stoul(flooded.substr(8)) * (row.flood["send"].is_array() ? row.flood["send"].size() : 1);
        ASSERT_TRUE(m_client->waitLog("login window: ", 300s)) << m_peer->output();
        ASSERT_TRUE(m_client->closeWindow());
        ASSERT_TRUE(m_client->process().wait(60s)) << "the client did not exit";
    }

    TempDir m_work{"logflood_work"}, m_home{"logflood_home"};
    const fs::path m_log = m_home / "flood.log";
    const fs::path m_trace = m_home / "openat.txt";
    std::unique_ptr<GamePeer> m_peer;
    std::unique_ptr<SampleClient> m_client;
    size_t m_messages = 0;
};

// The entries from entering on, and when the connection began and ended
// (the login window back); the count of what it left out comes after.
struct Connection
{
    std::vector<LogFileEntry> entries;
    int64_t start = 0, end = 0;
};

Connection connectionOf(const std::vector<LogFileEntry>& all)
{
    Connection c;
    for (const LogFileEntry& e : all) {
        if (c.entries.empty() && e.text != "[sample] online")
            continue;
        if (c.entries.empty())
            c.start = e.millis;
        if (c.end == 0 && e.text.starts_with("[sample] login window: "))
            c.end = e.millis;
        c.entries.push_back(e);
    }
    return c;
}

// What an hour of the flood would write: the lines before the steady part
// as they are, and the steady part's rate for the rest of the hour. A line
// is written whole or not at all, so a few seconds' rate is judged up to one
// line: the steady part's longest counts once.
double projectedAMinute(const std::vector<LogFileEntry>& all, int64_t steadyFrom, int64_t end)
{
    double before = 0, steady = 0, longest = 0;
    for (const LogFileEntry& e : all) {
        (e.millis < steadyFrom ? before : steady) += double(e.bytes);
        if (e.millis >= steadyFrom)
            longest = std::max(longest, double(e.bytes));
    }
    const double seconds = double(end - steadyFrom) / 1000;
    return (before + longest + (steady - longest) / seconds * 3600) / 60;
}

// How often each file under /pictures/ was opened, by its path on disk.
std::map<std::string, int> pictureOpens(const std::string& trace)
{
    std::map<std::string, int> opens;
    for (const std::string& line : lines(trace)) {
        const size_t at = line.find("openat(");
        const size_t open = at == std::string::npos ? at : line.find('"', at);
        const size_t close = open == std::string::npos ? open : line.find('"', open + 1);
        if (close == std::string::npos)
            continue;
        const std::string path = line.substr(open + 1, close - open - 1);
        if (path.find("/pictures/n") != std::string::npos)
            ++opens[path];
    }
    return opens;
}

TEST_P(SampleLogFlood, WritesUnder10MBAnHourWithTheFirstLinesWholeAndCountsTheRest)
{
    const Row& row = GetParam();
    ASSERT_NO_FATAL_FAILURE(play(row));
    const std::string file = readFile(m_log);
    const std::vector<LogFileEntry> all = logEntries(file);
    const Connection c = connectionOf(all);
    ASSERT_NE(c.end, 0) << "no end of the connection in the log\n" << file.substr(0, 4000);
    // The first seconds may spend what a connection may write at once, the
    // more so on a slow machine: the rate of an hour is that of the second
    // half of the connection.
    const int64_t steadyFrom = c.start + (c.end - c.start) / 2;
    ASSERT_GE(c.end - steadyFrom, 4000) << "the flood was over too soon to judge its rate";

    const double aMinute = projectedAMinute(all, steadyFrom, c.end);
    RecordProperty("logBytesAMinute", std::to_string(int64_t(aMinute)));
    EXPECT_LT(aMinute, BoundAMinute) << m_messages << " messages, " << file.size() << " bytes in "
                                     << (c.end - c.start) / 1000.0 << " s";

    // The first line of each kind whole.
    for (const auto& [start, whole] : row.firsts) {
        const auto first = std::find_if(c.entries.begin(), c.entries.end(),
                                        [&](const LogFileEntry& e) { return e.text.starts_with(start); });
        ASSERT_NE(first, c.entries.end()) << "no line starting " << start;
        EXPECT_NE(first->text.find(whole), std::string::npos) << first->text.substr(0, 300);
    }

    // Every line the flood caused is written (whole: nothing is cut) or counted.
    size_t whole = 0;
    for (const LogFileEntry& e : c.entries)
        for (const auto& first : row.firsts)
            whole += e.text.starts_with(first.first);
    size_t totals = 0, countLines = 0;
    const uint64_t left = countedIn(c.entries, " log lines caused by the game server left out in all; ", &totals);
    countedIn(c.entries, " more log lines caused by the game server left out; ", &countLines);
    RecordProperty("writtenWhole", std::to_string(whole));
    RecordProperty("leftOut", std::to_string(left));
    EXPECT_EQ(whole + left, m_messages * row.linesPerMessage + row.linesBesides)
        << whole << " written whole, " << left << " counted, of " << m_messages << " messages";
    if (row.paced) {
        EXPECT_EQ(totals + countLines, 0u) << "a person's pace lost lines";
        EXPECT_GE(m_messages, 80u);
        EXPECT_EQ(occurrences(file, "[sample] position 1000 1000 7\n"), 1u);
        EXPECT_EQ(occurrences(file, "[sample] appear npc Wanderer 1003 996 7\n"), 1u);
    } else {
        EXPECT_EQ(totals, 1u);
        EXPECT_GT(countLines, 0u);
    }

    if (row.pictures) {
        // Each missing picture looked up once, in every folder of the search path.
        const std::map<std::string, int> opens = pictureOpens(readFile(m_trace));
        int most = 0;
        for (const auto& [path, n] : opens)
            most = std::max(most, n);
        EXPECT_GE(opens.size(), size_t(Pictures));
        EXPECT_EQ(most, 1) << opens.size() << " files opened for " << m_messages << " says";
        RecordProperty("pictureOpens", std::to_string(opens.size()));
    }
}

INSTANTIATE_TEST_SUITE_P(Floods, SampleLogFlood, testing::ValuesIn(rows()),
                         [](const testing::TestParamInfo<Row>& info) {
                             std::string name = info.param.name;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

} // namespace samplelogflood
