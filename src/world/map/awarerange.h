#pragma once
// The squares kept around a centre, per side.
#include <cstdint>

struct AwareRange
{
    uint8_t left = 0;
    uint8_t top = 0;
    uint8_t right = 0;
    uint8_t bottom = 0;

    bool operator==(const AwareRange&) const = default;
};
