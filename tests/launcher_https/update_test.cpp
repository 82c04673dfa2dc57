// Whole updates over HTTPS from nginx on loopback: through the update run in
// this process, and through the launcher program itself.
#include "launcher/crypto.h"
#include "launcher/https.h"
#include "launcher/options.h"
#include "launcher/updaterun.h"
#include "tls_world.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <map>
#include <memory>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace ht;

namespace {

using Files = std::map<std::string, std::string>;

// Each test publishes a signed release on the shared nginx, runs an update in this process or
// through the launcher program, then checks the client folder and, in some tests, the logs. The
// server world lives for the whole suite, while the client folder, environment and HTTPS settings
// are made afresh for each test.
class HttpsUpdate : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { world = std::make_unique<TlsWorld>(); }
    static void TearDownTestSuite() { world.reset(); }

    void SetUp() override
    {
        base = world->dir() / "update";
        std::error_code ec;
        // Wipes the previous test's client together with its data/update-state.json, so a test
        // starts with no installed files and no recorded generation.
        fs::remove_all(base, ec);
        client = base / "client";
        for (const fs::path& d : {client, base / "home", base / "state", base / "run"})
            fs::create_directories(d);
        // The XDG rules want a runtime folder that its owner alone can enter; create_directories
        // leaves the mode to the umask.
        fs::permissions(base / "run", fs::perms::owner_all, fs::perm_options::replace);
        // A proxy or CA setting inherited from the caller's shell could divert the loopback
        // requests or change which certificates are trusted.
        for (const char* name : {"https_proxy", "HTTPS_PROXY", "http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY",
                                 "SSL_CERT_FILE", "SSL_CERT_DIR"})
            ::unsetenv(name);
        ::setenv("HOME", (base / "home").c_str(), 1);
        ::setenv("XDG_STATE_HOME", (base / "state").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", (base / "run").c_str(), 1);
        HttpsSettings& s = httpsSettings();
        // The settings outlive a test, and one test replaces the host list, so start from the
        // defaults before setting anything.
        s = HttpsSettings();
        s.allowedUpdateHosts = {"localhost"};
        s.extraCaFile = world->caFile();
    }

    // Publishes the files as generation gen under /client/update/ on the server;
    // `served` replaces what the server really hands out for some paths.
    void publish(const Files& files, int gen, const Files& served = {})
    {
        const fs::path root = world->www() / "client" / "update";
        std::error_code ec;
        fs::remove_all(root, ec);
        std::string json = "{\n  \"schema\": 1,\n  \"channel\": \"release\",\n  \"version\": \"v" + std::to_string(gen) +
                           "\",\n  \"generation\": " + std::to_string(gen) + ",\n  \"minimumGeneration\": 1,\n  \"files\": [";
        bool first = true;
        for (const auto& [path, content] : files) {
            // Only the bytes on the server are swapped; hash and size below still come from
            // `content`. An entry in `served` whose path is not in `files` has no effect.
            const auto s = served.find(path);
            writeFile(root / "files" / path, s == served.end() ? content : s->second);
            // Paths go into the JSON unescaped, so they must hold no quotes or backslashes.
            json += std::string(first ? "\n" : ",\n") + "    {\"path\": \"" + path + "\", \"sha256\": \"" +
                    sha256Hex(content) + "\", \"size\": " + std::to_string(content.size()) + "}";
            first = false;
        }
        json += "\n  ]\n}\n";
        writeFile(root / "manifest.json", json);
        // Signs the exact bytes of manifest.json, so this must follow the write, and any later
        // change to the manifest needs a new signature. With no status pointer passed, a failing
        // openssl throws instead of leaving a release without a signature.
        run("openssl pkeyutl -sign -rawin -inkey " + quote(httpsTestPrivateKey()) + " -in " +
            quote(root / "manifest.json") + " -out " + quote(root / "manifest.sig") + " 2>&1");
    }

    // Files beyond the listed ones go unnoticed. A failed ASSERT leaves this helper only, and the
    // calling test carries on.
    void expectClientHolds(const Files& files)
    {
        for (const auto& [path, content] : files) {
            ASSERT_TRUE(fs::exists(client / path)) << path;
            // Comparing inside EXPECT_TRUE keeps megabytes of file content out of the failure
            // message.
            EXPECT_TRUE(readFile(client / path) == content) << path << " differs";
        }
    }

    LauncherOptions options(const std::string& host = "localhost") const
    {
        LauncherOptions o;
        o.clientRoot = client;
        o.manifestUrl = world->url(world->goodPort, "/client/update/manifest.json", host);
        // The trailing slash matters: manifest paths such as data/things.dat are relative to this
        // folder, matching where publish() writes them.
        o.filesBaseUrl = world->url(world->goodPort, "/client/update/files/", host);
        o.skipLaunch = true;
        return o;
    }

    using Outcome = LauncherRun;

    // Runs the launcher program headless on the client folder with the given
    // extra environment.
    Outcome runLauncher(const std::vector<std::string>& extraEnv)
    {
        // The ht:: is needed because this method hides the free function of the same name.
        return ht::runLauncher(base, client, extraEnv, std::chrono::seconds(300));
    }

    static std::unique_ptr<TlsWorld> world;
    fs::path base, client;
};

std::unique_ptr<TlsWorld> HttpsUpdate::world;

// Each byte depends on its index alone, so bigContent(999) is exactly the first 999 bytes of
// bigContent(1000). The i / 977 term stops the pattern repeating every 256 bytes: byte 209 is 243,
// and byte 977 is 244 where it would otherwise be 243 again.
std::string bigContent(size_t size)
{
    std::string s(size, '\0');
    for (size_t i = 0; i < size; ++i)
        s[i] = static_cast<char>(i * 131 + i / 977);
    return s;
}

const Files kRelease = {
    {"Dornavel", "#!/bin/sh\nexit 0\n"},
    {"data/things.dat", bigContent(3 * 1024 * 1024 + 7)},
    {"modules/game/init.lua", "-- game\n"},
    {"data/my file+1.txt", "a name that needs percent-encoding\n"},
};

TEST_F(HttpsUpdate, FullUpdateThroughTheUpdateRun)
{
    publish(kRelease, 4);
    ASSERT_EQ(UpdateRun(options()), 0);
    expectClientHolds(kRelease);
    EXPECT_FALSE(fs::exists(client / ".update-staging"));
    const std::string state = readFile(client / "data" / "update-state.json");
    // The comma is part of the search so that a generation such as 40 does not match.
    EXPECT_NE(state.find("\"generation\": 4,"), std::string::npos) << state;

    // A next release changes one file: only it travels.
    Files next = kRelease;
    next["modules/game/init.lua"] = "-- game v5\n";
    publish(next, 5);
    const size_t logBefore = readFile(world->accessLog()).size();
    ASSERT_EQ(UpdateRun(options()), 0);
    expectClientHolds(next);
    const std::string requests = world->accessLogHolding("/client/update/files/modules/game/init.lua").substr(logBefore);
    EXPECT_NE(requests.find("/client/update/files/modules/game/init.lua"), std::string::npos) << requests;
    EXPECT_EQ(requests.find("things.dat"), std::string::npos) << requests;
}

TEST_F(HttpsUpdate, ServedFileThatDiffersFromTheManifestIsRefused)
{
    publish(kRelease, 4);
    ASSERT_EQ(UpdateRun(options()), 0);
    Files next = kRelease;
    next["data/things.dat"] = bigContent(1000);
    publish(next, 5, {{"data/things.dat", bigContent(999)}}); // cut short by one byte
    EXPECT_NE(UpdateRun(options()), 0);
    expectClientHolds(kRelease); // nothing was replaced
}

TEST_F(HttpsUpdate, HostOutsideTheListIsNeverAsked)
{
    publish(kRelease, 4);
    // Replaces the list from SetUp, while options() still names localhost, which is now outside
    // it.
    httpsSettings().allowedUpdateHosts = {"updates.other.example"};
    const size_t logBefore = readFile(world->accessLog()).size();
    UpdateRun(options());
    EXPECT_FALSE(fs::exists(client / "Dornavel"));
    EXPECT_EQ(readFile(world->accessLog()).size(), logBefore);
}

// The launcher program with its built-in update addresses: a CONNECT proxy
// (the system's proxy setting) leads its TLS connection to nginx, and
// OpenSSL's SSL_CERT_FILE adds the test CA to the system's trust.
TEST_F(HttpsUpdate, FullUpdateThroughTheLauncherProgram)
{
    publish(kRelease, 7);
    const fs::path proxyLog = base / "proxy.log";
    // With no target port given, the tunnel ends at the good port. TLS runs through it end to end,
    // so the launcher still checks nginx's certificate itself.
    const int proxy = world->startProxy(std::string(DV_LAUNCHER_UPDATE_HOST) + ":443", proxyLog);
    // The launcher is a separate process, so the httpsSettings() made in SetUp do not reach it;
    // proxy and trust have to come through its environment.
    const Outcome o = runLauncher({"https_proxy=http://127.0.0.1:" + std::to_string(proxy),
                                   "SSL_CERT_FILE=" + world->caFile().string()});
    ASSERT_EQ(o.code, 0) << o.out;
    expectClientHolds(kRelease);
    EXPECT_NE(readFile(proxyLog).find(std::string("CONNECT ") + DV_LAUNCHER_UPDATE_HOST + ":443 HTTP/1.1"),
              std::string::npos)
        << readFile(proxyLog);
    EXPECT_NE(readFile(base / "launcher.log").find("mode=https"), std::string::npos);
    const std::string line = "/client/update/manifest.sig \"DornavelLauncher/1.0\"";
    EXPECT_NE(world->accessLogHolding(line).find(line), std::string::npos);
}

TEST_F(HttpsUpdate, LauncherProgramRefusesAnUntrustedServer)
{
    publish(kRelease, 7);
    const int proxy = world->startProxy(std::string(DV_LAUNCHER_UPDATE_HOST) + ":443", base / "proxy.log");
    const Outcome o = runLauncher({"https_proxy=http://127.0.0.1:" + std::to_string(proxy)}); // no test CA
    EXPECT_NE(readFile(base / "launcher.log").find("Nao foi possivel verificar atualizacoes: HTTPS request falhou (TLS/rede)"),
              std::string::npos)
        << o.out;
    // SetUp left the client folder empty, so a missing Dornavel means that this run did not
    // install it.
    EXPECT_FALSE(fs::exists(client / "Dornavel"));
}

} // namespace
