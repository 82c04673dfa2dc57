#include "bindings/registration.h"
#include "app/client.h"

namespace bindings {

void registerGame()
{
    registerAssetSingletons();
    registerMapSingletons();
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
    registerPlayers();
    registerTiles();
    registerGameWidgets();
}

} // namespace bindings

void Client::registerLuaFunctions()
{
    bindings::registerGame();
}
