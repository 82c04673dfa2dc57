// Thing-type textures asked for by several recording threads at once, built
// on the calling thread or on the pool, while the lists are reloaded. Run
// under ThreadSanitizer as well.
#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>

#include "assets/assetsgame.h"
#include "assets/drawtracecontext.h"
#include "assets/spritemanager.h"
#include "assets/thingtypemanager.h"
#include "base/core/threadpool.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/image.h"
#include "graphics/texture.h"
#include "thingtexturekit.h"
#include "../graphics/poolrecorders.h"
#include "graphics/drawtrace.h"

namespace {

std::atomic<bool> g_async{false};
bool asyncProbe() { return g_async.load(); }

const char* THREADS_SPRITES = R"([{"name": "1.png", "width": 64, "height": 64, "seed": 1},
  {"name": "2.png", "width": 64, "height": 64, "seed": 2}, {"name": "3.png", "width": 64, "height": 64, "seed": 3}])";

// Item 100: three phases of a 2 x 2 pattern; 101-119 plain.
std::string things()
{
    std::string records = R"([{"groups": [{"px": 2, "py": 2, "phases": 3,
        "sprites": [1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3]}]})";
    for (int i = 101; i <= 119; ++i)
        records += R"(, {"groups": [{"sprites": [)" + std::to_string(1 + i % 3) + "]}]}";
    return records + "]";
}

class ThingTextureThreads : public ::testing::Test
{
protected:
    void SetUp() override
    {
        world.sprites(THREADS_SPRITES);
        world.things(119, 0, 0, 0, things());
        assets::setAsyncTextureProbe(asyncProbe);
    }
    void TearDown() override
    {
        g_threadPool.wait();
        assets::setAsyncTextureProbe(nullptr);
        g_async = false;
    }

    // As the application does: the sprite file gets one handle a worker.
    static void setAsync(bool on)
    {
        g_async = on;
        g_sprites.reloadFileHandles();
    }

    thingkit::World world;
};

TEST_F(ThingTextureThreads, RecordersStartOneBuildAndSeeWholePhases)
{
    for (const bool async : {false, true}) {
        SCOPED_TRACE(async ? "async" : "sync");
        setAsync(async);
        ASSERT_TRUE(g_things.loadDat("/things")); // fresh types
        const ThingTypePtr type = g_things.getThingType(100, ThingCategoryItem);
        const int phases = type->getAnimationPhases();
        ASSERT_EQ(phases, 3);
        std::atomic<int> dispatches{0}, broken{0};
        std::mutex seenMutex;
        std::set<const Texture*> seen;
        std::barrier start(3);
        const auto recorder = [&](DrawPoolType pool) {
            DrawPoolManager::setCurrentType(pool);
            start.arrive_and_wait();
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            for (int phase = 0; phase < phases && std::chrono::steady_clock::now() < deadline;) {
                drawTraceContext().textureReason = "none";
                const TextureDataPtr data = type->getTexture(phase);
                const std::string reason = drawTraceContext().textureReason;
                if (!data->source) {
                    dispatches += reason == "ASYNC_DISPATCHED_NULL";
                    broken += reason != "ASYNC_DISPATCHED_NULL" && reason != "LOAD_IN_PROGRESS_NULL";
                    std::this_thread::yield();
                    continue;
                }
                // A published phase is whole: its texture with every frame box.
                broken += data->pos.size() != 4 || data->source->getSize() != Size(128, 128);
                for (const FramePos& p : data->pos)
                    broken += p.rects.isEmpty();
                std::lock_guard lock(seenMutex);
                seen.insert(data->source.get());
                ++phase;
            }
            DrawPoolManager::resetCurrentType();
        };
        std::thread map(recorder, DrawPoolType::MAP);
        std::thread foreground(recorder, DrawPoolType::FOREGROUND_MAP);
        std::thread ui(recorder, DrawPoolType::FOREGROUND_UI);
        map.join();
        foreground.join();
        ui.join();
        EXPECT_EQ(broken, 0);
        // One texture a phase: one build of each, whoever asked.
        EXPECT_EQ(seen.size(), 3u);
        EXPECT_EQ(dispatches, async ? 1 : 0);
        g_threadPool.wait();
    }
}

