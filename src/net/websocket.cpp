// The web-socket library (websocketpp over stand-alone asio) lives in this one
// file: its headers compile only as C++17 here, and nothing else sees them.
#include "net/websocket.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <string_view>
#include <thread>
#include <type_traits>

#include <websocketpp/client.hpp>
#include <websocketpp/config/asio_client.hpp>

#include "base/core/signalstack.h"
#include "net/httptls.h"

namespace {

// The library's fixed time-outs would end a slow handshake before the
// script's own time-out does; ours governs the whole opening instead. A
// protocol error (a message over the cap, bad UTF-8) drops the connection so
// it surfaces as an error, not as an orderly close.
template<typename Base>
struct Tuned : Base
{
    using type = Tuned<Base>;
    struct transport_config : Base::transport_config
    {
        static const long timeout_socket_pre_init = 600000;
        static const long timeout_proxy = 600000;
        static const long timeout_socket_post_init = 600000;
        static const long timeout_dns_resolve = 600000;
        static const long timeout_connect = 600000;
    };
    using transport_type = websocketpp::transport::asio::endpoint<transport_config>;
    static const bool drop_on_protocol_error = true;
    static const long timeout_open_handshake = 600000;
    static const websocketpp::log::level elog_level = websocketpp::log::elevel::none;
    static const websocketpp::log::level alog_level = websocketpp::log::alevel::none;
};

using PlainConfig = Tuned<websocketpp::config::asio_client>;
using TlsConfig = Tuned<websocketpp::config::asio_tls_client>;

std::string reasonOf(const std::error_code& ec, const std::error_code& transport)
{
    std::string reason = ec ? ec.message() : std::string("connection failed");
    if (transport && transport != ec)
        reason += ": " + transport.message();
    return reason;
}

bool isUserAgent(const std::string& name)
{
    static constexpr std::string_view Wanted = "user-agent";
    return name.size() == Wanted.size() &&
           std::equal(name.begin(), name.end(), Wanted.begin(),
                      [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

} // namespace

// Everything below runs on the socket's thread, in handlers of its own
// io_context, except the few atomics the handle reads.
struct WebSocket::Core : std::enable_shared_from_this<WebSocket::Core>
{
    Core(Options o, Hook h) : options(std::move(o)), hook(std::move(h)), ping(io), deadline(io) {}
    virtual ~Core() = default;

    virtual void connect() = 0;
    virtual void doSend(const std::string& text) = 0;
    virtual void doClose(uint16_t code, const std::string& reason) = 0;

    // The one Close or Error of the socket; the loop ends soon after.
    void finish(EventType type, std::string data = {})
    {
        if (finished.exchange(true))
            return;
        ping.cancel();
        deadline.cancel();
        hook(type, std::move(data), {});
    }
    // Gives up an attempt that is not open yet: nothing more is reported.
    void abandon(EventType type, std::string data = {})
    {
        finish(type, std::move(data));
        stop();
    }
    // Hands a message on, then waits while too many are waiting: the socket's
    // thread stops, and with it the reading, until the logic thread catches up.
    void deliver(std::string payload)
    {
        const std::size_t size = payload.size();
        {
            std::lock_guard lock(flowMutex);
            ++waitingMessages;
            waitingBytes += size;
        }
        Receipt receipt(nullptr, [core = shared_from_this(), size](void*) { core->handled(size); });
        hook(EventType::Message, std::move(payload), std::move(receipt));
        std::unique_lock lock(flowMutex);
        const auto room = [this] {
            return stopping || (waitingMessages < options.maxWaitingMessages && waitingBytes < options.maxWaitingBytes);
        };
        if (!room()) {
            flowCondition.wait(lock, room);
            heard();
        }
    }
    // The peer answered (or the socket opened); a wait for the logic thread
    // counts as heard too, since nothing was read meanwhile.
    void heard() { lastHeard = std::chrono::steady_clock::now(); }
    void handled(std::size_t size)
    {
        std::lock_guard lock(flowMutex);
        --waitingMessages;
        waitingBytes -= size;
        flowCondition.notify_all();
    }
    void stop()
    {
        {
            std::lock_guard lock(flowMutex);
            stopping = true;
            flowCondition.notify_all();
        }
        io.stop();
    }
    void run()
    {
        try {
            io.run();
        } catch (const std::exception& e) {
            finish(EventType::Error, e.what());
        }
        std::lock_guard lock(endMutex);
        ended = true;
        endCondition.notify_all();
    }

    asio::io_context io; // first in, last out: everything else runs on it
    Options options;
    Hook hook;
    asio::steady_timer ping;
    asio::steady_timer deadline;
    bool opened = false;
    bool closing = false;
    std::chrono::steady_clock::time_point lastHeard;
    std::atomic<bool> finished{false};
    std::thread thread;
    std::mutex endMutex;
    std::condition_variable endCondition;
    bool ended = false;
    std::mutex flowMutex; // guards the three below
    std::condition_variable flowCondition;
    std::size_t waitingMessages = 0, waitingBytes = 0;
    bool stopping = false;
};

namespace {

template<typename Config>
class Session final : public WebSocket::Core
{
public:
    using Client = websocketpp::client<Config>;
    using Type = WebSocket::EventType;

    Session(WebSocket::Options o, WebSocket::Hook h) : Core(std::move(o), std::move(h)) {}

    void connect() override
    {
        std::error_code ec;
        m_client.clear_access_channels(websocketpp::log::alevel::all);
        m_client.clear_error_channels(websocketpp::log::elevel::all);
        m_client.init_asio(&io, ec);
        // The library writes User-Agent itself, from what the endpoint has
        // when the connection is made.
        for (const auto& [name, value] : options.headers)
            if (isUserAgent(name))
                m_client.set_user_agent(value);
        if (!ec) {
            setUpTls();
            m_connection = m_client.get_connection(options.url, ec);
        }
        if (ec) {
            abandon(Type::Error, ec.message());
            return;
        }
        for (const auto& [name, value] : options.headers)
            if (!isUserAgent(name))
                m_connection->replace_header(name, value);
        m_connection->set_open_handshake_timeout(options.handshakeTimeoutMs);
        m_connection->set_max_message_size(options.maxMessageSize);
        m_connection->set_open_handler([this](websocketpp::connection_hdl) {
            opened = true;
            heard();
            deadline.cancel();
            if (!finished)
                hook(Type::Open, {}, {});
            armPing();
        });
        m_connection->set_message_handler([this](websocketpp::connection_hdl, typename Client::message_ptr message) {
            if (!finished)
                deliver(std::move(message->get_raw_payload()));
        });
        // Every ping is answered through the send queue, whose control frames
        // the library does not count: a peer that pings faster than any
        // peer needs would grow it without end, so it is closed instead.
        m_connection->set_ping_handler([this](websocketpp::connection_hdl, std::string) {
            const auto now = std::chrono::steady_clock::now();
            if (now - m_pingWindow >= std::chrono::seconds(1)) {
                m_pingWindow = now;
                m_pingsInWindow = 0;
            }
            if (++m_pingsInWindow <= options.maxPingsPerSecond)
                return true;
            if (m_connection->get_state() == websocketpp::session::state::open) {
                std::error_code ec;
                m_connection->close(websocketpp::close::status::policy_violation, "Too many pings", ec);
            }
            return false;
        });
        m_connection->set_pong_handler([this](websocketpp::connection_hdl, std::string) { heard(); });
        m_connection->set_fail_handler([this](websocketpp::connection_hdl) {
            if (closing)
                finish(Type::Close);
            else
                finish(Type::Error, failureReason());
        });
        m_connection->set_close_handler([this](websocketpp::connection_hdl) {
            const std::error_code ec = m_connection->get_ec();
            if (ec && !closing)
                finish(Type::Error, reasonOf(ec, m_connection->get_transport_ec()));
            else
                finish(Type::Close);
        });
        deadline.expires_after(std::chrono::milliseconds(std::max(options.handshakeTimeoutMs, 0)));
        deadline.async_wait([this](const std::error_code& waitError) {
            if (!waitError && !opened)
                abandon(Type::Error, "The opening handshake timed out");
        });
        m_client.connect(m_connection);
    }

    void doSend(const std::string& text) override
    {
        if (!m_connection || finished || m_connection->get_state() != websocketpp::session::state::open)
            return;
        m_connection->send(text, websocketpp::frame::opcode::text); // a failed send is the library's to report
    }

    void doClose(uint16_t code, const std::string& reason) override
    {
        closing = true;
        if (finished || !m_connection)
            return;
        if (!opened) {
            abandon(Type::Close);
            return;
        }
        if (m_connection->get_state() != websocketpp::session::state::open)
            return; // a close is already under way
        std::error_code ec;
        m_connection->close(code, reason, ec);
        if (ec)
            abandon(Type::Close);
    }

private:
    void armPing()
    {
        if (options.pingIntervalMs <= 0)
            return;
        ping.expires_after(std::chrono::milliseconds(options.pingIntervalMs));
        ping.async_wait([this](const std::error_code& ec) {
            if (ec || finished || m_connection->get_state() != websocketpp::session::state::open)
                return;
            if (std::chrono::steady_clock::now() - lastHeard > std::chrono::milliseconds(options.pongTimeoutMs)) {
                abandon(Type::Error, "The peer did not answer a ping in time");
                return;
            }
            std::error_code pingError;
            m_connection->ping("", pingError);
            armPing();
        });
    }

    void setUpTls()
    {
        if constexpr (std::is_same_v<Config, TlsConfig>) {
            m_client.set_tls_init_handler([this](websocketpp::connection_hdl) {
                auto context = std::make_shared<asio::ssl::context>(asio::ssl::context::tls_client);
                if (!httptls::configureContext(context->native_handle()))
                    throw std::runtime_error("TLS set-up failed");
                // The handshake error alone does not say why the peer was refused.
                context->set_verify_callback([this](bool preverified, asio::ssl::verify_context& verify) {
                    if (!preverified && m_verifyFailure.empty())
                        m_verifyFailure = X509_verify_cert_error_string(X509_STORE_CTX_get_error(verify.native_handle()));
                    return preverified;
                });
                return context;
            });
            // Runs inside get_connection, before the connection knows its address.
            m_client.set_socket_init_handler([this](websocketpp::connection_hdl, asio::ssl::stream<asio::ip::tcp::socket>& s) {
                if (!httptls::expectPeerName(s.native_handle(), websocketpp::uri(options.url).get_host()))
                    throw std::runtime_error("TLS host check set-up failed");
            });
        }
    }

    std::string failureReason() const
    {
        std::string reason = reasonOf(m_connection->get_ec(), m_connection->get_transport_ec());
        if (!m_verifyFailure.empty())
            reason = m_connection->get_ec().message() + ": certificate verify failed: " + m_verifyFailure;
        return reason;
    }

    Client m_client;
    typename Client::connection_ptr m_connection;
    std::string m_verifyFailure;
    std::chrono::steady_clock::time_point m_pingWindow;
    int m_pingsInWindow = 0;
};

bool isSecure(const std::string& url)
{
    return url.size() >= 6 && (url.compare(0, 6, "wss://") == 0 || url.compare(0, 6, "WSS://") == 0);
}

} // namespace

WebSocket::WebSocket(Options options, Hook hook)
{
    if (isSecure(options.url))
        m_core = std::make_shared<Session<TlsConfig>>(std::move(options), std::move(hook));
    else
        m_core = std::make_shared<Session<PlainConfig>>(std::move(options), std::move(hook));
}

WebSocket::~WebSocket()
{
    Core& core = *m_core;
    const bool ownThread = core.thread.joinable() && core.thread.get_id() == std::this_thread::get_id();
    if (core.thread.joinable() && !ownThread && !core.finished) {
        close(1000, "Normal closure");
        std::unique_lock lock(core.endMutex);
        core.endCondition.wait_for(lock, std::chrono::seconds(1), [&] { return core.ended; });
    }
    core.stop();
    if (!core.thread.joinable())
        return;
    if (ownThread)
        core.thread.detach(); // the thread's own share keeps the core until it returns
    else
        core.thread.join();
}

void WebSocket::start()
{
    if (m_core->thread.joinable())
        return;
    // The library's 64-bit byte swap sets a static byte-order probe on first
    // use; setting it here, before any socket thread runs, keeps the socket
    // threads from writing it at once.
    websocketpp::lib::net::_htonll(0);
    Core* core = m_core.get();
    asio::post(core->io, [core] { core->connect(); });
    m_core->thread = std::thread([shared = m_core] {
        const ThreadSignalStack signalStack;
        shared->run();
    });
}

void WebSocket::send(std::string text)
{
    Core* core = m_core.get();
    asio::post(core->io, [core, text = std::move(text)] { core->doSend(text); });
}

void WebSocket::close(uint16_t code, std::string reason)
{
    Core* core = m_core.get();
    asio::post(core->io, [core, code, reason = std::move(reason)] { core->doClose(code, reason); });
}
