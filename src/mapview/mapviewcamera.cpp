// The camera and the mapping between screen points and map positions.
#include "base/window/platformwindow.h"
#include "graphics/drawpool.h"
#include "mapview/mapview.h"
#include "world/creatures/creature.h"
#include "world/gameconfig.h"
#include "world/map/map.h"
#include "world/worldhost.h"

Position MapView::getCameraPosition() const
{
    if (isFollowingCreature())
        return m_followingCreature->getPosition();
    return m_customCameraPosition;
}

void MapView::followCreature(const CreaturePtr& creature)
{
    if (!creature) {
        setCameraPosition(m_followingCreature ? m_followingCreature->getPosition() : g_map.getCentralPosition());
        return;
    }
    if (creature == m_followingCreature)
        return;
    // The mark moves from the old creature to the new one, so this view leaves at most one
    // creature marked as followed.
    if (m_followingCreature)
        m_followingCreature->setCameraFollowed(false);
    m_followingCreature = creature;
    m_followingCreature->setCameraFollowed(true);
    // With no last camera the next updateVisibleTiles works out the floors afresh and ends their
    // fades at once, so switching to another creature plays no fade.
    m_lastCameraPosition = Position();
    m_follow = true;
    requestVisibleTilesUpdate();
}

void MapView::setCameraPosition(const Position& position)
{
    if (m_followingCreature)
        m_followingCreature->setCameraFollowed(false);
    m_follow = false;
    // The position is stored before the creature is released, so a reference into that creature,
    // which followCreature may pass, still holds here.
    m_customCameraPosition = position;
    m_followingCreature.reset();
    requestVisibleTilesUpdate();
}

void MapView::move(int x, int y)
{
    m_moveOffset.x += x;
    m_moveOffset.y += y;

    // Division toward zero: the remainder keeps the offset's sign.
    const int spriteSize = g_gameConfig.getSpriteSize();
    // Whole sprites become tiles and the rest waits for later calls: with a sprite size of 32, an
    // offset of 70 gives 2 tiles and leaves 6, and -70 gives -2 and leaves -6. A sprite size of 0
    // gives no tiles, which also keeps the remainders below from dividing by zero.
    const int tilesX = spriteSize ? m_moveOffset.x / spriteSize : 0;
    const int tilesY = spriteSize ? m_moveOffset.y / spriteSize : 0;
    if (tilesX != 0) {
        m_customCameraPosition.x += tilesX;
        m_moveOffset.x %= spriteSize;
    }
    if (tilesY != 0) {
        m_customCameraPosition.y += tilesY;
        m_moveOffset.y %= spriteSize;
    }

    // Pixels left in the offset shift the frame-buffer source even when no tile is crossed.
    // Without this flag updateRect returns early for an unchanged rectangle and the picture would
    // stand still.
    m_mustUpdateVisibleCreaturesCache = true;
    if (tilesX != 0 || tilesY != 0)
        requestVisibleTilesUpdate();
    onCameraMove(Point());
}

void MapView::onCameraMove(const Point&)
{
    m_mustUpdateVisibleCreaturesCache = true;
    if (isFollowingCreature()) {
        const Plx::Direction direction =
            m_followingCreature->isWalking() ? m_followingCreature->getLastStepDirection() : Plx::InvalidDirection;
        // InvalidDirection selects the range for a standing creature and a free camera, and also
        // stands in for a direction value beyond it.
        m_viewport = m_viewportDirection[direction <= Plx::InvalidDirection ? direction : Plx::InvalidDirection];
    } else
        m_viewport = m_viewportDirection[Plx::InvalidDirection];
}

void MapView::updateRect(const Rect& rect)
{
    // The camera is fixed here for the frame: updateVisibleTiles, drawFloor and screenPoint read
    // m_placement.camera, so this must run before them or they work with the previous square.
    const Position camera = getCameraPosition();
    if (camera != m_placement.camera) {
        m_placement.camera = camera;
        m_mustUpdateVisibleTilesCache = true;
        m_mustUpdateVisibleCreaturesCache = true;
    }
    if (rect == m_placement.rect && !m_mustUpdateVisibleCreaturesCache)
        return;

    m_mustUpdateVisibleCreaturesCache = false;
    const Rect oldRect = m_placement.rect, oldSrcRect = m_placement.srcRect;
    m_placement.rect = rect;
    // The draw offset and both stretch factors below are derived from this rectangle, so it has to
    // be set first.
    m_placement.srcRect = calcFramebufferSource(rect.size());
    // The pool skips a frame whose draws did not change, and with it where
    // the frame is shown: a new place must be committed.
    if (m_pool && (rect != oldRect || m_placement.srcRect != oldSrcRect))
        m_pool->repaint();
    m_placement.drawOffset = m_placement.srcRect.topLeft();
    const Rect& src = m_placement.srcRect;
    // A source 480 pixels wide shown 960 wide gives a factor of 2; an empty source gives 1 instead
    // of a division by zero.
    m_placement.horizontalStretchFactor = src.width() != 0 ? float(rect.width()) / float(src.width()) : 1.0f;
    m_placement.verticalStretchFactor = src.height() != 0 ? float(rect.height()) / float(src.height()) : 1.0f;

    Point mouse = window().getMousePosition();
    const float scale = worldHost().getHUDScale();
    if (scale != 1.0f) {
        mouse.x = int(mouse.x - mouse.x * (1.0f - 1.0f / scale));
        mouse.y = int(mouse.y - mouse.y * (1.0f - 1.0f / scale));
        mouse.x = int(mouse.x * scale);
        mouse.y = int(mouse.y * scale);
    }
    // The square under a resting mouse changes when the camera moves, so the hover is worked out
    // here as well as on mouse moves.
    const Position hover = getPosition(mouse);
    if (hover != m_hoverPosition) {
        m_hoverPosition = hover;
        updateCursor(m_hoverPosition);
    }
}

