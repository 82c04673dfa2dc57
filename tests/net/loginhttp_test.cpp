// The HTTP login against Python login services on loopback (HTTPS under a CA
// made by openssl for the test, and plain HTTP), an openssl s_server that only
// speaks TLS 1.1, and the redaction of its debug dump.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

#include <nlohmann/json.hpp>

#include "base/core/dispatcher.h"
#include "base/resources/resourcemanager.h"
#include "base/log/logger.h"
#include "lua/luainterface.h"
#include "net/authcode.h"
#include "net/httpdump.h"
#include "net/loginhttp.h"
#include "net/loopback.h"
#include "netfixture.h"
#include "support/support.h"
#include "support/paths.h"

using namespace dvtest;
using namespace std::chrono_literals;

namespace {

// The key and tag go both to the client, through testAuth(), and to each login service on its
// command line. The two sides have to agree, or the codes compared in the request test would
// differ.
const std::string AuthKeyHex = "000819304d06603ce44daf5fc05ed62e689b1ee62bc7f7831c7e8cec6557a7c0";
const std::string AuthTagHex = "d7a1c3";
// Every HTTPS login that gets no answer shows this one text, whatever went wrong; the cause goes
// to the log.
const std::string HttpsFailure = "Failed to connect to server (HTTPS). Check the address and port.";

// Goes through the real parser instead of filling the fields, so a malformed constant above is
// reported here and not as a puzzling mismatch later.
AuthSettings testAuth()
{
    AuthSettings settings;
    EXPECT_TRUE(parseAuthSettings("[auth]\nkey = " + AuthKeyHex + "\ntag = " + AuthTagHex + "\n", settings));
    return settings;
}

// A loopback port that nothing listens on (bound, then closed).
uint16_t freePort()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

// Certificates made once: two CAs, and leaves for localhost and for another name.
struct Certificates
{
    TempDir dir{"logincerts"};
    std::string path(const std::string& name) const { return (dir / name).string(); }

    // Makes a self-signed certificate and its key, which makeLeaf() later finds by the CA's name.
    void makeCa(const std::string& name)
    {
        sh("cd " + quote(dir.string()) + " && openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes"
           " -keyout " + name + ".key -out " + name + ".pem -days 2 -subj '/CN=" + name + " Test CA' 2>&1");
    }
    // The host goes into the subjectAltName, which is what the client checks. The CA's files have
    // to exist already, since the second openssl command signs with them.
    void makeLeaf(const std::string& name, const std::string& ca, const std::string& host)
    {
        writeFile(dir / (name + ".ext"), "subjectAltName=DNS:" + host + "\nbasicConstraints=CA:FALSE\n");
        sh("cd " + quote(dir.string()) + " && openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes"
           " -keyout " + name + ".key -out " + name + ".csr -subj '/CN=" + host + "' 2>&1 && openssl x509 -req -in " +
           name + ".csr -CA " + ca + ".pem -CAkey " + ca + ".key -CAcreateserial -days 2 -extfile " + name +
           ".ext -out " + name + ".pem 2>&1");
    }
    // The CAs come first because the leaves are signed with them. "othername" has the trusted CA
    // but a foreign name, and "othercalocal" the right name but the other CA, so each fails
    // verification for one reason.
    Certificates()
    {
        makeCa("ca");
        makeCa("otherca");
        makeLeaf("localhost", "ca", "localhost");
        makeLeaf("othername", "ca", "otherhost.test");
        makeLeaf("othercalocal", "otherca", "localhost");
    }
};

// One Python login service; every request it answers is a JSON line of its log.
class LoginServer
{
public:
    // An empty leaf means plain HTTP. The log is named after the leaf, so services that share the
    // certificate directory do not mix their requests.
    LoginServer(const Certificates& certs, const std::string& leaf)
        : m_log(certs.dir / ("requests-" + (leaf.empty() ? std::string("plain") : leaf) + ".log"))
    {
        std::vector<std::string> argv = {"python3", dvtest::sourceDir() + "/tests/net/loginserver.py", "--auth-key",
                                         AuthKeyHex, "--auth-tag", AuthTagHex, "--log", m_log.string()};
        if (!leaf.empty())
            argv.insert(argv.end(), {"--cert", certs.path(leaf + ".pem"), "--key", certs.path(leaf + ".key")});
        m_process = std::make_unique<Process>(argv);
        // The first output line is awaited before the port is read from it: five characters are
        // skipped and stoi stops at the line break.
        if (!m_process->waitForOutput("\n", 10s))
            throw std::runtime_error("login server did not start: " + m_process->err());
        m_port = static_cast<uint16_t>(std::stoi(m_process->out().substr(5)));
    }
    uint16_t port() const { return m_port; }
    // Reads the whole log anew on each call, so callers can compare sizes before and after a
    // login. No log file yet means that no request was answered, not an error.
    std::vector<nlohmann::json> requests() const
    {
        std::vector<nlohmann::json> lines;
        if (!std::filesystem::exists(m_log))
            return lines;
        std::istringstream in(readFile(m_log));
        for (std::string line; std::getline(in, line);)
            lines.push_back(nlohmann::json::parse(line));
        return lines;
    }

private:
    std::filesystem::path m_log;
    std::unique_ptr<Process> m_process;
    uint16_t m_port = 0;
};

// One record holds either kind of result; kind says how a, b and c are to be read, and code is 0
// for a success.
struct Call
{
    std::string kind; // "success" or "failed"
    int id = 0;
    std::string a, b, c; // success: session, worlds, characters; failed: text
    int code = 0;
};

// Stands in for the game's scripts and only notes what it was called with. Both functions fill
// every field, because a missing one would read back as "nil" and its code could not be turned
// into a number.
constexpr std::string_view EnterGameScript = R"(
calls = {}
EnterGame = {}
function EnterGame.loginSuccess(id, session, worlds, characters)
  calls[#calls + 1] = {kind = "success", id = id, a = session, b = worlds, c = characters, code = 0}
end
function EnterGame.loginFailed(id, text, code)
  calls[#calls + 1] = {kind = "failed", id = id, a = text, b = "", c = "", code = code}
end
)";

// The certificates and the two main services are shared by the suite, while the work directory
// with the CA bundle is new for each test. Since the services' logs grow over the whole suite, a
// test counts requests from the sizes noted in SetUp.
class LoginHttpTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_certs = new Certificates;
        s_https = new LoginServer(*s_certs, "localhost");
        s_http = new LoginServer(*s_certs, "");
    }
    static void TearDownTestSuite()
    {
        // The services go before the certificates, as their key files and logs live in that
        // directory.
        delete s_http;
        delete s_https;
        delete s_certs;
    }

