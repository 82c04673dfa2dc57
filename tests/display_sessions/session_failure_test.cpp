// Each kind of shared display session, made where it cannot be: on a display
// whose window manager swallows every map request, or on one without GLX. The
// program must fail and say why, never pass with its tests skipped.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "support/paths.h"
#include "support/privatedisplay.h"
#include "support/support.h"

namespace {

struct Case
{
    const char* name;
    const char* program; // in the build folder
    bool swallowMaps;    // the display's window manager never maps a window
    std::vector<std::string> serverArgs;
    const char* reason;  // what the output must name
    bool noDisplay = false; // DISPLAY unset and CI=true
};

const Case CASES[] = {
    {"WindowNeverMapped", "tests/window/test_window", true, {}, "the window was not mapped within 3000 ms"},
    {"BindingsWindowNeverMapped", "tests/bindings_gl/test_bindings_gl", true, {},
     "the window was not mapped within 3000 ms"},
    // Without GLX no context, so no painter: the window's set-up ends the program.
    {"WindowWithoutGL", "tests/window/test_window", false, {"-extension", "GLX"},
     "Could not find a suitable pixel format"},
    {"BindingsWithoutGL", "tests/bindings_gl/test_bindings_gl", false, {"-extension", "GLX"},
     "Could not find a suitable pixel format"},
    {"GraphicsWithoutGL", "tests/graphics_gl/test_graphics_gl", false, {"-extension", "GLX"},
     "Could not find a suitable pixel format"},
    // CI without any display is a broken set-up too, not a reason to skip.
    {"GraphicsWithoutDisplayUnderCI", "tests/graphics_gl/test_graphics_gl", false, {}, "display session: no display",
     true},
    {"WindowWithoutDisplayUnderCI", "tests/window/test_window", false, {}, "display session: no DISPLAY", true},
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class SessionFailure : public testing::TestWithParam<Case>
{
};

TEST_P(SessionFailure, TheProgramFailsNamingWhy)
{
    const Case& c = GetParam();
    dvtest::RunOptions options;
    std::unique_ptr<dvtest::PrivateDisplay> display;
    std::unique_ptr<dvtest::Process> manager;
    if (c.noDisplay) {
        options.unset.push_back("DISPLAY");
        options.env["CI"] = "true";
    } else {
        display = std::make_unique<dvtest::PrivateDisplay>(c.serverArgs);
        options.env["DISPLAY"] = display->name();
        if (c.swallowMaps)
            manager = dvtest::startSwallowingWindowManager(display->name());
    }
    // The window never maps here: the usual allowance would only make the test slow.
    options.env["DV_MAP_WAIT_MS"] = "3000";
    options.timeout = std::chrono::minutes(5);
    // The halves that their parent tests start skip by design; the input
    // record's own test needs no display.
    const dvtest::CommandResult r =
        dvtest::runProgram({dvtest::inBinaryDir(c.program), "--gtest_filter=-*Child.*:InputState.*"}, options);
    const std::string output = r.out + r.err;
    ASSERT_FALSE(r.timedOut) << output;
    EXPECT_TRUE(r.exited) << output;
    EXPECT_NE(r.status, 0) << output;
    EXPECT_NE(output.find(c.reason), std::string::npos) << output;
    EXPECT_EQ(output.find("[  SKIPPED ]"), std::string::npos) << output;
    EXPECT_EQ(output.find("[       OK ]"), std::string::npos) << output;
}

INSTANTIATE_TEST_SUITE_P(Kinds, SessionFailure, testing::ValuesIn(CASES),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
