#pragma once
// The world's objects in tests: thing types written by tools/make-assets.py
// and loaded into g_things, the Lua classes that events hand their owners
// as, a frame clock the test sets, and the error lines logged meanwhile;
// for drawing tests, the draw pools over the recording painter with every
// rectangle added to them.
#include <gtest/gtest.h>

#include <array>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "../graphics/poolrecorders.h"
#include "assets/thingtypemanager.h"
#include "base/core/clock.h"
#include "base/core/dispatcher.h"
#include "base/core/gameinfo.h"
#include "base/resources/resourcemanager.h"
#include "base/log/logger.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/drawtrace.h"
#include "graphics/texturemanager.h"
#include "lua/luainterface.h"
#include "markup/qvml.h"
#include "support/support.h"
#include "ui/uiwidget.h"
#include "world/attached/attachedeffect.h"
#include "world/map/map.h"
#include "world/standinworldhost.h"
#include "world/things/thing.h"
#include "world/tiles/tile.h"

namespace thingkit {

// Every tile off the map, each replaced by an empty one first so its things
// raise no events on the way out.
inline void clearMap()
{
    for (const TilePtr& tile : g_map.getTiles(-1)) {
        g_map.createTile(tile->getPosition());
        g_map.cleanTile(tile->getPosition());
    }
}

// A thing of any kind over the types of one category.
class TestThing : public Thing
{
public:
    TestThing(ThingCategory category, uint16_t id, bool item = false) : m_category(category), m_item(item) { m_id = id; }
    void setId(uint32_t id) override { m_id = uint16_t(id); }
    bool isItem() const override { return m_item; }
    bool isCreature() const override { return m_category == ThingCategoryCreature; }
    bool isEffect() const override { return m_category == ThingCategoryEffect; }
    ThingType* getThingType() const override { return g_things.getRawThingType(m_id, m_category); }
    void onPositionChange(const Position& newPos, const Position& oldPos) override { moves.push_back({newPos, oldPos}); }
    void handleEffectAttach(const AttachedEffectPtr&) override { hooks.push_back("attach"); }
    void applyEffectOutfit(const AttachedEffectPtr&) override { hooks.push_back("outfit"); }
    void handleEffectDetach(const AttachedEffectPtr&) override { hooks.push_back("detach"); }

    std::vector<std::pair<Position, Position>> moves;
    std::vector<std::string> hooks;

private:
    ThingCategory m_category;
    bool m_item;
};

// Items 100 to 105, creature 1, effects 1 and 2, missile 1.
inline const char* Records = R"([
  {"attrs": [["ground", 150]]},
  {"attrs": [["groundBorder"]], "groups": [{"width": 2, "height": 2}]},
  {"attrs": [["onBottom"]]},
  {"attrs": [["onTop"], ["container"], ["light", 5, 100]]},
  {"attrs": [["splash"]]},
  {"groups": [{"height": 2}]},
  {"category": 1, "attrs": [["ground", 100]]},
  {"category": 2, "groups": [{"phases": 4}]},
  {"category": 2},
  {"category": 3}
])";

class World : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_clock.setSource(&clock);
        at(0);
        standInGameInfo().reset();
        standInGameInfo().setClientVersion(1098);
        standInGameInfo().setProtocolVersion(1098);
        g_resources.init("test_world");
        ASSERT_TRUE(g_resources.addSearchPath(dir.string()));
        g_lua.init();
        g_lua.registerClass<AttachableObject>("AttachableObject");
        g_lua.registerClass<Thing, AttachableObject>("Thing");
        g_lua.registerClass<TestThing, Thing>("TestThing");
        g_lua.registerClass<Tile, AttachableObject>("Tile");
        g_lua.registerClass<AttachedEffect>("AttachedEffect");
        g_lua.registerClass<UIWidget>("UIWidget");
        g_things.init();
        ASSERT_TRUE(loadThings({105, 1, 2, 1}, Records));
        g_logger.setOnLog([this](Fw::LogLevel level, std::string_view text, int64_t) {
            if (level >= Fw::LogError)
                errors.emplace_back(text);
            else if (level == Fw::LogWarning)
                warnings.emplace_back(text);
        });
    }
    void TearDown() override
    {
        g_logger.setOnLog(nullptr);
        g_dispatcher.poll();
        g_things.terminate();
        g_lua.terminate();
        g_resources.terminate();
        standInGameInfo().reset();
        standInWorldHost().reset();
        g_clock.setSource(nullptr);
    }
    void at(int64_t ms)
    {
        clock.setMillis(ms);
        g_clock.update();
    }
    // Replaces the types: the last id of each category (items from 100) and
    // make-assets' records of them, with the game features the file is read under.
    bool loadThings(std::array<int, 4> lastIds, const std::string& records, const std::vector<int>& features = {})
    {
        std::string header = "[4660";
        for (int last : lastIds)
            header += ", " + std::to_string(last);
        std::string featureList;
        for (int f : features) {
            featureList += (featureList.empty() ? "" : ", ") + std::to_string(f);
            standInGameInfo().setFeature(uint8_t(f), true);
        }
        dvtest::makeAssets({"things", (dir / "things.dat").string(), "-"},
                           R"({"version": 1098, "features": [)" + featureList + R"(], "header": )" + header +
                               R"(], "records": )" + records + "}");
        return g_things.loadDat("/things");
    }
    // The errors logged so far, then none.
    std::vector<std::string> takeErrors()
    {
        g_dispatcher.poll();
        return std::exchange(errors, {});
    }
    // The warnings logged so far, then none.
    std::vector<std::string> takeWarnings()
    {
        g_dispatcher.poll();
        return std::exchange(warnings, {});
    }
    // A Lua function stored as the object's field, that appends its name to
    // the global list "events".
    static void onEvent(LuaObject& object, const std::string& field)
    {
        g_lua.loadFunction("events = events or {}; table.insert(events, '" + field + "')");
        object.luaSetField(field);
    }
    static std::string events()
    {
        g_lua.evaluateExpression("table.concat(events or {}, ' ')");
        return g_lua.popString();
    }

    ManualClock clock;
    dvtest::TempDir dir{"world"};
    std::vector<std::string> errors;
    std::vector<std::string> warnings;
};

