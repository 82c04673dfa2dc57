/*
 * Builds an OpenAL reverb from a named preset or a set of properties and loads it into an
 * auxiliary effect slot. Construction looks up the EFX functions and generates one effect and one
 * slot; if that fails both ids stay 0 and later calls do nothing. setPreset finds the properties
 * and passes them to setReverbProperties, which picks EAX or standard reverb and then attaches the
 * effect to the slot. The function pointers are shared by all instances, and OpenAL calls act on
 * the current context, so one must be current throughout.
 */
#include "sound/soundeffect.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/efx.h>

#include "base/log/logger.h"
#include "sound/alerror.h"
#include "sound/reverbpresets.h"

namespace {

// Shared by every effect and refreshed by each construction (logic thread).
struct EfxEntryPoints
{
    LPALGENEFFECTS genEffects = nullptr;
    LPALDELETEEFFECTS deleteEffects = nullptr;
    LPALEFFECTI effecti = nullptr;
    LPALEFFECTF effectf = nullptr;
    LPALEFFECTFV effectfv = nullptr;
    LPALGENAUXILIARYEFFECTSLOTS genSlots = nullptr;
    LPALDELETEAUXILIARYEFFECTSLOTS deleteSlots = nullptr;
    LPALAUXILIARYEFFECTSLOTI sloti = nullptr;
};
// A pointer is null until the first lookup, and again if a later lookup fails, so callers test the
// ones they need before use.
EfxEntryPoints g_efx;

// The whole EFX set in lookup order; the ones the effect calls are kept.
struct EntryPoint
{
    const char* name;
    // Null for a function that is looked up only to report its absence.
    void** target;
};

// Lets pointers of different function types be filled through one void** table. It relies on
// function pointers and void* having the same size and representation, as alGetProcAddress itself
// does.
template<typename F> void** slotOf(F& f) { return reinterpret_cast<void**>(&f); }

} // namespace

// Looks up every name and stores the result even when it is null, so a stale address never
// outlives a failed lookup. A missing function is logged but does not end the loop; the callers
// decide whether they can go on without it.
void SoundEffect::loadProcAddresses()
{
    const EntryPoint entries[] = {
        {"alGenEffects", slotOf(g_efx.genEffects)},
        {"alDeleteEffects", slotOf(g_efx.deleteEffects)},
        {"alIsEffect", nullptr},
        {"alEffecti", slotOf(g_efx.effecti)},
        {"alEffectiv", nullptr},
        {"alEffectf", slotOf(g_efx.effectf)},
        {"alEffectfv", slotOf(g_efx.effectfv)},
        {"alGetEffecti", nullptr},
        {"alGetEffectiv", nullptr},
        {"alGetEffectf", nullptr},
        {"alGetEffectfv", nullptr},
        {"alGenAuxiliaryEffectSlots", slotOf(g_efx.genSlots)},
        {"alDeleteAuxiliaryEffectSlots", slotOf(g_efx.deleteSlots)},
        {"alIsAuxiliaryEffectSlot", nullptr},
        {"alAuxiliaryEffectSloti", slotOf(g_efx.sloti)},
        {"alAuxiliaryEffectSlotiv", nullptr},
        {"alAuxiliaryEffectSlotf", nullptr},
        {"alAuxiliaryEffectSlotfv", nullptr},
        {"alGetAuxiliaryEffectSloti", nullptr},
        {"alGetAuxiliaryEffectSlotiv", nullptr},
        {"alGetAuxiliaryEffectSlotf", nullptr},
        {"alGetAuxiliaryEffectSlotfv", nullptr},
    };
    for (const EntryPoint& entry : entries) {
        void* address = alGetProcAddress(entry.name);
        if (!address)
            g_logger.error("Failed to Load Proc Address during SoundEffect ctor for preset : {}", entry.name);
        if (entry.target)
            *entry.target = address;
    }
}

