// What a server's long texts cost the real client on sample/: the demo world
// turns hostile once the player has entered and floods the console with text
// messages or says of one length. The client keeps seven console lines and
// the speech over the speaker's head, so its resident size after a flood of
// 60,000-character lines stays within the same bound as after one of
// 1,000-character lines. Creatures named by 60,000 characters, a new one
// each, cost the client their names, not a layout of every glyph.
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
#include "support/support.h"
#include "support/text.h"

using namespace dvtest;
using namespace std::chrono_literals;
using nlohmann::json;

namespace consolememory {

constexpr int Lines = 200;
constexpr int Creatures = 200, WarmCreatures = 40;
constexpr uint32_t FirstMonsterId = 0x40100000; // past the demo world's own
const std::string Appeared = "[sample] appear monster ";
constexpr long BoundMiB = 256;

enum class Kind
{
    Text,    // a text message
    Say,     // a say of the Wanderer
    Creature // a creature of that name added next to the player, a new id each
};

struct Row
{
    const char* name;
    Kind kind;
    size_t length;
};

const Row Rows[] = {
    {"texts_of_60000", Kind::Text, 60'000},
    {"says_of_60000", Kind::Say, 60'000},
    {"texts_of_1000", Kind::Text, 1'000},
    {"says_of_1000", Kind::Say, 1'000},
    {"creatures_named_by_60000", Kind::Creature, 60'000},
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

// The hostile world's flood of the row's messages.
json floodOf(const Row& row, const json& world)
{
    const json& greeting = world["greeting"];
    switch (row.kind) {
        case Kind::Text:
            return {{"send", {{"message", "text_message"}, {"mode", 20}, {"text", words(row.length)}}},
                    {"total", Lines}, {"close", true}};
        case Kind::Say:
            return {{"send",
                     {{"message", "talk"}, {"name", greeting["name"]}, {"level", 1}, {"mode", 1},
                      {"position", greeting["position"]}, {"text", words(row.length)}}},
                    {"total", Lines}, {"close", true}};
        case Kind::Creature: {
            const json& start = world["start"];
            const json square = {start[0].get<int>() + 1, start[1], start[2]};
            const json monster = {{"creature", 0}, {"kind", "new"}, {"class", 1}, {"name", words(row.length)},
                                  {"outfit", {{"type", 2}}}};
            return {{"send", {{"message", "tile_add_thing"}, {"centre", start}, {"position", square}, {"thing", monster}}},
                    {"ids", FirstMonsterId}, {"total", Creatures}, {"progress", WarmCreatures}, {"close", true}};
        }
    }
    return {};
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
    // The world ends its output after the flood: the client reads it all, and
    // the connection's end brings the log limiter's total.
    world["hostile"] = floodOf(row, world);
    const fs::path file = home.path() / "demo-flood.json";
    writeFile(file, world.dump());
    const auto peer = GamePeer::demo(file.string());
    ASSERT_NE(peer->loginPort(), 0) << peer->output();

    // ASan holds freed memory back (256 MB by default) to catch late uses: a
    // small quarantine lets the resident size tell what the client holds.
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string options = (asan ? std::string(asan) + ":" : std::string()) + "quarantine_size_mb=16";
    SampleClient client(home, {fmt::format("--sample-login={}", peer->loginPort())},
                        SamplePlace{{}, {}, {}, {{"ASAN_OPTIONS", options}}});
    ASSERT_TRUE(client.waitLog("login window shown")) << client.out();
    ASSERT_FALSE(client.window().empty()) << client.out();
    ASSERT_EQ(client.enterAsFirstCharacter("console at "), "") << client.out() << peer->output();
    const pid_t pid = client.process().pid();
    const auto entered = rssKiB(pid);
    ASSERT_TRUE(entered) << client.out();

    // The greeting, the world's text, then every line of the flood: those the
    // log limiter wrote whole and those it counted.
    long peak = *entered;
    // Once the first creatures are in (the first long name drawn, what the
    // allocators keep at hand), what each further one costs.
    long warm = 0;
    const auto until = std::chrono::steady_clock::now() + 3min;
    bool ended = false;
    while (!ended && client.process().running() && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(200ms);
        const auto now = rssKiB(pid);
        if (now)
            peak = std::max(peak, *now);
        if (row.kind == Kind::Creature && warm == 0 && now &&
            peer->output().find(fmt::format("SENT {}\n", WarmCreatures)) != std::string::npos)
            warm = *now;
        ended = client.out().find("[sample] login window: ") != std::string::npos;
    }
    ASSERT_TRUE(ended) << "the connection did not end" << client.out() << peer->output();
    const int frames = row.kind == Kind::Creature ? Creatures : Lines;
    EXPECT_FALSE(peer->waitLine(fmt::format("FLOODED {}", frames)).empty()) << peer->output();
    std::this_thread::sleep_for(2s);
    const auto after = rssKiB(pid);
    ASSERT_TRUE(after) << "the client ended after the flood";
    // The limiter's total comes once nothing the connection caused is left.
    ASSERT_TRUE(client.closeWindow());
    ASSERT_TRUE(client.process().wait(60s)) << "the client did not exit";
    // The greeting and the world's text, then a chat line or an appearance a frame.
    const size_t logged = row.kind == Kind::Creature ? 2 + occurrences(client.out(), Appeared)
                                                     : occurrences(client.out(), "[sample] chat ");
    EXPECT_GE(logged + leftOutInAll(client.out()), size_t(frames + 2)) << client.out();

    const long grewMiB = (peak - *entered) / 1024;
    RecordProperty("enteredMiB", std::to_string(*entered / 1024));
    RecordProperty("peakGrowthMiB", std::to_string(grewMiB));
    RecordProperty("afterGrowthMiB", std::to_string((*after - *entered) / 1024));
    EXPECT_LT(grewMiB, BoundMiB) << frames << " frames of " << row.length << " characters";
    if (row.kind == Kind::Creature) {
        // A known creature costs its name's bytes twice at most (its name, and
        // the line of its appearance the log may keep) and a few KB.
        ASSERT_GT(warm, 0) << "the first creatures were not seen in" << peer->output();
        const long perCreatureKiB = (peak - warm) / (frames - WarmCreatures);
        RecordProperty("perCreatureKiB", std::to_string(perCreatureKiB));
        EXPECT_LE(perCreatureKiB, long(2 * row.length / 1024 + 8)) << frames - WarmCreatures << " creatures";
    }
}

INSTANTIATE_TEST_SUITE_P(Floods, ConsoleMemory, testing::ValuesIn(Rows),
                         [](const testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

} // namespace consolememory
