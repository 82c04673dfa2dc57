#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "graphics/drawpoolmanager.h"
#include "graphics/graphics.h"
#include "poolrecorders.h"

namespace {

// Workers record pools 1-4 with frames whose every draw carries the frame
// id; the main thread draws meanwhile. Every drawn frame must be whole (all
// of its draws, one id) and frames must arrive in order.
TEST(DrawPoolThreads, DrawnFramesAreWholeAndInOrder)
{
    constexpr int PASSES = 10'000;
    constexpr int RECTS = 8;
    std::vector<std::string> log;
    DrawPool::setFrameBufferFactory([&log] { return std::make_shared<RecordingFrameBuffer>(log, 0); });
    RecordingPainter painter;
    g_drawPool.setPainterTarget(&painter);
    g_drawPool.setAtlasLayerFactory([](bool, int, int) { return std::unique_ptr<FrameBuffer>(); });
    g_drawPool.init(0);
    g_drawPool.get(DrawPoolType::FOREGROUND_UI)->resize(Size(32, 32));

    std::atomic<bool> done{false};
    std::vector<std::thread> workers;
    for (int t = 1; t <= 4; ++t) {
        workers.emplace_back([t, &done] {
            const auto type = DrawPoolType(t);
            DrawPool* pool = g_drawPool.get(type);
            for (uint32_t id = 1; !done.load(std::memory_order_relaxed); ++id) {
                while (pool->hasFrame() && !done.load(std::memory_order_relaxed))
                    std::this_thread::yield();
                pool->setPendingFrameId(id);
                g_drawPool.preDraw(type, [id] {
                    for (int i = 0; i < RECTS; ++i)
                        g_drawPool.addFilledRect(Rect(i * 4, 0, 4, 4), Color(0xff000000u | id));
                });
            }
        });
    }

    uint32_t last[5] = {};
    int framesSeen = 0;
    // The passes go on until frames came: on a busy machine the workers
    // may not have run at all during the first ones.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (int pass = 0; pass < PASSES || (framesSeen <= 4 && std::chrono::steady_clock::now() < deadline); ++pass) {
        for (int t = 1; t <= 4; ++t) {
            DrawPool& pool = *g_drawPool.get(DrawPoolType(t));
            g_drawPool.drawPool(DrawPoolType(t));
            const uint32_t id = pool.getDrawnFrameId();
            if (id == 0)
                continue;
            int vertices = 0;
            for (const DrawObject& object : pool.getDrawnObjects()) {
                if (!object.coords)
                    continue;
                vertices += object.coords->getVertexCount();
                ASSERT_EQ(object.state.color.rgba(), 0xff000000u | id) << "pool " << t;
            }
            ASSERT_EQ(vertices, RECTS * 6) << "pool " << t << " frame " << id;
            ASSERT_GE(id, last[t]) << "pool " << t;
            framesSeen += id != last[t];
            last[t] = id;
        }
    }
    done = true;
    for (auto& w : workers)
        w.join();
    EXPECT_GT(framesSeen, 4);
    g_drawPool.terminate();
    g_drawPool.setPainterTarget(nullptr);
    g_drawPool.setAtlasLayerFactory({});
    DrawPool::setFrameBufferFactory({});
}

// As the application runs: the logic thread resizes the screen and turns
// the light pool off and on between the frames it records, while the main
// thread draws. Each frame's rectangle is as wide as the screen it was
// recorded for, and it is drawn at that screen's size.
TEST(DrawPoolThreads, EachFrameIsDrawnAtTheScreenSizeItWasRecordedAt)
{
    std::vector<std::string> log;
    DrawPool::setFrameBufferFactory([&log] { return std::make_shared<RecordingFrameBuffer>(log, 0); });
    RecordingPainter painter;
    g_drawPool.setPainterTarget(&painter);
    g_drawPool.setAtlasLayerFactory([](bool, int, int) { return std::unique_ptr<FrameBuffer>(); });
    g_drawPool.init(0);
    const Size before = g_graphics.getViewportSize();

    std::atomic<bool> done{false};
    std::thread logic([&done] {
        DrawPool* light = g_drawPool.get(DrawPoolType::LIGHT);
        for (int pass = 1; !done.load(std::memory_order_relaxed); ++pass) {
            g_graphics.resize(Size(100 + pass % 50, 80));
            light->setEnable(pass % 4 != 0);
            if (!light->isEnabled())
                continue;
            while (light->hasFrame() && !done.load(std::memory_order_relaxed))
                std::this_thread::yield();
            g_drawPool.preDraw(DrawPoolType::LIGHT, [] {
                g_drawPool.addFilledRect(Rect(0, 0, g_graphics.getViewportSize().width(), 4), Color::white);
            });
        }
    });

    int drawn = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (drawn < 2000 && std::chrono::steady_clock::now() < deadline) {
        painter.calls.clear();
        g_drawPool.draw();
        for (const PainterCall& call : painter.calls) {
            float left = call.vertexData[0], right = left;
            for (size_t i = 0; i < call.vertexData.size(); i += 2) {
                left = std::min(left, call.vertexData[i]);
                right = std::max(right, call.vertexData[i]);
            }
            ASSERT_EQ(int(right - left), painter.getResolution().width()) << "drawn frame " << drawn;
            ++drawn;
        }
    }
    done = true;
    logic.join();
    EXPECT_GE(drawn, 2000);
    g_graphics.resize(before);
    g_drawPool.terminate();
    g_drawPool.setPainterTarget(nullptr);
    g_drawPool.setAtlasLayerFactory({});
    DrawPool::setFrameBufferFactory({});
}

} // namespace
