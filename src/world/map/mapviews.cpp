// The map's views: the list, what they hear of tile changes and repaints,
// and the widgets kept over map objects as a view draws.
#include <algorithm>
#include <cmath>

#include "graphics/drawpoolmanager.h"
#include "graphics/painter.h"
#include "ui/uiwidget.h"
#include "world/creatures/creature.h"
#include "world/gamefeatures.h"
#include "world/map/map.h"
#include "world/map/mapviewbase.h"
#include "world/minimap/minimap.h"
#include "world/tiles/tile.h"
#include "world/worldhost.h"

void Map::addMapView(const MapViewBasePtr& view)
{
    // There is no check for duplicates: a view added twice hears everything twice and takes two
    // removals to leave.
    m_mapViews.push_back(view);
}

void Map::removeMapView(const MapViewBasePtr& view)
{
    const auto it = std::find(m_mapViews.begin(), m_mapViews.end(), view);
    if (it != m_mapViews.end())
        m_mapViews.erase(it);
}

void Map::resetLastCamera()
{
    for (const MapViewBasePtr& view : m_mapViews)
        view->resetLastCamera();
}

void Map::setLight(const Light& light)
{
    // Stored before the loop, so a view that reads the map's light while updating finds the new
    // value.
    m_light = light;
    for (const MapViewBasePtr& view : m_mapViews)
        view->updateLight();
}

void Map::notifyTileUpdate(const Position& position, const ThingPtr& thing, uint8_t operation)
{
    if (!position.isValid())
        return;
    // The byte becomes a TileOperation as it stands: 0 added, 1 removed, 2 cleaned.
    for (const MapViewBasePtr& view : m_mapViews)
        view->onTileUpdate(position, thing, MapViewBase::TileOperation(operation));
    // The minimap reads the tile as it is now, so callers change the tile first and notify
    // afterwards. Creature steps and calls without a thing leave the minimap alone.
    if (thing && thing->isItem())
        g_minimap.updateTile(position, getTile(position));
}

void Map::notifyCameraMove(const Point& offset)
{
    for (const MapViewBasePtr& view : m_mapViews)
        view->onCameraMove(offset);
}

namespace {
// Set back so the pool commits on its next frame.
void repaintPool(DrawPoolType type)
{
    if (DrawPool* pool = g_drawPool.get(type))
        pool->repaint();
}
} // namespace

void Map::refreshViews()
{
    repaintPool(DrawPoolType::CREATURE_OVERLAY);
    repaintPool(DrawPoolType::FOREGROUND_MAP);
    for (const MapViewBasePtr& view : m_mapViews)
        view->requestVisibleTilesUpdate();
    // The client's view as well until its widget lists it here.
    const MapViewBasePtr shown = worldHost().getMapView();
    // A view found in the list was already asked by the loop above, so the search keeps it from
    // being asked twice.
    if (shown && std::find(m_mapViews.begin(), m_mapViews.end(), shown) == m_mapViews.end())
        shown->requestVisibleTilesUpdate();
}

namespace {
// Where the owner stands on the map; invalid when it is neither a tile nor a thing.
Position ownerPosition(AttachableObject& owner)
{
    // Each cast below relies on the type check just before it; an owner that passes neither gets
    // an invalid position, which makes updateAttachedWidgets skip its widget.
    if (owner.isTile())
        return static_cast<Tile&>(owner).getPosition();
    if (owner.isThing())
        return static_cast<Thing&>(owner).getPosition();
    return Position();
}

// The creature's own pixels within its square: the step, the outfit's
// displacement, the elevation and a jump.
Point creatureShift(const Creature& creature)
{
    const DrawPool* pool = g_drawPool.getCurrentPool();
    // Without a current pool the offsets stay unscaled.
    const float s = pool ? pool->getScale() : 1.0f;
    const bool undisplaced = hasWorldFeature(worldfeature::UndisplacedWalk);
    const int dx = undisplaced ? 0 : creature.getDisplacementX();
    const int dy = undisplaced ? 0 : creature.getDisplacementY();
    const int e = creature.getDrawElevation();
    const Point& walk = creature.getWalkOffset();
    const PointF& jump = creature.getJumpOffset();
    // The step part is cut toward zero, the jump part rounded on its own. At scale 2, with walk.x
    // 4, displacement 8, no elevation and no jump, x is (4 - 8 + 16) * 2 = 24.
    return Point(int((walk.x - dx + 16 - e) * s) - int(std::round(s * jump.x)),
                 int((walk.y - dy - 2 - e) * s) - int(std::round(s * jump.y)));
}
} // namespace

void Map::updateAttachedWidgets(const MapViewBasePtr& view)
{
    if (!view)
        return;
    const MapViewPlacement& at = view->getPlacement();
    const Point& move = view->getMoveOffset();
    const int tileSize = view->getTileSize();
    const float hud = worldHost().getHUDScale();
    bool moved = false;
    for (const auto& [widget, owner] : m_attachedWidgets) {
        // A hidden widget keeps its old place and is moved by the first pass after it is shown
        // again.
        if (widget->isDestroyed() || widget->isHidden() || !owner)
            continue;
        const Position pos = ownerPosition(*owner);
        if (!pos.isValid())
            continue;
        // Each floor below the camera shifts the square one right and one down, each floor above
        // one left and one up. With the camera at (100, 100, 7), an owner at (102, 101, 6), a zero
        // draw offset and 32-pixel tiles, dz is -1 and p is (32, 0) before the move offset.
        const int dz = int(pos.z) - int(at.camera.z);
        Point p((at.drawOffset.x - at.camera.x + dz + pos.x) * tileSize - move.x,
                (at.drawOffset.y - at.camera.y + dz + pos.y) * tileSize - move.y);
        if (owner->isThing() && static_cast<Thing&>(*owner).isCreature())
            p += creatureShift(static_cast<Creature&>(*owner));
        // Stretching turns frame buffer pixels into screen pixels, so the rectangle's origin and
        // the margins, already in screen pixels, are added after it.
        int x = int(p.x * at.horizontalStretchFactor) + at.rect.x() + widget->getMarginLeft() - widget->getMarginRight();
        int y = int(p.y * at.verticalStretchFactor) + at.rect.y() + widget->getMarginTop() - widget->getMarginBottom();
        if (hud != 1.0f) {
            // This comes to x / hud: at a scale of 2, x 300 becomes 300 - 150 = 150.
            x = int(x - x * (1 - 1 / hud));
            y = int(y - y * (1 - 1 / hud));
        }
        // Widgets already in place are passed over, so a still view causes no repaint.
        if (widget->getPosition() == Point(x, y))
            continue;
        widget->disableUpdateTemporarily();
        // The size is kept; just the top left corner moves.
        widget->setRect(Rect(Point(x, y), widget->getRect().size()));
        moved = true;
    }
    // One repaint after the loop serves all the widgets moved in this pass.
    if (moved)
        repaintPool(DrawPoolType::FOREGROUND_UI);
}

void Map::beginGhostMode(float opacity)
{
    // The opacity stays on the painter for whatever is drawn next, so each begin needs its
    // endGhostMode.
    if (g_painter)
        g_painter->setOpacity(opacity);
}

void Map::endGhostMode()
{
    // Goes back to full opacity, not to the value set before beginGhostMode, so the pairs do not
    // nest.
    if (g_painter)
        g_painter->setOpacity(1.0f);
}
