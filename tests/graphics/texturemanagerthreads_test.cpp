/*
 * Races texture and shader lookups against cache clearing and animation ticks, so that a data race
 * or a lookup that fails halfway shows up. Four workers do a fixed number of lookups, while one
 * sweeper and two updaters loop until the shared stop flag is set. The workers are joined first,
 * the flag is raised next, and only then are the loopers joined. The found counter, which the
 * workers share, gives the verdict at the end.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "base/resources/resourcemanager.h"
#include "graphics/animatedtexture.h"
#include "graphics/image.h"
#include "graphics/shadermanager.h"
#include "graphics/texturemanager.h"
#include "support/support.h"
#include "support/paths.h"

using namespace dvtest;

namespace {

// Workers look textures up while another thread sweeps and clears the cache
// and a third ticks animated textures, as the logic and main threads do.
TEST(TextureManagerThreads, LookupsSweepsAndUpdatesRace)
{
    const TempDir dir{"texthreads"};
    const CommandResult made =
        run("/usr/bin/python3 " + quote(dvtest::sourceDir() + "/tests/graphics/make_apngs.py") + " " + quote(dir.path()));
    ASSERT_TRUE(made.ok()) << made.err;
    g_resources.init("test_graphics");
    ASSERT_TRUE(g_resources.addSearchPath(dir.string()));

    const TexturePtr anim = g_textures.getTexture("/anim");
    ASSERT_NE(anim, nullptr);
    // The anim pointer is held to the end of the test, so this raw pointer stays valid even while
    // the sweeper empties the cache.
    auto* animated = static_cast<AnimatedTexture*>(anim.get());

    std::atomic<bool> stop{false};
    std::atomic<int> found{0};
    std::vector<std::thread> threads;
    for (int w = 0; w < 4; ++w)
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                for (const char* name : {"/still", "/anim", "/single"})
                    found += g_textures.getTexture(name, i % 2 == 0) != nullptr;
                (void)g_shaders.getShaderById(uint8_t(i % 4));
                (void)g_shaders.getShader("none");
            }
        });
    threads.emplace_back([&] {
        while (!stop) {
            g_textures.sweep(0);
            g_textures.clearCache();
            g_shaders.terminate();
        }
    });
    // The main thread's poll and the logic thread's particles tick the same texture.
    for (int updater = 0; updater < 2; ++updater)
        threads.emplace_back([&, updater] {
            uint32_t index = 0;
            Stopwatch timer;
            while (!stop) {
                animated->update();
                (void)animated->get(index, timer);
                (void)animated->getCurrentFrame();
                if (updater == 0)
                    g_textures.poll();
            }
        });
    for (int w = 0; w < 4; ++w)
        threads[size_t(w)].join();
    // The workers end by themselves. The other three threads run until this flag is set, so
    // joining them earlier would hang.
    stop = true;
    for (size_t t = 4; t < threads.size(); ++t)
        threads[t].join();
    // Four workers, 200 rounds and three names make 2400 lookups. One null result in the middle of
    // a sweep would lower the sum.
    EXPECT_EQ(found.load(), 4 * 200 * 3);

    g_textures.terminate();
    g_resources.terminate();
}

} // namespace
