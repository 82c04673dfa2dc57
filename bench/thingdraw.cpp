// One frame of 10,000 ThingType::draw calls of built types into a draw pool,
// against the same frame of bare addTexturedRect calls with the rectangles
// and textures those draws compute, precomputed (the baseline). Both loops
// read their per-draw inputs from an array built before timing, so only the
// draw itself differs between them.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "benchassets.h"
#include "nullframebuffer.h"
#include "assets/assetsgame.h"
#include "assets/thingtypemanager.h"
#include "base/resources/resourcemanager.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/image.h"
#include "lua/luainterface.h"
#include "markup/qvml.h"

namespace {

// Builds one-tile item types from a generated dat file and a generated PNG, then times the same
// frame recorded in two ways: through ThingType::draw, and through addTexturedRect with rectangles
// worked out beforehand. A fixture shared by both benchmarks does the loading once, outside the
// timed loops. Draw i uses the same type, position and x pattern in both, so the selection by
// index must be kept alike in the two.
constexpr int TYPES = 100;
constexpr int DRAWS = 10'000;

// Header, then TYPES items of 1 x 1 tile with two x patterns (client 1098).
std::string datBytes()
{
    // 99 + 100 gives 199, the last id when items are numbered from 100, so this value and the loop
    // count must change together.
    benchassets::ThingFile file(uint16_t(99 + TYPES));
    for (int i = 0; i < TYPES; ++i)
        file.sprites({1, 2});
    return file.bytes();
}

struct Fixture
{
    // Declared before types, so it exists when the constructor body writes to it and is destroyed
    // after the destructor body has run.
    benchassets::ResourceDir dir{"thingdraw"};
    std::vector<ThingTypePtr> types;

    Fixture()
    {
        dir.write("things.dat", datBytes());
        dir.open(true);
        // Two 32 x 32 frames, each an opaque box with a clear margin.
        Image picture(Size(32, 64));
        // y % 32 repeats the box in both frames: columns 4 to 27 and rows 6 to 31, 24 x 26 pixels.
        // The colour products peak at 216 and 252, so they fit a byte.
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 32; ++x)
                if (x >= 4 && x < 28 && (y % 32) >= 6)
                    picture.setPixel(x, y, Color(uint8_t(x * 8), uint8_t(y * 4), uint8_t(90), uint8_t(255)));
        picture.savePNG("/thing.png");
        standInGameInfo().setClientVersion(1098);
        standInGameInfo().setProtocolVersion(1098);
        g_lua.init();
        g_things.init();
        g_things.loadDat("/things.dat");
        std::istringstream markup("image: /thing.png\n");
        const QVMLNodePtr node = QVMLDocument::parse(markup, "bench.qvml");
        for (const ThingTypePtr& type : g_things.getThingTypes(ThingCategoryItem))
            if (!type->isNull()) {
                type->unserializeQvml(node);
                // Requested here so that any work the first request causes falls outside the timed
                // loops.
                type->getTexture(0);
                types.push_back(type);
            }
        // Both factories are set before init; the frame buffers do nothing and the atlas factory
        // returns a null pointer.
        DrawPool::setFrameBufferFactory([] { return std::make_shared<NullFrameBuffer>(); });
        g_drawPool.setAtlasLayerFactory([](bool, int, int) { return std::unique_ptr<FrameBuffer>(); });
        g_drawPool.init(32);
    }
    // Shuts down in the reverse of the order in which the constructor started these: pool, things,
    // Lua.
    ~Fixture()
    {
        g_drawPool.terminate();
        g_things.terminate();
        g_lua.terminate();
    }
};

// Built on the first call and kept until the process exits.
Fixture& fixture()
{
    static Fixture f;
    return f;
}

// A grid 100 cells wide with a 32-pixel step: i = 257 gives (1824, 64).
Point destOf(int i) { return Point((i % 100) * 32, (i / 100) * 32); }

void BM_DrawThingTypes(benchmark::State& state)
{
    Fixture& f = fixture();
    // The count is tested first, so types[0] is not read from an empty list.
    if (f.types.size() != TYPES || !f.types[0]->getTexture(0)->source) {
        state.SkipWithError("the thing types were not built");
        return;
    }
    struct Draw
    {
        // Not an owner; the fixture's types vector keeps the object alive.
        ThingType* type;
        Point dest;
        int xPattern;
    };
    std::vector<Draw> draws;
    // TYPES is even, so a type meets just one x pattern: draws 3 and 103 both use type 3 with
    // pattern 1.
    for (int i = 0; i < DRAWS; ++i)
        draws.push_back({f.types[i % TYPES].get(), destOf(i), i & 1});
    for (auto _ : state)
        g_drawPool.preDraw(DrawPoolType::FOREGROUND_MAP, [&draws] {
            for (const Draw& d : draws)
                d.type->draw(d.dest, 0, d.xPattern, 0, 0, 0);
        });
    state.SetItemsProcessed(state.iterations() * DRAWS);
}
BENCHMARK(BM_DrawThingTypes)->Unit(benchmark::kMicrosecond);

void BM_AddTexturedRectBaseline(benchmark::State& state)
{
    Fixture& f = fixture();
    struct Add
    {
        Rect dest, src;
        TexturePtr texture;
    };
    std::vector<Add> adds;
    for (int i = 0; i < DRAWS; ++i) {
        const TextureDataPtr data = f.types[i % TYPES]->getTexture(0);
        // The same i & 1 that the other benchmark passes as xPattern.
        const FramePos& p = data->pos[i & 1];
        adds.push_back({Rect(destOf(i) + p.offsets, p.rects.size()), p.rects, data->source});
    }
    for (auto _ : state)
        g_drawPool.preDraw(DrawPoolType::FOREGROUND_MAP, [&adds] {
            for (const Add& a : adds)
                g_drawPool.addTexturedRect(a.dest, a.texture, a.src, Color::white);
        });
    state.SetItemsProcessed(state.iterations() * DRAWS);
}
BENCHMARK(BM_AddTexturedRectBaseline)->Unit(benchmark::kMicrosecond);

} // namespace
