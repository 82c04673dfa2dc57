// The minimap on the screen: the squares around a centre, scale pixels each,
// centred in the widget's rectangle; the drawing and the three conversions
// share one map rectangle.
#include <climits>
#include <cmath>

#include "graphics/drawpoolmanager.h"
#include "graphics/texture.h"
#include "world/gameconfig.h"
#include "world/minimap/minimap.h"

namespace {

// Truncation toward zero, held inside int: a script's extreme scale must not
// turn into an out-of-range conversion.
int toInt(double value)
{
    // The comparison is negated so that NaN, which fails every ordering test, also lands here and
    // gives INT_MIN instead of reaching the cast.
    if (!(value > double(INT_MIN)))
        return INT_MIN;
    if (!(value < double(INT_MAX)))
        return INT_MAX;
    return int(value);
}

// Guard for the division by scale in mapRect; draw and the three conversions test it before they
// call mapRect. NaN fails the > 0 test, and infinity fails isfinite.
bool usable(const Rect& screenRect, float scale) { return screenRect.isValid() && scale > 0.0f && std::isfinite(scale); }

} // namespace

// Columns round down and rows round up, and the offsets centre the difference. A 100 x 100 widget
// at scale 3 with centre x = y = 1000 gives 33 columns, 984 to 1016, and 34 rows, 984 to 1017. The
// rows take 102 pixels, so offsetY is 1 and the map starts one pixel above the widget; the columns
// take 99, and offsetX truncates from -0.5 to 0.
Minimap::MapRect Minimap::mapRect(const Rect& screenRect, const Position& mapCenter, float scale)
{
    const int w = toInt(float(screenRect.right() - screenRect.left() + 1) / scale) - 1;
    const int h = toInt(std::ceil(float(screenRect.bottom() - screenRect.top() + 1) / scale)) - 1;
    MapRect r;
    r.left = mapCenter.x - w / 2;
    r.right = r.left + w;
    r.top = mapCenter.y - h / 2;
    r.bottom = r.top + h;
    r.offsetX = toInt((toInt(float(r.right - r.left + 1) * scale) + screenRect.left() - screenRect.right() - 1) * 0.5);
    r.offsetY = toInt((toInt(float(r.bottom - r.top + 1) * scale) + screenRect.top() - screenRect.bottom() - 1) * 0.5);
    return r;
}

// The background is filled even when the scale or the centre rules out any block, so the widget
// shows a plain colour then. Blocks go over it in whole textures, and the clip rectangle cuts off
// what sticks out at the edges.
void Minimap::draw(const Rect& screenRect, const Position& mapCenter, float scale, const Color& color)
{
    if (!screenRect.isValid() || !DrawPoolManager::isValid())
        return;
    DrawPool& pool = *g_drawPool.getCurrentPool();
    const Rect oldClip = pool.getCurrentState().clipRect;
    pool.setClipRect(screenRect);
    g_drawPool.addFilledRect(screenRect, color);

    // A block must be wider than one pixel, otherwise the truncated steps of sx and sy below could
    // stay where they are and the loops would not end.
    const float blockSize = MinimapBlock::SIZE * scale;
    if (usable(screenRect, scale) && blockSize > 1.0f && mapCenter.isValid()) {
        const MapRect map = mapRect(screenRect, mapCenter, scale);
        const int step = toInt(blockSize);
        // The start is rounded to a block boundary and sx0 shifts by the same remainder, so both
        // agree for either sign. With map.left = 10 the block at 0 starts 10 squares left of the
        // map's edge; with map.left = -10 the remainder is -10, and the block at 0 starts 10
        // squares right of it.
        const int firstBx = map.left - map.left % MinimapBlock::SIZE;
        int by = map.top - map.top % MinimapBlock::SIZE;
        const int sx0 = screenRect.left() - map.offsetX - toInt(map.left % MinimapBlock::SIZE * scale);
        const int sy0 = screenRect.top() - map.offsetY - toInt(map.top % MinimapBlock::SIZE * scale);
        for (int sy = sy0; sy < screenRect.bottom(); sy = toInt(sy + blockSize), by += MinimapBlock::SIZE) {
            // The for statement moves sy and by on together, so skipping a row outside the map
            // keeps screen and map in step.
            if (by < 0 || by > 65535)
                continue;
            int bx = firstBx;
            for (int sx = sx0; sx < screenRect.right(); sx = toInt(sx + blockSize), bx += MinimapBlock::SIZE) {
                const Position blockPos(bx, by, mapCenter.z);
                if (bx < 0 || bx > 65535 || !hasBlock(blockPos))
                    continue;
                const MinimapBlockPtr block = getBlock(blockPos);
                block->update();
                if (const TexturePtr& texture = block->getTexture())
                    g_drawPool.addTexturedRect(Rect(Point(sx, sy), Point(sx + step - 1, sy + step - 1)), texture,
                                               Rect(0, 0, MinimapBlock::SIZE, MinimapBlock::SIZE), Color::white);
            }
        }
    }
    pool.setClipRect(oldClip);
}

// Gives the middle of the square, or (-1, -1) for another floor or an unusable scale. With a
// widget 0..99 wide, scale 2 and centre x 1000, map.left is 976, so square 1000 gives 24 * 2 + 1 =
// 49. The point isn't held inside the widget.
Point Minimap::getTilePoint(const Position& position, const Rect& screenRect, const Position& mapCenter,
                            float scale) const
{
    if (!usable(screenRect, scale) || position.z != mapCenter.z)
        return {-1, -1};
    const MapRect map = mapRect(screenRect, mapCenter, scale);
    const int half = toInt(toInt(scale) * 0.5);
    return {toInt(float(position.x - map.left) * scale) - map.offsetX + half + screenRect.left(),
            toInt(float(position.y - map.top) * scale) - map.offsetY + half + screenRect.top()};
}

// Inverse of getTilePoint: in the same example pixel 49 gives 49 / 2, truncated to 24, and so
// square 1000. The floor is the centre's, and an unusable rectangle or scale gives a default
// Position.
Position Minimap::getTilePosition(const Point& point, const Rect& screenRect, const Position& mapCenter,
                                  float scale) const
{
    if (!usable(screenRect, scale))
        return {};
    const MapRect map = mapRect(screenRect, mapCenter, scale);
    return {map.left + toInt(float(point.x + map.offsetX - screenRect.left()) / scale),
            map.top + toInt(float(point.y + map.offsetY - screenRect.top()) / scale), mapCenter.z};
}

// A square of sprite size times scale around getTilePoint's point, not the square's own cell on
// the map. For sprite size 32 and scale 0.5, d is 15 and the rectangle runs from p - 7 to p + 8.
// Corners are inclusive, so (0, 0) to (-1, -1) is the empty answer.
Rect Minimap::getTileRect(const Position& position, const Rect& screenRect, const Position& mapCenter,
                          float scale) const
{
    if (!usable(screenRect, scale) || position.z != mapCenter.z)
        return Rect(Point(0, 0), Point(-1, -1));
    const int d = toInt(g_gameConfig.getSpriteSize() * scale) - 1;
    const Point p = getTilePoint(position, screenRect, mapCenter, scale);
    const Point topLeft(p.x - d / 2, p.y - d / 2);
    return Rect(topLeft, Point(topLeft.x + d, topLeft.y + d));
}
