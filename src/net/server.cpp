/*
 * Accepts script connections one request at a time. create sets up the socket through listen; each
 * acceptNext then makes a Connection, waits out any back-off and starts one accept, whose result
 * passes through accepted to onAccept. Failures take the same path as successes, so the script
 * hears of both and must call acceptNext again to go on.
 */
#include "net/server.h"

#include <algorithm>
#include <cerrno>

#include "base/log/logger.h"
#include "lua/luacallfield.h"
#include "lua/luainterface.h"
#include "net/connection.h"

namespace {
constexpr std::chrono::milliseconds FirstBackoff{25};
constexpr std::chrono::milliseconds LastBackoff{1000};
} // namespace

Server::Server() : m_acceptor(Connection::context()), m_backoff(Connection::context()) {}

Server::~Server()
{
    std::error_code ignored;
    m_acceptor.close(ignored);
}

std::shared_ptr<Server> Server::create(int64_t port, bool allInterfaces)
{
    auto server = std::make_shared<Server>();
    try {
        // Port 0 lets the system choose a free port, which localPort then reports.
        server->listen(static_cast<uint16_t>(port), allInterfaces);
    } catch (const std::system_error& e) {
        g_logger.error("Failed to initialize server: {}", e.what());
        return nullptr;
    }
    return server;
}

void Server::listen(uint16_t port, bool allInterfaces)
{
    using asio::ip::tcp;
    const tcp::endpoint endpoint(allInterfaces ? asio::ip::address(asio::ip::address_v4::any())
                                               : asio::ip::address(asio::ip::address_v4::loopback()),
                                 port);
    std::error_code error;
    // Throws if the call just made failed, with the step's name in the message, so each call must
    // be followed by its own step.
    const auto step = [&error](const char* name) {
        if (error)
            throw std::system_error(error, name);
    };
    m_acceptor.open(endpoint.protocol(), error);
    step("open");
    // Address reuse has to be set before bind to have an effect on it.
    m_acceptor.set_option(tcp::acceptor::reuse_address(true), error);
    step("set_option");
    m_acceptor.bind(endpoint, error);
    step("bind");
    m_acceptor.listen(asio::socket_base::max_listen_connections, error);
    step("listen");
    if (allInterfaces)
        g_logger.info("Script server listening on all interfaces, port {}", localPort());
    m_open = true;
}

uint16_t Server::localPort() const
{
    std::error_code error;
    const auto endpoint = m_acceptor.local_endpoint(error);
    return error ? 0 : endpoint.port();
}

void Server::acceptNext()
{
    auto connection = std::make_shared<Connection>();
    connection->setConnecting(true);
    if (m_backoffDelay.count() == 0) {
        accept(connection);
        return;
    }
    m_backoff.expires_after(m_backoffDelay);
    // The handler holds the server and the connection, so both live until the wait ends.
    m_backoff.async_wait([self = sharedFromThis<Server>(), connection](const std::error_code& error) {
        if (error) // close cancelled the wait: the accept ends as a cancelled one
            self->accepted(connection, asio::error::operation_aborted);
        else
            self->accept(connection);
    });
}

void Server::accept(const std::shared_ptr<Connection>& connection)
{
    m_acceptor.async_accept(connection->socket(), [self = sharedFromThis<Server>(), connection](const std::error_code& error) {
        self->accepted(connection, error);
    });
}

void Server::accepted(const std::shared_ptr<Connection>& connection, const std::error_code& error)
{
    // The delay is settled before onAccept, which may call acceptNext at once. Failures in a row
    // give 25, 50, 100, 200, 400, 800 and then 1000 ms; a cancelled accept leaves the delay as it
    // was.
    if (!error)
        m_backoffDelay = std::chrono::milliseconds(0);
    else if (error != asio::error::operation_aborted)
        m_backoffDelay = std::clamp(m_backoffDelay * 2, FirstBackoff, LastBackoff);
    // An exception from the callback is logged here and does not escape into the I/O context's
    // run.
    try {
        if (!error)
            connection->setAccepted(true);
        onAccept(connection, error);
    } catch (const std::exception& e) {
        g_logger.error("Script server accept failed: {}", e.what());
    }
}

void Server::close()
{
    // Cleared first, so isOpen is false even when a step below throws.
    m_open = false;
    m_backoff.cancel();
    std::error_code error;
    m_acceptor.cancel(error);
    if (error)
        throw std::system_error(error, "cancel");
    m_acceptor.close(error);
    if (error)
        throw std::system_error(error, "close");
}

// The category is compared along with the number, because the same value in another category would
// mean a different error.
void Server::onAccept(const std::shared_ptr<Connection>& connection, const std::error_code& error)
{
    // Connections a script dropped keep their descriptors until the collector
    // frees them, and a small heap may not start a cycle for a long time: out
    // of descriptors, collect before the script accepts again.
    if (error.category() == asio::error::get_system_category() && (error.value() == EMFILE || error.value() == ENFILE))
        g_lua.collectGarbage();
    callLuaField("onAccept", connection, error.message(), error.value());
}
