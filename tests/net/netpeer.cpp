#include "netpeer.h"

#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "base/core/clock.h"
#include "base/core/dispatcher.h"
#include "base/core/threadpool.h"
#include "support/wait.h"
#include "lua/luainterface.h"
#include "net/connection.h"
#include "net/inputmessage.h"
#include "net/outputmessage.h"
#include "net/protocol.h"
#include "net/server.h"
#include "testclasses.h"
#include "support/paths.h"

bool pump(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (true) {
        g_clock.update(); // as the logic loop does between its jobs
        Connection::poll();
        g_dispatcher.poll();
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() > end)
            return condition();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

Peer::Peer(const std::string& scenariosJson)
    : m_process({"/usr/bin/python3", dvtest::sourceDir() + "/tests/net/peer.py", scenariosJson})
{
    // The whole line: a read may end in the middle of the number.
    if (!m_process.waitForOutput("PORT ", std::chrono::seconds(10)) ||
        !dvtest::waitUntil([this] { return m_process.out().find('\n') != std::string::npos; }, std::chrono::seconds(10))) {
        ADD_FAILURE() << "peer did not start: " << output();
        return;
    }
    std::istringstream words(m_process.out());
    std::string word;
    words >> word >> m_port;
}

std::string Peer::waitLine(int index, const std::string& text, std::chrono::milliseconds timeout)
{
    const std::string prefix = std::to_string(index) + " " + text;
    std::string found;
    pump([&] {
        // Whole lines only: the last one may still be arriving.
        const std::string out = m_process.out();
        std::istringstream lines(out.substr(0, out.rfind('\n') + 1));
        std::string line;
        while (std::getline(lines, line))
            if (line.rfind(prefix, 0) == 0) {
                found = line;
                return true;
            }
        return false;
    }, timeout);
    return found;
}

namespace {

// The Lua engine with the network classes, so the base protocol and server
// can raise their Lua events (no script sets them here).
class NetEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        g_lua.init();
        g_lua.registerClass<InputMessage>("InputMessage");
        g_lua.registerClass<OutputMessage>("OutputMessage");
        g_lua.registerClass<Connection>("Connection");
        g_lua.registerClass<Protocol>("Protocol");
        g_lua.registerClass<Server>("Server");
        g_lua.registerClass<TestProtocol, Protocol>("TestProtocol");
        g_lua.registerClass<TestServer, Server>("TestServer");
    }
    void TearDown() override
    {
        // As the client does: the workers end before the libraries' exit
        // handlers, so what they hold of OpenSSL is freed with them.
        g_threadPool.shutdown();
        Connection::terminate();
        g_lua.terminate();
    }
};

testing::Environment* const g_netEnvironment = testing::AddGlobalTestEnvironment(new NetEnvironment);

} // namespace
