#include "support/windowmanager.h"

#include <stdexcept>
#include <thread>

#include "support/command.h"
#include "support/files.h"
#include "support/wait.h"

namespace dvtest {
namespace {

// The window id xprop prints for a WINDOW property, or "" when it has none.
std::string checkWindow(const std::string& where)
{
    const CommandResult r = run("xprop " + where + " _NET_SUPPORTING_WM_CHECK");
    const std::string marker = "window id # ";
    const size_t at = r.out.find(marker);
    if (!r.ok() || at == std::string::npos)
        return "";
    const size_t begin = at + marker.size();
    return r.out.substr(begin, r.out.find_first_of(", \n", begin) - begin);
}

} // namespace

bool windowManagerRuns()
{
    const std::string id = checkWindow("-root");
    return !id.empty() && checkWindow("-id " + id) == id;
}

std::unique_ptr<Process> startWindowManager(const std::filesystem::path& dir, const std::string& rcXml)
{
    if (windowManagerRuns())
        return nullptr;
    const std::filesystem::path config = dir / "openbox-rc.xml";
    writeFile(config, rcXml);
    // A client that connects while the server resets (its last client has just
    // left, one of our probes say) is refused: openbox then exits at once.
    std::string why;
    for (int attempt = 0; attempt < 5; ++attempt) {
        auto manager = std::make_unique<Process>(
            std::vector<std::string>{"openbox", "--sm-disable", "--config-file", config.string()});
        const bool up = waitUntil([&] { return windowManagerRuns() || !manager->running(); }, std::chrono::seconds(20),
                                  std::chrono::milliseconds(50))
            && windowManagerRuns();
        if (up) {
            // It manages windows a moment after it announces itself.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            return manager;
        }
        why = manager->running() ? "still not managing the display" : manager->err();
    }
    throw std::runtime_error("openbox did not come up: " + why);
}

} // namespace dvtest
