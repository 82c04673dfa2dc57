/*
 * Renders a thing into a square buffer on the current pool, then releases that buffer into the
 * target rectangle.
 */
#include "mapview/thingpicture.h"

#include <algorithm>

#include "graphics/drawpoolmanager.h"
#include "world/gameconfig.h"
#include "world/things/thing.h"

void drawThingPicture(Thing& thing, const Rect& dest, FlipDirection flip)
{
    DrawPool* pool = g_drawPool.getCurrentPool();
    const int spriteSize = g_gameConfig.getSpriteSize();
    const int size = std::max(spriteSize, thing.getExactSize(0, 0, 0, 0, 0));
    pool->bindFrameBuffer(Size(size, size));
    // With a size of 64 and a sprite of 32, the thing is drawn 32 pixels right and down, plus its
    // displacement.
    thing.draw(thing.getDisplacement() + Point(size - spriteSize, size - spriteSize), true, nullptr);
    pool->releaseFrameBuffer(dest, flip);
}
