#pragma once
// What the relay proxies and their sessions share on the proxy thread, and
// the timings and caps of the relay route (tests shorten them before
// starting proxies or sessions).
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <system_error>
#include <vector>

class Proxy;
class Session;

using ProxyBytes = std::shared_ptr<std::vector<uint8_t>>;

struct ProxySettings
{
    std::chrono::milliseconds checkInterval{2500};
    std::chrono::milliseconds firstPongTimeout{12500};
    std::chrono::milliseconds pongTimeout{7500};
    std::chrono::milliseconds sessionCheckInterval{500};
    std::chrono::milliseconds sessionTimeout{30000};
    // A hostile or broken relay must not make a session hold unbounded memory.
    uint32_t maxAhead = 4096;
    size_t maxBufferedFrames = 4096;
    size_t maxBufferedBytes = 16 << 20;
    // Game messages of one relay not yet handled by the logic thread: past
    // either bound the relay is not read until half of them are.
    size_t maxUndeliveredPackets = 1024;
    size_t maxUndeliveredBytes = 8 << 20;
};

ProxySettings& proxySettings();

namespace proxythread {
// Touched only by handlers on the proxy thread.
std::map<uint32_t, std::weak_ptr<Session>>& sessionsById();
std::set<std::shared_ptr<Proxy>>& activeProxies();
uint32_t clientInstanceId();
} // namespace proxythread

// The end-of-file error that ends a session on request.
std::error_code proxyEndOfFile();
