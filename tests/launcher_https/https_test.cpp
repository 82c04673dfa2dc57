// httpsGet against real TLS servers on loopback: nginx for the ordinary
// answers, a small Python server for the broken ones.
#include "launcher/https.h"
#include "tls_world.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>

using namespace ht;

namespace {

// One TlsWorld serves the whole suite, because making certificates and starting servers is slow.
// The settings of httpsGet are global to the process, so SetUp puts them back before each test and
// a test may change them freely.
class HttpsGet : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { world = std::make_unique<TlsWorld>(); }
    static void TearDownTestSuite() { world.reset(); }

    void SetUp() override
    {
        // Proxy and trust variables of the calling shell would change the route or the trusted
        // certificates. This also undoes the SSL_CERT_FILE that RefusesUntrustedCertificates sets.
        for (const char* name : {"https_proxy", "HTTPS_PROXY", "http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY",
                                 "SSL_CERT_FILE", "SSL_CERT_DIR"})
            ::unsetenv(name);
        HttpsSettings& s = httpsSettings();
        // Back to the defaults first, so that the time-outs, redirect limit and host list of an
        // earlier test do not carry over.
        s = HttpsSettings();
        s.allowedUpdateHosts = {"localhost"};
        s.extraCaFile = world->caFile();
        writeFile(world->www() / "files" / "hello.txt", "hello over tls\n");
        writeFile(world->www() / "files" / "empty.bin", "");
        // One file name per test. Only the path is set: the file and its folder must not exist
        // yet, since many tests take its absence as proof that nothing was written.
        target = world->dir() / "out" / (std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".bin");
        std::error_code ec;
        fs::remove_all(world->dir() / "out", ec);
    }

    // What one call of get gave. On failure body should still hold its starting text.
    struct Result
    {
        bool ok;
        std::string error;
        std::string body;
    };

    // A memory download whose sink starts as "untouched".
    Result get(const std::string& url)
    {
        Result r{false, {}, "untouched"};
        r.ok = httpsGet(url, &r.body, nullptr, r.error);
        return r;
    }

    static std::unique_ptr<TlsWorld> world;
    fs::path target;
};

std::unique_ptr<TlsWorld> HttpsGet::world;

// Covers the three uses of the two sinks: memory alone, file alone, and both in one call.
TEST_F(HttpsGet, DeliversToMemoryFileAndBoth)
{
    const std::string url = world->url(world->goodPort, "/files/hello.txt");
    Result r = get(url);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.body, "hello over tls\n");
    EXPECT_TRUE(r.error.empty());

    std::string error;
    ASSERT_TRUE(httpsGet(url, nullptr, &target, error)) << error;
    EXPECT_EQ(readFile(target), "hello over tls\n");

    std::string body = "old";
    // 5000 bytes against an answer of 15: if the old file were not cut, its tail would still be
    // there.
    writeFile(target, std::string(5000, 'x')); // replaced, not appended to
    ASSERT_TRUE(httpsGet(url, &body, &target, error)) << error;
    EXPECT_EQ(body, "hello over tls\n");
    EXPECT_EQ(readFile(target), "hello over tls\n");
    // The request names itself.
    const std::string line = "/files/hello.txt \"DornavelLauncher/1.0\" TLSv1.3 HTTP/1.1";
    // The line follows the log format set in startNginx: address, quoted user agent, TLS version,
    // HTTP version. The search goes through accessLogHolding because nginx logs a request
    // separately from answering it, so the line may come after httpsGet has returned.
    const std::string log = world->accessLogHolding(line);
    EXPECT_NE(log.find(line), std::string::npos) << log;
}

TEST_F(HttpsGet, LargeFileStreamsIntact)
{
    // 13 bytes over 6 MiB, so the size is no multiple of a power-of-two buffer and the last piece
    // is a partial one.
    std::string big(6 * 1024 * 1024 + 13, '\0');
    uint32_t x = 12345;
    for (char& c : big) {
        // A fixed seed gives the same bytes in every run. The top byte is taken because the low
        // bits of such a generator repeat quickly (the lowest byte after 256 steps), which could
        // hide a lost or swapped block.
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 24);
    }
    writeFile(world->www() / "files" / "big.bin", big);
    std::string error;
    const fs::path nested = world->dir() / "out" / "a" / "b" / "c" / "big.bin"; // folders are made
    ASSERT_TRUE(httpsGet(world->url(world->goodPort, "/files/big.bin"), nullptr, &nested, error)) << error;
    // Compared inside EXPECT_TRUE so that a failure does not print megabytes of binary data.
    EXPECT_TRUE(readFile(nested) == big);
}

