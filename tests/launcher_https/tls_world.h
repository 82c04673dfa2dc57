// A loopback HTTPS world for the download client's tests: a test CA and
// certificates made with openssl, Debian's nginx serving a folder on several
// ports (good, foreign CA, expired, wrong name, plain http, TLS 1.1 only), a
// small Python TLS server whose answers break, and a CONNECT proxy.
#pragma once

#include <filesystem>
#include <string>
#include <sys/types.h>

namespace ht {

namespace fs = std::filesystem;

struct Child
{
    pid_t pid = -1;
    void stop();
};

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

    int goodPort = 0, otherCaPort = 0, expiredPort = 0, wrongNamePort = 0, httpPort = 0, tls11Port = 0,
        tls12Port = 0, http2Port = 0, faultyPort = 0;

    std::string url(int port, const std::string& path, const std::string& host = "localhost") const
    {
        return "https://" + host + ":" + std::to_string(port) + path;
    }

    // Starts a CONNECT proxy that tunnels `authority` to the good port; returns its port.
    int startProxy(const std::string& authority, const fs::path& log);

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

std::string readFile(const fs::path& path);
void writeFile(const fs::path& path, const std::string& bytes);
// Runs a shell command; its standard output and exit status.
std::string run(const std::string& command, int* status = nullptr);
std::string quote(const fs::path& p);
// Waits until something accepts connections on the loopback port.
bool waitForPort(int port, int ms);

} // namespace ht
