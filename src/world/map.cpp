#include "world/map.h"

#include <algorithm>
#include <vector>

#include "lua/luainterface.h"
#include "ui/uiwidget.h"
#include "world/gameconfig.h"
#include "world/missile.h"

Map g_map;

const TilePtr& Map::getTile(const Position&) const
{
    static const TilePtr nullTile;
    return nullTile;
}

void Map::addAttachedWidget(const UIWidgetPtr& widget, const AttachableObjectPtr& owner)
{
    m_attachedWidgets.try_emplace(widget, owner);
}

bool Map::removeAttachedWidget(const UIWidgetPtr& widget)
{
    const auto it = m_attachedWidgets.find(widget);
    if (it == m_attachedWidgets.end())
        return false;
    // Out of the table first: destroying may come back here.
    const AttachableObjectPtr owner = std::move(it->second);
    m_attachedWidgets.erase(it);
    if (!widget->isDestroyed())
        widget->destroy();
    return true;
}

void Map::addThing(const ThingPtr& thing, const Position& position, int16_t)
{
    if (!thing)
        return;
    if (thing->isMissile())
        addMissile(std::static_pointer_cast<Missile>(thing), position);
}

bool Map::removeThing(const ThingPtr& thing)
{
    if (!thing)
        return false;
    if (thing->isMissile())
        return removeMissile(std::static_pointer_cast<Missile>(thing));
    return false;
}

void Map::addMissile(const MissilePtr& missile, const Position& position)
{
    // Only floors the map keeps.
    if (position.z >= FLOORS)
        return;
    m_floorMissiles[position.z].push_back(missile);
    missile->setPosition(position);
    missile->onAppear();
}

bool Map::removeMissile(const MissilePtr& missile)
{
    const uint8_t z = missile->getPosition().z;
    if (z >= FLOORS)
        return false;
    auto& missiles = m_floorMissiles[z];
    const auto it = std::find(missiles.begin(), missiles.end(), missile);
    if (it == missiles.end())
        return false;
    missiles.erase(it);
    return true;
}

const std::vector<MissilePtr>& Map::getFloorMissiles(uint8_t z) const
{
    static const std::vector<MissilePtr> none;
    return z < FLOORS ? m_floorMissiles[z] : none;
}

void Map::resetAwareRange()
{
    const Size& half = g_gameConfig.getMapViewPort();
    setAwareRange({uint8_t(half.width()), uint8_t(half.height()), uint8_t(half.width() + 1), uint8_t(half.height() + 1)});
}

void Map::cleanDynamicThings()
{
    // Collected first: destroying a widget comes back to the table.
    std::vector<UIWidgetPtr> widgets;
    widgets.reserve(m_attachedWidgets.size());
    for (const auto& [widget, owner] : m_attachedWidgets)
        widgets.push_back(widget);
    for (const UIWidgetPtr& widget : widgets)
        if (!widget->isDestroyed())
            widget->destroy();
    m_attachedWidgets.clear();
    if (g_lua.hasState())
        g_lua.collectGarbage();
}
