#pragma once
// The five draw pools in drawing order; NO_POOL is a thread's "none".
#include <cstdint>

enum class DrawPoolType : uint8_t
{
    MAP = 0,              // the map view; own frame buffer, map atlas
    CREATURE_OVERLAY = 1, // bars, names and icons drawn over the map
    LIGHT = 2,
    FOREGROUND_MAP = 3, // texts over the map
    FOREGROUND_UI = 4,  // the widget interface; own frame buffer
    NO_POOL = 5,
};

constexpr int DRAW_POOL_COUNT = 5;
