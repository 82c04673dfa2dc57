/*
 * Moves decoded PCM from a sound file into one OpenAL buffer, whose name lives exactly as long as
 * the object. The file overload checks format and size, reads everything into a temporary block
 * and hands that to the raw overload, which does the upload.
 */
#include "sound/soundbuffer.h"

#include "sound/alerror.h"

#include "base/log/logger.h"
#include "sound/soundfile.h"

SoundBuffer::SoundBuffer()
{
    ALuint id = 0;
    alGenBuffers(1, &id);
    m_id = id;
}

SoundBuffer::~SoundBuffer()
{
    ALuint id = m_id;
    // OpenAL refuses to delete a buffer still attached to a source, so sources must let go first.
    alDeleteBuffers(1, &id);
}

bool SoundBuffer::fill(const std::shared_ptr<SoundFile>& file)
{
    const int format = file->getSampleFormat();
    if (format == AL_UNDETERMINED) {
        g_logger.error("Unable to determine sample format for '{}'", file->getName());
        return false;
    }
    // No size known: nothing is allocated from it.
    const int size = file->getSize();
    std::vector<uint8_t> block(size > 0 ? size_t(size) : 0);
    if (size <= 0 || file->read(block.data(), size) <= 0) {
        g_logger.error("Unable to fill audio buffer data for '{}'", file->getName());
        return false;
    }
    // A short read uploads the whole block; its tail stays silent.
    return fill(format, block, size, file->getRate());
}

bool SoundBuffer::fill(int format, const std::vector<uint8_t>& data, int size, int rate)
{
    if (size < 0 || size_t(size) > data.size()) {
        g_logger.error("Unable to fill audio buffer data: {}", "size beyond the data");
        return false;
    }
    // alBufferData copies the bytes, so the caller may free data afterwards.
    alBufferData(m_id, format, data.data(), size, rate);
    if (const ALenum err = alGetError(); err != AL_NO_ERROR) {
        g_logger.error("Unable to fill audio buffer data: {}", alErrorText(err));
        return false;
    }
    return true;
}
