#pragma once
// The light of a thing or of the world: an intensity and a colour, an index
// into the 216-colour palette. The default is dark with colour 215.
#include <cstdint>

struct Light
{
    uint8_t intensity = 0;
    uint8_t color = 215;

    bool operator==(const Light&) const = default;
};
