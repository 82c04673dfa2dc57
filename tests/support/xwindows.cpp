/*
 * Repeats an xdotool search every 100 ms until it prints something, and returns that output as it
 * came.
 */
#include "support/xwindows.h"

#include "support/command.h"
#include "support/wait.h"

namespace dvtest {

std::string waitForWindowsOf(pid_t pid, const std::string& title, std::chrono::milliseconds timeout,
                             const std::string& display)
{
    RunOptions options;
    if (!display.empty())
        options.env["DISPLAY"] = display;
    std::string ids;
    waitUntil(
        [&] {
            // --all demands both the process and the title; by default xdotool accepts a window
            // that matches either.
            ids = runProgram({"xdotool", "search", "--all", "--pid", std::to_string(pid), "--name", title}, options).out;
            return !ids.empty();
        },
        timeout, std::chrono::milliseconds(100));
    return ids;
}

} // namespace dvtest