    void SetUp() override
    {
        std::filesystem::copy_file(s_certs->path("ca.pem"), m_work / "cacert.pem");
        setAuthSettings(testAuth());
        g_lua.runBuffer(EnterGameScript, "entergame"); // the program's environment set up the engine
        // Whatever the logs hold by now belongs to earlier tests; newHttpsRequests() and
        // newHttpRequests() skip that many entries.
        m_httpsSeen = s_https->requests().size();
        m_httpSeen = s_http->requests().size();
    }
    void TearDown() override
    {
        // Results still queued are delivered while EnterGame exists; after the next line a late
        // call would find no function.
        g_dispatcher.poll();
        g_lua.runBuffer("EnterGame = nil calls = nil callCount = nil field = nil", "cleanup");
        // m_level was taken when the fixture was built, before the test body could change the
        // level.
        g_logger.setLevel(m_level);
    }

    static int callCount()
    {
        // The length is first stored in a global, since getGlobal can fetch only a named value.
        g_lua.runBuffer("callCount = #calls", "count");
        g_lua.getGlobal("callCount");
        return g_lua.popInteger();
    }
    static std::string field(int index, const char* name)
    {
        // tostring makes every field a string, numbers too, so one function reads them all; call()
        // turns id and code back into numbers. Indexes start at 1, as in Lua.
        g_lua.runBuffer("field = tostring(calls[" + std::to_string(index) + "]." + name + ")", "field");
        g_lua.getGlobal("field");
        return g_lua.popString();
    }
    static Call call(int index)
    {
        return {field(index, "kind"), std::stoi(field(index, "id")), field(index, "a"), field(index, "b"),
                field(index, "c"), std::stoi(field(index, "code"))};
    }
    // Waits for `count` calls of EnterGame, then a little longer so a second
    // call would show.
    static std::vector<Call> waitCalls(int count = 1)
    {
        // The calls arrive through the dispatcher, so the condition has to poll it; a plain sleep
        // would wait in vain. After 30 s it gives up and returns what there is, which the callers'
        // size checks then report.
        waitUntil([&] { g_dispatcher.poll(); return callCount() >= count; }, 30s);
        std::this_thread::sleep_for(100ms);
        g_dispatcher.poll();
        std::vector<Call> calls;
        for (int i = 1; i <= callCount(); ++i)
            calls.push_back(call(i));
        return calls;
    }
    std::vector<nlohmann::json> newHttpsRequests() const
    {
        auto all = s_https->requests();
        // Copies only the entries past the number seen in SetUp: with 4 seen and 6 in the log, the
        // last two are returned.
        return {all.begin() + static_cast<std::ptrdiff_t>(m_httpsSeen), all.end()};
    }
    std::vector<nlohmann::json> newHttpRequests() const
    {
        auto all = s_http->requests();
        return {all.begin() + static_cast<std::ptrdiff_t>(m_httpSeen), all.end()};
    }

    static Certificates* s_certs;
    static LoginServer* s_https;
    static LoginServer* s_http;
    // m_cwd takes its path from m_work, so the directory has to be declared first. The client
    // finds cacert.pem through the working directory.
    TempDir m_work{"login"};
    WorkDir m_cwd{m_work.path()};
    Fw::LogLevel m_level = g_logger.getLevel();
    size_t m_httpsSeen = 0;
    size_t m_httpSeen = 0;
};

Certificates* LoginHttpTest::s_certs = nullptr;
LoginServer* LoginHttpTest::s_https = nullptr;
LoginServer* LoginHttpTest::s_http = nullptr;

struct ReplyCase
{
    const char* path;
    const char* kind;
    const char* text; // failed: the text; success: the session
    int code;
};

