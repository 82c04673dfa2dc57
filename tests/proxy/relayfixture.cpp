/*
 * Starts the Python relays that the proxy tests talk to and drives the client while they run. The
 * relays print what they receive, and tests wait for lines in that output through pump(), which
 * keeps the clock, connections and dispatcher moving in the meantime. Each test begins with fresh,
 * shortened proxy settings and ends by terminating the global manager. Lua and its class
 * registrations are set up once around the whole test run.
 */
#include "relayfixture.h"

#include <sstream>
#include <thread>

#include "base/core/clock.h"
#include "base/core/dispatcher.h"
#include "lua/luainterface.h"
#include "net/connection.h"
#include "net/inputmessage.h"
#include "net/outputmessage.h"
#include "net/protocol.h"
#include "net/proxymanager.h"
#include "net/testclasses.h"
#include "support/wait.h"
#include "support/paths.h"

bool pump(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (true) {
        // The clock comes first so that the dispatcher works with the current time; the condition
        // is tested after the polls, on their results.
        g_clock.update();
        Connection::poll();
        g_dispatcher.poll();
        if (condition())
            return true;
        // One last test after the deadline, as the condition may have come true since the previous
        // one.
        if (std::chrono::steady_clock::now() > end)
            return condition();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

Relays::Relays(const std::string& configJson)
    : m_process({"/usr/bin/python3", dvtest::sourceDir() + "/tests/proxy/relay.py", configJson})
{
    // Waits for the newline too, since output arrives in pieces and half a line could give a
    // cut-off port number.
    if (!dvtest::waitUntil([this] { return m_process.out().find("PORTS") != std::string::npos &&
                                           m_process.out().find('\n', m_process.out().find("PORTS")) != std::string::npos; },
                           std::chrono::seconds(10))) {
        // A constructor has no result to return, so the failure is recorded and the port list
        // stays empty.
        ADD_FAILURE() << "relays did not start: " << output();
        return;
    }
    std::istringstream lines(m_process.out());
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string word;
        words >> word;
        if (word == "GAME")
            words >> m_gamePort;
        else if (word == "PORTS")
            for (uint16_t port; words >> port;)
                m_ports.push_back(port);
    }
}

std::vector<std::string> Relays::linesWith(const std::string& prefix) const
{
    const std::string out = m_process.out();
    // Drops an unfinished last line: "0 PING\n0 DA" leaves only "0 PING". Without any newline,
    // rfind gives npos, adding 1 gives 0, and nothing is left.
    std::istringstream lines(out.substr(0, out.rfind('\n') + 1));
    std::vector<std::string> found;
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(prefix, 0) == 0)
            found.push_back(line);
    return found;
}

size_t Relays::countLines(const std::string& prefix) const
{
    return linesWith(prefix).size();
}

bool Relays::waitLines(const std::string& prefix, size_t count, std::chrono::milliseconds timeout)
{
    // Waits with pump rather than a plain sleep, because the client side must keep running for the
    // expected line to appear.
    return pump([&] { return countLines(prefix) >= count; }, timeout);
}

void ProxyTest::SetUp()
{
    ProxySettings& settings = proxySettings();
    // Starts from the defaults so that limits changed by one test do not reach the next.
    settings = ProxySettings{};
    settings.checkInterval = std::chrono::milliseconds(250);
    settings.firstPongTimeout = std::chrono::milliseconds(1250);
    settings.pongTimeout = std::chrono::milliseconds(750);
    settings.sessionCheckInterval = std::chrono::milliseconds(50);
    settings.sessionTimeout = std::chrono::milliseconds(3000);
    g_proxy.setMaxActiveProxies(2);
    g_proxy.init();
}

void ProxyTest::TearDown()
{
    // Terminates first, so that the pump afterwards can run what this leaves queued.
    g_proxy.terminate();
    // The protocols' last jobs.
    pump([] { return false; }, std::chrono::milliseconds(20));
}

std::string gameMessage(const std::string& body)
{
    // The size is little-endian and leaves out its own two bytes: a body of 300 bytes starts with
    // 2C 01. Bodies must stay below 65536 bytes.
    std::string message(2, '\0');
    message[0] = char(body.size() & 0xFF);
    message[1] = char(body.size() >> 8);
    return message + body;
}

namespace {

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
        // The base class is named as the second argument and is registered before the class
        // derived from it.
        g_lua.registerClass<TestProtocol, Protocol>("TestProtocol");
    }
    void TearDown() override
    {
        // Connections are shut down while Lua still exists.
        Connection::terminate();
        g_lua.terminate();
    }
};

// Initialising this variable registers the environment before the tests start. GoogleTest takes
// ownership, so it must not be deleted here.
testing::Environment* const g_environment = testing::AddGlobalTestEnvironment(new NetEnvironment);

} // namespace