// A rectangle a draw added, with the state of the pool it went into.
struct Added
{
    std::string event; // "ADD_RECT", "ADD_FILLED"
    int pool = -1;
    Rect dest, src;
    Color color;
    float opacity = 1.0f;
    int drawOrder = 0;
    const PainterShaderProgram* shader = nullptr;
    int compositionMode = 0;
    float scale = 1.0f;
    Rect clip;
    uint32_t textureId = 0;
};

// The world with the five draw pools over the recording painter, recording
// every rectangle added on any thread while a test runs.
class DrawWorld : public World
{
protected:
    void SetUp() override
    {
        World::SetUp();
        DrawPool::setFrameBufferFactory([] { return std::make_shared<RecordingFrameBuffer>(frameBufferLog(), 0); });
        g_drawPool.setPainterTarget(&painter);
        g_drawPool.setAtlasLayerFactory([](bool, int, int) { return std::unique_ptr<FrameBuffer>(); });
        g_drawPool.init(0);
        takeAdded();
        drawtrace::hook.store(collect);
    }
    void TearDown() override
    {
        drawtrace::hook.store(nullptr);
        DrawPoolManager::resetCurrentType();
        g_textures.terminate();
        g_drawPool.terminate();
        g_drawPool.setPainterTarget(nullptr);
        g_drawPool.setAtlasLayerFactory({});
        DrawPool::setFrameBufferFactory({});
        World::TearDown();
    }
    static DrawPool& select(DrawPoolType type, float scale = 1.0f) { return selectPool(type, scale); }
    // Gives a type a picture of its own: a w x h PNG of one colour.
    void picture(uint16_t id, ThingCategory category, int w, int h, const std::string& color = "red")
    {
        const std::string name = "type" + std::to_string(category) + "_" + std::to_string(id);
        dvtest::sh("convert -size " + std::to_string(w) + "x" + std::to_string(h) + " xc:" + color + " " +
                   dvtest::quote((dir / (name + ".png")).string()));
        std::istringstream in("image: /" + name + "\n");
        g_things.getThingType(id, category)->unserializeQvml(QVMLDocument::parse(in, "things.qvml"));
    }
    // The rectangles added since the last call.
    static std::vector<Added> takeAdded()
    {
        std::lock_guard lock(addedMutex());
        return std::exchange(added(), {});
    }

    RecordingPainter painter;

private:
    static std::vector<std::string>& frameBufferLog()
    {
        static std::vector<std::string> log;
        return log;
    }
    static std::vector<Added>& added()
    {
        static std::vector<Added> list;
        return list;
    }
    static std::mutex& addedMutex()
    {
        static std::mutex mutex;
        return mutex;
    }
    static void collect(const DrawTraceRecord& r)
    {
        const std::string event = r.event;
        if (event != "ADD_RECT" && event != "ADD_FILLED")
            return;
        const DrawPool* pool = g_drawPool.getCurrentPool();
        std::lock_guard lock(addedMutex());
        added().push_back({event, r.poolType, r.rect, r.srcRect, r.color, pool->getCurrentState().opacity,
                           pool->getDrawOrder(), pool->getCurrentState().shaderProgram,
                           pool->getCurrentState().compositionMode, pool->getScale(),
                           pool->getCurrentState().clipRect, r.textureId});
    }
};

} // namespace thingkit
