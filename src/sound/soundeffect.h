#pragma once
// One reverb that sources send to: an EFX effect loaded into an auxiliary
// slot. EFX is an extension, so its entry points are looked up at run time;
// without them (or without the extension) the effect is inert, slot 0.
#include <cstdint>
#include <memory>
#include <string>

#include <AL/efx-presets.h>

#include "base/core/luaobject.h"

typedef struct ALCdevice_struct ALCdevice;

class SoundEffect : public LuaObject
{
public:
    explicit SoundEffect(ALCdevice* device);
    ~SoundEffect() override;

    // A name of the preset table; an unknown one is logged and ignored.
    void setPreset(const std::string& name);
    // EAX reverb when the library takes that type, standard reverb otherwise.
    void setReverbProperties(const EFXEAXREVERBPROPERTIES& properties);

    uint32_t getSlot() const { return m_slot; }
    uint32_t getEffect() const { return m_effect; }

    // Whether the library accepts the EAX reverb type on an effect object of
    // the current context (knowing the enum's name is not enough).
    static bool isEaxReverbAccepted();

private:
    static void loadProcAddresses();
    static bool acceptsEaxReverb(uint32_t effect);

    ALCdevice* m_device = nullptr;
    uint32_t m_slot = 0;
    uint32_t m_effect = 0;
};
using SoundEffectPtr = std::shared_ptr<SoundEffect>;
