// A loopback HTTPS world for the download client's tests: a test CA and
// certificates made with openssl, Debian's nginx serving a folder on several
// ports (good, foreign CA, expired, wrong name, plain http, TLS 1.1 only), a
// small Python TLS server whose answers break, and a CONNECT proxy.
#pragma once

#include "support/command.h"
#include "support/files.h"
#include "support/paths.h"
#include "support/wait.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>
#include <sys/types.h>

namespace ht {

namespace fs = std::filesystem;

struct Child
{
    pid_t pid = -1;
    void stop();
};

// One headless run of the launcher program on a client folder, with base's
// home, state and runtime folders and log file; killed when it outlives limit.
struct LauncherRun
{
    int code = -1;
    std::string out;
    std::chrono::milliseconds took{0};
};
LauncherRun runLauncher(const fs::path& base, const fs::path& client, const std::vector<std::string>& extraEnv,
                        std::chrono::seconds limit);

class TlsWorld
{
public:
    TlsWorld();
    ~TlsWorld();
    TlsWorld(const TlsWorld&) = delete;
    TlsWorld& operator=(const TlsWorld&) = delete;

    const fs::path& dir() const { return m_dir; }
    fs::path www() const { return m_dir / "www"; }
    fs::path caFile() const { return m_dir / "pki" / "ca.pem"; }
    fs::path accessLog() const { return m_dir / "nginx" / "access.log"; }
    // The access log once it holds `text`, or as it stands after 5 s: nginx
    // writes a request's line after its answer has gone out.
    std::string accessLogHolding(const std::string& text) const
    {
        std::string log;
        dvtest::waitUntil([&] { return (log = dvtest::readFile(accessLog())).find(text) != std::string::npos; },
                          std::chrono::seconds(5));
        return log;
    }
    // The access log once it has stopped growing for 100 ms (at most 5 s):
    // every request answered so far is in it.
    std::string accessLogSettled() const
    {
        std::string log = dvtest::readFile(accessLog());
        dvtest::waitUntil(
            [&] {
                std::string now = dvtest::readFile(accessLog());
                const bool settled = now == log;
                log = std::move(now);
                return settled;
            },
            std::chrono::seconds(5), std::chrono::milliseconds(100));
        return log;
    }
    // What the faulty server serves under /client/update/ (see faulty_server.py).
    fs::path faultyRoot() const { return m_dir / "faulty-www"; }

    int goodPort = 0, otherCaPort = 0, expiredPort = 0, wrongNamePort = 0, httpPort = 0, tls11Port = 0,
        tls12Port = 0, http2Port = 0, faultyPort = 0;

    std::string url(int port, const std::string& path, const std::string& host = "localhost") const
    {
        return "https://" + host + ":" + std::to_string(port) + path;
    }

    // Starts a CONNECT proxy that tunnels `authority` to a loopback port (the
    // good port unless given); returns its port.
    int startProxy(const std::string& authority, const fs::path& log, int targetPort = 0);

    // The openssl verdict on a certificate against the test CA.
    std::string verify(const std::string& certName) const;
    // Whether the TLS 1.1 server really speaks TLS 1.1 (so a refusal is the client's).
    bool tls11ServerWorks() const;

private:
    void makePki();
    void startNginx();
    void startFaulty();

    fs::path m_dir;
    Child m_nginx, m_faulty, m_proxy;
};

using dvtest::quote;
using dvtest::readFile;
using dvtest::writeFile;
// This folder of the sources (its Python servers), the launcher variant these
// tests run and the private half of the key it trusts, made by the build.
inline std::string httpsTestDir()
{
    return dvtest::inSourceDir(DV_HTTPS_TEST_DIR);
}
inline std::string httpsTestLauncher()
{
    return dvtest::inBinaryDir(DV_HTTPS_TEST_LAUNCHER);
}
inline std::string httpsTestPrivateKey()
{
    return dvtest::inBinaryDir(DV_HTTPS_TEST_PRIVATE_KEY);
}

// Runs a shell command; its standard output, and its exit status when asked
// for (without, a failure throws).
std::string run(const std::string& command, int* status = nullptr);
// Waits until something accepts connections on the loopback port.
bool waitForPort(int port, int ms);

} // namespace ht
