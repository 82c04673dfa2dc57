// Cache hits of the texture manager and id lookups of the shader registry
// from one and from four threads at once. The four-thread rows should reach
// at least 2.5 times the one-thread rate (items per second, wall clock) on a
// machine with four free cores. Each thread asks for its own set, as each
// recorder draws its own pool's textures.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <thread>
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

double threadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// Wall time of `threads` threads each making `calls` lookups at once; `cpu`
// gets the CPU time the threads spent, summed.
template<typename Lookup>
double parallelSeconds(int threads, int calls, Lookup lookup, double& cpu)
{
    std::atomic<double> cpuSum{0};
    std::vector<std::thread> workers;
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            ready.fetch_add(1);
            while (!go.load())
                std::this_thread::yield();
            const double begin = threadCpuSeconds();
            for (int i = 0; i < calls; ++i)
                lookup(t, i);
            const double spent = threadCpuSeconds() - begin;
            for (double seen = cpuSum.load(); !cpuSum.compare_exchange_weak(seen, seen + spent);) {}
        });
    while (ready.load() < threads)
        std::this_thread::yield();
    const auto start = std::chrono::steady_clock::now();
    go.store(true);
    for (auto& worker : workers)
        worker.join();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    cpu += cpuSum.load();
    return wall;
}

// One thread and four threads alternately; "scaling" is the four-thread
// rate over the one-thread rate.
template<typename Lookup>
void compareScaling(benchmark::State& state, Lookup lookup)
{
    constexpr int CALLS = 200000;
    double one = 0, four = 0, oneCpu = 0, fourCpu = 0;
    for (auto _ : state) {
        one += parallelSeconds(1, CALLS, lookup, oneCpu);
        four += parallelSeconds(4, CALLS, lookup, fourCpu);
    }
    const double n = double(state.iterations()) * CALLS;
    state.counters["one_thread_Mps"] = n / one / 1e6;
    state.counters["four_threads_Mps"] = 4 * n / four / 1e6;
    state.counters["scaling"] = (4 * n / four) / (n / one);
    // CPU time a call costs with four threads against one: above 1 when the
    // threads slow each other down (shared lines, locks), whatever the load.
    state.counters["cpu_per_call_4v1"] = (fourCpu / 4) / oneCpu;
}

void textureHits(benchmark::State& state)
{
    const auto& names = setup().names;
    compareScaling(state, [&names](int thread, int i) {
        benchmark::DoNotOptimize(g_textures.getTexture(names[std::size_t(thread) * 16 + std::size_t(i) % 16]));
    });
}

void shaderById(benchmark::State& state)
{
    setup();
    compareScaling(state, [](int thread, int i) {
        benchmark::DoNotOptimize(g_shaders.getShaderById(uint8_t(1 + thread * 8 + i % 8)));
    });
}

} // namespace

BENCHMARK(textureHits)->Unit(benchmark::kMillisecond);
BENCHMARK(shaderById)->Unit(benchmark::kMillisecond);
