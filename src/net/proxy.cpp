/*
 * Keeps one relay connection alive and moves frames over it through chained asynchronous handlers.
 * The repeating check connects when idle, drops a relay that answers too late and pings a ready
 * one. Reading runs in a loop from readHeader to readBody to onFrame and back, with one read
 * pending at a time; writing drains m_outputQueue from the front. When too many delivered messages
 * are still held, onFrame leaves the loop, and the release that halves the backlog posts the call
 * that re-enters it. Handlers compare m_generation to ignore what belongs to an earlier
 * connection.
 */
#include "net/proxy.h"

#include <asio/connect.hpp>
#include <asio/post.hpp>
#include <asio/read.hpp>
#include <asio/write.hpp>
#include <fmt/format.h>

#include "base/log/logger.h"
#include "net/proxyframe.h"
#include "net/session.h"

using namespace std::chrono;

// The game messages a relay's sessions have handed on and that are still held
// (a job of the logic thread, a message being handled). The last holder of a
// message may be on any thread: it only counts down here and, once the backlog has halved
// while the relay waits, wakes the proxy thread.
struct Proxy::Backlog
{
    // Shared rather than part of the Proxy, because messages can outlive the relay; it therefore
    // keeps its own executor and limits.
    Backlog(asio::io_context::executor_type executor, size_t maxPackets, size_t maxBytes)
        : executor(executor), maxPackets(maxPackets), maxBytes(maxBytes)
    {
    }
    // Reaching one limit pauses, but both counts must fall to half to resume. With a limit of 100
    // packets reading stops at 100 and goes on at 50, which avoids switching at every message.
    bool full() const { return packets >= maxPackets || bytes >= maxBytes; }
    bool drained() const { return packets <= maxPackets / 2 && bytes <= maxBytes / 2; }
    void release(size_t size, const std::weak_ptr<Proxy>& proxy) noexcept
    {
        --packets;
        bytes -= size;
        // Whoever clears `waiting` (here or the pausing proxy) resumes, once.
        if (!drained() || !waiting.exchange(false))
            return;
        // Posting may allocate and throw, and an exception leaving this noexcept function would
        // end the program.
        try {
            asio::post(executor, [proxy] {
                if (const auto self = proxy.lock())
                    self->guarded("resume", [&] { self->resumeReading(); });
            });
        } catch (...) {
            waiting = true; // out of memory: the next release tries again
        }
    }

    const asio::io_context::executor_type executor;
    const size_t maxPackets, maxBytes;
    // Atomic, since the proxy thread counts up while any thread may count down.
    std::atomic<size_t> packets{0}, bytes{0};
    std::atomic<bool> waiting{false};
};

Proxy::Proxy(asio::io_context& context, std::string host, uint16_t port, int priority)
    : m_context(context), m_timer(context), m_socket(context), m_host(std::move(host)), m_port(port), m_priority(priority),
      m_backlog(std::make_shared<Backlog>(context.get_executor(), proxySettings().maxUndeliveredPackets,
                                          proxySettings().maxUndeliveredBytes))
{
}

template<typename Work> void Proxy::guarded(const char* where, Work&& work)
{
    // An exception would otherwise leave through the io_context's run. After disconnect the state
    // is Idle, from which the next check connects again.
    try {
        work();
    } catch (const std::exception& e) {
        g_logger.error("proxy {}:{}: {} failed: {}", m_host, m_port, where, e.what());
        disconnect();
    } catch (...) {
        g_logger.error("proxy {}:{}: {} failed", m_host, m_port, where);
        disconnect();
    }
}

void Proxy::start()
{
    // Posted so that the set of active proxies is touched on the proxy thread alone.
    asio::post(m_context, [self = shared_from_this()] {
        self->guarded("start", [&] {
            proxythread::activeProxies().insert(self);
            self->check();
        });
    });
}

void Proxy::terminate()
{
    // The flag is set at once, before the posted job runs, so that handlers already queued see it
    // and stop.
    if (m_terminated.exchange(true))
        return;
    asio::post(m_context, [self = shared_from_this()] {
        self->guarded("terminate", [&] {
            proxythread::activeProxies().erase(self);
            self->disconnect();
            // Ends the check cycle: the cancelled wait reports an error and lets go of its
            // reference. A wait that had already expired is stopped by the flag test in check.
            self->m_timer.cancel();
        });
    });
}

