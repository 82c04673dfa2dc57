// The game widgets as scripts see them: each create makes a new parentless
// widget of its class, numbers reach the widgets at their native width
// (8-bit sizes and zoom levels, 32-bit durations, strict 64-bit graph
// indexes), object arguments of another class arrive empty, and the events
// the operations raise reach Lua handlers.
#include "assets/thingtypemanager.h"
#include "base/core/dispatcher.h"
#include "base/resources/resourcemanager.h"
#include "../graphics/poolrecorders.h"
#include "bindingtest.h"
#include "graphics/drawpool.h"
#include "lua/luainterface.h"
#include "ui/uimanager.h"
#include "ui/uisprite.h"

namespace {

// Items 3031 and 3032, effects 1 and 2, missiles 1 to 3, outfit 5.
const char* WIDGETS_APPEARANCES = "object { id: 3031 } object { id: 3032 flags { cumulative: true } } outfit { id: 5 } "
                          "effect { id: 1 } effect { id: 2 } missile { id: 1 } missile { id: 2 } missile { id: 3 }";

} // namespace

class GameWidgets : public BindingTest
{
protected:
    void SetUp() override
    {
        BindingTest::SetUp();
        loadAppearances(WIDGETS_APPEARANCES);
    }
};

namespace {

constexpr std::string_view SKIPPED = "member function call skipped because the passed object is nil";
constexpr std::string_view CAST_ERROR = "C++ call failed";

} // namespace

TEST_F(GameWidgets, CreateMakesANewParentlessWidgetOfItsClass)
{
    for (const char* name : {"UIItem", "UIEffect", "UIMissile", "UISprite", "UICreature", "UIMap", "UIMinimap",
                             "UIProgressRect", "UIGraph"}) {
        const std::string n = name;
        // Arguments are dropped; two calls, two widgets.
        run("a = " + n + ".create(1, 'x') b = " + n + ".create()");
        expectTrue("a:getClassName() == '" + n + "' and b:getClassName() == '" + n + "'");
        expectTrue("a ~= b and a:getParent() == nil and a:getStyleName() == '' and " + n + ".__baseName == 'UIWidget'");
    }
    // The anchor layout of the minimap has no create of its own: the base's
    // makes a plain anchor layout.
    expectTrue("rawget(UIMapAnchorLayout, 'create') == nil and UIMapAnchorLayout.create == UIAnchorLayout.create");
    expectTrue("UIMapAnchorLayout.create():getClassName() == 'UIAnchorLayout'");
    expectTrue("UIMapAnchorLayout.__baseName == 'UIAnchorLayout'");
}

TEST_F(GameWidgets, ItemWidgetIdsCountsAndTheShownItem)
{
    run("w = UIItem.create() changes = 0 w.onItemChange = function() changes = changes + 1 end");
    run("w:setItemId()");
    expectTrue("w:getItemId() == 0 and w:getItem() == nil and changes == 1");
    run("w:setItemId('3031')");
    expectTrue("w:getItemId() == 3031 and w:getItem():getId() == 3031 and changes == 2");
    run("w:setItemId(3032, 5)"); // the 5 is dropped, not taken as a count
    expectTrue("w:getItemId() == 3032 and w:getItemCountOrSubType() ~= 5 and changes == 3");
    run("w:setItemCount(7)");
    expectTrue("w:getItemId() == 3032 and w:getItemCount() == 7 and w:getItemCountOrSubType() == 7 and changes == 4");
    run("w:setItemSubType(3)");
    expectTrue("w:getItemCountOrSubType() == 3 and changes == 5");

    run("w:setItem(nil)");
    expectTrue("w:getItemId() == 0 and w:getItem() == nil and changes == 6");
    // Another class's object arrives as no item.
    run("w:setItemId(3031) w:setItem(Creature.create())");
    expectTrue("w:getItemId() == 0 and w:getItem() == nil and changes == 8");
    EXPECT_NE(errorOf("w:setItem(5)").find(CAST_ERROR), std::string::npos) << errorOf("w:setItem(5)");
    run("w:setItemId(3031) w:clearItem()");
    expectTrue("w:getItemId() == 0 and changes == 10");

    // Booleans by Lua's truth; the flip direction in 8 bits.
    run("w:setItemVisible(0) w:setVirtual(true)");
    expectTrue("w:isItemVisible() == true and w:isVirtual() == true");
    run("w:setItemVisible(false) w:setFlipDirection(300)");
    expectTrue("w:isItemVisible() == false and w:getFlipDirection() == 44");
}

