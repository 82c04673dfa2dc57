#pragma once
// g_map: the world map. So far the tile lookup (no tiles are stored yet, so
// every position answers the shared null tile) and the table of widgets that
// float over map objects. Logic thread only.
#include <map>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/core/position.h"
#include "ui/declarations.h"
#include "world/attachableobject.h"
#include "world/awarerange.h"
#include "world/declarations.h"
#include "world/pathfinding.h"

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

    // The aware area, in its least form: the centre and range are stored as
    // given (nothing is dropped); the tests follow the full rule.
    void setCentralPosition(const Position& position) { m_centralPosition = position; }
    const Position& getCentralPosition() const { return m_centralPosition; }
    void setAwareRange(const AwareRange& range) { m_awareRange = range; }
    const AwareRange& getAwareRange() const { return m_awareRange; }
    // The map's own range also limits the floors; any other range does not.
    bool isAwareOfPosition(const Position& position, const AwareRange& range) const;
    bool isAwareOfPosition(const Position& position) const { return isAwareOfPosition(position, m_awareRange); }
    uint8_t getFirstAwareFloor() const;
    uint8_t getLastAwareFloor() const;

    // Path finding, on one floor over the eight neighbours of a square: the
    // tiles inside the aware area, the minimap outside it.
    using EveryPathOptions = std::map<std::string, std::string>;
    // (cost truncated, steps, last direction or -1, previous square or "").
    using EveryPathEntry = std::tuple<int, int, int, std::string>;
    using EveryPath = std::map<std::string, EveryPathEntry>;
    // A* from start to goal; flags are Plx::PathFindFlags bits, and the search
    // gives up past maxComplexity nodes.
    std::pair<std::vector<Plx::Direction>, Plx::PathFindResult> findPath(const Position& start, const Position& goal,
                                                                        int maxComplexity, int flags) const;
    // Snapshots the start floor and searches on a pool worker; the callback
    // gets the result from g_dispatcher on the logic thread.
    void findPathAsync(const Position& start, const Position& goal, PathFindCallback callback) const;
    // The worker's search: the snapshot, then the minimap; takes the
    // snapshot's nodes and frees them.
    PathFindResultPtr findPath(const Position& start, const Position& goal, const PathFindSnapshotPtr& snapshot,
                               bool goalOpen, double diagonalFactor) const;
    // Every square reachable within maxDistance steps, by "x,y,z".
    EveryPath findEveryPath(const Position& start, int maxDistance, const EveryPathOptions& options) const;

private:
    std::unordered_map<UIWidgetPtr, AttachableObjectPtr> m_attachedWidgets;
    Position m_centralPosition;
    AwareRange m_awareRange;
};

extern Map g_map;
