// Text layout against the plain work it is made of: 1000 texts of 20 glyphs
// laid out (computeGlyphPositions) and turned into rectangles (fillTextCoords)
// against a loop writing the same vertex and texture arrays from the advance
// table; and a cached text drawn at an unchanged rectangle against handing
// its buffer to the pool directly, both into a do-nothing target and into the
// real interface pool. "allocs" counts allocations per iteration after the
// first frame.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "nullframebuffer.h"
#include "graphics/bitmapfont.h"
#include "graphics/bitmapfontdraw.h"
#include "graphics/cachedtext.h"
#include "graphics/coordsbuffer.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/texture.h"

namespace {
std::atomic<long> g_allocations{0};
}

// The replaced operators pair malloc with free; GCC checks them against the
// library's new and delete and warns.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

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

constexpr int TEXTS = 1000, GLYPHS = 20;

// A texture with a name, as a loaded font's is once drawn.
class NamedTexture : public Texture
{
public:
    NamedTexture()
    {
        setupSize(Size(128, 224));
        assignId(7);
    }
};

BitmapFontPtr makeFont()
{
    auto font = std::make_shared<BitmapFont>("bench");
    font->setGlyphHeight(14);
    font->setGlyphSpacing(Size(1, 0));
    for (int c = 32; c < 256; ++c) {
        const int w = 3 + c % 6;
        font->setGlyph(c, Rect((c % 16) * 8, (c / 16) * 14, w, 14), Size(w, 14), Point(0, 0), w);
    }
    font->setTexture(std::make_shared<NamedTexture>());
    return font;
}

std::vector<std::string> makeTexts()
{
    std::vector<std::string> texts;
    for (int t = 0; t < TEXTS; ++t) {
        std::string s;
        for (int g = 0; g < GLYPHS; ++g)
            s += char(33 + (t * 7 + g * 13) % 90);
        texts.push_back(s);
    }
    return texts;
}

class NullTarget : public TextDrawTarget
{
public:
    void addTexturedRect(const Rect&, const TexturePtr&, const Rect&, const Color&) override {}
    void addTexturedCoordsBuffer(const TexturePtr&, const CoordsBufferPtr& buffer, const Color&) override
    {
        benchmark::DoNotOptimize(buffer.get());
    }
};

void reportAllocations(benchmark::State& state, long before)
{
    state.counters["allocs"] = double(g_allocations.load() - before) / double(state.iterations());
}

void BM_LayoutAndFill(benchmark::State& state)
{
    const BitmapFontPtr font = makeFont();
    const auto texts = makeTexts();
    std::vector<CoordsBuffer> buffers(TEXTS);
    std::vector<Point> positions;
    const Rect screen(0, 0, 400, 20);
    const auto frame = [&] {
        for (int t = 0; t < TEXTS; ++t) {
            Size box;
            font->computeGlyphPositions(texts[t], 5, positions, &box);
            font->fillTextCoords(buffers[t], texts[t], box, 5, screen, positions);
        }
    };
    frame();
    const long before = g_allocations.load();
    for (auto _ : state) {
        frame();
        benchmark::ClobberMemory();
    }
    reportAllocations(state, before);
}
BENCHMARK(BM_LayoutAndFill);

void BM_PlainLoopBaseline(benchmark::State& state)
{
    const BitmapFontPtr font = makeFont();
    const auto texts = makeTexts();
    std::vector<CoordsBuffer> buffers(TEXTS);
    const int* advances = font->getGlyphsAdvance();
    const Rect* sources = font->getGlyphsTextureCoords();
    const Size* sizes = font->getGlyphsSize();
    const auto frame = [&] {
        for (int t = 0; t < TEXTS; ++t) {
            CoordsBuffer& buffer = buffers[t];
            buffer.clear();
            int x = 0;
            for (const char ch : texts[t]) {
                const auto c = static_cast<uint8_t>(ch);
                buffer.addRect(Rect(x, 0, sizes[c].width(), sizes[c].height()), sources[c]);
                x += advances[c] + 1;
            }
        }
    };
    frame();
    const long before = g_allocations.load();
    for (auto _ : state) {
        frame();
        benchmark::ClobberMemory();
    }
    reportAllocations(state, before);
}
BENCHMARK(BM_PlainLoopBaseline);

