/*
 * Gives tests throwaway folders, whole-file reads and writes, and two ways to start programs. The
 * folder classes tie a directory made by mkdtemp to an object's lifetime: the constructor creates
 * it and the destructor removes the tree. sh hands a line to the shell and throws on failure, so
 * text put into that line goes through quote first, while run bypasses the shell and reports the
 * exit status for the caller to check. Both collect standard output only.
 */
#pragma once
// Small helpers of the file-layer tests: temporary folders, files, and
// running standard tools as oracles.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testutil {

namespace fs = std::filesystem;

class TempDir
{
public:
    TempDir()
    {
        // mkdtemp overwrites the X's in place, so the pattern must be a writable string;
        // afterwards it holds the real name.
        std::string pattern = (fs::temp_directory_path() / "dvtest-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        // Resolves links in the temporary path, so that comparisons with other resolved paths
        // hold.
        m_path = fs::canonical(pattern);
    }
    ~TempDir()
    {
        // With an error code remove_all does not throw on a file system error, which in a
        // destructor would end the program.
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    // A copy would remove the same folder a second time, while the other object still uses it.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const fs::path& path() const { return m_path; }
    // The folder as a text with a trailing '/'.
    std::string dir() const { return m_path.string() + "/"; }
    std::string string() const { return m_path.string(); }
    const char* c_str() const { return m_path.c_str(); }
    // An absolute p replaces the folder altogether, as with any fs::path, so pass relative names.
    fs::path operator/(const fs::path& p) const { return m_path / p; }

private:
    fs::path m_path;
};

inline void writeFile(const fs::path& path, const std::string& data)
{
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

// A file that cannot be opened gives an empty string, the same as an empty file.
inline std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Single-quoted for /bin/sh.
inline std::string quote(const std::string& text)
{
    std::string out = "'";
    for (char c : text) {
        // A single quote cannot be escaped inside single quotes, so the text is closed, an escaped
        // quote added and the text reopened: a'b becomes 'a'\''b'.
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

// Runs a shell command line (fixed test text) and returns its standard output;
// throws when it exits with a failure.
inline std::string sh(const std::string& command)
{
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        throw std::runtime_error("popen failed");
    std::string out;
    std::array<char, 4096> buffer{};
    size_t n;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        out.append(buffer.data(), n);
    // This is a wait status, not an exit code: on Linux exit code 1 shows as 256 in the message.
    const int status = pclose(pipe);
    if (status != 0)
        throw std::runtime_error("command failed (" + std::to_string(status) + "): " + command);
    return out;
}

// A final newline adds no empty entry, but inner empty lines stay: "a\n\nb\n" gives "a", "", "b",
// and empty text gives nothing.
inline std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        out.push_back(line);
    return out;
}

struct RunResult
{
    // Stays -1 when the program did not exit normally, for example when a signal ended it.
    int status = -1;
    std::string out;
};

// Runs argv[0] with the arguments in the folder cwd, with extra "NAME=value"
// environment entries, and collects its standard output.
inline RunResult run(const std::vector<std::string>& argv, const fs::path& cwd = {},
                     const std::vector<std::string>& env = {})
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    const pid_t pid = fork();
    if (pid == 0) {
        // The copy on descriptor 1 does not inherit close-on-exec, so it survives execv while both
        // original pipe ends close.
        dup2(fds[1], 1);
        if (!cwd.empty() && chdir(cwd.c_str()) != 0)
            _exit(126);
        // putenv keeps the pointer instead of copying; the strings live in the child's memory
        // until execv replaces it.
        for (const std::string& e : env)
            putenv(const_cast<char*>(e.c_str()));
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        // No PATH search: argv[0] must be a path, and a relative one is resolved after the chdir,
        // so against cwd.
        execv(args[0], args.data());
        // Reached only when execv fails. _exit skips the exit handlers and stream buffers
        // inherited from the test program.
        _exit(127);
    }
    // While the parent holds the write end, read never reports end of file and the loop below
    // would hang.
    close(fds[1]);
    RunResult result;
    std::array<char, 4096> buffer{};
    ssize_t n;
    // Drains the pipe before waiting; a child with more output than the pipe holds would otherwise
    // block for ever.
    while ((n = read(fds[0], buffer.data(), buffer.size())) > 0)
        result.out.append(buffer.data(), static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// Points HOME and the XDG folders at a temporary folder for the whole test
// program, before any test runs.
class IsolatedHome
{
public:
    IsolatedHome()
    {
        std::string pattern = (fs::temp_directory_path() / "dvhome-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        m_root = pattern;
        // The last argument, 1, replaces a value already set. Programs started later by run or sh
        // inherit these variables.
        setenv("HOME", (m_root / "home").c_str(), 1);
        setenv("XDG_DATA_HOME", (m_root / "data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (m_root / "config").c_str(), 1);
        setenv("XDG_STATE_HOME", (m_root / "state").c_str(), 1);
        setenv("XDG_CACHE_HOME", (m_root / "cache").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (m_root / "runtime").c_str(), 1);
        for (const char* sub : {"home", "data", "config", "state", "cache", "runtime"})
            fs::create_directories(m_root / sub);
    }
    ~IsolatedHome()
    {
        std::error_code ec;
        fs::remove_all(m_root, ec);
    }
    const fs::path& root() const { return m_root; }

private:
    fs::path m_root;
};

} // namespace testutil
