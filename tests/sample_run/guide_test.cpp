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

#include "support/support.h"
#include "support/paths.h"

using namespace dvtest;
using namespace std::chrono_literals;

namespace {

struct GuideCase
{
    std::map<std::string, std::string> files;
    std::vector<std::string> expected, unexpected;
};

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            lines.push_back(line);
    return lines;
}

// The cases of the section, "all" included; a block without a case is prose.
std::map<std::string, GuideCase> readGuide()
{
    const std::string readme = readFile(fs::path(dvtest::sourceDir()) / "README.md");
    const size_t start = readme.find("\n## Writing a module\n");
    if (start == std::string::npos)
        return {};
    const size_t end = readme.find("\n## ", start + 1);
    std::istringstream in(readme.substr(start, end == std::string::npos ? std::string::npos : end - start));
    std::map<std::string, GuideCase> cases;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.starts_with("```") || line.size() == 3)
            continue;
        std::istringstream info(line.substr(3));
        std::string language, name, file, body;
        info >> language >> name >> file;
        for (std::string inner; std::getline(in, inner) && inner != "```";)
            body += inner + "\n";
        if (file.empty())
            continue;
        GuideCase& c = cases[name];
        if (file == "log")
            c.expected = linesOf(body);
        else if (file == "not-in-log")
            c.unexpected = linesOf(body);
        else
            c.files[file] += body;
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
        GTEST_SKIP() << "needs DISPLAY";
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
