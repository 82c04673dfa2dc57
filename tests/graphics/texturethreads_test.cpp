/*
 * Checks that a texture's name and atlas region become visible to other threads in a consistent
 * order. The main thread publishes 64 textures one by one, while three readers go round the same
 * textures and compare whatever they find. Readers stop when the done flag is set, or at their
 * first failed assertion.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "graphics/atlasregion.h"
#include "graphics/texture.h"

namespace {

// Publishes names the way upload does, without GL.
class PublishingTexture : public Texture
{
public:
    void publish(uint32_t name) { assignId(name); }
};

// Recording threads read names, hashes and regions while the main thread
// publishes them.
TEST(TextureThreads, NamesHashesAndRegionsPublishSafely)
{
    constexpr int TEXTURES = 64;
    std::vector<std::shared_ptr<PublishingTexture>> textures;
    // Sized once and never grown, so the region addresses handed to the textures stay valid for
    // the readers.
    std::vector<AtlasRegion> regions(TEXTURES);
    for (int i = 0; i < TEXTURES; ++i)
        textures.push_back(std::make_shared<PublishingTexture>());
    std::atomic<bool> done{false};
    std::atomic<int> seen{0};

    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r) {
        readers.emplace_back([&] {
            while (!done.load(std::memory_order_acquire)) {
                for (int i = 0; i < TEXTURES; ++i) {
                    const uint64_t hash = textures[size_t(i)]->getHash();
                    // A hash must be non-zero even before the texture has been given a name.
                    ASSERT_NE(hash, 0u);
                    if (const AtlasRegion* region = textures[size_t(i)]->getAtlasRegion(0)) {
                        // A region is drawn from only once its texture's name is visible.
                        ASSERT_EQ(region->textureId.load(), textures[size_t(i)]->getId());
                        ASSERT_EQ(textures[size_t(i)]->getId(), uint32_t(i + 1));
                        ASSERT_EQ(region->x, int16_t(i));
                        seen.fetch_add(1, std::memory_order_relaxed);
                    }
                }
            }
        });
    }
    for (int i = 0; i < TEXTURES; ++i) {
        const uint32_t name = uint32_t(i + 1);
        // The order matters: the name, x and textureId are written before the region is attached.
        // A reader that gets the region for texture 5 must already see name 6 and x 5.
        textures[size_t(i)]->publish(name);
        AtlasRegion& region = regions[size_t(i)];
        region.x = int16_t(i);
        region.textureId.store(name, std::memory_order_release);
        textures[size_t(i)]->setAtlasRegion(0, &region);
        region.ready.store(true, std::memory_order_release);
        // Gives the readers a chance to run between two publications, so they meet a
        // half-published set.
        std::this_thread::yield();
    }
    done.store(true, std::memory_order_release);
    for (auto& reader : readers)
        reader.join();
    for (int i = 0; i < TEXTURES; ++i)
        EXPECT_EQ(textures[size_t(i)]->getAtlasRegion(0), &regions[size_t(i)]);
}

} // namespace
