#include "launcher/manifest.h"

#include "launcher/crypto.h"
#include "launcher/json.h"
#include "launcher/names.h"

#include <arpa/inet.h>

#include <unordered_set>

namespace {

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool isControlOrDelete(unsigned char c) { return c < 0x20 || c == 0x7F; }

// One part of a numeric IPv4 host as the C library's strtoul with base 0
// reads it whole: decimal, octal after a leading 0, hexadecimal after "0x".
bool isNumberPart(std::string_view part)
{
    if (part.size() > 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X'))
        return part.substr(2).find_first_not_of("0123456789abcdefABCDEF") == std::string_view::npos;
    if (!part.empty() && part[0] == '0')
        return part.find_first_not_of("01234567") == std::string_view::npos;
    return !part.empty() && part.find_first_not_of("0123456789") == std::string_view::npos;
}

bool isCanonicalDecimalOctet(std::string_view part)
{
    if (part.empty() || part.size() > 3 || part.find_first_not_of("0123456789") != std::string_view::npos)
        return false;
    return (part.size() == 1 || part[0] != '0') && std::stoi(std::string(part)) <= 255;
}

// URL parsers rewrite numeric hosts (127.1 and 0x7f.0.0.1 both become
// 127.0.0.1, [0:0::1] becomes [::1]): only the form they would write is
// taken, so the host checked here is the host that is connected to.
bool isHostInWrittenForm(std::string_view host)
{
    if (host.front() == '[') {
        if (host.size() < 3 || host.back() != ']')
            return false;
        const std::string inner(host.substr(1, host.size() - 2));
        in6_addr address;
        char written[INET6_ADDRSTRLEN];
        return inet_pton(AF_INET6, inner.c_str(), &address) == 1 &&
               inet_ntop(AF_INET6, &address, written, sizeof(written)) && inner == written;
    }
    std::vector<std::string_view> parts;
    for (size_t start = 0;;) {
        const size_t dot = host.find('.', start);
        parts.push_back(host.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
        if (dot == std::string_view::npos)
            break;
        start = dot + 1;
    }
    bool numeric = parts.size() <= 4;
    for (const std::string_view part : parts)
        numeric = numeric && isNumberPart(part);
    if (!numeric)
        return true; // a name
    bool canonical = parts.size() == 4;
    for (const std::string_view part : parts)
        canonical = canonical && isCanonicalDecimalOctet(part);
    return canonical;
}

// NUL, control bytes and blanks end or split an address for the next parser,
// and '%' would be decoded into another host than the one checked.
bool isCleanHost(std::string_view host)
{
    for (const char c : host)
        if (isControlOrDelete(static_cast<unsigned char>(c)) || c == ' ' || c == '%')
            return false;
    return isHostInWrittenForm(host);
}

bool parseEntry(const JsonValue& object, ManifestEntry& entry, std::string& error)
{
    std::string path, sha;
    jsonFindString(object, "path", path);
    jsonFindString(object, "sha256", sha);
    int64_t size = 0;
    const bool hasSize = jsonFindInteger(object, "size", size);
    if (hasSize && size < 0) {
        error = "tamanho negativo: " + path;
        return false;
    }
    for (char& c : sha)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    bool shaOk = sha.size() == 64;
    for (const char c : sha)
        shaOk = shaOk && isHexDigit(c);
    if (!object.isObject() || path.empty() || !shaOk || size > kMaxEntrySize) {
        error = "entrada invalida: " + path;
        return false;
    }
    entry.widePath = toRelativeWidePath(path);
    if (!isSafeRelativePath(entry.widePath)) {
        error = "path inseguro no manifesto: " + path;
        return false;
    }
    if (isReservedPath(entry.widePath)) {
        error = "path reservado do launcher no manifesto: " + path;
        return false;
    }
    entry.path = std::move(path);
    entry.sha256 = std::move(sha);
    entry.size = size;
    entry.hasSize = hasSize;
    return true;
}

} // namespace

bool parseManifest(std::string_view bytes, UpdateManifest& out, std::string& error)
{
    out = UpdateManifest{};
    out.manifestSha256 = sha256Hex(bytes);

    JsonValue root;
    if (!parseJson(bytes, root) || !root.isObject()) {
        error = "json invalido";
        return false;
    }
    int64_t schema = 0;
    if (!jsonFindInteger(root, "schema", schema) || schema != 1) {
        error = "schema invalido";
        return false;
    }
    out.schema = 1;
    if (!jsonFindString(root, "channel", out.channel) || out.channel != "release") {
        error = "channel invalido";
        return false;
    }
    jsonFindString(root, "version", out.version);
    int64_t generation = 0;
    if (!jsonFindInteger(root, "generation", generation) || generation < 1 || generation > kMaxGeneration) {
        error = "generation invalida";
        return false;
    }
    out.generation = static_cast<int32_t>(generation);
    int64_t minimum = 1;
    if (jsonFindInteger(root, "minimumGeneration", minimum) && (minimum < 1 || minimum > generation)) {
        error = "minimumGeneration invalida";
        return false;
    }
    out.minimumGeneration = static_cast<int32_t>(minimum);
    jsonFindString(root, "createdAt", out.createdAt);

    const JsonValue* files = root.find("files");
    if (!files) {
        error = "manifest sem files";
        return false;
    }
    if (!files->isArray()) {
        error = "files nao e array";
        return false;
    }
    if (files->items.size() > kMaxManifestEntries) {
        error = "manifesto com arquivos demais";
        return false;
    }
    std::unordered_set<std::string> seen;
    seen.reserve(files->items.size());
    out.files.reserve(files->items.size());
    for (const JsonValue& item : files->items) {
        ManifestEntry entry;
        if (!parseEntry(item, entry, error))
            return false;
        if (!seen.insert(entry.widePath.string()).second) {
            error = "path duplicado no manifesto: " + entry.path;
            return false;
        }
        out.files.push_back(std::move(entry));
    }
    return true;
}

std::filesystem::path toRelativeWidePath(std::string_view utf8Path)
{
    std::string out;
    out.reserve(utf8Path.size());
    size_t i = 0;
    while (i <= utf8Path.size()) {
        size_t j = i;
        while (j < utf8Path.size() && utf8Path[j] != '/' && utf8Path[j] != '\\')
            ++j;
        const std::string_view segment = utf8Path.substr(i, j - i);
        if (!segment.empty() && segment != ".") {
            if (!out.empty())
                out += '/';
            out.append(segment);
        }
        i = j + 1;
    }
    return std::filesystem::path(out);
}

bool isSafeRelativePath(const std::filesystem::path& relative)
{
    const std::string& s = relative.native();
    if (s.empty())
        return false;
    if (s.find(':') != std::string::npos || s.find('\0') != std::string::npos)
        return false;
    if (s.front() == '/' || s.front() == '\\')
        return false;
    return s.find("..") == std::string::npos;
}

bool splitHttpsUrl(std::string_view url, std::string& host, uint16_t& port, std::string& path)
{
    constexpr std::string_view scheme = "https://";
    if (url.substr(0, scheme.size()) != scheme)
        return false;
    const std::string_view rest = url.substr(scheme.size());
    const size_t authorityEnd = rest.find_first_of("/?#");
    const std::string_view authority = rest.substr(0, authorityEnd);
    std::string_view tail = authorityEnd == std::string_view::npos ? std::string_view() : rest.substr(authorityEnd);
    if (authority.find('@') != std::string_view::npos)
        return false;

    std::string_view hostPart = authority;
    std::string_view portPart;
    bool hasPort = false;
    if (!authority.empty() && authority.front() == '[') {
        const size_t close = authority.find(']');
        if (close == std::string_view::npos)
            return false;
        hostPart = authority.substr(0, close + 1);
        const std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':')
                return false;
            hasPort = true;
            portPart = after.substr(1);
        }
    } else if (const size_t colon = authority.find(':'); colon != std::string_view::npos) {
        hostPart = authority.substr(0, colon);
        portPart = authority.substr(colon + 1);
        hasPort = true;
    }
    if (hostPart.empty() || hostPart == "[]" || !isCleanHost(hostPart))
        return false;

    uint32_t value = 443;
    if (hasPort) {
        if (portPart.empty() || portPart.size() > 5)
            return false;
        value = 0;
        for (const char c : portPart) {
            if (c < '0' || c > '9')
                return false;
            value = value * 10 + static_cast<uint32_t>(c - '0');
        }
        if (value < 1 || value > 65535)
            return false;
    }

    // The fragment never goes to the server, but a NUL or control byte there
    // still cuts or splits the address for whoever reads it as text.
    for (const char c : tail)
        if (isControlOrDelete(static_cast<unsigned char>(c)))
            return false;
    if (const size_t hash = tail.find('#'); hash != std::string_view::npos)
        tail = tail.substr(0, hash);
    std::string fullPath(tail);
    if (fullPath.empty() || fullPath.front() != '/')
        fullPath.insert(0, "/");
    host.assign(hostPart);
    port = static_cast<uint16_t>(value);
    path = std::move(fullPath);
    return true;
}
