// One map-pool frame of a 15 x 11 view in mode ALWAYS: every square of the
// eight floors from 0 to the sea floor holds a ground and two items, and 40
// creatures stand on the camera's floor, a third of them walking. Against it:
// the quads that frame recorded (rectangles, colour, opacity, composition),
// captured once and added again with bare pool calls, flushed at the same
// places (the baseline).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "nullframebuffer.h"
#include "assets/assetsgame.h"
#include "assets/thingtypemanager.h"
#include "base/core/outfit.h"
#include "base/resources/resourcemanager.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/drawtrace.h"
#include "graphics/image.h"
#include "lua/luainterface.h"
#include "mapview/mapview.h"
#include "markup/qvml.h"
#include "ui/uiwidget.h"
#include "world/attachedeffect.h"
#include "world/creature.h"
#include "world/gameconfig.h"
#include "world/item.h"
#include "world/map.h"
#include "world/tile.h"

namespace {

// Items 100 (ground), 101 and 102; creature 1 with a colour mask layer.
std::string datBytes()
{
    std::string out;
    const auto u16 = [&](uint16_t v) { out.push_back(char(v & 0xFF)); out.push_back(char(v >> 8)); };
    u16(0x1234);
    u16(0x5678);
    u16(102);
    u16(1);
    u16(0);
    u16(0);
    for (int i = 0; i < 3; ++i) {
        if (i == 0) {
            out.push_back(char(0x00)); // ground, speed 150
            u16(150);
        }
        out.push_back(char(0xFF));
        for (char b : {1, 1, 1, 1, 1, 1, 1})
            out.push_back(b);
        u16(1);
    }
    out.push_back(char(0xFF));
    for (char b : {1, 1, 2, 4, 1, 1, 1}) // two layers, four directions
        out.push_back(b);
    for (int s = 0; s < 8; ++s)
        u16(1);
    return out;
}

struct Quad
{
    Rect dest, src;
    Color color;
    float opacity;
    int composition;
    int order;
    bool flush;
};

std::vector<Quad>* g_capture = nullptr;

void capture(const DrawTraceRecord& r)
{
    const std::string event = r.event;
    const DrawPool* pool = g_drawPool.getCurrentPool();
    if (event == "FLUSH")
        g_capture->push_back({Rect(), Rect(), Color::white, 1, 0, 0, true});
    else if (event == "ADD_RECT")
        g_capture->push_back({r.rect, r.srcRect, r.color, pool->getCurrentState().opacity,
                              pool->getCurrentState().compositionMode, pool->getDrawOrder(), false});
}

struct Fixture
{
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("dv_bench_mapframe_" + std::to_string(getpid()));
    std::shared_ptr<MapView> view;
    TexturePtr groundTexture, itemTexture;
    bool ready = false;

