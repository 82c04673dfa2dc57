#pragma once
// The loopback peer (peer.py) and the loop that drives the network context
// while a test waits for something.
#include <chrono>
#include <functional>
#include <string>

#include "support/process.h"

// Updates the clock and polls the network context and the dispatcher until the condition holds
// or the time-out passes; the result is the condition's last value.
bool pump(const std::function<bool()>& condition, std::chrono::milliseconds timeout = std::chrono::seconds(10));

class Peer
{
public:
    // scenariosJson: a JSON list, one scenario per accepted connection.
    explicit Peer(const std::string& scenariosJson);
    uint16_t port() const { return m_port; }
    // Waits (pumping) for the line "<index> <text>..."; returns it, or empty.
    std::string waitLine(int index, const std::string& text, std::chrono::milliseconds timeout = std::chrono::seconds(10));
    std::string output() const { return m_process.out() + m_process.err(); }

private:
    dvtest::Process m_process;
    uint16_t m_port = 0;
};
