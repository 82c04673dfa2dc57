#include "sound/soundsource.h"

#include <algorithm>

#include <AL/al.h>
#include <AL/efx.h>

#include "base/log/logger.h"
#include "base/stdext/time.h"
#include "sound/alerror.h"
#include "sound/soundbuffer.h"
#include "sound/soundeffect.h"
#include "sound/soundmanager.h"

SoundSource::SoundSource()
{
    // Past the library's source limit (or without a context) nothing is
    // written and the name stays 0.
    ALuint source = 0;
    alGenSources(1, &source);
    m_source = source;
    SoundSource::setReferenceDistance(128);
}

SoundSource::~SoundSource()
{
    if (m_effectSlot)
        SoundSource::removeEffect();
    if (m_source) {
        SoundSource::stop();
        ALuint source = m_source;
        alDeleteSources(1, &source);
    }
}

float SoundSource::fadeClock() { return float(stdext::elapsed_millis()) / 1000.0f; }

void SoundSource::relist()
{
    if (m_manager && !m_listed)
        m_manager->relist(sharedFromThis<SoundSource>());
}

void SoundSource::setTargetGain(float gain)
{
    if (m_fadeState == FadingIn || m_fadeState == FadingOut)
        m_fadeGain = gain;
    else
        setGain(gain);
}

void SoundSource::play()
{
    relist();
    if (m_source)
        alSourcePlay(m_source);
}

void SoundSource::stop()
{
    if (!m_source)
        return;
    alSourceStop(m_source);
    if (m_buffer) {
        alSourcei(m_source, AL_BUFFER, 0);
        m_buffer.reset();
    }
}

bool SoundSource::isSourcePlaying()
{
    if (!m_source)
        return false;
    // A failed query leaves the value alone; 0 is no state, so it reads as stopped.
    ALint state = 0;
    alGetSourcei(m_source, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING || state == AL_INITIAL || state == AL_PAUSED;
}

void SoundSource::setLooping(bool looping)
{
    if (m_source)
        alSourcei(m_source, AL_LOOPING, looping ? AL_TRUE : AL_FALSE);
}

void SoundSource::setRelative(bool relative)
{
    if (m_source)
        alSourcei(m_source, AL_SOURCE_RELATIVE, relative ? AL_TRUE : AL_FALSE);
}

void SoundSource::setReferenceDistance(float distance)
{
    if (m_source)
        alSourcef(m_source, AL_REFERENCE_DISTANCE, distance);
}

void SoundSource::setGain(float gain)
{
    if (m_source)
        alSourcef(m_source, AL_GAIN, gain);
    m_gain = gain;
}

void SoundSource::setPitch(float pitch)
{
    if (m_source)
        alSourcef(m_source, AL_PITCH, pitch);
}

void SoundSource::setPosition(const Point& pos)
{
    if (m_source)
        alSource3f(m_source, AL_POSITION, float(pos.x), float(pos.y), 0);
}

void SoundSource::setVelocity(const Point& velocity)
{
    if (m_source)
        alSource3f(m_source, AL_VELOCITY, float(velocity.x), float(velocity.y), 0);
}

void SoundSource::setRolloff(float rolloff)
{
    if (m_source)
        alSourcef(m_source, AL_ROLLOFF_FACTOR, rolloff);
}

void SoundSource::setFading(FadeState state, float fadeTime)
{
    const float now = fadeClock();
    float start = now;
    float gain = m_gain;
    if (m_fadeState != NoFading) {
        // The share of the running fade already done; one without length, or
        // past its end, is done.
        const float done = m_fadeTime > 0 ? std::clamp((now - m_fadeStartTime) / m_fadeTime, 0.0f, 1.0f) : 1.0f;
        start = m_fadeState == FadingIn ? now - (1 - done) * fadeTime : now - done * fadeTime;
        // A new fade-in leads to where the running fade was leading, not to
        // the momentary gain (which would leave the sound faded for good).
        if (state == FadingIn)
            gain = m_fadeGain;
    }
    m_fadeStartTime = start;
    m_fadeGain = gain;
    m_fadeTime = fadeTime;
    m_fadeState = state;
    if (state == FadingIn)
        setGain(0);
}

void SoundSource::update()
{
    if (m_fadeState != FadingIn && m_fadeState != FadingOut)
        return;
    const float elapsed = fadeClock() - m_fadeStartTime;
    if (elapsed >= m_fadeTime) {
        setGain(m_fadeGain);
        const bool out = m_fadeState == FadingOut;
        if (out)
            stop();
        m_fadeState = NoFading;
        return;
    }
    const float share = m_fadeState == FadingIn ? elapsed / m_fadeTime : (m_fadeTime - elapsed) / m_fadeTime;
    setGain(share * m_fadeGain);
}

void SoundSource::setEffect(const std::shared_ptr<SoundEffect>& effect)
{
    if (!effect || !m_source)
        return;
    m_effectSlot = effect->getSlot();
    alSource3i(m_source, AL_AUXILIARY_SEND_FILTER, ALint(m_effectSlot), 0, AL_FILTER_NULL);
    if (const ALenum err = alGetError(); err != AL_NO_ERROR)
        g_logger.error("Failed to set effect on source: {}", alErrorText(err));
}

void SoundSource::removeEffect()
{
    if (!m_effectSlot)
        return;
    m_effectSlot = 0;
    if (!m_source)
        return;
    alSource3i(m_source, AL_AUXILIARY_SEND_FILTER, AL_EFFECTSLOT_NULL, 0, AL_FILTER_NULL);
    if (const ALenum err = alGetError(); err != AL_NO_ERROR)
        g_logger.error("Failed to remove effect on source: {}", alErrorText(err));
}

void SoundSource::setBuffer(const std::shared_ptr<SoundBuffer>& buffer)
{
    if (m_source)
        alSourcei(m_source, AL_BUFFER, buffer ? ALint(buffer->getId()) : 0);
    m_buffer = buffer;
}
