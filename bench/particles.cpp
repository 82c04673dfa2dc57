// One simulation step of 10 running effects of 1000 particles under two
// affectors (gravity and attraction), against a plain loop applying the same
// integration and colour interpolation to arrays of as many particles.
// "steps" is the steps per iteration (slightly above 1: the clock moves
// 16.7 ms a pass and the remainder carries over); compare time per step.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "base/core/clock.h"
#include "base/resources/resourcemanager.h"
#include "graphics/particlemanager.h"

namespace {

// The simulated side runs real effects from a Fixture driven by a manual clock, so the amount of
// simulated time depends on the number of passes and not on the machine's speed. The baseline
// needs no fixture, and one pass of it is exactly one step over EFFECTS * PARTICLES entries.
constexpr int EFFECTS = 10;
constexpr int PARTICLES = 1000;

// burst-count has to match PARTICLES, and the particle duration matches the baseline's duration
// array, or the two benchmarks stop doing comparable work.
const char* const FILE_TEXT = R"(
Particle
  name: dot
  duration: 100000
  colors: #ff0000ff #0000ff40
  colors-stops: 0 1
  size: 4 4
  position-radius: 20
  min-velocity: 10
  max-velocity: 40
  min-acceleration: 0
  max-acceleration: 5

Effect
  name: cloud
  System
    Emitter
      burst-rate: 0.0001
      burst-count: 1000
      particle-type: dot
    GravityAffector
      gravity: 2
    AttractionAffector
      position: 0 0
      acceleration: 10
      velocity-reduction-percent: 1
)";

struct Fixture
{
    // The process id keeps parallel runs apart, which matters because the destructor deletes the
    // whole directory.
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("dv_bench_particles_" + std::to_string(getpid()));
    ManualClock clock{1'000'000'000};
    std::vector<ParticleEffectPtr> effects;

    Fixture()
    {
        std::filesystem::create_directories(dir);
        if (FILE* f = std::fopen((dir / "bench.qvps").c_str(), "wb")) {
            std::fputs(FILE_TEXT, f);
            std::fclose(f);
        }
        g_resources.init("bench_particles");
        g_resources.addSearchPath(dir.string());
        g_clock.setSource(&clock);
        g_particles.importParticle("bench");
        for (int i = 0; i < EFFECTS; ++i)
            effects.push_back(g_particles.createEffect("cloud"));
        // Emits the particles outside the timed loop. particleTime() indexes the first particle,
        // so it may be called only after this.
        step(); // the burst
    }
    // Effects are dropped while their manager is still up, and the global clock lets go of the
    // member clock before that is destroyed.
    ~Fixture()
    {
        effects.clear();
        g_particles.terminate();
        g_clock.setSource(nullptr);
        g_resources.terminate();
        std::filesystem::remove_all(dir);
    }
    // The order matters: the source moves first, g_clock then picks up the new time, and only then
    // does the poll see 16.7 ms more.
    void step()
    {
        clock.advanceMicros(16'700);
        g_clock.update();
        g_particles.poll();
    }
    // The age of one particle serves as a step counter, since it grows by STEP with each
    // simulation step. This holds while the same particle stays first, which the long duration
    // allows.
    float particleTime() const { return effects[0]->getSystems()[0]->getParticles()[0]->getElapsedTime(); }
    size_t particleCount() const
    {
        size_t n = 0;
        for (const auto& e : effects)
            n += e->getSystems()[0]->getParticles().size();
        return n;
    }
};

void BM_ParticleStep(benchmark::State& state)
{
    static Fixture fixture;
    // The fixture outlives a single call, and the library may call this function several times
    // with different iteration counts, so the age at entry is not zero and has to be subtracted.
    const float before = fixture.particleTime();
    for (auto _ : state)
        fixture.step();
    // If 1000 passes age the particle by 1044 times STEP, the counter reads 1.044.
    state.counters["steps"] = double(fixture.particleTime() - before) / ParticleSystem::STEP / double(state.iterations());
    state.counters["particles"] = double(fixture.particleCount());
}
BENCHMARK(BM_ParticleStep)->Unit(benchmark::kMicrosecond);

// The baseline: position, velocity and colour of as many particles in plain arrays.
void BM_PlainLoop(benchmark::State& state)
{
    const size_t n = size_t(EFFECTS) * PARTICLES;
    std::vector<float> px(n), py(n), vx(n, 20), vy(n, 10), ax(n, 1), ay(n, 2), elapsed(n), duration(n, 100000);
    std::vector<Color> from(n, Color::red), to(n, Color(0x400000ffu)), color(n);
    const float dt = ParticleSystem::STEP;
    for (auto _ : state) {
        for (size_t i = 0; i < n; ++i) {
            // The fraction of life spent weighs the two colours: 25000 of 100000 gives f = 0.25
            // and g = 0.75. The clamp holds the end colour once the duration is exceeded.
            const float f = std::clamp(elapsed[i] / duration[i], 0.0f, 1.0f);
            const float g = 1 - f;
            color[i] = Color(from[i].rF() * g + to[i].rF() * f, from[i].gF() * g + to[i].gF() * f,
                             from[i].bF() * g + to[i].bF() * f, from[i].aF() * g + to[i].aF() * f);
            // Position moves by the velocity from before this step, so it must be updated ahead of
            // the velocity. A positive vy lowers py.
            px[i] += vx[i] * dt;
            py[i] -= vy[i] * dt;
            vx[i] += ax[i] * dt;
            vy[i] += ay[i] * dt;
            elapsed[i] += dt;
        }
        // Exposing the pointers and clobbering memory makes the compiler treat the stores as read,
        // so it cannot drop the loop.
        benchmark::DoNotOptimize(color.data());
        benchmark::DoNotOptimize(px.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PlainLoop)->Unit(benchmark::kMicrosecond);

} // namespace
