#pragma once
// The value forms of particle files that QVML has no conversion of its own
// for, and the saturating float-to-pixel conversion the simulation uses so a
// runaway value clamps instead of overflowing an int.
#include <vector>

#include "base/stdext/color.h"
#include "markup/qvml.h"

namespace particles {

// Degrees in the file, radians in memory.
float readDegrees(const QVMLNode& node);
// Space-separated colours; throws stdext::cast_exception on a bad piece.
std::vector<Color> readColorList(const QVMLNode& node);
// Space-separated numbers; throws stdext::cast_exception on a bad piece.
std::vector<float> readFloatList(const QVMLNode& node);

// Truncates toward zero, clamped to +-2^29 so sums of two stay in range; NaN is 0.
inline int toPixels(double value)
{
    constexpr double limit = double(1 << 29);
    if (!(value == value))
        return 0;
    return int(value < -limit ? -limit : value > limit ? limit : value);
}

} // namespace particles
