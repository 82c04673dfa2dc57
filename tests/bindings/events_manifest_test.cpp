// The manifest's event rows held against the sources: every place that
// raises a Lua event (eventsites.py finds them) must be listed with its owner,
// name, arguments and result, and every listed event must still be raised.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "support/support.h"
#include "support/paths.h"

using namespace dvtest;

namespace {

const std::string Manifest = dvtest::sourceDir() + "/src/bindings/manifest.tsv";

CommandResult scan(const std::vector<std::string>& manifests)
{
    std::vector<std::string> argv = {"/usr/bin/python3", dvtest::sourceDir() + "/tests/bindings/eventsites.py",
                                     dvtest::sourceDir()};
    argv.insert(argv.end(), manifests.begin(), manifests.end());
    return runProgram(argv);
}

// The manifest with one row changed by the edit; "" drops the row.
std::string edited(const std::string& row, const std::string& replacement)
{
    std::string text = readFile(Manifest);
    const size_t at = text.find("\n" + row + "\t");
    EXPECT_NE(at, std::string::npos) << row;
    const size_t end = text.find('\n', at + 1);
    text.replace(at + 1, end - at, replacement.empty() ? "" : replacement + "\n");
    return text;
}

TEST(EventsManifest, EveryRaiseIsListedAsItIsRaised)
{
    const CommandResult r = scan({Manifest});
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    // Every family was found: g_game's, objects', widgets', other globals'.
    std::smatch count;
    ASSERT_TRUE(std::regex_search(r.out, count, std::regex(R"((\d+) raise sites)"))) << r.out;
    EXPECT_GT(std::stoi(count[1]), 300) << r.out;
}

TEST(EventsManifest, EachKindOfStaleRowIsCaught)
{
    struct Case
    {
        const char* name;
        std::string row, replacement, problem;
    };
    const Case cases[] = {
        {"an event left out", "g_game\tevent\tonTalk", "", "g_game.onTalk is raised but not listed"},
        {"an argument of another type", "g_game\tevent\tonTextMessage",
         "g_game\tevent\tonTextMessage\tstring, string\t-\t-\t-\tok", "argument 1 of g_game.onTextMessage is int, listed as string"},
        {"an argument too many", "g_game\tevent\tonLoginError",
         "g_game\tevent\tonLoginError\tstring, int\t-\t-\t-\tok", "g_game.onLoginError is raised with 1 arguments, listed with 2"},
        {"an object's event under another class", "Creature\tevent\tonSkullChange",
         "Item\tevent\tonSkullChange\tuint8\t-\t-\t-\tok", "Creature.onSkullChange is raised but not listed"},
        {"an event nothing raises", "g_game\tevent\tonPing",
         "g_game\tevent\tonPing\t-\t-\t-\t-\tok\ng_game\tevent\tonPong\t-\t-\t-\t-\tok", "g_game.onPong is listed but never raised"},
        {"a result the caller does not read", "UIWidget\tevent\tonClick",
         "UIWidget\tevent\tonClick\tTPoint<int>\t-\t-\t-\tok", "UIWidget.onClick reads a result of bool, listed as -"},
    };
    // One scan of the sources holds every edited manifest: each one's lines
    // and status follow its name.
    TempDir dir("events_manifest");
    std::vector<std::string> manifests;
    for (const Case& c : cases) {
        manifests.push_back((dir / (std::to_string(manifests.size()) + ".tsv")).string());
        writeFile(manifests.back(), edited(c.row, c.replacement));
    }
    const CommandResult r = scan(manifests);
    EXPECT_TRUE(r.exited) << r.err;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const std::string head = "== " + manifests[i] + "\n";
        const size_t begin = r.out.find(head), end = r.out.find("== exit ", begin);
        ASSERT_NE(begin, std::string::npos) << r.out << r.err;
        ASSERT_NE(end, std::string::npos) << r.out << r.err;
        const std::string out = r.out.substr(begin + head.size(), end - begin - head.size());
        EXPECT_EQ(std::stoi(r.out.substr(end + 8)), 1) << out << r.err;
        EXPECT_NE(out.find(c.problem), std::string::npos) << out;
    }
}

} // namespace
