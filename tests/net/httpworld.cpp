/*
 * Builds the servers that the HTTP tests talk to, all on loopback and all inside one temporary
 * directory. The constructor makes keys and certificates, writes the served files, and then starts
 * nginx and the TLS 1.1 server, whose command lines and configuration name those files. Ports are
 * picked just before each start, and each start waits until its ports accept a connection or
 * throws with the server's own error output. WsPeer is separate: it starts a Python peer and
 * learns the port from its first output line.
 */
#include "httpworld.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <stdexcept>
#include <thread>

#include "support/command.h"
#include "support/files.h"
#include "support/wait.h"
#include "support/paths.h"

using namespace std::chrono_literals;
using dvtest::quote;
using dvtest::sh;
using dvtest::writeFile;

namespace httptest {

// Binding to port 0 makes the kernel choose, and getsockname reads the choice back into address.
// The socket is closed again because the server has to bind the port itself.
uint16_t freePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("no free loopback port");
    ::close(fd);
    return ntohs(address.sin_port);
}

bool waitForPort(uint16_t port, int ms)
{
    // Each attempt uses a new socket, 20 ms apart. A successful connect shows that the server is
    // listening; the connection is dropped without sending anything.
    return dvtest::waitUntil([port] {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        ::close(fd);
        return ok;
    }, std::chrono::milliseconds(ms), 20ms);
}

// The order is needed: nginx reads its certificates when it starts, and the TLS 1.1 server uses
// the same local leaf.
HttpWorld::HttpWorld()
{
    makePki();
    writeFiles();
    startNginx();
    startTls11();
}

// The pointers may be empty, so each is checked first. The body runs before the members go, so the
// servers stop while their directory still exists.
HttpWorld::~HttpWorld()
{
    if (m_tls11)
        m_tls11->stop();
    if (m_nginx)
        m_nginx->stop();
}

void HttpWorld::makePki()
{
    const auto dir = quote(m_dir / "pki");
    std::filesystem::create_directories(m_dir / "pki");
    // -nodes leaves the keys unencrypted, so the servers can load them without asking for a
    // passphrase.
    const std::string ec = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
    for (const char* ca : {"ca", "otherca"})
        sh("cd " + dir + " && openssl req -x509" + ec + " -keyout " + ca + ".key -out " + ca + ".pem -days 2 -subj '/CN=" +
           ca + " http test' 2>&1");
    // localhost only: a request by 127.0.0.1 must not match.
    writeFile(pki("leaf.ext"), "subjectAltName=DNS:localhost\nbasicConstraints=CA:FALSE\n");
    // Both leaves carry the same name and extensions and differ only in the CA that signed them,
    // so a refusal of "stranger" can only be about the issuer.
    for (const auto& [leaf, ca] : {std::pair{"local", "ca"}, std::pair{"stranger", "otherca"}})
        sh("cd " + dir + " && openssl req" + ec + " -keyout " + leaf + ".key -out " + leaf + ".csr -subj '/CN=localhost' 2>&1"
           " && openssl x509 -req -in " + leaf + ".csr -CA " + ca + ".pem -CAkey " + ca + ".key -CAcreateserial -days 2"
           " -extfile leaf.ext -out " + leaf + ".pem 2>&1");
}

void HttpWorld::writeFiles()
{
    writeFile(www() / "files" / "hello.txt", "hello from nginx\n");
    // The seed is fixed and the generator's sequence is set by the C++ standard, so each run
    // serves the same bytes. a.png is random data, not a picture; the tests compare bytes and
    // sizes only.
    std::mt19937 random(45);
    std::string bytes(3000, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random());
    writeFile(www() / "files" / "a.png", bytes);
    bytes.assign(80 * 1024, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random());
    writeFile(www() / "slow" / "big.bin", bytes);
}

