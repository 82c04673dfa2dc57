// One map-pool frame (preDraw ... release, frame hashing included) recording
// N textured quads of one texture, against a plain loop filling the same
// vertex and texture-coordinate floats into plain arrays. The quads must make one draw object;
// "allocs" counts heap allocations per steady frame (a counting allocator).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>

#include "nullframebuffer.h"
#include "graphics/drawpoolmanager.h"

namespace {
std::atomic<long> g_allocations{0};
}

void* operator new(std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

class NamedTexture : public Texture
{
public:
    NamedTexture()
    {
        setupSize(Size(32, 32));
        assignId(5);
    }
};

struct Setup
{
    Setup()
    {
        DrawPool::setFrameBufferFactory([] { return std::make_shared<NullFrameBuffer>(); });
        g_drawPool.setAtlasLayerFactory([](bool, int, int) { return std::unique_ptr<FrameBuffer>(); });
        g_drawPool.init(0);
        g_drawPool.get(DrawPoolType::MAP)->resize(Size(1024, 1024));
    }
};

void BM_MapFrame(benchmark::State& state)
{
    static Setup setup;
    const int quads = int(state.range(0));
    const TexturePtr texture = std::make_shared<NamedTexture>();
    DrawPool& map = *g_drawPool.get(DrawPoolType::MAP);
    int frame = 0;
    struct Frame
    {
        int quads, shift;
        const TexturePtr* texture;
    } f{quads, 0, &texture};
    const auto record = [&] {
        f.shift = frame++ & 1; // every frame differs: every frame commits
        // One pointer captured: the draw function itself allocates nothing.
        g_drawPool.preDraw(DrawPoolType::MAP, [p = &f] {
            for (int i = 0; i < p->quads; ++i)
                g_drawPool.addTexturedRect(Rect((i % 100) * 32 + p->shift, (i / 100) * 32, 32, 32), *p->texture,
                                           Rect(0, 0, 32, 32));
        });
    };
    record();
    record();
    const long before = g_allocations.load();
    for (auto _ : state)
        record();
    state.counters["allocs"] = double(g_allocations.load() - before) / double(state.iterations());
    // The swap the main thread would make, without GL: the frame is one object.
    map.takeFrame();
    int objects = 0;
    for (const DrawObject& o : map.getDrawnObjects())
        objects += o.coords != nullptr;
    state.counters["objects"] = objects;
}
BENCHMARK(BM_MapFrame)->Arg(10'000)->Arg(50'000)->Unit(benchmark::kMicrosecond);

// The floor: the same vertex and texture-coordinate floats written into two
// plain arrays allocated once.
void BM_PlainFill(benchmark::State& state)
{
    const int quads = int(state.range(0));
    const std::unique_ptr<float[]> vertices(new float[size_t(quads) * 12]);
    const std::unique_ptr<float[]> texels(new float[size_t(quads) * 12]);
    const auto put = [](float* p, const Rect& r) {
        const float l = float(r.left()), t = float(r.top());
        const float rr = float(r.right() + 1), b = float(r.bottom() + 1);
        p[0] = l, p[1] = t, p[2] = rr, p[3] = t, p[4] = l, p[5] = b;
        p[6] = l, p[7] = b, p[8] = rr, p[9] = t, p[10] = rr, p[11] = b;
    };
    int frame = 0;
    for (auto _ : state) {
        const int shift = frame++ & 1;
        for (int i = 0; i < quads; ++i) {
            put(vertices.get() + size_t(i) * 12, Rect((i % 100) * 32 + shift, (i / 100) * 32, 32, 32));
            put(texels.get() + size_t(i) * 12, Rect(0, 0, 32, 32));
        }
        benchmark::DoNotOptimize(vertices.get());
        benchmark::DoNotOptimize(texels.get());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PlainFill)->Arg(10'000)->Arg(50'000)->Unit(benchmark::kMicrosecond);

// The same floats through a recycled CoordsBuffer: what the pool's own
// geometry costs without its hashing and merging.
void BM_CoordsBufferFill(benchmark::State& state)
{
    const int quads = int(state.range(0));
    CoordsBuffer buffer;
    int frame = 0;
    for (auto _ : state) {
        const int shift = frame++ & 1;
        buffer.clear();
        for (int i = 0; i < quads; ++i)
            buffer.addRect(Rect((i % 100) * 32 + shift, (i / 100) * 32, 32, 32), Rect(0, 0, 32, 32));
        benchmark::DoNotOptimize(buffer.getVertexArray());
    }
}
BENCHMARK(BM_CoordsBufferFill)->Arg(10'000)->Arg(50'000)->Unit(benchmark::kMicrosecond);

} // namespace
