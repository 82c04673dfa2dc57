#pragma once
// A listening TCP socket for scripts on the network I/O context: each
// acceptNext accepts one peer into a new Connection and reports it through
// onAccept (the Lua field "onAccept" by default). Listens on 127.0.0.1
// unless all interfaces are asked for.
#include <cstdint>
#include <memory>
#include <system_error>

#include <asio/ip/tcp.hpp>
#include <asio/steady_timer.hpp>

#include "base/core/luaobject.h"

class Connection;

class Server : public LuaObject
{
public:
    Server();
    ~Server() override;

    // A listening server, or nullptr (with an error line naming the failed
    // step) when the socket cannot be set up. The port is taken modulo 65536.
    static std::shared_ptr<Server> create(int64_t port, bool allInterfaces = false);
    // Opens, binds and listens; throws std::system_error naming the step.
    void listen(uint16_t port, bool allInterfaces);

    bool isOpen() const { return m_open; }
    void acceptNext();
    // Pending accepts complete with operation-aborted; throws when the socket
    // is closed already.
    void close();
    uint16_t localPort() const;

protected:
    // Raises the Lua field "onAccept" (server, connection, message, code).
    virtual void onAccept(const std::shared_ptr<Connection>& connection, const std::error_code& error);

private:
    void accept(const std::shared_ptr<Connection>& connection);
    void accepted(const std::shared_ptr<Connection>& connection, const std::error_code& error);

    bool m_open = false;
    asio::ip::tcp::acceptor m_acceptor;
    // After a failed accept (descriptors run out, say) the next one waits a
    // little, doubling up to a second, so a script that accepts again from
    // onAccept does not spin; a success ends the wait.
    asio::steady_timer m_backoff;
    std::chrono::milliseconds m_backoffDelay{0};
};

using ServerPtr = std::shared_ptr<Server>;