// Walks through the kinds of answer a service can give. A code in the reply wins over the HTTP
// status, so /401 fails with 3; without a usable code the status is passed on, as /404 does with
// 404.
TEST_F(LoginHttpTest, RepliesGiveOneCallWithTextAndCode)
{
    const ReplyCase cases[] = {
        {"/ok", "success", R"("s3ss10n-\"quoted\"-token")", 0},
        {"/code5", "failed", "Authenticator token required.", 5},
        {"/notjson", "failed", "Invalid response received from server (expected JSON).", 200},
        {"/401", "failed", "HTTP 401 - Unauthorized Here", 3},
        {"/404", "failed", "HTTP 404", 404},
        {"/nopd", "failed", "Missing session or playdata.", 200},
        {"/pdarray", "failed", "Missing characters or worlds.", 200},
        // An error code that is not an int keeps the status as the code.
        {"/code2p32", "failed", "Invalid response received from server (expected JSON).", 200},
        {"/float401", "failed", "HTTP 401 - Unauthorized", 401},
        {"/minus2p32", "failed", "HTTP 403 - Forbidden", 403},
    };
    int id = 100;
    for (const ReplyCase& c : cases) {
        SCOPED_TRACE(c.path);
        // Cleared for each case, so that a call left from the case before cannot be taken for this
        // one's.
        g_lua.runBuffer("calls = {}", "reset");
        auto login = LoginHttp::create();
        login->httpLogin("localhost", c.path, s_https->port(), "player@example.org", "secret", ++id, false, "");
        const auto calls = waitCalls();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].kind, c.kind);
        EXPECT_EQ(calls[0].id, id);
        EXPECT_EQ(calls[0].a, c.text);
        if (std::string_view(c.kind) == "success") {
            // The lists reach the scripts as JSON text, so an empty list is the two characters
            // "[]".
            EXPECT_EQ(calls[0].b, "[]");
            EXPECT_EQ(calls[0].c, "[]");
            EXPECT_EQ(login->getSession(), c.text);
        } else {
            EXPECT_EQ(calls[0].code, c.code);
        }
    }
    // As many requests as cases: no reply, not even a failed one, was asked for twice or tried
    // again over plain HTTP.
    EXPECT_EQ(newHttpsRequests().size(), std::size(cases));
    EXPECT_TRUE(newHttpRequests().empty());
}

// The text as the login shows it: whole characters up to `limit` bytes with
// the mark "..." in them, or the whole text when it fits.
std::string cutModel(const std::string& text, size_t limit)
{
    if (text.size() <= limit)
        return text;
    size_t end = 0;
    for (;;) {
        const unsigned char lead = static_cast<unsigned char>(text[end]);
        // The first byte of a UTF-8 character tells its length: below 0x80 one byte, below 0xE0
        // two, below 0xF0 three, otherwise four.
        const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        // With a limit of 10, seven bytes are left for text. For characters of 1, 2, 3 and 4 bytes
        // the end moves to 1, 3 and 6; the fourth would reach 10, so the result is 6 bytes and the
        // mark, 9 in all.
        if (end + length > limit - 3)
            break;
        end += length;
    }
    return text.substr(0, end) + "...";
}

// The separator goes between pieces but not before the first: "Denied" three times with a space
// gives "Denied Denied Denied". Zero times gives an empty text.
std::string repeated(const std::string& piece, int times, const std::string& between = "")
{
    std::string text;
    for (int i = 0; i < times; ++i)
        text += (i ? between : "") + piece;
    return text;
}

// A service's long text is cut between characters where it enters, for the
// call, errorMessage and the log alike.
TEST_F(LoginHttpTest, LongTextsAreCutBetweenCharacters)
{
    const size_t Default = LoginHttp::Limits{}.maxTextBytes;
    // The piece has characters of one, two, three and four bytes, 10 bytes in all, so the text is
    // 250,000 bytes long and a cut at a fixed byte could easily land inside a character.
    const std::string refusal = repeated("a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", 25000);
    const std::string reason = "HTTP 401 - " + repeated("Denied", 1000, " ");
    // The last two cases sit on the edge: the text has 28 bytes, so a limit of 28 keeps it whole,
    // while 27 leaves 24 bytes and the mark.
    const struct
    {
        const char* path;
        size_t limit;
        std::string whole;
        int code;
    } cases[] = {
        {"/longrefusal", Default, refusal, 3},
        {"/longreason", Default, reason, 3},
        {"/401", 28, "HTTP 401 - Unauthorized Here", 3}, // just fits
        {"/401", 27, "HTTP 401 - Unauthorized Here", 3},
    };
    int id = 300;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + std::to_string(c.limit));
        LoginHttp::Limits limits;
        limits.maxTextBytes = c.limit;
        LoginHttp::setLimits(limits);
        LogLines log;
        g_lua.runBuffer("calls = {}", "reset");
        auto login = LoginHttp::create();
        login->httpLogin("localhost", c.path, s_https->port(), "player@example.org", "secret", ++id, false, "");
        const auto calls = waitCalls();
        // The limits are shared by all logins, so they are reset before the first ASSERT, which
        // could leave the test early. The wait has to come before the reset, since the cut is made
        // when the reply arrives.
        LoginHttp::setLimits({});
        ASSERT_EQ(calls.size(), 1u);
        const std::string expected = cutModel(c.whole, c.limit);
        EXPECT_LE(expected.size(), c.limit);
        EXPECT_EQ(calls[0].kind, "failed");
        EXPECT_EQ(calls[0].a, expected);
        EXPECT_EQ(calls[0].code, c.code);
        EXPECT_EQ(login->getErrorMessage(), expected);
        std::istringstream lines(log.text());
        for (std::string line; std::getline(lines, line);)
            EXPECT_LE(line.size(), Default + 100) << line.substr(0, 100);
    }
}

