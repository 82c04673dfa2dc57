#include "launcher/paths.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace fs = std::filesystem;

bool existsOrThrow(const fs::path& path)
{
    std::error_code ec;
    const fs::file_status st = fs::status(path, ec);
    if (ec && ec != std::errc::no_such_file_or_directory && ec != std::errc::not_a_directory)
        throw fs::filesystem_error("exists", path, ec);
    return !ec && fs::exists(st);
}

bool isInsideRoot(const std::filesystem::path& root, const std::filesystem::path& candidate)
{
    std::error_code ec;
    const std::filesystem::path canonicalRoot = std::filesystem::weakly_canonical(root, ec);
    if (ec)
        return false;
    const std::filesystem::path canonicalCandidate = std::filesystem::weakly_canonical(candidate, ec);
    if (ec)
        return false;
    std::string prefix = canonicalRoot.string();
    if (prefix.empty())
        return true;
    const std::string target = canonicalCandidate.string();
    std::string bare = prefix;
    while (bare.size() > 1 && bare.back() == '/')
        bare.pop_back();
    if (target == bare)
        return true;
    if (prefix.back() != '/')
        prefix += '/';
    return target.size() >= prefix.size() && target.compare(0, prefix.size(), prefix) == 0;
}

std::string percentEncodePath(std::string_view utf8Path)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(utf8Path.size());
    for (const char ch : utf8Path) {
        const auto c = static_cast<unsigned char>(ch);
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-'
            || c == '.' || c == '/' || c == '_' || c == '~';
        if (keep) {
            out += ch;
        } else {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 0xF];
        }
    }
    return out;
}

std::filesystem::path launcherStateFolder()
{
    if (const char* xdg = std::getenv("XDG_STATE_HOME"); xdg && *xdg == '/')
        return fs::path(xdg) / "Dornavel";
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
        if (const passwd* pw = ::getpwuid(::getuid()))
            home = pw->pw_dir;
    }
    if (!home || !*home)
        return {};
    return fs::path(home) / ".local" / "state" / "Dornavel";
}

std::string clientFolderKey(const std::filesystem::path& clientRoot)
{
    uint64_t hash = 14695981039346656037ull;
    for (const char c : clientRoot.native()) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    char name[17];
    std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(hash));
    return name;
}
