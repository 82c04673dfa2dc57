// The interface pool recorded on a pool worker while the logic thread
// records the map pool with the same item and creature: the widgets only
// read them (ThreadSanitizer watches), and what they want changed arrives
// through the dispatcher.
#include <gtest/gtest.h>

#include "base/core/threadpool.h"
#include "widgetkit.h"

using namespace widgetkit;

namespace {

class WidgetThreads : public Widgets
{
};

TEST_F(WidgetThreads, AWorkerDrawsTheWidgetsWhileTheMapDrawsTheirThings)
{
    constexpr int Rounds = 40;
    const ItemPtr item = Item::create(Big);
    auto creature = std::make_shared<Monster>();
    creature->setId(9);
    creature->setOutfit(look(1, 0, ThingCategoryCreature), false);
    creature->setHealthPercent(100);

    auto itemWidget = std::make_shared<UIItem>();
    itemWidget->setRect(Rect(0, 0, 64, 64));
    itemWidget->setItem(item);
    itemWidget->setColor(Color(255, 0, 0, 255));
    auto creatureWidget = std::make_shared<UICreature>();
    creatureWidget->setRect(Rect(64, 0, 64, 64));
    creatureWidget->setCreature(creature);
    creatureWidget->setImageColor(Color(0, 255, 0, 255));
    // The widget shows another look than the one the game just gave it.
    creature->setOutfit(look(2, 0, ThingCategoryCreature), false);
    // The textures are built here: a worker's request would only queue them.
    select(DrawPoolType::MAP);
    item->draw(Point(100, 100));
    creature->draw(Point(200, 200));
    DrawPoolManager::resetCurrentType();
    g_dispatcher.poll();
    takeAdded();

    auto interface = g_threadPool.submit([&] {
        DrawPoolManager::setCurrentType(DrawPoolType::FOREGROUND_UI);
        DrawPool& pool = *g_drawPool.get(DrawPoolType::FOREGROUND_UI);
        for (int i = 0; i < Rounds; ++i) {
            pool.resetState();
            itemWidget->draw(itemWidget->getRect(), DrawPoolType::FOREGROUND_UI);
            creatureWidget->draw(creatureWidget->getRect(), DrawPoolType::FOREGROUND_UI);
        }
        DrawPoolManager::resetCurrentType();
    });
    DrawPool& map = select(DrawPoolType::MAP);
    for (int i = 0; i < Rounds; ++i) {
        map.resetState();
        item->draw(Point(100, 100));
        creature->draw(Point(200, 200));
    }
    DrawPoolManager::resetCurrentType();
    interface.wait();

    int widgetDraws = 0, mapDraws = 0;
    for (const thingkit::Added& a : takeAdded()) {
        widgetDraws += a.pool == int(DrawPoolType::FOREGROUND_UI);
        mapDraws += a.pool == int(DrawPoolType::MAP);
    }
    EXPECT_GE(widgetDraws, 2 * Rounds);
    EXPECT_GE(mapDraws, 2 * Rounds);
    // Untouched until the logic thread runs what the draws handed it.
    EXPECT_EQ(item->getColor(), Color::white);
    EXPECT_FALSE(creature->isMarked());
    EXPECT_EQ(creature->getOutfit(), look(2, 0, ThingCategoryCreature));
    g_dispatcher.poll();
    EXPECT_EQ(item->getColor(), Color(255, 0, 0, 255));
    EXPECT_TRUE(creature->isMarked());
    EXPECT_EQ(creature->getOutfit(), look(1, 0, ThingCategoryCreature));
}

} // namespace