    Fixture()
    {
        std::filesystem::create_directories(dir);
        {
            const std::string dat = datBytes();
            FILE* f = std::fopen((dir / "things.dat").c_str(), "wb");
            std::fwrite(dat.data(), 1, dat.size(), f);
            std::fclose(f);
        }
        g_resources.init("bench_mapframe");
        g_resources.setWriteDir(dir.string());
        g_resources.addSearchPath(dir.string());
        Image picture(Size(32, 32));
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                picture.setPixel(x, y, Color(uint8_t(x * 8), uint8_t(y * 8), uint8_t(90), uint8_t(255)));
        picture.savePNG("/thing.png");
        standInGameInfo().setClientVersion(1098);
        standInGameInfo().setProtocolVersion(1098);
        g_lua.init();
        g_lua.registerClass<AttachableObject>("AttachableObject");
        g_lua.registerClass<Thing, AttachableObject>("Thing");
        g_lua.registerClass<Tile, AttachableObject>("Tile");
        g_lua.registerClass<AttachedEffect>("AttachedEffect");
        g_lua.registerClass<UIWidget>("UIWidget");
        g_lua.registerClass<Item, Thing>("Item");
        g_lua.registerClass<Creature, Thing>("Creature");
        g_things.init();
        if (!g_things.loadDat("/things.dat"))
            return;
        std::istringstream markup("image: /thing.png\n");
        const QVMLNodePtr node = QVMLDocument::parse(markup, "bench.qvml");
        for (const ThingCategory category : {ThingCategoryItem, ThingCategoryCreature})
            for (const ThingTypePtr& type : g_things.getThingTypes(category))
                if (!type->isNull()) {
                    type->unserializeQvml(node);
                    type->getTexture(0);
                }
        groundTexture = g_things.getThingType(100, ThingCategoryItem)->getTexture(0)->source;
        itemTexture = g_things.getThingType(101, ThingCategoryItem)->getTexture(0)->source;
        DrawPool::setFrameBufferFactory([] { return std::make_shared<NullFrameBuffer>(); });
        g_drawPool.setAtlasLayerFactory([](bool, int, int) { return std::unique_ptr<FrameBuffer>(); });
        g_drawPool.init(32);
        g_gameConfig.setSpriteSize(32);
        g_gameConfig.setMapMaxZ(15);
        g_gameConfig.setMapSeaFloor(7);
        g_map.setAwareRange({8, 6, 9, 7});

        const Position camera(1000, 1000, 7);
        for (int z = 0; z <= 7; ++z)
            for (int x = 1000 - 12; x <= 1000 + 20; ++x)
                for (int y = 1000 - 10; y <= 1000 + 18; ++y) {
                    const Position p(x, y, uint8_t(z));
                    g_map.getOrCreateTile(p);
                    for (const uint16_t id : {100, 101, 102}) {
                        auto item = std::make_shared<Item>();
                        item->setId(id);
                        g_map.addThing(item, p);
                    }
                }
        for (int i = 0; i < 40; ++i) {
            auto creature = std::make_shared<Creature>();
            creature->setId(uint32_t(1000 + i));
            Outfit outfit;
            outfit.setCategory(ThingCategoryCreature);
            outfit.setId(1);
            outfit.setHead(uint8_t(i));
            outfit.setBody(uint8_t(i + 20));
            creature->setOutfit(outfit, false);
            const Position p(1000 - 6 + (i % 10) + 1, 1000 - 4 + (i / 10) * 2, 7);
            g_map.addThing(creature, p);
            if (i % 3 == 0)
                g_map.getOrCreateTile(p.translated(1, 0))->addWalkingCreature(creature);
        }

        view = std::make_shared<MapView>();
        view->setFloorViewMode(Plx::ALWAYS);
        view->setCameraPosition(camera);
        view->updateRect(Rect(0, 0, 576, 448));
        view->preLoad();
        ready = true;
    }
    ~Fixture()
    {
        view.reset();
        for (const TilePtr& tile : g_map.getTiles(-1))
            g_map.cleanTile(tile->getPosition());
        g_drawPool.terminate();
        g_things.terminate();
        g_lua.terminate();
        g_resources.terminate();
        std::filesystem::remove_all(dir);
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void BM_MapFrame(benchmark::State& state)
{
    Fixture& f = fixture();
    if (!f.ready) {
        state.SkipWithError("the fixture was not built");
        return;
    }
    for (auto _ : state)
        g_drawPool.preDraw(DrawPoolType::MAP, [&f] { f.view->drawFloor(); });
}
BENCHMARK(BM_MapFrame)->Unit(benchmark::kMicrosecond);

void BM_MapFrameBaseline(benchmark::State& state)
{
    Fixture& f = fixture();
    if (!f.ready) {
        state.SkipWithError("the fixture was not built");
        return;
    }
    std::vector<Quad> quads;
    g_capture = &quads;
    drawtrace::hook.store(capture);
    g_drawPool.preDraw(DrawPoolType::MAP, [&f] { f.view->drawFloor(); });
    drawtrace::hook.store(nullptr);
    g_capture = nullptr;
    size_t rects = 0;
    for (const Quad& q : quads)
        rects += q.flush ? 0 : 1;
    state.counters["quads"] = double(rects);

    for (auto _ : state)
        g_drawPool.preDraw(DrawPoolType::MAP, [&] {
            DrawPool* pool = g_drawPool.getCurrentPool();
            for (const Quad& q : quads) {
                if (q.flush) {
                    pool->flush();
                    continue;
                }
                pool->setOpacity(q.opacity);
                pool->setCompositionMode(q.composition);
                pool->setDrawOrder(uint8_t(q.order));
                pool->addTexturedRect(q.dest, q.order == 0 ? f.groundTexture : f.itemTexture, q.src, q.color);
            }
        });
}
BENCHMARK(BM_MapFrameBaseline)->Unit(benchmark::kMicrosecond);

} // namespace
