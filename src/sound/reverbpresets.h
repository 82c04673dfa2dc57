#pragma once
// The named reverb presets scripts choose with SoundEffect::setPreset, taken
// from the published EFX preset header.
#include <string>
#include <unordered_map>

#include <AL/efx-presets.h>

const std::unordered_map<std::string, EFXEAXREVERBPROPERTIES>& reverbPresets();