TEST_F(GameWidgets, AnotherWidgetOrNilIsSkippedWithTheDefault)
{
    run("fx = UIEffect.create() cr = UICreature.create()");
    size_t mark = logged().size();
    expectTrue("UIItem.getItemId(fx) == 0");
    EXPECT_NE(loggedSince(mark).find(SKIPPED), std::string::npos);
    mark = logged().size();
    run("UIItem.setItemId(cr, 5)");
    EXPECT_NE(loggedSince(mark).find(SKIPPED), std::string::npos);
    // Missile and creature widgets show nothing: no direction (8); nil: the type's default.
    expectTrue("UIMissile.create():getDirection() == 8 and UIMissile.getDirection(nil) == 0");
    expectTrue("cr:getDirection() == 8");
}

TEST_F(GameWidgets, SpriteColourTakesNilAsWhite)
{
    const auto sprite = std::make_shared<UISprite>();
    setGlobal("s", sprite);
    run("s:setSpriteColor('#ff0000')");
    EXPECT_EQ(sprite->getSpriteColor(), Color(255, 0, 0));
    run("s:setSpriteColor(nil)");
    EXPECT_EQ(sprite->getSpriteColor(), Color::white);
    expectTrue("s:hasSprite() == false and s:getSpriteId() == 0");
}

TEST_F(GameWidgets, EffectAndMissileWidgetsShowTheirObjectsOrNone)
{
    run("e = UIEffect.create() m = UIMissile.create()");
    run("e:setEffectId(2) m:setMissileId(3)");
    expectTrue("e:getEffectId() == 2 and e:getEffect():getId() == 2 and e:getEffect():getClassName() == 'Effect'");
    expectTrue("m:getMissileId() == 3 and m:getMissile():getClassName() == 'Missile'");
    // A new missile flies south; the direction is the missile's own.
    expectTrue("m:getDirection() == 2");
    run("m:setDirection(1)");
    expectTrue("m:getDirection() == 1");
    run("shown = m:getMissile() m:setMissileId(2)"); // the same missile, south again
    expectTrue("m:getMissile() == shown and m:getMissileId() == 2 and m:getDirection() == 2");
    run("e:setEffect(m:getMissile()) m:setMissile(nil)");
    expectTrue("e:getEffect() == nil and e:getEffectId() == 0 and m:getMissile() == nil and m:getDirection() == 8");
    run("e:setEffectId(1) e:clearEffect() m:setMissileId(1) m:clearMissile()");
    expectTrue("e:getEffect() == nil and m:getMissileId() == 0");
    run("e:setEffectVisible(false) m:setMissileVisible(false) m:setVirtual(true)");
    expectTrue("not e:isEffectVisible() and not m:isMissileVisible() and m:isVirtual() and not e:isVirtual()");
}

TEST_F(GameWidgets, CreatureWidgetSizeDirectionAndOutfit)
{
    run("w = UICreature.create() w:setRect({x = 10, y = 20, width = 5, height = 7})");
    run("w:setCreatureSize(300)");
    expectTrue("w:getCreatureSize() == 44");
    expectTrue("w:getX() == 10 and w:getY() == 20 and w:getWidth() == 44 and w:getHeight() == 44");
    run("c = Creature.create() w:setCreature(c)");
    expectTrue("w:getCreature() == c");
    run("w:setDirection(258)");
    expectTrue("w:getDirection() == 2");
    EXPECT_NE(errorOf("w:setOutfit(nil)").find(CAST_ERROR), std::string::npos) << errorOf("w:setOutfit(nil)");
    run("w:setCreature(UIItem.create())");
    expectTrue("w:getCreature() == nil and w:getDirection() == 8");
    run("w:setCenter(false)");
    expectTrue("w:isCentered() == false");
}

