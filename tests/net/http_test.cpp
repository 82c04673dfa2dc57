// The scripts' HTTP client against Debian's nginx on loopback (HTTPS under a
// CA made with openssl for the test, a stranger's CA, plain HTTP), openssl
// s_server speaking only TLS 1.1, and a peer that never answers; checksums
// against Python's zlib.
#include <gtest/gtest.h>

#include <thread>

#include "base/resources/resourcemanager.h"
#include "httpevents.h"
#include "httpworld.h"
#include "net/http.h"
#include "netfixture.h"
#include "support/support.h"

using namespace dvtest;
using namespace httptest;
using namespace std::chrono_literals;

namespace {

// The servers live for the whole suite, while each test gets its own work directory, event
// recorder and log capture. Member order matters: m_cwd is built from m_work.path(), so m_work
// must stay declared before it, and on destruction the working directory is left before the
// temporary directory goes away.
class HttpTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { s_world = new HttpWorld; }
    static void TearDownTestSuite()
    {
        delete s_world;
        s_world = nullptr;
    }
    // g_http is a global that outlives each test, so the limits and the read/write time-out switch
    // are put back here in case an earlier test changed them. The bundle is in place before init.
    void SetUp() override
    {
        s_world->installBundle(m_work.path());
        g_http.setLimits({});
        g_http.setEnableTimeOutOnReadWrite(false);
        g_http.init();
    }
    void TearDown() override
    {
        // This body runs before the members are destroyed, so the client is stopped while m_events
        // still holds the Lua handlers that it reports to.
        g_http.terminate();
        g_http.setLimits({});
    }

    // onGet (or onPost) of a request, waited for.
    HttpEvent completion(int id, const char* name = "onGet") { return m_events.one(id, name); }

    static HttpWorld* s_world;
    TempDir m_work{"http"};
    WorkDir m_cwd{m_work.path()};
    HttpEvents m_events;
    LogLines m_log;
};

HttpWorld* HttpTest::s_world = nullptr;

const std::string Hello = "hello from nginx\n";

std::string trimmed(std::string text);

std::string zlibCrc32(const std::filesystem::path& file)
{
    // %x prints lower-case digits without leading zeros, so a checksum of 0x00ab12cd reads
    // "ab12cd". The client's checksum is compared as text and has to take the same form.
    return trimmed(sh("/usr/bin/python3 -c 'import sys, zlib; print(\"%x\" % zlib.crc32(open(sys.argv[1], \"rb\").read()))' " +
              quote(file)));
}