// Only an integer "errorCode" that fits an int is read; any other number is a
// member of the wrong type, and any code but 0 fails the login.
TEST(LoginReply, ErrorCodeMustBeAnIntThatFits)
{
    const std::string valid = R"("session":"s","playdata":{"characters":[1],"worlds":[2]})";
    const std::string invalid = "Invalid response received from server (expected JSON).";
    const std::string required = "Authenticator token required.";
    // The refused numbers include those that a careless conversion would turn into 0, a success:
    // 4294967296 is 2^32 and leaves 0 in 32 bits, and 0.5 loses its fraction. 2147483647 and
    // -2147483648 are the last values that fit an int; one step further is refused.
    const struct
    {
        std::string code;
        bool accepted;
        std::string message;
    } cases[] = {
        {"0", true, ""},
        {"-0", true, ""},
        {"1e10", false, invalid},
        {"4294967296", false, invalid},
        {"-4294967296", false, invalid},
        {"0.5", false, invalid},
        {"0.0", false, invalid},
        {"1.0", false, invalid},
        {"2147483648", false, invalid},
        {"-2147483649", false, invalid},
        {"18446744073709551615", false, invalid},
        {"18446744073709551616", false, invalid},
        {"true", false, invalid},
        {"\"0\"", false, invalid},
        {"null", false, invalid},
        {"2147483647", false, required},
        {"-2147483648", false, required},
        {"1", false, required},
        {"-1", false, required},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        auto login = LoginHttp::create();
        EXPECT_EQ(login->parseLoginReply(R"({"errorCode":)" + c.code + "," + valid + "}"), c.accepted);
        EXPECT_EQ(login->getErrorMessage(), c.message);
        // The session is kept as JSON text, quotes included, and a refused reply must leave it
        // empty.
        EXPECT_EQ(login->getSession(), c.accepted ? R"("s")" : "");
        EXPECT_EQ(login->getCharacters(), c.accepted ? "[1]" : "");
    }
}

// The texts of a character list reach the scripts cut as a refusal is: the
// names of characters and worlds, and any other text in the two lists, at
// any depth; numbers, short texts and the session stay whole.
TEST(LoginReply, ListTextsAreCutBetweenCharacters)
{
    const size_t limit = LoginHttp::Limits{}.maxTextBytes;
    const std::string name = repeated("a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", 1000); // 4,000 characters
    // One text of exactly the limit, which has to stay whole; with one more character, below, it
    // has to be cut.
    const std::string fits(limit, 'f');
    // Three times the limit, yet it has to come back complete: a shortened session would no longer
    // be the one the service gave out.
    const std::string session(3 * limit, 's');
    const nlohmann::json characters = nlohmann::json::array(
        {{{"name", name}, {"worldid", 0}, {"level", 8}, {"vocation", "Knight"}},
         {{"name", fits}, {"worldid", 1}, {"extra", {{"deep", {name, 12, fits + "x"}}}}},
         {{"name", "Bren"}, {"worldid", 1}}});
    const nlohmann::json worlds = nlohmann::json::array(
        {{{"id", 0}, {"name", name}, {"externaladdress", "127.0.0.1"}, {"externalport", 7172}},
         {{"id", 1}, {"name", "Sample"}, {"externaladdress", name}, {"externalport", 7173}}});
    // The expected lists are copies in which only the overlong texts are replaced, so any other
    // change to the lists shows in the comparison.
    nlohmann::json cutCharacters = characters, cutWorlds = worlds;
    cutCharacters[0]["name"] = cutModel(name, limit);
    cutCharacters[1]["extra"]["deep"][0] = cutModel(name, limit);
    cutCharacters[1]["extra"]["deep"][2] = cutModel(fits + "x", limit);
    cutWorlds[0]["name"] = cutModel(name, limit);
    cutWorlds[1]["externaladdress"] = cutModel(name, limit);

    auto login = LoginHttp::create();
    const nlohmann::json reply = {
        {"errorCode", 0}, {"session", session}, {"playdata", {{"characters", characters}, {"worlds", worlds}}}};
    ASSERT_TRUE(login->parseLoginReply(reply.dump())) << login->getErrorMessage();
    // Comparing dumps works because nlohmann's default objects keep their keys sorted: equal
    // content gives equal text.
    EXPECT_EQ(login->getCharacters(), cutCharacters.dump());
    EXPECT_EQ(login->getWorlds(), cutWorlds.dump());
    EXPECT_EQ(login->getSession(), nlohmann::json(session).dump());
    EXPECT_EQ(nlohmann::json::parse(login->getCharacters())[1]["name"], fits);
    EXPECT_LE(nlohmann::json::parse(login->getCharacters())[0]["name"].get<std::string>().size(), limit);
}

// The lists are bounded in number as their texts are in bytes: the entries
// past the bound are left out, the first ones kept in order, with one line.
TEST(LoginReply, ListsPastTheirBoundKeepTheirFirstEntries)
{
    const size_t limit = LoginHttp::Limits{}.maxListEntries;
    struct Case
    {
        size_t characters, worlds;
    };
    // Covers empty lists, a list exactly at the bound, one entry past it, and both far past it.
    // The two lists differ in length in the middle cases, so a bound applied to the wrong list
    // would be noticed.
    for (const Case& c : {Case{0, 0}, Case{limit, 1}, Case{limit + 1, limit}, Case{20000, 20000}}) {
        SCOPED_TRACE(std::to_string(c.characters) + " characters, " + std::to_string(c.worlds) + " worlds");
        nlohmann::json characters = nlohmann::json::array(), worlds = nlohmann::json::array();
        for (size_t i = 0; i < c.characters; ++i)
            characters.push_back({{"name", "c" + std::to_string(i)}, {"worldid", 0}});
        for (size_t i = 0; i < c.worlds; ++i)
            worlds.push_back({{"id", i}, {"name", "w" + std::to_string(i)}});
        const nlohmann::json reply = {
            {"errorCode", 0}, {"session", "s"}, {"playdata", {{"characters", characters}, {"worlds", worlds}}}};
        auto login = LoginHttp::create();
        LogLines log;
        ASSERT_TRUE(login->parseLoginReply(reply.dump())) << login->getErrorMessage();
        const nlohmann::json kept = nlohmann::json::parse(login->getCharacters());
        const nlohmann::json keptWorlds = nlohmann::json::parse(login->getWorlds());
        ASSERT_EQ(kept.size(), std::min(c.characters, limit));
        ASSERT_EQ(keptWorlds.size(), std::min(c.worlds, limit));
        // Entry by entry, this shows that the first ones were kept and in their order; the size
        // alone would also fit a list cut at the front.
        for (size_t i = 0; i < kept.size(); ++i)
            ASSERT_EQ(kept[i], characters[i]);
        for (size_t i = 0; i < keptWorlds.size(); ++i)
            ASSERT_EQ(keptWorlds[i], worlds[i]);
        // One line for each list that was cut, not for each entry dropped: limit + 1 characters
        // with limit worlds give 1, and a list exactly at the bound gives none.
        EXPECT_EQ(log.count("only the first " + std::to_string(limit) + " are kept"),
                  int(c.characters > limit) + int(c.worlds > limit));
    }
}

