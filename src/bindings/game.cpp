#include "bindings/registration.h"

namespace bindings {

void registerGame()
{
    registerGameGlobals();
    registerProtocolGame();
    registerThings();
    registerThingType();
    registerThingKinds();
    registerTiles();
}

} // namespace bindings