// Strips line ends only, and only at the back: "ab12\r\n" becomes "ab12", while spaces and inner
// line breaks stay. An empty text is returned as it is.
std::string trimmed(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

TEST_F(HttpTest, GetAnswersBodyAndErrorText)
{
    struct Case
    {
        std::string url;
        std::string error;      // exact, or the start of it when prefix
        bool prefix;
        std::string body;       // expected body; "*" anything
    };
    // /hop/5 goes 5, 4, 3, 2, 1 and then to hello.txt, which is exactly five redirects; /hop/6
    // needs a sixth and is stopped. The two file cases check the protocol both after a redirect
    // and as the first URL.
    const Case cases[] = {
        {s_world->https("/files/hello.txt"), "", false, Hello},
        {s_world->http("/files/hello.txt"), "", false, Hello},
        {s_world->https("/hop/5"), "", false, Hello}, // five redirects are followed
        {s_world->https("/missing.txt"), "http_status::404", false, "*"},
        {s_world->https("/hop/6"), "Maximum (5) redirects followed", false, "*"},
        {s_world->https("/tofile"), "Protocol \"file\" not supported", true, "*"},
        {"file:///etc/hostname", "Protocol \"file\" not supported", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const int id = g_http.get(c.url, 5);
        ASSERT_GT(id, 0);
        const HttpEvent event = completion(id);
        // When the wait fails, the recorder returns an event that holds only the id, so the size
        // is asserted before args[1] to args[3] are read.
        ASSERT_EQ(event.args.size(), 4u);
        // The event carries the URL as it was requested, not the one a redirect led to: the /hop/5
        // case still reports /hop/5.
        EXPECT_EQ(event.args[1], c.url);
        if (c.prefix) {
            EXPECT_EQ(event.args[2].substr(0, c.error.size()), c.error) << event.args[2];
        } else {
            EXPECT_EQ(event.args[2], c.error);
        }
        if (c.body != "*") {
            EXPECT_EQ(event.args[3], c.body);
        }
    }
    // The 404 page arrives with its status.
    const int id = g_http.get(s_world->https("/missing.txt"), 5);
    EXPECT_NE(completion(id).args[3].find("404 Not Found"), std::string::npos);
    // A redirect to a file never reads it.
    const int file = g_http.get(s_world->https("/tofile"), 5);
    // The host name is trimmed because the file ends in a line break, which would otherwise be
    // part of the searched text and could hide a match.
    EXPECT_EQ(completion(file).args[3].find(trimmed(readFile("/etc/hostname"))), std::string::npos);
}

TEST_F(HttpTest, TlsVerifiesChainNameAndVersion)
{
    // The TLS 1.1 peer really answers TLS 1.1, so a refusal is ours.
    const auto probe = run("echo | openssl s_client -connect 127.0.0.1:" + std::to_string(s_world->tls11Port) +
                           " -tls1_1 -cipher 'DEFAULT:@SECLEVEL=0' 2>&1");
    ASSERT_TRUE(probe.ok()) << probe.out;
    struct Case
    {
        std::string url;
        std::string error; // a part of the library's text
    };
    // Each case breaks one thing only: the right name under a stranger's CA, the trusted CA but an
    // address that the certificate does not name, and a good certificate behind too old a
    // protocol.
    const Case cases[] = {
        {"https://localhost:" + std::to_string(s_world->otherCaPort) + "/files/hello.txt", "certificate"},
        {s_world->https("/files/hello.txt", "127.0.0.1"), "127.0.0.1"},
        {"https://localhost:" + std::to_string(s_world->tls11Port) + "/", "SSL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const HttpEvent event = completion(g_http.get(c.url, 5));
        EXPECT_NE(event.args[2].find(c.error), std::string::npos) << event.args[2];
        // The refusal comes during the handshake, before any HTTP answer, so there is no body to
        // hand over.
        EXPECT_EQ(event.args[3], "");
    }
    // The test CA is trusted only through the client's bundle.
    std::filesystem::remove(m_work / "cacert.pem");
    const HttpEvent without = completion(g_http.get(s_world->https("/files/hello.txt"), 5));
    EXPECT_NE(without.args[2].find("certificate"), std::string::npos) << without.args[2];
}

TEST_F(HttpTest, PostSendsBodyWithItsHeaders)
{
    g_http.addCustomHeader("X-Token", "t0k3n");
    g_http.addCustomHeader("content-type", "text/ignored"); // post sets its own
    struct Case
    {
        bool json;
        const char* type;
    };
    // The same body goes out in both forms, so only the content type may differ between the two
    // answers.
    for (const Case c : {Case{false, "application/x-www-form-urlencoded"}, Case{true, "application/json"}}) {
        const int id = g_http.post(s_world->http("/echo"), "{\"a\":1}", 5, c.json);
        const HttpEvent event = completion(id, "onPost");
        EXPECT_EQ(event.args[2], "");
        const std::string ua = "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
                               "Chrome/120.0.0.0 Safari/537.36";
        // The fields are those of nginx's /echo answer: method, user agent, X-Token, content type,
        // accept, connection and content length. The final 7 is the byte count of {"a":1}.
        EXPECT_EQ(event.args[3], "POST|" + ua + "|t0k3n|" + c.type + "|*/*|close|7");
    }
    // A custom header replaces the user agent whatever its case; custom
    // headers go with every request (the Accept is the library's own).
    g_http.addCustomHeader("user-agent", "Custom/1");
    // A GET has no body, so here the custom content-type does get through. The last two fields are
    // empty because nginx writes nothing for a connection or length header that was not sent.
    EXPECT_EQ(completion(g_http.get(s_world->http("/echo"), 5)).args[3], "GET|Custom/1|t0k3n|text/ignored|*/*||");
}

TEST_F(HttpTest, IdsRunAcrossOperationsAndRefusalsLog)
{
    const int first = g_http.get(s_world->http("/files/hello.txt"), 5);
    EXPECT_EQ(g_http.post(s_world->http("/echo"), "x", 5, false), first + 1);
    EXPECT_EQ(g_http.download(s_world->http("/files/hello.txt"), "/h.txt", 5), first + 2);
    // Nothing listens on this port. The operation still takes an id, because the number is given
    // out before the connection is tried.
    EXPECT_EQ(g_http.ws("ws://127.0.0.1:" + std::to_string(freePort()) + "/", 5), first + 3);
    EXPECT_EQ(g_http.get(s_world->http("/files/hello.txt"), 5), first + 4);
    // An empty post is refused at once with -1 and uses up no id, which the first + 5 at the end
    // of the test confirms.
    EXPECT_EQ(g_http.post("http://example.invalid/", "", 5, false), -1);
    EXPECT_EQ(m_log.count("Invalid post request for http://example.invalid/, empty data, use get instead"), 1);
    // Lets the last request finish before the client is terminated.
    m_events.waitFor(first + 4, "onGet");

    g_http.terminate();
    EXPECT_EQ(g_http.get("http://a.invalid/", 5), -1);
    EXPECT_EQ(g_http.post("http://b.invalid/", "x", 5, true), -1);
    EXPECT_EQ(g_http.download("http://c.invalid/", "/c", 5), -1);
    EXPECT_EQ(g_http.ws("ws://d.invalid/", 5), -1);
    // With empty data the complaint is about the request, not about the stopped client, so the
    // data is checked before the running state.
    EXPECT_EQ(g_http.post("http://e.invalid/", "", 5, true), -1);
    EXPECT_EQ(m_log.count("Http::get called while the client is not running (http://a.invalid/)"), 1);
    EXPECT_EQ(m_log.count("Http::post called while the client is not running (http://b.invalid/)"), 1);
    EXPECT_EQ(m_log.count("Http::download called while the client is not running (http://c.invalid/)"), 1);
    EXPECT_EQ(m_log.count("Http::ws called while the client is not running (ws://d.invalid/)"), 1);
    EXPECT_EQ(m_log.count("Invalid post request for http://e.invalid/"), 1);
    // A new start goes on counting.
    g_http.init();
    // Follows directly on first + 4: neither the refused post nor the five calls to the stopped
    // client took a number, and terminate did not reset the counter.
    EXPECT_EQ(g_http.get(s_world->http("/files/hello.txt"), 5), first + 5);
}

TEST_F(HttpTest, DownloadsAreServedUnderDownloads)
{
    const auto file = s_world->www() / "files" / "a.png";
    const int id = g_http.download(s_world->https("/files/a.png"), "/maps/a.png", 5);
    const HttpEvent done = m_events.one(id, "onDownload");
    // The arguments are id, URL, error text, stored path and checksum; the path comes back as it
    // was given, without the /downloads prefix.
    ASSERT_EQ(done.args.size(), 5u);
    EXPECT_EQ(done.args[2], "");
    EXPECT_EQ(done.args[3], "/maps/a.png");
    // The checksum is worked out from nginx's own file by another implementation, so a damaged
    // transfer and a wrong algorithm both show.
    EXPECT_EQ(done.args[4], zlibCrc32(file));
    EXPECT_TRUE(g_resources.fileExists("/downloads/maps/a.png"));
    EXPECT_EQ(g_resources.readFileContents("/downloads/maps/a.png"), readFile(file));

    // A failed download is not stored; a later one of the same path replaces.
    const HttpEvent missing = m_events.one(g_http.download(s_world->https("/nope.png"), "/maps/b.png", 5), "onDownload");
    EXPECT_EQ(missing.args[2], "http_status::404");
    EXPECT_FALSE(g_resources.fileExists("/downloads/maps/b.png"));
    m_events.one(g_http.download(s_world->https("/files/hello.txt"), "/maps/a.png", 5), "onDownload");
    EXPECT_EQ(g_resources.readFileContents("/downloads/maps/a.png"), Hello);

    g_http.terminate(); // forgets every download
    EXPECT_FALSE(g_resources.fileExists("/downloads/maps/a.png"));
}

TEST_F(HttpTest, CapsRefuseOversizedBodiesAndDownloads)
{
    Http::Limits limits;
    // a.png has 3000 bytes, so a cap of 1000 refuses it, and the event carries no part of the
    // body.
    limits.maxBody = 1000;
    limits.maxDownloads = 4000;
    g_http.setLimits(limits);
    const HttpEvent big = completion(g_http.get(s_world->https("/files/a.png"), 5)); // 3000 bytes
    EXPECT_EQ(big.args[2], "http_error::too_large");
    EXPECT_EQ(big.args[3], "");

    // The body cap is raised far above the file size so that from here on only the 4000 bytes for
    // all stored downloads can refuse anything.
    limits.maxBody = 256u << 20;
    g_http.setLimits(limits);
    const auto file = s_world->www() / "files" / "a.png";
    EXPECT_EQ(m_events.one(g_http.download(s_world->https("/files/a.png"), "/x.png", 5), "onDownload").args[2], "");
    // x.png already holds 3000 of the 4000 bytes; another 3000 would make 6000, so this one is
    // refused and the stored one stays untouched.
    const HttpEvent over = m_events.one(g_http.download(s_world->https("/files/a.png"), "/y.png", 5), "onDownload");
    EXPECT_EQ(over.args[2], "http_error::too_large");
    EXPECT_FALSE(g_resources.fileExists("/downloads/y.png"));
    EXPECT_EQ(g_resources.readFileContents("/downloads/x.png"), readFile(file));
    // Replacing a stored download counts only the difference.
    EXPECT_EQ(m_events.one(g_http.download(s_world->https("/files/a.png"), "x.png", 5), "onDownload").args[2], "");
}

TEST_F(HttpTest, ProgressIsThrottledAndReachesHundred)
{
    const auto start = std::chrono::steady_clock::now();
    // big.bin has 80 KiB and nginx limits it to 40 KiB a second, which leaves time for several
    // reports.
    const int id = g_http.download(s_world->http("/slow/big.bin"), "/big.bin", 10); // about 2 s
    const HttpEvent done = m_events.one(id, "onDownload");
    EXPECT_EQ(done.args[2], "");
    const double seconds = std::chrono::duration<double>(done.at - start).count();
    const auto reports = m_events.of(id, "onDownloadProgress");
    ASSERT_GE(reports.size(), 3u);
    // Allows ten reports a second and three to spare: a download of 2 s may give at most 23.
    EXPECT_LE(static_cast<double>(reports.size()), seconds * 10 + 3) << seconds;
    int last = 0;
    bool sawSpeed = false;
    for (const HttpEvent& report : reports) {
        ASSERT_EQ(report.args.size(), 4u);
        EXPECT_EQ(report.args[1], s_world->http("/slow/big.bin"));
        const int percent = std::stoi(report.args[2]);
        // Equal percentages in a row are allowed, but the value may not fall.
        EXPECT_GE(percent, last);
        last = percent;
        const int speed = std::stoi(report.args[3]);
        // 40 KiB a second is 40960 bytes. The range is wide and one fitting report is enough,
        // since single measurements can jump at the start or the end.
        sawSpeed |= speed > 10000 && speed < 200000; // nginx sends 40 KiB a second
    }
    EXPECT_EQ(last, 100);
    EXPECT_TRUE(sawSpeed);
    EXPECT_LE(reports.back().at, done.at);

    // Even a body of a few bytes, too quick for the throttle to matter, has to give a report, and
    // its last one has to say 100.
    const int small = g_http.get(s_world->http("/files/hello.txt"), 5);
    completion(small);
    const auto getReports = m_events.of(small, "onGetProgress");
    ASSERT_FALSE(getReports.empty());
    EXPECT_EQ(getReports.back().args[2], "100");
}

TEST_F(HttpTest, CancelEndsWithOneCanceledCompletion)
{
    const int id = g_http.get(s_world->http("/slow/big.bin"), 10);
    // Waiting for the first report makes sure that the transfer is under way, so the cancel meets
    // a running request and not a queued one.
    ASSERT_TRUE(m_events.waitFor(id, "onGetProgress"));
    EXPECT_TRUE(g_http.cancel(id));
    // of() polls the dispatcher first, so reports already queued when cancel was called are
    // counted here. Only a later one would raise the number checked below.
    const std::size_t progressAtCancel = m_events.of(id, "onGetProgress").size();
    const HttpEvent done = completion(id);
    EXPECT_EQ(done.args[2], "canceled");
    // Leaves time for a second completion or a late report to arrive; without the pause their
    // absence would prove little.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(m_events.of(id, "onGet").size(), 1u);
    EXPECT_EQ(m_events.of(id, "onGetProgress").size(), progressAtCancel);
    EXPECT_TRUE(g_http.cancel(id)); // done already: still true
    EXPECT_TRUE(g_http.cancel(999999));

    // A request to a peer that never answers ends at once, and the next
    // queued one runs after it.
    WsPeer stall("stall");
    const auto start = std::chrono::steady_clock::now();
    const int stuck = g_http.get("http://127.0.0.1:" + std::to_string(stall.port()) + "/", 30);
    const int next = g_http.get(s_world->http("/files/hello.txt"), 5);
    // Gives the first request time to connect and hang before it is canceled.
    std::this_thread::sleep_for(200ms);
    g_http.cancel(stuck);
    EXPECT_EQ(completion(stuck).args[2], "canceled");
    // The request was allowed 30 s, so an end within 3 s can only come from the cancel.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
    EXPECT_EQ(completion(next).args[3], Hello);
}

TEST_F(HttpTest, TimeOutOfZeroIsTwoSeconds)
{
    WsPeer stall("stall");
    // Turned on for this test alone; SetUp turns it off again for the next.
    g_http.setEnableTimeOutOnReadWrite(true);
    const auto start = std::chrono::steady_clock::now();
    const HttpEvent done = completion(g_http.get("http://127.0.0.1:" + std::to_string(stall.port()) + "/", 0));
    const auto took = done.at - start;
    EXPECT_NE(done.args[2].find("timed out"), std::string::npos) << done.args[2];
    // The lower bound sits 100 ms under the two seconds to allow for timer rounding. It also shows
    // that 0 means neither "at once" nor "without limit".
    EXPECT_GE(took, 1900ms);
    EXPECT_LT(took, 4s);
}

} // namespace
