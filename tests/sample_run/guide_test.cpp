// The README's "Writing a module" run as it stands: its code blocks are the
// files of small work directories, and the client run on each must print the
// lines its "log" block shows and none of its "not-in-log" block.
//
// A block's info string is "<language> <case> <file>": case "all" is copied
// into every case (init.lua, config.ini, data/setup.qvml); a file named "log"
// or "not-in-log" holds expected lines instead of a file of the work
// directory, each to be printed as many times as the block has it. Where the
// case shows something, the window's picture is held against it too; a case
// that lives across runs is run that many times on one user folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>

#include <fmt/format.h>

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

// A part of a case's picture that must hold text: some of its pixels are
// bright, where the window's background (#204060) is dark.
struct TextArea
{
    const char* caseName;
    const char* what;
    int x, y, w, h;
};
const TextArea TEXT_AREAS[] = {
    {"html", "the #title paragraph's 'Shop'", 0, 0, 200, 24},
};
constexpr const char* PICTURE = "guide-case.png";

// A case run more than once on one user folder; before one of its runs the
// test empties a file of that folder, which the client must keep as
// "<file>.bak" with what it held.
struct Runs
{
    const char* caseName;
    int count;
    int emptiedBefore; // the run (from 1) before which the file is emptied
    const char* file;
};
const Runs RUNS[] = {
    {"settings", 3, 3, "settings.qvml"},
};

// The run ends by itself once the modules had a second to do their part, and,
// where its picture is looked at, once the screenshot is whole (or after five
// seconds more).
std::string ending(bool picture)
{
    if (!picture)
        return "g_dispatcher.scheduleEvent(function() g_app.exit() end, 1000)\n";
    return fmt::format(R"(g_dispatcher.scheduleEvent(function()
  g_app.doScreenshot("{0}")
  local waited, check = 0, nil
  check = g_dispatcher.cycleEvent(function()
    waited = waited + 50
    if (g_resources.fileExists("/{0}") and g_resources.readFileContents("/{0}"):sub(-8, -5) == "IEND")
        or waited >= 5000 then
      check:cancel()
      g_app.exit()
    end
  end, 50)
end, 1000)
)",
                       PICTURE);
}

fs::path fileUnder(const fs::path& root, const std::string& name)
{
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.path().filename() == name)
            return entry.path();
    return {};
}

// The share of the area's pixels brighter than mid-grey, as ImageMagick reads them.
double brightShare(const fs::path& picture, const TextArea& area)
{
    const CommandResult r =
        runProgram({"/usr/bin/convert", picture.string(), "-crop", fmt::format("{}x{}+{}+{}", area.w, area.h, area.x, area.y),
                    "+repage", "-colorspace", "Gray", "-threshold", "50%", "-format", "%[fx:mean]", "info:"});
    return r.status == 0 ? std::strtod(r.out.c_str(), nullptr) : -1.0;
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

// One run of the client on the work directory with the home folder; its output.
std::string runClient(const TempDir& work, const TempDir& home)
{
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
    EXPECT_TRUE(result) << child.out() << child.err();
    if (!result)
        return child.out() + child.err();
    EXPECT_TRUE(result->exited);
    EXPECT_EQ(result->status, 0) << result->out << result->err;
    return result->out + result->err;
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
        std::vector<const TextArea*> areas;
        for (const TextArea& area : TEXT_AREAS)
            if (area.caseName == name)
                areas.push_back(&area);
        const Runs* runs = nullptr;
        for (const Runs& r : RUNS)
            if (r.caseName == name)
                runs = &r;
        writeFile(work / "init.lua", readFile(work / "init.lua") + ending(!areas.empty()));
        // Small atlases: the default map atlas is 8192x8192 RGBA, 256 MiB on llvmpipe.
        const fs::path ini = work / "config.ini";
        writeFile(ini, (fs::exists(ini) ? readFile(ini) : std::string()) +
                           "[graphics]\nmaxAtlasSize = 2048\nmapAtlasSize = 512\nforegroundAtlasSize = 512\n");
        std::string log;
        for (int run = 1; run <= (runs ? runs->count : 1); ++run) {
            if (runs && run == runs->emptiedBefore) {
                const fs::path kept = fileUnder(home.path(), runs->file);
                ASSERT_FALSE(kept.empty()) << "no " << runs->file << " under the home folder after run " << run - 1
                                           << "\n" << log;
                writeFile(kept, "");
            }
            log += runClient(work, home);
        }
        std::map<std::string, size_t> times;
        for (const std::string& line : c.expected)
            ++times[line];
        for (const auto& [line, n] : times)
            EXPECT_EQ(count(log, line), n) << "in the log " << n << " time(s): " << line << "\n" << log;
        for (const std::string& line : c.unexpected)
            EXPECT_EQ(count(log, line), 0u) << "not in the log: " << line << "\n" << log;
        // The files every case starts from are all the engine looks for.
        for (const char* missing : {"Failed to parse public config", "Failed to read config qvml"})
            EXPECT_EQ(count(log, missing), 0u) << log;
        if (runs) {
            // What the emptied file held, kept beside the file written after it.
            const fs::path backup = fileUnder(home.path(), std::string(runs->file) + ".bak");
            ASSERT_FALSE(backup.empty()) << "no " << runs->file << ".bak under the home folder\n" << log;
            EXPECT_EQ(readFile(backup), "");
            EXPECT_NE(readFile(backup.parent_path() / runs->file), "") << "nothing written after the kept file";
        }
        if (areas.empty())
            continue;
        const fs::path picture = fileUnder(home.path(), PICTURE);
        ASSERT_FALSE(picture.empty()) << "no " << PICTURE << " under the home folder\n" << log;
        // Where nothing is drawn, as the control: the far corner of the 600 x 480 window.
        const double background = brightShare(picture, {name.c_str(), "nothing", 500, 380, 80, 80});
        EXPECT_GE(background, 0.0) << picture;
        EXPECT_LT(background, 0.001) << picture;
        for (const TextArea* area : areas)
            EXPECT_GT(brightShare(picture, *area), 0.005) << area->what << " is not drawn: " << picture;
    }
}

} // namespace
