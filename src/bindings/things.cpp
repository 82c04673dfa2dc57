// Thing, the base of everything that stands on a tile.
#include "bindings/bind.h"
#include "bindings/registration.h"
#include "world/thing.h"

namespace bindings {

void registerThings()
{
    g_lua.registerClass<Thing, AttachableObject>("Thing");
}

} // namespace bindings