TEST_F(GameWidgets, MapWidgetDrawsLightsOnRequest)
{
    run("m = UIMap.create()");
    expectTrue("m:isDrawingLights() == false");
    run("m:setDrawLights(1)");
    expectTrue("m:isDrawingLights() == true and UIMap.isDrawingLights(UIMinimap.create()) == false");
}

TEST_F(GameWidgets, MapWidgetZoomCameraAndDimension)
{
    run("m = UIMap.create() zooms = {} m.onZoomChange = function(self, new, old) zooms[#zooms + 1] = new .. '<' .. old end");
    // setZoom clamps and answers false even when it moved the zoom; no event.
    expectTrue("m:setZoom(1) == false and m:getZoom() == m:getMaxZoomIn() and m:getZoom() == 3 and #zooms == 0");
    expectTrue("m:setZoom(9) == false and m:getZoom() == 9 and #zooms == 0");
    run("m:setMaxZoomOut(11)");
    expectTrue("m:setZoom(600) == false and m:getZoom() == 11 and m:getMaxZoomOut() == 11");
    // The steps raise the event; at the limit they refuse, silently.
    expectTrue("m:zoomIn() == true and m:getZoom() == 9 and zooms[1] == '9<11'");
    expectTrue("m:zoomOut() == true and m:zoomOut() == false and m:getZoom() == 11 and #zooms == 2");
    run("m:setZoom(3)");
    expectTrue("m:zoomIn() == false and m:getZoom() == 3 and #zooms == 2");

    // A position without z is on floor 0.
    run("m:setCameraPosition({x = 100, y = 200})");
    expectTrue("m:getCameraPosition().x == 100 and m:getCameraPosition().y == 200 and m:getCameraPosition().z == 0");

    run("m:setVisibleDimension('15 11')");
    expectTrue("m:getVisibleDimension().width == 15 and m:getVisibleDimension().height == 11");
    EXPECT_NE(errorOf("m:setVisibleDimension('15 11 1')").find(CAST_ERROR), std::string::npos)
        << errorOf("m:setVisibleDimension('15 11 1')");
    expectTrue("m:getVisibleDimension().width == 15 and m:getVisibleDimension().height == 11");
    run("d = UIMap.getVisibleDimension(nil)");
    expectTrue("d.width == -1 and d.height == -1");

    // The map's setShader and getPosition answer for a map, not UIWidget's.
    expectTrue("m.setShader == UIMap.setShader and UIMap.setShader ~= UIWidget.setShader");
    expectTrue("m.getPosition == UIMap.getPosition and UIMap.getPosition ~= UIWidget.getPosition");
    expectTrue("m:getPosition({x = 5000, y = 5000}) == nil and m:getTile({x = 5000, y = 5000}) == nil");
    expectTrue("type(UIWidget.create():getPosition()) == 'table'");
}

TEST_F(GameWidgets, MapWidgetFlagsFollowAndLight)
{
    // Each setter reaches its own flag only: all off, then one on at a time.
    run("m = UIMap.create() flags = {"
        "{'setDrawNames', 'isDrawingNames'}, {'setDrawHealthBars', 'isDrawingHealthBars'}, "
        "{'setDrawLights', 'isDrawingLights'}, {'setLimitVisibleDimension', 'isLimitedVisibleDimension'}, "
        "{'setDrawManaBar', 'isDrawingManaBar'}, {'setLimitVisibleRange', 'isLimitVisibleRangeEnabled'}, "
        "{'setKeepAspectRatio', 'isKeepAspectRatioEnabled'}} "
        "function only(i) for _, f in ipairs(flags) do m[f[1]](m, false) end m[flags[i][1]](m, true) "
        "local on = {} for j, f in ipairs(flags) do if m[f[2]](m) then on[#on + 1] = j end end "
        "return #on == 1 and on[1] == i end");
    for (int i = 1; i <= 7; ++i)
        expectTrue("only(" + std::to_string(i) + ")");

    run("c = Creature.create() m:followCreature(c)");
    expectTrue("m:getFollowingCreature() == c");
    run("m:followCreature(UIItem.create())"); // another class arrives as no creature
    expectTrue("m:getFollowingCreature() == nil");
    run("m:setMinimumAmbientLight(0.25) m:setFloorViewMode(2)");
    expectTrue("m:getMinimumAmbientLight() == 0.25 and m:getFloorViewMode() == 2");
    expectTrue("type(m:getSpectators()) == 'table' and next(m:getSightSpectators(true)) == nil");
    expectTrue("m:getShader() == nil and m:isSwitchingShader() == false");
}

