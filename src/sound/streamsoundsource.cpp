#include "sound/streamsoundsource.h"

#include <algorithm>
#include <vector>

#include <AL/al.h>

#include "base/log/logger.h"
#include "sound/alerror.h"
#include "sound/soundbuffer.h"
#include "sound/soundfile.h"

namespace {

// Every fill decodes here and uploads from here: no allocation per fill.
// Used on the logic thread only; the first use is guarded by the static.
uint8_t* scratchBlock()
{
    static std::vector<uint8_t> block(StreamSoundSource::STREAM_FRAGMENT_SIZE, 0);
    return block.data();
}

} // namespace

StreamSoundSource::StreamSoundSource()
{
    for (auto& buffer : m_buffers)
        buffer = std::make_shared<SoundBuffer>();
}

StreamSoundSource::~StreamSoundSource()
{
    StreamSoundSource::stop();
    for (auto& buffer : m_buffers)
        buffer.reset();
    m_soundFile.reset();
}

void StreamSoundSource::setSoundFile(const std::shared_ptr<SoundFile>& soundFile)
{
    m_soundFile = soundFile;
    if (m_waitingFile) {
        m_waitingFile = false;
        play();
    }
}

void StreamSoundSource::play()
{
    relist();
    // Without an OpenAL source the stream has ended before it began.
    if (!m_source) {
        m_playing = false;
        return;
    }
    m_playing = true;
    if (!m_soundFile) {
        m_waitingFile = true;
        return;
    }
    if (m_eof) {
        m_soundFile->reset();
        m_eof = false;
    }
    queueBuffers();
    SoundSource::play();
}

void StreamSoundSource::stop()
{
    m_playing = false;
    if (m_waitingFile) {
        m_waitingFile = false;
        return;
    }
    if (!m_source)
        return;
    SoundSource::stop();
    unqueueBuffers();
}

void StreamSoundSource::queueBuffers()
{
    ALint queued = 0;
    alGetSourcei(m_source, AL_BUFFERS_QUEUED, &queued);
    for (int i = 0; i < STREAM_BUFFER_COUNT - queued; ++i) {
        if (!fillBufferAndQueue(m_buffers[size_t(i)]->getId()))
            break;
    }
}

void StreamSoundSource::unqueueBuffers()
{
    ALint queued = 0;
    alGetSourcei(m_source, AL_BUFFERS_QUEUED, &queued);
    for (int i = 0; i < queued; ++i) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(m_source, 1, &buffer);
    }
}

bool StreamSoundSource::fillBufferAndQueue(uint32_t buffer)
{
    if (m_waitingFile || !m_soundFile)
        return false;
    const int format = m_soundFile->getSampleFormat();
    const int size = STREAM_FRAGMENT_SIZE;
    uint8_t* block = scratchBlock();

    int n = 0;
    bool afterRewind = false;
    while (true) {
        const int got = std::max(0, m_soundFile->read(block + n, size - n));
        n += got;
        if (n >= size)
            break;
        // A file with nothing after a rewind ends like the end of the file,
        // so an empty looping file cannot spin here.
        if (m_looping && !(afterRewind && got == 0)) {
            m_soundFile->reset();
            afterRewind = true;
            continue;
        }
        m_eof = true;
        break;
    }

    if (n > 0) {
        alBufferData(buffer, format, block, n, m_soundFile->getRate());
        if (const ALenum err = alGetError(); err != AL_NO_ERROR)
            g_logger.error("Unable to refill audio buffer for '{}': {}", m_soundFile->getName(), alErrorText(err));
        ALuint name = buffer;
        alSourceQueueBuffers(m_source, 1, &name);
        if (const ALenum err = alGetError(); err != AL_NO_ERROR)
            g_logger.error("Unable to queue audio buffer for '{}': {}", m_soundFile->getName(), alErrorText(err));
    }
    return n >= size && !m_eof;
}

void StreamSoundSource::update()
{
    if (m_waitingFile)
        return;
    SoundSource::update();
    if (!m_source)
        return;

    ALint processed = 0;
    alGetSourcei(m_source, AL_BUFFERS_PROCESSED, &processed);
    for (int i = 0; i < processed; ++i) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(m_source, 1, &buffer);
        if (!fillBufferAndQueue(buffer))
            break;
    }

    if (isSourcePlaying() || !m_playing)
        return;
    if (!m_looping && m_eof) {
        stop();
        return;
    }
    // The source ran dry. A stopped source reports every queued buffer as
    // processed, so a drained stream has just been refilled here: without a
    // restart it would stay silent for good while counting as playing.
    if (processed == 0 || !m_looping)
        g_logger.traceError("audio buffer underrun");
    play();
}
