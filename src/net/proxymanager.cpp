/*
 * Runs relay connections and game sessions on a background thread and gives the logic thread a
 * front to them. The manager keeps weak lists, skips entries that have expired, and finds a
 * session again by the id createSession returned. Proxies and sessions share one I/O context,
 * which the thread runs between init and terminate. The lists are used by the calling thread and
 * the proxythread containers by the handlers, so neither takes a lock.
 */
#include "net/proxymanager.h"

#include <asio/error.hpp>

#include "base/core/signalstack.h"
#include "base/log/logger.h"
#include "net/proxy.h"
#include "net/session.h"

ProxyManager g_proxy;

ProxySettings& proxySettings()
{
    static ProxySettings settings;
    return settings;
}

std::error_code proxyEndOfFile()
{
    return asio::error::eof;
}

namespace proxythread {

std::map<uint32_t, std::weak_ptr<Session>>& sessionsById()
{
    static std::map<uint32_t, std::weak_ptr<Session>> sessions;
    return sessions;
}

std::set<std::shared_ptr<Proxy>>& activeProxies()
{
    static std::set<std::shared_ptr<Proxy>> proxies;
    return proxies;
}

uint32_t clientInstanceId()
{
    static const uint32_t id =
        uint32_t(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
    return id;
}

} // namespace proxythread

// The work guard keeps run from returning while no handler is pending. Asking for the instance id
// here fixes its value, which is computed once.
ProxyManager::ProxyManager() : m_guard(asio::make_work_guard(m_context))
{
    proxythread::clientInstanceId();
}

ProxyManager::~ProxyManager()
{
    terminate();
}

void ProxyManager::init()
{
    if (m_working)
        return;
    m_working = true;
    // The guard is empty only after terminate; run has then ended for lack of work and would
    // return at once without a restart.
    if (!m_guard) {
        // Started again after terminate.
        m_context.restart();
        m_guard.emplace(asio::make_work_guard(m_context));
    }
    m_thread = std::thread([this] {
        const ThreadSignalStack signalStack;
        // Handlers catch their own errors; this is the last line, so the thread never ends early.
        while (true) {
            try {
                // Once the guard is gone, run returns when no work is left, which ends the thread.
                // After an exception it can be called again without a restart.
                m_context.run();
                return;
            } catch (const std::exception& e) {
                g_logger.error("proxy thread: {}", e.what());
            } catch (...) {
                g_logger.error("proxy thread: unknown error");
            }
        }
    });
}

void ProxyManager::terminate()
{
    if (!m_working)
        return;
    m_working = false;
    // The order matters: clear queues the endings, dropping the guard lets run finish them, and
    // join waits until no handler can touch the shared containers emptied below.
    clear();
    m_guard.reset();
    m_thread.join();
    // What the last handlers left behind goes with the thread's work.
    proxythread::activeProxies().clear();
    proxythread::sessionsById().clear();
}

void ProxyManager::clear()
{
    for (const auto& weak : m_sessions)
        if (const auto session = weak.lock())
            session->terminate(proxyEndOfFile());
    for (const auto& weak : m_proxies)
        if (const auto proxy = weak.lock())
            proxy->terminate();
    m_sessions.clear();
    m_proxies.clear();
}

// A live proxy with the same host and port is kept with its old priority; an expired entry does
// not count as a duplicate.
void ProxyManager::addProxy(const std::string& host, uint16_t port, int priority)
{
    for (const auto& weak : m_proxies)
        if (const auto proxy = weak.lock(); proxy && proxy->getHost() == host && proxy->getPort() == port)
            return;
    const auto proxy = std::make_shared<Proxy>(m_context, host, port, priority);
    proxy->start();
    m_proxies.push_back(proxy);
}

void ProxyManager::removeProxy(const std::string& host, uint16_t port)
{
    std::erase_if(m_proxies, [&](const std::weak_ptr<Proxy>& weak) {
        const auto proxy = weak.lock();
        if (!proxy)
            return true;
        if (proxy->getHost() != host || proxy->getPort() != port)
            return false;
        proxy->terminate();
        return true;
    });
}

std::map<std::string, uint32_t> ProxyManager::getProxies() const
{
    std::map<std::string, uint32_t> result;
    for (const auto& weak : m_proxies)
        if (const auto proxy = weak.lock())
            result[proxy->getHost() + ":" + std::to_string(proxy->getPort())] = proxy->getPing();
    return result;
}

std::map<std::string, std::string> ProxyManager::getProxiesDebugInfo() const
{
    std::map<std::string, std::string> result;
    for (const auto& weak : m_proxies)
        if (const auto proxy = weak.lock())
            result[proxy->getHost() + ":" + std::to_string(proxy->getPort())] = proxy->getDebugInfo();
    return result;
}

// Ping 0 counts as no value: pings of 0, 80 and 45 give 45, and the result is 0 when no proxy has
// one.
int ProxyManager::getPing() const
{
    uint32_t best = 0;
    for (const auto& weak : m_proxies)
        if (const auto proxy = weak.lock()) {
            const uint32_t ping = proxy->getPing();
            if (ping != 0 && (best == 0 || ping < best))
                best = ping;
        }
    return int(best);
}

uint32_t ProxyManager::createSession(uint16_t port, RecvCallback recv, DisconnectCallback disconnect)
{
    const auto session = std::make_shared<Session>(m_context, port, std::move(recv), std::move(disconnect));
    // The limit is handed over here, so a later setMaxActiveProxies affects only sessions created
    // after it.
    session->start(m_maxActiveProxies);
    m_sessions.push_back(session);
    // The id is set in the constructor, so it can be returned although the start is only queued.
    return session->getId();
}

void ProxyManager::endSession(uint32_t sessionId)
{
    std::erase_if(m_sessions, [&](const std::weak_ptr<Session>& weak) {
        const auto session = weak.lock();
        if (!session)
            return true;
        if (session->getId() != sessionId)
            return false;
        session->terminate(proxyEndOfFile());
        return true;
    });
}

// Bytes for an id that is not in the list are dropped silently.
void ProxyManager::sendToSession(uint32_t sessionId, const ProxyBytes& bytes)
{
    for (const auto& weak : m_sessions)
        if (const auto session = weak.lock(); session && session->getId() == sessionId) {
            session->send(bytes);
            return;
        }
}
