// Streams rendered through the wave backend (or mixed by the test itself,
// where only the sound's own time matters) and measured with sox; update()
// runs every 100 ms of sound as the sound poll will run it.
#include <AL/al.h>
#include <gtest/gtest.h>

#include "sound/soundfile.h"
#include "sound/streamsoundsource.h"
#include "soundkit.h"

using namespace soundkit;

namespace {

// Every buffer still attached to the source counts, including played ones that update() has not
// taken off yet.
ALint queued(const StreamSoundSource& stream)
{
    // A failed query leaves n alone, so -1 shows up as a mismatch against every expected count.
    ALint n = -1;
    alGetSourcei(stream.getSource(), AL_BUFFERS_QUEUED, &n);
    return n;
}

// 10 ms windows above -50 dBFS in [from, to).
int loudWindows(const Samples& samples, double from, double to)
{
    int n = 0;
    for (double db : samples.windowsDb(from, to, 0.01))
        n += db > -50;
    return n;
}

// Fixture that makes tones on demand and reads back what a session rendered.
class Streams : public FileRoot
{
protected:
    // A 44.1 kHz stereo tone of `frames` frames, opened.
    SoundFilePtr toneFile(long frames)
    {
        // The frame count is part of the name, so each length has its own file and an existing one
        // can be reused without checking its content.
        const std::string name = "stream" + std::to_string(frames) + ".ogg";
        if (!fs::exists(dir / name))
            makeOggTone(dir / name, 44100, 2, frames);
        return SoundFile::loadSoundFile("/" + name);
    }
    // Finishes the session, so call it once per session and only after the last run().
    Samples measure(AudioSession& session, const std::string& keep) { return soxSamples(session.finish(dir / keep)); }
};

TEST_F(Streams, PlayTheirLength)
{
    struct Case
    {
        // One frame is 4 bytes (two 16-bit channels), so 25600 frames are the 102,400 bytes of one
        // block. 441000 frames need more than four blocks, and the queue stops at four.
        long frames;
        int queuedAtStart; // a short file is one block; 102,400 bytes are one full block
    } cases[] = {{13230, 1}, {25600, 1}, {441000, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames);
        SoundFilePtr file = toneFile(c.frames);
        ASSERT_TRUE(file);
        const double length = double(c.frames) / 44100;
        AudioSession session(AudioSession::Clock::Rendered);
        {
            // The inner scope drops the stream before measure() finishes the session.
            auto stream = std::make_shared<StreamSoundSource>();
            stream->setSoundFile(file);
            stream->play();
            EXPECT_EQ(queued(*stream), c.queuedAtStart);
            // The extra half second lets the queue run dry and gives update() several calls to
            // notice the end; without it isPlaying() could still be true.
            session.run(length + 0.5, [&] { stream->update(); });
            EXPECT_FALSE(stream->isPlaying());
            EXPECT_EQ(queued(*stream), 0);
        }
        const Samples samples = measure(session, "length.wav");
        const double first = samples.firstAbove(0.001f);
        const double last = samples.lastAbove(0.001f);
        // firstAbove() is negative when nothing was loud enough, which would make the arithmetic
        // below meaningless.
        ASSERT_GE(first, 0);
        EXPECT_NEAR(last - first, length, 0.05);
        // Leaves 10 ms off both ends so that no window straddles the start or end of the tone. A
        // 0.3 s tone gives about 28 windows.
        const int windows = int((last - first - 0.02) / 0.01);
        // All windows must be loud, so a silent window where two blocks meet fails the test.
        EXPECT_EQ(loudWindows(samples, first + 0.01, first + 0.01 + windows * 0.01), windows);
    }
}

TEST_F(Streams, LoopWithoutGapAndReplayFromTheStart)
{
    SoundFilePtr file = toneFile(13230);
    ASSERT_TRUE(file);
    AudioSession session;
    {
        auto stream = std::make_shared<StreamSoundSource>();
        stream->setSoundFile(file);
        stream->setLooping(true);
        stream->play();
        // Two seconds of a 0.3 s tone pass the loop point six times.
        session.run(2.0, [&] { stream->update(); });
        EXPECT_TRUE(stream->isPlaying());
        // A looping stream does not end by itself.
        stream->stop();
    }
    Samples samples = measure(session, "loop.wav");
    double first = samples.firstAbove(0.001f);
    ASSERT_GE(first, 0);
    // The range is 1.89 s long, which is 189 windows of 10 ms, and none may be quiet.
    EXPECT_EQ(loudWindows(samples, first + 0.01, first + 1.9), 189);

    AudioSession again;
    {
        auto stream = std::make_shared<StreamSoundSource>();
        stream->setSoundFile(toneFile(13230));
        stream->play();
        again.run(0.6, [&] { stream->update(); });
        // The second play() has to start from a stream that ended by itself, so going on without
        // that would test something else.
        ASSERT_FALSE(stream->isPlaying());
        stream->play();
        EXPECT_TRUE(stream->isPlaying());
        again.run(0.6, [&] { stream->update(); });
        EXPECT_FALSE(stream->isPlaying());
    }
    samples = measure(again, "replay.wav");
    // Two whole plays of 0.3 s with silence between.
    EXPECT_NEAR(loudWindows(samples, 0, samples.seconds()), 60, 3);
    first = samples.firstAbove(0.001f);
    // The first play ends at 0.3 s and the second starts at 0.6 s, so 0.35 to 0.45 s lies in the
    // pause.
    EXPECT_LT(dbfs(samples.rms(first + 0.35, 0.1)), -60);
}

TEST_F(Streams, FileArrivesAfterPlayOrAfterStop)
{
    SoundFilePtr file = toneFile(441000);
    ASSERT_TRUE(file);
    AudioSession session;
    {
        // Played before the file: waits, then starts with four full blocks.
        auto waiting = std::make_shared<StreamSoundSource>();
        waiting->play();
        // A stream without a file already counts as playing, although nothing is queued.
        EXPECT_TRUE(waiting->isPlaying());
        waiting->update();
        EXPECT_EQ(queued(*waiting), 0);
        waiting->setSoundFile(file);
        // setSoundFile() fills the queue at once, without waiting for the next update().
        EXPECT_EQ(queued(*waiting), 4);
        waiting->stop();
        // No sound time has passed since the start, so this stream adds nothing to the recording,
        // which must stay silent.
        EXPECT_EQ(queued(*waiting), 0);

        // Stopped before the file: nothing reaches the library.
        auto stopped = std::make_shared<StreamSoundSource>();
        stopped->play();
        stopped->stop();
        EXPECT_FALSE(stopped->isPlaying());
        stopped->setSoundFile(toneFile(441000));
        session.run(0.4, [&] { stopped->update(); });
        EXPECT_EQ(queued(*stopped), 0);
        ALint state = 0;
        alGetSourcei(stopped->getSource(), AL_SOURCE_STATE, &state);
        // A source that had been started and stopped again would report AL_STOPPED, so this proves
        // it was never started.
        EXPECT_EQ(state, AL_INITIAL);
        EXPECT_FALSE(stopped->isPlaying());
    }
    const Samples samples = measure(session, "late.wav");
    EXPECT_LT(samples.firstAbove(0.001f), 0); // silence throughout
}

// Three seconds without update drain the 2.3 s queue: one underrun is
// reported and the stream plays on.
TEST_F(Streams, UnderrunRestarts)
{
    SoundFilePtr file = toneFile(441000);
    ASSERT_TRUE(file);
    LogCapture log;
    AudioSession session;
    {
        auto stream = std::make_shared<StreamSoundSource>();
        stream->setSoundFile(file);
        stream->play();
        session.run(0.5, [&] { stream->update(); });
        // No callback here, so nothing refills the queue: at most 102400 frames, or 2.32 s, are
        // left to play.
        session.run(3.0);
        session.run(1.0, [&] { stream->update(); });
        // Running dry is not the end of the file, so the stream must still count as playing.
        EXPECT_TRUE(stream->isPlaying());
    }
    // Exactly one report, although update() runs about ten times after the gap.
    EXPECT_EQ(log.count("audio buffer underrun"), 1);
    EXPECT_EQ(log.count("audio buffer underrun\nat:"), 1) << "with its trace";
    const Samples samples = measure(session, "underrun.wav");
    const double first = samples.firstAbove(0.001f);
    ASSERT_GE(first, 0);
    // The queue is empty by about 2.8 s and updates resume only after 3.5 s, so 3.0 to 3.2 s falls
    // in the silence.
    EXPECT_LT(dbfs(samples.rms(first + 3.0, 0.2)), -60); // drained
    EXPECT_GT(dbfs(samples.rms(samples.seconds() - 0.4, 0.3)), -20); // playing again
}

// A file that never yields data.
class EmptyFile : public SoundFile
{
public:
    EmptyFile() : SoundFile(nullptr)
    {
        // A valid format leaves the missing data as the only thing unusual about this file.
        m_channels = 2;
        m_rate = 44100;
        m_bitsPerSample = 16;
    }
    int read(void*, int) override
    {
        ++reads;
        return 0;
    }
    void reset() override { ++resets; }
    int reads = 0;
    int resets = 0;
};

TEST_F(Streams, EmptyLoopingFileEndsTheFill)
{
    AudioSession session;
    auto empty = std::make_shared<EmptyFile>();
    auto stream = std::make_shared<StreamSoundSource>();
    stream->setLooping(true);
    stream->setSoundFile(empty);
    stream->play();
    EXPECT_EQ(queued(*stream), 0);
    // Looping allows one rewind after an empty read. A second empty read must end the fill, or
    // play() would never return.
    EXPECT_LE(empty->reads, 2);
    EXPECT_LE(empty->resets, 1);
}

TEST_F(Streams, FadeOutStopsTheStream)
{
    SoundFilePtr file = toneFile(441000);
    ASSERT_TRUE(file);
    AudioSession session;
    auto stream = std::make_shared<StreamSoundSource>();
    stream->setSoundFile(file);
    stream->play();
    stream->setFading(SoundSource::FadingOut, 0.3f);
    // The tone lasts 10 s, so only the 0.3 s fade can have stopped it by now.
    session.run(0.5, [&] { stream->update(); });
    EXPECT_FALSE(stream->isPlaying());
    EXPECT_EQ(queued(*stream), 0);
}

TEST_F(Streams, PastTheSourceLimitNeitherPlaysNorLogs)
{
    SoundFilePtr file = toneFile(13230);
    AudioSession session;
    LogCapture log;
    std::vector<std::shared_ptr<SoundSource>> sources;
    // These sources stay alive in the vector and use up the library's supply, so the streams below
    // get source 0, which is no valid name.
    for (int i = 0; i < 256; ++i)
        sources.push_back(std::make_shared<SoundSource>());
    for (auto* order : {"file first", "play first"}) {
        SCOPED_TRACE(order);
        auto stream = std::make_shared<StreamSoundSource>();
        EXPECT_EQ(stream->getSource(), 0u);
        if (order[0] == 'f')
            stream->setSoundFile(file);
        stream->play();
        EXPECT_FALSE(stream->isPlaying());
        // In the "play first" round this is the late arrival that would start a waiting stream;
        // here it must not.
        stream->setSoundFile(file);
        stream->update();
        EXPECT_FALSE(stream->isPlaying());
    }
    // The capture began before the 256 sources were made, so running out of them must be silent
    // too.
    EXPECT_EQ(log.messages().size(), 0u);
}

} // namespace
