// A thing type's texture build on the thread pool, at the edges of its
// phase count: a type of 255 phases gets every phase from one queued build,
// which leaves the type idle; a type without phases queues nothing.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "../world/thingkit.h"
#include "assets/assetsgame.h"
#include "assets/drawtracecontext.h"
#include "assets/spritemanager.h"
#include "base/core/threadpool.h"
#include "graphics/texture.h"

namespace {

// The probe that answers whether textures are built asynchronously; here the answer is yes.
bool asyncOn() { return true; }

// Asks a type for its textures through the asynchronous path and waits for the thread pool between
// the request and the checks, so the results do not depend on timing.
class TextureBuild : public thingkit::World
{
protected:
    void SetUp() override
    {
        World::SetUp();
        dvtest::makeAssets({"spr", (dir / "sprites.spr").string(), "-"},
                           R"({"count": 2, "sprites": {"1": {"runs": [{"pixels": 1024}]},
                               "2": {"runs": [{"pixels": 1024}]}}})");
        ASSERT_TRUE(g_sprites.loadSpr("/sprites"));
        assets::setAsyncTextureProbe(asyncOn);
        g_sprites.reloadFileHandles();
    }
    void TearDown() override
    {
        // Builds still queued may read the sprites, so the pool is drained before the sprites are
        // unloaded.
        g_threadPool.wait();
        assets::setAsyncTextureProbe(nullptr);
        g_sprites.terminate();
        World::TearDown();
    }
    // Item 100 with that many phases of one sprite each.
    bool typeOfPhases(int phases)
    {
        std::string sprites;
        for (int i = 0; i < phases; ++i)
            sprites += (i ? ", " : "") + std::to_string(1 + i % 2);
        return loadThings({100, 0, 0, 0}, R"([{"groups": [{"phases": )" + std::to_string(phases) +
                                              R"(, "sprites": [)" + sprites + "]}]}]");
    }
    // Asked for as the light pool's recorder asks: built on the pool.
    static TextureDataPtr ask(ThingType& type, int phase, std::string& reason)
    {
        DrawPoolManager::setCurrentType(DrawPoolType::LIGHT);
        // The reason is preset, so "none" after the call means that getTexture() reported nothing,
        // which is how a ready texture shows.
        drawTraceContext().textureReason = "none";
        TextureDataPtr data = type.getTexture(phase);
        reason = drawTraceContext().textureReason;
        // The current pool type is global state, so it is put back before returning.
        DrawPoolManager::resetCurrentType();
        return data;
    }
};

// The last phase is asked for first, and that single request must leave all 255 built.
TEST_F(TextureBuild, OneBuildMakesEachOf255PhasesOnce)
{
    ASSERT_TRUE(typeOfPhases(255));
    const ThingTypePtr type = g_things.getThingType(100, ThingCategoryItem);
    ASSERT_EQ(type->getAnimationPhases(), 255);

    std::string reason;
    // The first request returns at once with data whose source is still empty; the texture appears
    // only after the pool has run.
    EXPECT_FALSE(ask(*type, 254, reason)->source);
    EXPECT_EQ(reason, "ASYNC_DISPATCHED_NULL");
    g_threadPool.wait();
    EXPECT_FALSE(type->isTextureLoading()) << "idle again after the last phase";

    // Only two sprites are used in turn, yet 255 different pointers are expected: phases with the
    // same picture do not share a texture.
    std::set<const Texture*> textures;
    for (int phase = 0; phase < 255; ++phase) {
        const TextureDataPtr data = ask(*type, phase, reason);
        ASSERT_TRUE(data->source) << "phase " << phase << ": " << reason;
        EXPECT_EQ(reason, "none") << "phase " << phase << " was ready";
        textures.insert(data->source.get());
        // A second request must give the same object back, not a rebuilt one.
        EXPECT_EQ(ask(*type, phase, reason).get(), data.get()) << "phase " << phase << " built once";
    }
    EXPECT_EQ(textures.size(), 255u);
    EXPECT_FALSE(type->isTextureLoading());
}

// With zero phases even phase 0 is out of bounds, so the request is turned down before a build is
// queued.
TEST_F(TextureBuild, ATypeWithoutPhasesBuildsNothing)
{
    ASSERT_TRUE(typeOfPhases(0));
    const ThingTypePtr type = g_things.getThingType(100, ThingCategoryItem);
    ASSERT_EQ(type->getAnimationPhases(), 0);
    std::string reason;
    EXPECT_FALSE(ask(*type, 0, reason)->source);
    EXPECT_EQ(reason, "PHASE_OOB");
    // After the pool is drained the type must be idle; a loading flag raised for a build that
    // never came would show here.
    g_threadPool.wait();
    EXPECT_FALSE(type->isTextureLoading());
}

} // namespace