// Every early return leaves m_effect and m_slot at 0, which makes the destructor and
// setReverbProperties do nothing. Only the two generating functions are required here; the others
// are tested where they are used.
SoundEffect::SoundEffect(ALCdevice* device) : m_device(device)
{
    loadProcAddresses();
    if (!alcIsExtensionPresent(m_device, "ALC_EXT_EFX")) {
        g_logger.error("Unable to locate OpenAl EFX extension");
        return;
    }
    if (!g_efx.genEffects || !g_efx.genSlots) {
        g_logger.error("Unable to load OpenAl EFX extension");
        return;
    }
    // Starting from 0 lets the failure path tell which of the two objects was really made.
    ALuint effect = 0;
    ALuint slot = 0;
    // OpenAL keeps an error until it is read, so an older one is cleared here; otherwise it would
    // be taken for a failure of the two calls below.
    alGetError();
    g_efx.genEffects(1, &effect);
    g_efx.genSlots(1, &slot);
    if (alGetError() != AL_NO_ERROR) {
        // Whatever was made is given back; the effect stays inert.
        if (effect && g_efx.deleteEffects)
            g_efx.deleteEffects(1, &effect);
        if (slot && g_efx.deleteSlots)
            g_efx.deleteSlots(1, &slot);
        // Drops any error left by the failed generation or the clean-up, so the next caller does
        // not see it.
        alGetError();
        g_logger.error("Failed to generate effects or slots");
        return;
    }
    // Stored only once both exist, so the object holds a complete pair or none.
    m_effect = effect;
    m_slot = slot;
}

// Needs the context the objects were made in to be current. OpenAL refuses to delete a slot that a
// source still sends to, and such a refusal is only logged.
SoundEffect::~SoundEffect()
{
    if (m_effect && g_efx.deleteEffects) {
        ALuint effect = m_effect;
        g_efx.deleteEffects(1, &effect);
        if (const ALenum err = alGetError(); err != AL_NO_ERROR)
            g_logger.error("Error while deleting sound effect: {}", alErrorText(err));
    }
    if (m_slot && g_efx.deleteSlots) {
        ALuint slot = m_slot;
        g_efx.deleteSlots(1, &slot);
        if (const ALenum err = alGetError(); err != AL_NO_ERROR)
            g_logger.error("Error while deleting sound aux effect slot: {}", alErrorText(err));
    }
}

// A known name on an inert effect is silently dropped by setReverbProperties, whereas an unknown
// name is logged either way and leaves the current reverb unchanged.
void SoundEffect::setPreset(const std::string& name)
{
    const auto& presets = reverbPresets();
    const auto it = presets.find(name);
    if (it == presets.end()) {
        g_logger.error("Failed to find preset: {}", name);
        return;
    }
    setReverbProperties(it->second);
}

// Tests by really setting the type, so on success the effect is already an EAX reverb and its
// parameters can be written straight away. On refusal the caller has to set another type itself.
bool SoundEffect::acceptsEaxReverb(uint32_t effect)
{
    if (!effect || !g_efx.effecti)
        return false;
    alGetError();
    g_efx.effecti(effect, AL_EFFECT_TYPE, AL_EFFECT_EAXREVERB);
    return alGetError() == AL_NO_ERROR;
}

// Tries the type on a throwaway effect, so no existing reverb is touched. Any missing function or
// failed generation counts as not accepted.
bool SoundEffect::isEaxReverbAccepted()
{
    loadProcAddresses();
    if (!g_efx.genEffects || !g_efx.deleteEffects)
        return false;
    ALuint effect = 0;
    alGetError();
    g_efx.genEffects(1, &effect);
    if (alGetError() != AL_NO_ERROR || !effect)
        return false;
    const bool accepted = acceptsEaxReverb(effect);
    g_efx.deleteEffects(1, &effect);
    alGetError();
    return accepted;
}

