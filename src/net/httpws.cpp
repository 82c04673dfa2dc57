// The web-socket half of g_http: sockets share the ids, the operations map,
// the lock, the headers and cancel with the HTTP requests.
#include <algorithm>
#include <climits>

#include "base/core/dispatcher.h"
#include "base/log/logger.h"
#include "lua/luacallfield.h"
#include "lua/luainterface.h"
#include "net/http.h"
#include "net/websocket.h"

int Http::ws(const std::string& url, int timeout)
{
    if (timeout == 0)
        timeout = 2;
    if (!m_running) {
        g_logger.error("Http::ws called while the client is not running ({})", url);
        return -1;
    }
    const int id = m_nextId.fetch_add(1);
    auto record = std::make_shared<HttpResult>(url, id);
    {
        std::lock_guard lock(m_mutex);
        m_operations[id] = record;
    }
    WebSocket::Options options;
    options.url = url;
    options.handshakeTimeoutMs = static_cast<int>(std::clamp<int64_t>(int64_t(timeout) * 1000, INT_MIN, INT_MAX));
    options.pingIntervalMs = m_limits.wsPingIntervalMs;
    options.maxMessageSize = m_limits.maxWsMessage;
    options.pongTimeoutMs = m_limits.wsPongTimeoutMs;
    options.headers = baseHeaders();
    auto socket = std::make_shared<WebSocket>(std::move(options), [this, id, record](WebSocket::EventType type, std::string data,
                                                                                WebSocket::Receipt receipt) {
        onSocketEvent(id, record, static_cast<int>(type), std::move(data), std::move(receipt));
    });
    {
        std::lock_guard lock(m_mutex);
        m_sockets[id] = socket;
    }
    socket->start();
    return id;
}

bool Http::wsSend(int id, const std::string& message)
{
    std::shared_ptr<WebSocket> socket;
    {
        std::lock_guard lock(m_mutex);
        if (const auto it = m_sockets.find(id); it != m_sockets.end())
            socket = it->second;
    }
    if (!socket)
        return false;
    socket->send(message);
    return true;
}

bool Http::wsClose(int id)
{
    bool known;
    {
        std::lock_guard lock(m_mutex);
        known = m_sockets.count(id) != 0;
    }
    cancel(id);
    return known;
}

// The socket's thread. The closing events carry the socket, so its last
// reference goes on the logic thread once the event has run.
void Http::onSocketEvent(int id, const HttpResultPtr& record, int type, std::string data, std::shared_ptr<void> receipt)
{
    using Type = WebSocket::EventType;
    switch (static_cast<Type>(type)) {
    case Type::Open:
        g_dispatcher.addEvent([id] { g_lua.callGlobalField("g_http", "onWsOpen", id, "code::websocket_open"); });
        return;
    case Type::Message:
        // The receipt goes with the event, so the socket reads on once it ran.
        g_dispatcher.addEvent([id, data = std::move(data), receipt = std::move(receipt)] {
            g_lua.callGlobalField("g_http", "onWsMessage", id, data);
        });
        return;
    case Type::Error:
    case Type::Close:
        break;
    }
    const bool failed = static_cast<Type>(type) == Type::Error;
    std::string text = failed ? "close_code::error " + data : std::string("close_code::normal");
    if (failed)
        record->error = data;
    std::shared_ptr<WebSocket> socket;
    {
        std::lock_guard lock(m_mutex);
        if (const auto it = m_sockets.find(id); it != m_sockets.end()) {
            socket = std::move(it->second);
            m_sockets.erase(it);
        }
        m_operations.erase(id);
    }
    g_dispatcher.addEvent([id, failed, text = std::move(text), record, socket = std::move(socket)]() mutable {
        g_lua.callGlobalField("g_http", failed ? "onWsError" : "onWsClose", id, text);
        socket.reset();
    });
}
