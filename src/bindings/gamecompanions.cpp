// The tables after g_game: g_gameConfig (the setup's values and its fonts),
// g_client (the opacity of effects and missiles by source), and the
// template registries g_attachedEffects (hands out copies) and g_paperdolls
// (hands out the template itself).
#include "app/client.h"
#include "bindings/bind.h"
#include "bindings/registration.h"
#include "world/attached/attachedeffectmanager.h"
#include "world/gameconfig.h"
#include "world/attached/paperdollmanager.h"

namespace bindings {

void registerGameCompanions()
{
    using C = GameConfig;
    constexpr std::string_view G = "g_gameConfig";
    g_lua.createGlobalTable(G);
    singleton<&C::loadFonts, &g_gameConfig>(G, "loadFonts");
    singleton<&C::getSpriteSize, &g_gameConfig>(G, "getSpriteSize");
    singleton<&C::isDrawingInformationByWidget, &g_gameConfig>(G, "isDrawingInformationByWidget");
    singleton<&C::isAdjustCreatureInformationBasedCropSize, &g_gameConfig>(G, "isAdjustCreatureInformationBasedCropSize");
    singleton<&C::isUseCropSizeForUIDraw, &g_gameConfig>(G, "isUseCropSizeForUIDraw");
    singleton<&C::isExtendedViewUI, &g_gameConfig>(G, "isExtendedViewUI");
    singleton<&C::getShieldBlinkTicks, &g_gameConfig>(G, "getShieldBlinkTicks");
    singleton<&C::getCreatureNameFontName, &g_gameConfig>(G, "getCreatureNameFontName");
    singleton<&C::getAnimatedTextFontName, &g_gameConfig>(G, "getAnimatedTextFontName");
    singleton<&C::getStaticTextFontName, &g_gameConfig>(G, "getStaticTextFontName");
    singleton<&C::getWidgetTextFontName, &g_gameConfig>(G, "getWidgetTextFontName");
    singleton<&C::setLastSupportedVersion, &g_gameConfig>(G, "setLastSupportedVersion");

    constexpr std::string_view L = "g_client";
    g_lua.createGlobalTable(L);
    singleton<&Client::setEffectAlpha, &g_client>(L, "setEffectAlpha");
    singleton<&Client::setOwnSpellEffectAlpha, &g_client>(L, "setOwnSpellEffectAlpha");
    singleton<&Client::setOtherPlayerSpellEffectAlpha, &g_client>(L, "setOtherPlayerSpellEffectAlpha");
    singleton<&Client::setCreatureSpellEffectAlpha, &g_client>(L, "setCreatureSpellEffectAlpha");
    singleton<&Client::setBossAreaCreatureEffectAlpha, &g_client>(L, "setBossAreaCreatureEffectAlpha");
    singleton<&Client::setMissileAlpha, &g_client>(L, "setMissileAlpha");

    using A = AttachedEffectManager;
    constexpr std::string_view E = "g_attachedEffects";
    g_lua.createGlobalTable(E);
    singleton<&A::getById, &g_attachedEffects>(E, "getById");
    singleton<&A::registerByThing, &g_attachedEffects>(E, "registerByThing");
    singleton<&A::registerByImage, &g_attachedEffects>(E, "registerByImage");
    singleton<&A::remove, &g_attachedEffects>(E, "remove");
    singleton<&A::clear, &g_attachedEffects>(E, "clear");

    // "register" is a C++ keyword: the member is registerPaperdoll.
    using P = PaperdollManager;
    constexpr std::string_view D = "g_paperdolls";
    g_lua.createGlobalTable(D);
    singleton<&P::getById, &g_paperdolls>(D, "getById");
    singleton<&P::registerPaperdoll, &g_paperdolls>(D, "register");
    singleton<&P::remove, &g_paperdolls>(D, "remove");
    singleton<&P::clear, &g_paperdolls>(D, "clear");
}

} // namespace bindings
