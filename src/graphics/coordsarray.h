#pragma once
// A flat, growable array of floats read as (x, y) points. Emptying keeps the
// capacity, so a recycled array stops allocating once frames are steady.
#include <algorithm>
#include <cstddef>
#include <vector>

#include "base/stdext/geometry.h"

class CoordsArray
{
public:
    CoordsArray() { m_values.reserve(64); }

    // Six points, two triangles: (l, t) (r', t) (l, b') (l, b') (r', t) (r', b')
    // with r' = right + 1 and b' = bottom + 1 (corners are inclusive).
    void addRect(const Rect& r)
    {
        const float l = float(r.left()), t = float(r.top());
        const float rr = float(r.right() + 1), b = float(r.bottom() + 1);
        float* p = grow(12);
        p[0] = l, p[1] = t, p[2] = rr, p[3] = t, p[4] = l, p[5] = b;
        p[6] = l, p[7] = b, p[8] = rr, p[9] = t, p[10] = rr, p[11] = b;
    }
    void addPoint(float x, float y)
    {
        float* p = grow(2);
        p[0] = x, p[1] = y;
    }
    // Appends `count` values, each converted to float.
    template<typename T>
    void append(const T* values, std::size_t count)
    {
        float* p = grow(count);
        for (std::size_t i = 0; i < count; ++i)
            p[i] = static_cast<float>(values[i]);
    }
    // Safe with `other` being this array: the copy reads after the resize.
    void append(const CoordsArray& other)
    {
        const std::size_t count = other.size();
        float* p = grow(count);
        std::copy_n(other.m_values.data(), count, p);
    }

    void clear() { m_values.clear(); }
    std::size_t size() const { return m_values.size(); }
    std::size_t capacity() const { return m_values.capacity(); }
    bool empty() const { return m_values.empty(); }
    const float* data() const { return m_values.data(); }
    float operator[](std::size_t i) const { return m_values[i]; }

private:
    float* grow(std::size_t count)
    {
        const std::size_t at = m_values.size();
        m_values.resize(at + count);
        return m_values.data() + at;
    }

    std::vector<float> m_values;
};
