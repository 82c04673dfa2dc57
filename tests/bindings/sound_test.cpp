// g_sounds and the sound classes from Lua, on OpenAL's null backend, with an
// Ogg tone made by sox and oggenc.
#include <cstdlib>
#include <thread>

#include <AL/al.h>

#include "base/core/clock.h"
#include "base/resources/resourcemanager.h"
#include "bindingtest.h"
#include "lua/luabinder.h"
#include "lua/luainterface.h"
#include "sound/soundchannel.h"
#include "sound/soundmanager.h"
#include "sound/soundsource.h"
#include "support/support.h"

namespace {

class SoundBindingTest : public BindingTest
{
protected:
    static void SetUpTestSuite()
    {
        setenv("ALSOFT_DRIVERS", "null", 0); // before the library reads its configuration
        s_dir = new dvtest::TempDir("soundbind");
        // 3 s of 440 Hz: long enough to still play while the cases look at it.
        dvtest::sh("sox -r 22050 -c 1 -n -b 16 " + dvtest::quote(*s_dir / "tone.wav") + " synth 3 sine 440 vol 0.5");
        dvtest::sh("oggenc -Q -o " + dvtest::quote(*s_dir / "tone.ogg") + " " + dvtest::quote(*s_dir / "tone.wav"));
        // Half a second: small enough for the manager's cache of decoded sounds.
        dvtest::sh("sox -r 22050 -c 1 -n -b 16 " + dvtest::quote(*s_dir / "short.wav") + " synth 0.5 sine 440 vol 0.5");
        dvtest::sh("oggenc -Q -o " + dvtest::quote(*s_dir / "short.ogg") + " " + dvtest::quote(*s_dir / "short.wav"));
    }
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }
    void SetUp() override
    {
        BindingTest::SetUp();
        g_resources.addSearchPath(s_dir->string());
        g_sounds.init();
        g_sounds.setAudioEnabled(true); // terminate leaves audio off
        ASSERT_TRUE(g_sounds.isAudioEnabled()) << "no audio device on the null backend";
    }
    void TearDown() override
    {
        // The scripts' sound objects go first, while their context is up; the
        // manager ends before the resources its loads read from.
        run("for k, v in pairs(_G) do if type(v) == 'userdata' then _G[k] = nil end end "
            "collectgarbage() collectgarbage()");
        g_sounds.terminate();
        BindingTest::TearDown();
    }
    template<typename T>
    std::shared_ptr<T> global(const char* name)
    {
        g_lua.getGlobal(name);
        return g_lua.popValue<std::shared_ptr<T>>();
    }
    // Real time passes while the manager polls, as the logic loop does.
    static void pollFor(int ms)
    {
        for (int t = 0; t < ms; t += 20) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            g_clock.update();
            g_sounds.poll();
        }
    }
    static dvtest::TempDir* s_dir;
};

dvtest::TempDir* SoundBindingTest::s_dir = nullptr;

TEST_F(SoundBindingTest, PlayTreatsGainAndPitchZeroAsOne)
{
    run("s = g_sounds.play('/tone', 0, 0, 0)");
    const auto source = global<SoundSource>("s");
    ASSERT_TRUE(source);
    EXPECT_FLOAT_EQ(source->getGain(), 1.0f);
    float pitch = 0;
    alGetSourcef(source->getSource(), AL_PITCH, &pitch);
    EXPECT_FLOAT_EQ(pitch, 1.0f);
    EXPECT_EQ(source->getFadeState(), SoundSource::NoFading);
    EXPECT_EQ(eval("s:isPlaying()"), "true");
    // Not preloaded: a streaming source, which reaches the base's members.
    EXPECT_EQ(eval("s:getClassName()"), "StreamSoundSource");
    EXPECT_EQ(eval("s.setGain == SoundSource.setGain"), "true");

    run("o = g_sounds.play('/tone')"); // the file alone: the same
    const auto plain = global<SoundSource>("o");
    ASSERT_TRUE(plain);
    EXPECT_FLOAT_EQ(plain->getGain(), 1.0f);
    EXPECT_EQ(plain->getFadeState(), SoundSource::NoFading);

    run("h = g_sounds.play('/tone', 0, 0.5, 2)");
    const auto half = global<SoundSource>("h");
    ASSERT_TRUE(half);
    EXPECT_FLOAT_EQ(half->getGain(), 0.5f);
    alGetSourcef(half->getSource(), AL_PITCH, &pitch);
    EXPECT_FLOAT_EQ(pitch, 2.0f);
}

