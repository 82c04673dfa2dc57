// One map-pool frame of a 15 x 11 view in mode ALWAYS: every square of the
// eight floors from 0 to the sea floor holds a ground and two items, and 40
// creatures with colour masks stand on the camera's floor, a third of them
// walking; the things are make-assets.py's. Against it:
// the quads that frame recorded (texture, rectangles, colour, opacity,
// composition), captured once and added again with bare pool calls, flushed
// at the same places (the baseline); and the floor: the baseline plus the
// work the placement rules ask of every frame besides the quads.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "benchassets.h"
#include "nullframebuffer.h"
#include "assets/assetsgame.h"
#include "assets/spritemanager.h"
#include "assets/thingtypemanager.h"
#include "base/core/outfit.h"
#include "base/resources/resourcemanager.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/drawtrace.h"
#include "lua/luainterface.h"
#include "mapview/mapview.h"
#include "ui/uiwidget.h"
#include "world/attached/attachedeffect.h"
#include "world/creatures/creature.h"
#include "world/gameconfig.h"
#include "world/things/item.h"
#include "world/map/map.h"
#include "world/tiles/tile.h"
#include "support/paths.h"

namespace {

// Items 100 (ground), 101 and 102; creature 1 in four directions with a
// colour-mask layer. Sprites (64 pixels a side, as PNG sprite files need):
// 1 the ground, 2 and 3 the items (clear in places), 4 the creature, 5 its
// mask in the four mask colours.
const char* THINGS = R"({"version": 1098, "header": [4660, 102, 1, 0, 0], "records": [
  {"attrs": [["ground", 150]], "groups": [{"sprites": [1]}]},
  {"groups": [{"sprites": [2]}]}, {"groups": [{"sprites": [3]}]},
  {"category": 1, "groups": [{"layers": 2, "px": 4, "sprites": [4, 5, 4, 5, 4, 5, 4, 5]}]}]})";

const char* SPRITES = R"({"entries": [
  {"name": "1.png", "width": 64, "height": 64, "seed": 1,
   "colors": [[120, 90, 40, 255], [100, 140, 60, 255], [90, 80, 70, 255]]},
  {"name": "2.png", "width": 64, "height": 64, "seed": 2,
   "colors": [[200, 180, 20, 255], [0, 0, 0, 0], [60, 60, 200, 255]]},
  {"name": "3.png", "width": 64, "height": 64, "seed": 3,
   "colors": [[240, 240, 240, 255], [0, 0, 0, 0], [0, 0, 0, 0]]},
  {"name": "4.png", "width": 64, "height": 64, "seed": 4,
   "colors": [[180, 130, 100, 255], [60, 40, 30, 255], [0, 0, 0, 0]]},
  {"name": "5.png", "width": 64, "height": 64, "seed": 5,
   "colors": [[255, 0, 0, 255], [0, 255, 0, 255], [0, 0, 255, 255], [255, 255, 0, 255], [0, 0, 0, 0]]}]})";

// Runs tools/make-assets.py with DESC on its standard input.
bool makeAssets(const std::filesystem::path& dir, const std::string& command, const std::string& out,
                const std::string& desc)
{
    const std::filesystem::path file = dir / (out + ".json");
    if (!benchassets::writeFile(file, desc))
        return false;
    const std::string line = "/usr/bin/python3 '" + dvtest::sourceDir() + "/tools/make-assets.py' " + command + " '" +
                             (dir / out).string() + "' '" + file.string() + "' >/dev/null";
    return std::system(line.c_str()) == 0;
}

struct Quad
{
    TexturePtr texture;
    Rect dest, src;
    Color color;
    float opacity;
    int composition;
    int order;
    bool flush;
};

std::vector<Quad>* g_capture = nullptr;
bool g_pending = false;

// The record comes before the add: the texture of the last quad is that of
// the last object of its draw order once the next record (or the end) comes.
void takeTexture()
{
    if (!std::exchange(g_pending, false))
        return;
    Quad& q = g_capture->back();
    const std::vector<DrawObject>& objects = g_drawPool.getCurrentPool()->getObjects(q.order);
    if (!objects.empty())
        q.texture = objects.back().state.texture;
}

void capture(const DrawTraceRecord& r)
{
    const std::string event = r.event;
    const DrawPool* pool = g_drawPool.getCurrentPool();
    if (event != "FLUSH" && event != "ADD_RECT")
        return;
    takeTexture();
    if (event == "FLUSH")
        g_capture->push_back({nullptr, Rect(), Rect(), Color::white, 1, 0, 0, true});
    else {
        g_capture->push_back({nullptr, r.rect, r.srcRect, r.color, pool->getCurrentState().opacity,
                              pool->getCurrentState().compositionMode, pool->getDrawOrder(), false});
        g_pending = true;
    }
}

class BenchView : public MapView
{
public:
    int floorMax() const { return m_floorMax; }
};

struct Fixture
{
    benchassets::ResourceDir dir{"mapframe"};
    std::shared_ptr<BenchView> view;
    bool ready = false;