// The map widget's drawSelf from Lua into pools recorded headless: what each
// pool holds afterwards, by plain draws and actions.
class MapWidgetDrawSelf : public GameWidgets
{
protected:
    void SetUp() override
    {
        GameWidgets::SetUp();
        DrawPool::setFrameBufferFactory([this] { return std::make_shared<RecordingFrameBuffer>(fbLog, 0); });
        g_drawPool.setPainterTarget(&painter);
        g_drawPool.setAtlasLayerFactory([](bool, int, int) { return std::unique_ptr<FrameBuffer>(); });
        g_drawPool.init(0);
        run("m = UIMap.create() m:setRect({x = 0, y = 0, width = 482, height = 354})");
        g_dispatcher.poll();
    }
    void TearDown() override
    {
        DrawPoolManager::resetCurrentType();
        g_drawPool.terminate();
        g_drawPool.setPainterTarget(nullptr);
        g_drawPool.setAtlasLayerFactory({});
        DrawPool::setFrameBufferFactory({});
        GameWidgets::TearDown();
    }
    // Runs the code with pool `current` selected; answers, per pool 0 to 4,
    // "draws/actions" recorded by it.
    std::string recorded(DrawPoolType current, const std::string& code)
    {
        std::vector<int> before;
        for (int t = 0; t <= int(DrawPoolType::FOREGROUND_UI); ++t)
            for (const int n : counts(DrawPoolType(t)))
                before.push_back(n);
        DrawPoolManager::setCurrentType(current);
        run(code);
        DrawPoolManager::resetCurrentType();
        std::string out;
        for (int t = 0, i = 0; t <= int(DrawPoolType::FOREGROUND_UI); ++t, i += 2) {
            const std::vector<int> now = counts(DrawPoolType(t));
            out += (t ? " " : "") + std::to_string(now[0] - before[i]) + "/" + std::to_string(now[1] - before[i + 1]);
        }
        return out;
    }
    static std::vector<int> counts(DrawPoolType type)
    {
        std::vector<int> n = {0, 0};
        const DrawPool& pool = *g_drawPool.get(type);
        for (int order = 0; order < DrawPool::DRAW_ORDERS; ++order)
            for (const DrawObject& object : pool.getObjects(order))
                ++n[object.action ? 1 : 0];
        return n;
    }

    std::vector<std::string> fbLog;
    RecordingPainter painter;
};

TEST_F(MapWidgetDrawSelf, ThePoolNumberIsCutToEightBitsAndTheMapsOwnDrawingRuns)
{
    // The interface pool: the map's frame and hole, with the blending switched
    // off and on around it; nothing in the other pools.
    const std::string hole = recorded(DrawPoolType::FOREGROUND_UI, "m:drawSelf(4)");
    EXPECT_EQ(hole, "0/0 0/0 0/0 0/0 2/2");
    // 260 is 4 in 8 bits.
    EXPECT_EQ(recorded(DrawPoolType::FOREGROUND_UI, "m:drawSelf(260)"), hole);
    // The map pools are drawn by the map itself, not through drawSelf.
    EXPECT_EQ(recorded(DrawPoolType::MAP, "m:drawSelf(0)"), "0/0 0/0 0/0 0/0 0/0");
}

