#include "net/connection.h"

#include <csignal>

#include <asio/connect.hpp>
#include <asio/post.hpp>
#include <asio/read.hpp>
#include <asio/write.hpp>
#include <netinet/in.h>

#include <fmt/format.h>

#include "base/core/stats.h"
#include "base/log/logger.h"
#include "base/stdext/time.h"
#include "net/neterror.h"

namespace {

struct Timeouts
{
    std::chrono::milliseconds connect{30000};
    std::chrono::milliseconds read{30000};
    std::chrono::milliseconds write{30000};
};
Timeouts g_timeouts;

// Spare output buffers: finished writes give theirs back, new batches take one.
std::deque<Connection::Streambuf> g_outputStreams;

uint64_t g_writeCount = 0;

bool aborted(const std::error_code& error)
{
    return error == asio::error::operation_aborted;
}

} // namespace

asio::io_context& Connection::context()
{
    static asio::io_context* io = [] {
        // A peer that resets the connection during a write must not end the process.
        std::signal(SIGPIPE, SIG_IGN);
        return new asio::io_context(1);
    }();
    return *io;
}

namespace {

// Runs ready handlers (all of them, or while `more` says so); a handler's
// failure is logged here as the last line, since handlers catch their own.
template<typename More>
void runReady(More more)
{
    asio::io_context& io = Connection::context();
    if (io.stopped())
        io.restart();
    try {
        while (more() && io.poll_one()) {
        }
    } catch (const std::exception& e) {
        g_logger.error("Network poll failed: {}", e.what());
    }
}

} // namespace

void Connection::poll()
{
    ScopedStat stat(2, "PollConnection");
    // A bounded share of the ready handlers: a peer that sends as fast as we
    // read cannot hold the logic thread; the rest waits for the next poll.
    constexpr int MaxHandlers = 256;
    constexpr int64_t MaxPollMicros = 8000;
    const int64_t deadline = stdext::elapsed_micros() + MaxPollMicros;
    int n = 0;
    runReady([&] { return n++ < MaxHandlers && stdext::elapsed_micros() < deadline; });
}

void Connection::drain()
{
    runReady([] { return true; });
}

void Connection::terminate()
{
    context().stop();
    g_outputStreams.clear();
}

uint64_t Connection::writeCount()
{
    return g_writeCount;
}

void Connection::setTimeouts(std::chrono::milliseconds connect, std::chrono::milliseconds read,
                             std::chrono::milliseconds write)
{
    g_timeouts = {connect, read, write};
}

Connection::Connection()
    : m_readTimer(context()), m_writeTimer(context()), m_delayedWriteTimer(context()), m_resolver(context()),
      m_socket(context()), m_activityTime(stdext::elapsed_micros())
{
}

Connection::~Connection()
{
    // No final write here: a pending batch holds the connection until it is sent.
    try {
        closeSocket(false);
    } catch (const std::exception& e) {
        g_logger.error("Closing a connection failed: {}", e.what());
    }
}

template<typename Work>
void Connection::guarded(std::string_view where, Work&& work)
{
    try {
        work();
    } catch (const std::exception& e) {
        g_logger.error("Connection {} failed: {}", where, e.what());
        try {
            handleError(makeNetError(e.what()));
        } catch (const std::exception& again) {
            g_logger.error("Connection {} failed: {}", where, again.what());
        }
    }
}

void Connection::armTimer(asio::steady_timer& timer, std::chrono::milliseconds after)
{
    timer.expires_after(after);
    timer.async_wait([self = self()](const std::error_code& error) {
        self->guarded("time-out", [&] { self->onTimeout(error); });
    });
}

void Connection::connect(std::string_view host, uint16_t port, ConnectCallback callback)
{
    m_connected = false;
    m_connecting = true;
    m_error.clear();
    m_unsentBytes = 0;
    m_overflowed = false;
    m_connectCallback = std::move(callback);
    m_resolver.async_resolve(std::string(host), std::to_string(port),
                             [self = self()](const std::error_code& error, const asio::ip::tcp::resolver::results_type& results) {
                                 self->guarded("resolve", [&] { self->onResolve(error, results); });
                             });
    armTimer(m_readTimer, g_timeouts.connect);
}

void Connection::onResolve(const std::error_code& error, const asio::ip::tcp::resolver::results_type& results)
{
    m_readTimer.cancel();
    if (aborted(error))
        return;
    if (error || results.empty()) {
        handleError(error ? error : asio::error::host_not_found);
        return;
    }
    // Only the first address is tried.
    const asio::ip::tcp::endpoint endpoint = results.begin()->endpoint();
    if (!m_socket.is_open())
        m_socket.open(endpoint.protocol());
    m_socket.async_connect(endpoint, [self = self()](const std::error_code& connectError) {
        self->guarded("connect", [&] { self->onConnect(connectError); });
    });
    armTimer(m_readTimer, g_timeouts.connect);
}

void Connection::onConnect(const std::error_code& error)
{
    m_readTimer.cancel();
    m_activityTime = stdext::elapsed_micros();
    if (aborted(error))
        return;
    if (error) {
        handleError(error);
    } else {
        m_connected = true;
        std::error_code ignored;
        m_socket.set_option(asio::ip::tcp::no_delay(true), ignored);
        m_connecting = false;
        if (const ConnectCallback callback = m_connectCallback)
            callback();
    }
    m_connecting = false;
}

void Connection::setAccepted(bool accepted)
{
    m_connected = accepted;
    m_connecting = !accepted;
    if (accepted) {
        std::error_code ignored;
        m_socket.set_option(asio::ip::tcp::no_delay(true), ignored);
        m_activityTime = stdext::elapsed_micros();
    }
}

