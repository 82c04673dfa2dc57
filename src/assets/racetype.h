#pragma once
// One race record of the static data: a monster or a boss with its look.
#include <cstdint>
#include <string>

#include "base/core/outfit.h"

struct RaceType
{
    uint32_t raceId = 0;
    uint32_t category = 0;
    std::string name;
    Outfit outfit;
    bool hasCategory = false;
    bool boss = false;
};
