// The manifest's event rows held against the sources: every place that
// raises a Lua event (eventsites.py finds them) must be listed with its owner,
// name, arguments (types and names, in the order the sites pass them) and
// result, and every listed event must still be raised.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "support/support.h"
#include "support/paths.h"

using namespace dvtest;

namespace {

// The first test scans this file as it stands. The second never writes to it and works on altered
// copies in a temporary folder.
const std::string Manifest = dvtest::sourceDir() + "/src/bindings/manifest.tsv";

// Runs the scanner once over the source tree for any number of manifests. They follow the source
// folder on the command line, and the blocks of the output are later found by these same paths.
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
    // The row is given by its leading columns, such as owner, kind and name. The newline before
    // and the tab after make it match whole columns at the start of a line, so onTalk cannot hit a
    // longer name that begins with it.
    const size_t at = text.find("\n" + row + "\t");
    EXPECT_NE(at, std::string::npos) << row;
    const size_t end = text.find('\n', at + 1);
    // The newline found before the row stays, and the row goes together with its own newline. With
    // at = 10 and end = 50, the 40 characters from 11 to 50 are replaced. An empty replacement
    // therefore leaves no blank line, and any other gets its newline back.
    text.replace(at + 1, end - at, replacement.empty() ? "" : replacement + "\n");
    return text;
}

TEST(EventsManifest, EveryRaiseIsListedAsItIsRaised)
{
    // The manifest as it stands must give status 0. The scanner's output is attached to the
    // failure, since it names the rows that differ.
    const CommandResult r = scan({Manifest});
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    // Every family was found: g_game's, objects', widgets', other globals'.
    std::smatch count;
    // The number comes from the scanner's summary, "<n> raise sites". The check is a floor and not
    // an exact count, so adding an event does not break it, while a scan that has lost many of its
    // sites does.
    ASSERT_TRUE(std::regex_search(r.out, count, std::regex(R"((\d+) raise sites)"))) << r.out;
    EXPECT_GT(std::stoi(count[1]), 300) << r.out;
}

