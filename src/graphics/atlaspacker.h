#pragma once
// The free space of one set of atlas layers, GL-free: best fit by area
// (smallest sufficient area, then lowest layer, then top-most, then
// left-most); the chosen free rectangle splits into right, below and corner.
#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <tuple>
#include <vector>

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

    std::size_t freeCount() const { return m_count; }
    // Built on demand (statistics and checks), in the set's order.
    std::set<FreeRegion> freeRegions() const;

private:
    // Within one height, ordering by width is ordering by area, so the first
    // entry not narrower than the request is that height's best fit.
    struct Entry
    {
        int width, layer, y, x;
        auto operator<=>(const Entry&) const = default;
    };

    void insert(const FreeRegion& region);
    int nextHeight(int from) const; // first non-empty height >= from, or -1

    std::vector<std::vector<Entry>> m_byHeight; // index: region height; each sorted
    std::vector<uint64_t> m_used;               // bit per height: bucket not empty
    std::size_t m_count = 0;
};