std::string Proxy::getDebugInfo() const
{
    std::string address;
    {
        // Held just for the copy, as the proxy thread writes the address in onResolved; the
        // formatting runs without the lock.
        std::lock_guard lock(m_addressMutex);
        address = m_resolvedAddress;
    }
    return fmt::format("P: {} RP: {} In: {} ({})  Out: {} ({}) Conns: {} Sess: {} R: {}", getScore(), getPing(),
                       m_packetsIn.load(), m_bytesIn.load(), m_packetsOut.load(), m_bytesOut.load(),
                       m_connections.load(), m_sessionCount.load(), address);
}

int64_t Proxy::millisSinceLastPing() const
{
    return duration_cast<milliseconds>(steady_clock::now() - m_lastPingTime).count();
}

void Proxy::check()
{
    if (m_terminated)
        return;
    const ProxySettings& settings = proxySettings();
    // The 50 ms make a time-out fire at the check just before the limit rather than one later.
    const int64_t elapsed = millisSinceLastPing() + 50;
    switch (m_state) {
    case Idle:
        connect();
        break;
    case Connecting:
        // While the socket connects, m_lastPingTime holds the moment the attempt began, set in
        // onResolved, so this limits the connect itself.
        if (elapsed > settings.firstPongTimeout.count())
            disconnect();
        break;
    default:
        if (m_readPaused)
            break; // no pong could be read meanwhile
        if (m_waitingForPong) {
            // Connected means that the first pong is still due, Ready that one has arrived; each
            // has its own limit. After a disconnect here the new attempt waits for the next check.
            const auto limit = m_state == Connected ? settings.firstPongTimeout : settings.pongTimeout;
            if (elapsed > limit.count())
                disconnect();
        } else if (m_state == Ready) {
            sendPing();
        }
    }
    m_timer.expires_after(settings.checkInterval);
    // The handler's shared pointer keeps the proxy alive from one check to the next, until
    // terminate cancels the timer.
    m_timer.async_wait([self = shared_from_this()](const std::error_code& error) {
        if (!error)
            self->guarded("check", [&] { self->check(); });
    });
}

void Proxy::connect()
{
    // Needed for more than dropping old frames: send starts a write only when the queue grows to
    // one, so a leftover frame would block every later write.
    m_outputQueue.clear();
    m_waitingForPong = false;
    m_state = Connecting;
    ++m_connections;
    m_sessionCount = 0;
    // A read of generation 3 that ends after this raised the count to 4 returns without closing
    // the new connection.
    ++m_generation;
    m_resolver = std::make_unique<asio::ip::tcp::resolver>(m_context);
    // The service is left empty because only the address is wanted; the port comes from m_port.
    m_resolver->async_resolve(m_host, "", [self = shared_from_this(), generation = m_generation](const std::error_code& error, const auto& results) {
        if (generation == self->m_generation)
            self->guarded("resolve", [&] { self->onResolved(error, results); });
    });
}

void Proxy::onResolved(const std::error_code& error, const asio::ip::tcp::resolver::results_type& results)
{
    // A time-out during the lookup sets Idle but keeps the generation, so the state has to be
    // tested as well.
    if (m_terminated || m_state != Connecting)
        return;
    asio::ip::address address;
    if (!error && !results.empty()) {
        // Only the first address found is tried.
        address = results.begin()->endpoint().address();
    } else {
        std::error_code parseError;
        // If the lookup fails, a host written as a dotted IPv4 address still works; anything else
        // goes back to Idle for the next check to retry.
        address = asio::ip::make_address_v4(m_host, parseError);
        if (parseError) {
            m_state = Idle;
            return;
        }
    }
    const asio::ip::tcp::endpoint endpoint(address, m_port);
    {
        std::lock_guard lock(m_addressMutex);
        m_resolvedAddress = address.to_string();
    }
    m_socket = asio::ip::tcp::socket(m_context);
    // Starts the connect time-out that check measures; sendPing sets it again once connected.
    m_lastPingTime = steady_clock::now();
    m_socket.async_connect(endpoint, [self = shared_from_this(), generation = m_generation](const std::error_code& connectError) {
        if (generation == self->m_generation)
            self->guarded("connect", [&] { self->onConnected(connectError); });
    });
}

