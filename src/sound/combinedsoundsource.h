#pragma once
// A source that fans every operation out to its children, in insertion
// order. It owns no OpenAL source, and its own gain and fade never change.
#include <vector>

#include "sound/soundsource.h"

class CombinedSoundSource : public SoundSource
{
public:
    CombinedSoundSource() : SoundSource(WithoutSource{}) {}
    ~CombinedSoundSource() override { m_sources.clear(); }

    void addSource(const SoundSourcePtr& source) { m_sources.push_back(source); }
    const std::vector<SoundSourcePtr>& getSources() const { return m_sources; }

    void play() override;
    void stop() override;
    // True as soon as one child plays; false without children.
    bool isSourcePlaying() override;
    bool isPlaying() override;
    void setLooping(bool looping) override;
    void setRelative(bool relative) override;
    void setReferenceDistance(float distance) override;
    void setGain(float gain) override;
    void setPitch(float pitch) override;
    void setPosition(const Point& pos) override;
    void setVelocity(const Point& velocity) override;
    void setRolloff(float rolloff) override;
    void setFading(FadeState state, float fadeTime) override;
    void setEffect(const std::shared_ptr<SoundEffect>& effect) override;
    void removeEffect() override;
    void update() override;

private:
    std::vector<SoundSourcePtr> m_sources;
};
