// Placing 5000 random 8-128 pixel textures in a texture atlas (placement
// only: layers without frame buffers) against the set work it is made of:
// 5000 times a lower_bound, an erase and three inserts on a std::set of
// FreeRegion holding 5000 entries. The fill ratio of the layers is reported.
#include <benchmark/benchmark.h>

#include <random>
#include <set>
#include <vector>

#include "graphics/framebuffer.h"
#include "graphics/textureatlas.h"
#include "graphics/texture.h"

namespace {

constexpr int COUNT = 5000;
constexpr int ATLAS = 4096;

// A texture with a size and an id but no pixels given to it, which is enough for placement. The
// ids below run from 1 to 5000, so each is distinct and none is 0.
class NamedTexture : public Texture
{
public:
    NamedTexture(uint32_t name, const Size& size)
    {
        setupSize(size);
        assignId(name);
    }
};

std::vector<std::shared_ptr<Texture>>& textures()
{
    // Made once from a fixed seed, so every iteration places the same sizes in the same order.
    static std::vector<std::shared_ptr<Texture>> all = [] {
        std::vector<std::shared_ptr<Texture>> out;
        std::mt19937 random(7);
        std::uniform_int_distribution<int> side(8, 128);
        for (int i = 0; i < COUNT; ++i)
            out.push_back(std::make_shared<NamedTexture>(uint32_t(i + 1), Size(side(random), side(random))));
        return out;
    }();
    return all;
}

void BM_AtlasPlacement(benchmark::State& state)
{
    auto& all = textures();
    double fill = 0;
    for (auto _ : state) {
        // Each iteration starts with an empty atlas. The factory returns null frame buffers, so no
        // drawing surface is made for a layer.
        TextureAtlas atlas(0, ATLAS, false, [](bool, int, int) { return std::unique_ptr<FrameBuffer>(); });
        for (const auto& texture : all)
            atlas.addTexture(texture);
        benchmark::DoNotOptimize(atlas.getPacker(false).freeCount());
        state.PauseTiming();
        // Sides average 68, so the textures need about 5000 * 68 * 68 = 23 million pixels, more
        // than the 16.8 million of one 4096 x 4096 area.
        long long used = 0, free = 0;
        for (const auto& texture : all)
            used += (long long)texture->getWidth() * texture->getHeight();
        for (const FreeRegion& r : atlas.getPacker(false).freeRegions())
            free += r.area();
        // Used 75 and free 25 would give 0.75. The sum is right only while free regions do not
        // overlap. The value is overwritten, so the last iteration's is reported.
        fill = double(used) / double(used + free);
        state.ResumeTiming();
    }
    state.counters["fill"] = fill;
}
BENCHMARK(BM_AtlasPlacement)->Unit(benchmark::kMillisecond);

void BM_SetBaseline(benchmark::State& state)
{
    std::mt19937 random(7);
    std::uniform_int_distribution<int> coord(0, ATLAS), side(8, 128);
    std::vector<FreeRegion> regions;
    for (int i = 0; i < COUNT; ++i)
        regions.push_back({coord(random), coord(random), side(random), side(random), 0});
    for (auto _ : state) {
        state.PauseTiming();
        // A fresh copy with the clock stopped: the steps below change the set, and filling it is
        // not what is measured.
        std::set<FreeRegion> set(regions.begin(), regions.end());
        state.ResumeTiming();
        for (int i = 0; i < COUNT; ++i) {
            // Region i may have been erased by an earlier step; then the next larger one is taken,
            // or the first when there is none. The set never runs empty, since a step adds more
            // than it removes.
            auto it = set.lower_bound(regions[size_t(i)]);
            if (it == set.end())
                it = set.begin();
            // A copy, because the erase destroys the element and the inserts still need its
            // values.
            const FreeRegion chosen = *it;
            set.erase(it);
            // {10, 20, 32, 16} comes back at (11, 20), (10, 21) and (11, 21). One out and up to
            // three in lets the set grow from 5000 to at most 15,000 entries.
            set.insert({chosen.x + 1, chosen.y, chosen.width, chosen.height, 0});
            set.insert({chosen.x, chosen.y + 1, chosen.width, chosen.height, 0});
            set.insert({chosen.x + 1, chosen.y + 1, chosen.width, chosen.height, 0});
        }
        benchmark::DoNotOptimize(set.size());
    }
}
BENCHMARK(BM_SetBaseline)->Unit(benchmark::kMillisecond);

} // namespace
