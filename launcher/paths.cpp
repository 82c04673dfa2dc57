#include "launcher/paths.h"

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
