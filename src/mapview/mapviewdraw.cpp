// What the view records for one frame: the cached floors into the map pool
// and the texts over the map into the foreground pool.
#include <cstdlib>

#include "base/window/platformwindow.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/texture.h"
#include "graphics/texturemanager.h"
#include "mapview/mapview.h"
#include "world/things/animatedtext.h"
#include "world/gameconfig.h"
#include "world/map/map.h"
#include "world/things/missile.h"
#include "world/things/statictext.h"
#include "world/tiles/tile.h"
#include "world/worldhost.h"

namespace {

// Bits of the flags a tile is drawn with.
constexpr uint32_t DrawHealthBars = 4;
// One bit for each option, so that drawFloor can combine them: names with health bars make 8 | 4 =
// 12. A new flag needs a bit that none of the others uses.
constexpr uint32_t DrawNames = 8;
constexpr uint32_t DrawManaBar = 16;
constexpr uint32_t DrawHarmony = 32;

// Roof tiles this close to the camera's projection are almost see-through.
constexpr float NearTransparentOpacity = 0.16f;
// Used for the tiles of a see-through floor that lie outside the near range; drawQueuedTile
// chooses between the two.
constexpr float FarTransparentOpacity = 0.7f;

} // namespace

Point MapView::tilePoint(const Position& position, const Position& camera) const
{
    // The camera is a parameter so that a whole pass uses the one drawFloor read at its start.
    const int dz = int(position.z) - int(camera.z);
    return Point((position.x - camera.x + dz + m_virtualCenterOffset.x) * m_tileSize,
                 (position.y - camera.y + dz + m_virtualCenterOffset.y) * m_tileSize);
}

void MapView::drawFloor()
{
    DrawPool* pool = g_drawPool.getCurrentPool();
    if (!pool)
        return;

    // The tiles were collected around this camera; another position here would shift them against
    // the cache.
    const Position camera = m_placement.camera;
    uint32_t baseFlags = TileDrawThings;
    if (m_drawNames)
        baseFlags |= DrawNames;
    if (m_drawHealthBars)
        baseFlags |= DrawHealthBars;
    if (m_drawManaBar)
        baseFlags |= DrawManaBar;
    if (m_drawHarmony)
        baseFlags |= DrawHarmony;
    const bool fading = m_floorViewMode == Plx::FADE && m_floorFading != 0;

    // Runs from the deepest floor upward, since what is recorded later covers what came before. An
    // empty range, with the minimum above the maximum, draws no floor.
    for (int z = m_floorMax; z >= m_floorMin && z < int(m_floors.size()); --z) {
        // A level of 0 ends the loop, so the floors above this one are not drawn either. That is
        // how floors hidden by a roof drop out once they have faded, although they are still in
        // the cache.
        const float fade = getFadeLevel(uint8_t(z));
        if (fade == 0.0f)
            break;
        if (fade < 0.99f)
            pool->setOpacity(fade);

        TransparentFloor transparent;
        // Floors above the first visible one are in the cache in this mode but have to let the
        // camera's floor show through. If the camera cannot be projected onto the floor, it is
        // drawn opaque.
        if (m_floorViewMode == Plx::ALWAYS_WITH_TRANSPARENCY && z < m_cachedFirstVisibleFloor) {
            transparent.reference = camera;
            transparent.enabled = transparent.reference.perspectiveUp(int8_t(camera.z - z));
        }
        drawFloorTiles(*pool, m_floors[size_t(z)].tiles, baseFlags, camera, transparent);

        // Missiles are recorded after their own floor's tiles and before the next floor, so they
        // pass over the former and under the latter.
        for (const MissilePtr& missile : g_map.getFloorMissiles(uint8_t(z)))
            missile->draw(tilePoint(missile->getPosition(), camera), true, nullptr);

        // The black rectangle goes into the batch of the floor just below the camera, so it
        // darkens that floor and the deeper ones already recorded, but not the camera's own. The
        // draw order goes back to 0 for the floors that follow.
        if (m_shadowFloorIntensity > 0 && z == camera.z + 1) {
            pool->setOpacity(m_shadowFloorIntensity, true);
            pool->setDrawOrder(4);
            g_drawPool.addFilledRect(m_rectDimension, Color(0.0f, 0.0f, 0.0f, 1.0f));
            pool->setDrawOrder(0);
        }
        if (fading)
            pool->setOpacity(1.0f);
        // Each floor a batch of its own, so that upper floors cover lower ones.
        pool->flush();
    }

    // Comes after the loop so that the crosshair lies over the floors, even when a faded floor
    // ended the loop early.
    drawCrosshair(camera);
}

void MapView::drawFloorTiles(DrawPool& pool, const std::vector<TilePtr>& tiles, uint32_t baseFlags,
                             const Position& camera, const TransparentFloor& transparent)
{
    // Packs the four sides into one byte each, left lowest: left 8, top 6, right 9 and bottom 7
    // give 0x07090608. Each side has to fit in 8 bits.
    const uint32_t range = uint32_t(m_viewport.left) | uint32_t(m_viewport.top) << 8 |
                           uint32_t(m_viewport.right) << 16 | uint32_t(m_viewport.bottom) << 24;
    // A tile under a creature walking across its north-east neighbour waits:
    // the walker must cover it, so the queue is drawn from its end.
    std::vector<Tile*>& queue = m_walkingQueue;
    queue.clear();
    const auto drawQueue = [&](uint32_t flags) {
        for (auto it = queue.rbegin(); it != queue.rend(); ++it)
            drawQueuedTile(pool, **it, flags, camera, transparent);
        queue.clear();
    };
    for (const TilePtr& tile : tiles) {
        uint32_t flags = baseFlags;
        if (!m_useViewportEdge && !tile->filterDrawFlags(flags, camera, range))
            continue;
        // Set again after the filter, so that a tile which passed it has its things drawn whatever
        // the filter did to the flags.
        flags |= TileDrawThings;

        queue.push_back(tile.get());
        // A tile that has to wait stays in the queue until a later one does not. If A and B wait
        // and C does not, the order is C, B, A.
        const TilePtr& northEast = g_map.getTile(tile->getPosition().translated(1, -1));
        if (northEast && northEast->hasWalkingCreatures())
            continue;
        drawQueue(flags);
    }
    // Draws the tiles still waiting when the list ends; without it they would be missing from the
    // frame.
    drawQueue(baseFlags);
}

