// A worker records light frames (and now and then resizes the map) while
// the main thread draws them: every uploaded light map is one whole frame
// of the texture's size, and frames arrive in order.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "base/core/dispatcher.h"
#include "lightkit.h"

namespace {

class LightThreads : public lightkit::LightPools
{
};

} // namespace

TEST_F(LightThreads, UploadsAreWholeFramesWhileTheWorkerSwaps)
{
    constexpr int FRAMES = 10'000;
    auto view = std::make_shared<LightView>();
    view->resize(Size(19, 15), 32);
    std::atomic<bool> done{false};
    std::thread worker([&] {
        for (int frame = 1; frame <= FRAMES; ++frame) {
            if (frame % 1000 == 0)
                view->resize(frame % 2000 == 0 ? Size(19, 15) : Size(23, 17), 32);
            // Each frame its own ambient, so a torn buffer shows two values.
            view->setGlobalLight(Light{uint8_t(frame % 240), 215});
            g_drawPool.preDraw(DrawPoolType::LIGHT, [&] {
                view->clearSources();
                view->draw(Rect(0, 0, 608, 480), Rect(0, 0, 608, 480));
            });
        }
        done.store(true);
    });

    int uploads = 0, lastRed = -1, wraps = 0;
    std::string torn;
    while (!done.load() || g_drawPool.get(DrawPoolType::LIGHT)->hasFrame()) {
        g_renderDispatcher.poll();
        const int before = textures.uploads;
        g_drawPool.drawPool(DrawPoolType::LIGHT);
        if (textures.uploads == before)
            continue;
        ++uploads;
        const std::vector<uint8_t>& bytes = textures.lastUpload;
        for (size_t i = 4; i < bytes.size() && torn.empty(); ++i)
            if (bytes[i] != bytes[i % 4])
                torn = "upload " + std::to_string(uploads) + " byte " + std::to_string(i);
        // The red byte grows with the ambient, which wraps every 240 frames.
        if (bytes[0] < lastRed)
            ++wraps;
        lastRed = bytes[0];
    }
    worker.join();
    EXPECT_TRUE(torn.empty()) << torn;
    EXPECT_GT(uploads, 0);
    EXPECT_LE(wraps, FRAMES / 240 + 1) << "frames went backwards";
}