TEST_F(LoginHttpTest, RequestDocumentOverHttpsAndHttp)
{
    struct Case
    {
        bool useHttp;
        std::string token;
        bool token_sent;
        bool authenticator_sent;
    };
    // A token goes out as "token" either way, but "authenticatorToken" is added over HTTPS only.
    // Without a token neither member may appear, not even empty.
    const Case cases[] = {{false, "", false, false}, {false, "123456", true, true},
                          {true, "", false, false}, {true, "123456", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.useHttp ? "http" : "https") + " token '" + c.token + "'");
        g_lua.runBuffer("calls = {}", "reset");
        const size_t https = s_https->requests().size(), http = s_http->requests().size();
        auto login = LoginHttp::create();
        // The accented letter, the quote and the line break have to survive JSON escaping; the
        // service logs the body as it parsed it.
        login->httpLogin(c.useHttp ? "127.0.0.1" : "localhost", "/ok", c.useHttp ? s_http->port() : s_https->port(),
                         "p\u00e9ter@example.org", "pa\"ss\nword", 7, c.useHttp, c.token);
        ASSERT_EQ(waitCalls().size(), 1u);
        const auto all = c.useHttp ? s_http->requests() : s_https->requests();
        ASSERT_EQ(all.size(), (c.useHttp ? http : https) + 1);
        const nlohmann::json& request = all.back();
        // Checked before the body is read, since a request logged with an error may have none.
        ASSERT_FALSE(request.contains("error")) << request.dump();
        const nlohmann::json& body = request["body"];
        EXPECT_EQ(body["email"], "p\u00e9ter@example.org");
        EXPECT_EQ(body["password"], "pa\"ss\nword");
        EXPECT_EQ(body["stayloggedin"], true);
        EXPECT_EQ(body["type"], "login");
        EXPECT_EQ(body.contains("token"), c.token_sent);
        EXPECT_EQ(body.contains("authenticatorToken"), c.authenticator_sent);
        if (c.token_sent) {
            EXPECT_EQ(body["token"], c.token);
        }
        if (c.authenticator_sent) {
            EXPECT_EQ(body["authenticatorToken"], c.token);
        }
        // Both values are in the service's log line: the code the client sent and the one the
        // service expected for this request.
        EXPECT_EQ(body["dornavelAuth"], request["expectedAuth"]);
        EXPECT_EQ(request["headers"]["user-agent"], "Mozilla/5.0");
        EXPECT_EQ(request["headers"]["content-type"], "application/json");
        // The count of the service that was not addressed stays as it was, so the login went over
        // the chosen protocol only.
        EXPECT_EQ(c.useHttp ? s_https->requests().size() : s_http->requests().size(), c.useHttp ? https : http);
    }
}

class SServer
{
public:
    // Uses the trusted localhost leaf, so nothing but the protocol version can be refused.
    // s_server prints ACCEPT when it is ready for connections; before that a login would fail for
    // the wrong reason.
    SServer(const Certificates& certs, uint16_t port)
        : m_process({"openssl", "s_server", "-tls1_1", "-cipher", "DEFAULT:@SECLEVEL=0", "-cert",
                     certs.path("localhost.pem"), "-key", certs.path("localhost.key"), "-accept",
                     std::to_string(port), "-www"})
    {
        if (!m_process.waitForOutput("ACCEPT", 10s))
            throw std::runtime_error("s_server did not start: " + m_process.err());
    }

private:
    Process m_process;
};

TEST_F(LoginHttpTest, NoAnswerCasesFailWithoutRetry)
{
    LoginServer otherCa(*s_certs, "othercalocal");
    LoginServer otherName(*s_certs, "othername");
    // The port is picked here because it is also needed in the table of cases below.
    const uint16_t tls11Port = freePort();
    SServer tls11(*s_certs, tls11Port);
    struct Case
    {
        const char* name;
        uint16_t port;
        bool removeBundle;
        const char* libraryError;
    };
    // The third part is what the log has to contain. The user sees one text for all of these, so
    // the log alone tells which check refused the connection.
    const Case cases[] = {
        {"no listener", freePort(), false, "HTTPS error: Failed to connect to localhost port"},
        {"another CA", otherCa.port(), false, "HTTPS error: SSL certificate problem: unable to get local issuer"},
        {"another name", otherName.port(), false, "HTTPS error: SSL: no alternative certificate subject name matches"},
        {"bundle missing", s_https->port(), true, "HTTPS error: SSL certificate problem: unable to get local issuer"},
        {"TLS 1.1 only", tls11Port, false, "alert protocol version"},
    };
    int id = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_lua.runBuffer("calls = {}", "reset");
        // The relative path is inside m_work, the current directory. The bundle is not put back
        // for the TLS 1.1 case after it, which does not matter there: the version is refused
        // before any certificate is checked.
        if (c.removeBundle)
            std::filesystem::remove("cacert.pem");
        LogLines log;
        auto login = LoginHttp::create();
        login->httpLogin("localhost", "/ok", c.port, "a@b.c", "pw", ++id, false, "tok");
        const auto calls = waitCalls();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].kind, "failed");
        EXPECT_EQ(calls[0].id, id);
        EXPECT_EQ(calls[0].a, HttpsFailure);
        EXPECT_EQ(calls[0].code, -1);
        EXPECT_EQ(log.count(c.libraryError), 1) << log.text();
        // "HTTPS error" does not contain "HTTP error", so this count would catch a second attempt
        // over plain HTTP.
        EXPECT_EQ(log.count("HTTP error"), 0);
    }
    // The services log the requests they answer, so empty logs show that the handshake failed
    // before the account and password were sent.
    EXPECT_TRUE(otherCa.requests().empty());
    EXPECT_TRUE(otherName.requests().empty());
    EXPECT_TRUE(newHttpsRequests().empty());
    EXPECT_TRUE(newHttpRequests().empty());
}

