#pragma once
// A 3x3 float matrix as GL takes it (the nine values in stored order, read by
// GLSL column after column) with a 64-bit key over the values. Two matrices are
// equal when their keys are: the painter and its programs skip an upload
// whose key has not changed. -0.0 keys as 0.0, since both draw the same.
#include <array>
#include <cstdint>

class Matrix3
{
public:
    // The identity.
    Matrix3() : Matrix3(1, 0, 0, 0, 1, 0, 0, 0, 1) {}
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

    std::array<float, 9> m_values;
    uint64_t m_key = 0;
};
