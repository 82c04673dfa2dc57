#pragma once
// A speech's claim to stay, by which the map's bounds drop the lowest first,
// on the list and on the way to it: what the view does not draw, then what
// lies under a later speech at its square, then the readable ones, the
// player's own last; in each, the farthest from the camera as drawn first,
// then the one on a floor further off, then the one that came least recently.
#include <cstddef>
#include <cstdint>

struct SpeechRank
{
    enum Tier : uint8_t { Unseen, Covered, Readable, Own };
    uint8_t tier = Readable;
    int distance = 0;
    int floors = 0;
    uint64_t mark = 0;
    size_t index = 0; // the bounds' own use

    bool goesBefore(const SpeechRank& other) const
    {
        if (tier != other.tier)
            return tier < other.tier;
        if (distance != other.distance)
            return distance > other.distance;
        if (floors != other.floors)
            return floors > other.floors;
        return mark < other.mark;
    }
};
