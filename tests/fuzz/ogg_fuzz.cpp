// libFuzzer target: an Ogg file read through our file stream and callbacks
// gives what vorbisfile gives reading the same bytes from memory itself: the
// same verdict on opening, the same format and size, the same PCM bytes, and
// the same first bytes again after a reset.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <string>

#include <vorbis/vorbisfile.h>

#include "base/log/filestream.h"
#include "sound/oggsoundfile.h"

namespace {

// Enough PCM to pass the first pages; a longer file is compared this far.
constexpr int kMaxPcm = 1 << 18;
constexpr int kChunk = 4096;

struct Memory
{
    const uint8_t* data;
    size_t size;
    size_t pos = 0;
};

size_t memRead(void* out, size_t size, size_t count, void* source)
{
    auto* m = static_cast<Memory*>(source);
    if (size == 0)
        return 0;
    const size_t n = std::min(count, (m->size - m->pos) / size);
    std::memcpy(out, m->data + m->pos, n * size);
    m->pos += n * size;
    return n;
}

int memSeek(void* source, ogg_int64_t offset, int whence)
{
    auto* m = static_cast<Memory*>(source);
    const int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? int64_t(m->pos) : int64_t(m->size);
    if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END)
        return -1;
    const int64_t target = base + offset;
    if (target < 0 || target > int64_t(m->size))
        return -1;
    m->pos = size_t(target);
    return 0;
}

long memTell(void* source) { return long(static_cast<Memory*>(source)->pos); }

// The read loop of a client: holes are skipped, the end or an error stops.
std::string readAll(OggVorbis_File& vf, int limit)
{
    std::string pcm(size_t(limit), '\0');
    int total = 0, section = 0;
    while (total < limit) {
        const long n = ov_read(&vf, pcm.data() + total, limit - total, 0, 2, 1, &section);
        if (n == OV_HOLE)
            continue;
        if (n <= 0)
            break;
        total += int(n);
    }
    pcm.resize(size_t(total));
    return pcm;
}

std::string readAll(OggSoundFile& file, int limit)
{
    std::string pcm;
    char chunk[kChunk];
    while (int(pcm.size()) < limit) {
        const int n = file.read(chunk, std::min(kChunk, limit - int(pcm.size())));
        if (n <= 0)
            break;
        pcm.append(chunk, size_t(n));
    }
    return pcm;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Memory memory{data, size};
    OggVorbis_File vf{};
    const ov_callbacks callbacks{memRead, memSeek, nullptr, memTell};
    const bool refOpen = ov_open_callbacks(&memory, &vf, nullptr, 0, callbacks) == 0;

    auto stream = std::make_shared<FileStream>("fuzz.ogg", std::span<const uint8_t>(data, size));
    OggSoundFile file(stream);
    const bool ourOpen = file.openDecoder();
    if (ourOpen != (refOpen && ov_info(&vf, -1)))
        std::abort();
    if (!refOpen)
        return 0;
    const vorbis_info* info = ov_info(&vf, -1);
    if (info) {
        if (file.getChannels() != info->channels || file.getRate() != int(info->rate) ||
            file.getSize() != OggSoundFile::pcmSize(info->channels, ov_pcm_total(&vf, -1)))
            std::abort();
        const std::string expected = readAll(vf, kMaxPcm);
        if (readAll(file, kMaxPcm) != expected)
            std::abort();
        // From the first sample again: the same first bytes.
        file.reset();
        ov_pcm_seek(&vf, 0);
        if (readAll(file, kChunk) != readAll(vf, kChunk))
            std::abort();
    }
    ov_clear(&vf);
    return 0;
}
