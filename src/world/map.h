#pragma once
// g_map: the world map. So far the tile lookup (no tiles are stored yet, so
// every position answers the shared null tile) and the table of widgets that
// float over map objects. Logic thread only.
#include <cstdint>
#include <unordered_map>

#include <absl/container/flat_hash_map.h>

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

    // The known creatures, on the map or not, by id.
    // An entry with the same id is replaced.
    void addCreature(const CreaturePtr& creature);
    CreaturePtr getCreatureById(uint32_t id) const;
    // Id 0 and unknown ids do nothing.
    void removeCreatureById(uint32_t id);
    const absl::flat_hash_map<uint32_t, CreaturePtr>& getKnownCreatures() const { return m_knownCreatures; }
    // Repaints the creature information and foreground pools and asks the
    // map's view to update its visible tiles.
    void refreshViews();

private:
    absl::flat_hash_map<uint32_t, CreaturePtr> m_knownCreatures;

    std::unordered_map<UIWidgetPtr, AttachableObjectPtr> m_attachedWidgets;
};

extern Map g_map;
