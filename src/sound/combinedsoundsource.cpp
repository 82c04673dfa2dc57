/*
 * Lets a set of sound sources be driven as one. Commands and setters are passed to the children
 * with unchanged arguments, while the two playing queries are answered from the children at the
 * time of the call. Nothing is cached here, so a child added later does not receive settings made
 * before it joined.
 */
#include "sound/combinedsoundsource.h"

#include <algorithm>

// Children must not be null, and none may add a source here during the loop, which would
// invalidate its iterators.
void CombinedSoundSource::play() { for (const auto& s : m_sources) s->play(); }
void CombinedSoundSource::stop() { for (const auto& s : m_sources) s->stop(); }

bool CombinedSoundSource::isSourcePlaying()
{
    // Stops at the first child that plays; the ones after it are not asked.
    return std::any_of(m_sources.begin(), m_sources.end(), [](const SoundSourcePtr& s) { return s->isSourcePlaying(); });
}

bool CombinedSoundSource::isPlaying()
{
    return std::any_of(m_sources.begin(), m_sources.end(), [](const SoundSourcePtr& s) { return s->isPlaying(); });
}

void CombinedSoundSource::setLooping(bool looping) { for (const auto& s : m_sources) s->setLooping(looping); }
void CombinedSoundSource::setRelative(bool relative) { for (const auto& s : m_sources) s->setRelative(relative); }
void CombinedSoundSource::setReferenceDistance(float distance) { for (const auto& s : m_sources) s->setReferenceDistance(distance); }
void CombinedSoundSource::setGain(float gain) { for (const auto& s : m_sources) s->setGain(gain); }
void CombinedSoundSource::setPitch(float pitch) { for (const auto& s : m_sources) s->setPitch(pitch); }
void CombinedSoundSource::setPosition(const Point& pos) { for (const auto& s : m_sources) s->setPosition(pos); }
void CombinedSoundSource::setVelocity(const Point& velocity) { for (const auto& s : m_sources) s->setVelocity(velocity); }
void CombinedSoundSource::setRolloff(float rolloff) { for (const auto& s : m_sources) s->setRolloff(rolloff); }
void CombinedSoundSource::setFading(FadeState state, float fadeTime) { for (const auto& s : m_sources) s->setFading(state, fadeTime); }
// The children are all handed the same effect object, not copies.
void CombinedSoundSource::setEffect(const std::shared_ptr<SoundEffect>& effect) { for (const auto& s : m_sources) s->setEffect(effect); }
void CombinedSoundSource::removeEffect() { for (const auto& s : m_sources) s->removeEffect(); }
void CombinedSoundSource::update() { for (const auto& s : m_sources) s->update(); }
