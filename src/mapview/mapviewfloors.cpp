// Which floors the view shows, their fades, and the cache of the tiles to draw.
#include <algorithm>
#include <cmath>

#include "base/core/threadpool.h"
#include "mapview/mapview.h"
#include "world/gameconfig.h"
#include "world/map/map.h"
#include "world/things/thing.h"
#include "world/tiles/tile.h"

namespace {

// A square without a tile counts as closed to looking, so calcFirstVisibleFloor does not probe
// such a neighbour.
bool lookPossible(const Position& position)
{
    const TilePtr& tile = g_map.getTile(position);
    return tile && tile->isLookPossible();
}

// Whether a roof over the neighbour p hides the floors above; z rises to
// just under it.
bool probeRoof(const Position& p, bool isLookPossible, int& z)
{
    // Two squares climb together, one floor at a time: the one straight above p, and the one that
    // perspective draws over p on the screen. A roof at either of them counts.
    Position upper = p;
    Position diagonal = p;
    if (!diagonal.perspectiveUp())
        return false;
    for (;;) {
        // Stops once the climb passes the floor an earlier probe settled on, so z never moves back
        // up. If a first probe found a roof on floor 5 and set z to 6, a roof on floor 4 over
        // another neighbour changes nothing.
        if (!upper.floorUp() || upper.z < z)
            return false;
        if (const TilePtr& tile = g_map.getTile(upper); tile && tile->limitsFloorsView(!isLookPossible)) {
            z = upper.z + 1;
            return true;
        }
        if (const TilePtr& tile = g_map.getTile(diagonal); tile && tile->limitsFloorsView(isLookPossible)) {
            z = diagonal.z + 1;
            return true;
        }
        if (!diagonal.perspectiveUp())
            return false;
    }
    return false;
}

} // namespace

uint8_t MapView::calcFirstVisibleFloor(bool checkLimits) const
{
    const int maxZ = g_gameConfig.getMapMaxZ();
    // A lock overrides both the camera and the roofs, limited to the deepest floor of the map.
    if (m_lockedFirstVisibleFloor != 255)
        return uint8_t(std::min<int>(m_lockedFirstVisibleFloor, maxZ));

    const Position& camera = m_placement.camera;
    if (!camera.isValid())
        return uint8_t(std::min<int>(g_gameConfig.getMapSeaFloor(), maxZ));

    int z = 0;
    // Below the sea floor the view reaches a limited number of floors up and does not cross into
    // the surface. With an underground floor of 8 and a range of 2, a camera on 9 starts from
    // max(7, 8) = 8 and one on 12 from 10.
    if (camera.z > g_gameConfig.getMapSeaFloor())
        z = std::max<int>(camera.z - g_gameConfig.getMapAwareUndergroundFloorRange(),
                          g_gameConfig.getMapUndergroundFloor());

    if (checkLimits) {
        // Both loops stop once z reaches the camera's floor, which is as far as a roof can hide.
        for (int dx = -1; dx <= 1 && z < camera.z; ++dx) {
            for (int dy = -1; dy <= 1 && z < camera.z; ++dy) {
                const Position p = camera.translated(dx, dy);
                const bool own = dx == 0 && dy == 0;
                const bool orthogonal = dx == 0 || dy == 0;
                const bool isLookPossible = lookPossible(p);
                // The camera's own square is probed in any case, its four side neighbours only
                // where one can look through, and the corner neighbours not at all.
                if (own || (orthogonal && isLookPossible))
                    probeRoof(p, isLookPossible, z);
            }
        }
    }
    return uint8_t(std::min(z, maxZ));
}

uint8_t MapView::calcLastVisibleFloor() const
{
    const Position& camera = m_placement.camera;
    int z = g_gameConfig.getMapSeaFloor();
    if (camera.isValid() && camera.z > g_gameConfig.getMapSeaFloor())
        z = camera.z + g_gameConfig.getMapAwareUndergroundFloorRange();
    // A lock deeper than the usual last floor extends the range, so the locked floor is still
    // collected.
    if (m_lockedFirstVisibleFloor != 255)
        z = std::max<int>(z, m_lockedFirstVisibleFloor);
    return uint8_t(std::min<int>(z, g_gameConfig.getMapMaxZ()));
}

