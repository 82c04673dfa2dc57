// Sources rendered through the wave backend and measured with sox; update()
// runs every 100 ms as the sound poll will run it.
#include <cmath>
#include <thread>

#include <AL/al.h>
#include <gtest/gtest.h>

#include "base/resources/resourcemanager.h"
#include "sound/combinedsoundsource.h"
#include "sound/soundbuffer.h"
#include "sound/soundeffect.h"
#include "sound/soundfile.h"
#include "sound/soundsource.h"
#include "soundkit.h"

using namespace soundkit;

namespace {

// Truncates to whole microseconds, so fractions survive: 0.35 s becomes 350000 µs. The fade tests
// sleep in real time because fades follow a clock, not rendered samples.
void sleepSeconds(double s) { std::this_thread::sleep_for(std::chrono::microseconds(int64_t(s * 1e6))); }

// Tests that measure a render keep their sources in an inner block, so the last shared_ptr is gone
// before measure() closes the device. The output file is complete once that has happened.
class Sources : public FileRoot
{
protected:
    // A preloaded tone of `seconds` at 44.1 kHz mono.
    std::shared_ptr<SoundBuffer> tone(double seconds, const std::string& signal = "sine 440")
    {
        // The counter gives a second tone in the same test a new file name (tone0.ogg, then
        // tone1.ogg) instead of overwriting the first.
        const std::string name = "tone" + std::to_string(m_tones++) + ".ogg";
        makeOggTone(dir / name, 44100, 1, long(seconds * 44100), signal);
        auto buffer = std::make_shared<SoundBuffer>();
        // EXPECT rather than ASSERT, because a fatal assertion returns void and cannot stand in a
        // function that returns a buffer. The file was written through its real path but is loaded
        // from the virtual root, hence the leading slash.
        EXPECT_TRUE(buffer->fill(SoundFile::loadSoundFile("/" + name)));
        return buffer;
    }

    // Closes the session (after its sources are gone) and measures the render.
    Samples measure(AudioSession& session, const std::string& keep) { return soxSamples(session.finish(dir / keep)); }

