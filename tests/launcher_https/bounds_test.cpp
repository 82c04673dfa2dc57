// A hostile update server against the launcher program: bodies that never end
// and bodies that arrive one byte a second. The program reaches the faulty
// server through a CONNECT proxy under its built-in update host.
#include "launcher/crypto.h"
#include "launcher/https.h"
#include "tls_world.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <memory>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace ht;
using namespace std::chrono_literals;

namespace {

class HostileServer : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { world = std::make_unique<TlsWorld>(); }
    static void TearDownTestSuite() { world.reset(); }

    void SetUp() override
    {
        base = world->dir() / "bounds";
        std::error_code ec;
        fs::remove_all(base, ec);
        fs::remove_all(world->faultyRoot(), ec);
        client = base / "client";
        for (const fs::path& d : {client, base / "home", base / "state", base / "run", world->faultyRoot()})
            fs::create_directories(d);
        fs::permissions(base / "run", fs::perms::owner_all, fs::perm_options::replace);
        HttpsSettings& s = httpsSettings();
        s = HttpsSettings();
        s.allowedUpdateHosts = {"localhost"};
        s.extraCaFile = world->caFile();
    }

    fs::path served(const std::string& path) const { return world->faultyRoot() / path; }

    // manifest.json (entries: path, content, whether the size is listed) and its signature.
    void publish(const std::vector<std::tuple<std::string, std::string, bool>>& files)
    {
        std::string json = "{\"schema\": 1, \"channel\": \"release\", \"generation\": 3, \"files\": [";
        for (size_t i = 0; i < files.size(); ++i) {
            const auto& [path, content, sized] = files[i];
            writeFile(served("files/" + path), content);
            json += std::string(i ? ", " : "") + "{\"path\": \"" + path + "\", \"sha256\": \"" + sha256Hex(content)
                + "\"" + (sized ? ", \"size\": " + std::to_string(content.size()) : std::string()) + "}";
        }
        writeFile(served("manifest.json"), json + "]}");
        run("openssl pkeyutl -sign -rawin -inkey " + quote(httpsTestPrivateKey()) + " -in "
            + quote(served("manifest.json")) + " -out " + quote(served("manifest.sig")) + " 2>&1");
    }

    // What the server sends in place of path.
    void fault(const std::string& path, const std::string& kind)
    {
        fs::remove(served(path));
        writeFile(served(path + ".fault"), kind);
    }

    // Body bytes the server got out for path before the other side went (-1: none recorded).
    long long sentFor(const std::string& path)
    {
        const fs::path record = served(path + ".sent");
        for (int i = 0; i < 500 && !fs::exists(record); ++i)
            std::this_thread::sleep_for(10ms);
        return fs::exists(record) ? std::stoll(readFile(record)) : -1;
    }

    using Outcome = LauncherRun;

    // The launcher program, headless, killed when it outlives limit.
    Outcome runLauncher(std::chrono::seconds limit = 60s)
    {
        const int proxy = world->startProxy(std::string(DV_LAUNCHER_UPDATE_HOST) + ":443", base / "proxy.log",
                                            world->faultyPort);
        return ht::runLauncher(base, client,
                               {"https_proxy=http://127.0.0.1:" + std::to_string(proxy),
                                "SSL_CERT_FILE=" + world->caFile().string()},
                               limit);
    }

    static std::unique_ptr<TlsWorld> world;
    fs::path base, client;
};

std::unique_ptr<TlsWorld> HostileServer::world;

constexpr long long kMiB = 1 << 20;

} // namespace

// Endless bodies stop at their caps: the size of a listed file (+1), 200 MiB
// for a file without a size, 16 MiB for the manifest, 4 KiB for its signature.
TEST_F(HostileServer, EndlessBodiesStopAtTheirCaps)
{
    struct Case { const char* name; const char* endless; bool sized; int code; const char* logText; long long most; };
    const Case cases[] = {
        {"manifest", "manifest.json", true, 0, "Nao foi possivel verificar atualizacoes: resposta maior que o limite",
         40 * kMiB},
        {"signature", "manifest.sig", true, 21, "manifest.sig ausente: resposta maior que o limite", 20 * kMiB},
        {"file with a size", "files/a.txt", true, 22, "download HTTPS falhou a.txt: resposta maior que o limite",
         20 * kMiB},
        {"file without a size", "files/a.txt", false, 22, "download HTTPS falhou a.txt: resposta maior que o limite",
         230 * kMiB},
    };
    for (const Case& c : cases) {
        SetUp();
        publish({{"a.txt", "the real a", c.sized}});
        fault(c.endless, "endless");
        const Outcome o = runLauncher();
        EXPECT_EQ(o.code, c.code) << c.name << "\n" << o.out;
        EXPECT_NE(o.out.find(c.logText), std::string::npos) << c.name << "\n" << o.out;
        const long long sent = sentFor(c.endless);
        EXPECT_GT(sent, 0) << c.name;
        EXPECT_LT(sent, c.most) << c.name << ": the launcher went on reading";
        EXPECT_FALSE(fs::exists(client / "a.txt")) << c.name;
        EXPECT_FALSE(fs::exists(client / ".update-staging")) << c.name;
    }
}

// A server that sends one byte a second is cut off after the low-speed time
// (2 s in this test build) with the time-out's text.
TEST_F(HostileServer, OneByteASecondIsATimeOut)
{
    struct Case { const char* name; const char* slow; int code; const char* logText; };
    const Case cases[] = {
        {"manifest", "manifest.json", 0, "Nao foi possivel verificar atualizacoes: HTTPS request falhou (TLS/rede)"},
        {"file", "files/a.txt", 20, "download HTTPS falhou a.txt: HTTPS request falhou (TLS/rede)"},
    };
    for (const Case& c : cases) {
        SetUp();
        publish({{"a.txt", "the real a", true}});
        fault(c.slow, "drip");
        const Outcome o = runLauncher();
        EXPECT_EQ(o.code, c.code) << c.name << "\n" << o.out;
        EXPECT_NE(o.out.find(c.logText), std::string::npos) << c.name << "\n" << o.out;
        EXPECT_LT(o.took, 15s) << c.name;
    }
}

// The body of a redirect (or of an error answer) is not the download, and a
// long one is not read to its end either.
TEST_F(HostileServer, EndlessRedirectBodyIsCutOff)
{
    fault("files/r", "redirect-endless");
    std::string body = "untouched", error;
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_FALSE(httpsGet(world->url(world->faultyPort, "/client/update/files/r"), &body, nullptr, error));
    EXPECT_EQ(error, "HTTP status 302");
    EXPECT_EQ(body, "untouched");
    EXPECT_LT(std::chrono::steady_clock::now() - begin, 10s);
    EXPECT_LT(sentFor("files/r"), 20 * kMiB);
}
