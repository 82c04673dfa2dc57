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
    // Held while a received message waits to be handled; letting go of the
    // last share tells the socket. Past a bound of waiting messages the
    // socket stops reading (nothing is dropped) until some are let go.
    using Receipt = std::shared_ptr<void>;
    // Runs on the socket's thread: the payload of a message (with its
    // receipt), the reason of an error, nothing for open and close. Close and
    // Error come once, last.
    using Hook = std::function<void(EventType type, std::string data, Receipt receipt)>;

    struct Options
    {
        std::string url;
        int handshakeTimeoutMs = 2000;
        int pingIntervalMs = 10000;
        std::size_t maxMessageSize = 16u << 20; // a bigger message fails the socket
        int pongTimeoutMs = 30000; // nothing heard for this long after a ping fails the socket
        // Received messages not yet let go: past either bound reading stops.
        std::size_t maxWaitingMessages = 1024;
        std::size_t maxWaitingBytes = 32u << 20;
        // Each ping is answered; a peer that pings more often closes with
        // the policy code.
        int maxPingsPerSecond = 64;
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
