// The update run in HTTPS mode against a real TLS server on loopback
// (openssl s_server -WWW serving a folder), in this process.
#include "helpers.h"

#include "launcher/crypto.h"
#include "launcher/https.h"
#include "launcher/updaterun.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <tuple>
#include <cstdlib>
#include <netinet/in.h>
#include <random>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

using namespace lt;

namespace {

// Tells whether something accepts TCP connections on a loopback port. SetUp uses it both ways:
// before the spawn a success means the port is taken, after it a success means the server is up.
bool canConnect(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

// Each test gets its own folder, certificate, server process and state folder. A test calls
// publish to fill the served folder and then UpdateRun(options), which runs in this process, so
// settings and environment have to be in place before it.
class HttpsRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The certificate is self-signed, so the same file later serves as the extra CA. It names
        // localhost, which is why the URLs below use that name and not 127.0.0.1. With -nodes the
        // key has no passphrase, so the server can start unattended.
        run(std::string(DV_OPENSSL) + " req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2"
            " -subj /CN=localhost -addext subjectAltName=DNS:localhost -keyout " + quote(dir / "tls.key") + " -out "
            + quote(dir / "tls.crt") + " 2>/dev/null");
        fs::create_directories(www / "client" / "update" / "files");
        // Seeding with the process id makes test processes that run side by side likely to try
        // different ports.
        std::mt19937 random(static_cast<unsigned>(::getpid()));
        for (int attempt = 0; attempt < 20 && m_server <= 0; ++attempt) {
            // Gives a port from 20000 to 49999.
            const int candidate = 20000 + static_cast<int>(random() % 30000);
            if (canConnect(candidate))
                continue;
            const std::string accept = "127.0.0.1:" + std::to_string(candidate);
            const std::string cert = (dir / "tls.crt").string(), key = (dir / "tls.key").string();
            const char* argv[] = {DV_OPENSSL, "s_server", "-quiet", "-WWW", "-accept", accept.c_str(), "-cert",
                                  cert.c_str(), "-key", key.c_str(), nullptr};
            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init(&actions);
            // With -WWW the server resolves request paths against its working directory, so the
            // child has to start inside www: /client/update/manifest.json is then
            // www/client/update/manifest.json.
            posix_spawn_file_actions_addchdir_np(&actions, www.c_str());
            posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
            posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
            pid_t pid = -1;
            if (posix_spawn(&pid, DV_OPENSSL, &actions, nullptr, const_cast<char**>(argv), environ) == 0) {
                // Waits for the listener for at most about two seconds, 100 tries 20 ms apart.
                for (int i = 0; i < 100 && !canConnect(candidate); ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                int status;
                // A connection alone is not enough: another process may have taken the port since
                // the first check, and then the child exits. waitpid with WNOHANG returns 0 only
                // while the child is still running.
                if (canConnect(candidate) && ::waitpid(pid, &status, WNOHANG) == 0) {
                    m_server = pid;
                    port = candidate;
                } else {
                    ::kill(pid, SIGKILL);
                    ::waitpid(pid, nullptr, 0);
                }
            }
            // Reached on success and failure alike, so each attempt releases its own file actions.
            posix_spawn_file_actions_destroy(&actions);
        }
        ASSERT_GT(m_server, 0) << "no TLS server could be started";

        httpsSettings().allowedUpdateHosts = {"localhost"};
        httpsSettings().extraCaFile = dir / "tls.crt";
        const char* old = std::getenv("XDG_STATE_HOME");
        // Kept apart from the value because an unset variable and an empty one must be restored
        // differently.
        m_hadState = old != nullptr;
        m_savedState = old ? old : "";
        ::setenv("XDG_STATE_HOME", (dir / "state").c_str(), 1);

        options.clientRoot = dir / "client";
        fs::create_directories(options.clientRoot);
        const std::string base = "https://localhost:" + std::to_string(port) + "/client/update/";
        options.manifestUrl = base + "manifest.json";
        options.filesBaseUrl = base + "files/";
        options.skipLaunch = true;
    }

    void TearDown() override
    {
        // TearDown also runs after a failed SetUp, when m_server may still be -1; kill with -1
        // would signal every process this user may signal.
        if (m_server > 0) {
            ::kill(m_server, SIGKILL);
            ::waitpid(m_server, nullptr, 0);
        }
        if (m_hadState)
            ::setenv("XDG_STATE_HOME", m_savedState.c_str(), 1);
        else
            ::unsetenv("XDG_STATE_HOME");
    }

    // The manifest lists path -> content; the server holds the file under the
    // name the request must carry (served names are not percent-decoded).
    void publish(const std::vector<std::tuple<std::string, std::string, std::string>>& files, int gen)
    {
        const fs::path update = www / "client" / "update";
        // Files of an earlier publish must go, or the server could still answer for a name the new
        // manifest does not provide.
        fs::remove_all(update / "files");
        std::string json = "{\"schema\": 1, \"channel\": \"release\", \"generation\": " + std::to_string(gen)
            + ", \"files\": [";
        for (size_t i = 0; i < files.size(); ++i) {
            const auto& [path, servedAs, content] = files[i];
            writeFile(update / "files" / servedAs, content);
            // The path goes in without escaping, so callers pass it already escaped for JSON.
            // Digest and size come from content, whatever name it is served under.
            json += std::string(i ? "," : "") + "{\"path\": \"" + path + "\", \"sha256\": \"" + sha256Hex(content)
                + "\", \"size\": " + std::to_string(content.size()) + "}";
        }
        json += "]}";
        writeFile(update / "manifest.json", json);
        // Signed last, over the finished manifest file; any later change to either file breaks the
        // match.
        opensslSign(testPrivateKey(), update / "manifest.json", update / "manifest.sig");
    }

    TempDir dir;
    // Initialised from dir, so it must stay declared after it.
    const fs::path www = dir / "www";
    int port = 0;
    LauncherOptions options;

private:
    pid_t m_server = -1;
    bool m_hadState = false;
    std::string m_savedState;
};

} // namespace

