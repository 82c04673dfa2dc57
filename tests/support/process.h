#pragma once
// A program that runs while the test goes on (a server, the client itself).
// Its standard output and error are collected on a thread of their own, so the
// program never blocks on a full pipe.
#include <chrono>
#include <csignal>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

#include "support/command.h"

namespace dvtest {

class Process
{
public:
    // Starts argv[0] (looked up in PATH unless it holds a '/'); options.timeout is unused.
    explicit Process(const std::vector<std::string>& argv, const RunOptions& options = {});
    // Kills the program (SIGKILL) if it still runs.
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    bool started() const;
    pid_t pid() const;
    bool running();

    // Output so far.
    std::string out() const;
    std::string err() const;
    // True once standard output or error holds `text`.
    bool waitForOutput(std::string_view text, std::chrono::milliseconds timeout);
    // Waits for the exit (nullopt at the time-out); `idle` runs between checks
    // (to close a message box, say).
    std::optional<CommandResult> wait(std::chrono::milliseconds timeout, const std::function<void()>& idle = {});
    // Sends `sig` and waits for the exit; SIGKILL after `grace`.
    CommandResult stop(int sig = SIGTERM, std::chrono::milliseconds grace = std::chrono::seconds(5));

private:
    struct State;
    std::shared_ptr<State> m_state; // shared with the reader thread
};

} // namespace dvtest