Rect MapView::calcFramebufferSource(const Size& destSize) const
{
    const int tileSize = m_tileSize;
    // Skips the tiles drawn outside the visible area: with 18 columns drawn and 15 visible, int(2
    // * 0.5) leaves 1 tile on the left.
    int x = int((m_drawDimension.width() - m_visibleDimension.width() - 1) * 0.5f) * tileSize;
    int y = int((m_drawDimension.height() - m_visibleDimension.height() - 1) * 0.5f) * tileSize;

    if (isFollowingCreature()) {
        // The source slides with the walker between two squares, so the map scrolls by pixels
        // instead of jumping a whole tile at each step.
        const Point& walk = m_followingCreature->getWalkOffset();
        x += int(walk.x * m_placement.scaleFactor);
        y += int(walk.y * m_placement.scaleFactor);
    } else if (m_moveOffset.x != 0 || m_moveOffset.y != 0) {
        x += int(m_moveOffset.x * m_placement.scaleFactor);
        y += int(m_moveOffset.y * m_placement.scaleFactor);
    }

    const int vw = m_visibleDimension.width() * tileSize;
    const int vh = m_visibleDimension.height() * tileSize;
    int w = vw, h = vh;
    if (destSize.width() != 0 && destSize.height() != 0) {
        // 64-bit: a wide widget times a tall view passes 32 bits.
        h = vh;
        // The full height is tried first, then the full width if that is too wide. For a visible
        // area of 480 by 352, a destination of 1000 by 500 asks for a width of 704, so the source
        // becomes 480 by 240 and is moved down by 56 to stay centred.
        w = int(int64_t(h) * destSize.width() / destSize.height());
        if (vw < w) {
            w = vw;
            h = int(int64_t(destSize.height()) * vw / destSize.width());
        }
    }
    x += (vw - w) / 2;
    y += (vh - h) / 2;
    // The corners are inclusive, hence the minus one.
    return Rect(Point(x, y), Point(x + w - 1, y + h - 1));
}

Position MapView::getPosition(const Point& point) const
{
    const float scale = worldHost().getHUDScale();
    // The map rectangle is in scaled units: at a HUD scale of 2 the point (100, 50) is tested as
    // (200, 100).
    const Point scaled(int(point.x * scale), int(point.y * scale));
    const Rect& rect = m_placement.rect;
    if (!rect.contains(scaled))
        return {};
    return transformPositionTo(scaled - rect.topLeft(), rect.size());
}

Position MapView::transformPositionTo(const Point& point, const Size& size) const
{
    const Position camera = getCameraPosition();
    // An empty rectangle maps no point (and would divide by zero).
    if (!camera.isValid() || m_tileSize == 0 || size.width() <= 0 || size.height() <= 0)
        return {};

    const Rect src = calcFramebufferSource(size);
    // Undoes the stretch: a source 480 wide in a rectangle 960 wide gives 0.5, so x 300 becomes
    // 150 before the source's left edge is added.
    const float sh = float(src.width()) / float(size.width());
    const float sv = float(src.height()) / float(size.height());
    const int px = int(sh * float(point.x)) + src.left();
    const int py = int(sv * float(point.y)) + src.top();
    const int tx = int(float(px) / float(m_tileSize)) + camera.x + m_virtualCenterOffset.x - m_drawDimension.width() + 2;
    const int ty = int(float(py) / float(m_tileSize)) + camera.y + m_virtualCenterOffset.y - m_drawDimension.height() + 2;
    if (tx < 0 && ty < 0)
        return {};
    return Position(tx, ty, camera.z);
}

Point MapView::positionToViewPoint(const Position& position) const
{
    return positionToViewPoint(position, getCameraPosition());
}

// The camera's square sits at the virtual centre of the draw dimension, as
// transformPositionTo counts it; each floor up shifts one square up and left.
Point MapView::positionToViewPoint(const Position& position, const Position& relativeTo) const
{
    // Negative for a floor above. With a tile size of 32 and a virtual centre of (8, 6), the
    // reference square lies at (256, 192) and the same square one floor up at (224, 160).
    const int dz = int(position.z) - int(relativeTo.z);
    return Point((m_virtualCenterOffset.x + dz + position.x - relativeTo.x) * m_tileSize,
                 (m_virtualCenterOffset.y + position.y + dz - relativeTo.y) * m_tileSize);
}
