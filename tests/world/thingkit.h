#pragma once
// The world's objects in tests: thing types written by tools/make-assets.py
// and loaded into g_things, the Lua classes that events hand their owners
// as, a frame clock the test sets, and the error lines logged meanwhile.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/thingtypemanager.h"
#include "base/core/clock.h"
#include "base/core/dispatcher.h"
#include "base/core/gameinfo.h"
#include "base/resources/resourcemanager.h"
#include "base/log/logger.h"
#include "lua/luainterface.h"
#include "support/support.h"
#include "ui/uiwidget.h"
#include "world/attachedeffect.h"
#include "world/standinworldhost.h"
#include "world/thing.h"
#include "world/tile.h"

namespace thingkit {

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
        dvtest::makeAssets({"things", (dir / "things.dat").string(), "-"},
                           std::string(R"({"version": 1098, "header": [4660, 105, 1, 2, 1], "records": )") + Records + "}");
        ASSERT_TRUE(g_things.loadDat("/things"));
        g_logger.setOnLog([this](Fw::LogLevel level, std::string_view text, int64_t) {
            if (level >= Fw::LogError)
                errors.emplace_back(text);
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
    // The errors logged so far, then none.
    std::vector<std::string> takeErrors()
    {
        g_dispatcher.poll();
        return std::exchange(errors, {});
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
};

} // namespace thingkit