float MapView::getFadeLevel(uint8_t z) const
{
    if (m_floorViewMode != Plx::FADE || m_floorFading == 0)
        return 1.0f;
    const Stopwatch* timer = getFloorFadeTimer(z);
    if (!timer)
        return 1.0f;
    // With a fade of 500 ms and 125 ms elapsed, a floor that is appearing has level 0.25, while
    // one above the first visible floor is disappearing and has 0.75. After 500 ms these are 1 and
    // 0.
    float x = std::clamp(float(timer->elapsed()) / float(m_floorFading), 0.0f, 1.0f);
    if (z < m_cachedFirstVisibleFloor)
        x = 1.0f - x;
    return x;
}

void MapView::setFloorViewMode(Plx::FloorViewMode mode)
{
    m_floorViewMode = mode;
    resetLastCamera();
    requestVisibleTilesUpdate();
}

void MapView::lockFirstVisibleFloor(uint8_t floor)
{
    // The request is kept apart from the lock in force because updateVisibleTiles rewrites the
    // latter from the view mode on each rebuild. Setting both makes the lock count for
    // calcFirstVisibleFloor before that rebuild.
    m_explicitLockedFloor = floor;
    m_lockedFirstVisibleFloor = floor;
    // The floors are worked out again only for a new camera.
    resetLastCamera();
    requestVisibleTilesUpdate();
}

void MapView::unlockFirstVisibleFloor()
{
    m_explicitLockedFloor = 255;
    m_lockedFirstVisibleFloor = 255;
    resetLastCamera();
    requestVisibleTilesUpdate();
}

void MapView::onTileUpdate(const Position& position, const ThingPtr& thing, TileOperation operation)
{
    // Taking away an opaque thing may uncover tiles below. The flag is handed to
    // isCompletelyCovered by the next rebuild, which then clears it.
    if (operation == TileRemoved && thing && thing->isFullyOpaque())
        m_resetCoveredCache = true;
    else if (operation == TileCleaned) {
        // The cleaned tile must not stay selected; the rebuild selects again from the hover
        // position.
        if (m_selectedTile && m_selectedTile->getPosition() == position)
            m_selectedTile.reset();
        requestVisibleTilesUpdate();
    }
}

void MapView::preLoad()
{
    if (m_mustUpdateVisibleTilesCache)
        updateVisibleTiles();

    // When the first visible floor has finished fading in, one more rebuild is asked for, because
    // a large view can leave out covered tiles only from then on. m_fadeFinished keeps this from
    // repeating each frame until updateFadeTimers starts another fade in.
    if (m_floorViewMode == Plx::FADE && m_floorFading != 0 && !m_fadeFinished &&
        getFadeLevel(m_cachedFirstVisibleFloor) == 1.0f) {
        requestVisibleTilesUpdate();
        m_fadeFinished = true;
    }
}