    Fixture()
    {
        if (!makeAssets(dir.path(), "vxb", "things.vxb", SPRITES) ||
            !makeAssets(dir.path(), "things", "things.dat", THINGS))
            return;
        dir.open(true);
        standInGameInfo().setClientVersion(1098);
        standInGameInfo().setProtocolVersion(1098);
        standInGameInfo().setSpriteSize(64);
        g_lua.init();
        g_lua.registerClass<AttachableObject>("AttachableObject");
        g_lua.registerClass<Thing, AttachableObject>("Thing");
        g_lua.registerClass<Tile, AttachableObject>("Tile");
        g_lua.registerClass<AttachedEffect>("AttachedEffect");
        g_lua.registerClass<UIWidget>("UIWidget");
        g_lua.registerClass<Item, Thing>("Item");
        g_lua.registerClass<Creature, Thing>("Creature");
        g_things.init();
        if (!g_sprites.loadSpr("/things") || !g_things.loadDat("/things.dat"))
            return;
        for (const ThingCategory category : {ThingCategoryItem, ThingCategoryCreature})
            for (const ThingTypePtr& type : g_things.getThingTypes(category))
                if (!type->isNull())
                    type->getTexture(0);
        DrawPool::setFrameBufferFactory([] { return std::make_shared<NullFrameBuffer>(); });
        g_drawPool.setAtlasLayerFactory([](bool, int, int) { return std::unique_ptr<FrameBuffer>(); });
        g_drawPool.init(64);
        g_gameConfig.setSpriteSize(64);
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
            outfit.setLegs(uint8_t(i + 40));
            outfit.setFeet(uint8_t(i + 60));
            creature->setOutfit(outfit, false);
            const Position p(1000 - 6 + (i % 10) + 1, 1000 - 4 + (i / 10) * 2, 7);
            g_map.addThing(creature, p);
            if (i % 3 == 0)
                g_map.getOrCreateTile(p.translated(1, 0))->addWalkingCreature(creature);
        }

        view = std::make_shared<BenchView>();
        view->setFloorViewMode(Plx::ALWAYS);
        view->setCameraPosition(camera);
        view->updateRect(Rect(0, 0, 1152, 896));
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
        g_sprites.terminate();
        g_lua.terminate();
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

// The quads of one frame, and counters of them; empty when one lacks its texture.
std::vector<Quad> captureFrame(Fixture& f, benchmark::State& state)
{
    std::vector<Quad> quads;
    g_capture = &quads;
    drawtrace::hook.store(capture);
    g_drawPool.preDraw(DrawPoolType::MAP, [&f] {
        f.view->drawFloor();
        takeTexture();
    });
    drawtrace::hook.store(nullptr);
    g_capture = nullptr;
    size_t rects = 0, masks = 0;
    for (const Quad& q : quads) {
        if (!q.flush && !q.texture) {
            state.SkipWithError("a quad without its texture");
            return {};
        }
        rects += q.flush ? 0 : 1;
        masks += !q.flush && q.color != Color::white;
    }
    state.counters["quads"] = double(rects);
    state.counters["masks"] = double(masks);
    return quads;
}

// One captured quad added again with its pool state.
void addQuad(DrawPool* pool, const Quad& q)
{
    pool->setOpacity(q.opacity);
    pool->setCompositionMode(q.composition);
    pool->setDrawOrder(uint8_t(q.order));
    pool->addTexturedRect(q.dest, q.texture, q.src, q.color);
}

void BM_MapFrameBaseline(benchmark::State& state)
{
    Fixture& f = fixture();
    if (!f.ready) {
        state.SkipWithError("the fixture was not built");
        return;
    }
    const std::vector<Quad> quads = captureFrame(f, state);
    if (quads.empty())
        return;

    for (auto _ : state)
        g_drawPool.preDraw(DrawPoolType::MAP, [&] {
            DrawPool* pool = g_drawPool.getCurrentPool();
            for (const Quad& q : quads) {
                if (q.flush)
                    pool->flush();
                else
                    addQuad(pool, q);
            }
        });
}
BENCHMARK(BM_MapFrameBaseline)->Unit(benchmark::kMicrosecond);

// Besides the quads, every frame must look up each cached tile's north-east
// neighbour in the map (the walking queue) and put the draw order back to 0
// after each thing.
void BM_MapFrameFloor(benchmark::State& state)
{
    Fixture& f = fixture();
    if (!f.ready) {
        state.SkipWithError("the fixture was not built");
        return;
    }
    const std::vector<Quad> quads = captureFrame(f, state);
    if (quads.empty())
        return;
    const std::vector<FloorCache>& floors = f.view->getFloors();

    for (auto _ : state)
        g_drawPool.preDraw(DrawPoolType::MAP, [&] {
            DrawPool* pool = g_drawPool.getCurrentPool();
            int z = f.view->floorMax();
            bool floorStarts = true;
            for (const Quad& q : quads) {
                if (floorStarts && z >= 0 && size_t(z) < floors.size())
                    for (const TilePtr& tile : floors[size_t(z)].tiles) {
                        const TilePtr& northEast = g_map.getTile(tile->getPosition().translated(1, -1));
                        benchmark::DoNotOptimize(northEast && northEast->hasWalkingCreatures());
                    }
                floorStarts = false;
                if (q.flush) {
                    pool->flush();
                    --z;
                    floorStarts = true;
                    continue;
                }
                addQuad(pool, q);
                pool->setDrawOrder(0);
            }
        });
}
BENCHMARK(BM_MapFrameFloor)->Unit(benchmark::kMicrosecond);

} // namespace