TEST_F(MapWidgetDrawSelf, APoolPastTheInterfacePoolIsRefusedWithAWarning)
{
    for (const char* pool : {"5", "7", "255", "261"}) {
        for (int current = 0; current <= int(DrawPoolType::FOREGROUND_UI); ++current) {
            const size_t mark = logged().size();
            EXPECT_EQ(recorded(DrawPoolType(current), std::string("m:drawSelf(") + pool + ")"),
                      "0/0 0/0 0/0 0/0 0/0")
                << "pool " << pool << " with pool " << current << " selected";
            EXPECT_NE(loggedSince(mark).find("UIMap:drawSelf: no draw pool"), std::string::npos)
                << pool << ": " << loggedSince(mark);
        }
    }
    // A pool in range draws without the warning.
    const size_t mark = logged().size();
    recorded(DrawPoolType::FOREGROUND_UI, "m:drawSelf(4)");
    EXPECT_EQ(loggedSince(mark).find("no draw pool"), std::string::npos) << loggedSince(mark);
}

TEST_F(GameWidgets, MinimapZoomLevelsInEightBitsAndItsCamera)
{
    run("m = UIMinimap.create() zooms = {} m.onZoomChange = function(self, new, old) zooms[#zooms + 1] = new .. '<' .. old end");
    expectTrue("m:getCameraPosition() == nil");
    run("m:setMixZoom(-3)");
    expectTrue("m:getMinZoom() == -3");
    run("m:setMixZoom(-60)");
    // 200 is -56 in 8 bits, inside the limits.
    expectTrue("m:setZoom(200) == true and m:getZoom() == -56 and zooms[1] == '-56<0'");
    expectTrue("m:setZoom(-56) == true and #zooms == 1"); // the same level: true, no event
    run("m:setMaxZoom(-55)");
    expectTrue("m:zoomIn() == true and m:zoomIn() == false and m:getZoom() == -55 and #zooms == 2");
    // No camera: nil; nil widgets give the zero rectangle and nil.
    expectTrue("UIMinimap.getTilePosition(nil, {x = 1, y = 1}) == nil");
    run("r = UIMinimap.getTileRect(nil, {x = 1, y = 1, z = 7})");
    expectTrue("r.x == 0 and r.y == 0 and r.width == 0 and r.height == 0");

    run("moves = 0 m.onCameraPositionChange = function() moves = moves + 1 end "
        "m:setCameraPosition({x = 100, y = 200, z = 7})");
    expectTrue("m:getCameraPosition().x == 100 and m:getCameraPosition().z == 7 and moves == 1");
    expectTrue("m:floorUp() == true and m:getCameraPosition().z == 6 and moves == 2");
}

TEST_F(GameWidgets, MinimapAnchorsMadeBeforeDrawingAreKept)
{
    run("m = UIMinimap.create() m:setRect({x = 0, y = 0, width = 64, height = 64}) "
        "m:setCameraPosition({x = 100, y = 100, z = 7}) c = UIWidget.create() c:resize(4, 4) m:addChild(c) "
        // left edge to the tile's left edge, top to the tile's top
        "m:anchorPosition(c, 3, {x = 102, y = 101, z = 7}, 3) m:anchorPosition(c, 1, {x = 102, y = 101, z = 7}, 1)");
    // The minimap's own layout reaches Lua as its class.
    expectTrue("m:getLayout():getClassName() == 'UIMapAnchorLayout'");
    // ...and answers the anchor layout's names through its base.
    expectTrue("m:getLayout():isUIAnchorLayout() and m:getLayout():getParentWidget() == m");
    g_dispatcher.poll();
    run("t = m:getTileRect({x = 102, y = 101, z = 7})");
    expectTrue("t.width > 0 and c:getX() == t.x and c:getY() == t.y");
    // Without a child widget nothing happens.
    run("m:fillPosition(nil, {x = 100, y = 100, z = 7}) m:centerInPosition(UIItem.create(), {x = 100, y = 100, z = 7})");
    run("m:destroy()"); // the layout and its anchors hold the widgets
}

