#pragma once
// An Xvfb display of the test's own, for a test that changes the display as a
// whole (a window manager that never maps, a server without GLX) or ends the
// server under a program, while other tests share the run's display.
#include <memory>
#include <string>
#include <vector>

#include "support/process.h"

namespace dvtest {

class PrivateDisplay
{
public:
    // Xvfb with `extraArgs` on a free display number; throws
    // std::runtime_error when it does not come up.
    explicit PrivateDisplay(const std::vector<std::string>& extraArgs = {});
    ~PrivateDisplay();
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;

    // ":N", the value of DISPLAY.
    const std::string& name() const { return m_name; }
    // Ends the server as a shutdown does (SIGTERM) and waits for it.
    void kill();

private:
    std::unique_ptr<Process> m_server;
    std::string m_name;
};

// The map-swallowing window manager built beside the tests, started on
// `display` and managing it when this returns; throws when it does not.
std::unique_ptr<Process> startSwallowingWindowManager(const std::string& display);

} // namespace dvtest