TEST_F(HttpsGet, EmptyBodySucceeds)
{
    // No body bytes arrive here, yet the old text must be cleared and an empty file made. Code
    // that prepares its sinks only when the first data comes would fail this test.
    std::string body = "old", error;
    ASSERT_TRUE(httpsGet(world->url(world->goodPort, "/files/empty.bin"), &body, &target, error)) << error;
    EXPECT_EQ(body, "");
    ASSERT_TRUE(fs::exists(target));
    EXPECT_EQ(fs::file_size(target), 0u);
}

TEST_F(HttpsGet, HostListIgnoresCaseAndPort)
{
    // The list entry and the address differ in case from each other and from the certificate's
    // name. Entries carry no port, so one entry covers the servers on different ports below.
    httpsSettings().allowedUpdateHosts = {"other.example", "LocalHost"};
    Result r = get(world->url(world->goodPort, "/files/hello.txt", "LOCALHOST"));
    EXPECT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.body, "hello over tls\n");
    // TLS 1.2 is still accepted.
    r = get(world->url(world->tls12Port, "/files/hello.txt"));
    EXPECT_TRUE(r.ok) << r.error;
    EXPECT_NE(world->accessLogHolding("TLSv1.2").find("TLSv1.2"), std::string::npos);
    // HTTP/2, where a body has no length header to compare with but ends its
    // stream explicitly.
    writeFile(world->www() / "files" / "h2.bin", std::string(300000, 'h'));
    // 300000 bytes are far above HTTP/2's default frame limit of 16384, so the body has to be put
    // together from many frames.
    r = get(world->url(world->http2Port, "/files/h2.bin"));
    EXPECT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.body, std::string(300000, 'h'));
    const std::string line = "/files/h2.bin \"DornavelLauncher/1.0\" TLSv1.3 HTTP/2.0";
    const std::string log = world->accessLogHolding(line);
    EXPECT_NE(log.find(line), std::string::npos) << log;
}

// Refusals that happen before any network use: nothing reaches the server,
// no sink is touched and no file is made.
TEST_F(HttpsGet, RefusesBeforeTheNetwork)
{
    const std::string port = std::to_string(world->goodPort);
    const struct { std::string url, error; } cases[] = {
        {"http://localhost:" + std::to_string(world->httpPort) + "/files/hello.txt", "URL nao HTTPS"},
        {"HTTPS://localhost:" + port + "/files/hello.txt", "URL nao HTTPS"},
        {"ftp://localhost/files/hello.txt", "URL nao HTTPS"},
        {"https:///files/hello.txt", "URL HTTPS invalida"},
        {"https://:" + port + "/x", "URL HTTPS invalida"},
        {"https://localhost:99999/x", "URL HTTPS invalida"},
        {"https://user@localhost:" + port + "/files/hello.txt", "URL HTTPS invalida"},
        {"https://evil.localhost:" + port + "/files/hello.txt", "host nao autorizado"},
        {"https://localhost.:" + port + "/files/hello.txt", "host nao autorizado"},
        {"https://localhostx:" + port + "/files/hello.txt", "host nao autorizado"},
        {"https://127.0.0.1:" + port + "/files/hello.txt", "host nao autorizado"},
    };
    const auto before = readFile(world->accessLog()).size();
    for (const auto& c : cases) {
        std::string body = "untouched", error;
        EXPECT_FALSE(httpsGet(c.url, &body, &target, error)) << c.url;
        EXPECT_EQ(error, c.error) << c.url;
        EXPECT_EQ(body, "untouched") << c.url;
        EXPECT_FALSE(fs::exists(target)) << c.url;
    }
    EXPECT_EQ(readFile(world->accessLog()).size(), before) << "a refused address reached the server";
}

TEST_F(HttpsGet, StatusOtherThan200Fails)
{
    // The last case is a redirect without a target: there is nothing to follow, so its own status
    // becomes the error.
    for (const auto& [path, error] : {std::pair{"/files/missing.txt", "HTTP status 404"},
                                      std::pair{"/status/500", "HTTP status 500"},
                                      std::pair{"/redirect/no-location", "HTTP status 302"}}) {
        std::string body = "untouched", err;
        EXPECT_FALSE(httpsGet(world->url(world->goodPort, path), &body, &target, err)) << path;
        EXPECT_EQ(err, error) << path;
        EXPECT_EQ(body, "untouched");
        EXPECT_FALSE(fs::exists(target)) << path;
    }
}

