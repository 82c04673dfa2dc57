// run.sh's wait for the demo world's login port (tools/demo-world.sh), run
// by bash against stand-in worlds: one whose output file comes late, one slow
// to print, one that ends at once, one that ends before it makes its file.
#include <gtest/gtest.h>

#include "support/support.h"
#include "support/paths.h"

using namespace dvtest;

namespace {

struct StartCase
{
    const char* name;
    // Bash lines that start the stand-in world in the background, its
    // output going to "$out".
    const char* world;
    const char* port;    // what the wait prints; empty: it fails
    const char* saying;  // a line its standard error holds on failure
    const char* printed; // the world's own line that the failure shows
};

CommandResult startWith(const TempDir& dir, const std::string& world)
{
    const std::string script = "set -euo pipefail\n"
                               ". \"$1\"\n"
                               "out=\"$2/out\"\n" +
                               world +
                               "\njob=$!\n"
                               "status=0\n"
                               "port=$(demo_world_port \"$out\" \"$job\") || status=$?\n"
                               "kill \"$job\" 2>/dev/null || true\n"
                               "wait 2>/dev/null || true\n"
                               "printf '%s' \"$port\"\n"
                               "exit \"$status\"\n";
    return runProgram({"/bin/bash", "-c", script, "start", dvtest::sourceDir() + "/tools/demo-world.sh",
                       dir.path().string()});
}

TEST(DemoStart, WaitsForTheLoginPortAndReportsAWorldThatEnded)
{
    const StartCase cases[] = {
        // The background job gets to run (and make its file) after the first looks.
        {"output made late",
         "(sleep 1; exec /usr/bin/python3 -c \"import time; print('LOGIN-PORT 4242', flush=True); time.sleep(60)\" "
         ">\"$out\" 2>&1) &",
         "4242", "", ""},
        {"slow to start",
         "/usr/bin/python3 -c \"import time; time.sleep(1.5); print('PORT 4243'); print('LOGIN-PORT 4244', "
         "flush=True); time.sleep(60)\" >\"$out\" 2>&1 &",
         "4244", "", ""},
        {"ends at once",
         "/usr/bin/python3 -c \"import sys; print('demo: no address to listen on', flush=True); sys.exit(3)\" "
         ">\"$out\" 2>&1 &",
         "", "the demo world ended before it gave its login port", "demo: no address to listen on"},
        {"ends before its output is made", "(exit 3) &", "", "the demo world ended before it gave its login port",
         "(it printed nothing)"},
    };
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir("demo_start");
        const CommandResult r = startWith(dir, c.world);
        ASSERT_TRUE(r.exited) << r.err;
        EXPECT_EQ(r.out, c.port) << r.err;
        if (*c.port) {
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(r.err, "");
        } else {
            EXPECT_NE(r.status, 0);
            EXPECT_NE(r.err.find(c.saying), std::string::npos) << r.err;
            EXPECT_NE(r.err.find(c.printed), std::string::npos) << r.err;
        }
        // Neither a missing file nor a lost child is a start-up's word to the user.
        EXPECT_EQ(r.err.find("sed:"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("No record"), std::string::npos) << r.err;
    }
}

} // namespace