void Proxy::onConnected(const std::error_code& error)
{
    if (m_terminated || m_state != Connecting)
        return;
    if (error) {
        m_state = Idle;
        return;
    }
    std::error_code ignored; // the settings only tune the socket
    m_socket.set_option(asio::ip::tcp::no_delay(true), ignored);
    m_socket.set_option(asio::socket_base::send_buffer_size(65536), ignored);
    m_socket.set_option(asio::socket_base::receive_buffer_size(65536), ignored);
    // Not Ready yet: that takes the first pong, handled in onFrame.
    m_state = Connected;
    readHeader();
    sendPing();
}

void Proxy::disconnect()
{
    std::error_code ignored; // closing a closed socket
    // Pending reads and writes end with an error, and their handlers may call disconnect again,
    // which changes nothing more. The output queue stays as it is until connect clears it.
    m_socket.close(ignored);
    m_readPaused = false; // the next connection reads afresh
    // A high ping worsens the score of a lost relay: with priority 10 it becomes 5010.
    m_ping = 5000;
    m_state = Idle;
}

void Proxy::sendPing()
{
    m_lastPingTime = steady_clock::now();
    m_waitingForPong = true;
    uint8_t ping[4];
    // Tells the relay the last ping measured. Session id 0 marks the frame as a ping, and onFrame
    // takes a frame with that id as the pong.
    proxyframe::put32(ping, m_ping);
    send(proxyframe::make(0, 0, proxythread::clientInstanceId(), ping, sizeof(ping)));
}

void Proxy::openSession(uint32_t sessionId, uint16_t port)
{
    send(proxyframe::make(sessionId, 0, port));
    ++m_sessionCount;
}

void Proxy::closeSession(uint32_t sessionId)
{
    send(proxyframe::make(sessionId, proxyframe::CLOSE_ID, 0));
    --m_sessionCount;
}

void Proxy::send(const ProxyBytes& frame)
{
    m_outputQueue.push_back(frame);
    // The front frame is the one being written. Of three frames sent in a row the first starts the
    // write and the others wait for its handler, because two async_write operations on one socket
    // must not overlap.
    if (m_outputQueue.size() == 1)
        writeFront();
}

void Proxy::writeFront()
{
    const ProxyBytes& frame = m_outputQueue.front();
    const size_t size = std::min<size_t>(frame->size(), 65536);
    // The handler holds the frame: a reconnect may empty the queue meanwhile.
    asio::async_write(m_socket, asio::buffer(frame->data(), size),
                      [self = shared_from_this(), frame, generation = m_generation](const std::error_code& error, size_t count) {
                          self->guarded("write", [&] {
                              if (generation != self->m_generation)
                                  return; // an earlier connection's write
                              if (error) {
                                  self->disconnect();
                                  return;
                              }
                              ++self->m_packetsOut;
                              self->m_bytesOut += uint32_t(count);
                              if (self->m_outputQueue.empty() || self->m_outputQueue.front() != frame)
                                  return; // a reconnect emptied the queue
                              self->m_outputQueue.pop_front();
                              if (!self->m_outputQueue.empty())
                                  self->writeFront();
                          });
                      });
}

void Proxy::readHeader()
{
    // The two bytes give the length of what follows, without themselves. As a 16-bit number it is
    // at most 65535 and fits the buffer.
    asio::async_read(m_socket, asio::buffer(m_inputBuffer->data(), 2),
                     [self = shared_from_this(), generation = m_generation](const std::error_code& error, size_t count) {
                         self->guarded("read", [&] {
                             if (generation != self->m_generation)
                                 return; // an earlier connection's read
                             if (error || count < 2) {
                                 self->disconnect();
                                 return;
                             }
                             ++self->m_packetsIn;
                             self->m_bytesIn += 2;
                             const uint16_t size = proxyframe::get16(self->m_inputBuffer->data());
                             // The body starts with three 32-bit fields, so fewer than 12 bytes
                             // could not fill them.
                             if (size <= 11) {
                                 g_logger.error("proxy {}:{}: frame of {} bytes refused", self->m_host, self->m_port, size);
                                 self->disconnect();
                                 return;
                             }
                             self->readBody(size);
                         });
                     });
}

