// Drawing a tile for the map view: the order of its things, the points and
// elevations they are drawn at, the walkers crossing it, the lights, the
// edge filter of the view and the draw-order probe of the watched item.
#include <algorithm>

#include "assets/drawprobe.h"
#include "graphics/drawpoolmanager.h"
#include "world/creatures/creature.h"
#include "world/gameconfig.h"
#include "world/creatures/localplayer.h"
#include "world/map/mapviewbase.h"
#include "world/tiles/tile.h"
#include "world/worldhost.h"

namespace {
// The item whose drawing the draw-order probe follows.
constexpr uint16_t ProbedItemId = 2187;

enum DrawOrder : uint8_t { OrderGround = 0, OrderBorder = 1, OrderThings = 2, OrderEffects = 3 };

bool lightsOnly(uint32_t flags) { return flags == TileDrawLights; }

Point scaled(int x, int y, float scale) { return {int(float(x) * scale), int(float(y) * scale)}; }

// Diagonal steps cross a square they neither leave nor enter.
bool crossesDiagonally(const CreaturePtr& creature)
{
    const Plx::Direction direction = creature->getDirection();
    return direction == Plx::NorthEast || direction == Plx::SouthWest;
}

void drawInformation(const CreaturePtr& creature, const Point& dest, uint32_t flags)
{
    if (const MapViewBasePtr view = worldHost().getMapView())
        creature->drawInformation(view->getPlacement(), dest, flags);
}
} // namespace

// Several loops share the work in a fixed sequence: ground and borders, diagonal walkers, bottom
// items, common items, creatures, then effects and top items. The elevation gathered so far passes
// from loop to loop, so moving one changes how high the later things stand.
void Tile::draw(const Point& dest, uint32_t flags, LightView* lightView)
{
    // Kept because a neighbouring tile with a lying corpse draws this tile's creatures and top
    // things itself, at this point. It is stored before the early return for a fill, so it is up
    // to date in that case too.
    m_lastDrawPoint = dest;
    const bool probed = DrawPoolManager::getCurrentType() == DrawPoolType::MAP &&
                        std::any_of(m_things.begin(), m_things.end(),
                                    [](const ThingPtr& t) { return t->getId() == ProbedItemId; });

    if (m_fill.aF() > 0.0f) {
        const int size = g_gameConfig.getSpriteSize();
        g_drawPool.addFilledRect(Rect(dest.x, dest.y, size, size), m_fill);
        if (probed)
            addProbeRecord("TILE_FILL_NO_THINGTYPE", dest);
        return;
    }

    uint8_t elevation = 0;
    size_t i = 0;
    // The index is shared with the bottom-item loop further down, which goes on where this one
    // stops. Both rely on the stack holding ground and borders first and bottom items next; a
    // thing out of place would end its loop early.
    for (; i < m_things.size() && (m_things[i]->isGround() || m_things[i]->isGroundBorder()); ++i)
        drawThing(m_things[i], dest, flags, elevation, lightView);

    // Walkers whose position is another square and who cross this one diagonally come before the
    // bottom items. drawCreatures tests the exact opposite, so no walker is drawn by both.
    if (!m_walkingCreatures.empty()) {
        DrawPool* pool = g_drawPool.getCurrentPool();
        pool->setDrawOrder(OrderThings);
        for (const auto& creature : m_walkingCreatures)
            if (crossesDiagonally(creature) && creature->getPosition() != m_position)
                drawWalker(creature, dest, flags, lightView);
        pool->setDrawOrder(OrderGround);
    }

    for (; i < m_things.size() && m_things[i]->isOnBottom(); ++i)
        drawThing(m_things[i], dest, flags, elevation, lightView);

    drawAttachedEffect(dest, dest, lightView, false);

    // Runs from the back of the stack to the front, so the first common thing, the one getTopThing
    // returns, is drawn last and lies over the others.
    if (hasFlag(TileHasCommonItem))
        for (size_t j = m_things.size(); j-- > 0;)
            if (m_things[j]->isCommon())
                drawThing(m_things[j], dest, flags, elevation, lightView);

    // A lying corpse on this tile covers these squares, so they held back their creatures and top
    // things, which are drawn now. They use the point of their own last draw but the elevation of
    // this stack.
    for (const auto& neighbour : getCoveredNeighbours()) {
        neighbour->drawCreatures(neighbour->m_lastDrawPoint, flags, true, elevation, lightView);
        neighbour->drawTop(neighbour->m_lastDrawPoint, flags, true, lightView);
    }
    drawCreatures(dest, flags, false, elevation, lightView);
    drawTop(dest, flags, false, lightView);

    drawAttachedEffect(dest, dest, lightView, true);
    drawAttachedParticlesEffect(dest);

    if (probed)
        addProbeRecord("NO_THINGTYPE_DRAW", dest);
}

