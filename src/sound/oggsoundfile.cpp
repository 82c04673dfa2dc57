#include "sound/oggsoundfile.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <limits>

#include "base/log/filestream.h"
#include "base/log/logger.h"

namespace {

std::atomic<unsigned> g_readChunkLimit{0};

// vorbisfile is C: nothing may throw through it, so every callback catches.
size_t readCallback(void* ptr, size_t size, size_t nmemb, void* source)
{
    auto* stream = static_cast<FileStream*>(source);
    if (size == 0 || size > std::numeric_limits<uint32_t>::max())
        return 0;
    size_t count = std::min<size_t>(nmemb, std::numeric_limits<uint32_t>::max() / size);
    if (const unsigned limit = g_readChunkLimit.load(std::memory_order_relaxed))
        count = std::min<size_t>(count, std::max<size_t>(1, limit / size));
    try {
        return static_cast<size_t>(std::max(0, stream->read(ptr, uint32_t(size), uint32_t(count))));
    } catch (const std::exception&) {
        return 0;
    }
}

int seekCallback(void* source, ogg_int64_t offset, int whence)
{
    auto* stream = static_cast<FileStream*>(source);
    int64_t target;
    switch (whence) {
    case SEEK_SET: target = offset; break;
    case SEEK_CUR: target = int64_t(stream->tell()) + offset; break;
    case SEEK_END: target = int64_t(stream->size()) + offset; break;
    default: return -1;
    }
    // A position the stream refuses is reported, never wrapped to 32 bits.
    if (target < 0 || target > int64_t(stream->size()))
        return -1;
    try {
        stream->seek(uint32_t(target));
    } catch (const std::exception&) {
        return -1;
    }
    return 0;
}

int closeCallback(void* source)
{
    try {
        static_cast<FileStream*>(source)->close();
    } catch (const std::exception&) {
    }
    return 0;
}

long tellCallback(void* source) { return long(static_cast<FileStream*>(source)->tell()); }

} // namespace

OggSoundFile::OggSoundFile(std::shared_ptr<FileStream> file) : SoundFile(std::move(file)) {}

OggSoundFile::~OggSoundFile()
{
    // Before the base lets go of the stream the callbacks read.
    if (m_open)
        ov_clear(&m_vorbis);
}

void OggSoundFile::setReadChunkLimit(unsigned bytes) { g_readChunkLimit.store(bytes, std::memory_order_relaxed); }

int OggSoundFile::pcmSize(int channels, int64_t frames)
{
    if (channels <= 0 || frames <= 0)
        return 0;
    const int64_t bytes = int64_t(channels) * frames * 2;
    if (bytes / frames / 2 != channels || bytes > std::numeric_limits<int32_t>::max())
        return 0;
    return int(bytes);
}

bool OggSoundFile::openDecoder()
{
    const ov_callbacks callbacks{readCallback, seekCallback, closeCallback, tellCallback};
    const int result = ov_open_callbacks(m_file.get(), &m_vorbis, nullptr, 0, callbacks);
    // A failed open clears the handle itself and leaves the stream open.
    m_open = result == 0;
    const vorbis_info* info = m_open ? ov_info(&m_vorbis, -1) : nullptr;
    if (!info) {
        g_logger.error("Ogg file not supported: {}", getName());
        return false;
    }
    m_channels = info->channels;
    m_rate = int(info->rate);
    m_bitsPerSample = 16;
    m_size = pcmSize(m_channels, ov_pcm_total(&m_vorbis, -1));
    return true;
}

int OggSoundFile::read(void* buffer, int size)
{
    if (size <= 0 || !m_open)
        return 0;
    auto* out = static_cast<char*>(buffer);
    int total = 0;
    int section = 0;
    while (size > 0) {
        const long n = ov_read(&m_vorbis, out + total, size, 0, 2, 1, &section);
        if (n == OV_HOLE)
            continue; // a gap in the stream: the decoder resumes after it
        if (n <= 0)
            break; // end of data, or a stream the decoder cannot go on with
        total += int(n);
        size -= int(n);
    }
    return total;
}

void OggSoundFile::reset()
{
    if (m_open)
        ov_pcm_seek(&m_vorbis, 0);
}
