/*
 * Keeps one game connection going over several relays at once. Public calls only queue work, and
 * the rest runs on the proxy thread, so apart from the atomic m_terminated the changing state
 * needs no lock. A repeating check ends a silent session and adjusts its set of relays. Outgoing
 * frames stay in m_unacknowledged until the relay confirms them, and incoming ones wait in
 * m_received until their turn. Every ending goes through terminate, which queues finish once.
 */
#include "net/session.h"

#include <asio/post.hpp>
#include <fmt/format.h>

#include "base/log/logger.h"
#include "net/neterror.h"
#include "net/proxy.h"
#include "net/proxyframe.h"

using namespace std::chrono;

namespace {

uint32_t newSessionId()
{
    // The low 32 bits of the clock repeat about every 4.3 seconds, so ids are not strictly unique;
    // 0 is replaced by 1.
    const auto id = uint32_t(duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count());
    return id ? id : 1;
}

} // namespace

Session::Session(asio::io_context& context, uint16_t port, RecvCallback recv, DisconnectCallback disconnect)
    : m_context(context), m_timer(context), m_id(newSessionId()), m_port(port), m_recvCallback(std::move(recv)),
      m_disconnectCallback(std::move(disconnect))
{
}

template<typename Work> void Session::guarded(const char* where, Work&& work)
{
    try {
        work();
    } catch (const std::exception& e) {
        refuse(fmt::format("{} failed: {}", where, e.what()));
    } catch (...) {
        refuse(fmt::format("{} failed", where));
    }
}

void Session::start(int maxActiveProxies)
{
    // The handler owns a reference to the session, and so does each timer wait after it;
    // sessionsById holds only a weak one.
    asio::post(m_context, [self = shared_from_this(), maxActiveProxies] {
        self->guarded("start", [&] {
            self->m_maxActiveProxies = maxActiveProxies;
            proxythread::sessionsById()[self->m_id] = self;
            self->m_lastActivity = steady_clock::now();
            self->check();
        });
    });
}

void Session::terminate(std::error_code error)
{
    // The flag stops further work at once, while finish is queued. A handler that ends the session
    // midway can therefore go on using its containers until it returns.
    if (m_terminated.exchange(true))
        return;
    asio::post(m_context, [self = shared_from_this(), error] {
        try {
            self->finish(error);
        } catch (const std::exception& e) {
            g_logger.error("proxy session {}: ending failed: {}", self->m_id, e.what());
        } catch (...) {
            g_logger.error("proxy session {}: ending failed", self->m_id);
        }
    });
}

void Session::finish(const std::error_code& error)
{
    auto& sessions = proxythread::sessionsById();
    // Another session with the same id may have taken the entry, so it is erased only if it still
    // points here.
    if (const auto it = sessions.find(m_id); it != sessions.end() && it->second.lock().get() == this)
        sessions.erase(it);
    // The relays hear of the end even when the callback fails.
    for (const auto& proxy : m_sessionProxies)
        proxy->closeSession(m_id);
    m_sessionProxies.clear();
    m_received.clear();
    m_unacknowledged.clear();
    if (m_disconnectCallback)
        m_disconnectCallback(error);
}

void Session::refuse(const std::string& reason)
{
    g_logger.error("proxy session {}: {}", m_id, reason);
    terminate(makeNetError(reason));
}

void Session::check()
{
    if (m_terminated)
        return;
    const ProxySettings& settings = proxySettings();
    // Only relay packets that pass the checks in onRelayData renew m_lastActivity; sending does
    // not.
    if (steady_clock::now() - m_lastActivity > settings.sessionTimeout) {
        terminate(std::error_code(10060, std::system_category()));
        return;
    }
    selectProxies();
    m_timer.expires_after(settings.sessionCheckInterval);
    m_timer.async_wait([self = shared_from_this()](const std::error_code& error) {
        if (!error)
            self->guarded("check", [&] { self->check(); });
    });
}

