#pragma once
// The application's must-optimise test, the one switch behind the frame-rate
// economies of the game objects: the optimise setting is on, a frame-rate cap
// is set (0 is none, which never optimises), the cap is at least the measured
// rate, and the measured rate is below 58.
#include <cstdint>

inline bool mustOptimize(bool optimize, uint16_t maxFps, uint16_t fps)
{
    return optimize && maxFps != 0 && maxFps >= fps && fps < 58;
}
