#include "launcher/state.h"

#include "launcher/json.h"

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

std::filesystem::path updateStatePath(const std::filesystem::path& clientRoot)
{
    return clientRoot / "data" / "update-state.json";
}

bool isSha256Hex(std::string_view text)
{
    if (text.size() != 64)
        return false;
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return false;
    return true;
}

bool readWholeFile(const std::filesystem::path& path, std::string& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return false;
    out = std::move(bytes);
    return true;
}

UpdateState readUpdateState(const std::filesystem::path& path)
{
    UpdateState state;
    std::string text;
    if (!readWholeFile(path, text) || text.empty())
        return state;
    JsonValue root;
    if (!parseJson(text, root) || !root.isObject())
        return state;
    int64_t value = 0;
    if (jsonFindInteger(root, "generation", value))
        state.generation = static_cast<int32_t>(value);
    if (jsonFindInteger(root, "minimumGeneration", value))
        state.minimumGeneration = static_cast<int32_t>(value);
    jsonFindString(root, "version", state.version);
    jsonFindString(root, "manifestSha256", state.manifestSha256);
    jsonFindStringArray(root, "files", state.files);
    state.valid = state.generation > 0 && isSha256Hex(state.manifestSha256);
    return state;
}

std::string formatUpdateState(const UpdateState& state)
{
    std::string text = "{\n";
    text += "  \"generation\": " + std::to_string(state.generation) + ",\n";
    text += "  \"minimumGeneration\": " + std::to_string(state.minimumGeneration) + ",\n";
    text += "  \"version\": \"" + jsonEscape(state.version) + "\",\n";
    text += "  \"manifestSha256\": \"" + jsonEscape(state.manifestSha256) + "\",\n";
    text += "  \"files\": [";
    for (size_t i = 0; i < state.files.size(); ++i) {
        text += i == 0 ? "\n" : ",\n";
        text += "    \"" + jsonEscape(state.files[i]) + "\"";
    }
    text += state.files.empty() ? "]" : "\n  ]";
    text += "\n}\n";
    return text;
}

void syncFolder(const std::filesystem::path& folder)
{
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

bool writeFileAtomically(const std::filesystem::path& path, std::string_view bytes, unsigned mode)
{
    fs::path tmp = path;
    tmp += ".tmp";
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0)
        return false;
    bool ok = ::fchmod(fd, mode) == 0;
    size_t done = 0;
    while (ok && done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            ok = false;
        else
            done += static_cast<size_t>(n);
    }
    ok = ok && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (ok)
        ok = ::rename(tmp.c_str(), path.c_str()) == 0;
    if (!ok) {
        ::unlink(tmp.c_str());
        return false;
    }
    syncFolder(path.parent_path());
    return true;
}

bool writeUpdateState(const std::filesystem::path& path, const UpdateState& state)
{
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    return writeFileAtomically(path, formatUpdateState(state));
}

bool writeUpdateState(const std::filesystem::path& path, const UpdateManifest& manifest)
{
    UpdateState state;
    state.generation = manifest.generation;
    state.minimumGeneration = manifest.minimumGeneration;
    state.version = manifest.version;
    state.manifestSha256 = manifest.manifestSha256;
    state.files.reserve(manifest.files.size());
    for (const ManifestEntry& entry : manifest.files)
        state.files.push_back(entry.path);
    return writeUpdateState(path, state);
}

void cleanStrayFiles(const std::filesystem::path& clientRoot)
{
    std::error_code ec;
    fs::remove(clientRoot / ".dornavel-update-state.json", ec);
    fs::remove_all(clientRoot / ".update-backup", ec);
    fs::remove(clientRoot / kWriteProbe, ec);
    for (const char* name : {kClientProgram, kLauncherProgram, "init.lua", "config.ini", "cacert.pem"})
        fs::remove(clientRoot / (std::string(name) + ".tmp"), ec);
    for (const char* folder : {"data", "modules"}) {
        const fs::path dir = clientRoot / folder;
        if (!fs::is_directory(fs::symlink_status(dir, ec)))
            continue;
        std::vector<fs::path> leftovers;
        for (fs::directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec), end; !ec && it != end;
             it.increment(ec)) {
            const fs::path& entry = it->path();
            if (entry.filename().extension() != ".tmp")
                continue;
            fs::path original = entry;
            original.replace_extension();
            if (fs::exists(fs::symlink_status(original, ec)))
                leftovers.push_back(entry);
        }
        for (const fs::path& entry : leftovers)
            fs::remove(entry, ec);
    }
}
