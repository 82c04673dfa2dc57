#pragma once
// Loopback servers for the scripts' HTTP client and web sockets: a test CA
// and localhost certificates made with openssl, Debian's nginx (HTTPS under
// the test CA, HTTPS under a stranger's CA, plain HTTP), an openssl s_server
// that speaks only TLS 1.1, and the Python web-socket peers.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "support/process.h"
#include "support/tempdir.h"

namespace httptest {

uint16_t freePort();
bool waitForPort(uint16_t port, int ms);

class HttpWorld
{
public:
    HttpWorld();
    ~HttpWorld();

    std::string https(const std::string& path, const std::string& host = "localhost") const
    {
        return "https://" + host + ":" + std::to_string(httpsPort) + path;
    }
    std::string http(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(httpPort) + path; }
    std::filesystem::path www() const { return m_dir / "www"; }
    std::filesystem::path pki(const std::string& name) const { return m_dir / "pki" / name; }
    // Puts the test CA where the client looks for its bundle (the work directory).
    void installBundle(const std::filesystem::path& workDir) const;

    uint16_t httpsPort = 0, otherCaPort = 0, httpPort = 0, tls11Port = 0;

private:
    void makePki();
    void writeFiles();
    void startNginx();
    void startTls11();

    dvtest::TempDir m_dir{"httpworld"};
    std::unique_ptr<dvtest::Process> m_nginx, m_tls11;
};

// A Python web-socket peer (see httpws_server.py).
class WsPeer
{
public:
    explicit WsPeer(const std::string& mode, const HttpWorld* tlsWorld = nullptr);
    std::string url(const std::string& path = "/") const;
    uint16_t port() const { return m_port; }

private:
    std::unique_ptr<dvtest::Process> m_process;
    uint16_t m_port = 0;
    bool m_tls = false;
};

} // namespace httptest
