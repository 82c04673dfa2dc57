#pragma once
// The world's light as the server last set it. The map keeps no light of its
// own yet, so the game holds it and tells the map's view when it changes.
#include "base/core/light.h"

namespace worldlight {

const Light& get();
// Stores the light and asks the map's view, when there is one, to redraw it.
void set(const Light& light);

} // namespace worldlight
