/*
 * Starts a Python peer as a child process and drives the client's logic loop against it, keeping
 * the longest gap between beats and the highest memory seen. The constructor schedules the beat,
 * but it runs only while runUntil makes passes. Each pass polls the network before the dispatcher
 * and then samples memory.
 */
#include "hostile.h"

#include <sstream>
#include <stdexcept>
#include <thread>

#include "base/core/clock.h"
#include "net/connection.h"
#include "support/paths.h"

using namespace std::chrono_literals;

HostilePeer::HostilePeer(const std::string& mode, const std::vector<std::string>& args)
{
    std::vector<std::string> argv = {"python3", dvtest::sourceDir() + "/tests/net/hostilepeer.py", mode};
    argv.insert(argv.end(), args.begin(), args.end());
    m_process = std::make_unique<dvtest::Process>(argv);
    if (!m_process->waitForOutput("\n", 20s))
        throw std::runtime_error("hostile peer did not start: " + m_process->err());
    // Skips the five characters of "port ": "port 4000 4001" gives 4000 and 4001, while a line
    // with one number leaves second at 0.
    std::istringstream line(m_process->out().substr(5));
    unsigned first = 0, second = 0;
    line >> first >> second;
    m_port = static_cast<uint16_t>(first);
    m_second = static_cast<uint16_t>(second);
}

LogicLoop::LogicLoop()
{
    m_startBytes = m_peakBytes = dvtest::residentBytes();
    m_lastBeat = std::chrono::steady_clock::now();
    m_beat = g_dispatcher.cycleEvent([this] {
        const auto now = std::chrono::steady_clock::now();
        m_longest = std::max(m_longest, std::chrono::duration_cast<std::chrono::milliseconds>(now - m_lastBeat));
        m_lastBeat = now;
    }, 10);
}

LogicLoop::~LogicLoop()
{
    // The event captures this, so it must not outlive the loop.
    if (m_beat)
        m_beat->cancel();
}

void LogicLoop::pass()
{
    g_clock.update();
    Connection::poll();
    g_dispatcher.poll();
    m_peakBytes = std::max(m_peakBytes, dvtest::residentBytes());
}

bool LogicLoop::runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    // Restarts the gap here, so that time spent between two runs does not count as a stall.
    m_lastBeat = std::chrono::steady_clock::now();
    for (;;) {
        pass();
        // Checked after a pass and before the time-out, so even a zero timeout makes one pass.
        if (done())
            return true;
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(2ms);
    }
}