TEST_F(HttpsGet, RedirectsAreCheckedHopByHop)
{
    // A chain (relative, then absolute) that stays on the allowed host.
    std::string error;
    std::string body;
    // Two hops: /redirect/chain leads to /redirect/same, and that to /files/hello.txt.
    ASSERT_TRUE(httpsGet(world->url(world->goodPort, "/redirect/chain"), &body, &target, error)) << error;
    EXPECT_EQ(body, "hello over tls\n");
    EXPECT_EQ(readFile(target), "hello over tls\n");
    // The refusals below check that target does not exist, so the file of the successful download
    // has to go first.
    fs::remove(target);

    // A small limit keeps the loop short and its requests easy to count.
    httpsSettings().maxRedirects = 3;
    // A host outside the list has its own message. A hop to plain http, or one beyond the limit,
    // is not taken, and the status of the last answer is reported.
    const struct { const char* path; const char* error; } refused[] = {
        {"/redirect/other-host", "redirect para host nao autorizado"},
        {"/redirect/http", "HTTP status 302"}, // never followed to http
        {"/redirect/loop", "HTTP status 302"},
    };
    for (const auto& c : refused) {
        // Its length marks where the log lines of this case begin. The settled log is used so that
        // a late line of an earlier request is not counted here.
        const auto before = world->accessLogSettled();
        Result r = get(world->url(world->goodPort, c.path));
        EXPECT_FALSE(r.ok) << c.path;
        EXPECT_EQ(r.error, c.error) << c.path;
        EXPECT_EQ(r.body, "untouched");
        std::string err;
        EXPECT_FALSE(httpsGet(world->url(world->goodPort, c.path), nullptr, &target, err));
        EXPECT_FALSE(fs::exists(target)) << c.path;
        // The refused hop itself was never requested.
        const std::string after = world->accessLogSettled().substr(before.size());
        EXPECT_EQ(after.find("/files/hello.txt"), std::string::npos) << c.path << ":\n" << after;
        if (std::string(c.path) == "/redirect/loop") {
            size_t requests = 0;
            // The space after the path ends the address in the log format, so only this exact
            // address is counted.
            for (size_t at = after.find("/redirect/loop "); at != std::string::npos; at = after.find("/redirect/loop ", at + 1))
                ++requests;
            // 1 request and 3 followed hops make 4. The memory download and the file download each
            // do this, which gives 8.
            EXPECT_EQ(requests, 2u * (1 + 3)) << "the request and 3 hops, twice:\n" << after;
        }
    }
    // The other host is fine once it is on the list.
    httpsSettings().allowedUpdateHosts = {"localhost", "127.0.0.1"};
    Result r = get(world->url(world->goodPort, "/redirect/other-host"));
    EXPECT_TRUE(r.ok) << r.error;
}

// Certificates are always verified: the system's trust plus the given CA file.
TEST_F(HttpsGet, RefusesUntrustedCertificates)
{
    // First openssl itself has to confirm what is wrong with each certificate. Otherwise a badly
    // made one could be refused for another reason and the test would still pass.
    ASSERT_NE(world->verify("other").find("unable to get local issuer"), std::string::npos) << world->verify("other");
    ASSERT_NE(world->verify("expired").find("certificate has expired"), std::string::npos) << world->verify("expired");
    ASSERT_NE(world->verify("wrong").find(": OK"), std::string::npos); // only its name is wrong
    // The last port speaks plain HTTP, so the TLS handshake with it cannot succeed.
    const int ports[] = {world->otherCaPort, world->expiredPort, world->wrongNamePort, world->httpPort};
    for (int port : ports) {
        Result r = get(world->url(port, "/files/hello.txt"));
        EXPECT_FALSE(r.ok) << port;
        EXPECT_EQ(r.error, "HTTPS request falhou (TLS/rede)") << port;
        EXPECT_EQ(r.body, "untouched");
        std::string err;
        EXPECT_FALSE(httpsGet(world->url(port, "/files/hello.txt"), nullptr, &target, err));
        EXPECT_FALSE(fs::exists(target));
    }
    // Without our CA the good server is a stranger too.
    httpsSettings().extraCaFile.clear();
    Result r = get(world->url(world->goodPort, "/files/hello.txt"));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "HTTPS request falhou (TLS/rede)");
    // OpenSSL's own variable for the trust file is honoured like the system store.
    ::setenv("SSL_CERT_FILE", world->caFile().c_str(), 1);
    // extraCaFile is still empty here, so the trust can come only from the variable.
    r = get(world->url(world->goodPort, "/files/hello.txt"));
    EXPECT_TRUE(r.ok) << r.error;
}

TEST_F(HttpsGet, RefusesTls11)
{
    if (!world->tls11ServerWorks())
        GTEST_SKIP() << "this OpenSSL cannot serve TLS 1.1 at all, so the refusal would prove nothing";
    Result r = get(world->url(world->tls11Port, "/files/hello.txt"));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "HTTPS request falhou (TLS/rede)");
}