// A thing is drawn at the height left by those before it, and the elevation is updated only
// afterwards. With an elevation of 8 and a scale of 2 it moves 16 pixels left and up. The lights
// path updates the elevation too, which keeps lights level with their things.
void Tile::drawThing(const ThingPtr& thing, const Point& dest, uint32_t flags, uint8_t& elevation, LightView* lightView)
{
    DrawPool* pool = g_drawPool.getCurrentPool();
    const Point point = dest - scaled(elevation, elevation, pool->getScale());
    if (lightsOnly(flags)) {
        thing->drawLight(point, lightView);
    } else {
        uint8_t order = OrderThings;
        if (thing->isSingleGround())
            order = OrderGround;
        else if (thing->isSingleGroundBorder())
            order = OrderBorder;
        else if (thing->isEffect() && (worldHost().isDrawingEffectsOnTop() || worldHost().mustOptimize()))
            order = OrderEffects;
        pool->setDrawOrder(order);
        thing->draw(point, (flags & TileDrawThings) != 0, (flags & TileDrawLights) ? lightView : nullptr);
    }
    updateElevation(thing, elevation);
}

void Tile::drawWalker(const CreaturePtr& creature, const Point& dest, uint32_t flags, LightView* lightView)
{
    const float scale = g_drawPool.getCurrentPool()->getScale();
    const int size = g_gameConfig.getSpriteSize();
    const int elevation = creature->getDrawElevation();
    const Position& at = creature->getPosition();
    // The walker's position may be another square, so the offset is counted from this one. With a
    // sprite size of 32, a scale of 1, an elevation of 8 and a walker one square east, the point
    // is dest plus (24, -8).
    const Point point = dest + scaled(size * (at.x - m_position.x) - elevation, size * (at.y - m_position.y) - elevation, scale);
    if (lightsOnly(flags)) {
        creature->drawLight(point, lightView);
        return;
    }
    creature->draw(point, (flags & TileDrawThings) != 0, (flags & TileDrawLights) ? lightView : nullptr);
    drawInformation(creature, point + scaled(elevation, elevation, scale), flags);
}

void Tile::drawCreatures(const Point& dest, uint32_t flags, bool forced, uint8_t elevation, LightView* lightView)
{
    // Unless forced, a tile covered by a neighbour's corpse leaves its creatures to that
    // neighbour's draw.
    if (!forced && !m_drawsOwnCreatures)
        return;

    bool localPlayerDrawn = false;
    if (hasFlag(TileHasCreature)) {
        for (const auto& thing : m_things) {
            if (!thing->isCreature())
                continue;
            const auto creature = std::static_pointer_cast<Creature>(thing);
            if (creature->isWalking())
                continue;
            if (creature->isLocalPlayer()) {
                // Ahead on its predicted square, it is drawn there.
                if (creature->getPosition() != m_position)
                    continue;
                localPlayerDrawn = true;
            }
            // drawThing may raise the elevation, so the value from before is kept: the information
            // belongs at the point where the creature itself was drawn.
            const uint8_t at = elevation;
            drawThing(creature, dest, flags, elevation, lightView);
            if (!lightsOnly(flags))
                drawInformation(creature, dest - scaled(at, at, g_drawPool.getCurrentPool()->getScale()), flags);
        }
    }

    if (!m_walkingCreatures.empty()) {
        DrawPool* pool = g_drawPool.getCurrentPool();
        pool->setDrawOrder(OrderThings);
        for (const auto& creature : m_walkingCreatures)
            if (!crossesDiagonally(creature) || creature->getPosition() == m_position)
                drawWalker(creature, dest, flags, lightView);
        pool->setDrawOrder(OrderGround);
    }

    if (localPlayerDrawn)
        return;
    // By position the local player can stand here while this stack does not hold it, as when its
    // predicted square is ahead of the stack. The flag keeps a player met in the loop above from
    // being drawn twice.
    const LocalPlayerPtr player = worldHost().getLocalPlayer();
    if (player && !player->isWalking() && player->getPosition() == m_position)
        drawThing(player, dest, flags, elevation, lightView);
}

