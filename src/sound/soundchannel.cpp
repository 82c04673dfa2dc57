/*
 * Plays one sound at a time for a channel, either directly through play or from the queue through
 * update. Sounds are started by g_sounds, while the channel keeps the current source and that
 * source's own gain. update lets go of a finished source before it takes the next entry, so the
 * queue moves on only when update runs.
 */
#include "sound/soundchannel.h"

#include <algorithm>
#include <random>

#include "sound/soundmanager.h"
#include "sound/soundsource.h"

std::shared_ptr<SoundSource> SoundChannel::play(const std::string& filename, float fadeTime, float gain, float pitch)
{
    if (!g_sounds.isAudioEnabled() || !m_enabled)
        return nullptr;
    if (m_currentSource)
        m_currentSource->stop();
    // The manager reads a gain of 0 as "unset" (1.0): the sound's own gain
    // gets that rule, the channel's gain always applies, a muted channel too.
    m_currentOwnGain = gain == 0 ? 1.0f : gain;
    m_currentSource = g_sounds.play(filename, fadeTime, m_currentOwnGain * m_gain, pitch);
    if (m_currentSource && m_gain == 0)
        m_currentSource->setTargetGain(0);
    return m_currentSource;
}

void SoundChannel::stop(float fadeTime)
{
    // The queue goes first, so no update can start another entry once the fade ends. A fading
    // source stays current until update finds it finished.
    m_queue.clear();
    if (!m_currentSource)
        return;
    if (fadeTime > 0) {
        m_currentSource->setFading(SoundSource::FadingOut, fadeTime);
    } else {
        m_currentSource->stop();
        m_currentSource = nullptr;
    }
}

void SoundChannel::enqueue(const std::string& filename, float fadeTime, float gain, float pitch)
{
    if (gain == 0)
        gain = 1.0f;
    // Resolved now, because the path depends on the script running at this moment, not at the
    // later update.
    m_queue.push_back(QueuedSound{g_sounds.resolveSoundPath(filename), fadeTime, gain, pitch});
    std::random_device device;
    std::mt19937 generator(device());
    std::shuffle(m_queue.begin(), m_queue.end(), generator);
}

void SoundChannel::update()
{
    if (m_currentSource && !m_currentSource->isPlaying())
        m_currentSource = nullptr;
    if (m_currentSource || m_queue.empty() || !g_sounds.isAudioEnabled() || !m_enabled)
        return;
    // A ring: the started entry goes to the back.
    QueuedSound next = m_queue.front();
    m_queue.pop_front();
    // A queue of one entry therefore repeats.
    m_queue.push_back(next);
    play(next.filename, next.fadeTime, next.gain, next.pitch);
}

void SoundChannel::setEnabled(bool enable)
{
    if (enable == m_enabled)
        return;
    m_enabled = enable;
    if (enable) {
        // The queue survives disabling, so enabling can start its next entry at once.
        update();
    } else if (m_currentSource) {
        m_currentSource->stop();
        m_currentSource = nullptr;
    }
}

void SoundChannel::setGain(float gain)
{
    // Own gain 0.5 with channel gain 0.4 gives 0.2; starting from the own gain keeps repeated
    // calls from compounding.
    if (m_currentSource)
        m_currentSource->setTargetGain(m_currentOwnGain * gain);
    m_gain = gain;
}
