#pragma once
// A 3x3 float matrix as GL takes it (the nine values in stored order, read by
// GLSL column after column) with a 64-bit key over the values. Two matrices are
// equal when their keys are: the painter and its programs skip an upload
// whose key has not changed. -0.0 keys as 0.0, since both draw the same.
#include <array>
#include <bit>
#include <cstdint>

#include "graphics/fnv1a.h"

class Matrix3
{
public:
    // The identity. Every draw state starts with one: its key is worked out once, when compiling.
    Matrix3() : m_values{1, 0, 0, 0, 1, 0, 0, 0, 1}, m_key(identityKey()) {}
    Matrix3(float a, float b, float c, float d, float e, float f, float g, float h, float i)
        : m_values{a, b, c, d, e, f, g, h, i}
    {
        updateKey();
    }

    const float* data() const { return m_values.data(); }
    float operator[](int index) const { return m_values[index]; }
    void setValue(int index, float value)
    {
        m_values[index] = value;
        updateKey();
    }
    uint64_t key() const { return m_key; }

    bool operator==(const Matrix3& other) const { return m_key == other.m_key; }
    bool operator!=(const Matrix3& other) const { return m_key != other.m_key; }

private:
    void updateKey();
    // updateKey's hash of the identity's bytes, in memory order.
    static constexpr uint64_t identityKey()
    {
        static_assert(std::endian::native == std::endian::little);
        uint64_t hash = stdext::FNV1A_OFFSET;
        for (int i = 0; i < 9; ++i) {
            const uint32_t bits = i % 4 == 0 ? std::bit_cast<uint32_t>(1.0f) : 0;
            for (int b = 0; b < 4; ++b) {
                hash ^= (bits >> (8 * b)) & 0xFF;
                hash *= stdext::FNV1A_PRIME;
            }
        }
        return hash;
    }

    std::array<float, 9> m_values;
    uint64_t m_key = 0;
};
