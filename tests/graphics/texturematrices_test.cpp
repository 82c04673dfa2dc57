#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>
#include <vector>

#include "graphics/texturematrices.h"

namespace {

TEST(TextureMatrices, ValuesAndIds)
{
    TextureMatrixRegistry registry;
    EXPECT_EQ(registry.getTextureMatrix(0), nullptr);
    const uint16_t normal = registry.getTextureMatrixId({4, 8}, false);
    const uint16_t flipped = registry.getTextureMatrixId({4, 8}, true);
    EXPECT_EQ(normal, 0);
    EXPECT_EQ(flipped, 1);
    EXPECT_EQ(registry.getTextureMatrixId({4, 8}, false), normal);
    EXPECT_EQ(registry.getTextureMatrixId({8, 4}, false), 2);
    EXPECT_EQ(*registry.getTextureMatrix(normal), Matrix3(0.25f, 0, 0, 0, 0.125f, 0, 0, 0, 1));
    EXPECT_EQ(*registry.getTextureMatrix(flipped), Matrix3(0.25f, 0, 0, 0, -0.125f, 0, 0, 1, 1));
    EXPECT_EQ(registry.getTextureMatrix(3), nullptr);
    registry.clear();
    EXPECT_EQ(registry.getTextureMatrix(0), nullptr);
    EXPECT_EQ(registry.getTextureMatrixId({1, 1}, false), 0);
}

// Textures are sized on many threads while the painter reads matrices on
// another: each key gets one id everywhere, and a visible id has its matrix.
// The identity's key is worked out apart from the hash of values: both must agree.
TEST(TextureMatrices, TheIdentityKeysAsItsValues)
{
    const Matrix3 identity;
    EXPECT_EQ(identity.key(), Matrix3(1, 0, 0, 0, 1, 0, 0, 0, 1).key());
    EXPECT_EQ(identity, Matrix3(1, -0.0f, 0, 0, 1, 0, 0, 0, 1));
    EXPECT_NE(identity, Matrix3(1, 0, 0, 0, 1, 0, 0, 0, 2));
    Matrix3 changed;
    changed.setValue(8, 1);
    EXPECT_EQ(changed.key(), identity.key());
}

TEST(TextureMatrices, ConcurrentRegistrationAndReads)
{
    TextureMatrixRegistry registry;
    constexpr int THREADS = 4, SIZES = 600;
    std::vector<std::vector<uint16_t>> ids(THREADS, std::vector<uint16_t>(SIZES));
    std::atomic<bool> done{false};
    std::atomic<int> checked{0};

    std::thread reader([&] {
        // At least one whole pass, even when the writers finish first.
        do {
            const std::size_t count = registry.size();
            for (std::size_t id = 0; id < count; ++id) {
                const Matrix3* m = registry.getTextureMatrix(uint16_t(id));
                ASSERT_NE(m, nullptr);
                ASSERT_GT((*m)[0], 0.0f); // 1 / width of a registered size
                ASSERT_EQ((*m)[8], 1.0f);
            }
            checked.fetch_add(1, std::memory_order_relaxed);
        } while (!done.load(std::memory_order_acquire));
    });
    std::vector<std::thread> writers;
    for (int t = 0; t < THREADS; ++t) {
        writers.emplace_back([&, t] {
            for (int i = 0; i < SIZES; ++i) {
                const int s = (i * 7 + t * 13) % SIZES; // each thread in its own order
                ids[t][s] = registry.getTextureMatrixId({s + 1, 2 * s + 1}, s % 2 == 1);
            }
        });
    }
    for (auto& w : writers)
        w.join();
    done.store(true, std::memory_order_release);
    reader.join();

    EXPECT_EQ(registry.size(), std::size_t(SIZES));
    EXPECT_GT(checked.load(), 0);
    std::map<uint16_t, int> owners;
    for (int s = 0; s < SIZES; ++s) {
        for (int t = 1; t < THREADS; ++t)
            EXPECT_EQ(ids[t][s], ids[0][s]) << "size " << s;
        EXPECT_TRUE(owners.emplace(ids[0][s], s).second) << "id shared by two keys";
        const Matrix3* m = registry.getTextureMatrix(ids[0][s]);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ((*m)[0], 1.0f / float(s + 1));
        EXPECT_EQ((*m)[4], (s % 2 == 1 ? -1.0f : 1.0f) / float(2 * s + 1));
    }
}

} // namespace
