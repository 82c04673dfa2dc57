#pragma once
// The eight directions a creature walks or faces, and none.
#include <cstdint>

namespace Plx {
enum Direction : uint8_t {
    North = 0, East, South, West, NorthEast, SouthEast, SouthWest, NorthWest, InvalidDirection
};
} // namespace Plx
