#pragma once
// The free space of one set of atlas layers, GL-free: best fit by area
// (smallest sufficient area, then lowest layer, then top-most, then
// left-most); the chosen free rectangle splits into right, below and corner.
#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <tuple>

struct FreeRegion
{
    int x = 0, y = 0, width = 0, height = 0, layer = 0;

    long long area() const { return (long long)width * height; }
    bool operator<(const FreeRegion& o) const
    {
        return std::tuple(layer, area(), y, x) < std::tuple(o.layer, o.area(), o.y, o.x);
    }
    bool operator==(const FreeRegion& o) const
    {
        return x == o.x && y == o.y && width == o.width && height == o.height && layer == o.layer;
    }
};

class AtlasPacker
{
public:
    // A new empty layer of the given size.
    void addLayer(int layer, int width, int height) { insert({0, 0, width, height, layer}); }
    // The top-left corner of a width x height place, or none when no free
    // region is big enough (the caller adds a layer and asks again).
    std::optional<FreeRegion> place(int width, int height);

    std::size_t freeCount() const { return m_free.size(); }
    const std::set<FreeRegion>& freeRegions() const { return m_free; }

private:
    void insert(const FreeRegion& region);
    void erase(const FreeRegion& region);

    std::set<FreeRegion> m_free;
    std::map<long long, std::set<FreeRegion>> m_byArea;
};
