/*
 * Builds the servers that the HTTPS tests talk to, all on loopback and in one temporary folder.
 * The constructor makes the certificates first, since nginx and the Python server load them at
 * their start, and returns once nginx accepts connections and the Python server has reported its
 * port. A CONNECT proxy is started only on request, and runLauncher runs the launcher program with
 * an environment of its own. Setup errors are thrown as exceptions, while trouble with the
 * launcher itself is recorded as a test failure.
 */
#include "tls_world.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <netinet/in.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// POSIX leaves the declaration of this variable to the program.
extern char** environ;

namespace ht {

namespace {

// Binds to port 0, for which the kernel picks an unused port, and reads the choice back. The
// socket is closed again so that a server can take the port.
int freePort()
{
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (s < 0 || ::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        throw std::runtime_error("no free loopback port");
    ::close(s);
    return ntohs(addr.sin_port);
}

// Spawns argv; when portOut is given, the child's first output line is read as
// a port number.
Child spawn(const std::vector<std::string>& args, const fs::path& log, int* portOut = nullptr)
{
    // The pointers go into args, which outlives the call. posix_spawn takes non-const pointers but
    // does not change the strings. It does not search PATH either, so the first argument has to be
    // a full path.
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int out[2] = {-1, -1};
    // Close-on-exec keeps both pipe ends out of the started program. The copy made on descriptor 1
    // below does not inherit the flag, so it stays open as the child's standard output.
    if (portOut && ::pipe2(out, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (portOut)
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    // Standard output and error may open the same log separately, each with its own offset.
    // Appending keeps them from overwriting each other.
    posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    Child child;
    const int rc = ::posix_spawn(&child.pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        throw std::runtime_error("cannot start " + args[0]);
    // The parent's copy of the write end has to be closed before reading. Otherwise a child that
    // dies without a word would leave the read below waiting for ever instead of giving end of
    // file.
    if (portOut) {
        ::close(out[1]);
        std::string line;
        char c;
        // Reads up to the first newline or the end of the output. The pipe is closed afterwards,
        // so the child should print nothing more to its standard output.
        while (::read(out[0], &c, 1) == 1 && c != '\n')
            line += c;
        ::close(out[0]);
        *portOut = std::atoi(line.c_str());
        // An empty or non-numeric line becomes 0, so a child that failed early ends up here, with
        // its log in the message.
        if (*portOut <= 0)
            throw std::runtime_error(args[0] + " did not report a port: " + readFile(log));
    }
    return child;
}

} // namespace

// Ends the child and collects it, so no zombie is left. A second call does nothing.
void Child::stop()
{
    if (pid <= 0)
        return;
    ::kill(pid, SIGTERM);
    int status = 0;
    // 500 waits of 10 ms give the child about 5 seconds to end by itself before it is killed.
    for (int i = 0; i < 500; ++i) {
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            // The number is forgotten once the child is collected, because the system may give it
            // to another process, which a later stop would then hit.
            pid = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    pid = -1;
}

// Runs a shell command and returns its standard output. Without status any failure throws; with it
// the caller gets the exit code and decides. Callers add 2>&1 when they want the error text in the
// result.
std::string run(const std::string& command, int* status)
{
    const dvtest::CommandResult result = dvtest::run(command);
    // -1 stands for a command that did not exit normally.
    const int code = result.exited ? result.status : -1;
    if (status)
        *status = code;
    else if (code != 0)
        throw std::runtime_error("command failed: " + command + "\n" + result.out + result.err);
    return result.out;
}

// Tries to connect until something listens on the port or ms have passed. The successful
// connection is closed at once, so the server sees a client that sends nothing.
bool waitForPort(int port, int ms)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < deadline) {
        // A new socket for each try, since the state of a socket after a failed connect is
        // unspecified.
        const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(static_cast<uint16_t>(port));
        const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
        ::close(s);
        if (ok)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

TlsWorld::TlsWorld()
{
    // mkdtemp writes the final name over the six X in place, so it needs a string it may change.
    // The folder it makes is open to its owner only.
    std::string pattern = (fs::temp_directory_path() / "dv-https-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    m_dir = pattern;
    makePki();
    startNginx();
    startFaulty();
}

TlsWorld::~TlsWorld()
{
    // The processes are stopped first, as they have files open in the folder that is removed next.
    m_proxy.stop();
    m_faulty.stop();
    m_nginx.stop();
    std::error_code ec;
    // The error-code form is used so that a file that cannot be removed does not throw out of a
    // destructor.
    fs::remove_all(m_dir, ec);
}

void TlsWorld::makePki()
{
    const fs::path pki = m_dir / "pki";
    // openssl ca stores a copy of each certificate it issues here and does not make the folder
    // itself.
    fs::create_directories(pki / "newcerts");
    const std::string ossl = "openssl";
    auto q = [&](const char* name) { return quote(pki / name); };
    // The -nodes option leaves the keys unencrypted, so the servers can load them without asking
    // for a passphrase.
    const std::string ec = " -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes ";
    // Two certificate authorities: ours and a stranger's.
    for (const char* ca : {"ca", "other-ca"}) {
        run(ossl + " req -x509" + ec + "-keyout " + q((std::string(ca) + ".key").c_str()) + " -out " +
            q((std::string(ca) + ".pem").c_str()) + " -days 2 -subj '/CN=Dornavel test " + ca + "' 2>&1");
    }
    // The update host is among the names, so the same certificate also fits when the launcher
    // reaches a local server through the proxy under that host.
    writeFile(pki / "server.ext", "subjectAltName=DNS:localhost,IP:127.0.0.1,DNS:" DV_LAUNCHER_UPDATE_HOST "\n"
                                  "basicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n");
    writeFile(pki / "wrong.ext", "subjectAltName=DNS:wrong.example\nbasicConstraints=CA:FALSE\n"
                                 "extendedKeyUsage=serverAuth\n");
    auto request = [&](const char* name) {
        run(ossl + " req" + ec + "-keyout " + q((std::string(name) + ".key").c_str()) + " -out " +
            q((std::string(name) + ".csr").c_str()) + " -subj '/CN=" + name + "' 2>&1");
    };
    for (const char* name : {"server", "other", "expired", "wrong"})
        request(name);
    // Signs the request of name with the key of ca. The extensions come from the ext file and not
    // from the request, so that file alone decides which host names are valid.
    auto sign = [&](const char* name, const char* ca, const char* ext) {
        run(ossl + " x509 -req -in " + q((std::string(name) + ".csr").c_str()) + " -CA " +
            q((std::string(ca) + ".pem").c_str()) + " -CAkey " + q((std::string(ca) + ".key").c_str()) +
            " -CAcreateserial -days 2 -extfile " + q(ext) + " -out " + q((std::string(name) + ".pem").c_str()) +
            " 2>&1");
    };
    sign("server", "ca", "server.ext");
    // Same host names as the good certificate but the stranger's authority, so only the issuer is
    // wrong. For the next one it is the other way round.
    sign("other", "other-ca", "server.ext");
    sign("wrong", "ca", "wrong.ext");
    // A certificate of our CA whose validity ended years ago.
    writeFile(pki / "index.txt", "");
    writeFile(pki / "serial", "1000\n");
    // The smallest setup that openssl ca accepts: an empty database, a first serial number, and a
    // policy that asks only for a common name.
    writeFile(pki / "ca.cnf", "[ca]\ndefault_ca = test\n[test]\ndatabase = " + (pki / "index.txt").string() +
                                  "\nnew_certs_dir = " + (pki / "newcerts").string() +
                                  "\nserial = " + (pki / "serial").string() +
                                  "\ndefault_md = sha256\npolicy = any\n[any]\ncommonName = supplied\n");
    // This command is used because it takes explicit start and end dates; the signing above always
    // counts its two days from now. The -batch option suppresses the questions it would ask.
    run(ossl + " ca -batch -notext -config " + q("ca.cnf") + " -cert " + q("ca.pem") + " -keyfile " + q("ca.key") +
        " -in " + q("expired.csr") + " -out " + q("expired.pem") +
        " -startdate 20200101000000Z -enddate 20200201000000Z -extfile " + q("server.ext") + " 2>&1");
}

// Returns what openssl says about the certificate, checked against our authority. Passing status
// keeps a failed check from throwing, as a refusal is what most callers look for.
std::string TlsWorld::verify(const std::string& certName) const
{
    int status = 0;
    return run("openssl verify -CAfile " + quote(caFile()) + " " + quote(m_dir / "pki" / (certName + ".pem")) + " 2>&1",
               &status);
}

// Asks openssl's own client for a TLS 1.1 handshake with our nginx, so the servers must be
// running. The empty line from echo ends the client's input and lets it exit. Security level 0 is
// needed because higher levels can rule out this old protocol.
bool TlsWorld::tls11ServerWorks() const
{
    int status = 0;
    run("echo | openssl s_client -connect 127.0.0.1:" + std::to_string(tls11Port) +
            " -tls1_1 -cipher DEFAULT@SECLEVEL=0 >/dev/null 2>&1", &status);
    return status == 0;
}

void TlsWorld::startNginx()
{
    const fs::path n = m_dir / "nginx";
    const fs::path pki = m_dir / "pki";
    fs::create_directories(n / "temp");
    fs::create_directories(www());
    // All ports are chosen before the configuration is written, because the redirects name the
    // ports of other server blocks.
    goodPort = freePort();
    otherCaPort = freePort();
    expiredPort = freePort();
    wrongNamePort = freePort();
    httpPort = freePort();
    tls11Port = freePort();
    tls12Port = freePort();
    http2Port = freePort();
    const std::string good = std::to_string(goodPort);
    // Writes one server block. cert names a certificate and key pair in the pki folder, extra
    // holds further directives, and listen adds options after the port. All blocks share one
    // document root.
    auto tlsServer = [&](int port, const std::string& cert, const std::string& extra, const char* listen = "ssl") {
        return "  server {\n    listen 127.0.0.1:" + std::to_string(port) + " " + listen + ";\n    ssl_certificate " +
               (pki / (cert + ".pem")).string() + ";\n    ssl_certificate_key " + (pki / (cert + ".key")).string() +
               ";\n    root " + www().string() + ";\n" + extra + "  }\n";
    };
    // Exact-match locations for the good server only; other addresses there fall through to the
    // files below the root.
    const std::string redirects =
        "    ssl_protocols TLSv1.2 TLSv1.3;\n"
        "    location = /redirect/same { return 302 https://localhost:" + good + "/files/hello.txt; }\n"
        "    location = /redirect/chain { return 301 /redirect/same; }\n"
        "    location = /redirect/other-host { return 302 https://127.0.0.1:" + good + "/files/hello.txt; }\n"
        "    location = /redirect/http { return 302 http://localhost:" + std::to_string(httpPort) + "/files/hello.txt; }\n"
        "    location = /redirect/loop { return 302 /redirect/loop; }\n"
        "    location = /redirect/no-location { return 302; }\n"
        "    location = /status/500 { return 500; }\n";
    // Started as root, nginx would hand its workers to an unprivileged user, who cannot enter the
    // temporary folder. With "daemon off" nginx stays the very process that spawn started, so stop
    // reaches it. The temp paths keep nginx out of system folders the tests may not write to.
    std::string conf = std::string(::geteuid() == 0 ? "user root;\n" : "") +
        "daemon off;\nworker_processes 1;\npid " + (n / "nginx.pid").string() + ";\nerror_log " +
        (n / "error.log").string() + " info;\nevents { worker_connections 64; }\nhttp {\n"
        "  log_format ua '$request_uri \"$http_user_agent\" $ssl_protocol $server_protocol';\n"
        "  access_log " + accessLog().string() + " ua;\n"
        "  default_type application/octet-stream;\n"
        "  client_body_temp_path " + (n / "temp" / "body").string() + ";\n"
        "  proxy_temp_path " + (n / "temp" / "proxy").string() + ";\n"
        "  fastcgi_temp_path " + (n / "temp" / "fastcgi").string() + ";\n"
        "  uwsgi_temp_path " + (n / "temp" / "uwsgi").string() + ";\n"
        "  scgi_temp_path " + (n / "temp" / "scgi").string() + ";\n" +
        tlsServer(goodPort, "server", redirects) +
        tlsServer(otherCaPort, "other", "") +
        tlsServer(expiredPort, "expired", "") +
        tlsServer(wrongNamePort, "wrong", "") +
        tlsServer(tls12Port, "server", "    ssl_protocols TLSv1.2;\n") +
        tlsServer(http2Port, "server", "    ssl_protocols TLSv1.2 TLSv1.3;\n", "ssl http2") +
        tlsServer(tls11Port, "server", "    ssl_protocols TLSv1.1;\n    ssl_ciphers DEFAULT@SECLEVEL=0;\n") +
        "  server {\n    listen 127.0.0.1:" + std::to_string(httpPort) + ";\n    root " + www().string() + ";\n  }\n"
        "}\n";
    writeFile(n / "nginx.conf", conf);
    // The -e option names a log for errors that come before the configuration is read.
    m_nginx = spawn({"/usr/sbin/nginx", "-p", n.string() + "/", "-e", (n / "early.log").string(), "-c", (n / "nginx.conf").string()}, n / "stderr.log");
    // A test may use any of these ports at once, so all have to answer first. If one does not,
    // both logs go into the exception.
    for (int port : {goodPort, otherCaPort, expiredPort, wrongNamePort, httpPort, tls11Port, tls12Port, http2Port})
        if (!waitForPort(port, 10000))
            throw std::runtime_error("nginx did not start: " + readFile(n / "stderr.log") + readFile(n / "error.log"));
}

void TlsWorld::startFaulty()
{
    const fs::path pki = m_dir / "pki";
    fs::create_directories(faultyRoot());
    // Uses the good certificate, so the TLS checks pass and only the answers are faulty. The
    // script picks its own port and prints it, which spawn reads into faultyPort.
    m_faulty = spawn({"/usr/bin/python3", httpsTestDir() + "/faulty_server.py", (pki / "server.pem").string(),
                      (pki / "server.key").string(), faultyRoot().string()},
                     m_dir / "faulty.log", &faultyPort);
}

// Starts a CONNECT proxy for authority (host:port) that leads to targetPort, or to the good nginx
// server when that is 0. Returns the proxy's port.
int TlsWorld::startProxy(const std::string& authority, const fs::path& log, int targetPort)
{
    int port = 0;
    // One proxy at a time: the old one has to be stopped before its process number is overwritten
    // below.
    m_proxy.stop();
    m_proxy = spawn({"/usr/bin/python3", httpsTestDir() + "/connect_proxy.py", authority,
                     std::to_string(targetPort ? targetPort : goodPort),
                     log.string()},
                    m_dir / "proxy.log", &port);
    return port;
}

// Runs the launcher to its end or to limit. The folders below base that the environment names are
// the caller's to make.
LauncherRun runLauncher(const fs::path& base, const fs::path& client, const std::vector<std::string>& extraEnv,
                        std::chrono::seconds limit)
{
    std::vector<std::string> args = {httpsTestLauncher(), "--client-root", client.string(), "--skip-launch",
                                     "--log-file", (base / "launcher.log").string()};
    // Built from nothing rather than inherited, so proxy or certificate variables of the calling
    // shell do not reach the launcher unless extraEnv names them.
    std::vector<std::string> env = {"PATH=/usr/bin:/bin", "HOME=" + (base / "home").string(),
                                    "XDG_STATE_HOME=" + (base / "state").string(),
                                    "XDG_RUNTIME_DIR=" + (base / "run").string()};
    for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"})
        if (const char* v = std::getenv(name))
            env.push_back(std::string(name) + "=" + v);
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    // The pointers are taken only now that args and env are complete, since adding strings could
    // move them.
    std::vector<char*> cargs, cenv;
    for (std::string& a : args)
        cargs.push_back(a.data());
    cargs.push_back(nullptr);
    for (std::string& e : env)
        cenv.push_back(e.data());
    cenv.push_back(nullptr);
    const fs::path out = base / "launcher.out";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The actions run in order, so this has to follow the opening of descriptor 1. Both streams
    // then share one file and offset, and out holds them in the order written.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    LauncherRun o;
    pid_t pid = -1;
    const auto begin = std::chrono::steady_clock::now();
    if (::posix_spawn(&pid, cargs[0], &actions, nullptr, cargs.data(), cenv.data()) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        ADD_FAILURE() << "cannot start the launcher";
        return o;
    }
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    // waitpid gives 0 as long as the launcher runs, so the loop can watch the time between checks.
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() - begin > limit) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            // Recorded without ending the test, so the caller still gets the output so far. The
            // code is then 137, from 128 + SIGKILL (9).
            ADD_FAILURE() << "the launcher was still running after " << limit.count() << " s";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Measured after the 20 ms polling, so it can be slightly longer than the real run.
    o.took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begin);
    o.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    o.out = readFile(out);
    return o;
}

} // namespace ht