void BM_CachedTextDraw(benchmark::State& state)
{
    NullTarget target;
    TextDrawTarget::setCurrent(&target);
    CachedText text;
    text.setFont(makeFont());
    text.setText("a creature name here");
    const Rect rect(10, 10, 200, 20);
    const Color color(255, 255, 255);
    text.draw(rect, color);
    const long before = g_allocations.load();
    for (auto _ : state)
        text.draw(rect, color);
    reportAllocations(state, before);
    TextDrawTarget::setCurrent(nullptr);
}
BENCHMARK(BM_CachedTextDraw);

void BM_BareAddTexturedCoordsBuffer(benchmark::State& state)
{
    NullTarget target;
    TextDrawTarget::setCurrent(&target);
    const BitmapFontPtr font = makeFont();
    const auto buffer = std::make_shared<CoordsBuffer>();
    const Color color(255, 255, 255);
    for (auto _ : state)
        TextDrawTarget::current()->addTexturedCoordsBuffer(font->getTexture(), buffer, color);
    TextDrawTarget::setCurrent(nullptr);
}
BENCHMARK(BM_BareAddTexturedCoordsBuffer);

// The interface pool without GL (frame buffers that do nothing), no atlas.
struct PoolSetup
{
    PoolSetup()
    {
        DrawPool::setFrameBufferFactory([] { return std::make_shared<NullFrameBuffer>(); });
        g_drawPool.setAtlasLayerFactory([](bool, int, int) { return std::unique_ptr<FrameBuffer>(); });
        g_drawPool.init(0);
        g_drawPool.get(DrawPoolType::FOREGROUND_UI)->resize(Size(1024, 768));
    }
};

constexpr int DRAWS = 1000;

// Frames of the interface pool holding DRAWS draws each.
template<typename Draw>
void poolFrames(benchmark::State& state, const Draw& draw)
{
    static PoolSetup setup;
    const auto frame = [&] {
        g_drawPool.preDraw(DrawPoolType::FOREGROUND_UI, [&] {
            for (int i = 0; i < DRAWS; ++i)
                draw();
        });
    };
    frame();
    frame();
    const long before = g_allocations.load();
    for (auto _ : state)
        frame();
    reportAllocations(state, before);
}

// A cached text inside the real pool: the same text at the same rectangle.
void BM_CachedTextDrawPool(benchmark::State& state)
{
    CachedText text;
    text.setFont(makeFont());
    text.setText("a creature name here");
    const Rect rect(10, 10, 200, 20);
    const Color color(255, 255, 255);
    poolFrames(state, [&] { text.draw(rect, color); });
}
BENCHMARK(BM_CachedTextDrawPool)->Unit(benchmark::kMicrosecond);

// Its baseline: the same filled buffer handed to the pool directly.
void BM_BareAddTexturedCoordsBufferPool(benchmark::State& state)
{
    const BitmapFontPtr font = makeFont();
    const auto buffer = std::make_shared<CoordsBuffer>();
    const std::string text = "a creature name here";
    const int align = CachedText().getAlign();
    std::vector<Point> positions;
    Size box;
    font->computeGlyphPositions(text, align, positions, &box);
    font->fillTextCoords(*buffer, text, box, align, Rect(10, 10, 200, 20), positions);
    const Color color(255, 255, 255);
    poolFrames(state, [&] { g_drawPool.addTexturedCoordsBuffer(font->getTexture(), buffer, color); });
}
BENCHMARK(BM_BareAddTexturedCoordsBufferPool)->Unit(benchmark::kMicrosecond);

} // namespace
