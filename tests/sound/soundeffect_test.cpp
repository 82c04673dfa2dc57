// Reverb presets against the published header, and the reverb tail rendered
// through the wave backend and measured with sox.
#include <cmath>
#include <fstream>

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/efx.h>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "sound/reverbpresets.h"
#include "sound/soundbuffer.h"
#include "sound/soundeffect.h"
#include "soundkit.h"
#include "support/paths.h"

using namespace soundkit;

namespace {

// Writes one line per preset, made of the key, the floats and the integer flag, and leaves the
// comparison with the installed header to the script, whose exit status is the verdict.
TEST(ReverbPresets, TableMatchesPublishedHeader)
{
    TempDir dir;
    std::ofstream dump(dir / "presets.txt");
    for (const auto& [key, p] : reverbPresets()) {
        dump << key;
        // Reads the struct as an array from its first member. This holds because 26 floats lie in
        // a row before iDecayHFLimit: twenty single values and two pan vectors of three. Nine
        // significant digits bring a float back exactly.
        const float* f = &p.flDensity;
        for (int i = 0; i < 26; ++i)
            dump << fmt::format(" {:.9g}", f[i]);
        dump << ' ' << p.iDecayHFLimit << '\n';
    }
    // The script reads the file from another process, so buffered text has to be on disk first.
    dump.close();
    EXPECT_EQ(reverbPresets().size(), 95u);
    const auto result = dvtest::runProgram({"/usr/bin/python3", dvtest::sourceDir() + "/tests/sound/check_presets.py",
                                            "/usr/include/AL/efx-presets.h", (dir / "presets.txt").string()});
    EXPECT_EQ(result.status, 0) << result.out;
}

TEST(ReverbPresets, LookupsAreExact)
{
    for (const char* found : {"generic", "underWater", "sportsFullStadium", "domedSaintPauls", "cave"})
        EXPECT_TRUE(reverbPresets().count(found)) << found;
    // Near misses: wrong case, or a name that differs by a letter or more.
    for (const char* missing : {"Generic", "underwater", "sportFullStadium", "domeSaintPauls", "castleShortPassage"})
        EXPECT_FALSE(reverbPresets().count(missing)) << missing;
}

// A 10 ms burst of 1 kHz on a source of its own, sent to `slot` when non-zero.
class Burst
{
public:
    explicit Burst(ALuint slot)
    {
        // 10 ms at 44100 Hz is 441 frames, with two bytes for each mono sample.
        std::vector<uint8_t> pcm(441 * 2);
        for (int i = 0; i < 441; ++i) {
            const auto v = int16_t(30000 * std::sin(2 * M_PI * 1000 * i / 44100.0));
            pcm[2 * i] = uint8_t(v & 0xff);
            pcm[2 * i + 1] = uint8_t((v >> 8) & 0xff);
        }
        m_buffer->fill(AL_FORMAT_MONO16, pcm, int(pcm.size()), 44100);
        alGenSources(1, &m_source);
        alSourcei(m_source, AL_BUFFER, ALint(m_buffer->getId()));
        // Slot 0 leaves the source without a send, so it plays dry. Otherwise send 0 feeds the
        // slot unfiltered.
        if (slot)
            alSource3i(m_source, AL_AUXILIARY_SEND_FILTER, ALint(slot), 0, AL_FILTER_NULL);
        alSourcePlay(m_source);
    }
    ~Burst()
    {
        // The source goes before m_buffer, which is released after this body has run. OpenAL
        // refuses to delete a buffer that is still attached to a source.
        alSourceStop(m_source);
        alDeleteSources(1, &m_source);
    }

private:
    std::shared_ptr<SoundBuffer> m_buffer = std::make_shared<SoundBuffer>();
    ALuint m_source = 0;
};

// RMS of 0.3 to 0.5 s after a burst, with the effect given `preset`
// (empty: the source has no send).
double tail(const std::string& preset, const fs::path& keep)
{
    AudioSession session;
    // A negative result means that nothing could be measured; callers check for it before they
    // compare levels.
    if (!session.ok())
        return -1;
    {
        // This block ends before finish() destroys the context, which the deletions in it still
        // need. The burst is declared last and so goes first, taking its send off the slot before
        // the effect is deleted.
        auto effect = std::make_shared<SoundEffect>(session.device());
        if (!preset.empty())
            effect->setPreset(preset);
        Burst burst(preset.empty() ? 0 : effect->getSlot());
        // Long enough for the measured stretch, which ends 0.5 s after the burst.
        session.run(0.6);
    }
    const Samples samples = soxSamples(session.finish(keep));
    // Times count from the first sample above the threshold, so silence before the burst in the
    // recording does not shift the window.
    const double burst = samples.firstAbove(0.01f);
    return burst < 0 ? -1 : samples.rms(burst + 0.3, 0.2);
}

void expectCaveTail()
{
    TempDir dir;
    LogCapture log;
    const double dry = tail("", dir / "dry.wav");
    const double unknown = tail("Generic", dir / "unknown.wav");
    const double cave = tail("cave", dir / "cave.wav");
    EXPECT_TRUE(log.contains("Failed to find preset: Generic"));
    EXPECT_FALSE(log.contains("Failed to generate"));
    ASSERT_GE(dry, 0);
    ASSERT_GE(unknown, 0);
    ASSERT_GE(cave, 0);
    // 40 dB above the dry tail; digital silence counts as -100 dBFS, below
    // what 16 bits resolve.
    const double floor = std::max(dbfs(dry), -100.0);
    EXPECT_GE(dbfs(cave), floor + 40) << "cave " << cave << " dry " << dry;
    EXPECT_LE(dbfs(unknown), floor) << "an unknown preset left a tail " << unknown;
    // The burst itself is there, as sox sees it.
    EXPECT_GT(soxStat(dir / "dry.wav").peak, 0.2);
}

ALint effectType(const SoundEffect& effect)
{
    // EFX functions are extension entry points and are looked up at run time, with a context
    // current.
    auto getEffecti = reinterpret_cast<LPALGETEFFECTI>(alGetProcAddress("alGetEffecti"));
    ALint type = 0;
    getEffecti(effect.getEffect(), AL_EFFECT_TYPE, &type);
    return type;
}

TEST(SoundEffectRender, CaveLeavesTailUnknownPresetNothing)
{
    if (inChild())
        GTEST_SKIP();
    expectCaveTail();
    // Opened after expectCaveTail() has closed its own sessions, because the current context is
    // shared by the whole process.
    AudioSession session;
    EXPECT_TRUE(SoundEffect::isEaxReverbAccepted());
    SoundEffect effect(session.device());
    effect.setPreset("cave");
    EXPECT_EQ(effectType(effect), AL_EFFECT_EAXREVERB);
}

TEST(SoundEffectRender, StandardReverbWhenEaxReverbIsExcluded)
{
    // OpenAL reads its configuration once per process, so excluding the effect takes a fresh one.
    const auto child = runChild("SoundEffectChild.TailWithoutEaxReverb", "excludefx=eaxreverb");
    EXPECT_EQ(child.status, 0) << child.out;
    // Status 0 is not proof enough: a skipped test, or a filter that matches nothing, exits with 0
    // too.
    EXPECT_NE(child.out.find("[  PASSED  ] 1 test"), std::string::npos) << child.out;
}

TEST(SoundEffectChild, TailWithoutEaxReverb)
{
    if (!inChild())
        GTEST_SKIP() << "runs in a child with its own configuration";
    {
        AudioSession session;
        // The name is known, the type is refused.
        EXPECT_NE(alGetEnumValue("AL_EFFECT_EAXREVERB"), 0);
        EXPECT_FALSE(SoundEffect::isEaxReverbAccepted());
        SoundEffect effect(session.device());
        effect.setPreset("cave");
        EXPECT_EQ(effectType(effect), AL_EFFECT_REVERB);
    }
    // The session above is closed by now; the same tail limits must hold with the standard reverb.
    expectCaveTail();
}

TEST(SoundEffectRender, EffectsConstructOnTheNullBackend)
{
    const auto child = runChild("SoundEffectChild.NullBackend", "", {"DV_SOUND_DRIVERS=null"});
    EXPECT_EQ(child.status, 0) << child.out;
    EXPECT_NE(child.out.find("[  PASSED  ] 1 test"), std::string::npos) << child.out;
}

TEST(SoundEffectChild, NullBackend)
{
    if (!inChild())
        GTEST_SKIP() << "runs in a child with its own configuration";
    AudioSession session;
    ASSERT_TRUE(session.ok());
    LogCapture log;
    {
        // The effect is destroyed at the end of this block, so errors from its deletion are logged
        // before the counts below.
        SoundEffect effect(session.device());
        EXPECT_NE(effect.getSlot(), 0u);
        EXPECT_NE(effect.getEffect(), 0u);
        effect.setPreset("underWater");
        EXPECT_EQ(effectType(effect), AL_EFFECT_EAXREVERB);
    }
    EXPECT_EQ(log.count("Error while deleting"), 0);
    EXPECT_EQ(log.count("Failed to"), 0);
}

} // namespace
