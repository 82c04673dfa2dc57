#include "support/privatedisplay.h"

#include <csignal>
#include <filesystem>
#include <random>

#include "support/wait.h"

namespace dvtest {

using namespace std::chrono_literals;

PrivateDisplay::PrivateDisplay()
{
    // Numbers above the ones test.sh picks from; a number another server
    // takes first makes this one fail, and the next is tried.
    std::mt19937 pick(std::random_device{}());
    std::uniform_int_distribution<int> numbers(1000, 30000);
    for (int attempt = 0; attempt < 20 && m_name.empty(); ++attempt) {
        const int n = numbers(pick);
        const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
        if (std::filesystem::exists(socket) || std::filesystem::exists("/tmp/.X" + std::to_string(n) + "-lock"))
            continue;
        auto server = std::make_unique<Process>(std::vector<std::string>{
            "Xvfb", ":" + std::to_string(n), "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"});
        if (!server->started())
            return;
        if (waitUntil([&] { return std::filesystem::exists(socket) || !server->running(); }, 15s) && server->running()) {
            m_server = std::move(server);
            m_name = ":" + std::to_string(n);
        }
    }
}

PrivateDisplay::~PrivateDisplay()
{
    kill();
}

void PrivateDisplay::kill()
{
    if (m_server && m_server->running())
        m_server->stop(SIGTERM, 5s);
}

} // namespace dvtest