void HttpWorld::startNginx()
{
    const auto n = m_dir / "nginx";
    std::filesystem::create_directories(n / "temp");
    httpsPort = freePort();
    otherCaPort = freePort();
    httpPort = freePort();
    // One set of locations is shared by all three servers, so a path behaves the same over HTTPS
    // and plain HTTP. The /echo answer puts request headers between bars; a header that was not
    // sent leaves its field empty.
    std::string locations = "    root " + www().string() + ";\n"
        "    location = /echo { default_type text/plain; return 200 "
        "\"$request_method|$http_user_agent|$http_x_token|$content_type|$http_accept|$http_connection|$content_length\"; }\n"
        "    location = /tofile { return 302 file:///etc/hostname; }\n"
        "    location /slow/ { limit_rate 40k; }\n"
        "    location = /hop/1 { return 302 /files/hello.txt; }\n";
    // Each hop points to the one below it, so /hop/N takes N redirects to reach hello.txt: /hop/3
    // goes to 2, to 1, to the file.
    for (int hop = 2; hop <= 6; ++hop)
        locations += "    location = /hop/" + std::to_string(hop) + " { return 302 /hop/" + std::to_string(hop - 1) + "; }\n";
    auto tls = [&](uint16_t port, const std::string& leaf) {
        return "  server {\n    listen 127.0.0.1:" + std::to_string(port) + " ssl;\n    ssl_certificate " +
               pki(leaf + ".pem").string() + ";\n    ssl_certificate_key " + pki(leaf + ".key").string() + ";\n" +
               locations + "  }\n";
    };
    // nginx heeds the user directive only when it is started as root, so it is written only then.
    // "daemon off" and "master_process off" keep it a single foreground process that m_nginx can
    // stop, and the temp paths keep its writes inside the test directory.
    const std::string conf = std::string(::geteuid() == 0 ? "user root;\n" : "") +
        "daemon off;\nmaster_process off;\npid " + (n / "nginx.pid").string() + ";\nerror_log " +
        (n / "error.log").string() + ";\nevents { worker_connections 64; }\nhttp {\n"
        "  access_log off;\n  default_type application/octet-stream;\n"
        "  client_body_temp_path " + (n / "temp" / "body").string() + ";\n"
        "  proxy_temp_path " + (n / "temp" / "proxy").string() + ";\n"
        "  fastcgi_temp_path " + (n / "temp" / "fastcgi").string() + ";\n"
        "  uwsgi_temp_path " + (n / "temp" / "uwsgi").string() + ";\n"
        "  scgi_temp_path " + (n / "temp" / "scgi").string() + ";\n" +
        tls(httpsPort, "local") + tls(otherCaPort, "stranger") +
        "  server {\n    listen 127.0.0.1:" + std::to_string(httpPort) + ";\n" + locations + "  }\n}\n";
    writeFile(n / "nginx.conf", conf);
    m_nginx = std::make_unique<dvtest::Process>(std::vector<std::string>{
        "/usr/sbin/nginx", "-p", n.string() + "/", "-e", (n / "error.log").string(), "-c", (n / "nginx.conf").string()});
    // All three ports have to answer before a test may start. The exception joins stderr and the
    // error log, since nginx may report a bad configuration in either.
    for (uint16_t port : {httpsPort, otherCaPort, httpPort})
        if (!waitForPort(port, 10000))
            throw std::runtime_error("nginx did not start: " + m_nginx->err() + dvtest::readFile(n / "error.log"));
}

void HttpWorld::startTls11()
{
    tls11Port = freePort();
    // It uses the trusted localhost certificate, so the protocol version is the only thing a
    // client can object to.
    m_tls11 = std::make_unique<dvtest::Process>(std::vector<std::string>{
        "openssl", "s_server", "-accept", "127.0.0.1:" + std::to_string(tls11Port), "-cert", pki("local.pem").string(),
        "-key", pki("local.key").string(), "-tls1_1", "-cipher", "DEFAULT:@SECLEVEL=0", "-www", "-quiet"});
    if (!waitForPort(tls11Port, 10000))
        throw std::runtime_error("openssl s_server did not start: " + m_tls11->err());
}

void HttpWorld::installBundle(const std::filesystem::path& workDir) const
{
    std::filesystem::copy_file(pki("ca.pem"), workDir / "cacert.pem", std::filesystem::copy_options::overwrite_existing);
}

WsPeer::WsPeer(const std::string& mode, const HttpWorld* tlsWorld) : m_tls(tlsWorld != nullptr)
{
    std::vector<std::string> argv{"/usr/bin/python3", dvtest::sourceDir() + "/tests/net/httpws_server.py", "--mode", mode};
    if (tlsWorld)
        argv.insert(argv.end(), {"--cert", tlsWorld->pki("local.pem").string(), "--key", tlsWorld->pki("local.key").string()});
    m_process = std::make_unique<dvtest::Process>(argv);
    // The peer prints a line once it is ready, and that line carries its port.
    if (!m_process->waitForOutput("\n", 10s))
        throw std::runtime_error("web-socket peer did not start: " + m_process->err());
    // Skips the five characters before the number; stoi then stops at the line break.
    m_port = static_cast<uint16_t>(std::stoi(m_process->out().substr(5)));
}

std::string WsPeer::url(const std::string& path) const
{
    return std::string(m_tls ? "wss://localhost:" : "ws://127.0.0.1:") + std::to_string(m_port) + path;
}

} // namespace httptest
