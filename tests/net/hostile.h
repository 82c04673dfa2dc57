#pragma once
// What the hostile-peer tests share: a peer of tests/net/hostilepeer.py in
// one of its modes, and the logic loop of a case, which pumps the network and
// g_dispatcher while a heart-beat event measures how long the loop stalled and
// the process's resident memory is watched.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/core/dispatcher.h"
#include "support/support.h"

// What a case may add to the resident memory: AddressSanitizer alone keeps up
// to 256 MiB of freed blocks in quarantine, the floods themselves far more.
inline constexpr int64_t MemoryBound = int64_t(384) << 20;

class HostilePeer
{
public:
    // Starts the peer in `mode` with its arguments; it prints "port N".
    explicit HostilePeer(const std::string& mode, const std::vector<std::string>& args = {});
    uint16_t port() const { return m_port; }
    uint16_t secondPort() const { return m_second; } // of the peers with two ("port N M")
    // What the peer printed after its port line (its own findings).
    std::string output() const { return m_process->out(); }
    bool waitFor(std::string_view text, std::chrono::milliseconds timeout) { return m_process->waitForOutput(text, timeout); }

private:
    std::unique_ptr<dvtest::Process> m_process;
    uint16_t m_port = 0;
    uint16_t m_second = 0;
};

class LogicLoop
{
public:
    LogicLoop();
    ~LogicLoop();
    // Runs the loop until `done` holds or `timeout` passes; false on time-out.
    bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);
    // The longest time between two beats so far, and the memory added since
    // the loop was made.
    std::chrono::milliseconds longestStall() const { return m_longest; }
    int64_t addedBytes() const { return m_peakBytes - m_startBytes; }

private:
    void pass();
    ScheduledEventPtr m_beat;
    std::chrono::steady_clock::time_point m_lastBeat;
    std::chrono::milliseconds m_longest{0};
    int64_t m_startBytes = 0;
    int64_t m_peakBytes = 0;
};
