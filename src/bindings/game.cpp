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
    registerItems();
    registerThingKinds();
    registerPaperdolls();
    registerTexts();
    registerTiles();
}

} // namespace bindings

void Client::registerLuaFunctions()
{
    bindings::registerGame();
}
