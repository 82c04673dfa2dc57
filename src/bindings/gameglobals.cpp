// The game's global functions: the outfit palette's colours, and the angle
// and the direction from one map position to another.
#include "base/core/outfit.h"
#include "base/core/position.h"
#include "bindings/bind.h"
#include "bindings/registration.h"

namespace bindings {

void registerGameGlobals()
{
    globalFunction<&getOutfitColor>("getOutfitColor");
    globalFunction<&getAngleFromPos>("getAngleFromPos");
    globalFunction<&getDirectionFromPos>("getDirectionFromPos");
}

} // namespace bindings
