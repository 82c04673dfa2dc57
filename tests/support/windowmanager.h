#pragma once
// The window manager some display tests need (maximize, fullscreen, moves the
// manager makes): openbox, started unless one already runs on $DISPLAY.
#include <filesystem>
#include <memory>
#include <string>

#include "support/process.h"

namespace dvtest {

// Whether a window manager runs: the root's _NET_SUPPORTING_WM_CHECK names a
// window that names itself. A manager that has exited leaves the root's
// properties behind whenever another client keeps the server up, so the
// root's word alone is not enough.
bool windowManagerRuns();

// Starts openbox with `rcXml` as its whole configuration (written into `dir`)
// and waits until it manages the display; null when a manager already ran.
// Throws std::runtime_error when openbox does not come up.
std::unique_ptr<Process> startWindowManager(const std::filesystem::path& dir, const std::string& rcXml);

} // namespace dvtest
