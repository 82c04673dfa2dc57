#pragma once
// g_map: the world map. So far the tile lookup (no tiles are stored yet, so
// every position answers the shared null tile), the table of widgets that
// float over map objects, and what the game's reset and end touch. Logic
// thread only, but for the description-ready flag.
#include <atomic>
#include <unordered_map>

#include "base/core/position.h"
#include "ui/declarations.h"
#include "world/attachableobject.h"
#include "world/awarerange.h"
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

    // What the game's reset and end need, in their least form so far.
    // The configured viewport half-sizes w, h as w, h, w + 1, h + 1.
    void resetAwareRange();
    void setAwareRange(const AwareRange& range) { m_awareRange = range; }
    const AwareRange& getAwareRange() const { return m_awareRange; }
    // Read by the drawing thread's first-frame reveal.
    void setDescriptionReady(bool ready) { m_descriptionReady.store(ready, std::memory_order_release); }
    bool isDescriptionReady() const { return m_descriptionReady.load(std::memory_order_acquire); }
    // Drops what a game run put on the map: the attached widgets, then a full
    // Lua collection.
    void cleanDynamicThings();

private:
    AwareRange m_awareRange{8, 6, 9, 7};
    std::atomic<bool> m_descriptionReady{false};
    std::unordered_map<UIWidgetPtr, AttachableObjectPtr> m_attachedWidgets;
};

extern Map g_map;
