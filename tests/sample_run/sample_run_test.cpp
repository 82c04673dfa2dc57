// The sample showcase run by the real client under the test display: a
// screenshot taken through the Lua API compared with the committed golden
// by ImageMagick, and the chime rendered by OpenAL's wave backend measured
// by sox.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <fmt/format.h>

#include "support/support.h"
#include "support/paths.h"

using namespace dvtest;
using namespace std::chrono_literals;

namespace {

constexpr const char* SHOT = "showcase-run.png";
// The golden: this screenshot as llvmpipe draws it. To renew it after a
// deliberate change, copy the file the test leaves in the build folder
// (sample_run-last.png) over it and look at it first.
const fs::path GOLDEN = fs::path(dvtest::sourceDir()) / "tests/fixtures/sample_run/showcase.png";
// The chime of tools/make-sample-sound.sh.
constexpr double CHIME_SECONDS = 1.0;

bool displaySet()
{
    const char* display = std::getenv("DISPLAY");
    return display && *display;
}

fs::path findFile(const fs::path& root, const std::string& name)
{
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.path().filename() == name)
            return entry.path();
    return {};
}

double number(const std::string& text)
{
    return std::strtod(text.c_str(), nullptr);
}

class SampleRun : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        if (!displaySet())
            return;
        s_home = new TempDir("sample_run_home");
        const fs::path conf = s_home->path() / "alsoft.conf";
        writeFile(conf, "[general]\n[wave]\nfile=" + (s_home->path() / "render.wav").string() + "\n");
        RunOptions options;
        options.cwd = fs::path(dvtest::sourceDir()) / "sample";
        const fs::path home = s_home->path();
        options.env = {{"HOME", home.string()},
                       {"XDG_CONFIG_HOME", (home / ".config").string()},
                       {"XDG_DATA_HOME", (home / ".local/share").string()},
                       {"XDG_STATE_HOME", (home / ".local/state").string()},
                       {"XDG_CACHE_HOME", (home / ".cache").string()},
                       {"ALSOFT_DRIVERS", "wave"},
                       {"ALSOFT_CONF", conf.string()}};
        Process child({dvtest::binaryDir() + "/src/Dornavel", "--sample-showcase",
                       std::string("--sample-screenshot=") + SHOT},
                      options);
        const auto result = child.wait(120s);
        s_result = new CommandResult(result ? *result : child.stop(SIGKILL));
    }
    static void TearDownTestSuite()
    {
        delete s_result;
        delete s_home;
        s_result = nullptr;
        s_home = nullptr;
    }
    void SetUp() override
    {
        if (!displaySet())
            DV_SESSION_MISSING("needs DISPLAY");
        ASSERT_TRUE(s_result->exited) << s_result->out << s_result->err;
        ASSERT_EQ(s_result->status, 0) << s_result->out << s_result->err;
    }
    static TempDir* s_home;
    static CommandResult* s_result;
};

TempDir* SampleRun::s_home = nullptr;
CommandResult* SampleRun::s_result = nullptr;

TEST_F(SampleRun, ShowcaseComesUpWithoutErrors)
{
    const std::string& out = s_result->out;
    EXPECT_NE(out.find("[sample] showcase shown"), std::string::npos) << out;
    // The log gives the screenshot's whole path, and the run ends as soon
    // as the file is whole, not on the five-second fallback.
    const fs::path shot = findFile(s_home->path(), SHOT);
    ASSERT_FALSE(shot.empty()) << out;
    EXPECT_NE(out.find("[sample] screenshot " + shot.string() + "\n"), std::string::npos) << out;
    EXPECT_NE(out.find("[sample] screenshot written, exiting"), std::string::npos) << out;
    // Every style, font, particle and widget of the showcase loaded.
    EXPECT_EQ(out.find("error"), std::string::npos) << out;
    EXPECT_EQ(out.find("Lua warning"), std::string::npos) << out;
}

// The particles' box, as the showcase logs it.
struct Box
{
    int x = 0, y = 0, w = 0, h = 0;
    std::string rectangle() const { return fmt::format("rectangle {},{} {},{}", x, y, x + w - 1, y + h - 1); }
    std::string geometry() const { return fmt::format("{}x{}+{}+{}", w, h, x, y); }
};

std::optional<Box> particleBox(const std::string& out)
{
    const size_t at = out.find("[sample] particles at ");
    Box box;
    if (at == std::string::npos ||
        std::sscanf(out.c_str() + at, "[sample] particles at %d %d %d %d", &box.x, &box.y, &box.w, &box.h) != 4)
        return std::nullopt;
    return box;
}

TEST_F(SampleRun, ScreenshotMatchesTheGolden)
{
    const fs::path shot = findFile(s_home->path(), SHOT);
    ASSERT_FALSE(shot.empty()) << "no " << SHOT << " under the home folder:\n" << s_result->out;
    fs::copy_file(shot, fs::path(dvtest::binaryDir()) / "sample_run-last.png", fs::copy_options::overwrite_existing);
    const std::optional<Box> box = particleBox(s_result->out);
    ASSERT_TRUE(box) << s_result->out;

    EXPECT_EQ(sh("identify -format '%w %h' " + quote(shot)), sh("identify -format '%w %h' " + quote(GOLDEN)));
    // The particles move and are random: their box is blanked in both
    // pictures; everything else is drawn alike by llvmpipe.
    const fs::path a = s_home->path() / "shot-masked.png", b = s_home->path() / "golden-masked.png";
    for (const auto& [from, to] : {std::pair{shot, a}, std::pair{GOLDEN, b}})
        sh("convert " + quote(from) + " -fill black -draw " + quote(box->rectangle()) + " " + quote(to));
    const CommandResult diff = run("compare -metric AE -fuzz 8% " + quote(a) + " " + quote(b) + " null:");
    ASSERT_TRUE(diff.exited) << diff.err;
    EXPECT_LE(number(diff.err), 20) << "differing pixels: " << diff.err;
    // The effect runs: its box holds more than the window's background.
    const std::string colours =
        sh("convert " + quote(shot) + " -crop " + box->geometry() + " -format '%k' info:");
    EXPECT_GT(number(colours), 20);
}

TEST_F(SampleRun, QrCodeOnScreenDecodesToItsText)
{
    const fs::path shot = findFile(s_home->path(), SHOT);
    ASSERT_FALSE(shot.empty());
    EXPECT_EQ(sh("zbarimg -q --raw " + quote(shot) + " 2>/dev/null"), "Dornavel showcase\n");
}

TEST_F(SampleRun, ChimePlaysOnceForItsLength)
{
    const fs::path wav = s_home->path() / "render.wav";
    ASSERT_TRUE(fs::exists(wav)) << s_result->out;
    const std::string stat = sh("sox " + quote(wav) + " -n stat 2>&1");
    const double peak = number(stat.substr(stat.find(':', stat.find("Maximum amplitude")) + 1));
    EXPECT_GT(peak, 0.2) << stat; // not silent
    // The audible stretch: silence trimmed from both ends.
    const fs::path trimmed = s_home->path() / "trimmed.wav";
    sh("sox " + quote(wav) + " " + quote(trimmed) + " silence 1 0.005 1% reverse silence 1 0.005 1% reverse");
    const double seconds = number(sh("sox --i -D " + quote(trimmed)));
    EXPECT_NEAR(seconds, CHIME_SECONDS, 0.1) << stat;
}

} // namespace
