#pragma once
// Temporary folders that clean up after themselves.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dvtest {

namespace fs = std::filesystem;

// A fresh folder under the system temporary folder (its real path, symbolic
// links resolved), removed with its content at the end.
class TempDir
{
public:
    explicit TempDir(std::string_view tag = "test");
    // The same under another parent folder.
    TempDir(std::string_view tag, const fs::path& parent);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const fs::path& path() const { return m_path; }
    fs::path operator/(const fs::path& p) const { return m_path / p; }
    std::string string() const { return m_path.string(); }
    const char* c_str() const { return m_path.c_str(); }
    // The folder with a trailing '/'.
    std::string dir() const { return m_path.string() + "/"; }

private:
    fs::path m_path;
};

// Makes `dir` the work directory of the test program while it lives.
class WorkDir
{
public:
    explicit WorkDir(const fs::path& dir);
    ~WorkDir();
    WorkDir(const WorkDir&) = delete;
    WorkDir& operator=(const WorkDir&) = delete;

private:
    fs::path m_previous;
};

// Points HOME and the XDG folders at a temporary folder while it lives (make
// it a global of the test program so that it holds before any test runs).
class IsolatedHome
{
public:
    IsolatedHome();
    ~IsolatedHome();
    IsolatedHome(const IsolatedHome&) = delete;
    IsolatedHome& operator=(const IsolatedHome&) = delete;

    const fs::path& root() const { return m_dir.path(); }

private:
    TempDir m_dir{"home"};
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved; // restored at the end
};

} // namespace dvtest
