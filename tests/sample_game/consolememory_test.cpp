// What a server's long texts cost the real client on sample/: the demo world
// turns hostile once the player has entered and floods the console with text
// messages or says of one length. The client keeps seven console lines and
// the speech over the speaker's head, so its resident size after a flood of
// 60,000-character lines stays within the same bound as after one of
// 1,000-character lines.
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
constexpr long BoundMiB = 256;

struct Row
{
    const char* name;
    bool say; // a say of the Wanderer, else a text message
    size_t length;
};

const Row Rows[] = {
    {"texts_of_60000", false, 60'000},
    {"says_of_60000", true, 60'000},
    {"texts_of_1000", false, 1'000},
    {"says_of_1000", true, 1'000},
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
    const json& greeting = world["greeting"];
    json message = {{"message", "text_message"}, {"mode", 20}, {"text", words(row.length)}};
    if (row.say)
        message = {{"message", "talk"}, {"name", greeting["name"]}, {"level", 1}, {"mode", 1},
                   {"position", greeting["position"]}, {"text", words(row.length)}};
    // The world ends its output after the flood: the client reads it all, and
    // the connection's end brings the log limiter's total.
    world["hostile"] = {{"send", message}, {"total", Lines}, {"close", true}};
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
    const auto until = std::chrono::steady_clock::now() + 3min;
    bool ended = false;
    while (!ended && client.process().running() && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(200ms);
        if (const auto now = rssKiB(pid))
            peak = std::max(peak, *now);
        ended = client.out().find("[sample] login window: ") != std::string::npos;
    }
    ASSERT_TRUE(ended) << "the connection did not end" << client.out() << peer->output();
    EXPECT_FALSE(peer->waitLine(fmt::format("FLOODED {}", Lines)).empty()) << peer->output();
    std::this_thread::sleep_for(2s);
    const auto after = rssKiB(pid);
    ASSERT_TRUE(after) << "the client ended after the flood";
    // The limiter's total comes once nothing the connection caused is left.
    ASSERT_TRUE(client.closeWindow());
    ASSERT_TRUE(client.process().wait(60s)) << "the client did not exit";
    EXPECT_GE(occurrences(client.out(), "[sample] chat ") + leftOutInAll(client.out()), size_t(Lines + 2))
        << client.out();

    const long grewMiB = (peak - *entered) / 1024;
    RecordProperty("enteredMiB", std::to_string(*entered / 1024));
    RecordProperty("peakGrowthMiB", std::to_string(grewMiB));
    RecordProperty("afterGrowthMiB", std::to_string((*after - *entered) / 1024));
    EXPECT_LT(grewMiB, BoundMiB) << Lines << " lines of " << row.length << " characters";
}

INSTANTIATE_TEST_SUITE_P(Floods, ConsoleMemory, testing::ValuesIn(Rows),
                         [](const testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

} // namespace consolememory
