// The window's key listener that Map::init registers: another thread calls
// it as the window's pump does while the logic thread changes the map; the
// views hear of each event on the logic thread, in list order, as the
// hover's reads of tiles and the selection need.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "base/core/dispatcher.h"
#include "base/window/platformwindow.h"
#include "thingkit.h"
#include "world/things/item.h"
#include "world/map/map.h"
#include "world/map/mapviewbase.h"
#include "world/tiles/tile.h"

namespace {

// The listeners as the window holds them; nothing of a window is made.
struct WindowPump : PlatformWindow
{
    static std::vector<OnInputEventCallback>& listeners() { return g_window.*(&WindowPump::m_keyEventListeners); }
};

// What a map view's hover does with the shift key: it selects the square
// under the mouse, all of it with shift held.
class HoverView : public MapViewBase
{
public:
    HoverView(std::string name, std::vector<std::string>& order, std::mutex& mutex)
        : m_name(std::move(name)), m_order(order), m_mutex(mutex)
    {
    }
    void onKeyEvent(const InputEvent& event) override
    {
        const bool shift = (event.keyboardModifiers & Fw::KeyboardShiftModifier) != 0;
        if (const TilePtr tile = g_map.getTile(hover)) {
            tile->unselect();
            tile->select(shift ? TileSelectAny : TileSelectFiltered);
            lastMode = tile->getThings().empty() ? -1 : (shift ? 2 : 1);
        }
        const std::lock_guard lock(m_mutex);
        threads.push_back(std::this_thread::get_id());
        m_order.push_back(m_name);
    }

    Position hover{100, 100, 7};
    int lastMode = 0;
    std::vector<std::thread::id> threads;

private:
    std::string m_name;
    std::vector<std::string>& m_order;
    std::mutex& m_mutex;
};

class KeyListener : public thingkit::World
{
protected:
    void SetUp() override
    {
        World::SetUp();
        first = std::make_shared<HoverView>("a", order, mutex);
        second = std::make_shared<HoverView>("b", order, mutex);
        g_map.addMapView(first);
        g_map.addMapView(second);
        // Only the listener this init adds: others may be there from before.
        const size_t before = WindowPump::listeners().size();
        g_map.init();
        ASSERT_EQ(WindowPump::listeners().size(), before + 1);
        listener = WindowPump::listeners().back();
        g_map.setCentralPosition(first->hover);
    }
    void TearDown() override
    {
        g_dispatcher.poll();
        g_map.removeMapView(first);
        g_map.removeMapView(second);
        g_map.cleanTile(first->hover);
        g_map.setCentralPosition(Position());
        World::TearDown();
    }
    static InputEvent key(bool shift)
    {
        InputEvent event;
        event.type = shift ? Fw::KeyDownInputEvent : Fw::KeyUpInputEvent;
        event.keyCode = Fw::KeyShift;
        event.keyboardModifiers = shift ? Fw::KeyboardShiftModifier : 0;
        return event;
    }

    std::mutex mutex;
    std::vector<std::string> order;
    std::shared_ptr<HoverView> first, second;
    PlatformWindow::OnInputEventCallback listener;
};

} // namespace

TEST_F(KeyListener, TheViewsHearOfTheKeyOnTheLogicThreadInListOrder)
{
    g_map.addThing(Item::create(100), first->hover);
    std::thread pump([&] { listener(key(true)); });
    pump.join();
    EXPECT_TRUE(order.empty()) << "nothing on the window's thread";
    g_dispatcher.poll();
    EXPECT_EQ(order, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(first->lastMode, 2);
    EXPECT_EQ(g_map.getTile(first->hover)->getThings().size(), 1u);
    for (const auto& view : {first, second})
        for (const std::thread::id id : view->threads)
            EXPECT_EQ(id, std::this_thread::get_id());
}

TEST_F(KeyListener, APumpingThreadWhileTheLogicThreadChangesTheMap)
{
    constexpr int Events = 400;
    std::atomic<int> sent{0};
    std::thread pump([&] {
        for (int i = 0; i < Events; ++i) {
            listener(key(i % 2 == 0));
            sent.fetch_add(1);
            std::this_thread::yield();
        }
    });
    // The logic thread: the square under the hover comes and goes.
    for (int round = 0; sent.load() < Events || round < 50; ++round) {
        if (round % 2 == 0)
            g_map.addThing(Item::create(100), first->hover);
        else
            g_map.cleanTile(first->hover);
        g_dispatcher.poll();
    }
    pump.join();
    g_dispatcher.poll();
    const std::lock_guard lock(mutex);
    ASSERT_EQ(first->threads.size(), size_t(Events));
    ASSERT_EQ(second->threads.size(), size_t(Events));
    for (const auto& view : {first, second})
        for (const std::thread::id id : view->threads)
            ASSERT_EQ(id, std::this_thread::get_id());
    // Each event reached both views, the first one first.
    for (size_t i = 0; i + 1 < order.size(); i += 2)
        ASSERT_EQ(order[i] + order[i + 1], "ab") << i;
}
