/*
 * Runs the Python gamepeer module as a child process and follows it through the lines it prints.
 * Construction waits for the port lines, and later waits search the child's output from its
 * beginning each time, so a line printed before the call can still be found.
 */
#include "support/gamepeer.h"

#include <sstream>
#include <thread>

#include "support/wait.h"
#include "support/paths.h"

namespace dvtest {

std::string GamePeer::keyFile()
{
    return dvtest::sourceDir() + "/tests/fixtures/game/rsa-test-key.pem";
}

std::string GamePeer::keyNumbersFile()
{
    return dvtest::sourceDir() + "/tests/fixtures/game/rsa-test-key.txt";
}

namespace {
// PYTHONPATH lets "-m gamepeer" find the module under tools, and the other variable keeps Python
// from leaving bytecode caches in the source tree.
RunOptions peerOptions()
{
    RunOptions options;
    options.env["PYTHONPATH"] = dvtest::sourceDir() + "/tools";
    options.env["PYTHONDONTWRITEBYTECODE"] = "1";
    return options;
}
} // namespace

CommandResult GamePeer::record(const nlohmann::json& session, const std::string& path)
{
    return runProgram({"/usr/bin/python3", "-m", "gamepeer", "record", "--session", session.dump(), "--out", path},
                      peerOptions());
}

GamePeer::GamePeer(const nlohmann::json& sessions, const std::string& auth, const std::string& key)
    : GamePeer(std::vector<std::string>{"serve", "--session", sessions.dump(), "--key", key, "--auth", auth})
{
}

GamePeer::GamePeer(const std::vector<std::string>& arguments)
{
    std::vector<std::string> command = {"/usr/bin/python3", "-m", "gamepeer"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    m_process = std::make_unique<Process>(command, peerOptions());
    // The prefix must start the line, so "LOGIN-PORT 7171" is not taken for the game port. If no
    // such line comes in time, the port stays 0.
    const std::string line = waitLine("PORT ");
    if (!line.empty())
        m_port = uint16_t(std::stoi(line.substr(5)));
    // The demo prints its login port before its game port; a plain session
    // has none, so there is nothing to wait for once the game port is read.
    const std::string login = waitLine("LOGIN-PORT ", 0, std::chrono::milliseconds(0));
    if (!login.empty())
        m_loginPort = uint16_t(std::stoi(login.substr(11)));
}

std::unique_ptr<GamePeer> GamePeer::demo(const std::string& world)
{
    // Plain new is needed because this constructor is private, out of reach of std::make_unique.
    return std::unique_ptr<GamePeer>(
        new GamePeer(std::vector<std::string>{"demo", "--world", world.empty() ? demoWorldFile() : world}));
}

std::string GamePeer::demoWorldFile()
{
    return dvtest::sourceDir() + "/tools/gamepeer/sessions/demo.json";
}

std::string GamePeer::waitLine(std::string_view prefix, int nth, std::chrono::milliseconds timeout,
                               const std::function<void()>& pump)
{
    std::string found;
    waitUntil([&] {
        if (pump)
            pump();
        // Whole lines only: the last one may still be arriving.
        const std::string out = m_process->out();
        // Cuts after the last '\n': "PORT 12\nRECV lo" leaves just the first line. With no '\n'
        // yet, npos + 1 wraps to 0 and nothing is searched.
        std::istringstream lines(out.substr(0, out.rfind('\n') + 1));
        std::string line;
        // Rises on matching lines alone, so nth = 1 passes over the first match and takes the
        // second.
        int seen = 0;
        while (std::getline(lines, line))
            if (line.rfind(prefix, 0) == 0 && seen++ == nth) {
                found = line;
                return true;
            }
        return false;
    }, timeout);
    return found;
}

nlohmann::json GamePeer::waitJson(std::string_view prefix, int nth, std::chrono::milliseconds timeout,
                                  const std::function<void()>& pump)
{
    const std::string line = waitLine(prefix, nth, timeout, pump);
    const size_t brace = line.find('{');
    if (brace == std::string::npos)
        return nullptr;
    // With exceptions off, malformed JSON gives a discarded value instead of throwing, which
    // differs from the null returned above.
    return nlohmann::json::parse(line.substr(brace), nullptr, false);
}

std::string GamePeer::output() const
{
    return m_process->out() + m_process->err();
}

} // namespace dvtest
