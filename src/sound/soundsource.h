#pragma once
// One playing voice: an OpenAL source with its gain, an optional fade in or
// out (advanced by update() from the sound poll), an optional reverb send and,
// for a preloaded sound, one attached buffer. A source without an OpenAL name
// (none could be made) calls nothing in the library and counts as stopped.
#include <cstdint>
#include <memory>
#include <string>

#include "base/core/luaobject.h"
#include "base/stdext/geometry.h"

class SoundBuffer;
class SoundEffect;
class SoundManager;

class SoundSource : public LuaObject
{
public:
    // Lua passes a number; any value is stored, only 1 and 2 fade.
    enum FadeState : int { NoFading = 0, FadingIn = 1, FadingOut = 2 };

    SoundSource();
    ~SoundSource() override;

    virtual void play();
    // Also detaches an attached buffer.
    virtual void stop();
    // The library's state: initial and paused count as playing.
    virtual bool isSourcePlaying();
    virtual bool isPlaying() { return isSourcePlaying(); }
    virtual void setLooping(bool looping);
    virtual void setRelative(bool relative);
    virtual void setReferenceDistance(float distance);
    virtual void setGain(float gain);
    virtual void setPitch(float pitch);
    virtual void setPosition(const Point& pos);
    virtual void setVelocity(const Point& velocity);
    virtual void setRolloff(float rolloff);
    // Starts, re-bases or (NoFading) ends a fade over fadeTime seconds.
    virtual void setFading(FadeState state, float fadeTime);
    // Routes send 0 to the effect's slot; the source keeps only the slot.
    virtual void setEffect(const std::shared_ptr<SoundEffect>& effect);
    virtual void removeEffect();
    // One fade step.
    virtual void update();

    // Sets the gain, or while a fade runs, the gain the fade leads to.
    void setTargetGain(float gain);

    void setName(const std::string& name) { m_name = name; }
    void setBuffer(const std::shared_ptr<SoundBuffer>& buffer);

    const std::string& getName() const { return m_name; }
    float getGain() const { return m_gain; }
    FadeState getFadeState() const { return m_fadeState; }
    uint32_t getSource() const { return m_source; }
    uint32_t getEffectSlot() const { return m_effectSlot; }

protected:
    friend class SoundManager;
    struct WithoutSource {};

    // Puts a source the manager started, and has since dropped, back on its
    // list so that it is polled again.
    void relist();
    // A source that owns no OpenAL source (composites).
    explicit SoundSource(WithoutSource) {}

    // The fade clock: program seconds.
    static float fadeClock();

    float m_fadeStartTime = 0;
    float m_fadeTime = 0;
    float m_fadeGain = 0;
    float m_gain = 1.0f;
    uint32_t m_effectSlot = 0;
    FadeState m_fadeState = NoFading;
    uint32_t m_source = 0;
    std::string m_name;
    std::shared_ptr<SoundBuffer> m_buffer;
    // Set by the manager that started the source; listed while it polls it.
    SoundManager* m_manager = nullptr;
    bool m_listed = false;
};
using SoundSourcePtr = std::shared_ptr<SoundSource>;
