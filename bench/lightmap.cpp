// The light pass of a map view on one core: the sources added (with their
// frame-hash keys), the frame hash compared, the light map computed and
// handed over, for a 19 x 15 map with 60 sources and a 702 x 516 map with
// 3,000. The sources move every frame, so each frame computes. Against it:
// a plain loop that fills a buffer of that size with the ambient and stamps
// the same discs of maxima into it (the baseline).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "nullframebuffer.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/lightview.h"

namespace {

struct Scene
{
    Size map;
    uint16_t tile;
    // Two frames of sources, a tile apart, drawn in turn.
    std::vector<LightSource> frames[2];
};

Scene makeScene(const Size& map, uint16_t tile, int count)
{
    Scene s{map, tile, {}};
    std::mt19937 random(106);
    for (int i = 0; i < count; ++i) {
        const Point at(int(random() % uint32_t(map.width() * tile)), int(random() % uint32_t(map.height() * tile)));
        const auto intensity = uint8_t(1 + random() % 7);
        const auto color = uint8_t(1 + random() % 215);
        s.frames[0].push_back({intensity, color, at, 1.0f});
        s.frames[1].push_back({intensity, color, at + Point(tile, 0), 1.0f});
    }
    return s;
}

class Pools
{
public:
    Pools()
    {
        DrawPool::setFrameBufferFactory([] { return std::make_shared<NullFrameBuffer>(); });
        g_drawPool.setAtlasLayerFactory([](bool, int, int) { return std::unique_ptr<FrameBuffer>(); });
        g_drawPool.init(32);
    }
    ~Pools()
    {
        g_drawPool.terminate();
        g_drawPool.setAtlasLayerFactory({});
        DrawPool::setFrameBufferFactory({});
    }
};

void lightPass(benchmark::State& state, const Scene& scene)
{
    Pools pools;
    auto view = std::make_shared<LightView>();
    view->resize(scene.map, scene.tile);
    view->setGlobalLight(Light{40, 215});
    const Rect whole(0, 0, scene.map.width() * scene.tile, scene.map.height() * scene.tile);
    int frame = 0;
    for (auto _ : state) {
        const std::vector<LightSource>& sources = scene.frames[frame++ & 1];
        g_drawPool.preDraw(DrawPoolType::LIGHT, [&] {
            view->clearSources();
            for (const LightSource& s : sources)
                view->addLightSource(s.pos, Light{s.intensity, s.color});
            view->draw(whole, whole);
        });
    }
    state.counters["sources"] = double(view->getSources().size());
}

// The same discs into a plain buffer: no keys, no hash, no cell starts.
void stampedDiscs(benchmark::State& state, const Scene& scene)
{
    const Color ambient = Color::from8bit(215, 40.0f / 255.0f);
    const uint32_t rgba = ambient.rgba();
    const int w = scene.map.width(), h = scene.map.height(), ts = scene.tile;
    std::vector<uint8_t> buffer(size_t(w) * size_t(h) * 4);
    int frame = 0;
    for (auto _ : state) {
        const std::vector<LightSource>& sources = scene.frames[frame++ & 1];
        for (size_t c = 0; c < buffer.size(); c += 4) {
            buffer[c] = uint8_t(rgba);
            buffer[c + 1] = uint8_t(rgba >> 8);
            buffer[c + 2] = uint8_t(rgba >> 16);
            buffer[c + 3] = 255;
        }
        for (const LightSource& s : sources) {
            const double r = s.color / 36 % 6 * 51 / 255.0, g = s.color / 6 % 6 * 51 / 255.0,
                         b = s.color % 6 * 51 / 255.0;
            const int radius = s.intensity * ts;
            const int x0 = std::max(0, (s.pos.x - radius) / ts), x1 = std::min(w - 1, (s.pos.x + radius) / ts);
            const int y0 = std::max(0, (s.pos.y - radius) / ts), y1 = std::min(h - 1, (s.pos.y + radius) / ts);
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x) {
                    const double dx = ts * x + ts / 2 - s.pos.x, dy = ts * y + ts / 2 - s.pos.y;
                    const double d2 = dx * dx + dy * dy;
                    if (d2 > double(radius) * radius)
                        continue;
                    const double v = std::min(1.0, (s.intensity - std::sqrt(d2) / ts) * 0.2);
                    if (v < 0.01)
                        continue;
                    uint8_t* p = &buffer[(size_t(y) * size_t(w) + size_t(x)) * 4];
                    p[0] = std::max(p[0], uint8_t(int(r * v * 255.0)));
                    p[1] = std::max(p[1], uint8_t(int(g * v * 255.0)));
                    p[2] = std::max(p[2], uint8_t(int(b * v * 255.0)));
                }
        }
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
}

const Scene& small()
{
    static const Scene s = makeScene(Size(19, 15), 32, 60);
    return s;
}
const Scene& large()
{
    static const Scene s = makeScene(Size(702, 516), 4, 3000);
    return s;
}

void BM_LightPassSmall(benchmark::State& state) { lightPass(state, small()); }
void BM_LightPassSmallBaseline(benchmark::State& state) { stampedDiscs(state, small()); }
void BM_LightPassLarge(benchmark::State& state) { lightPass(state, large()); }
void BM_LightPassLargeBaseline(benchmark::State& state) { stampedDiscs(state, large()); }

} // namespace

BENCHMARK(BM_LightPassSmall)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LightPassSmallBaseline)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LightPassLarge)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LightPassLargeBaseline)->Unit(benchmark::kMicrosecond);
