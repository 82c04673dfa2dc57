// Each thread the network layer starts holds a signal stack of its own, so
// that the crash handler can still report a stack overflow there. A signal is
// sent to every thread a kind adds; the handler reads the stack installed on
// the thread it interrupts.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "base/core/signalstack.h"
#include "net/httpclient.h"
#include "net/proxymanager.h"
#include "net/websocket.h"
#include "support/wait.h"

namespace {

using namespace std::chrono_literals;

std::atomic<size_t> g_stackSize{0};
std::atomic<bool> g_answered{false};

void readStack(int)
{
    stack_t now{};
    sigaltstack(nullptr, &now);
    g_stackSize = (now.ss_flags & SS_DISABLE) ? 0 : now.ss_size;
    g_answered = true;
}

std::set<pid_t> threadIds()
{
    std::set<pid_t> ids;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
        ids.insert(pid_t(std::stoi(entry.path().filename().string())));
    return ids;
}

// How many of the threads `start` adds hold a stack of ThreadSignalStack's
// size; threads of the libraries (a resolver's) hold none of ours.
int threadsWithOurStack(const std::function<std::shared_ptr<void>()>& start)
{
    struct sigaction action{}, previous{};
    action.sa_handler = readStack;
    action.sa_flags = SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    sigaction(SIGUSR2, &action, &previous);

    const std::set<pid_t> before = threadIds();
    const std::shared_ptr<void> running = start();
    // A new thread shows before it has run its first line: asked again until
    // one holds our stack, or for long enough that none will.
    int ours = 0;
    dvtest::waitUntil(
        [&] {
            ours = 0;
            for (const pid_t id : threadIds()) {
                if (before.count(id))
                    continue;
                g_answered = false;
                if (syscall(SYS_tgkill, getpid(), id, SIGUSR2) != 0)
                    continue; // it has ended
                if (dvtest::waitUntil([] { return g_answered.load(); }, 10s, 1ms))
                    ours += g_stackSize == ThreadSignalStack::SIZE;
            }
            return ours > 0;
        },
        10s, 20ms);
    sigaction(SIGUSR2, &previous, nullptr);
    return ours;
}

// A loopback port that takes connections into its backlog and never answers:
// a web socket's handshake waits there, its thread alive.
struct SilentPort
{
    SilentPort()
    {
        fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        listen(fd, 4);
        socklen_t length = sizeof(address);
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
    }
    ~SilentPort() { close(fd); }
    int fd = -1;
    uint16_t port = 0;
};

struct Kind
{
    const char* name;
    std::function<std::shared_ptr<void>()> start; // the kind's object, its thread running
};

TEST(NetworkThreads, EachKindHoldsItsOwnSignalStack)
{
    const auto port = std::make_shared<SilentPort>();
    ASSERT_NE(port->port, 0);
    const Kind kinds[] = {
        {"proxy",
         [] {
             auto proxies = std::make_shared<ProxyManager>();
             proxies->init();
             return proxies;
         }},
        {"HTTP", [] { return std::make_shared<HttpClient>(); }},
        {"web socket",
         [port] {
             WebSocket::Options options;
             options.url = "ws://127.0.0.1:" + std::to_string(port->port) + "/";
             options.handshakeTimeoutMs = 60000;
             auto socket = std::make_shared<WebSocket>(options, [](WebSocket::EventType, std::string, WebSocket::Receipt) {});
             socket->start();
             return socket;
         }},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        EXPECT_EQ(threadsWithOurStack(kind.start), 1);
    }
}

} // namespace