// A body that ends before its announced length, or breaks, is a failure: the
// memory sink stays untouched.
TEST_F(HttpsGet, BrokenBodiesFail)
{
    // This has to succeed first: if the faulty server were down, the cases below would fail with
    // the same TLS/network error and prove nothing.
    Result ok = get(world->url(world->faultyPort, "/ok"));
    ASSERT_TRUE(ok.ok) << ok.error; // the faulty server itself works
    EXPECT_EQ(ok.body.size(), 1024u);
    Result untilClose = get(world->url(world->faultyPort, "/until-close"));
    EXPECT_TRUE(untilClose.ok) << untilClose.error; // a length-less body ended by a proper TLS close
    EXPECT_EQ(untilClose.body.size(), 1024u);

    // Without an announced length, only the proper TLS close tells a whole body from a cut one, so
    // /until-close passes above while /until-close-raw must fail.
    for (const char* path : {"/cut-raw", "/cut-clean", "/cut-chunked", "/until-close-raw"}) {
        Result r = get(world->url(world->faultyPort, path));
        EXPECT_FALSE(r.ok) << path;
        EXPECT_EQ(r.error, "HTTPS request falhou (TLS/rede)") << path;
        EXPECT_EQ(r.body, "untouched") << path;
        std::string err;
        // For the file sink only the result and the error are checked, not whether a partial file
        // is left behind.
        EXPECT_FALSE(httpsGet(world->url(world->faultyPort, path), nullptr, &target, err)) << path;
        EXPECT_EQ(err, "HTTPS request falhou (TLS/rede)") << path;
    }
}

TEST_F(HttpsGet, StalledServerHitsTheTimeout)
{
    httpsSettings().receiveTimeoutMs = 1500;
    httpsSettings().sendTimeoutMs = 1500;
    for (const char* path : {"/stall-headers", "/stall-body"}) {
        const auto start = std::chrono::steady_clock::now();
        Result r = get(world->url(world->faultyPort, path));
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_FALSE(r.ok) << path;
        EXPECT_EQ(r.error, "HTTPS request falhou (TLS/rede)") << path;
        EXPECT_EQ(r.body, "untouched");
        // The lower bound shows that the time-out ended the call and not an instant refusal. The
        // upper one leaves room for a slow machine but not for an endless wait.
        EXPECT_GE(took, std::chrono::milliseconds(1500)) << path;
        EXPECT_LT(took, std::chrono::milliseconds(8000)) << path;
    }
    // A slow body that never pauses for that long is no stall.
    httpsSettings().receiveTimeoutMs = 2000;
    // The time-out is for silence, not for the whole transfer, so a body that keeps moving is
    // delivered in full.
    Result slow = get(world->url(world->faultyPort, "/slow-body"));
    EXPECT_TRUE(slow.ok) << slow.error;
    EXPECT_EQ(slow.body.size(), 1024u);
}

TEST_F(HttpsGet, TargetFileErrors)
{
    std::string error;
    // The target is a folder: it cannot be created as a file.
    fs::create_directories(target);
    EXPECT_FALSE(httpsGet(world->url(world->goodPort, "/files/hello.txt"), nullptr, &target, error));
    EXPECT_EQ(error, "nao foi possivel criar staging");
    // A write that fails.
    const fs::path full = "/dev/full";
    error.clear();
    std::string body = "untouched";
    EXPECT_FALSE(httpsGet(world->url(world->goodPort, "/files/hello.txt"), &body, &full, error));
    // /dev/full can be opened, but each write to it fails for lack of space. So few bytes may sit
    // in a buffer until the file is flushed, so that step has to be checked too.
    EXPECT_EQ(error, "falha ao gravar download");
    // With both sinks given, a failed file leaves the memory sink alone as well.
    EXPECT_EQ(body, "untouched");
    // Its folder cannot be made: the file-system error reaches the caller.
    writeFile(world->dir() / "out" / "plain-file", "x");
    // plain-file is a regular file, so no folder can be made below it. This case throws where the
    // others return false: callers have to expect both.
    const fs::path blocked = world->dir() / "out" / "plain-file" / "sub" / "x.bin";
    EXPECT_THROW(httpsGet(world->url(world->goodPort, "/files/hello.txt"), nullptr, &blocked, error),
                 std::filesystem::filesystem_error);
    // No folder is made for an answer that fails before the body.
    const fs::path unmade = world->dir() / "out" / "never" / "x.bin";
    // The 404 is known before any body, so the folder must not have been made by then.
    EXPECT_FALSE(httpsGet(world->url(world->goodPort, "/files/missing"), nullptr, &unmade, error));
    EXPECT_FALSE(fs::exists(unmade.parent_path()));
}

} // namespace
