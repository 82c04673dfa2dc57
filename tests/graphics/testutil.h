/*
 * Small helpers built on the standard library and POSIX calls; they report failure through an
 * empty result or a status value, not through exceptions of their own.
 */
#pragma once
// Temporary folders, files and outside tools for the graphics tests.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace gtest_util {

inline std::filesystem::path makeTempDir(const char* tag)
{
    // mkdtemp replaces the six X characters in place, so it needs a writable string. The folder is
    // not removed automatically; that is up to the caller.
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string("dv-") + tag + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data()))
        return {};
    return pattern;
}

inline std::string readFile(const std::filesystem::path& path)
{
    // A file that can't be opened gives an empty string, the same as an empty file.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeFile(const std::filesystem::path& path, const std::string& data)
{
    std::ofstream(path, std::ios::binary).write(data.data(), std::streamsize(data.size()));
}

// Runs a command line and returns its standard output; `status` gets the exit code.
inline std::string run(const std::string& command, int* status = nullptr)
{
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        if (status)
            *status = -1;
        return out;
    }
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, pipe)) > 0)
        out.append(buf, n);
    const int rc = pclose(pipe);
    // pclose returns a wait status, not the exit code itself. A command ended by a signal has no
    // exit code and gives -1, as does a pipe that could not be opened.
    if (status)
        *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return out;
}

// Makes one shell word. A single quote can't stand inside single quotes, so it closes them, adds
// an escaped quote and opens them again: it's becomes 'it'\''s'.
inline std::string quote(const std::string& s)
{
    std::string out = "'";
    for (char c : s)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

} // namespace gtest_util
