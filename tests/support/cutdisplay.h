#pragma once
// A display that goes away under its client right after the connection is
// set up, for a program whose connection lives too short a time for a test to
// kill the server under it: a stand-in listening as ":N" that hands each
// connection's set-up through to a real server and closes the connection as
// soon as the server has answered it.
#include <atomic>
#include <string>
#include <thread>

namespace dvtest {

class CutDisplay
{
public:
    // In front of `server` (":M", an X server of the test's own); throws
    // std::runtime_error when no display number is free.
    explicit CutDisplay(const std::string& server);
    ~CutDisplay();
    CutDisplay(const CutDisplay&) = delete;
    CutDisplay& operator=(const CutDisplay&) = delete;

    // ":N", the value of DISPLAY.
    const std::string& name() const { return m_name; }
    // Connections set up and cut so far.
    int cuts() const { return m_cuts.load(); }

private:
    void serve();
    void cut(int client);

    std::string m_name, m_serverSocket;
    int m_listener = -1, m_stop = -1; // the stop is an eventfd
    std::atomic<int> m_cuts{0};
    std::thread m_thread;
};

} // namespace dvtest
