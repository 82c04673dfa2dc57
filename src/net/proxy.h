#pragma once
// One TCP connection to a relay: connects, pings every check and carries the
// frames of the sessions that use it. Reading stops while too many of the
// game messages it brought wait for the logic thread, and goes on once they
// are handled (nothing is dropped). Everything but start, terminate and the
// getters runs on the proxy thread; what the logic thread reads is atomic or
// kept under a lock.
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/steady_timer.hpp>

#include "net/proxystate.h"

class Proxy : public std::enable_shared_from_this<Proxy>
{
public:
    enum State { Idle = 0, Connecting = 1, Connected = 2, Ready = 3 };

    Proxy(asio::io_context& context, std::string host, uint16_t port, int priority);

    void start();
    // Only the first call acts; any thread.
    void terminate();
    std::string getDebugInfo() const;

    const std::string& getHost() const { return m_host; }
    uint16_t getPort() const { return m_port; }
    uint32_t getPing() const { return m_ping; }
    // priority + ping; lower is better.
    uint32_t getScore() const { return uint32_t(m_priority) + m_ping; }
    bool isReady() const { return m_state == Ready; }
    int getState() const { return m_state; }

    // Proxy thread.
    void send(const ProxyBytes& frame);
    void openSession(uint32_t sessionId, uint16_t port);
    void closeSession(uint32_t sessionId);
    // A game message a session hands on to the logic thread: counted in the
    // backlog until its last holder lets it go. Messages a session still holds
    // for reordering are bounded by the session and never count, or a pause
    // could keep out the very message they wait for.
    ProxyBytes countUndelivered(ProxyBytes message);

private:
    void check();
    void connect();
    void onResolved(const std::error_code& error, const asio::ip::tcp::resolver::results_type& results);
    void onConnected(const std::error_code& error);
    void disconnect();
    void sendPing();
    void readHeader();
    void readBody(uint16_t size);
    void onFrame(size_t size);
    void writeFront();
    void pauseReading();
    void resumeReading();
    int64_t millisSinceLastPing() const;
    // Runs a handler's work; whatever it throws is logged and disconnects us.
    template<typename Work> void guarded(const char* where, Work&& work);

    asio::io_context& m_context;
    asio::steady_timer m_timer;
    asio::ip::tcp::socket m_socket;
    std::unique_ptr<asio::ip::tcp::resolver> m_resolver;
    std::atomic<int> m_state{Idle};
    const std::string m_host;
    const uint16_t m_port;
    std::atomic<bool> m_terminated{false};
    std::unique_ptr<std::array<uint8_t, 65536>> m_inputBuffer = std::make_unique<std::array<uint8_t, 65536>>();
    std::deque<ProxyBytes> m_outputQueue;
    bool m_waitingForPong = false;
    std::atomic<uint32_t> m_ping{0};
    const int m_priority;
    std::chrono::steady_clock::time_point m_lastPingTime{};
    std::atomic<uint32_t> m_packetsIn{0}, m_packetsOut{0}, m_bytesIn{0}, m_bytesOut{0};
    std::atomic<uint32_t> m_connections{0};
    std::atomic<uint32_t> m_sessionCount{0};
    // Shared with the messages it counts, which die on the logic thread.
    struct Backlog;
    const std::shared_ptr<Backlog> m_backlog;
    // No read is pending while the backlog drains; the time spent so counts
    // neither against the relay's pong nor in its ping.
    bool m_readPaused = false;
    std::chrono::steady_clock::time_point m_pausedSince{};
    // Counts connections, so handlers of a closed one are told apart.
    uint32_t m_generation = 0;
    mutable std::mutex m_addressMutex;
    std::string m_resolvedAddress;
};

using ProxyPtr = std::shared_ptr<Proxy>;
