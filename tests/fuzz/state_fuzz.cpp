// libFuzzer target: any state file text reads into a record (defaults when
// malformed), and the record written out reads back equal and writes the same
// bytes again.
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "launcher/state.h"

namespace {

bool same(const UpdateState& a, const UpdateState& b)
{
    return a.generation == b.generation && a.minimumGeneration == b.minimumGeneration && a.version == b.version &&
           a.manifestSha256 == b.manifestSha256 && a.files == b.files && a.valid == b.valid;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    UpdateState state;
    try {
        state = parseUpdateState(text);
    } catch (const std::out_of_range&) {
        return 0; // integers beyond 64 bits end the run by design
    }
    if (state.valid != (state.generation > 0 && isSha256Hex(state.manifestSha256)))
        std::abort();
    const std::string written = formatUpdateState(state);
    const UpdateState back = parseUpdateState(written);
    if (!same(state, back) || formatUpdateState(back) != written)
        std::abort();
    return 0;
}