TEST_F(SoundBindingTest, PlayWithAFadeInTimeFadesIn)
{
    run("s = g_sounds.play('/tone', 2, 0.8, 1)");
    const auto source = global<SoundSource>("s");
    ASSERT_TRUE(source);
    EXPECT_EQ(source->getFadeState(), SoundSource::FadingIn);
    float gain = 1;
    alGetSourcef(source->getSource(), AL_GAIN, &gain);
    EXPECT_LT(gain, 0.2f); // starts near silence, not at 0.8
}

TEST_F(SoundBindingTest, PreloadedSoundsPlayFromTheCache)
{
    run("g_sounds.preload('/short') s = g_sounds.play('/short')");
    EXPECT_EQ(eval("s:getClassName()"), "SoundSource");
    EXPECT_EQ(eval("s:isPlaying()"), "true");
}

// A file that is not preloaded streams: it is opened on the pool after play
// has returned its source, which ends without a sound.
TEST_F(SoundBindingTest, AMissingFileIsLoggedAndEndsItsSource)
{
    run("s = g_sounds.play('/no-such-sound')");
    pollFor(300);
    EXPECT_NE(logged().find("'/no-such-sound.ogg': not found"), std::string::npos);
    EXPECT_EQ(eval("s == nil or not s:isPlaying()"), "true");
}

TEST_F(SoundBindingTest, AudioSwitchesAreTheSameBothWays)
{
    EXPECT_EQ(eval("(function() g_sounds.disableAudio() return g_sounds.isAudioEnabled() end)()"), "false");
    EXPECT_EQ(eval("g_sounds.play('/tone')"), "nil");
    EXPECT_EQ(eval("g_sounds.getChannel(1):play('/tone')"), "nil");
    EXPECT_EQ(eval("(function() g_sounds.setAudioEnabled(true) return g_sounds.isAudioEnabled() end)()"), "true");
    EXPECT_EQ(eval("(function() g_sounds.setAudioEnabled(false) return g_sounds.isAudioEnabled() end)()"), "false");
    EXPECT_EQ(eval("(function() g_sounds.enableAudio() return g_sounds.isAudioEnabled() end)()"), "true");
    EXPECT_NE(eval("g_sounds.play('/tone')"), "nil");
}

// Only a stopped source answers false: one made by create and never
// started counts as playing.
TEST_F(SoundBindingTest, IsPlayingOfANeverStartedSourceIsTrue)
{
    run("s = SoundSource.create()");
    EXPECT_EQ(eval("s:isPlaying()"), "true");
    // The library keeps a never-started source in its initial state on stop.
    run("s:stop()");
    EXPECT_EQ(eval("s:isPlaying()"), "true");
    run("p = g_sounds.play('/tone') p:stop()");
    EXPECT_EQ(eval("p:isPlaying()"), "false");
}

TEST_F(SoundBindingTest, FadingOutStopsTheSourceAfterTheFadeTime)
{
    run("s = g_sounds.play('/tone') s:setFading(2, 1)");
    pollFor(500);
    EXPECT_EQ(eval("s:isPlaying()"), "true");
    pollFor(900);
    EXPECT_EQ(eval("s:isPlaying()"), "false");
}

TEST_F(SoundBindingTest, SourceSettersReachTheLibrary)
{
    run("g_sounds.preload('/short') s = g_sounds.play('/short') s:setLooping(true) s:setRelative(false) s:setPosition({x = 3, y = -4}) "
        "s:setReferenceDistance(7) s:setGain(0.25) s:setName('n')");
    const auto source = global<SoundSource>("s");
    ASSERT_TRUE(source);
    ALint looping = 0, relative = 1;
    alGetSourcei(source->getSource(), AL_LOOPING, &looping);
    alGetSourcei(source->getSource(), AL_SOURCE_RELATIVE, &relative);
    ALfloat x = 0, y = 0, z = 1, distance = 0, gain = 0;
    alGetSource3f(source->getSource(), AL_POSITION, &x, &y, &z);
    alGetSourcef(source->getSource(), AL_REFERENCE_DISTANCE, &distance);
    alGetSourcef(source->getSource(), AL_GAIN, &gain);
    EXPECT_EQ(looping, AL_TRUE);
    EXPECT_EQ(relative, AL_FALSE);
    EXPECT_FLOAT_EQ(x, 3);
    EXPECT_FLOAT_EQ(y, -4);
    EXPECT_FLOAT_EQ(distance, 7);
    EXPECT_FLOAT_EQ(gain, 0.25f);
    EXPECT_EQ(source->getName(), "n");

    run("g_sounds.setPosition({x = 5, y = 6})");
    alGetListener3f(AL_POSITION, &x, &y, &z);
    EXPECT_FLOAT_EQ(x, 5);
    EXPECT_FLOAT_EQ(y, 6);
}

