/*
 * Each class here changes something in its constructor and undoes it in its destructor: a folder
 * on disk, the work directory, or environment variables. The last two affect the whole process, so
 * nested objects must end in reverse order.
 */
#include "support/tempdir.h"

#include <cstdlib>
#include <stdexcept>

#include <unistd.h>

namespace dvtest {

TempDir::TempDir(std::string_view tag) : TempDir(tag, fs::temp_directory_path()) {}

TempDir::TempDir(std::string_view tag, const fs::path& parent)
{
    std::string pattern = (parent / ("dv-" + std::string(tag) + "-XXXXXX")).string();
    // mkdtemp writes the chosen name over the X's in place, so `pattern` holds the real path
    // afterwards.
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed for " + pattern);
    m_path = fs::canonical(pattern);
}

TempDir::~TempDir()
{
    // Taking the error code keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(m_path, ec);
}

WorkDir::WorkDir(const fs::path& dir)
    : m_previous(fs::current_path())
{
    fs::current_path(dir);
}

WorkDir::~WorkDir()
{
    std::error_code ec;
    fs::current_path(m_previous, ec);
}

namespace {

constexpr const char* kHomeVariables[][2] = {
    {"HOME", "home"},
    {"XDG_DATA_HOME", "data"},
    {"XDG_CONFIG_HOME", "config"},
    {"XDG_STATE_HOME", "state"},
    {"XDG_CACHE_HOME", "cache"},
    {"XDG_RUNTIME_DIR", "runtime"},
};

} // namespace

IsolatedHome::IsolatedHome()
{
    for (const auto& [name, sub] : kHomeVariables) {
        const char* old = std::getenv(name);
        // An unset variable is kept as nullopt, apart from one set to empty, so it can be unset
        // again.
        m_saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        fs::create_directories(m_dir / sub);
        ::setenv(name, (m_dir / sub).c_str(), 1);
    }
    fs::permissions(m_dir / "runtime", fs::perms::owner_all, fs::perm_options::replace);
}

IsolatedHome::~IsolatedHome()
{
    for (const auto& [name, value] : m_saved) {
        if (value)
            ::setenv(name.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }
}

} // namespace dvtest
