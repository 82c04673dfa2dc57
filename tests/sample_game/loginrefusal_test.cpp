// What a login service's long answers cost the real client on sample/. The
// service answers the logins in turn with a refusal (error code 3) whose
// message has 4,000,000 characters, and with a list of 900 characters and 50
// worlds, each named by 4,000 characters (both under the client's 4 MiB answer
// cap); Return at the login window asks again and again, and Escape at the
// list goes back to it. The client shows and logs a few KB of each name and
// message, and nothing it logs for a list grows with the list, so neither its
// log nor its resident size grows with the answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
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
// Of each answer: what the client keeps of an answer levels by then (each
// of the thread pool's workers, at most twelve, has read one).
constexpr int Retries = 20;
constexpr int ListCharacters = 900;
constexpr int ListWorlds = 50;
constexpr size_t NameCharacters = 4000;
constexpr long BoundMiB = 256;
constexpr size_t LogBytesBound = 16 * 1024; // a retry's lines
const std::string Refused = "[sample] login refused (3): ";
const std::string Chosen = "[sample] character chosen ";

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

// The rest of the last line that starts with `mark`, once that line is
// whole; empty before.
std::string lastLine(const std::string& out, const std::string& mark)
{
    const size_t at = out.rfind(mark);
    if (at == std::string::npos)
        return {};
    const size_t from = at + mark.size();
    const size_t end = out.find('\n', from);
    return end == std::string::npos ? std::string() : out.substr(from, end - from);
}

// What is shown of a long text: its start, cut between characters and
// marked as cut.
void expectCut(const std::string& shown, const std::string& text)
{
    EXPECT_GE(shown.size(), 1024u);
    EXPECT_LE(shown.size(), 2048u);
    const bool marked = shown.ends_with("...");
    EXPECT_TRUE(marked) << shown.substr(shown.size() - std::min<size_t>(64, shown.size()));
    const std::string start = shown.substr(0, shown.size() - (marked ? 3 : 0));
    EXPECT_TRUE(text.compare(0, start.size(), start) == 0 && start.size() < text.size());
    EXPECT_TRUE(validUtf8(start));
}

// A name of 4,000 characters, its own by its lead, with characters of two to
// four bytes where a cut by bytes lands.
std::string listName(const std::string& lead)
{
    std::string name = lead;
    while (name.size() < 2000)
        name += "names go on ";
    for (int i = 0; i < 30; ++i)
        name += "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"; // e acute, euro sign, a face
    const size_t characters = name.size() - 30 * 6;
    name.append(NameCharacters - characters, 'z');
    return name;
}

// 900 characters over 50 worlds, every name 4,000 characters long and its
// own.
nlohmann::json longList()
{
    nlohmann::json worlds = nlohmann::json::array(), characters = nlohmann::json::array();
    for (int i = 0; i < ListWorlds; ++i)
        worlds.push_back({{"id", i},
                          {"name", listName(fmt::format("world {} ", i))},
                          {"externaladdress", "127.0.0.1"},
                          {"externalport", 7172}});
    for (int i = 0; i < ListCharacters; ++i)
        characters.push_back({{"name", listName(fmt::format("character {} ", i))},
                              {"worldid", i % ListWorlds},
                              {"level", 8},
                              {"vocation", "None"}});
    return {{"session", "0123"}, {"playdata", {{"worlds", worlds}, {"characters", characters}}}};
}

class LoginRun
{
public:
    explicit LoginRun(SampleClient& client) : m_client(client), m_pid(client.process().pid()) {}

    // Sends `key` and waits, sampling the resident size, until `done` holds
    // of the output; false when it did not within a generous minute.
    bool press(const std::string& key, const std::function<bool(const std::string&)>& done)
    {
        m_client.xdotool("key " + key);
        const auto until = std::chrono::steady_clock::now() + 60s;
        for (;;) {
            if (const auto now = rssKiB(m_pid))
                peak = std::max(peak, *now);
            m_out = m_client.out();
            if (done(m_out))
                return true;
            if (!m_client.process().running() || std::chrono::steady_clock::now() > until)
                return false;
            std::this_thread::sleep_for(50ms);
        }
    }
    const std::string& out() const { return m_out; }
    // The bytes logged since the last call.
    size_t logged()
    {
        const size_t n = m_out.size() - m_logged;
        m_logged = m_out.size();
        mostLogged = std::max(mostLogged, n);
        return n;
    }

