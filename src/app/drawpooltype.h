#pragma once
#include <cstdint>

enum class DrawPoolType : uint8_t {
    MAP = 0,                  // the map
    CREATURE_INFORMATION = 1, // filled during the map pass
    LIGHT = 2,
    FOREGROUND_MAP = 3,
    FOREGROUND = 4, // the interface
    LAST = 5,
};
