// Missiles in flight as a flooding server keeps them: 100,000 over floor 7,
// and each frame (1 ms of a manual clock) 100 new ones fly off while the 100
// whose time is over leave. The map: addThing after setPath, the expiry
// queue's removal at the dispatcher's poll. Baseline: a plain vector that
// appends and, for each missile whose time is over, finds and erases it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <deque>
#include <vector>

#include "base/core/clock.h"
#include "base/core/dispatcher.h"
#include "world/map/map.h"
#include "world/things/missile.h"

namespace {

constexpr int InFlight = 100000, PerFrame = 100;
// sqrt(44^2 + 7^2) squares: a flight of 1,001 ms, 1,001 frames.
const Position From(100, 100, 7), To(144, 107, 7);

MissilePtr flying()
{
    auto missile = std::make_shared<Missile>();
    missile->setPath(From, To);
    return missile;
}

void BM_MapMissiles(benchmark::State& state)
{
    ManualClock clock;
    g_clock.setSource(&clock);
    g_clock.update();
    int64_t now = 0;
    auto frame = [&] {
        clock.setMillis(++now);
        g_clock.update();
        for (int i = 0; i < PerFrame; ++i)
            g_map.addThing(flying(), From);
        g_dispatcher.poll();
    };
    while (g_map.getFloorMissiles(7).size() < size_t(InFlight))
        frame();
    for (auto _ : state)
        frame();
    state.counters["in flight"] = double(g_map.getFloorMissiles(7).size());
    g_map.cleanDynamicThings();
    g_dispatcher.poll();
    g_clock.setSource(nullptr);
}
BENCHMARK(BM_MapMissiles)->Unit(benchmark::kMicrosecond);

void BM_PlainVectorMissiles(benchmark::State& state)
{
    std::vector<MissilePtr> missiles;
    std::deque<std::pair<int64_t, MissilePtr>> due; // in the order they end
    int64_t now = 0;
    auto frame = [&] {
        ++now;
        for (int i = 0; i < PerFrame; ++i) {
            MissilePtr missile = std::make_shared<Missile>();
            missiles.push_back(missile);
            due.emplace_back(now + 1001, std::move(missile));
        }
        while (!due.empty() && due.front().first <= now) {
            missiles.erase(std::find(missiles.begin(), missiles.end(), due.front().second));
            due.pop_front();
        }
    };
    while (missiles.size() < size_t(InFlight))
        frame();
    for (auto _ : state)
        frame();
    state.counters["in flight"] = double(missiles.size());
}
BENCHMARK(BM_PlainVectorMissiles)->Unit(benchmark::kMicrosecond);

} // namespace