void Tile::drawTop(const Point& dest, uint32_t flags, bool forced, LightView* lightView)
{
    if (!forced && !m_drawsOwnCreatures)
        return;
    // Starts from zero again, so effects and top items are not lifted by the stack beneath them,
    // only by one another.
    uint8_t elevation = 0;
    if (m_effects)
        for (const auto& effect : *m_effects)
            drawThing(effect, dest, flags, elevation, lightView);
    if (hasFlag(TileHasTopItem))
        for (const auto& thing : m_things)
            if (thing->isOnTop())
                drawThing(thing, dest, flags, elevation, lightView);
}

void Tile::drawLight(const Point& dest, LightView* lightView)
{
    const float scale = g_drawPool.getCurrentPool()->getScale();
    uint8_t elevation = 0;
    for (const auto& thing : m_things) {
        if (thing->isCreature())
            continue;
        thing->drawLight(dest - scaled(elevation, elevation, scale), lightView);
        updateElevation(thing, elevation);
    }
    // Forced, so the creatures' lights come out even on a square whose creatures a neighbour
    // draws. They are placed at the height of the whole stack.
    drawCreatures(dest, TileDrawLights, true, elevation, lightView);
    if (m_effects)
        for (const auto& effect : *m_effects)
            effect->drawLight(dest - scaled(elevation, elevation, scale), lightView);
    drawAttachedLightEffect(dest, lightView);
}

bool Tile::filterDrawFlags(uint32_t& drawFlags, const Position& camera, uint32_t range) const
{
    // The range packs one byte for each side, left in the lowest: 0x07090608 means 8 to the left,
    // 6 up, 9 to the right and 7 down.
    const int left = int(range & 0xFF), top = int((range >> 8) & 0xFF);
    const int right = int((range >> 16) & 0xFF), bottom = int(range >> 24);
    // Floors below the camera are shifted along the view diagonal.
    const auto dz = int8_t(int(m_position.z) - int(camera.z));
    // With the camera on z 7, a tile on z 9 is tested two squares further right and down than its
    // position.
    const int px = m_position.x + dz;
    const int py = m_position.y + dz;
    const bool elevated = m_elevatedThings > 0 && hasFlag(TileElevated);
    const bool walked = !m_walkingCreatures.empty();

    // What may reach past the right or the bottom edge of the view.
    constexpr uint32_t ReachesRight = TileHasWideThings | TileHasDisplacement;
    constexpr uint32_t ReachesDown = TileHasWideThings2 | TileHasTallThings | TileHasDisplacement;
    const auto isIn = [&] {
        // Elevation shifts things left and up, and walkers may be between squares, so a tile
        // exactly on the right edge passes only if something may reach back into view. With right
        // at 9, a plain tile 9 columns away is dropped.
        if (camera.x - px > left || (px - camera.x == right && !hasFlag(ReachesRight) && !elevated && !walked))
            return false;
        if (camera.y - py > top || (py - camera.y == bottom && !hasFlag(ReachesDown) && !elevated && !walked))
            return false;
        if ((px - camera.x <= right || ((m_flags & ReachesRight) == ReachesRight && elevated)) && py - camera.y <= bottom)
            return true;
        return hasFlag(TileHasTallThings2);
    };
    if (!isIn()) {
        // Light and creature information may still reach into view from outside, so their bits
        // stay where the tile has a light or a creature. The caller's flags are changed in place,
        // and false means that nothing is left to draw.
        drawFlags &= ~uint32_t(TileDrawThings);
        if (!hasFlag(TileHasLight))
            drawFlags &= ~uint32_t(TileDrawLights);
        if (!hasFlag(TileHasCreature))
            drawFlags &= ~uint32_t(TileDrawInformation);
    }
    return drawFlags != 0;
}

void Tile::addProbeRecord(const char* reason, const Point& dest) const
{
    const float scale = g_drawPool.getCurrentPool()->getScale();
    const int side = int(float(g_gameConfig.getSpriteSize()) * scale);
    const Rect rect(dest.x, dest.y, side, side);
    debugProbeAddRecord("Tile::draw", ProbePosition{m_position.x, m_position.y, m_position.z}, ProbedItemId, rect,
                        Rect(), rect, false, reason, false);
}