void MapView::updateVisibleTiles()
{
    // Without a valid camera the request stays pending, and a later preLoad tries again.
    const Position camera = m_placement.camera;
    if (!camera.isValid())
        return;

    const int maxZ = g_gameConfig.getMapMaxZ();
    // Only the floors of the last range can hold tiles, so the others need no clearing. Their
    // storage is kept for the next collection.
    for (int z = m_floorMin; z <= m_floorMax && z < int(m_floors.size()); ++z) {
        m_floors[z].lightTiles.clear();
        m_floors[z].tiles.clear();
    }
    // Makes the range empty. With a maximum of 7 and a minimum of 8, any floor found is either
    // below the minimum or above the maximum, so collectRange's two tests widen it correctly.
    m_floorMin = uint8_t(m_floorMax + 1);

    // An explicit lock holds until it is lifted; otherwise the mode decides.
    if (m_explicitLockedFloor != 255)
        m_lockedFirstVisibleFloor = m_explicitLockedFloor;
    else
        m_lockedFirstVisibleFloor = m_floorViewMode == Plx::LOCKED ? camera.z : 255;

    // Saved before it is overwritten: updateFadeTimers compares the old and the new first floor to
    // see which floors appear or disappear.
    const uint8_t previousFirst = m_cachedFirstVisibleFloor;
    if (camera != m_lastCameraPosition) {
        if (camera.z != m_lastCameraPosition.z)
            updateLight();
        const uint8_t first = calcFirstVisibleFloor(m_floorViewMode != Plx::ALWAYS);
        m_cachedFirstVisibleFloor = first;
        // Never above the first floor, so the collection covers at least one floor when it starts
        // there.
        m_cachedLastVisibleFloor = std::max(first, calcLastVisibleFloor());
        m_floorMin = m_floorMax = uint8_t(camera.z);
    }

    // These two modes still draw floors that a roof hides, see-through or fading out, so
    // collection starts as if there were no roof. With the camera on 7 under a roof on 5, the
    // first visible floor is 6 but floors 0 to 5 are collected too.
    uint8_t firstToCollect = m_cachedFirstVisibleFloor;
    if (m_floorViewMode == Plx::ALWAYS_WITH_TRANSPARENCY || (m_floorViewMode == Plx::FADE && m_floorFading != 0))
        firstToCollect = calcFirstVisibleFloor(false);
    firstToCollect = uint8_t(std::min<int>(firstToCollect, maxZ));
    updateFadeTimers(camera, previousFirst, firstToCollect);

    // Set only now, since updateFadeTimers measures the camera's move from the old value.
    m_lastCameraPosition = camera;
    // The selection is dropped before the tiles are collected and made again from the hover
    // position at the end.
    unselectTile();

    // While the first floor is still partly transparent, the tiles under it show through and must
    // not be left out as covered.
    const bool checkCovered = m_largeView && getFadeLevel(m_cachedFirstVisibleFloor) == 1.0f;
    const int diagonals = m_drawDimension.width() + m_drawDimension.height() - 1;
    if (m_largeView)
        updateVisibleTilesParallel(firstToCollect, checkCovered);
    else {
        FloorRange range{m_floorMin, m_floorMax};
        collectRange(0, diagonals, firstToCollect, checkCovered, m_floors, range);
        m_floorMin = range.min;
        m_floorMax = range.max;
    }
    // Neighbours of large things lie on earlier diagonals: marking them in
    // cache order after the collection (and after the join) gives the same
    // result as marking each tile as it is added.
    for (int z = m_cachedLastVisibleFloor; z >= firstToCollect; --z)
        for (const TilePtr& tile : m_floors[z].tiles)
            tile->updateLargeThingNeighbours();

    // Both flags are cleared after the collection because collectRange, on the workers too, reads
    // m_resetCoveredCache.
    m_mustUpdateVisibleTilesCache = false;
    m_resetCoveredCache = false;
    selectTile(m_hoverPosition);
}

void MapView::updateFadeTimers(const Position& camera, uint8_t previousFirst, uint8_t firstToCollect)
{
    const Position& last = m_lastCameraPosition;
    // Keeps the loop within the timer array, whatever the last visible floor.
    const int last_z = std::min<int>(m_cachedLastVisibleFloor, int(m_floorFadeTimers.size()) - 1);
    const double dx = double(camera.x) - last.x, dy = double(camera.y) - last.y;
    // A new view, another floor or a jump of 3 squares or more shows its floors at once: the
    // timers start with the full fade time already elapsed. A move by (2, 2) is about 2.83 squares
    // and still fades.
    if (!last.isValid() || last.z != camera.z || std::sqrt(dx * dx + dy * dy) >= 3.0) {
        m_fadeType = 0;
        for (int z = firstToCollect; z <= last_z; ++z)
            m_floorFadeTimers[z].restart(m_floorFading);
        return;
    }
    const uint8_t next = m_cachedFirstVisibleFloor;
    if (previousFirst == next)
        return;
    // A first floor further down means that upper floors are fading out, one further up that they
    // are fading in.
    if (previousFirst < next)
        m_fadeType = 2;
    else {
        m_fadeType = 1;
        m_fadeFinished = false;
    }
    // The floors whose visibility changed: going from first floor 3 to 6 covers 3, 4 and 5, and so
    // does going back.
    const int from = std::min(previousFirst, next), to = std::max(previousFirst, next);
    for (int z = from; z < to && z < int(m_floorFadeTimers.size()); ++z) {
        Stopwatch& timer = m_floorFadeTimers[z];
        // Turns a running fade around without a jump. In a fade of 500 ms, a floor 200 ms into
        // appearing has level 0.4; restarted at 300 ms elapsed and now disappearing, it has 1 -
        // 0.6 = 0.4 again. A fade that had ended starts from 0.
        timer.restart(std::max<int64_t>(0, int64_t(m_floorFading) - timer.elapsed()));
    }
}

