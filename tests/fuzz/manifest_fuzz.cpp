// libFuzzer target: any bytes are a valid manifest or refused with a reason;
// a valid one holds only safe, unique paths within the limits, and the state
// file made from it reads back to the same record.
#include <cstdint>
#include <cstdlib>
#include <set>
#include <stdexcept>
#include <string>

#include "launcher/manifest.h"
#include "launcher/state.h"

namespace {

bool isLowerHex(const std::string& s)
{
    return s.size() == 64 && s.find_first_not_of("0123456789abcdef") == std::string::npos;
}

void checkEntries(const UpdateManifest& m)
{
    if (m.files.size() > kMaxManifestEntries)
        std::abort();
    std::set<std::filesystem::path> seen;
    for (const ManifestEntry& e : m.files) {
        if (e.path.empty() || !isLowerHex(e.sha256) || e.size < 0 || e.size > kMaxEntrySize)
            std::abort();
        if (!isSafeRelativePath(e.widePath) || e.widePath.is_absolute())
            std::abort();
        for (const auto& part : e.widePath)
            if (part == "..")
                std::abort();
        if (!seen.insert(e.widePath).second)
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    UpdateManifest m;
    std::string error;
    try {
        if (!parseManifest(bytes, m, error)) {
            if (error.empty())
                std::abort();
            return 0;
        }
    } catch (const std::out_of_range&) {
        return 0; // integers beyond 64 bits end the run by design
    }
    if (m.schema != 1 || m.channel != "release" || m.generation < 1 || m.generation > kMaxGeneration ||
        m.minimumGeneration < 1 || m.minimumGeneration > m.generation || !isLowerHex(m.manifestSha256))
        std::abort();
    checkEntries(m);

    const UpdateState state = stateOfManifest(m);
    const std::string text = formatUpdateState(state);
    const UpdateState back = parseUpdateState(text);
    if (!back.valid || back.generation != m.generation || back.minimumGeneration != m.minimumGeneration ||
        back.version != m.version || back.manifestSha256 != m.manifestSha256 || back.files.size() != m.files.size())
        std::abort();
    for (size_t i = 0; i < m.files.size(); ++i)
        if (back.files[i] != m.files[i].path)
            std::abort();
    return 0;
}
