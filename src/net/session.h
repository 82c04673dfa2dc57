#pragma once
// One game connection carried over relay proxies: every outgoing message is
// numbered and sent through each proxy the session uses and kept until the
// relay acknowledges it; incoming messages are delivered once, in relay
// order, whichever proxy brings them first.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <system_error>

#include <asio/io_context.hpp>
#include <asio/steady_timer.hpp>

#include "net/proxystate.h"

class Session : public std::enable_shared_from_this<Session>
{
public:
    using RecvCallback = std::function<void(const ProxyBytes&)>;
    using DisconnectCallback = std::function<void(const std::error_code&)>;

    Session(asio::io_context& context, uint16_t port, RecvCallback recv, DisconnectCallback disconnect);

    void start(int maxActiveProxies);
    // Only the first call acts; any thread.
    void terminate(std::error_code error = proxyEndOfFile());
    void send(const ProxyBytes& bytes);
    uint32_t getId() const { return m_id; }

    // Proxy thread. What becomes deliverable counts in the carrier's backlog.
    void onRelayData(uint32_t packetId, uint32_t acknowledgement, const ProxyBytes& bytes, Proxy& carrier);

private:
    void finish(const std::error_code& error);
    void check();
    void selectProxies();
    // Runs a handler's work; whatever it throws is logged and ends the session.
    template<typename Work> void guarded(const char* where, Work&& work);
    void sendData(const ProxyBytes& bytes);
    // Ends the session for a relay that breaks the caps.
    void refuse(const std::string& reason);

    asio::io_context& m_context;
    asio::steady_timer m_timer;
    const uint32_t m_id;
    const uint16_t m_port;
    std::atomic<bool> m_terminated{false};
    RecvCallback m_recvCallback;
    DisconnectCallback m_disconnectCallback;
    std::set<std::shared_ptr<Proxy>> m_sessionProxies;
    int m_maxActiveProxies = 2;
    std::map<uint32_t, ProxyBytes> m_received;
    size_t m_receivedBytes = 0;
    std::map<uint32_t, ProxyBytes> m_unacknowledged;
    size_t m_unacknowledgedBytes = 0;
    uint32_t m_nextInputId = 1;
    uint32_t m_nextOutputId = 1;
    std::chrono::steady_clock::time_point m_lastActivity;
};

using SessionPtr = std::shared_ptr<Session>;