void Connection::write(const uint8_t* bytes, size_t size)
{
    if (!m_connected || m_overflowed)
        return;
    if (m_unsentBytes + size > MaxUnsentBytes) {
        m_overflowed = true;
        postError(makeNetError(fmt::format("{} bytes not taken by the peer: it does not read", m_unsentBytes + size)));
        return;
    }
    m_unsentBytes += size;
    if (!m_outputStream) {
        if (g_outputStreams.empty()) {
            m_outputStream = std::make_shared<asio::streambuf>();
        } else {
            m_outputStream = g_outputStreams.front();
            g_outputStreams.pop_front();
        }
        m_delayedWriteTimer.cancel();
        m_delayedWriteTimer.expires_after(std::chrono::milliseconds(0));
        m_delayedWriteTimer.async_wait([self = self()](const std::error_code& error) {
            self->guarded("write", [&] {
                if (!aborted(error))
                    self->flush();
            });
        });
    }
    std::ostream stream(m_outputStream.get());
    stream.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(size));
}

void Connection::flush()
{
    if (m_connected && !m_writing)
        internalWrite();
}

void Connection::internalWrite()
{
    if ((!m_connected && !m_closing) || !m_outputStream)
        return;
    Streambuf buffer = std::move(m_outputStream);
    m_outputStream.reset();
    m_writing = true;
    ++g_writeCount;
    asio::async_write(m_socket, buffer->data(), [self = self(), buffer](const std::error_code& error, size_t) {
        self->guarded("write", [&] { self->onWrite(error, buffer); });
    });
    armTimer(m_writeTimer, g_timeouts.write);
}

void Connection::onWrite(const std::error_code& error, const Streambuf& buffer)
{
    m_writing = false;
    m_writeTimer.cancel();
    m_unsentBytes -= std::min(m_unsentBytes, buffer->size());
    if (aborted(error))
        return;
    buffer->consume(buffer->size());
    g_outputStreams.push_back(buffer);
    if (m_closing) {
        // Closed while writing: send what waited, then close the socket.
        if (!error && m_outputStream && m_outputStream->size() > 0) {
            internalWrite();
            return;
        }
        m_closing = false;
        shutdownSocket();
        return;
    }
    if (m_connected && error) {
        handleError(error);
        return;
    }
    // A batch flushed while this write was out waited for it.
    if (m_connected && m_outputStream && m_outputStream->size() > 0)
        internalWrite();
}

void Connection::read(uint16_t size, RecvCallback callback)
{
    if (!m_connected)
        return;
    m_recvCallback = std::move(callback);
    asio::async_read(m_socket, asio::buffer(m_inputBuffer->data(), size), [self = self()](const std::error_code& error, size_t bytes) {
        self->guarded("read", [&] { self->onRead(error, bytes); });
    });
    armTimer(m_readTimer, g_timeouts.read);
}

void Connection::onRead(const std::error_code& error, size_t size)
{
    m_readTimer.cancel();
    m_activityTime = stdext::elapsed_micros();
    if (aborted(error))
        return;
    if (m_connected) {
        if (error) {
            handleError(error);
        } else {
            if (const RecvCallback callback = m_recvCallback)
                callback(m_inputBuffer->data(), static_cast<uint16_t>(size));
        }
    }
}

void Connection::onTimeout(const std::error_code& error)
{
    if (aborted(error))
        return;
    if (m_closing) { // the last writes of a closed connection did not finish
        m_closing = false;
        shutdownSocket();
        return;
    }
    handleError(asio::error::timed_out);
}

void Connection::handleError(const std::error_code& error)
{
    if (aborted(error))
        return;
    m_error = error;
    if (const ErrorCallback callback = m_errorCallback)
        callback(error);
    if (m_connected || m_connecting)
        close();
}

void Connection::postError(const std::error_code& error)
{
    asio::post(context(), [self = self(), error] { self->guarded("write", [&] { self->handleError(error); }); });
}

void Connection::closeNow()
{
    if (m_closing) { // closed before, its writes still out
        m_closing = false;
        m_writeTimer.cancel();
        shutdownSocket();
        return;
    }
    if (m_connected && !m_error && !m_writing && m_outputStream && m_outputStream->size() > 0) {
        std::error_code ignored;
        m_socket.non_blocking(true, ignored);
        m_socket.write_some(m_outputStream->data(), ignored);
    }
    if (m_outputStream) {
        m_outputStream->consume(m_outputStream->size());
        g_outputStreams.push_back(std::move(m_outputStream));
        m_outputStream.reset();
    }
    closeSocket(false);
}

void Connection::close()
{
    // Bytes written before the close still leave; the socket closes once
    // they are out.
    const bool sendFirst = m_connected && !m_error;
    if (sendFirst && m_outputStream && !m_writing)
        internalWrite();
    closeSocket(sendFirst && m_writing);
}

void Connection::closeSocket(bool afterWrites)
{
    if (!m_connected && !m_connecting)
        return;
    m_connected = m_connecting = false;
    m_connectCallback = nullptr;
    m_errorCallback = nullptr;
    m_recvCallback = nullptr;
    m_resolver.cancel();
    m_readTimer.cancel();
    m_delayedWriteTimer.cancel();
    if (afterWrites) {
        m_closing = true; // the write timer still guards them
        return;
    }
    m_writeTimer.cancel();
    shutdownSocket();
}

void Connection::shutdownSocket()
{
    if (m_socket.is_open()) {
        std::error_code ignored;
        m_socket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
        m_socket.close();
    }
}

int32_t Connection::getIp()
{
    std::error_code error;
    const asio::ip::tcp::endpoint endpoint = m_socket.remote_endpoint(error);
    if (error) {
        g_logger.error("Getting remote ip");
        return 0;
    }
    return static_cast<int32_t>(htonl(endpoint.address().to_v4().to_uint()));
}
