#pragma once
// One outgoing (or accepted) TCP connection on the one network I/O context.
// Nothing runs that context by itself: Connection::poll, called by the
// application's poll on the logic thread, runs the ready handlers, so all
// callbacks run there. Bytes written during one pass leave in one socket
// write; each phase (resolve, connect, read, write) is guarded by a timer.
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/steady_timer.hpp>
#include <asio/streambuf.hpp>
#include <array>

#include "base/core/luaobject.h"

class Connection : public LuaObject
{
public:
    using ConnectCallback = std::function<void()>;
    using ErrorCallback = std::function<void(const std::error_code&)>;
    using RecvCallback = std::function<void(const uint8_t*, uint16_t)>;
    using Streambuf = std::shared_ptr<asio::streambuf>;

    Connection();
    ~Connection() override;

    // Runs ready handlers of the network context without waiting: at most
    // 256 of them or 8 ms, so a flooding peer cannot hold the logic thread.
    static void poll();
    // Runs every ready handler, also those that become ready meanwhile.
    static void drain();
    // Stops the context and drops the spare output buffers.
    static void terminate();
    static asio::io_context& context();
    // The guards of each phase (30 s each); tests shorten them.
    // Socket writes started since the start (statistics).
    static uint64_t writeCount();
    static void setTimeouts(std::chrono::milliseconds connect, std::chrono::milliseconds read,
                            std::chrono::milliseconds write);

    void connect(std::string_view host, uint16_t port, ConnectCallback callback);
    // Sends what was written in this pass first, unless an error was reported.
    void close();
    // Closes the socket now: what was written in this pass goes out only as
    // far as the peer's window takes it at once, a write still out is dropped.
    void closeNow();
    // Dropped unless connected; leaves at the next poll with everything else
    // written in this pass. Past MaxUnsentBytes not yet taken by the socket
    // the connection ends with an error (a peer that does not read).
    void write(const uint8_t* bytes, size_t size);
    static constexpr size_t MaxUnsentBytes = 16 << 20;
    // Exactly `size` bytes, then the callback; nothing unless connected.
    void read(uint16_t size, RecvCallback callback);
    void setErrorCallback(ErrorCallback callback) { m_errorCallback = std::move(callback); }

    bool isConnected() const { return m_connected; }
    bool isConnecting() const { return m_connecting; }
    const std::error_code& getError() const { return m_error; }
    // Microseconds since program start at the last connect or read completion.
    int64_t activityTime() const { return m_activityTime; }
    // The remote IPv4 address, octets in network order in memory; 0 (logged)
    // when the socket has no remote end.
    int32_t getIp();

    // For the server that accepts into this connection.
    asio::ip::tcp::socket& socket() { return m_socket; }
    void setAccepted(bool accepted);
    void setConnecting(bool connecting) { m_connecting = connecting; }

private:
    void onResolve(const std::error_code& error, const asio::ip::tcp::resolver::results_type& results);
    void onConnect(const std::error_code& error);
    void onRead(const std::error_code& error, size_t size);
    void onWrite(const std::error_code& error, const Streambuf& buffer);
    void onTimeout(const std::error_code& error);
    void flush();
    void internalWrite();
    void armTimer(asio::steady_timer& timer, std::chrono::milliseconds after);
    void handleError(const std::error_code& error);
    // Reports from the next poll, so the writer's caller is not ended under it.
    void postError(const std::error_code& error);
    void closeSocket(bool afterWrites);
    void shutdownSocket();
    // Runs a handler's work; whatever it throws is logged and closes us.
    template<typename Work> void guarded(std::string_view where, Work&& work);
    std::shared_ptr<Connection> self() { return sharedFromThis<Connection>(); }

    ConnectCallback m_connectCallback;
    ErrorCallback m_errorCallback;
    RecvCallback m_recvCallback;
    asio::steady_timer m_readTimer;
    asio::steady_timer m_writeTimer;
    asio::steady_timer m_delayedWriteTimer;
    asio::ip::tcp::resolver m_resolver;
    asio::ip::tcp::socket m_socket;
    Streambuf m_outputStream;
    // Reads land here; the bytes handed to the callback stay valid until it
    // starts the next read.
    std::unique_ptr<std::array<uint8_t, 65536>> m_inputBuffer = std::make_unique<std::array<uint8_t, 65536>>();
    bool m_connected = false;
    bool m_connecting = false;
    // One socket write at a time, so batches never interleave on the wire.
    bool m_writing = false;
    // Closed with writes still out: the socket closes when they are done.
    bool m_closing = false;
    // Bytes written but not yet taken by the socket (the batch and the one out).
    size_t m_unsentBytes = 0;
    bool m_overflowed = false;
    std::error_code m_error;
    int64_t m_activityTime;
};

using ConnectionPtr = std::shared_ptr<Connection>;