    long peak = 0;
    size_t mostLogged = 0;

private:
    SampleClient& m_client;
    const pid_t m_pid;
    std::string m_out;
    size_t m_logged = 0;
};

TEST(LoginRefusal, ALongRefusalAndALongListAreCutInTheLog)
{
    if (!haveDisplay())
        DV_SESSION_MISSING("needs DISPLAY");
    TempDir home{"loginrefusal_home"};
    const std::string text = message();
    const fs::path refusalFile = home.path() / "refusal.json", listFile = home.path() / "list.json";
    writeFile(refusalFile, nlohmann::json{{"errorCode", 3}, {"errorMessage", text}}.dump());
    const nlohmann::json list = longList();
    writeFile(listFile, list.dump());
    ASSERT_LT(fs::file_size(refusalFile), uintmax_t(4) << 20);
    ASSERT_LT(fs::file_size(listFile), uintmax_t(4) << 20);
    ASSERT_GT(fs::file_size(listFile), uintmax_t(3) << 20);
    LoginService service(std::vector<fs::path>{refusalFile, listFile});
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

    LoginRun run(client);
    run.peak = *shown;
    run.logged();
    for (int retry = 1; retry <= Retries; ++retry) {
        SCOPED_TRACE(fmt::format("retry {}", retry));
        // The refusal: its whole line is out.
        ASSERT_TRUE(run.press("Return", [&](const std::string& out) {
            return occurrences(out, Refused) == size_t(retry) && !lastLine(out, Refused).empty();
        })) << run.out().substr(0, 4096);
        EXPECT_LE(run.logged(), LogBytesBound);
        expectCut(lastLine(run.out(), Refused), text);

        // The list; Down chooses its second character, whose cut name is
        // logged with where its entry stands.
        const std::string listed = fmt::format("[sample] characters {}\n", ListCharacters);
        ASSERT_TRUE(run.press("Return", [&](const std::string& out) { return occurrences(out, listed) == size_t(retry); }))
            << run.out().substr(0, 4096);
        ASSERT_TRUE(run.press("Down", [&](const std::string& out) {
            return occurrences(out, Chosen) == size_t(retry) && !lastLine(out, Chosen).empty();
        })) << run.out().substr(0, 4096);
        const std::string chosen = lastLine(run.out(), Chosen);
        const size_t at = chosen.rfind(" at ");
        EXPECT_NE(at, std::string::npos) << chosen.substr(0, 256);
        expectCut(chosen.substr(0, at), list["playdata"]["characters"][1]["name"].get<std::string>());
        // Back to the login window: the list said where it stood, in one line.
        ASSERT_TRUE(run.press("Escape", [&](const std::string& out) {
            return occurrences(out, "[sample] login window shown\n") == size_t(retry) + 1;
        })) << run.out().substr(0, 4096);
        EXPECT_EQ(occurrences(run.out(), "[sample] character list at "), size_t(retry));
        EXPECT_LE(run.logged(), LogBytesBound);
        if (HasFailure())
            break; // the next retries would say the same
    }
    std::this_thread::sleep_for(1s);
    const auto after = rssKiB(pid);
    ASSERT_TRUE(after) << "the client ended";
    run.peak = std::max(run.peak, *after);
    ASSERT_TRUE(client.closeWindow());
    EXPECT_TRUE(client.process().wait(60s)) << "the client did not exit";

    const long grewMiB = (run.peak - *shown) / 1024;
    RecordProperty("shownMiB", std::to_string(*shown / 1024));
    RecordProperty("peakGrowthMiB", std::to_string(grewMiB));
    RecordProperty("afterGrowthMiB", std::to_string((*after - *shown) / 1024));
    RecordProperty("mostLogBytesARetry", std::to_string(run.mostLogged));
    EXPECT_LT(grewMiB, BoundMiB) << Retries << " refusals of " << Characters << " characters and " << Retries
                                 << " lists of " << ListCharacters << " characters";
}

} // namespace loginrefusal
