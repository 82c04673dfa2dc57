// The crash report's exception line for each fault signal the handler takes,
// written by the real handler in a child of this program, and the name of
// any other signal.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/crashhandler.h"
#include "support/paths.h"
#include "support/support.h"

namespace {

struct Fault
{
    int signal;
    const char* name;
};

const Fault FAULTS[] = {
    {SIGSEGV, "Access violation"},
    {SIGBUS, "Bus error"},
    {SIGFPE, "Floating point exception"},
    {SIGILL, "Illegal instruction"},
    {SIGABRT, "Abort"},
};

std::string selfPath() { return dvtest::binaryDir() + "/tests/app/test_app"; }

} // namespace

// Started by CrashReport.EachFaultSignalIsNamed in a folder of its own.
TEST(CrashReportChild, RaisesItsSignal)
{
    const char* signal = std::getenv("DV_CRASH_SIGNAL");
    if (!signal)
        GTEST_SKIP() << "started by CrashReport.EachFaultSignalIsNamed";
    installCrashHandler();
    std::raise(std::atoi(signal));
    FAIL() << "still running after signal " << signal;
}

TEST(CrashReport, EachFaultSignalIsNamed)
{
    for (const Fault& fault : FAULTS) {
        SCOPED_TRACE(fault.name);
        EXPECT_STREQ(crashSignalName(fault.signal), fault.name);

        dvtest::TempDir work("crash-signal");
        dvtest::RunOptions options;
        options.cwd = work.path();
        options.env["DV_CRASH_SIGNAL"] = std::to_string(fault.signal);
        const dvtest::CommandResult r =
            dvtest::runProgram({selfPath(), "--gtest_filter=CrashReportChild.RaisesItsSignal"}, options);
        // The handler ends the process the way the signal would have.
        EXPECT_FALSE(r.exited) << r.out << r.err;
        EXPECT_EQ(r.signal, fault.signal) << r.out << r.err;
        char line[96];
        std::snprintf(line, sizeof(line), "\nexception: %s (0x%08X)\n", fault.name, unsigned(fault.signal));
        const std::string report = dvtest::readFile(work.path() / "crashreport.log");
        EXPECT_NE(report.find(line), std::string::npos) << report;
    }
}

TEST(CrashReport, AnyOtherSignalIsAnUnknownException)
{
    for (const int signal : {0, -1, SIGTERM, SIGUSR1, SIGSYS, SIGTRAP, 255})
        EXPECT_STREQ(crashSignalName(signal), "Unknown exception") << signal;
}
