#pragma once
// Running outside tools from tests. Every program named here must be listed in
// tests/tools.txt (a test checks it).
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace dvtest {

struct RunOptions
{
    std::filesystem::path cwd;                // empty: the test's own work directory
    std::map<std::string, std::string> env;   // variables set in the child
    std::vector<std::string> unset;           // variables removed in the child
    std::string input;                        // standard input; empty: /dev/null
    std::chrono::milliseconds timeout{120000}; // run(): killed after this long
};

struct CommandResult
{
    bool exited = false;   // ended by exit(), not by a signal
    int status = -1;       // exit status when exited; 127 when it could not start
    int signal = 0;        // the signal that ended it, when !exited
    bool timedOut = false; // killed by run() at the time-out
    std::string out;       // standard output
    std::string err;       // standard error (or why it could not start)

    bool ok() const { return exited && status == 0; }
};

// Runs a command line with /bin/sh -c and waits for it.
CommandResult run(const std::string& shellCommand, const RunOptions& options = {});
// Runs argv[0] (looked up in PATH unless it holds a '/') without a shell.
CommandResult runProgram(const std::vector<std::string>& argv, const RunOptions& options = {});
// Standard output of a command line; throws std::runtime_error (with its
// standard error) when it does not exit with status 0.
std::string sh(const std::string& shellCommand);

// Single-quoted for /bin/sh.
std::string quote(std::string_view text);
inline std::string quote(const std::filesystem::path& path) { return quote(std::string_view(path.native())); }
inline std::string quote(const char* text) { return quote(std::string_view(text)); }
inline std::string quote(const std::string& text) { return quote(std::string_view(text)); }

// The lines of a command's output, without their '\n'.
std::vector<std::string> lines(std::string_view text);

} // namespace dvtest
