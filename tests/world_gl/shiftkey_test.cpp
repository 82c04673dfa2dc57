// Shift pressed in the client's window, as X delivers it: the map's key
// listener hands the event to the logic thread, where the map view's hover
// selects all of the square under the mouse.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "assets/thingtypemanager.h"
#include "base/core/dispatcher.h"
#include "base/core/gameinfo.h"
#include "base/window/x11window.h"
#include "glsession.h"
#include "graphics/drawpoolmanager.h"
#include "lua/luainterface.h"
#include "mapview/mapview.h"
#include "support/headlesswindow.h"
#include "support/support.h"
#include "world/gameconfig.h"
#include "world/things/item.h"
#include "world/map/map.h"
#include "world/tiles/tile.h"

namespace {

// Notes whether the window's pump was running when the view heard the key.
class NotedView : public MapView
{
public:
    void onKeyEvent(const InputEvent& event) override
    {
        heardWhilePumping.push_back(pumping);
        MapView::onKeyEvent(event);
    }
    // What a drawn frame leaves behind: the camera's floor alone in view.
    void drawnAt(const Position& camera)
    {
        m_cachedFirstVisibleFloor = camera.z;
        m_floorMax = camera.z;
        m_lastCameraPosition = camera;
    }
    bool pumping = false;
    std::vector<bool> heardWhilePumping;
};

class ShiftKey : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GL_TEST_SETUP();
        const std::string dir = gltest::tempDir().string();
        standInGameInfo().reset();
        standInGameInfo().setClientVersion(1098);
        standInGameInfo().setProtocolVersion(1098);
        g_lua.init();
        g_lua.registerClass<Item>("Item");
        g_things.init();
        // 100 a ground, 101 an item looked through: only an any-thing selection picks it.
        dvtest::makeAssets({"things", dir + "/shiftthings.dat", "-"},
                           R"({"version": 1098, "header": [4660, 101, 0, 0, 0],
                               "records": [{"attrs": [["ground", 150]]}, {"attrs": [["ignoreLook"]]}]})");
        ASSERT_TRUE(g_things.loadDat("/shiftthings"));
        g_drawPool.init(32);
        ready = true;
    }
    void TearDown() override
    {
        if (!ready)
            return;
        g_dispatcher.poll();
        if (view)
            g_map.removeMapView(view);
        view.reset();
        g_map.cleanTile(at);
        g_map.setCentralPosition(Position());
        g_drawPool.terminate();
        g_dispatcher.poll();
        g_things.terminate();
        g_lua.terminate();
        standInGameInfo().reset();
        dvtest::run("xdotool keyup shift");
        window().hide();
    }
    static X11Window& window() { return static_cast<X11Window&>(g_window); }
    // The window's pump for a while, each pass noted on the view.
    void pump(int ms)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            view->pumping = true;
            g_window.poll();
            view->pumping = false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    bool ready = false;
    const Position at{100, 100, 7};
    // The view's mouse: a window of the test's own, so the hover is where the test says.
    dvtest::HeadlessWindow mouse;
    std::shared_ptr<NotedView> view;
};

} // namespace

TEST_F(ShiftKey, HeldInTheWindowTheHoverSelectsAnyThing)
{
    GL_TEST_SETUP();
    g_gameConfig.setSpriteSize(32);
    g_map.setCentralPosition(at);
    const auto ground = Item::create(100), veil = Item::create(101);
    g_map.addThing(ground, at);
    g_map.addThing(veil, at);
    const TilePtr tile = g_map.getTile(at);
    ASSERT_TRUE(tile);

    view = std::make_shared<NotedView>();
    view->setWindow(&mouse);
    view->setDrawHighlightTarget(true);
    view->setCameraPosition(at);
    view->drawnAt(at);
    mouse.setMouse(Point(7 * 32 + 1, 5 * 32 + 1));
    view->updateRect(Rect(0, 0, 480, 352));
    ASSERT_EQ(view->getHoverPosition(), at);
    g_map.addMapView(view);
    g_map.init();

    window().show();
    pump(300);
    const std::string id = std::to_string(window().getWindowId());
    dvtest::run("xdotool windowfocus --sync " + id);
    pump(100);
    view->updateCursor(at);
    ASSERT_EQ(view->getSelectedTile(), tile);
    EXPECT_NE(tile->getSelectedThing(), veil) << "a filtered selection passes over it";

    dvtest::run("xdotool keydown shift");
    pump(300);
    EXPECT_FALSE(view->isShiftPressed()) << "not on the window's thread";
    EXPECT_TRUE(view->heardWhilePumping.empty());
    g_dispatcher.poll();
    ASSERT_FALSE(view->heardWhilePumping.empty()) << "the key reached the logic thread";
    EXPECT_EQ(std::count(view->heardWhilePumping.begin(), view->heardWhilePumping.end(), true), 0);
    EXPECT_TRUE(view->isShiftPressed());
    EXPECT_EQ(view->getSelectedTile(), tile);
    EXPECT_EQ(tile->getSelectedThing(), veil) << "with Shift any thing";

    dvtest::run("xdotool keyup shift");
    pump(300);
    g_dispatcher.poll();
    EXPECT_FALSE(view->isShiftPressed());
    EXPECT_NE(tile->getSelectedThing(), veil);
}
