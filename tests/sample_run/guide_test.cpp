// The README's "Writing a module" run as it stands: its code blocks are the
// files of small work directories, and the client run on each must print the
// lines its "log" block shows and none of its "not-in-log" block.
//
// A block's info string is "<language> <case> <file>": case "all" is copied
// into every case (init.lua); a file named "log" or "not-in-log" holds
// expected lines instead of a file of the work directory.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>

#include "support/paths.h"
#include "support/readmecases.h"
#include "support/support.h"

using namespace dvtest;
using namespace std::chrono_literals;

namespace {

struct GuideCase
{
    std::map<std::string, std::string> files;
    std::vector<std::string> expected, unexpected;
};

// The cases of the section, "all" included; a file in several blocks of a
// case is their text in order.
std::map<std::string, GuideCase> readGuide()
{
    std::map<std::string, GuideCase> cases;
    const std::string readme = readFile(fs::path(dvtest::sourceDir()) / "README.md");
    for (auto& [name, read] : readmeCases(readme, "Writing a module")) {
        GuideCase& c = cases[name];
        for (const auto& [file, text] : read.files)
            c.files[file] += text;
        c.expected = std::move(read.expected);
        c.unexpected = std::move(read.unexpected);
    }
    return cases;
}

bool haveDisplay()
{
    const char* display = std::getenv("DISPLAY");
    return display && *display;
}

size_t count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}

TEST(Guide, EveryCaseHasFilesAndALog)
{
    const auto cases = readGuide();
    ASSERT_TRUE(cases.count("all")) << "README.md has no \"Writing a module\" section with an init.lua for all";
    ASSERT_TRUE(cases.at("all").files.count("init.lua"));
    EXPECT_GE(cases.size(), 2u);
    for (const auto& [name, c] : cases) {
        if (name == "all")
            continue;
        EXPECT_FALSE(c.files.empty()) << name;
        EXPECT_FALSE(c.expected.empty()) << name;
    }
}

TEST(Guide, EveryCaseRunsAsTheReadmeSays)
{
    if (!haveDisplay())
        DV_SESSION_MISSING("needs DISPLAY");
    const auto cases = readGuide();
    ASSERT_TRUE(cases.count("all"));
    for (const auto& [name, c] : cases) {
        if (name == "all")
            continue;
        SCOPED_TRACE("case " + name);
        TempDir work("guide_" + name), home("guide_home_" + name);
        for (const auto& [file, text] : cases.at("all").files)
            writeFile(work / file, text);
        for (const auto& [file, text] : c.files)
            writeFile(work / file, text);
        // The run ends by itself once the modules had a second to do their part.
        writeFile(work / "init.lua", readFile(work / "init.lua") +
                                         "g_dispatcher.scheduleEvent(function() g_app.exit() end, 1000)\n");
        // Small atlases: the default map atlas is 8192x8192 RGBA, 256 MiB on llvmpipe.
        writeFile(work / "config.ini", "[graphics]\nmaxAtlasSize = 2048\nmapAtlasSize = 512\nforegroundAtlasSize = 512\n");
        RunOptions options;
        options.cwd = work.path();
        options.env = {{"HOME", home.path().string()},
                       {"XDG_CONFIG_HOME", (home.path() / ".config").string()},
                       {"XDG_DATA_HOME", (home.path() / ".local/share").string()},
                       {"XDG_STATE_HOME", (home.path() / ".local/state").string()},
                       {"XDG_CACHE_HOME", (home.path() / ".cache").string()},
                       {"ALSOFT_DRIVERS", "null"}};
        Process child({dvtest::binaryDir() + "/src/Dornavel"}, options);
        const auto result = child.wait(120s);
        ASSERT_TRUE(result) << child.out() << child.err();
        EXPECT_TRUE(result->exited);
        EXPECT_EQ(result->status, 0) << result->out << result->err;
        const std::string log = result->out + result->err;
        for (const std::string& line : c.expected)
            EXPECT_EQ(count(log, line), 1u) << "once in the log: " << line << "\n" << log;
        for (const std::string& line : c.unexpected)
            EXPECT_EQ(count(log, line), 0u) << "not in the log: " << line << "\n" << log;
    }
}

} // namespace
