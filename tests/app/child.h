#pragma once
// Runs the real client binary in a child process with its output captured.
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace apptest {

namespace fs = std::filesystem;

inline std::string binary() { return std::string(DV_BINARY_DIR) + "/src/Dornavel"; }

struct Result
{
    bool exited = false;
    int status = -1; // exit status, or the signal number when !exited
    std::string out;
    std::string err;
};

class Child
{
public:
    // env: variables to set (an empty value unsets the variable).
    Child(const std::vector<std::string>& args, const fs::path& cwd, const std::map<std::string, std::string>& env = {})
    {
        int outPipe[2], errPipe[2];
        if (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0)
            std::abort();
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(outPipe[1], STDOUT_FILENO);
            ::dup2(errPipe[1], STDERR_FILENO);
            if (::chdir(cwd.c_str()) != 0)
                ::_exit(120);
            for (const auto& [key, value] : env) {
                if (value.empty())
                    ::unsetenv(key.c_str());
                else
                    ::setenv(key.c_str(), value.c_str(), 1);
            }
            std::vector<char*> argv;
            std::string program = binary();
            argv.push_back(program.data());
            std::vector<std::string> copy = args;
            for (std::string& a : copy)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(program.c_str(), argv.data());
            ::_exit(121);
        }
        ::close(outPipe[1]);
        ::close(errPipe[1]);
        m_out = outPipe[0];
        m_err = errPipe[0];
    }
    ~Child()
    {
        if (m_pid > 0 && !m_done) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (m_out >= 0)
            ::close(m_out);
        if (m_err >= 0)
            ::close(m_err);
    }

    pid_t pid() const { return m_pid; }

    // Reads what is available for up to `ms` milliseconds.
    void pump(int ms)
    {
        pollfd fds[2] = {{m_out, POLLIN, 0}, {m_err, POLLIN, 0}};
        if (::poll(fds, 2, ms) <= 0)
            return;
        char buffer[4096];
        for (int i = 0; i < 2; ++i) {
            if (fds[i].revents & (POLLIN | POLLHUP)) {
                const ssize_t n = ::read(fds[i].fd, buffer, sizeof(buffer));
                if (n > 0)
                    (i == 0 ? m_result.out : m_result.err).append(buffer, size_t(n));
            }
        }
    }

    // Waits until standard output or error holds `text`.
    bool waitFor(const std::string& text, std::chrono::milliseconds timeout)
    {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < end) {
            if (m_result.out.find(text) != std::string::npos || m_result.err.find(text) != std::string::npos)
                return true;
            pump(50);
        }
        return false;
    }

    // Waits for the exit; `idle` runs between reads (to close a message box, say).
    std::optional<Result> wait(std::chrono::milliseconds timeout, const std::function<void()>& idle = {})
    {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < end) {
            int status = 0;
            const pid_t done = ::waitpid(m_pid, &status, WNOHANG);
            if (done == m_pid) {
                m_done = true;
                for (int i = 0; i < 20; ++i)
                    pump(10);
                m_result.exited = WIFEXITED(status);
                m_result.status = WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status);
                return m_result;
            }
            pump(50);
            if (idle)
                idle();
        }
        return std::nullopt;
    }

    const Result& sofar() const { return m_result; }

private:
    pid_t m_pid = -1;
    int m_out = -1, m_err = -1;
    bool m_done = false;
    Result m_result;
};

// A temporary folder with the files given, removed at the end.
class TempDir
{
public:
    explicit TempDir(const std::string& tag)
    {
        std::string pattern = (fs::temp_directory_path() / ("dv_app_" + tag + "_XXXXXX")).string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        m_path = pattern;
    }
    ~TempDir()
    {
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    const fs::path& path() const { return m_path; }
    void write(const std::string& name, const std::string& content) const
    {
        fs::create_directories((m_path / name).parent_path());
        std::ofstream(m_path / name, std::ios::binary) << content;
    }

private:
    fs::path m_path;
};

inline std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Output of a command run through /bin/sh (test tools only, fixed commands).
inline std::string run(const std::string& command)
{
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
            out.append(buffer, n);
        ::pclose(pipe);
    }
    return out;
}

inline size_t count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}

} // namespace apptest