TEST_F(SoundBindingTest, ChannelsAreMadeOncePerId)
{
    EXPECT_EQ(eval("g_sounds.getChannel(4) == g_sounds.getChannel(4)"), "true");
    EXPECT_EQ(eval("g_sounds.getChannel(4) ~= g_sounds.getChannel(5)"), "true");
    EXPECT_EQ(eval("g_sounds.getChannel(-7):getId()"), "-7");
    EXPECT_EQ(eval("g_sounds.getChannel(4):getGain()"), "1");
    run("c = g_sounds.getChannel(4) c:setGain(0.5)");
    EXPECT_EQ(eval("g_sounds.getChannel(4):getGain()"), "0.5");
}

TEST_F(SoundBindingTest, ChannelSwitchesAreTheSameBothWays)
{
    run("c = g_sounds.getChannel(2)");
    EXPECT_EQ(eval("(function() c:disable() return c:isEnabled() end)()"), "false");
    EXPECT_EQ(eval("c:play('/tone')"), "nil");
    EXPECT_EQ(eval("(function() c:setEnabled(true) return c:isEnabled() end)()"), "true");
    EXPECT_EQ(eval("(function() c:setEnabled(false) return c:isEnabled() end)()"), "false");
    EXPECT_EQ(eval("(function() c:enable() return c:isEnabled() end)()"), "true");
    // Disabling stops and drops the current sound; a disabled channel then
    // plays nothing and keeps none.
    run("s = c:play('/tone')");
    EXPECT_EQ(g_sounds.getChannel(2)->getCurrent(), global<SoundSource>("s"));
    run("c:disable()");
    EXPECT_EQ(eval("s:isPlaying()"), "false");
    EXPECT_EQ(eval("c:play('/tone')"), "nil");
    EXPECT_EQ(g_sounds.getChannel(2)->getCurrent(), nullptr);
}

TEST_F(SoundBindingTest, ChannelPlaysStopsAndQueues)
{
    run("c = g_sounds.getChannel(3) c:setGain(0.5) s = c:play('/tone')");
    const auto source = global<SoundSource>("s");
    ASSERT_TRUE(source);
    EXPECT_FLOAT_EQ(source->getGain(), 0.5f); // the sound's own 1.0 times the channel's
    EXPECT_EQ(eval("s:isPlaying()"), "true");
    run("c:stop(0)");
    EXPECT_EQ(eval("s:isPlaying()"), "false");
    // An enqueued sound starts at the next poll when nothing plays.
    run("c:enqueue('/tone', 0, 0, 0)");
    pollFor(200);
    const auto current = g_sounds.getChannel(3)->getCurrent();
    ASSERT_TRUE(current);
    EXPECT_NE(current, source);
    EXPECT_TRUE(current->isPlaying());
}

TEST_F(SoundBindingTest, EffectsAndTheirPresets)
{
    run("e = g_sounds.createSoundEffect()");
    EXPECT_EQ(eval("e:getClassName()"), "SoundEffect");
    run("e:setPreset('no such preset')");
    EXPECT_NE(logged().find("Failed to find preset: no such preset"), std::string::npos);
    run("s = g_sounds.play('/tone') s:setEffect(e)");
    const auto source = global<SoundSource>("s");
    ASSERT_TRUE(source);
    const uint32_t slot = source->getEffectSlot();
    run("s:setEffect(nil)"); // no error, no change
    EXPECT_EQ(source->getEffectSlot(), slot);
    run("s:removeEffect()");
    EXPECT_EQ(source->getEffectSlot(), 0u);
    EXPECT_EQ(eval("s:isPlaying()"), "true");
    EXPECT_EQ(eval("type(g_sounds.isEaxEnabled())"), "boolean");
}

TEST_F(SoundBindingTest, CatalogLookupsOfUnknownIdsAreEmpty)
{
    EXPECT_EQ(eval("g_sounds.getAudioFileNameById(12345)"), "");
    EXPECT_EQ(eval("g_sounds.loadClientFiles('/no-such-folder')"), "false");
}

TEST_F(SoundBindingTest, CompositeClassesHaveNoMembersOfTheirOwn)
{
    for (const char* name : {"CombinedSoundSource", "StreamSoundSource"}) {
        const std::string own = std::string("(function() for k, v in pairs(") + name +
                                ") do if type(v) == 'function' then return k end end return 'none' end)()";
        EXPECT_EQ(eval(own), "none") << name; // nothing of its own...
        EXPECT_EQ(eval(std::string(name) + ".play == SoundSource.play"), "true") << name; // ...reaching its base
    }
}

} // namespace
