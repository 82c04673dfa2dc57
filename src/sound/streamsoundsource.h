#pragma once
// A source that decodes its file block by block into four buffers kept
// queued, refilling each one the library has played. The file may arrive
// after play(): the stream then waits and starts when it comes.
#include <array>
#include <memory>

#include "sound/soundsource.h"

class SoundBuffer;
class SoundFile;

class StreamSoundSource : public SoundSource
{
public:
    static constexpr int STREAM_BUFFER_COUNT = 4;
    static constexpr int STREAM_FRAGMENT_SIZE = 102400;

    StreamSoundSource();
    ~StreamSoundSource() override;

    // Starts a waiting stream.
    void setSoundFile(const std::shared_ptr<SoundFile>& soundFile);
    const std::shared_ptr<SoundFile>& getSoundFile() const { return m_soundFile; }

    void play() override;
    void stop() override;
    // Play was asked for and no stop since (not the library's state).
    bool isPlaying() override { return m_playing; }
    // Rewinds the file at its end; the library's looping stays off.
    void setLooping(bool looping) override { m_looping = looping; }
    // Fade step, refills, and the restart of a drained source.
    void update() override;

private:
    void queueBuffers();
    void unqueueBuffers();
    // True when a full block was queued and more data follows.
    bool fillBufferAndQueue(uint32_t buffer);

    std::shared_ptr<SoundFile> m_soundFile;
    std::array<std::shared_ptr<SoundBuffer>, STREAM_BUFFER_COUNT> m_buffers;
    bool m_looping = false;
    bool m_playing = false;
    bool m_eof = false;
    bool m_waitingFile = false;
};
using StreamSoundSourcePtr = std::shared_ptr<StreamSoundSource>;
