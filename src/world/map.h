#pragma once
// g_map: the world map. So far the tile lookup (no tiles are stored yet, so
// every position answers the shared null tile) and the table of widgets that
// float over map objects. Logic thread only.
#include <unordered_map>

#include "base/core/position.h"
#include "ui/declarations.h"
#include "world/attachableobject.h"
#include "world/declarations.h"

class Map
{
public:
    // A reference to the slot; the shared null tile when there is none.
    const TilePtr& getTile(const Position& position) const;

    bool isWidgetAttached(const UIWidgetPtr& widget) const { return m_attachedWidgets.contains(widget); }
    // Keeps the first owner of a widget that is already attached.
    void addAttachedWidget(const UIWidgetPtr& widget, const AttachableObjectPtr& owner);
    // Destroys the widget unless it is already; false when it is not attached.
    bool removeAttachedWidget(const UIWidgetPtr& widget);
    const std::unordered_map<UIWidgetPtr, AttachableObjectPtr>& getAttachedWidgets() const { return m_attachedWidgets; }

private:
    std::unordered_map<UIWidgetPtr, AttachableObjectPtr> m_attachedWidgets;
};

extern Map g_map;
