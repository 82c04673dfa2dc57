// The asset singletons: g_things (thing types, static data and races),
// g_sprites (the legacy sprite file) and g_spriteAppearances (the sprite
// sheets of the appearances catalog). Ids and categories arrive cut to
// their widths, so g_things.getThingType(70000, 0) asks for item 4464.
#include "assets/spriteappearances.h"
#include "assets/spritemanager.h"
#include "assets/thingtypemanager.h"
#include "bindings/bind.h"
#include "bindings/registration.h"
#include "game/records/races.h"

namespace bindings {

void registerAssetSingletons()
{
    using M = ThingTypeManager;
    constexpr std::string_view T = "g_things";
    g_lua.createGlobalTable(T);
    singleton<&M::loadAppearances, &g_things>(T, "loadAppearances");
    singleton<&M::loadStaticData, &g_things>(T, "loadStaticData");
    singleton<&M::resolveProficienciesFile, &g_things>(T, "resolveProficienciesFile");
    singleton<&M::loadDat, &g_things>(T, "loadDat");
    singleton<&M::loadQvml, &g_things>(T, "loadQvml");
    singleton<&M::isDatLoaded, &g_things>(T, "isDatLoaded");
    singleton<&M::getDatSignature, &g_things>(T, "getDatSignature");
    singleton<&M::getContentRevision, &g_things>(T, "getContentRevision");
    singleton<&M::getThingType, &g_things>(T, "getThingType");
    singleton<&M::getThingTypes, &g_things>(T, "getThingTypes");
    singleton<&M::findThingTypeByAttr, &g_things>(T, "findThingTypeByAttr");
    singleton<&M::getProficiencyThings, &g_things>(T, "getProficiencyThings");
    singleton<&M::getCyclopediaItemName, &g_things>(T, "getCyclopediaItemName");
    singleton<&M::getRaceData, &g_things>(T, "getRaceData");
    singleton<&M::getRacesByName, &g_things>(T, "getRacesByName");
    singleton<&M::getProficienciesFile, &g_things>(T, "getProficienciesFile");

    constexpr std::string_view S = "g_sprites";
    g_lua.createGlobalTable(S);
    singleton<&SpriteManager::loadSpr, &g_sprites>(S, "loadSpr");
    singleton<&SpriteManager::unload, &g_sprites>(S, "unload");
    singleton<&SpriteManager::isLoaded, &g_sprites>(S, "isLoaded");
    singleton<&SpriteManager::getSprSignature, &g_sprites>(S, "getSprSignature");
    singleton<&SpriteManager::getSpritesCount, &g_sprites>(S, "getSpritesCount");

    constexpr std::string_view A = "g_spriteAppearances";
    g_lua.createGlobalTable(A);
    singleton<&SpriteAppearances::saveSpriteToFile, &g_spriteAppearances>(A, "saveSpriteToFile");
    singleton<&SpriteAppearances::saveSheetToFileBySprite, &g_spriteAppearances>(A, "saveSheetToFileBySprite");
}

} // namespace bindings
