#pragma once
// g_map: the world map. So far the tile lookup (no tiles are stored yet, so
// every position answers the shared null tile), the table of widgets that
// float over map objects, the central position, the floors' missiles, the
// texts over the map, and what the game's reset and end touch. Logic thread
// only, except the text lists (below) and the description-ready flag.
#include <array>
#include <atomic>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include <absl/container/flat_hash_map.h>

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

    // Things. A missile joins the list of its floor and appears; it reaches
    // no tile and no view.
    void addThing(const ThingPtr& thing, const Position& position, int16_t stackPos = -1);
    // False for a thing the map does not hold.
    bool removeThing(const ThingPtr& thing);

    // The centre of the aware area, normally the player's position.
    void setCentralPosition(const Position& position) { m_centralPosition = position; }
    const Position& getCentralPosition() const { return m_centralPosition; }
    // The missiles in flight over a floor (none above the highest floor).
    const std::vector<MissilePtr>& getFloorMissiles(uint8_t z) const;

    // Texts over the map. The lists change only on g_mapTextDispatcher, where
    // they are drawn: adding posts there (nothing while texts are not drawn);
    // removing and cleaning are called there.
    // Merged into a listed text of the same speaker and mode at the position.
    void addStaticText(const StaticTextPtr& text, const Position& position);
    // Merged into a number at the position, or stacked above the one there.
    void addAnimatedText(const AnimatedTextPtr& text, const Position& position);
    // The first at the position, none without one.
    StaticTextPtr getStaticText(const Position& position) const;
    // Erased by identity; false when not listed.
    bool removeStaticText(const StaticTextPtr& text);
    bool removeAnimatedText(const AnimatedTextPtr& text);
    void cleanTexts();
    const std::vector<StaticTextPtr>& getStaticTexts() const { return m_staticTexts; }
    const std::vector<AnimatedTextPtr>& getAnimatedTexts() const { return m_animatedTexts; }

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
    absl::flat_hash_map<uint32_t, CreaturePtr> m_knownCreatures;

    void addMissile(const MissilePtr& missile, const Position& position);
    bool removeMissile(const MissilePtr& missile);
    void placeStaticText(const StaticTextPtr& text, const Position& position);
    void placeAnimatedText(const AnimatedTextPtr& text, const Position& position);

    std::unordered_map<UIWidgetPtr, AttachableObjectPtr> m_attachedWidgets;

    // Floors 0 to 15.
    static constexpr size_t FLOORS = 16;
    Position m_centralPosition;
    std::array<std::vector<MissilePtr>, FLOORS> m_floorMissiles;
    std::vector<StaticTextPtr> m_staticTexts;
    std::vector<AnimatedTextPtr> m_animatedTexts;
};

extern Map g_map;
