// ThingType: the look and the attributes of one item, creature, effect or
// missile type. create makes an empty type of no category, known to no
// list; setPathable is the one member that changes a type (every thing of
// the type with it). The results given by reference are copied into new
// tables, so a script's changes never reach the type.
#include "assets/thingtype.h"
#include "bindings/bind.h"
#include "bindings/registration.h"
#include "game/records/trade.h"
#include "lua/luagamevalues.h"

namespace bindings {

void registerThingType()
{
    constexpr std::string_view T = "ThingType";
    g_lua.registerClass<ThingType>(T);
    creator<ThingType>(T);
    member<ThingType, &ThingType::getId>(T, "getId");
    member<ThingType, &ThingType::getClothSlot>(T, "getClothSlot");
    member<ThingType, &ThingType::getCategory>(T, "getCategory");
    member<ThingType, &ThingType::getSize>(T, "getSize");
    member<ThingType, &ThingType::getWidth>(T, "getWidth");
    member<ThingType, &ThingType::getHeight>(T, "getHeight");
    member<ThingType, &ThingType::getDisplacement>(T, "getDisplacement");
    member<ThingType, &ThingType::getDisplacementX>(T, "getDisplacementX");
    member<ThingType, &ThingType::getDisplacementY>(T, "getDisplacementY");
    member<ThingType, &ThingType::getRealSize>(T, "getRealSize");
    member<ThingType, &ThingType::getLayers>(T, "getLayers");
    member<ThingType, &ThingType::getNumPatternX>(T, "getNumPatternX");
    member<ThingType, &ThingType::getNumPatternY>(T, "getNumPatternY");
    member<ThingType, &ThingType::getNumPatternZ>(T, "getNumPatternZ");
    member<ThingType, &ThingType::getAnimationPhases>(T, "getAnimationPhases");
    member<ThingType, &ThingType::getGroundSpeed>(T, "getGroundSpeed");
    member<ThingType, &ThingType::getMaxTextLength>(T, "getMaxTextLength");
    member<ThingType, &ThingType::getLight>(T, "getLight");
    member<ThingType, &ThingType::getMinimapColor>(T, "getMinimapColor");
    member<ThingType, &ThingType::getLensHelp>(T, "getLensHelp");
    member<ThingType, &ThingType::getElevation>(T, "getElevation");
    member<ThingType, &ThingType::isGround>(T, "isGround");
    member<ThingType, &ThingType::isGroundBorder>(T, "isGroundBorder");
    member<ThingType, &ThingType::isOnBottom>(T, "isOnBottom");
    member<ThingType, &ThingType::isOnTop>(T, "isOnTop");
    member<ThingType, &ThingType::isContainer>(T, "isContainer");
    member<ThingType, &ThingType::isStackable>(T, "isStackable");
    member<ThingType, &ThingType::isForceUse>(T, "isForceUse");
    member<ThingType, &ThingType::isMultiUse>(T, "isMultiUse");
    member<ThingType, &ThingType::isWritable>(T, "isWritable");
    member<ThingType, &ThingType::isChargeable>(T, "isChargeable");
    member<ThingType, &ThingType::isWritableOnce>(T, "isWritableOnce");
    member<ThingType, &ThingType::isFluidContainer>(T, "isFluidContainer");
    member<ThingType, &ThingType::isSplash>(T, "isSplash");
    member<ThingType, &ThingType::isNotWalkable>(T, "isNotWalkable");
    member<ThingType, &ThingType::isNotMoveable>(T, "isNotMoveable");
    member<ThingType, &ThingType::blockProjectile>(T, "blockProjectile");
    member<ThingType, &ThingType::isNotPathable>(T, "isNotPathable");
    member<ThingType, &ThingType::setPathable>(T, "setPathable");
    member<ThingType, &ThingType::isPickupable>(T, "isPickupable");
    member<ThingType, &ThingType::isHangable>(T, "isHangable");
    member<ThingType, &ThingType::isHookSouth>(T, "isHookSouth");
    member<ThingType, &ThingType::isHookEast>(T, "isHookEast");
    member<ThingType, &ThingType::isRotateable>(T, "isRotateable");
    member<ThingType, &ThingType::hasLight>(T, "hasLight");
    member<ThingType, &ThingType::isDontHide>(T, "isDontHide");
    member<ThingType, &ThingType::isTranslucent>(T, "isTranslucent");
    member<ThingType, &ThingType::hasDisplacement>(T, "hasDisplacement");
    member<ThingType, &ThingType::hasElevation>(T, "hasElevation");
    member<ThingType, &ThingType::hasFloorChange>(T, "hasFloorChange");
    member<ThingType, &ThingType::isLyingCorpse>(T, "isLyingCorpse");
    member<ThingType, &ThingType::isAnimateAlways>(T, "isAnimateAlways");
    member<ThingType, &ThingType::hasMiniMapColor>(T, "hasMiniMapColor");
    member<ThingType, &ThingType::hasLensHelp>(T, "hasLensHelp");
    member<ThingType, &ThingType::isFullGround>(T, "isFullGround");
    member<ThingType, &ThingType::isIgnoreLook>(T, "isIgnoreLook");
    member<ThingType, &ThingType::isCloth>(T, "isCloth");
    member<ThingType, &ThingType::isMarketable>(T, "isMarketable");
    member<ThingType, &ThingType::getMarketData>(T, "getMarketData");
    member<ThingType, &ThingType::getNpcSaleData>(T, "getNpcSaleData");
    member<ThingType, &ThingType::getMeanPrice>(T, "getMeanPrice");
    member<ThingType, &ThingType::isUsable>(T, "isUsable");
    member<ThingType, &ThingType::isWrapable>(T, "isWrapable");
    member<ThingType, &ThingType::isUnwrapable>(T, "isUnwrapable");
    member<ThingType, &ThingType::isTopEffect>(T, "isTopEffect");
    // The ids are kept in a form of the type's own: copied into a list.
    memberLambda(T, "getSprites", [](const std::shared_ptr<ThingType>& type) {
        if (!type)
            return skipped<std::vector<uint32_t>>();
        return std::vector<uint32_t>(type->getSprites().begin(), type->getSprites().end());
    });
    member<ThingType, &ThingType::hasAttribute>(T, "hasAttribute");
    member<ThingType, &ThingType::getClassification>(T, "getClassification");
    member<ThingType, &ThingType::hasWearOut>(T, "hasWearOut");
    member<ThingType, &ThingType::hasClockExpire>(T, "hasClockExpire");
    member<ThingType, &ThingType::hasExpire>(T, "hasExpire");
    member<ThingType, &ThingType::hasExpireStop>(T, "hasExpireStop");
    member<ThingType, &ThingType::isPodium>(T, "isPodium");
    member<ThingType, &ThingType::getDefaultAction>(T, "getDefaultAction");
    member<ThingType, &ThingType::getName>(T, "getName");
    member<ThingType, &ThingType::getDescription>(T, "getDescription");
    member<ThingType, &ThingType::isAmmo>(T, "isAmmo");
    member<ThingType, &ThingType::isDualWield>(T, "isDualWield");
    member<ThingType, &ThingType::hasSkillWheelGem>(T, "hasSkillWheelGem");
    member<ThingType, &ThingType::getSkillWheelGemQualityId>(T, "getSkillWheelGemQualityId");
    member<ThingType, &ThingType::getSkillWheelGemVocationId>(T, "getSkillWheelGemVocationId");
    member<ThingType, &ThingType::getCyclopediaType>(T, "getCyclopediaType");
    member<ThingType, &ThingType::getProficiencyId>(T, "getProficiencyId");
    member<ThingType, &ThingType::getWeaponType>(T, "getWeaponType");
    member<ThingType, &ThingType::getMinimumLevel>(T, "getMinimumLevel");
    member<ThingType, &ThingType::getImbueSlots>(T, "getImbueSlots");
    member<ThingType, &ThingType::getRestrictVocation>(T, "getRestrictVocation");
}

} // namespace bindings
