/*
 * Starts an X server on a randomly picked display number, retrying with another number until one
 * stays up, and starts a window manager on a given display. Both run as Process objects, so ending
 * the object ends the program. Neither is handed to the caller before it has shown it is ready:
 * the server by its socket, the manager by a line of output.
 */
#include "support/privatedisplay.h"

#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <random>
#include <stdexcept>

#include "support/paths.h"
#include "support/wait.h"

namespace dvtest {

PrivateDisplay::PrivateDisplay(const std::vector<std::string>& extraArgs)
{
    // Numbers far above the run's own; another test may take the same one
    // at the same moment, when Xvfb then exits and the next number is tried.
    std::mt19937 random(std::random_device{}() ^ unsigned(::getpid()));
    std::string why = "no free display number";
    for (int attempt = 0; attempt < 20; ++attempt) {
        // Gives 1000 to 8999; a number with a socket or lock file is skipped, which uses up an
        // attempt.
        const int number = 1000 + int(random() % 8000);
        const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
        if (std::filesystem::exists(socket) || std::filesystem::exists("/tmp/.X" + std::to_string(number) + "-lock"))
            continue;
        std::vector<std::string> argv{"Xvfb", ":" + std::to_string(number), "-screen", "0", "1280x1024x24",
                                      "-nolisten", "tcp", "-noreset"};
        argv.insert(argv.end(), extraArgs.begin(), extraArgs.end());
        auto server = std::make_unique<Process>(argv);
        // The wait also ends when the server exits, so running() is asked again to tell the two
        // outcomes apart.
        const bool up = waitUntil([&] { return std::filesystem::exists(socket) || !server->running(); },
                                  std::chrono::seconds(30), std::chrono::milliseconds(20))
            && server->running();
        if (up) {
            m_server = std::move(server);
            m_name = ":" + std::to_string(number);
            return;
        }
        why = server->running() ? "its socket never appeared" : server->err();
    }
    throw std::runtime_error("Xvfb did not come up: " + why);
}

PrivateDisplay::~PrivateDisplay()
{
    // Without this, the Process destructor would end the server with SIGKILL, leaving it no chance
    // to remove its socket and lock file.
    kill();
}

void PrivateDisplay::kill()
{
    if (m_server && m_server->running())
        m_server->stop(SIGTERM, std::chrono::seconds(5));
}

std::unique_ptr<Process> startSwallowingWindowManager(const std::string& display)
{
    RunOptions options;
    options.env["DISPLAY"] = display;
    auto manager = std::make_unique<Process>(std::vector<std::string>{inBinaryDir("tests/support/dv_swallowing_wm")},
                                             options);
    // The manager prints this line after its properties have reached the server, so programs
    // started later find them.
    if (!manager->waitForOutput("managing\n", std::chrono::seconds(30)))
        throw std::runtime_error("the swallowing window manager did not come up: " + manager->err());
    return manager;
}

} // namespace dvtest
