#include "launcher/state.h"

#include "launcher/json.h"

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

UpdateState parseUpdateState(std::string_view text)
{
    UpdateState state;
    JsonValue root;
    if (text.empty() || !parseJson(text, root) || !root.isObject())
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

UpdateState readUpdateState(const std::filesystem::path& path)
{
    std::string text;
    if (!readWholeFile(path, text))
        return UpdateState{};
    return parseUpdateState(text);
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

UpdateState stateOfManifest(const UpdateManifest& manifest)
{
    UpdateState state;
    state.generation = manifest.generation;
    state.minimumGeneration = manifest.minimumGeneration;
    state.version = manifest.version;
    state.manifestSha256 = manifest.manifestSha256;
    state.files.reserve(manifest.files.size());
    for (const ManifestEntry& entry : manifest.files)
        state.files.push_back(entry.path);
    state.valid = state.generation > 0 && isSha256Hex(state.manifestSha256);
    return state;
}

bool writeUpdateState(const std::filesystem::path& path, const UpdateState& state)
{
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    return writeFileAtomically(path, formatUpdateState(state));
}

bool writeUpdateState(const std::filesystem::path& path, const UpdateManifest& manifest)
{
    return writeUpdateState(path, stateOfManifest(manifest));
}
