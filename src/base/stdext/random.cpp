#include "base/stdext/random.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <stdexcept>

namespace stdext {

std::mt19937 make_random_engine()
{
    std::random_device device;
    std::array<std::random_device::result_type, 8> values;
    for (auto& v : values)
        v = device();
    std::seed_seq seq(values.begin(), values.end());
    return std::mt19937(seq);
}

std::mt19937& random_engine()
{
    thread_local std::mt19937 engine = make_random_engine();
    return engine;
}

int random_range(int a, int b)
{
    std::uniform_int_distribution<int> dist(std::min(a, b), std::max(a, b));
    return dist(random_engine());
}

float random_range(float a, float b)
{
    const float lo = std::min(a, b), hi = std::max(a, b);
    // 24 random bits give u in [0, 1) exactly representable as a float.
    const float u = static_cast<float>(random_engine()() >> 8) * (1.0f / 16777216.0f);
    return lo + u * (hi - lo);
}

bool random_bool(double probability)
{
    if (!(probability >= 0.0 && probability <= 1.0))
        throw std::invalid_argument("Probability must be between 0 and 1");
    std::bernoulli_distribution dist(probability);
    return dist(random_engine());
}

int normal_random_range(int a, int b)
{
    thread_local std::normal_distribution<float> dist(0.5f, 0.25f);
    const int lo = std::min(a, b), hi = std::max(a, b);
    float d;
    do {
        d = dist(random_engine());
    } while (d < 0.0f || d > 1.0f);
    // The span of the full int range does not fit an int: scale in float.
    const float span = static_cast<float>(static_cast<int64_t>(hi) - lo);
    const double value = std::round(static_cast<double>(span * d) + lo);
    return static_cast<int>(std::clamp(value, static_cast<double>(lo), static_cast<double>(hi)));
}

} // namespace stdext
