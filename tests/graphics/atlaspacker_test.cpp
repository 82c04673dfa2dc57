/*
 * Compares the atlas packer with a slow, simple model of the same best-fit rule. Both get the same
 * layers and the same random requests, and after each placement the chosen region and the number
 * of free regions must agree. The full sets of free regions are compared only now and then and at
 * the end of a case. A separate test checks requests that no region can hold.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <random>
#include <set>

#include "graphics/atlaspacker.h"

namespace {

// The plain best-fit walk: every free region by area, then layer, top, left;
// the first that is wide and high enough wins.
class PlainWalk
{
public:
    void addLayer(int layer, int width, int height) { insert({0, 0, width, height, layer}); }

    std::optional<FreeRegion> place(int width, int height)
    {
        // Starting at the requested area skips regions that are too small, but enough area is not
        // enough room: a 10 x 40 request needs 400, and a 100 x 5 strip has 500 yet is too low.
        // Hence the check of both sides below.
        for (auto it = m_byArea.lower_bound((long long)width * height); it != m_byArea.end(); ++it)
            for (const FreeRegion& candidate : it->second) {
                if (candidate.width < width || candidate.height < height)
                    continue;
                // A copy, because erase() destroys the set element that candidate refers to. The
                // function also returns right after the changes, so the loop iterators are not
                // used again.
                const FreeRegion c = candidate;
                erase(c);
                // A 24 x 16 request in an empty 64 x 64 layer leaves 40 x 16 to the right, 24 x 48
                // below and 40 x 48 in the corner; insert() drops any that are empty.
                insert({c.x + width, c.y, c.width - width, height, c.layer});
                insert({c.x, c.y + height, width, c.height - height, c.layer});
                insert({c.x + width, c.y + height, c.width - width, c.height - height, c.layer});
                return c;
            }
        return std::nullopt;
    }

    std::set<FreeRegion> free;

private:
    void insert(const FreeRegion& r)
    {
        if (r.width <= 0 || r.height <= 0)
            return;
        free.insert(r);
        m_byArea[r.area()].insert(r);
    }
    void erase(const FreeRegion& r)
    {
        free.erase(r);
        auto it = m_byArea.find(r.area());
        it->second.erase(r);
        // Empty sets are removed so that later walks visit only areas that still have regions.
        if (it->second.empty())
            m_byArea.erase(it);
    }
    std::map<long long, std::set<FreeRegion>> m_byArea;
};

// Thousands of placements choose exactly the walk's region. Sides in steps of
// 8 make many equal areas (ties decided by layer, top, left); small layers
// make many layers; odd sides make thin strips that fit by area only.
TEST(AtlasPacker, ChoosesWhatThePlainWalkChooses)
{
    struct Case
    {
        const char* name;
        // Sides are drawn from minSide to maxSide and then multiplied by step: 1 to 16 with step 8
        // gives 8 to 128.
        int layerSide, minSide, maxSide, step, count;
    } cases[] = {
        {"random 8-136 in 1024", 1024, 8, 136, 1, 4000},
        {"multiples of 8 in 512", 512, 1, 16, 8, 4000},
        {"mixed 3-300 in 640x640", 640, 3, 300, 1, 1500},
        {"up to the layer width", 256, 1, 32, 8, 800},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AtlasPacker packer;
        PlainWalk walk;
        int layers = 0;
        packer.addLayer(layers, c.layerSide, c.layerSide);
        walk.addLayer(layers++, c.layerSide, c.layerSide);
        std::mt19937 random(uint32_t(c.count + c.layerSide));
        std::uniform_int_distribution<int> side(c.minSide, c.maxSide);
        for (int i = 0; i < c.count; ++i) {
            const int w = side(random) * c.step, h = side(random) * c.step;
            ASSERT_TRUE(w <= c.layerSide && h <= c.layerSide) << "a case must fit an empty layer";
            std::optional<FreeRegion> got = packer.place(w, h), want = walk.place(w, h);
            // The walk decides when a layer is added, and both get it under the same number. A
            // request fits an empty layer, so one round is enough.
            while (!want) {
                ASSERT_FALSE(got) << "placement " << i << " found room the walk did not";
                packer.addLayer(layers, c.layerSide, c.layerSide);
                walk.addLayer(layers++, c.layerSide, c.layerSide);
                got = packer.place(w, h);
                want = walk.place(w, h);
            }
            ASSERT_TRUE(got) << "placement " << i << " of " << w << "x" << h;
            ASSERT_EQ(*got, *want) << "placement " << i << " of " << w << "x" << h << ": got (" << got->x << ", "
                                   << got->y << ", " << got->width << "x" << got->height << ", layer "
                                   << got->layer << ") want (" << want->x << ", " << want->y << ", "
                                   << want->width << "x" << want->height << ", layer " << want->layer << ")";
            ASSERT_EQ(packer.freeCount(), walk.free.size()) << "placement " << i;
            if (i % 250 == 0) {
                ASSERT_EQ(packer.freeRegions(), walk.free) << "placement " << i;
            }
        }
        EXPECT_EQ(packer.freeRegions(), walk.free);
        EXPECT_GT(layers, 1) << "the case should fill more than one layer";
    }
}

// A request larger than every free region finds none and takes nothing.
TEST(AtlasPacker, TooLargeFindsNothing)
{
    AtlasPacker packer;
    packer.addLayer(0, 64, 32);
    // 65 x 8 and 8 x 33 need less area than the free 64 x 32 and fail on one side only; 64 x 33
    // already fails by area.
    for (auto [w, h] : {std::pair{65, 8}, {8, 33}, {64, 33}}) {
        EXPECT_FALSE(packer.place(w, h)) << w << "x" << h;
        EXPECT_EQ(packer.freeRegions(), (std::set<FreeRegion>{{0, 0, 64, 32, 0}}));
    }
    const auto whole = packer.place(64, 32);
    ASSERT_TRUE(whole);
    EXPECT_EQ(*whole, (FreeRegion{0, 0, 64, 32, 0}));
    EXPECT_EQ(packer.freeCount(), 0u);
}

} // namespace