void Proxy::readBody(uint16_t size)
{
    // Overwrites the size bytes, so offsets in onFrame count from the start of the body.
    asio::async_read(m_socket, asio::buffer(m_inputBuffer->data(), size),
                     [self = shared_from_this(), generation = m_generation](const std::error_code& error, size_t count) {
                         self->guarded("read", [&] {
                             if (generation != self->m_generation)
                                 return; // an earlier connection's read
                             if (error || count < 12) {
                                 self->disconnect();
                                 return;
                             }
                             self->m_bytesIn += uint32_t(count);
                             self->onFrame(count);
                         });
                     });
}

void Proxy::onFrame(size_t size)
{
    const uint8_t* body = m_inputBuffer->data();
    const uint32_t sessionId = proxyframe::get32(body);
    const uint32_t packetId = proxyframe::get32(body + 4);
    auto findSession = [&]() -> SessionPtr {
        auto& sessions = proxythread::sessionsById();
        const auto it = sessions.find(sessionId);
        // Null for an unknown or already destroyed session; its frame is then dropped and reading
        // goes on.
        return it == sessions.end() ? nullptr : it->second.lock();
    };
    if (sessionId == 0) {
        readHeader();
        if (m_state == Connected)
            m_state = Ready;
        m_waitingForPong = false;
        // The time since the ping was sent, less any pause, which resumeReading takes out.
        m_ping = uint32_t(millisSinceLastPing());
        return;
    }
    if (packetId == proxyframe::CLOSE_ID) {
        if (const SessionPtr session = findSession())
            session->terminate(proxyEndOfFile());
        readHeader();
        return;
    }
    // The game message must lie inside the frame; a relay that says otherwise is not trusted further.
    const size_t length = size >= 14 ? size_t(proxyframe::get16(body + 12)) + 2 : 0;
    // A size field of 10 gives a length of 12 with the field itself, so the frame needs 24 bytes
    // and one of 23 is refused. A frame of 12 or 13 bytes has no room for the field and gives
    // length 0.
    if (length == 0 || 12 + length > size) {
        g_logger.error("proxy {}:{}: data frame of {} bytes holds a message of {} bytes", m_host, m_port, size,
                       size >= 14 ? length : 0);
        disconnect();
        return;
    }
    const uint32_t acknowledgement = proxyframe::get32(body + 8);
    if (const SessionPtr session = findSession())
        session->onRelayData(packetId, acknowledgement,
                             std::make_shared<std::vector<uint8_t>>(body + 12, body + 12 + length), *this);
    // Comes after the message was copied out, because the next read overwrites the buffer, and
    // after the session had its chance to raise the backlog.
    if (m_backlog->full())
        pauseReading();
    else
        readHeader();
}

// Returns a second pointer to the same bytes whose deleter frees the original and then counts
// down. The message must not be null. Counting up comes first, so the deleter's count down is
// matched even when creating the pointer fails.
ProxyBytes Proxy::countUndelivered(ProxyBytes message)
{
    const size_t size = message->size();
    std::vector<uint8_t>* bytes = message.get();
    ++m_backlog->packets;
    m_backlog->bytes += size;
    // Should the control block fail to allocate, the deleter still runs.
    return ProxyBytes(bytes, [held = std::move(message), backlog = m_backlog, proxy = weak_from_this(),
                              size](std::vector<uint8_t>*) mutable {
        held.reset();
        backlog->release(size, proxy);
    });
}

void Proxy::pauseReading()
{
    m_readPaused = true;
    m_pausedSince = steady_clock::now();
    // Example with a limit of 4: if the count fell from 4 to 2 just before this line, that release
    // woke nobody, and without the test below reading would stay stopped. The exchange lets one
    // side alone resume.
    m_backlog->waiting = true;
    // The logic thread may have drained the backlog before it saw `waiting`.
    if (m_backlog->drained() && m_backlog->waiting.exchange(false))
        resumeReading();
}

void Proxy::resumeReading()
{
    if (!m_readPaused || m_terminated)
        return; // the connection it paused has ended
    m_readPaused = false;
    // Moves the ping time forward by the pause. A ping sent at 1000 ms, a pause from 1200 to 4200
    // and a pong read at 4300 give a ping of 300 ms, not 3300.
    if (m_waitingForPong)
        m_lastPingTime += steady_clock::now() - m_pausedSince;
    // Restarts the read loop; the pause had left no read pending, so there is still just one.
    readHeader();
}
