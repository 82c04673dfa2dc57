/*
 * Checks how the launcher's command line becomes a LauncherOptions record, where the backup folder
 * for a client lies, and how much free space an update asks for. The option tests run argument
 * lists through one helper and compare the resulting fields. The backup test changes
 * XDG_STATE_HOME for the whole process and puts it back at its end, because later tests in the
 * same process see the same environment.
 */
#include "launcher/options.h"
#include "launcher/staging.h"
#include "launcher/updaterun.h"

#include "helpers.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace lt;

namespace {

LauncherOptions parse(std::vector<const char*> args)
{
    // The parser expects the program name first, as in main. The list is taken by value, so the
    // insertion does not touch the caller's table.
    args.insert(args.begin(), "DornavelLauncher");
    return parseLauncherOptions(static_cast<int>(args.size()), args.data());
}

} // namespace

TEST(LauncherOptions, Defaults)
{
    const LauncherOptions o = parse({});
    EXPECT_EQ(o.clientRoot, launcherProgramFolder());
    EXPECT_FALSE(o.clientRoot.empty());
    EXPECT_TRUE(o.logFile.empty());
    EXPECT_EQ(o.manifestUrl, std::string("https://") + DV_LAUNCHER_UPDATE_HOST + "/client/update/manifest.json");
    EXPECT_EQ(o.filesBaseUrl, std::string("https://") + DV_LAUNCHER_UPDATE_HOST + "/client/update/files/");
    EXPECT_FALSE(o.skipLaunch || o.localUpdateTest || o.fullScan || o.requireUpdate || o.simulateApplyFail
                 || o.finalizeSelfUpdate);
}

TEST(LauncherOptions, CommandLineRules)
{
    const fs::path self = launcherProgramFolder();
    struct Case { std::vector<const char*> args; fs::path root; bool skip; bool finalize; int32_t pid; fs::path local; };
    // Names match exactly, so another letter case or an "=value" form is ignored. An option takes
    // the next argument as its value even if that looks like an option: "--client-root
    // --skip-launch" sets the root to "--skip-launch" and skips nothing. With too few values left
    // the option is ignored, and for a repeated one the last wins. A pid that is not a number
    // gives 0 but still turns finalizing on.
    const Case cases[] = {
        {{"--client-root", "/c", "--skip-launch"}, "/c", true, false, 0, ""},
        {{"--client-root"}, self, false, false, 0, ""},
        {{"--client-root", "--skip-launch"}, "--skip-launch", false, false, 0, ""},
        {{"--Skip-Launch", "--skip-launch=1", "--client-root=/x"}, self, false, false, 0, ""},
        {{"--client-root", "/a", "--client-root", "/b"}, "/b", false, false, 0, ""},
        {{"--finalize-self-update", "/r", "4242"}, "/r", false, true, 4242, ""},
        {{"--finalize-self-update", "/r", "pid"}, "/r", false, true, 0, ""},
        {{"--finalize-self-update", "--skip-launch"}, self, true, false, 0, ""},
        {{"--local-update-test", "/srv"}, self, false, false, 0, "/srv"},
        {{"--local-update-test"}, self, false, false, 0, ""},
    };
    for (const Case& c : cases) {
        const LauncherOptions o = parse(c.args);
        const std::string label = c.args.empty() ? "" : c.args[0];
        EXPECT_EQ(o.clientRoot, c.root) << label;
        EXPECT_EQ(o.skipLaunch, c.skip) << label;
        EXPECT_EQ(o.finalizeSelfUpdate, c.finalize) << label;
        EXPECT_EQ(o.parentPid, c.pid) << label;
        EXPECT_EQ(o.localUpdateRoot, c.local) << label;
        EXPECT_EQ(o.localUpdateTest, !c.local.empty()) << label;
    }
    const LauncherOptions all = parse({"--log-file", "l.log", "--simulate-apply-fail", "--require-update", "--full-scan"});
    EXPECT_EQ(all.logFile, "l.log");
    EXPECT_TRUE(all.simulateApplyFail && all.requireUpdate && all.fullScan);
}

TEST(BackupFolder, PrivateStateFolderNamedByFnv1a)
{
    TempDir dir;
    const char* old = std::getenv("XDG_STATE_HOME");
    // Copied because the setenv below may invalidate the pointer getenv returned; after that the
    // pointer serves only as a null test.
    const std::string saved = old ? old : "";
    ::setenv("XDG_STATE_HOME", (dir / "state").c_str(), 1);
    const std::string root = "/games/Client \xc3\xa7";
    // FNV-1a 64 over the bytes of the path, computed independently.
    const std::string expected = run("/usr/bin/python3 -c 'import sys\nh=14695981039346656037\n"
                                     "for b in sys.argv[1].encode(): h=((h^b)*1099511628211)%(1<<64)\n"
                                     "print(\"%016x\" % h)' " + quote(root));
    // The script prints 16 hex digits, zero-padded, and a newline, which the substr cuts off.
    EXPECT_EQ(backupFolderFor(root), dir / "state" / "Dornavel" / "update-backup" / expected.substr(0, 16));
    EXPECT_NE(backupFolderFor("/games/client"), backupFolderFor("/games/Client"));
    if (old)
        ::setenv("XDG_STATE_HOME", saved.c_str(), 1);
    else
        ::unsetenv("XDG_STATE_HOME");
}

TEST(UpdateSpace, TwiceTheSizePlusOneMebibyteEachPlus32)
{
    // 30 MiB doubled is 60, plus 3 for the files and the fixed 32 makes 95 MiB.
    EXPECT_EQ(requiredUpdateSpace(3 * 10485760ull, 3), 95ull * 1048576);
    EXPECT_EQ(requiredUpdateSpace(0, 0), 32ull * 1048576);
}