TEST(EventsManifest, EachKindOfStaleRowIsCaught)
{
    // One deliberate mistake in the manifest and the complaint it must cause.
    struct Case
    {
        const char* name;
        // row holds the leading columns that edited() looks for, without the tab after them.
        // replacement is a complete row, or empty to drop it. problem is text the scanner must
        // print.
        std::string row, replacement, problem;
    };
    // A replacement may hold more than one row: the onPing case keeps its row and adds one for
    // onPong, an event that no source raises. The tabs inside the strings are the manifest's
    // column separators, so each replacement has to spell out all its columns.
    const Case cases[] = {
        {"an event left out", "g_game\tevent\tonTalk", "", "g_game.onTalk is raised but not listed"},
        // Each form of raise site, its row left out.
        {"a namespace-qualified raise in a parser", "g_game\tevent\tonMapChangeAwareRange", "",
         "g_game.onMapChangeAwareRange is raised but not listed"},
        {"a raise in a posted lambda", "g_game\tevent\tonMapKnown", "", "g_game.onMapKnown is raised but not listed"},
        {"a global's field", "g_http\tevent\tonWsOpen", "", "g_http.onWsOpen is raised but not listed"},
        {"a global's field named by a small function", "g_http\tevent\tonGet", "", "g_http.onGet is raised but not listed"},
        {"an object's field named by a helper's caller", "Creature\tevent\tonEmblemChange", "",
         "Creature.onEmblemChange is raised but not listed"},
        {"another object's field", "UIWidget\tevent\tsetStep", "", "UIWidget.setStep is raised but not listed"},
        {"an object's field whose results are read", "ProtocolGame\tevent\tonOpcode", "",
         "ProtocolGame.onOpcode is raised but not listed"},
        {"an argument of another type", "g_game\tevent\tonTextMessage",
         "g_game\tevent\tonTextMessage\tstring mode, string text\t-\t-\t-\tok",
         "argument 1 of g_game.onTextMessage is int, listed as string"},
        {"an argument too many", "g_game\tevent\tonLoginError",
         "g_game\tevent\tonLoginError\tstring message, int code\t-\t-\t-\tok",
         "g_game.onLoginError is raised with 1 arguments, listed with 2"},
        {"an object's event under another class", "Creature\tevent\tonSkullChange",
         "Item\tevent\tonSkullChange\tuint8 skull\t-\t-\t-\tok", "Creature.onSkullChange is raised but not listed"},
        {"an event nothing raises", "g_game\tevent\tonPing",
         "g_game\tevent\tonPing\t-\t-\t-\t-\tok\ng_game\tevent\tonPong\t-\t-\t-\t-\tok",
         "g_game.onPong is listed but never raised"},
        {"a result the caller does not read", "UIWidget\tevent\tonClick",
         "UIWidget\tevent\tonClick\tTPoint<int> mousePos\t-\t-\t-\tok",
         "UIWidget.onClick reads a result of bool, listed as -"},
        // The names, held against the order in which the sites pass them.
        {"an argument without a name", "g_game\tevent\tonChangeWorldTime",
         "g_game\tevent\tonChangeWorldTime\tint hour, int\t-\t-\t-\tok",
         "argument 2 of g_game.onChangeWorldTime has no name"},
        {"a list type taken for a name", "g_game\tevent\tonGMActions",
         "g_game\tevent\tonGMActions\tlist of int\t-\t-\t-\tok", "argument 1 of g_game.onGMActions has no name"},
        {"new and old swapped", "Creature\tevent\tonPositionChange",
         "Creature\tevent\tonPositionChange\tPosition oldPos, Position newPos\t-\t-\t-\tok",
         "argument 1 of Creature.onPositionChange is named oldPos, which is raised as argument 2"},
        {"two names swapped", "g_game\tevent\tonTalk",
         "g_game\tevent\tonTalk\tstring text, int level, int mode, string name, int channelId, Position position"
         "\t-\t-\t-\tok",
         "argument 1 of g_game.onTalk is named text, which is raised as argument 4"},
    };
    // One scan of the sources holds every edited manifest: each one's lines
    // and status follow its name.
    TempDir dir("events_manifest");
    // Filled in the order of cases, so the same index finds a case and its manifest again when the
    // output is read.
    std::vector<std::string> manifests;
    for (const Case& c : cases) {
        // The size is read before the new entry is added, which names the files 0.tsv, 1.tsv and
        // so on.
        manifests.push_back((dir / (std::to_string(manifests.size()) + ".tsv")).string());
        writeFile(manifests.back(), edited(c.row, c.replacement));
    }
    // Only a normal exit is asked of the run as a whole, because each manifest's own status stands
    // in its block of the output.
    const CommandResult r = scan(manifests);
    EXPECT_TRUE(r.exited) << r.err;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        // A block starts with "== <path>", holds the complaints and ends with "== exit <status>".
        const std::string head = "== " + manifests[i] + "\n";
        // The end is searched from this block's start, or else the status of an earlier manifest
        // would be taken.
        const size_t begin = r.out.find(head), end = r.out.find("== exit ", begin);
        // Both marks must be found before the substr and stoi below use their positions.
        ASSERT_NE(begin, std::string::npos) << r.out << r.err;
        ASSERT_NE(end, std::string::npos) << r.out << r.err;
        const std::string out = r.out.substr(begin + head.size(), end - begin - head.size());
        // "== exit " is 8 characters long, so end + 8 is the first digit, and stoi stops at
        // whatever follows the number. The status must be exactly 1; another failing status does
        // not count as having caught the mistake.
        EXPECT_EQ(std::stoi(r.out.substr(end + 8)), 1) << out << r.err;
        // The block may hold further lines, but the expected one has to be among them.
        EXPECT_NE(out.find(c.problem), std::string::npos) << out;
    }
}

} // namespace
