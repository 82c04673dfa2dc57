#pragma once
// An X server of a test's own (Xvfb on a display number nobody holds), for a
// test that ends the server under a program; never the shared test display.
#include <memory>
#include <string>

#include "support/process.h"

namespace dvtest {

class PrivateDisplay
{
public:
    // Starts the server and waits until it takes connections; name() is
    // empty when none came up.
    PrivateDisplay();
    ~PrivateDisplay();
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;

    // ":N", for DISPLAY.
    const std::string& name() const { return m_name; }
    // Ends the server as a shutdown does (SIGTERM) and waits for it.
    void kill();

private:
    std::unique_ptr<Process> m_server;
    std::string m_name;
};

} // namespace dvtest