TEST(LoopbackHost, OnlyLoopbackTexts)
{
    const std::pair<const char*, bool> cases[] = {
        {"localhost", true},      {"LocalHost", true},         {"127.0.0.1", true},        {"127.255.255.254", true},
        {"::1", true},            {"[::1]", true},             {"128.0.0.1", false},       {"126.255.255.255", false},
        {"127.1", false},         {"0x7f.0.0.1", false},       {"::ffff:127.0.0.1", false}, {"localhost.", false},
        {"localhost.example.org", false}, {"mylocalhost", false}, {"", false},             {"0.0.0.0", false},
        {"127.0.0.1 ", false},    {"::2", false},              {"example.org", false},
    };
    for (const auto& [host, loopback] : cases)
        EXPECT_EQ(isLoopbackHost(host), loopback) << "'" << host << "'";
}

TEST_F(LoginHttpTest, PlainHttpToAnotherHostIsRefusedBeforeAnyConnection)
{
    // "127.1" and "::ffff:127.0.0.1" both reach this listener when looked up.
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 4), 0);
    socklen_t length = sizeof address;
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    const uint16_t port = ntohs(address.sin_port);

    LogLines log;
    auto login = LoginHttp::create();
    login->httpLogin("127.1", "/ok", port, "a@b.c", "pw", 1, true, "");
    login->httpLogin("::ffff:127.0.0.1", "/ok", port, "a@b.c", "pw", 2, true, "");
    // The calls array is not cleared between the two logins, so their results are waited for
    // together and have to come in the order of the requests.
    const auto calls = waitCalls(2);
    ASSERT_EQ(calls.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(calls[i].kind, "failed");
        EXPECT_EQ(calls[i].id, i + 1);
        EXPECT_EQ(calls[i].a, "Plain HTTP login is only allowed to a loopback address.");
        EXPECT_EQ(calls[i].code, -1);
    }
    EXPECT_EQ(log.count("Refused plain HTTP login"), 2);
    pollfd pending{listener, POLLIN, 0};
    // A listening socket becomes readable when a connection is pending, so 0 after 200 ms means
    // that nobody connected.
    EXPECT_EQ(poll(&pending, 1, 200), 0) << "a connection was attempted";
    close(listener);
}

TEST_F(LoginHttpTest, SecondRequestRunsAfterTheFirstResultAndKeepsEarlierResults)
{
    auto login = LoginHttp::create();
    login->httpLogin("localhost", "/ok", s_https->port(), "a@b.c", "pw", 1, false, "");
    // Queued on the same object while the first login may still be running; the results have to
    // come back one after the other with their own ids.
    login->httpLogin("localhost", "/code5", s_https->port(), "a@b.c", "pw", 2, false, "");
    login.reset(); // the pending requests keep the object alive
    const auto calls = waitCalls(2);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].kind, "success");
    EXPECT_EQ(calls[0].id, 1);
    EXPECT_EQ(calls[0].a, R"("s3ss10n-\"quoted\"-token")");
    EXPECT_EQ(calls[1].kind, "failed");
    EXPECT_EQ(calls[1].id, 2);
    EXPECT_EQ(calls[1].code, 5);
}

TEST_F(LoginHttpTest, FailedRequestLeavesEarlierResults)
{
    auto login = LoginHttp::create();
    login->httpLogin("localhost", "/ok", s_https->port(), "a@b.c", "pw", 1, false, "");
    waitCalls(1);
    // This reply is refused for its lists. The getters below still have to give the first login's
    // values, so a reply may be stored only after it has passed every check.
    login->httpLogin("localhost", "/pdarray", s_https->port(), "a@b.c", "pw", 2, false, "");
    // The first call is still in the array, so two are expected here although only one more
    // arrives.
    ASSERT_EQ(waitCalls(2).size(), 2u);
    EXPECT_EQ(login->getSession(), R"("s3ss10n-\"quoted\"-token")");
    EXPECT_EQ(login->getWorlds(), "[]");
    EXPECT_EQ(login->getCharacters(), "[]");
    EXPECT_EQ(login->getErrorMessage(), "Missing characters or worlds.");
}

TEST_F(LoginHttpTest, TextThatIsNotUtf8StillEndsInOneCall)
{
    LogLines log;
    auto login = LoginHttp::create();
    // The literal is split because a hex escape takes every hex digit that follows: "\xffemail"
    // would be read as \xffe. The byte 0xff occurs nowhere in UTF-8, and nlohmann's dump throws on
    // it by default, so the request document cannot be written.
    login->httpLogin("localhost", "/ok", s_https->port(), "bad\xff" "email", "pw", 9, false, "");
    const auto calls = waitCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].kind, "failed");
    EXPECT_EQ(calls[0].id, 9);
    EXPECT_EQ(calls[0].a, "Failed to connect to login server.");
    EXPECT_EQ(calls[0].code, -1);
    EXPECT_EQ(log.count("Login request failed"), 1);
    // The failure comes while the request is being built, so nothing reached the service.
    EXPECT_TRUE(newHttpsRequests().empty());
}

