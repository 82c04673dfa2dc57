// What lies under a map position: the tile a click means, the creatures in
// view, and the hover highlight and cursor.
#include <cstdlib>
#include <string>

#include "base/core/gameinfo.h"
#include "base/window/inputevent.h"
#include "base/window/platformwindow.h"
#include "graphics/mouse.h"
#include "mapview/mapview.h"
#include "world/creatures/creature.h"
#include "world/gameconfig.h"
#include "world/map/map.h"
#include "world/things/thing.h"
#include "world/tiles/tile.h"

namespace {

// Corpses open straight into the quick-loot container.
constexpr uint8_t QuickLootCorpses = 83;

} // namespace

// Follows the tiles that share one spot on the screen, from the first visible floor down to
// m_floorMax, and returns the first that can take the click, or null when none does.
TilePtr MapView::getTopTile(Position position) const
{
    if (!position.isValid())
        return nullptr;

    // Near the camera and on its floor the tile is taken as it stands, even when that gives null:
    // the floors above are not searched.
    if (m_floorViewMode == Plx::ALWAYS_WITH_TRANSPARENCY && position.z == m_lastCameraPosition.z) {
        const int range = g_gameConfig.getMapTransparentFloorViewRange();
        if (std::abs(position.x - m_lastCameraPosition.x) <= range &&
            std::abs(position.y - m_lastCameraPosition.y) <= range)
            return g_map.getTile(position);
    }

    // Shifts the position up to the first visible floor; the loop then steps it down once a turn,
    // so position.z and z run together. From floor 7 with floor 5 first visible it rises by 2 and
    // starts at 5.
    position.perspectiveUp(int8_t(int(position.z) - int(m_cachedFirstVisibleFloor)));
    for (int z = m_cachedFirstVisibleFloor; z <= m_floorMax; ++z) {
        const TilePtr& tile = g_map.getTile(position);
        // On the camera's own floor an existing tile is enough; on other floors it must also be
        // clickable, or the search goes on below it.
        if (tile && (position.z == m_lastCameraPosition.z || tile->isClickable()))
            return tile;
        position.perspectiveDown(1);
    }
    return nullptr;
}

std::vector<CreaturePtr> MapView::getSpectators(bool multiFloor) const
{
    const AwareRange& range = m_placement.awareRange;
    return g_map.getSpectatorsInRangeEx(getCameraPosition(), multiFloor, range.left, range.right, range.top,
                                        range.bottom);
}

std::vector<CreaturePtr> MapView::getSightSpectators(bool multiFloor) const
{
    // Trims the aware range by one on the left and top and by two on the right and bottom: 8, 9, 6
    // and 7 for left, right, top and bottom become 7, 7, 5 and 5.
    const AwareRange& range = m_placement.awareRange;
    return g_map.getSpectatorsInRangeEx(getCameraPosition(), multiFloor, range.left - 1, range.right - 2,
                                        range.top - 1, range.bottom - 2);
}

void MapView::updateCursor(const Position& position)
{
    // selectTile overwrites m_selectedTile without releasing it, so the old tile must lose its
    // highlight first.
    unselectTile();
    selectTile(position);

    // The highlight above follows the mouse even while another cursor is in force; only the choice
    // of cursor is left out.
    if (g_mouse.isCursorChanged())
        return;

    // Returns false for a name without a cursor, so the checks below fall through to the next
    // candidate instead of stopping.
    const auto show = [this](const char* name) {
        const int id = g_mouse.getCursorId(name);
        if (id == -1)
            return false;
        window().setMouseCursor(id);
        return true;
    };

    if (m_cursorAnimations) {
        if (const TilePtr tile = getTopTile(position)) {
            if (const CreaturePtr creature = tile->getTopCreature(false)) {
                if (creature->isMonster() && show("attack"))
                    return;
                if (creature->isNpc() && show("talk"))
                    return;
            }
            const ThingPtr useThing = tile->getTopUseThing();
            if (useThing && (useThing->isContainer() || useThing->isLyingCorpse())) {
                // A container that is not a lying corpse keeps the container cursor even with the
                // feature on.
                const bool quickLoot = useThing->isLyingCorpse() && gameInfo().getFeature(QuickLootCorpses);
                if (show(quickLoot ? "quicklootcursor" : "containercursor"))
                    return;
            }
            if (useThing && useThing->isUsable() && show("pointinghand"))
                return;
            if (tile->isWalkable(false) && show("walk"))
                return;
        }
    }

    if (!show("default"))
        window().restoreMouseCursor();
}

void MapView::selectTile(const Position& position)
{
    if (!m_drawHighlightTarget)
        return;
    // With shift held the search through the floors decides; without it only the tile at the exact
    // position counts.
    m_selectedTile = m_shiftPressed ? getTopTile(position) : g_map.getTile(position);
    if (m_selectedTile)
        m_selectedTile->select(m_shiftPressed ? TileSelectAny : TileSelectFiltered);
}

void MapView::unselectTile()
{
    if (m_selectedTile)
        m_selectedTile->unselect();
    m_selectedTile.reset();
}

void MapView::onKeyEvent(const InputEvent& event)
{
    const bool shift = (event.keyboardModifiers & Fw::KeyboardShiftModifier) != 0;
    if (shift == m_shiftPressed)
        return;
    // Must be set before updateCursor, since selectTile reads it to pick the tile; the last hover
    // position serves because the mouse has not moved.
    m_shiftPressed = shift;
    updateCursor(m_hoverPosition);
}
