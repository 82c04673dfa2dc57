// LoginHttp and g_http from Lua against the login service of the network
// tests (tests/net/loginserver.py, plain HTTP on loopback), which records
// every request it answers.
#include <sstream>

#include <nlohmann/json.hpp>

#include "base/core/dispatcher.h"
#include "bindingtest.h"
#include "lua/luainterface.h"
#include "net/authcode.h"
#include "net/http.h"
#include "support/support.h"
#include "support/paths.h"

using namespace dvtest;

namespace {

// Handed to the service on its command line and to the client through the [auth] settings in
// SetUp. Both sides must get the same pair.
const std::string AuthKeyHex = "000819304d06603ce44daf5fc05ed62e689b1ee62bc7f7831c7e8cec6557a7c0";
const std::string AuthTagHex = "d7a1c3";

// Runs the service as a child process for the lifetime of the object. Tests learn its port from
// port() and read back what it received through requests().
class LoginService
{
public:
    // The initialisers depend on the order of the members: m_log has to be declared before
    // m_process, whose command line uses it.
    explicit LoginService(const TempDir& dir)
        : m_log(dir / "requests.log"),
          m_process({"python3", dvtest::sourceDir() + "/tests/net/loginserver.py", "--auth-key", AuthKeyHex, "--auth-tag",
                     AuthTagHex, "--log", m_log.string()})
    {
        // The first line printed carries the port after a prefix of five characters, and stoi
        // stops at the line end. If no line comes within ten seconds the failure is recorded but
        // the test goes on, with the port left at 0.
        if (!m_process.waitForOutput("\n", std::chrono::seconds(10)))
            ADD_FAILURE() << "login service did not start: " << m_process.err();
        else
            m_port = static_cast<uint16_t>(std::stoi(m_process.out().substr(5)));
    }
    uint16_t port() const { return m_port; }
    std::vector<nlohmann::json> requests() const
    {
        // One JSON object per line, in the order written. A log that does not exist yet counts as
        // no requests; a line that is not valid JSON makes parse throw.
        std::vector<nlohmann::json> lines;
        if (!fs::exists(m_log))
            return lines;
        std::istringstream in(readFile(m_log));
        for (std::string line; std::getline(in, line);)
            lines.push_back(nlohmann::json::parse(line));
        return lines;
    }

private:
    fs::path m_log;
    Process m_process;
    uint16_t m_port = 0;
};

// Polls the dispatcher (where the answers arrive) until the Lua expression is true.
bool waitFor(const std::function<std::string()>& value)
{
    // The value is the text that eval returns, hence the comparison with "true". Polling inside
    // the condition is what lets the answers reach Lua; a wait without it would run out after
    // twenty seconds.
    return waitUntil([&] { g_dispatcher.poll(); return value() == "true"; }, std::chrono::seconds(20));
}

// Sets up matching auth settings and a running g_http for each test; the service itself is started
// by the tests that need one.
class HttpBindings : public BindingTest
{
protected:
    void SetUp() override
    {
        BindingTest::SetUp();
        AuthSettings settings;
        ASSERT_TRUE(parseAuthSettings("[auth]\nkey = " + AuthKeyHex + "\ntag = " + AuthTagHex + "\n", settings));
        setAuthSettings(settings);
        g_http.init();
    }
    void TearDown() override
    {
        // Stopping g_http first and polling afterwards delivers what is still queued while the Lua
        // state exists.
        g_http.terminate();
        g_dispatcher.poll();
        BindingTest::TearDown();
    }
    TempDir m_dir{"bindings-http"};
};

} // namespace

TEST_F(HttpBindings, LoginHttpAnswersThroughEnterGame)
{
    LoginService service(m_dir);
    // The callbacks only record their arguments, with a tag in front, so the checks can run after
    // both answers are in.
    run("calls = {} EnterGame = {}"
        " function EnterGame.loginSuccess(id, session, worlds, characters) calls[#calls + 1] = {'ok', id, session} end"
        " function EnterGame.loginFailed(id, text, code) calls[#calls + 1] = {'failed', id, text, code} end"
        " a = LoginHttp.create() b = LoginHttp.create()");
    EXPECT_EQ(eval("a ~= b"), "true");
    // Two logins are under way together, with ids 7 and 8 to tell their answers apart.
    run("a:httpLogin('127.0.0.1', '/ok', " + std::to_string(service.port()) +
        ", 'player@example.org', 'secret', 7, true, '')"
        " b:httpLogin('127.0.0.1', '/401', " + std::to_string(service.port()) + ", 'x@y.z', 'pw', 8, true, '')");
    ASSERT_TRUE(waitFor([&] { return eval("#calls == 2"); })) << logged();
    // The answers may come in either order, so the entry is found by its tag and not by position.
    // The session is expected in its JSON form, with the outer quotes and the inner ones escaped.
    EXPECT_EQ(eval("(function() for _, c in ipairs(calls) do if c[1] == 'ok' then return c[2] .. ' ' .. c[3] end end end)()"),
              "7 \"s3ss10n-\\\"quoted\\\"-token\"");
    // Entry 4 is the code given to loginFailed: 3 for the request to '/401', not the HTTP status.
    EXPECT_EQ(eval("(function() for _, c in ipairs(calls) do if c[1] == 'failed' then return c[2] .. ' ' .. c[4] end end end)()"),
              "8 3");
    // Without this flag the loop would pass when no request to '/ok' was logged.
    bool sawLogin = false;
    for (const nlohmann::json& request : service.requests())
        if (request["path"] == "/ok") {
            sawLogin = true;
            EXPECT_EQ(request["body"]["type"], "login");
            EXPECT_EQ(request["body"]["email"], "player@example.org");
            EXPECT_EQ(request["body"]["password"], "secret");
        }
    EXPECT_TRUE(sawLogin);
}

TEST_F(HttpBindings, PostReachesTheServerAndOnPost)
{
    LoginService service(m_dir);
    run("done = nil function g_http.onPost(id, url, err, data) done = {id, err, data} end"
        " g_http.addCustomHeader('X-Probe', 'one')"
        " op = g_http.post('http://127.0.0.1:" + std::to_string(service.port()) +
        "/ok', '{\"email\":\"e@x\",\"password\":\"p\"}', 5, true, false)");
    ASSERT_TRUE(waitFor([&] { return eval("done ~= nil"); })) << logged();
    // The id returned by post must be the one handed to onPost, which is how a script matches an
    // answer to its request.
    EXPECT_EQ(eval("done[1] == op and op > 0"), "true");
    EXPECT_EQ(eval("done[2]"), "");
    EXPECT_EQ(eval("done[3]:find('s3ss10n', 1, true) ~= nil"), "true");
    const std::vector<nlohmann::json> requests = service.requests();
    // An assertion that ends the test, since the lines below index the first request.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]["body"]["email"], "e@x");
    // The service logs header names in lower case, so 'X-Probe' is looked up as x-probe.
    EXPECT_EQ(requests[0]["headers"]["x-probe"], "one");
    EXPECT_EQ(requests[0]["headers"]["content-type"], "application/json");
}

// Ids that name no web socket.
TEST_F(HttpBindings, WebSocketCallsOnUnknownIds)
{
    EXPECT_EQ(eval("g_http.wsClose(123456)"), "false");
    EXPECT_EQ(eval("g_http.wsSend(123456, 'x')"), "false");
    // Unlike the two web socket calls, cancel reports true for an id it does not know.
    EXPECT_EQ(eval("g_http.cancel(123456)"), "true");
}
