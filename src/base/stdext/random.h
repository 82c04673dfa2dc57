#pragma once
// Random numbers from one Mersenne Twister per thread.
#include <random>

namespace stdext {

std::mt19937& random_engine();  // the calling thread's engine
std::mt19937 make_random_engine(); // a new engine, freshly seeded

int random_range(int a, int b);        // uniform in [min, max], both ends included
float random_range(float a, float b);  // min + u * (max - min), u in [0, 1)
// Throws std::invalid_argument when the probability is outside [0, 1].
bool random_bool(double probability = 0.5);
// Normal around the middle of [min, max] (mean 0.5, deviation 0.25 of the range).
int normal_random_range(int a, int b);

} // namespace stdext