void MapView::collectRange(int firstDiagonal, int endDiagonal, uint8_t firstFloor, bool checkCovered,
                           std::vector<FloorCache>& target, FloorRange& range) const
{
    const Position& camera = m_placement.camera;
    const int width = m_drawDimension.width(), height = m_drawDimension.height();
    const bool lights = isDrawingLights();
    const bool transparency = m_floorViewMode == Plx::ALWAYS_WITH_TRANSPARENCY;
    // Writes go to target and range alone, not to the view, which lets several chunks run at once.
    for (int z = m_cachedLastVisibleFloor; z >= firstFloor; --z) {
        FloorCache& floor = target[z];
        for (int j = firstDiagonal; j < endDiagonal; ++j) {
            // Each diagonal runs from its lower left end to the upper right: diagonal 1 gives (0,
            // 1), then (1, 0). A square thus comes after its west and north neighbours, so its
            // picture is recorded over theirs.
            for (int ix = j < height ? 0 : j - height, iy = j - ix; iy >= 0 && ix < width; ++ix, --iy) {
                Position position(camera.x + ix - m_virtualCenterOffset.x, camera.y + iy - m_virtualCenterOffset.y,
                                  camera.z);
                // Finds the square on floor z that is drawn at this cell; the step is negative for
                // floors below the camera. Where no such square exists the cell is skipped.
                if (!position.perspectiveUp(int8_t(camera.z - z)))
                    continue;
                const TilePtr& tile = g_map.getTile(position);
                if (!tile || tile->hasNothingToDraw())
                    continue;

                bool add = true;
                // A covered tile is normally left out, but the see-through floors above the camera
                // keep theirs unless isCovered also holds.
                if (checkCovered && tile->isCompletelyCovered(m_cachedFirstVisibleFloor, m_resetCoveredCache))
                    add = transparency && z < camera.z && !tile->isCovered(int8_t(m_cachedFirstVisibleFloor));
                if (add)
                    floor.tiles.push_back(tile);
                // Independent of add: a tile that is not drawn can still bound or give light.
                if (lights && (tile->isFullyOpaque() || tile->hasFlag(TileHasLight) || tile->isFullGround()))
                    floor.lightTiles.push_back(tile);

                if (add || !floor.lightTiles.empty()) {
                    if (z < range.min)
                        range.min = uint8_t(z);
                    else if (z > range.max)
                        range.max = uint8_t(z);
                }
            }
        }
    }
}

void MapView::updateVisibleTilesParallel(uint8_t firstFloor, bool checkCovered)
{
    if (m_updateWorkers == 0)
        m_updateWorkers = std::max<size_t>(1, g_threadPool.size());
    const int n = int(m_updateWorkers);
    // Sized before any task starts, since growing the outer vector later would invalidate the
    // references the tasks hold.
    if (m_threadFloors.size() < size_t(n))
        m_threadFloors.resize(size_t(n));

    const int diagonals = m_drawDimension.width() + m_drawDimension.height() - 1;
    // Rounds up so that no diagonal is left over: 31 diagonals on 4 workers give chunks of 8, the
    // last one holding 7.
    const int chunk = (n - 1 + diagonals) / n;
    // One range for each task, so the workers share no counter and need no lock.
    std::vector<FloorRange> ranges(size_t(n), FloorRange{m_floorMin, m_floorMax});
    std::vector<ThreadPool::Future<void>> futures;
    futures.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        std::vector<FloorCache>& target = m_threadFloors[size_t(i)];
        target.assign(m_floors.size(), FloorCache());
        // The diagonal just past the last still starts inside the row below
        // the view (at its last column): the last chunk stops short of it.
        const int first = std::min(i * chunk, diagonals), end = std::min((i + 1) * chunk, diagonals);
        futures.push_back(g_threadPool.submit([this, i, first, end, firstFloor, checkCovered, &target, &ranges] {
            collectRange(first, end, firstFloor, checkCovered, target, ranges[size_t(i)]);
        }));
    }
    // The tasks refer to locals of this method and to m_threadFloors, so all of them must have
    // ended before the merge reads their results.
    for (auto& future : futures)
        future.get();

    for (const FloorRange& range : ranges) {
        m_floorMin = std::min(m_floorMin, range.min);
        m_floorMax = std::max(m_floorMax, range.max);
    }
    for (size_t z = 0; z < m_floors.size(); ++z) {
        FloorCache& floor = m_floors[z];
        floor.lightTiles.clear();
        floor.tiles.clear();
        // Joining the parts in worker order restores the order of the diagonals, so the cache, and
        // with it the drawing order, is the same as from a single collectRange.
        for (int i = 0; i < n; ++i) {
            FloorCache& part = m_threadFloors[size_t(i)][z];
            floor.lightTiles.insert(floor.lightTiles.end(), part.lightTiles.begin(), part.lightTiles.end());
            floor.tiles.insert(floor.tiles.end(), part.tiles.begin(), part.tiles.end());
        }
    }
}