    int m_tones = 0;
};

TEST_F(Sources, NewSourceDefaults)
{
    // Declared before the source, so it is destroyed after it: the source needs a current context
    // both to get its OpenAL name and to give it back.
    AudioSession session;
    SoundSource source;
    ASSERT_NE(source.getSource(), 0u);
    EXPECT_FLOAT_EQ(source.getGain(), 1.0f);
    EXPECT_EQ(source.getFadeState(), SoundSource::NoFading);
    ALfloat distance = 0;
    alGetSourcef(source.getSource(), AL_REFERENCE_DISTANCE, &distance);
    EXPECT_FLOAT_EQ(distance, 128.0f);
    // A source that was never played already counts as playing, so a false isPlaying() means
    // stopped, not "not yet started".
    EXPECT_TRUE(source.isPlaying()); // AL_INITIAL
}

TEST_F(Sources, GainHalvesTheLevel)
{
    double level[2] = {};
    const float gains[2] = {1.0f, 0.5f};
    for (int i = 0; i < 2; ++i) {
        // A session per gain, since opening a device rewrites the output file; measure() copies it
        // before the next pass.
        AudioSession session;
        {
            auto source = std::make_shared<SoundSource>();
            source->setBuffer(tone(1.0));
            source->setRelative(true);
            source->setGain(gains[i]);
            source->play();
            session.run(0.9);
        }
        const Samples samples = measure(session, "gain" + std::to_string(i) + ".wav");
        // The window runs from 0.1 s to 0.7 s after the onset, inside the 0.9 s rendered, so
        // neither edge of the tone lowers the RMS.
        level[i] = samples.rms(samples.firstAbove(1e-4f) + 0.1, 0.6);
    }
    // Rules out a nearly silent first render before its level is used as the divisor.
    ASSERT_GT(level[0], 0.05);
    EXPECT_NEAR(level[1] / level[0], 0.5, 0.01);
}

TEST_F(Sources, FadeInRisesToTheSteadyLevel)
{
    AudioSession session;
    Samples samples;
    double playedAt = 0;
    {
        auto source = std::make_shared<SoundSource>();
        source->setBuffer(tone(2.5));
        source->setRelative(true);
        source->setFading(SoundSource::FadingIn, 1.0f);
        source->play();
        // update() is what moves the gain along the fade, so the level climbs in steps of about
        // 100 ms. The 2.5 s tone outlasts the run, leaving a steady stretch after the fade.
        session.run(2.0, [&] { source->update(); });
        EXPECT_EQ(source->getFadeState(), SoundSource::NoFading);
        EXPECT_FLOAT_EQ(source->getGain(), 1.0f);
    }
    samples = measure(session, "fadein.wav");
    // The fade starts at gain 0, so the first audible instant comes with an early update rather
    // than with play() itself. The windows below count from there.
    playedAt = samples.firstAbove(1e-4f);
    ASSERT_GE(playedAt, 0);
    const std::vector<double> windows = samples.windowsDb(playedAt, playedAt + 1.2, 0.1);
    for (size_t i = 1; i < windows.size(); ++i)
        EXPECT_GE(windows[i], windows[i - 1] - 0.2) << "window " << i;
    const double steady = dbfs(samples.rms(playedAt + 1.4, 0.4));
    EXPECT_NEAR(dbfs(samples.rms(playedAt + 1.1, 0.1)), steady, 0.2);
    // A tenth of the way into the fade the gain is near 0.1, about -20 dB, so a 10 dB margin tells
    // a real fade from a sound that starts at full level.
    EXPECT_LT(windows.front(), steady - 10);
}

TEST_F(Sources, FadeOutEndsInSilenceAndRestoresTheGain)
{
    AudioSession session;
    Samples samples;
    {
        auto source = std::make_shared<SoundSource>();
        source->setBuffer(tone(3.0));
        source->setRelative(true);
        source->setGain(0.5f);
        source->play();
        int steps = 0;
        session.run(2.0, [&] {
            // Starts the fade in the fifth step, about 0.5 s in, before that step's update.
            if (++steps == 5)
                source->setFading(SoundSource::FadingOut, 1.0f);
            source->update();
            // Step 16 is about 1.1 s after the fade began, one step beyond its length. By then the
            // source has stopped, so putting the gain back to 0.5 is not heard.
            if (steps == 5 + 11) {
                EXPECT_FALSE(source->isPlaying());
                EXPECT_FLOAT_EQ(source->getGain(), 0.5f);
            }
        });
    }
    samples = measure(session, "fadeout.wav");
    const double start = samples.firstAbove(1e-4f);
    ASSERT_GE(start, 0);
    // The fade began about 0.5 s in; 1.1 s later there is nothing left.
    EXPECT_GT(dbfs(samples.rms(start + 0.1, 0.3)), -20);
    EXPECT_LT(dbfs(samples.rms(start + 1.6, 0.3)), -60);
    // 0.5 s before the fade, 1 s of fade and up to one 0.1 s step until the update that ends it
    // make 1.6 s, plus 0.05 s of slack.
    EXPECT_LT(samples.lastAbove(0.001f), start + 1.65);
}

// Gain steps of the fade machine, in real time on the fade clock.
TEST_F(Sources, FadeReBasing)
{
    AudioSession session;
    SoundSource source;
    source.setGain(0.8f);

    // Fade time 0 ends at the first update.
    source.setFading(SoundSource::FadingIn, 0);
    EXPECT_FLOAT_EQ(source.getGain(), 0.0f);
    source.update();
    EXPECT_FLOAT_EQ(source.getGain(), 0.8f);
    EXPECT_EQ(source.getFadeState(), SoundSource::NoFading);

    // A fade re-based on a fade of length 0 counts it as done.
    source.setFading(SoundSource::FadingIn, 0);
    source.setFading(SoundSource::FadingOut, 1.0f);
    source.update();
    // Progress as elapsed time over length would divide by zero here; a NaN or infinite gain would
    // show it.
    EXPECT_TRUE(std::isfinite(source.getGain()));
    // Clears the unfinished fade out, so the next part starts from a known state and a gain of 1.
    source.setFading(SoundSource::NoFading, 0);
    source.setGain(1.0f);

    // A 2 s fade out half-way through a 1 s fade in: about a quarter.
    source.setFading(SoundSource::FadingIn, 1.0f);
    sleepSeconds(0.5);
    source.update();
    EXPECT_NEAR(source.getGain(), 0.5f, 0.05f);
    source.setFading(SoundSource::FadingOut, 2.0f);
    source.update();
    EXPECT_NEAR(source.getGain(), 0.25f, 0.05f);
    // The 2 s fade can end after 1.05 s more because it took over the half already done: 1.0 +
    // 1.05 = 2.05 s.
    sleepSeconds(1.05);
    source.update();
    EXPECT_EQ(source.getFadeState(), SoundSource::NoFading);

    // A second fade in, during a fade in or after a fade out began, reaches
    // the level the first one led to.
    for (SoundSource::FadeState first : {SoundSource::FadingIn, SoundSource::FadingOut}) {
        source.setFading(SoundSource::NoFading, 0);
        source.setGain(0.8f);
        source.setFading(first, 1.0f);
        sleepSeconds(0.3);
        source.update();
        source.setFading(SoundSource::FadingIn, 0.3f);
        sleepSeconds(0.35);
        source.update();
        EXPECT_EQ(source.getFadeState(), SoundSource::NoFading) << first;
        // The target is the original 0.8, not the gain at the moment of the switch, which is about
        // 0.24 when fading in and 0.56 when fading out.
        EXPECT_FLOAT_EQ(source.getGain(), 0.8f) << first;
    }

    // A state Lua may pass but nothing knows is kept and does nothing.
    source.setFading(SoundSource::FadeState(7), 1.0f);
    EXPECT_EQ(int(source.getFadeState()), 7);
    source.update();
    EXPECT_FLOAT_EQ(source.getGain(), 0.8f);
}

// A 10 ms burst is long over 0.3 s later, so sound measured there can come from the reverb alone.
TEST_F(Sources, ReverbSend)
{
    struct Case
    {
        const char* name;
        std::function<void(SoundSource&, const SoundEffectPtr&)> route;
        bool tail;
    } cases[] = {
        {"send", [](SoundSource& s, const SoundEffectPtr& e) { s.setEffect(e); }, true},
        {"removed", [](SoundSource& s, const SoundEffectPtr& e) { s.setEffect(e); s.removeEffect(); s.removeEffect(); }, false},
        {"null", [](SoundSource& s, const SoundEffectPtr&) { s.setEffect(nullptr); }, false},
    };
    LogCapture log;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AudioSession session;
        Samples samples;
        {
            // Created after the session, whose device it needs, and inside the block, so it is
            // released before that device closes.
            auto effect = std::make_shared<SoundEffect>(session.device());
            effect->setPreset("cave");
            auto source = std::make_shared<SoundSource>();
            source->setBuffer(tone(0.01, "sine 1000"));
            c.route(*source, effect);
            EXPECT_EQ(source->getEffectSlot() != 0, c.tail);
            source->play();
            session.run(0.6);
        }
        samples = measure(session, std::string(c.name) + ".wav");
        const double burst = samples.firstAbove(0.01f);
        ASSERT_GE(burst, 0);
        const double tail = dbfs(samples.rms(burst + 0.3, 0.2));
        if (c.tail) {
            // A reverb tail must exceed -60 dBFS while a dry source must stay below -100, at least
            // 40 dB apart. Pure silence reads as -200 and passes the dry check.
            EXPECT_GT(tail, -100 + 40);
        } else {
            EXPECT_LT(tail, -100);
        }
    }
    // Covers all three cases, including the second removeEffect() on a source that no longer has
    // an effect.
    EXPECT_EQ(log.count("Failed to"), 0);
}

