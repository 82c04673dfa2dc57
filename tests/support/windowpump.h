#pragma once
// The main loop of a test program with a real window (g_window): the clock,
// the window's events and both dispatchers, polled until a condition holds.
// Header only: the programs that use it link the core and window layers.
#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>

#include "base/core/clock.h"
#include "base/core/dispatcher.h"
#include "base/window/platformwindow.h"
#include "support/command.h"

namespace dvtest {

// Polls until done() or the time-out; whether done() held.
inline bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 3000)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        g_clock.update();
        g_window.poll();
        g_renderDispatcher.poll();
        g_dispatcher.poll();
        if (done())
            return true;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
}

inline void pumpFor(int ms)
{
    pumpUntil([] { return false; }, ms);
}

// Runs a command on another thread while the window keeps being polled, so
// that the window can answer the tool (selection requests).
inline CommandResult runWhilePumping(const std::string& command, int timeoutMs = 5000)
{
    auto result = std::async(std::launch::async, [command, timeoutMs] {
        return run(command, {.timeout = std::chrono::milliseconds(timeoutMs)});
    });
    pumpUntil([&] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, timeoutMs);
    return result.get();
}

} // namespace dvtest
