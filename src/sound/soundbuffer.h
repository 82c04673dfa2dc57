#pragma once
// One OpenAL buffer, shared by the preload cache and the sources playing it.
#include <cstdint>
#include <memory>
#include <vector>

class SoundFile;

class SoundBuffer : public std::enable_shared_from_this<SoundBuffer>
{
public:
    SoundBuffer();
    ~SoundBuffer();
    SoundBuffer(const SoundBuffer&) = delete;
    SoundBuffer& operator=(const SoundBuffer&) = delete;

    // Decodes the whole file into the buffer.
    bool fill(const std::shared_ptr<SoundFile>& file);
    // Uploads size bytes of PCM (at most data.size()).
    bool fill(int format, const std::vector<uint8_t>& data, int size, int rate);
    uint32_t getId() const { return m_id; }

private:
    uint32_t m_id = 0;
};
using SoundBufferPtr = std::shared_ptr<SoundBuffer>;
