/*
 * Converts the text of particle file keys into radians, colours and numbers.
 */
#include "graphics/particlevalues.h"

#include <cmath>

#include "base/stdext/string.h"

namespace particles {

float readDegrees(const QVMLNode& node)
{
    // acos(-1) is pi, so 90 degrees becomes about 1.5708.
    static const float radiansPerDegree = std::acos(-1.0f) / 180.0f;
    return node.value<float>() * radiansPerDegree;
}

std::vector<Color> readColorList(const QVMLNode& node)
{
    std::vector<Color> colors;
    // Empty pieces, as from doubled spaces, never reach the cast.
    for (const std::string& piece : stdext::split(node.value(), " "))
        if (!piece.empty())
            colors.push_back(stdext::unsafe_cast<Color>(piece));
    return colors;
}

std::vector<float> readFloatList(const QVMLNode& node)
{
    std::vector<float> values;
    for (const std::string& piece : stdext::split(node.value(), " "))
        if (!piece.empty())
            values.push_back(float(stdext::unsafe_cast<double>(piece)));
    // May be empty; ParticleType::load then puts in a single stop at 0.
    return values;
}

} // namespace particles