TEST_F(Sources, StopDetachesTheBuffer)
{
    AudioSession session;
    Samples samples;
    {
        auto source = std::make_shared<SoundSource>();
        source->setBuffer(tone(1.0));
        source->play();
        session.run(0.2);
        source->stop();
        // Starts at -1 so that a query that writes nothing cannot pass for a detached buffer.
        ALint buffer = -1;
        alGetSourcei(source->getSource(), AL_BUFFER, &buffer);
        EXPECT_EQ(buffer, 0);
        source->play();
        session.run(0.5);
    }
    samples = measure(session, "replay.wav");
    const double played = samples.lastAbove(1e-4f) - samples.firstAbove(1e-4f);
    // About 0.2 s sounded before the stop. Had the second play() still found the buffer, the
    // audible span would reach about 0.7 s.
    ASSERT_GT(played, 0.1);
    EXPECT_LT(played, 0.3); // nothing after the stop
}

TEST_F(Sources, CombinedFansOut)
{
    AudioSession session;
    CombinedSoundSource empty;
    EXPECT_EQ(empty.getSource(), 0u);
    EXPECT_FALSE(empty.isPlaying());
    empty.setGain(0.3f);
    empty.play();
    empty.update();

    CombinedSoundSource both;
    auto a = std::make_shared<SoundSource>();
    auto b = std::make_shared<SoundSource>();
    both.addSource(a);
    both.addSource(b);
    both.setGain(0.3f);
    EXPECT_FLOAT_EQ(a->getGain(), 0.3f);
    EXPECT_FLOAT_EQ(b->getGain(), 0.3f);
    // The gain goes to the children and is not kept by the combined source, which still reports
    // its default.
    EXPECT_FLOAT_EQ(both.getGain(), 1.0f);
    EXPECT_TRUE(both.isPlaying());
    // Only one child gets a buffer, so play() and stop() also pass through a child with nothing to
    // play.
    a->setBuffer(tone(0.05));
    both.play();
    both.stop();
    EXPECT_FALSE(both.isPlaying());
}

// From the 257th source on there is no OpenAL name: such a source counts as
// stopped, and a stream neither plays nor logs.
TEST_F(Sources, PastTheSourceLimit)
{
    AudioSession session;
    LogCapture log;
    std::vector<std::shared_ptr<SoundSource>> sources;
    // The vector keeps the sources alive, so no name is freed for reuse and the last 44 get none.
    for (int i = 0; i < 300; ++i)
        sources.push_back(std::make_shared<SoundSource>());
    int named = 0;
    for (const auto& s : sources)
        named += s->getSource() != 0;
    EXPECT_EQ(named, 256);
    for (size_t i = 256; i < sources.size(); ++i) {
        EXPECT_FALSE(sources[i]->isPlaying()) << i;
        sources[i]->play();
        sources[i]->setFading(SoundSource::FadingOut, 0.1f);
        sources[i]->update();
    }
    EXPECT_TRUE(sources[0]->isPlaying());
    // Playing, fading and updating the nameless sources must not log anything.
    EXPECT_EQ(log.messages().size(), 0u);
}

} // namespace