// Writes the properties into the effect and attaches it to the slot last. A slot takes a copy of
// the effect's parameters when it is attached, so changes made after that call would not be heard
// until the next attach. All functions are checked up front, so the reverb is never left half
// written for want of one.
void SoundEffect::setReverbProperties(const EFXEAXREVERBPROPERTIES& p)
{
    if (!m_effect || !g_efx.effecti || !g_efx.effectf || !g_efx.effectfv || !g_efx.sloti)
        return;
    const ALuint e = m_effect;
    if (acceptsEaxReverb(e)) {
        g_logger.debug("Using EAX Reverb");
        g_efx.effectf(e, AL_EAXREVERB_DENSITY, p.flDensity);
        g_efx.effectf(e, AL_EAXREVERB_DIFFUSION, p.flDiffusion);
        g_efx.effectf(e, AL_EAXREVERB_GAIN, p.flGain);
        g_efx.effectf(e, AL_EAXREVERB_GAINHF, p.flGainHF);
        g_efx.effectf(e, AL_EAXREVERB_GAINLF, p.flGainLF);
        g_efx.effectf(e, AL_EAXREVERB_DECAY_TIME, p.flDecayTime);
        g_efx.effectf(e, AL_EAXREVERB_DECAY_HFRATIO, p.flDecayHFRatio);
        g_efx.effectf(e, AL_EAXREVERB_DECAY_LFRATIO, p.flDecayLFRatio);
        g_efx.effectf(e, AL_EAXREVERB_REFLECTIONS_GAIN, p.flReflectionsGain);
        g_efx.effectf(e, AL_EAXREVERB_REFLECTIONS_DELAY, p.flReflectionsDelay);
        // The two pan properties are vectors of three floats, hence the array call.
        g_efx.effectfv(e, AL_EAXREVERB_REFLECTIONS_PAN, p.flReflectionsPan);
        g_efx.effectf(e, AL_EAXREVERB_LATE_REVERB_GAIN, p.flLateReverbGain);
        g_efx.effectf(e, AL_EAXREVERB_LATE_REVERB_DELAY, p.flLateReverbDelay);
        g_efx.effectfv(e, AL_EAXREVERB_LATE_REVERB_PAN, p.flLateReverbPan);
        g_efx.effectf(e, AL_EAXREVERB_ECHO_TIME, p.flEchoTime);
        g_efx.effectf(e, AL_EAXREVERB_ECHO_DEPTH, p.flEchoDepth);
        g_efx.effectf(e, AL_EAXREVERB_MODULATION_TIME, p.flModulationTime);
        g_efx.effectf(e, AL_EAXREVERB_MODULATION_DEPTH, p.flModulationDepth);
        g_efx.effectf(e, AL_EAXREVERB_AIR_ABSORPTION_GAINHF, p.flAirAbsorptionGainHF);
        g_efx.effectf(e, AL_EAXREVERB_HFREFERENCE, p.flHFReference);
        g_efx.effectf(e, AL_EAXREVERB_LFREFERENCE, p.flLFReference);
        g_efx.effectf(e, AL_EAXREVERB_ROOM_ROLLOFF_FACTOR, p.flRoomRolloffFactor);
        // The decay limit is an on/off value and goes through the integer call.
        g_efx.effecti(e, AL_EAXREVERB_DECAY_HFLIMIT, p.iDecayHFLimit);
    } else {
        g_logger.debug("Using Standard Reverb");
        // The type must come before the parameters, since it decides which ones the effect
        // accepts. Standard reverb takes 13 of the 23 values: low-frequency gain and decay ratio,
        // both pans, echo, modulation and the two reference frequencies have no counterpart and
        // are left out.
        g_efx.effecti(e, AL_EFFECT_TYPE, AL_EFFECT_REVERB);
        g_efx.effectf(e, AL_REVERB_DENSITY, p.flDensity);
        g_efx.effectf(e, AL_REVERB_DIFFUSION, p.flDiffusion);
        g_efx.effectf(e, AL_REVERB_GAIN, p.flGain);
        g_efx.effectf(e, AL_REVERB_GAINHF, p.flGainHF);
        g_efx.effectf(e, AL_REVERB_DECAY_TIME, p.flDecayTime);
        g_efx.effectf(e, AL_REVERB_DECAY_HFRATIO, p.flDecayHFRatio);
        g_efx.effectf(e, AL_REVERB_REFLECTIONS_GAIN, p.flReflectionsGain);
        g_efx.effectf(e, AL_REVERB_REFLECTIONS_DELAY, p.flReflectionsDelay);
        g_efx.effectf(e, AL_REVERB_LATE_REVERB_GAIN, p.flLateReverbGain);
        g_efx.effectf(e, AL_REVERB_LATE_REVERB_DELAY, p.flLateReverbDelay);
        g_efx.effectf(e, AL_REVERB_AIR_ABSORPTION_GAINHF, p.flAirAbsorptionGainHF);
        g_efx.effectf(e, AL_REVERB_ROOM_ROLLOFF_FACTOR, p.flRoomRolloffFactor);
        g_efx.effecti(e, AL_REVERB_DECAY_HFLIMIT, p.iDecayHFLimit);
    }
    // Sources already routed to the slot hear the new reverb.
    g_efx.sloti(m_slot, AL_EFFECTSLOT_EFFECT, ALint(e));
}
