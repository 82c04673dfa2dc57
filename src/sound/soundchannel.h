#pragma once
// A numbered playlist: queued sounds play one at a time in a ring, reshuffled
// on every enqueue, with one gain for the whole channel.
#include <deque>
#include <memory>
#include <string>

#include "base/core/luaobject.h"

class SoundSource;

class SoundChannel : public LuaObject
{
public:
    explicit SoundChannel(int id) : m_id(id) {}

    // Cuts the current sound and plays this one now; null while audio is off
    // or the channel is disabled.
    std::shared_ptr<SoundSource> play(const std::string& filename, float fadeTime = 0, float gain = 1.0f, float pitch = 1.0f);
    // Empties the queue; the current sound fades out over fadeTime, or stops.
    void stop(float fadeTime = 0);
    void enqueue(const std::string& filename, float fadeTime = 0, float gain = 1.0f, float pitch = 1.0f);
    // From the sound poll: releases a finished sound and starts the next entry.
    void update();

    void setEnabled(bool enable);
    bool isEnabled() const { return m_enabled; }
    // Scales the current sound (its own gain kept) and every later one.
    void setGain(float gain);
    float getGain() const { return m_gain; }
    int getId() const { return m_id; }
    size_t queueSize() const { return m_queue.size(); }
    const std::shared_ptr<SoundSource>& getCurrent() const { return m_currentSource; }

private:
    struct QueuedSound
    {
        std::string filename;
        float fadeTime;
        float gain;
        float pitch;
    };

    std::deque<QueuedSound> m_queue;
    std::shared_ptr<SoundSource> m_currentSource;
    bool m_enabled = true;
    int m_id;
    float m_gain = 1.0f;
    // The current sound's own gain, before the channel's.
    float m_currentOwnGain = 1.0f;
};
using SoundChannelPtr = std::shared_ptr<SoundChannel>;