TEST_F(LoginHttpTest, DebugDumpMasksSecretsInRequestAndReply)
{
    g_logger.setLevel(Fw::LogDebug);
    std::mutex mutex;
    std::vector<std::string> lines;
    setHttpDumpSink([&](std::string_view line) {
        // The lock keeps the list whole if the sink is called from a thread other than this one.
        std::lock_guard lock(mutex);
        lines.emplace_back(line);
    });
    auto login = LoginHttp::create();
    login->httpLogin("localhost", "/ok", s_https->port(), "shown@example.org", "hidden-password", 1, false,
                     "hidden-token");
    ASSERT_EQ(waitCalls().size(), 1u);
    // The sink refers to local variables, so it is taken out before the test reads them and before
    // they go out of scope.
    setHttpDumpSink({});
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    // An ASSERT, because the fixed positions below need that many lines.
    ASSERT_GE(lines.size(), 14u) << text;
    EXPECT_EQ(lines.front(), "======= HTTP LOG =======");
    EXPECT_EQ(lines[1], "-- REQUEST --");
    EXPECT_EQ(lines[2], "POST");
    EXPECT_EQ(lines[3], "/ok");
    EXPECT_EQ(lines.back(), "=========");
    // The address stays readable, which shows that the dump masks chosen members and not the whole
    // body.
    EXPECT_NE(text.find("\"email\":\"shown@example.org\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"password\":\"***\""), std::string::npos);
    EXPECT_NE(text.find("\"authenticatorToken\":\"***\""), std::string::npos);
    EXPECT_NE(text.find("\"dornavelAuth\":\"***\""), std::string::npos);
    EXPECT_NE(text.find("\"session\":\"***\""), std::string::npos);
    EXPECT_NE(text.find("User-Agent\tMozilla/5.0"), std::string::npos);
    // The session has escaped quotes inside. Looking for "quoted" too shows that the mask covers
    // the whole value and does not end at the first inner quote.
    for (const char* secret : {"hidden-password", "hidden-token", "s3ss10n", "quoted"})
        EXPECT_EQ(text.find(secret), std::string::npos) << secret;
}

TEST_F(LoginHttpTest, NoDumpWithoutDebug)
{
    g_logger.setLevel(Fw::LogInfo);
    // Atomic because the sink may count on another thread while this one waits for the login.
    std::atomic<int> lines{0};
    setHttpDumpSink([&](std::string_view) { ++lines; });
    auto login = LoginHttp::create();
    login->httpLogin("localhost", "/ok", s_https->port(), "a@b.c", "pw", 1, false, "");
    ASSERT_EQ(waitCalls().size(), 1u);
    setHttpDumpSink({});
    EXPECT_EQ(lines, 0);
}

// The logger drops debug lines: without a sink of its own the dump, which
// parses and writes out a whole answer again, is not made at all.
TEST(HttpDump, MadeOnlyForASinkAtDebugLevel)
{
    // All four combinations: only the debug level together with a sink lets the dump be made.
    const struct
    {
        Fw::LogLevel level;
        bool sink;
        bool admitted;
    } cases[] = {
        {Fw::LogDebug, false, false},
        {Fw::LogDebug, true, true},
        {Fw::LogInfo, true, false},
        {Fw::LogInfo, false, false},
    };
    const Fw::LogLevel was = g_logger.getLevel();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << int(c.level) << (c.sink ? " with" : " without") << " a sink");
        g_logger.setLevel(c.level);
        if (c.sink)
            setHttpDumpSink([](std::string_view) {});
        EXPECT_EQ(httpDumpAdmitted(), c.admitted);
        // Removed after every case, or the next case without a sink would still find this one's.
        setHttpDumpSink({});
    }
    g_logger.setLevel(was);
}

