#pragma once
// A flat, growable array of floats read as (x, y) points. Emptying keeps the
// capacity, so a recycled array stops allocating once frames are steady.
// Growth leaves the new room unwritten: every value is written right after.
#include <algorithm>
#include <cstddef>
#include <memory>
#include <utility>

#include "base/stdext/geometry.h"

class CoordsArray
{
public:
    CoordsArray() { reserve(64); }
    CoordsArray(const CoordsArray& other) { *this = other; }
    CoordsArray& operator=(const CoordsArray& other)
    {
        if (this != &other) {
            m_size = 0;
            append(other);
        }
        return *this;
    }
    CoordsArray(CoordsArray&& other) noexcept { swap(other); }
    CoordsArray& operator=(CoordsArray&& other) noexcept
    {
        swap(other);
        return *this;
    }
    void swap(CoordsArray& other) noexcept
    {
        std::swap(m_values, other.m_values);
        std::swap(m_size, other.m_size);
        std::swap(m_capacity, other.m_capacity);
    }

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
    // Safe with `other` being this array: the copy reads after the growth.
    void append(const CoordsArray& other)
    {
        const std::size_t count = other.size();
        float* p = grow(count);
        std::copy_n(other.data(), count, p);
    }

    void clear() { m_size = 0; }
    std::size_t size() const { return m_size; }
    std::size_t capacity() const { return m_capacity; }
    bool empty() const { return m_size == 0; }
    const float* data() const { return m_values.get(); }
    float operator[](std::size_t i) const { return m_values[i]; }

private:
    float* grow(std::size_t count)
    {
        if (m_capacity - m_size < count) [[unlikely]]
            reserve(std::max(m_size + count, m_capacity * 2));
        float* p = m_values.get() + m_size;
        m_size += count;
        return p;
    }
    void reserve(std::size_t capacity)
    {
        std::unique_ptr<float[]> values(new float[capacity]); // not value-initialised
        std::copy_n(m_values.get(), m_size, values.get());
        m_values = std::move(values);
        m_capacity = capacity;
    }

    std::unique_ptr<float[]> m_values;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
};
