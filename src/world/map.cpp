#include "world/map.h"

#include <vector>

#include "lua/luainterface.h"
#include "ui/uiwidget.h"
#include "world/gameconfig.h"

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