TEST_F(ThingTextureThreads, ReloadDuringAsyncBuildsFreesOldTypesAfterTheirTasks)
{
    setAsync(true);
    std::vector<std::weak_ptr<ThingType>> old;
    for (int round = 0; round < 6; ++round) {
        for (const ThingTypePtr& type : g_things.getThingTypes(ThingCategoryItem)) {
            if (type->isNull())
                continue;
            EXPECT_FALSE(type->getTexture(0)->source); // queued, not built here
            old.push_back(type);
        }
        // The lists are replaced while tasks build the previous types.
        ASSERT_TRUE(g_things.loadDat("/things"));
    }
    g_threadPool.wait();
    for (const auto& weak : old)
        EXPECT_TRUE(weak.expired());
    // The current types build as before.
    const ThingTypePtr type = g_things.getThingType(101, ThingCategoryItem);
    type->getTexture(0);
    g_threadPool.wait();
    EXPECT_TRUE(type->getTexture(0)->source);
}

TEST_F(ThingTextureThreads, ExactHeightWaitsForAnAsyncBuild)
{
    setAsync(true);
    ThingType& type = *g_things.getThingType(101, ThingCategoryItem);
    // Every worker busy until the first look is over, so the build waits.
    std::atomic<bool> hold{true};
    for (size_t i = 0; i < g_threadPool.size(); ++i)
        g_threadPool.detach([&hold] {
            while (hold)
                std::this_thread::yield();
        });
    EXPECT_EQ(type.getExactHeight(), 0); // queued: nothing known, nothing cached
    EXPECT_EQ(type.getExactHeight(), 0);
    hold = false;
    g_threadPool.wait();
    const auto image = thingkit::pendingImage(*type.getTexture(0)->source);
    ASSERT_TRUE(image);
    // The height of what is drawn, from the first row with a visible pixel.
    int top = 0;
    while (top < 64 && [&] {
        for (int x = 0; x < 64; ++x)
            if (image->getPixel(x, top)[3] != 0)
                return false;
        return true;
    }())
        ++top;
    EXPECT_EQ(type.getExactHeight(), 64 - top);
    EXPECT_GT(type.getExactHeight(), 0);
}

std::atomic<int> g_drawnRects{0}, g_badRects{0};
// Every rectangle a draw of item 100 adds comes from one whole phase record.
void checkAdds(const DrawTraceRecord& r)
{
    if (std::string_view(r.event) != "ADD_RECT" || r.thingId != 100)
        return;
    ++g_drawnRects;
    const Rect texture(0, 0, 128, 128);
    g_badRects += r.srcRect.isEmpty() || r.srcRect.width() > 64 || r.srcRect.height() > 64 ||
                  !texture.contains(r.srcRect);
}

TEST_F(ThingTextureThreads, DrawsWhileTheCollectorReplacesThePhases)
{
    RecordingPainter painter;
    std::vector<std::string> log;
    DrawPool::setFrameBufferFactory([&log] { return std::make_shared<RecordingFrameBuffer>(log, 0); });
    g_drawPool.setPainterTarget(&painter);
    g_drawPool.setAtlasLayerFactory([](bool, int, int) { return std::unique_ptr<FrameBuffer>(); });
    g_drawPool.init(0);
    g_drawnRects = 0;
    g_badRects = 0;
    drawtrace::hook.store(checkAdds);
    const ThingTypePtr type = g_things.getThingType(100, ThingCategoryItem);
    PhaseTextures::reclaimRetired();

    std::atomic<bool> stop{false};
    std::atomic<int> draws{0};
    std::barrier start(4);
    const auto recorder = [&](DrawPoolType pool) {
        DrawPoolManager::setCurrentType(pool);
        start.arrive_and_wait();
        for (int i = 0; !stop && i < 3000; ++i) {
            type->draw(Point(64, 64), 0, i & 1, (i >> 1) & 1, 0, i % 3);
            ++draws;
        }
        DrawPoolManager::resetCurrentType();
    };
    std::thread map(recorder, DrawPoolType::MAP);
    std::thread foreground(recorder, DrawPoolType::FOREGROUND_MAP);
    std::thread ui(recorder, DrawPoolType::FOREGROUND_UI);
    start.arrive_and_wait();
    // The collector drops every phase as often as a draw has rebuilt phase 0.
    int releases = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (draws < 9000 && std::chrono::steady_clock::now() < deadline) {
        releases += type->releaseIdleTextures(-1);
        std::this_thread::yield();
    }
    stop = true;
    map.join();
    foreground.join();
    ui.join();
    drawtrace::hook.store(nullptr);

    EXPECT_GT(releases, 0);
    EXPECT_GT(g_drawnRects.load(), 0);
    EXPECT_EQ(g_badRects.load(), 0);
    // With no draw open every replaced record goes.
    PhaseTextures::reclaimRetired();
    EXPECT_EQ(PhaseTextures::retiredCount(), 0u);
    g_drawPool.terminate();
    g_drawPool.setPainterTarget(nullptr);
    g_drawPool.setAtlasLayerFactory({});
    DrawPool::setFrameBufferFactory({});
}

} // namespace
