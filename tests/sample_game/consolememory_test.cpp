// What a server's long texts cost the real client on sample/: the demo world
// turns hostile once the player has entered and floods it with text
// messages, says, yells or animated texts of one length, from one speaker or
// a new one each, at one square or one after the other over the squares in
// view or over every floor. The client keeps seven console lines and a
// bounded set of the texts over the map, so its resident size during a flood
// of 60,000-character texts, and after it while the game goes on, stays
// within the same bound as after one of 1,000-character lines. Creatures
// named by 60,000 characters, a new one each, cost the client their names,
// not a layout of every glyph. A world that names a new creature twenty
// times a frame and a new VIP of a long name each frame costs the client
// no more than the bounds of the known creatures and of the VIP list allow,
// during the game and after its end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "sampleclient.h"
#include "sampleenv.h"
#include "support/gamepeer.h"
#include "support/procstat.h"
#include "support/support.h"
#include "support/text.h"

using namespace dvtest;
using namespace std::chrono_literals;
using nlohmann::json;

namespace consolememory {

constexpr int Lines = 200;
// The says and yells of a flood over the map.
constexpr int Flood = 400;
constexpr int Creatures = 300, WarmCreatures = 40;
constexpr uint32_t FirstMonsterId = 0x40100000; // past the demo world's own
// The hostile world's frames: new creatures named by 16 characters (five
// times the known creatures the client keeps), and a new VIP each.
constexpr int HostileFrames = 1500, CreaturesPerFrame = 20;
constexpr size_t VipNameLength = 10'000;
// The client keeps ten thousand creatures and a VIP list of 1 MiB: about
// 32 MiB in a sanitizer's build (20 in a release), with what the game
// grows by besides and a margin. Without the bounds the flood holds over
// 110 MiB there, during the game and after it.
constexpr long HostileBoundMiB = 80;
const std::string Appeared = "[sample] appear monster ";
constexpr long BoundMiB = 256;
// Far past the bound the row has failed: the flood is not read to its end.
constexpr long ValveMiB = 1024;

// Creature: a creature of that name added next to the player, a new id each.
// Hostile: new creatures of that name and a number next to the player, and
// a new VIP named by VipNameLength characters, each frame.
enum class Kind { Text, Say, Yell, Animated, Creature, Hostile };
// Where the messages are: the greeting speaker's square, the player's, the
// squares in view one after the other, or squares of floors 0 to 15 (those
// under the player's floor not shown) one after the other.
enum class Squares { Speaker, Player, View, Floors };

struct Row
{
    const char* name;
    Kind kind;
    size_t length;
    bool newSpeaker; // a speaker of a new name each message, else the greeting's
    Squares squares;
    int messages; // each in a frame of its own
    int quiet;    // seconds the game goes on without a message after the flood
    // The animated texts' life in ms, in a copy of the sample's setup (0:
    // the sample's own, 1 s): a longer one holds what a faster reader
    // would at 1 s.
    int animatedMillis = 0;
};

const Row Rows[] = {
    {"texts_of_60000", Kind::Text, 60'000, false, Squares::Speaker, Lines, 0},
    // The control of the speech rows: one speaker at one square.
    {"says_of_60000", Kind::Say, 60'000, false, Squares::Speaker, Lines, 0},
    {"texts_of_1000", Kind::Text, 1'000, false, Squares::Speaker, Lines, 0},
    {"says_of_1000", Kind::Say, 1'000, false, Squares::Speaker, Lines, 0},
    {"says_of_new_speakers_at_the_player", Kind::Say, 60'000, true, Squares::Player, Flood, 0},
    {"says_of_one_speaker_over_the_view", Kind::Say, 60'000, false, Squares::View, Flood, 0},
    {"says_of_new_speakers_over_the_view", Kind::Say, 60'000, true, Squares::View, Flood, 0},
    {"says_of_one_speaker_over_the_floors", Kind::Say, 60'000, false, Squares::Floors, Flood, 0},
    {"yells_of_new_speakers_over_the_view", Kind::Yell, 60'000, true, Squares::View, Flood, 0},
    {"creatures_named_by_60000", Kind::Creature, 60'000, false, Squares::Player, Creatures, 0},
    {"says_of_new_speakers_then_quiet", Kind::Say, 60'000, true, Squares::View, Flood, 5},
    {"animated_texts_of_60000_over_the_view", Kind::Animated, 60'000, false, Squares::View, 3000, 0, 10'000},
    {"new_creatures_and_vips", Kind::Hostile, 16, false, Squares::Player, HostileFrames, 0},
};

void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

// Words of a few letters, cut to the length: wrapped over many rows.
std::string words(size_t length)
{
    static const std::string some = "the long line of a hostile world goes on ";
    std::string text;
    while (text.size() < length)
        text += some;
    text.resize(length);
    return text;
}

// The lines of the connection the log limiter left out, from its total; 0
// when it left out none.
uint64_t leftOutInAll(const std::string& out)
{
    static const std::string total = " log lines caused by the game server left out in all; ";
    const size_t at = out.find(total);
    if (at == std::string::npos)
        return 0;
    size_t from = at;
    while (from > 0 && std::isdigit(static_cast<unsigned char>(out[from - 1])))
        --from;
    return from == at ? 0 : std::stoull(out.substr(from, at - from));
}

// The squares of the row, as [x, y, z] around the player's square.
json squares(const Row& row, const json& world)
{
    const json& start = world["start"];
    const int x = start[0], y = start[1], z = start[2];
    json list = json::array();
    switch (row.squares) {
    case Squares::Speaker:
        list.push_back(world["greeting"]["position"]);
        break;
    case Squares::Player:
        list.push_back(start);
        break;
    case Squares::View:
        for (int dy = -5; dy <= 5; ++dy)
            for (int dx = -7; dx <= 7; ++dx)
                list.push_back({x + dx, y + dy, z});
        break;
    case Squares::Floors:
        for (int floor = 0; floor <= 15; ++floor)
            for (int dx = -7; dx <= 7; ++dx)
                list.push_back({x + dx, y, floor});
        break;
    }
    return list;
}

// One message of the flood; the world numbers "{n}" and picks the square.
json floodMessage(const Row& row, const json& world)
{
    const std::string text = words(row.length);
    if (row.kind == Kind::Text)
        return {{"message", "text_message"}, {"mode", 20}, {"text", text}};
    if (row.kind == Kind::Creature || row.kind == Kind::Hostile) {
        const json& start = world["start"];
        const json square = {start[0].get<int>() + 1, start[1], start[2]};
        const std::string name = row.kind == Kind::Hostile ? ("Creature {n}" + text).substr(0, row.length) : text;
        const json monster = {{"creature", 0}, {"kind", "new"}, {"class", 1}, {"name", name},
                              {"outfit", {{"type", 2}}}};
        const json add = {{"message", "tile_add_thing"}, {"centre", start}, {"position", square}, {"thing", monster}};
        if (row.kind == Kind::Creature)
            return add;
        json frame(CreaturesPerFrame, add);
        frame.push_back({{"message", "vip_add"}, {"id", 0}, {"name", words(VipNameLength)}, {"status", 1}});
        return frame;
    }
    if (row.kind == Kind::Animated)
        return {{"message", "animated_text"}, {"colour", 180}, {"positions", squares(row, world)}, {"text", text}};
    const json name = row.newSpeaker ? json("Speaker {n}") : world["greeting"]["name"];
    return {{"message", "talk"}, {"name", name}, {"level", 1}, {"mode", row.kind == Kind::Yell ? 3 : 1},
            {"positions", squares(row, world)}, {"text", text}};
}

class ConsoleMemory : public testing::TestWithParam<Row>
{
};

TEST_P(ConsoleMemory, ALongLineCostsWhatTheClientShows)
{
    if (!haveDisplay())
        DV_SESSION_MISSING("needs DISPLAY");
    const Row& row = GetParam();
    TempDir home{"consolememory_home"};
    json world = json::parse(readFile(GamePeer::demoWorldFile()));
    world["hold"] = 3600; // only the flood changes what the client holds
    // The world ends its output after the flood and the quiet: the client
    // reads it all, and the connection's end brings the log limiter's total.
    world["hostile"] = {{"send", floodMessage(row, world)}, {"total", row.messages}, {"close", true}};
    if (row.quiet > 0)
        world["hostile"].update({{"frames", row.messages}, {"pause", row.quiet}});
    // The creature row is judged once the client has read the first ones
    // and again once it has read all: the peer's ping, answered in turn.
    if (row.kind == Kind::Creature)
        world["hostile"].update({{"ids", FirstMonsterId}, {"syncs", {WarmCreatures, Creatures}}, {"hold", 1}});
    if (row.kind == Kind::Hostile)
        world["hostile"].update({{"ids", FirstMonsterId}});
    const fs::path file = home.path() / "demo-flood.json";
    writeFile(file, world.dump());
    const auto peer = GamePeer::demo(file.string());
    ASSERT_NE(peer->loginPort(), 0) << peer->output();

    // ASan holds freed memory back (256 MB by default) to catch late uses: a
    // small quarantine lets the resident size tell what the client holds.
    const char* asan = std::getenv("ASAN_OPTIONS");
    // The creature rows judge each creature's cost from the growth after the
    // first ones: a quarantine filling meanwhile would count with it.
    const int quarantineMiB = row.kind == Kind::Creature || row.kind == Kind::Hostile ? 1 : 16;
    const std::string options =
        (asan ? std::string(asan) + ":" : std::string()) + fmt::format("quarantine_size_mb={}", quarantineMiB);
    fs::path work;
    if (row.animatedMillis > 0) {
        work = home.path() / "sample";
        fs::copy(fs::path(dvtest::sourceDir()) / "sample", work, fs::copy_options::recursive);
        writeFile(work / "data/setup.qvml", readFile(work / "data/setup.qvml") +
                                                fmt::format("  render\n    animated-text-duration: {}\n", row.animatedMillis));
    }
    SampleClient client(home, {fmt::format("--sample-login={}", peer->loginPort())},
                        SamplePlace{work, {}, {}, {{"ASAN_OPTIONS", options}}});
    ASSERT_TRUE(client.waitLog("login window shown")) << client.out();
    ASSERT_FALSE(client.window().empty()) << client.out();
    ASSERT_EQ(client.enterAsFirstCharacter("console at "), "") << client.out() << peer->output();
    const pid_t pid = client.process().pid();
    const auto entered = rssKiB(pid);
    const auto enteredCpu = cpuSeconds(pid);
    ASSERT_TRUE(entered && enteredCpu) << client.out();

    // The greeting, the world's text, then every message of the flood and
    // the quiet after it, while the game goes on.
    long peak = *entered, inGame = *entered;
    double inGameCpu = *enteredCpu;
    // Once the client has read the first creatures (the first long name
    // drawn, what the allocators keep at hand) and once it has read all,
    // with nothing left on its way: what each further one costs.
    long warm = 0, full = 0;
    const auto synced = [&](int frames, long& rss) {
        if (row.kind != Kind::Creature || rss != 0 || peer->output().find(fmt::format("SYNCED {}\n", frames)) == std::string::npos)
            return;
        // What the client drew once it had read them: a few frames.
        std::this_thread::sleep_for(300ms);
        rss = rssKiB(pid).value_or(0);
    };
    const auto until = std::chrono::steady_clock::now() + 3min;
    bool ended = false;
    while (!ended && client.process().running() && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(200ms);
        ended = client.out().find("[sample] login window: ") != std::string::npos;
        const auto now = rssKiB(pid);
        if (!now)
            continue;
        peak = std::max(peak, *now);
        synced(WarmCreatures, warm);
        synced(Creatures, full);
        if (!ended) {
            inGame = *now;
            inGameCpu = cpuSeconds(pid).value_or(inGameCpu);
        }
        ASSERT_LT((peak - *entered) / 1024, ValveMiB) << row.name << ": the flood is not read to its end";
    }
    ASSERT_TRUE(ended) << "the connection did not end" << client.out() << peer->output();
    EXPECT_FALSE(peer->waitLine(fmt::format("FLOODED {}", row.messages)).empty()) << peer->output();
    std::this_thread::sleep_for(2s);
    const auto after = rssKiB(pid);
    ASSERT_TRUE(after) << "the client ended after the flood";
    // The limiter's total comes once nothing the connection caused is left.
    const auto closing = std::chrono::steady_clock::now();
    ASSERT_TRUE(client.closeWindow());
    ASSERT_TRUE(client.process().wait(60s)) << "the client did not exit";
    const auto closeMillis =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - closing).count();
    // Every text message, say and yell is a console line and every creature
    // an appearance, written whole or counted by the log limiter; an animated
    // text is none.
    const size_t lines = row.kind == Kind::Animated ? 0
                         : row.kind == Kind::Hostile ? size_t(row.messages) * CreaturesPerFrame
                                                     : size_t(row.messages);
    const bool creatures = row.kind == Kind::Creature || row.kind == Kind::Hostile;
    const size_t logged = creatures ? 2 + occurrences(client.out(), Appeared) : occurrences(client.out(), "[sample] chat ");
    EXPECT_GE(logged + leftOutInAll(client.out()), lines + 2) << client.out();

    const long grewMiB = (peak - *entered) / 1024, heldMiB = (inGame - *entered) / 1024,
               leftMiB = (*after - *entered) / 1024;
    RecordProperty("enteredMiB", std::to_string(*entered / 1024));
    RecordProperty("peakGrowthMiB", std::to_string(grewMiB));
    RecordProperty("inGameGrowthMiB", std::to_string(heldMiB));
    RecordProperty("afterGrowthMiB", std::to_string(leftMiB));
    RecordProperty("inGameCpuSeconds", fmt::format("{:.1f}", inGameCpu - *enteredCpu));
    RecordProperty("closeMillis", std::to_string(closeMillis));
    EXPECT_LT(grewMiB, BoundMiB) << row.messages << " messages of " << row.length << " characters";
    // What the flood left is held no longer than the texts are shown, and
    // the game's end lets go of them.
    if (row.quiet > 0) {
        EXPECT_LT(heldMiB, BoundMiB) << "after " << row.quiet << " s of quiet, the game still on";
    }
    EXPECT_LT(leftMiB, BoundMiB) << "at the login window after the game";
    if (row.kind == Kind::Hostile) {
        EXPECT_LT(grewMiB, HostileBoundMiB) << row.messages * CreaturesPerFrame << " creatures and " << row.messages
                                            << " VIPs";
        EXPECT_LT(leftMiB, HostileBoundMiB) << "at the login window after the game";
    }
    if (row.kind == Kind::Creature) {
        // A known creature costs its name's bytes twice at most (its name, and
        // the line of its appearance the log may keep) and a few KB; and
        // once more what the scripts' collector, which runs by the weight
        // of the garbage, has yet to collect of the names handed to them
        // (where its cycle stands at either reading). Drawn whole, each
        // name cost nine times its bytes.
        ASSERT_GT(warm, 0) << "the first creatures were not read in" << peer->output();
        ASSERT_GT(full, 0) << "the creatures were not all read in" << peer->output();
        const long perCreatureKiB = (full - warm) / (row.messages - WarmCreatures);
        RecordProperty("perCreatureKiB", std::to_string(perCreatureKiB));
        EXPECT_LE(perCreatureKiB, long(3 * row.length / 1024 + 8)) << row.messages - WarmCreatures << " creatures";
    }
}

INSTANTIATE_TEST_SUITE_P(Floods, ConsoleMemory, testing::ValuesIn(Rows),
                         [](const testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

} // namespace consolememory
