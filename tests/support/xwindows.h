#pragma once
// The windows a program shows, as the X server lists them (xdotool).
#include <chrono>
#include <string>

#include <sys/types.h>

namespace dvtest {

// The ids (decimal, a line each) of the windows of process `pid` whose title
// matches the extended regular expression `title`, once one shows on
// `display` (empty: $DISPLAY); empty after `timeout`. Asked again and again
// rather than with --sync: a search gives up on a window that another
// program closes while it reads the tree.
std::string waitForWindowsOf(pid_t pid, const std::string& title, std::chrono::milliseconds timeout,
                             const std::string& display = {});

} // namespace dvtest
