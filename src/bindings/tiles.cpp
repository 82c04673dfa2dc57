// Tile, a map square with what stands on it.
#include "bindings/bind.h"
#include "bindings/registration.h"
#include "world/tile.h"

namespace bindings {

void registerTiles()
{
    g_lua.registerClass<Tile, AttachableObject>("Tile");
}

} // namespace bindings
