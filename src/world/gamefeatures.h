#pragma once
// The game feature bits the world's objects consult, and the one question.
#include <cstdint>

#include "base/core/gameinfo.h"

namespace worldfeature {
enum : uint8_t
{
    NpcNameColour = 33,      // an NPC at full health shows its name in its own colour
    AnimatedTextDrift = 34,  // animated texts drift left as they rise
    SpeedFormula = 36,       // the login answer's coefficients turn speeds into step speeds
    ServerFluidNumbers = 47, // fluids arrive in the server's numbering
    IdleAnimations = 59,     // types carry their own animators
    EffectPatternsByCentre = 80,
    WalkElevationBlend = 115, // a step glides between the two tiles' elevations
    UndisplacedWalk = 116,    // the walking tile is probed without the outfit's displacement
    OutfitShader = 118, // looks come with a shader in place of wings, auras and effects
    HarmonyRow = 130,   // the own character shows its harmony pips and serene mark
};
} // namespace worldfeature

inline bool hasWorldFeature(uint8_t feature) { return gameInfo().getFeature(feature); }
