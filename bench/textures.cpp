// Cache hits of the texture manager and id lookups of the shader registry
// from one and from four threads at once. The four-thread rows should reach
// at least 2.5 times the one-thread rate (items per second, wall clock) on a
// machine with four free cores. Each thread asks for its own set, as each
// recorder draws its own pool's textures.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/resources/resourcemanager.h"
#include "graphics/png.h"
#include "graphics/shadermanager.h"
#include "graphics/texturemanager.h"

namespace {

constexpr int FILES = 64;

struct Setup
{
    std::filesystem::path dir;
    std::vector<std::string> names;

    Setup()
    {
        dir = std::filesystem::temp_directory_path() / ("bench_textures_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        const std::vector<uint8_t> pixels(16 * 16 * 4, 0x80);
        for (int i = 0; i < FILES; ++i) {
            names.push_back("/t" + std::to_string(i) + ".png");
            std::ofstream out(dir / names.back().substr(1), std::ios::binary);
            encodePNG(out, 16, 16, pixels.data());
        }
        g_resources.init("bench_textures");
        g_resources.addSearchPath(dir.string());
        for (const auto& name : names)
            g_textures.getTexture(name); // decoded once; every timed call is a hit
        // Programs with no GL work: registered and given ids without a context.
        for (int i = 0; i < 32; ++i)
            g_shaders.registerShader("s" + std::to_string(i), std::make_shared<PainterShaderProgram>());
    }
    ~Setup()
    {
        g_shaders.terminate();
        g_textures.terminate();
        g_resources.terminate();
        std::filesystem::remove_all(dir);
    }
};

Setup& setup()
{
    static Setup s;
    return s;
}

void textureHits(benchmark::State& state)
{
    const auto& names = setup().names;
    const std::size_t first = std::size_t(state.thread_index()) * 16 % names.size();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(g_textures.getTexture(names[first + i % 16]));
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}

void shaderById(benchmark::State& state)
{
    setup();
    const int first = 1 + state.thread_index() * 8 % 32;
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(g_shaders.getShaderById(uint8_t(first + i % 8)));
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK(textureHits)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(shaderById)->Threads(1)->Threads(4)->UseRealTime();
