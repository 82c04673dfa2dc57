// What a login service's long refusal costs the real client on sample/: the
// service answers every login with error code 3 and a message of 4,000,000
// characters (under the client's 4 MiB answer cap), and Return at the login
// window asks again and again. The client shows and logs a few KB of the
// message each time, so neither its log nor its resident size grows with
// the message.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "loginservice.h"
#include "sampleclient.h"
#include "sampleenv.h"
#include "support/procstat.h"
#include "support/support.h"
#include "support/text.h"

using namespace dvtest;
using namespace std::chrono_literals;

namespace loginrefusal {

constexpr size_t Characters = 4'000'000;
constexpr int Retries = 10;
constexpr long BoundMiB = 256;
constexpr size_t LogBytesBound = 16 * 1024; // a retry's lines
const std::string Refused = "[sample] login refused (3): ";

// Characters of one to four bytes first, so a cut by bytes lands inside
// one, then words: 4,000,000 characters in all.
std::string message()
{
    std::string text;
    for (int i = 0; i < 1000; ++i)
        text += "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"; // a, e acute, euro sign, a face
    static const std::string words = "the login service refuses at length ";
    size_t characters = 4000;
    while (characters < Characters) {
        const size_t n = std::min(words.size(), Characters - characters);
        text.append(words, 0, n);
        characters += n;
    }
    return text;
}

bool validUtf8(std::string_view text)
{
    for (size_t i = 0; i < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        const size_t length =
            lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
        if (length == 0 || i + length > text.size())
            return false;
        for (size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        i += length;
    }
    return true;
}

// The text of the last refusal line in the output.
std::string lastRefusal(const std::string& out)
{
    const size_t at = out.rfind(Refused);
    if (at == std::string::npos)
        return {};
    const size_t from = at + Refused.size();
    const size_t end = out.find('\n', from);
    return out.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

TEST(LoginRefusal, ALongRefusalIsCutInTheLogAndTheLabel)
{
    if (!haveDisplay())
        DV_SESSION_MISSING("needs DISPLAY");
    TempDir home{"loginrefusal_home"};
    const std::string text = message();
    ASSERT_LT(text.size(), size_t(4) << 20);
    const fs::path replyFile = home.path() / "refusal.json";
    writeFile(replyFile, nlohmann::json{{"errorCode", 3}, {"errorMessage", text}}.dump());
    LoginService service(replyFile);
    ASSERT_NE(service.port(), 0);

    // A small quarantine, so that the resident size tells what is held.
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string options = (asan ? std::string(asan) + ":" : std::string()) + "quarantine_size_mb=16";
    SampleClient client(home, {fmt::format("--sample-login={}", service.port())},
                        SamplePlace{{}, {}, {}, {{"ASAN_OPTIONS", options}}});
    ASSERT_TRUE(client.waitLog("login window shown")) << client.out();
    ASSERT_FALSE(client.window().empty()) << client.out();
    const pid_t pid = client.process().pid();
    std::this_thread::sleep_for(1s);
    const auto shown = rssKiB(pid);
    ASSERT_TRUE(shown) << client.out();

    long peak = *shown;
    size_t logged = client.out().size();
    size_t mostLogged = 0;
    for (int retry = 1; retry <= Retries; ++retry) {
        SCOPED_TRACE(fmt::format("retry {}", retry));
        client.xdotool("key Return");
        const auto until = std::chrono::steady_clock::now() + 60s;
        std::string out = client.out();
        while (occurrences(out, Refused) < size_t(retry) && client.process().running() &&
               std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(100ms);
            if (const auto now = rssKiB(pid))
                peak = std::max(peak, *now);
            out = client.out();
        }
        ASSERT_EQ(occurrences(out, Refused), size_t(retry)) << out.substr(0, 4096);
        // The whole line is out, and what the next retry logs is its own.
        std::this_thread::sleep_for(300ms);
        out = client.out();
        mostLogged = std::max(mostLogged, out.size() - logged);
        EXPECT_LE(out.size() - logged, LogBytesBound);
        logged = out.size();

        // What is shown of the message: its start, cut between characters
        // and marked as cut.
        const std::string shownText = lastRefusal(out);
        EXPECT_GE(shownText.size(), 1024u);
        const bool marked = shownText.ends_with("...");
        EXPECT_TRUE(marked) << shownText.substr(shownText.size() - std::min<size_t>(64, shownText.size()));
        const std::string start = shownText.substr(0, shownText.size() - (marked ? 3 : 0));
        EXPECT_TRUE(text.compare(0, start.size(), start) == 0 && start.size() < text.size());
        EXPECT_TRUE(validUtf8(start));
    }
    std::this_thread::sleep_for(1s);
    const auto after = rssKiB(pid);
    ASSERT_TRUE(after) << "the client ended";
    peak = std::max(peak, *after);
    ASSERT_TRUE(client.closeWindow());
    EXPECT_TRUE(client.process().wait(60s)) << "the client did not exit";

    const long grewMiB = (peak - *shown) / 1024;
    RecordProperty("shownMiB", std::to_string(*shown / 1024));
    RecordProperty("peakGrowthMiB", std::to_string(grewMiB));
    RecordProperty("afterGrowthMiB", std::to_string((*after - *shown) / 1024));
    RecordProperty("mostLogBytesARetry", std::to_string(mostLogged));
    EXPECT_LT(grewMiB, BoundMiB) << Retries << " refusals of " << Characters << " characters";
}

} // namespace loginrefusal
