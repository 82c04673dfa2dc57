#include "world/map.h"

#include "ui/uiwidget.h"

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