TEST(HttpDump, RedactionTable)
{
    struct Case
    {
        RedactRules rules;
        std::string body;
        std::string shown;
    };
    // The two lengths lie on either side of the cut for a body that is not JSON: 2048 bytes are
    // shown whole, while 3000 are shown as the first 2048 and "...".
    const std::string longText(3000, 'x');
    const std::string limitText(2048, 'y');
    // A name is matched by a part of it and without regard to case, as "MyPassWord" shows, at any
    // depth, and the whole value is replaced even when it is an object. The rules differ by
    // direction: a reply's "password" is kept. The shown keys are sorted because the body is
    // parsed and written out again.
    const Case cases[] = {
        {RedactRules::Request, "", ""},
        {RedactRules::Request,
         R"({"email":"e","password":"p","token":"t","authenticatorToken":"a","dornavelAuth":"d","stayloggedin":true,"type":"login"})",
         R"({"authenticatorToken":"***","dornavelAuth":"***","email":"e","password":"***","stayloggedin":true,"token":"***","type":"login"})"},
        {RedactRules::Request, R"({"list":[{"SessionKey":12,"MyPassWord":{"x":1}},"plain"]})",
         R"({"list":[{"MyPassWord":"***","SessionKey":"***"},"plain"]})"},
        {RedactRules::Response, R"({"session":"0123456789abcdef","cookieJar":[1],"x":{"accessToken":"ab"},"password":"kept"})",
         R"({"cookieJar":"***","password":"kept","session":"***","x":{"accessToken":"***"}})"},
        {RedactRules::Request, "not json", "[unparsed-body] not json"},
        {RedactRules::Response, limitText, "[unparsed-body] " + limitText},
        {RedactRules::Response, longText, "[unparsed-body] " + longText.substr(0, 2048) + "..."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(redactBody(c.body, c.rules), c.shown) << c.body.substr(0, 80);

    // Header names are compared whole and without regard to case: "COOKIE" is hidden, but
    // "X-Auth-Tokens", one letter longer than a listed name, is shown.
    const std::pair<const char*, bool> headers[] = {
        {"Authorization", true}, {"proxy-authorization", true}, {"COOKIE", true},         {"Set-Cookie", true},
        {"X-Auth-Token", true},  {"User-Agent", false},         {"X-Auth-Tokens", false}, {"Content-Type", false}};
    for (const auto& [name, hidden] : headers)
        EXPECT_EQ(redactHeader(name, "value"), hidden ? "***" : "value") << name;
}

TEST(AuthCode, InputLayoutAndPythonHmac)
{
    setAuthSettings(testAuth());
    const auto input = buildAuthInput(0x01020304, 7, "ab", "cd");
    // The layout is the three tag bytes, the number with its lowest byte first (0x01020304 gives
    // 4, 3, 2, 1), one byte for the 7, the first text, a zero byte and the second text. The zero
    // keeps "ab" and "cd" apart from "abc" and "d".
    const std::vector<uint8_t> expected = {0xd7, 0xa1, 0xc3, 4, 3, 2, 1, 7, 'a', 'b', 0, 'c', 'd'};
    EXPECT_EQ(input, expected);
    // An empty first text still leaves its zero byte: 3 + 4 + 1 + 0 + 1 + 1 = 10.
    EXPECT_EQ(buildAuthInput(0, 0, "", "x").size(), 3u + 4 + 1 + 0 + 1 + 1);

    const auto code = computeAuthTrailer(0x01020304, 7, "ab", "cd");
    // Python computes the HMAC-SHA256 over the same 13 bytes, written out as hex by hand, so the
    // check does not depend on buildAuthInput. The space in the hex text is removed before it is
    // decoded.
    const std::string python = sh("python3 -c 'import hmac,hashlib;print(hmac.new(bytes.fromhex(\"" + AuthKeyHex +
                                  "\"), bytes.fromhex(\"d7a1c3040302010761620063 64\".replace(\" \",\"\")),"
                                  " hashlib.sha256).hexdigest())'");
    // Python's print ends with a line break, so one is added to the computed text.
    EXPECT_EQ(toHex(code.data(), code.size()) + "\n", python);
}

TEST(AuthCode, SettingsReadFromConfigIniAtFirstUse)
{
    TempDir dir{"authini"};
    writeFile(dir / "with/config.ini", "[graphics]\nmaxAtlasSize=4096\n[auth]\nkey=" + AuthKeyHex + "\ntag=" + AuthTagHex + "\n");
    writeFile(dir / "without/config.ini", "[graphics]\nmaxAtlasSize=4096\n");
    g_resources.init("test_net");
    for (const char* folder : {"with", "without"}) {
        SCOPED_TRACE(folder);
        const bool present = std::string_view(folder) == "with";
        ASSERT_TRUE(g_resources.addSearchPath((dir / folder).string()));
        LogLines log;
        // Drops what an earlier test or round set, so that the next use reads config.ini from the
        // search path again.
        reloadAuthSettings();
        const auto input = buildAuthInput(1, 2, "", "");
        computeAuthTrailer(0, 0, "", "a\nb");
        // The settings are used twice above, yet a missing section may be reported only once.
        EXPECT_EQ(log.count("section [auth]"), present ? 0 : 1);
        const std::vector<uint8_t> tag(input.begin(), input.begin() + 3);
        // Without an [auth] section the input still has its three tag bytes, all zero, so the
        // layout keeps its length.
        const std::vector<uint8_t> expected = present ? std::vector<uint8_t>{0xd7, 0xa1, 0xc3} : std::vector<uint8_t>(3, 0);
        EXPECT_EQ(tag, expected);
        EXPECT_EQ(authSettings().key == AuthSettings{}.key, !present);
        // Otherwise the second round would still find the first folder's config.ini.
        g_resources.removeSearchPath((dir / folder).string());
    }
    g_resources.terminate();
    // The settings are global, so the test values are put back for whatever runs next.
    setAuthSettings(testAuth());
}

TEST(AuthCode, SettingsTable)
{
    // Each refused text has one thing wrong: no tag, no key, a key two digits short, a tag with a
    // letter that is not hex, or the right lines under another section.
    const std::pair<std::string, bool> cases[] = {
        {"[auth]\nkey=" + AuthKeyHex + "\ntag=" + AuthTagHex + "\n", true},
        {"[auth]\nkey=" + AuthKeyHex + "\n", false},
        {"[auth]\ntag=" + AuthTagHex + "\n", false},
        {"[auth]\nkey=" + AuthKeyHex.substr(2) + "\ntag=" + AuthTagHex + "\n", false},
        {"[auth]\nkey=" + AuthKeyHex + "\ntag=d7a1cz\n", false},
        {"[other]\nkey=" + AuthKeyHex + "\ntag=" + AuthTagHex + "\n", false},
    };
    for (const auto& [text, valid] : cases) {
        AuthSettings settings;
        EXPECT_EQ(parseAuthSettings(text, settings), valid) << text;
        if (!valid)
            continue;
        EXPECT_EQ(toHex(settings.key.data(), settings.key.size()), AuthKeyHex);
        EXPECT_EQ(toHex(settings.tag.data(), settings.tag.size()), AuthTagHex);
    }
    // A text that is refused for its missing key must leave the key member at its default.
    AuthSettings partial;
    parseAuthSettings("[auth]\ntag=" + AuthTagHex + "\n", partial);
    EXPECT_EQ(partial.key, AuthSettings{}.key);
}

} // namespace