void MapView::drawQueuedTile(DrawPool& pool, Tile& tile, uint32_t flags, const Position& camera,
                             const TransparentFloor& transparent)
{
    if (transparent.enabled) {
        const int range = g_gameConfig.getMapTransparentFloorViewRange();
        const Position& p = tile.getPosition();
        // Near means a square, not a circle: with a range of 3 an offset of (3, -3) is near and
        // (4, 0) is not.
        const bool near = std::abs(p.x - transparent.reference.x) <= range &&
                          std::abs(p.y - transparent.reference.y) <= range;
        pool.setOpacity(near ? NearTransparentOpacity : FarTransparentOpacity);
    }
    tile.draw(tilePoint(tile.getPosition(), camera), flags);
    // The opacity would otherwise carry over to the next draws, such as the missiles of this
    // floor.
    if (transparent.enabled)
        pool.setOpacity(1.0f);
}

void MapView::drawCrosshair(const Position& camera)
{
    const Point mouse = window().getMousePosition();
    const float scale = worldHost().getHUDScale();
    const Point scaled(int(float(mouse.x) * scale), int(float(mouse.y) * scale));
    if (m_placement.rect.contains(scaled)) {
        if (m_crosshairTexture && m_hoverPosition.isValid())
            g_drawPool.addTexturedRect(Rect(tilePoint(m_hoverPosition, camera), Size(m_tileSize, m_tileSize)),
                                       m_crosshairTexture, Rect(Point(0, 0), m_crosshairTexture->getSize()));
    } else if (m_selectedTile) {
        // With the mouse off the map the hover is forgotten along with the selection, so that
        // returning to the same square counts as a change in updateRect and updates the cursor
        // again.
        m_hoverPosition = Position();
        unselectTile();
    }
}

Point MapView::screenPoint(const Position& position, const Rect& rect) const
{
    const Position& c = m_placement.camera;
    const int dz = int(position.z) - int(c.z);
    const Point& offset = m_placement.drawOffset;
    // Goes through frame-buffer pixels to the screen. With a tile size of 32, a virtual centre of
    // 8, an offset of 32, a stretch of 2 and a left edge of 100, the camera's square lands at (256
    // - 32) * 2 + 100 = 548. The offset and the stretch are those of the last updateRect.
    const int x = (position.x + m_virtualCenterOffset.x - c.x + dz) * m_tileSize - offset.x;
    const int y = (position.y + m_virtualCenterOffset.y - c.y + dz) * m_tileSize - offset.y;
    return Point(int(float(x) * m_placement.horizontalStretchFactor) + rect.left(),
                 int(float(y) * m_placement.verticalStretchFactor) + rect.top());
}

void MapView::drawForeground(const Rect& rect)
{
    DrawPool* pool = g_drawPool.getCurrentPool();
    if (!pool)
        return;

    const float staticScale = worldHost().getStaticTextScale();
    pool->setScaleFactor(staticScale);
    // The loop walks its own copy of the list, so a change to the map's list while the texts are
    // drawn cannot disturb it.
    const std::vector<StaticTextPtr> staticTexts = g_map.getStaticTexts();
    for (const StaticTextPtr& text : staticTexts) {
        if (text->getMessageMode() == Plx::MessageMode(0))
            continue;
        Point point = screenPoint(text->getPosition(), rect);
        // The pool scales what it records: the point is brought back through it.
        if (staticScale != 1.0f) {
            // This is the point divided by the scale: at a scale of 2, 300 becomes 150.
            point.x = int(float(point.x) - float(point.x) * (1.0f - 1.0f / staticScale));
            point.y = int(float(point.y) - float(point.y) * (1.0f - 1.0f / staticScale));
        }
        text->drawText(point, rect);
    }

    pool->setScaleFactor(worldHost().getAnimatedTextScale());
    const std::vector<AnimatedTextPtr> animatedTexts = g_map.getAnimatedTexts();
    for (const AnimatedTextPtr& text : animatedTexts)
        if (text->getPosition().z == m_placement.camera.z)
            text->drawText(screenPoint(text->getPosition(), rect), rect);

    // Tile texts are recorded unscaled, and the pool is left at a factor of 1.
    pool->setScaleFactor(1.0f);
    for (const TilePtr& tile : m_foregroundTiles)
        tile->drawTexts(screenPoint(tile->getPosition(), rect) + Point(0, 5));
}

void MapView::setCrosshairTexture(const std::string& path)
{
    // Without a texture drawCrosshair records nothing, though it still clears the hover when the
    // mouse leaves the map.
    m_crosshairTexture = path.empty() ? nullptr : g_textures.getTexture(path);
}
