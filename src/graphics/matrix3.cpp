/*
 * Hashes the bit patterns of the nine values into the key that stands for the matrix in
 * comparisons.
 */
#include "graphics/matrix3.h"

#include <cstring>

#include "graphics/fnv1a.h"

// identityKey repeats this hash byte by byte, so the two must change together.
void Matrix3::updateKey()
{
    std::array<uint32_t, 9> bits;
    for (int i = 0; i < 9; ++i) {
        const float v = m_values[i] == 0.0f ? 0.0f : m_values[i]; // folds -0.0
        std::memcpy(&bits[i], &v, sizeof v);
    }
    m_key = stdext::fnv1a(bits.data(), sizeof bits);
}
