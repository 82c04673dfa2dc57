#pragma once
// The game feature bits the world's objects consult, and the one question.
#include <cstdint>

#include "base/core/gameinfo.h"

namespace worldfeature {
enum : uint8_t
{
    AnimatedTextDrift = 34,  // animated texts drift left as they rise
    ServerFluidNumbers = 47, // fluids arrive in the server's numbering
    IdleAnimations = 59,     // types carry their own animators
    EffectPatternsByCentre = 80,
    OutfitShader = 118, // looks come with a shader in place of wings, auras and effects
};
} // namespace worldfeature

inline bool hasWorldFeature(uint8_t feature) { return gameInfo().getFeature(feature); }
