#pragma once
// The picture of an item, effect or missile widget: the thing's first frame
// in a frame buffer at least a sprite square, scaled into a rectangle.
#include "base/stdext/geometry.h"
#include "graphics/framebuffer.h"

class Thing;

void drawThingPicture(Thing& thing, const Rect& dest, FlipDirection flip = FlipDirection::NONE);