TEST_F(GameWidgets, ProgressRectDurationsAndItsEvents)
{
    run("p = UIProgressRect.create() p:setDuration(-1)");
    expectTrue("p:getDuration() == 4294967295");
    run("p:setDuration(2.9)");
    expectTrue("p:getDuration() == 2");
    run("seen = {} p.onProgressUpdate = function() seen[#seen + 1] = 'update' end "
        "p.onProgressFinish = function() seen[#seen + 1] = 'finish' end p:setDuration(0) p:start()");
    expectTrue("#seen == 2 and seen[1] == 'update' and seen[2] == 'finish'");
    run("p:setPercent(25)");
    expectTrue("p:getPercent() == 25");
}

TEST_F(GameWidgets, GraphIndexesByTheStrictUnsignedRule)
{
    run("g = UIGraph.create()");
    expectTrue("g:createGraph() == 1 and g:createGraph() == 2 and g:getGraphsCount() == 2");
    run("g:clear()");
    expectTrue("g:getGraphsCount() == 0");
    run("g:setId('stats')");
    size_t mark = logged().size();
    run("g:setLineWidth(0, 3)");
    EXPECT_NE(loggedSince(mark).find("[UIGraph::setLineWidth (stats)] Graph of index 0 out of bounds."), std::string::npos)
        << loggedSince(mark);
    for (const char* index : {"1.5", "-1", "2^53 + 2"}) {
        const std::string code = std::string("g:setGraphVisible(") + index + ", true)";
        EXPECT_NE(errorOf(code).find(CAST_ERROR), std::string::npos) << code << ": " << errorOf(code);
    }
    // 2^53 converts: the graph widget answers it as out of bounds.
    mark = logged().size();
    EXPECT_EQ(errorOf("g:setGraphVisible(2^53, true)"), "");
    EXPECT_NE(loggedSince(mark).find("Graph of index 9007199254740992 out of bounds"), std::string::npos)
        << loggedSince(mark);
    run("g:createGraph() g:addValue(1, 5) g:setTitle('fps') g:setCapacity(10)");
    expectTrue("g:getGraphsCount() == 1");
}

TEST_F(GameWidgets, TheWidgetManagerBuildsThemThroughCreate)
{
    g_ui.init();
    // A name with no loaded style builds a widget of that class.
    expectTrue("g_ui.createWidget('UIItem'):getClassName() == 'UIItem'");
    expectTrue("g_ui.createWidget('UISprite', g_ui.getRootWidget()):getParent() == g_ui.getRootWidget()");
    // A module's own create is the one used; one that yields nothing fails the build.
    run("made = 0 local base = UIGraph.create UIGraph.create = function() made = made + 1 return base() end");
    expectTrue("g_ui.createWidget('UIGraph'):getClassName() == 'UIGraph' and made == 1");
    const size_t mark = logged().size();
    run("UIEffect.create = function() return nil end");
    expectTrue("g_ui.createWidget('UIEffect') == nil");
    EXPECT_NE(loggedSince(mark).find("unable to create widget of type 'UIEffect'"), std::string::npos)
        << loggedSince(mark);
    g_ui.terminate();
}

TEST_F(GameWidgets, StyledWidgetsOfAQvuiAreBuiltByTheirClassCreate)
{
    g_ui.init();
    // A derived style keeps its base's class: its widgets come from UIItem.create too.
    run("made = {} local base = UIItem.create "
        "UIItem.create = function() local w = base() w:setVirtual(true) made[#made + 1] = w return w end");
    run("top = g_ui.loadUIFromString('ItemSlot < UIItem\\n  item-id: 3031\\n"
        "UIMinimap\\n  id: map\\n  ItemSlot\\n    id: slot\\n  UIGraph\\n    id: stats\\n', g_ui.getRootWidget())");
    expectTrue("top:getClassName() == 'UIMinimap' and top:getId() == 'map'");
    run("slot = top:getChildById('slot')");
    // The module's create made the slot, and the style was applied to that widget.
    expectTrue("#made == 1 and made[1] == slot and slot:getClassName() == 'UIItem' and slot:getStyleName() == 'ItemSlot'");
    expectTrue("slot:isVirtual() and slot:getItemId() == 3031");
    expectTrue("top:getChildById('stats'):getClassName() == 'UIGraph'");
    g_ui.terminate();
}