TEST_F(HttpsRun, InstallsOverHttpsAndRefusesWhatDoesNotVerify)
{
    // The space in the listed path is requested as %20. The four backslashes in the source are two
    // in the JSON and one in the decoded path, which is both requested and installed with a
    // forward slash.
    publish({{"data/my file.txt", "data/my%20file.txt", "spaced"}, {"modules\\\\m.lua", "modules/m.lua", "lua"}}, 2);
    ASSERT_EQ(UpdateRun(options), 0);
    EXPECT_EQ(readFile(options.clientRoot / "data" / "my file.txt"), "spaced");
    EXPECT_EQ(readFile(options.clientRoot / "modules" / "m.lua"), "lua");
    EXPECT_NE(readFile(options.clientRoot / "data" / "update-state.json").find("\"generation\": 2,"), std::string::npos);

    // A signature that does not match: 21, nothing changes.
    publish({{"data/my file.txt", "data/my%20file.txt", "changed"}}, 3);
    // Overwrites the good signature that publish just made. The replacement has the right length
    // of 64 bytes, so its content is what fails.
    writeFile(www / "client" / "update" / "manifest.sig", std::string(64, 'x'));
    EXPECT_EQ(UpdateRun(options), 21);
    EXPECT_EQ(readFile(options.clientRoot / "data" / "my file.txt"), "spaced");

    // A file the server cannot serve: the body is not the file, the digest refuses it.
    publish({{"data/my file.txt", "elsewhere.txt", "changed"}}, 3);
    // The code is 22 and not 21 because this manifest is properly signed; the run gets as far as
    // the file and fails there.
    EXPECT_EQ(UpdateRun(options), 22);
    EXPECT_EQ(readFile(options.clientRoot / "data" / "my file.txt"), "spaced");
}
