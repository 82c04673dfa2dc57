#pragma once
// Ogg Vorbis through vorbisfile, reading the compressed bytes from memory.
#include <vorbis/vorbisfile.h>

#include "sound/soundfile.h"

class OggSoundFile : public SoundFile
{
public:
    explicit OggSoundFile(std::shared_ptr<FileStream> file);
    ~OggSoundFile() override;

    // Fills channels, rate, sample width and PCM size; false when the stream
    // is not a Vorbis stream.
    bool openDecoder();
    int read(void* buffer, int size) override;
    void reset() override;

    // The PCM byte count of channels x frames, 0 ("no size") for a decoder
    // error code, no frames or more than a signed 32-bit count holds.
    static int pcmSize(int channels, int64_t frames);

    // Test seam: the most bytes the decoder gets per read callback (0 = all).
    static void setReadChunkLimit(unsigned bytes);

private:
    OggVorbis_File m_vorbis{};
    bool m_open = false;
};
