#pragma once
// One client web socket (ws:// or wss://) with its own thread. The library
// behind it stays in its own source file; this header is all the rest sees.
// TLS always verifies the chain (system store plus the client's bundle) and
// the host name, TLS 1.2 at least.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class WebSocket
{
public:
    enum class EventType { Open, Message, Error, Close };
    // Runs on the socket's thread: the payload of a message, the reason of
    // an error, nothing for open and close. Close and Error come once, last.
    using Hook = std::function<void(EventType type, std::string data)>;

    struct Options
    {
        std::string url;
        int handshakeTimeoutMs = 2000;
        int pingIntervalMs = 10000;
        std::size_t maxMessageSize = 16u << 20; // a bigger message fails the socket
        std::vector<std::pair<std::string, std::string>> headers; // User-Agent among them
    };

    WebSocket(Options options, Hook hook);
    // Asks a live socket to close, waits a moment for it, then stops its thread
    // (detached instead when called on that thread).
    ~WebSocket();
    WebSocket(const WebSocket&) = delete;
    WebSocket& operator=(const WebSocket&) = delete;

    // Connects in the background; failures come through the hook.
    void start();
    // Queues one text message; dropped unless the socket is open when it goes.
    void send(std::string text);
    // Closing handshake when open; while connecting the attempt is abandoned
    // and reported as Close.
    void close(uint16_t code, std::string reason);

    struct Core; // the library side, defined in the source file

private:
    std::shared_ptr<Core> m_core; // shared with the thread
};
