#pragma once
// Carries game connections over relay proxies on a thread of its own: a pool
// of relay connections (Proxy) and the game sessions over them (Session).
// Every public call is made on the logic thread; session callbacks run on the
// proxy thread.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>

#include "net/proxystate.h"

class ProxyManager
{
public:
    using RecvCallback = std::function<void(const ProxyBytes&)>;
    using DisconnectCallback = std::function<void(const std::error_code&)>;

    ProxyManager();
    ~ProxyManager();

    void init();
    void terminate();
    void clear();
    bool isActive() const { return !m_proxies.empty(); }

    void addProxy(const std::string& host, uint16_t port, int priority);
    void removeProxy(const std::string& host, uint16_t port);
    void setMaxActiveProxies(int value) { m_maxActiveProxies = value > 0 ? value : 1; }
    std::map<std::string, uint32_t> getProxies() const;
    std::map<std::string, std::string> getProxiesDebugInfo() const;
    int getPing() const;

    uint32_t createSession(uint16_t port, RecvCallback recv, DisconnectCallback disconnect);
    void endSession(uint32_t sessionId);
    void sendToSession(uint32_t sessionId, const ProxyBytes& bytes);

    asio::io_context& context() { return m_context; }

private:
    using WorkGuard = asio::executor_work_guard<asio::io_context::executor_type>;

    asio::io_context m_context;
    std::optional<WorkGuard> m_guard;
    bool m_working = false;
    std::thread m_thread;
    int m_maxActiveProxies = 2;
    std::vector<std::weak_ptr<Proxy>> m_proxies;
    std::vector<std::weak_ptr<Session>> m_sessions;
};

extern ProxyManager g_proxy;
