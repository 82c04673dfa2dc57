#pragma once
// The painter's blend modes. Other values select no blending change.
#include <cstdint>

enum class CompositionMode : int32_t
{
    Normal = 0,
    Multiply = 1,
    Addition = 2,
    Overwrite = 3,
    UnderDestination = 4,
    ModulateDestination = 5,
};