// Adds at most one relay per call, the ready unused one with the lowest score, so a session
// reaches its limit over several checks.
void Session::selectProxies()
{
    ProxyPtr bestNew, bestUsed, worstUsed;
    for (const ProxyPtr& proxy : proxythread::activeProxies()) {
        const bool used = m_sessionProxies.count(proxy) != 0;
        if (!proxy->isReady()) {
            if (used)
                m_sessionProxies.erase(proxy);
            continue;
        }
        const uint32_t score = proxy->getScore();
        if (!used) {
            if (!bestNew || score < bestNew->getScore())
                bestNew = proxy;
            continue;
        }
        if (!bestUsed || score < bestUsed->getScore())
            bestUsed = proxy;
        if (!worstUsed || score > worstUsed->getScore())
            worstUsed = proxy;
    }
    if (!bestNew)
        return;
    // A full session changes relays only for a gain of more than 20. With scores 50 and 90 in use,
    // a new 65 replaces the 90 (85 < 90), but a 75 does not (95). The new relay is added before
    // the worst is dropped.
    const bool swap = worstUsed && worstUsed != bestUsed && bestNew->getScore() + 20 < worstUsed->getScore();
    if (m_sessionProxies.size() != size_t(m_maxActiveProxies) || swap) {
        bestNew->openSession(m_id, m_port);
        m_sessionProxies.insert(bestNew);
        // A relay that joins late gets the frames still unconfirmed, in ascending id order, after
        // the session is opened on it.
        for (const auto& [id, frame] : m_unacknowledged)
            bestNew->send(frame);
    }
    if (m_sessionProxies.size() > size_t(m_maxActiveProxies) && worstUsed) {
        worstUsed->closeSession(m_id);
        m_sessionProxies.erase(worstUsed);
    }
}

void Session::send(const ProxyBytes& bytes)
{
    // The 14 bytes are the frame header, so 65521 bytes of payload are the most that fit; an empty
    // or larger message ends the session.
    if (!bytes || bytes->empty() || bytes->size() + 14 > proxyframe::MAX_FRAME) {
        terminate(proxyEndOfFile());
        return;
    }
    asio::post(m_context, [self = shared_from_this(), bytes] { self->guarded("send", [&] { self->sendData(bytes); }); });
}

void Session::sendData(const ProxyBytes& bytes)
{
    if (m_terminated)
        return;
    const ProxySettings& settings = proxySettings();
    // A message over either cap ends the session instead of being dropped, as a gap in the
    // numbering would remain.
    if (m_unacknowledged.size() >= settings.maxBufferedFrames ||
        m_unacknowledgedBytes + bytes->size() > settings.maxBufferedBytes) {
        refuse(fmt::format("{} frames ({} bytes) not acknowledged by the relay", m_unacknowledged.size(),
                           m_unacknowledgedBytes));
        return;
    }
    const uint32_t packetId = m_nextOutputId++;
    // Each frame also acknowledges input: m_nextInputId - 1 is the last packet delivered in order,
    // or 0 before the first.
    auto frame = proxyframe::make(m_id, packetId, m_nextInputId - 1, bytes->data(), bytes->size());
    m_unacknowledged.emplace(packetId, frame);
    m_unacknowledgedBytes += frame->size();
    for (const auto& proxy : m_sessionProxies)
        proxy->send(frame);
}

void Session::onRelayData(uint32_t packetId, uint32_t acknowledgement, const ProxyBytes& bytes, Proxy& carrier)
{
    if (m_terminated || packetId < m_nextInputId)
        return;
    const ProxySettings& settings = proxySettings();
    // The check above rules out smaller ids, so this subtraction cannot wrap. With 1 expected and
    // the default cap, packet 4097 is kept and 4098 ends the session.
    if (packetId - m_nextInputId > settings.maxAhead) {
        refuse(fmt::format("relay packet {} is too far ahead of {}", packetId, m_nextInputId));
        return;
    }
    // Acknowledgements are cumulative: 7 releases frames 5, 6 and 7 and keeps 8.
    while (!m_unacknowledged.empty() && m_unacknowledged.begin()->first <= acknowledgement) {
        m_unacknowledgedBytes -= m_unacknowledged.begin()->second->size();
        m_unacknowledged.erase(m_unacknowledged.begin());
    }
    m_lastActivity = steady_clock::now();
    // The same packet may come from several relays; a copy of one already held is ignored.
    if (!m_received.emplace(packetId, bytes).second)
        return;
    m_receivedBytes += bytes->size();
    if (m_received.size() > settings.maxBufferedFrames || m_receivedBytes > settings.maxBufferedBytes) {
        refuse(fmt::format("{} relay packets ({} bytes) held out of order", m_received.size(), m_receivedBytes));
        return;
    }
    if (packetId != m_nextInputId)
        return;
    // With 5 expected, 6 and 7 are held; when 5 arrives, all three are delivered in this loop. It
    // stops if a callback ends the session or throws.
    while (!m_received.empty() && m_received.begin()->first == m_nextInputId && !m_terminated) {
        ++m_nextInputId;
        // The size is subtracted before the pointer is moved out of the map.
        m_receivedBytes -= m_received.begin()->second->size();
        const ProxyBytes message = carrier.countUndelivered(std::move(m_received.begin()->second));
        m_received.erase(m_received.begin());
        if (m_recvCallback)
            guarded("receive", [&] { m_recvCallback(message); });
    }
}
