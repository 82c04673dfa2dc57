#include "bindings/registration.h"
#include "app/client.h"

namespace bindings {

void registerGame()
{
    registerAssetSingletons();
    registerGameSingleton();
    registerGameCompanions();
    registerGameGlobals();
    registerProtocolGame();
    registerThings();
    registerThingType();
    registerThingKinds();
    registerTiles();
    registerGameWidgets();
}

} // namespace bindings

void Client::registerLuaFunctions()
{
    bindings::registerGame();
}
