// Thing, the base of everything that stands on a tile or in a slot. The
// virtual operations answer with the object's own class; the type tests
// forward to the thing's type. hasWearout keeps the scripts' spelling.
#include "bindings/bind.h"
#include "bindings/registration.h"
#include "game/records/trade.h"
#include "lua/luagamevalues.h"
#include "world/things/container.h"
#include "world/things/thing.h"
#include "world/tiles/tile.h"

namespace bindings {

void registerThings()
{
    constexpr std::string_view T = "Thing";
    g_lua.registerClass<Thing, AttachableObject>(T);
    member<Thing, &Thing::setId>(T, "setId");
    member<Thing, &Thing::setShader>(T, "setShader");
    member<Thing, &Thing::setPosition>(T, "setPosition");
    member<Thing, &Thing::setMarked>(T, "setMarked");
    member<Thing, &Thing::setAnimate>(T, "setAnimate");
    member<Thing, &Thing::isMarked>(T, "isMarked");
    member<Thing, &Thing::getId>(T, "getId");
    member<Thing, &Thing::getTile>(T, "getTile");
    member<Thing, &Thing::getPosition>(T, "getPosition");
    member<Thing, &Thing::getServerPosition>(T, "getServerPosition");
    member<Thing, &Thing::getStackPos>(T, "getStackPos");
    member<Thing, &Thing::getMarketData>(T, "getMarketData");
    member<Thing, &Thing::getNpcSaleData>(T, "getNpcSaleData");
    member<Thing, &Thing::getMeanPrice>(T, "getMeanPrice");
    member<Thing, &Thing::getStackPriority>(T, "getStackPriority");
    member<Thing, &Thing::getParentContainer>(T, "getParentContainer");
    member<Thing, &Thing::isItem>(T, "isItem");
    member<Thing, &Thing::isMonster>(T, "isMonster");
    member<Thing, &Thing::isNpc>(T, "isNpc");
    member<Thing, &Thing::isCreature>(T, "isCreature");
    member<Thing, &Thing::isEffect>(T, "isEffect");
    member<Thing, &Thing::isMissile>(T, "isMissile");
    member<Thing, &Thing::isPlayer>(T, "isPlayer");
    member<Thing, &Thing::isLocalPlayer>(T, "isLocalPlayer");
    member<Thing, &Thing::isGround>(T, "isGround");
    member<Thing, &Thing::isGroundBorder>(T, "isGroundBorder");
    member<Thing, &Thing::isOnBottom>(T, "isOnBottom");
    member<Thing, &Thing::isOnTop>(T, "isOnTop");
    member<Thing, &Thing::isContainer>(T, "isContainer");
    member<Thing, &Thing::isForceUse>(T, "isForceUse");
    member<Thing, &Thing::isMultiUse>(T, "isMultiUse");
    member<Thing, &Thing::isRotateable>(T, "isRotateable");
    member<Thing, &Thing::isNotMoveable>(T, "isNotMoveable");
    member<Thing, &Thing::isPickupable>(T, "isPickupable");
    member<Thing, &Thing::isIgnoreLook>(T, "isIgnoreLook");
    member<Thing, &Thing::isStackable>(T, "isStackable");
    member<Thing, &Thing::isHookSouth>(T, "isHookSouth");
    member<Thing, &Thing::isTranslucent>(T, "isTranslucent");
    member<Thing, &Thing::isFullGround>(T, "isFullGround");
    member<Thing, &Thing::isMarketable>(T, "isMarketable");
    member<Thing, &Thing::isUsable>(T, "isUsable");
    member<Thing, &Thing::isWrapable>(T, "isWrapable");
    member<Thing, &Thing::isUnwrapable>(T, "isUnwrapable");
    member<Thing, &Thing::isTopEffect>(T, "isTopEffect");
    member<Thing, &Thing::isLyingCorpse>(T, "isLyingCorpse");
    member<Thing, &Thing::getDefaultAction>(T, "getDefaultAction");
    member<Thing, &Thing::getClassification>(T, "getClassification");
    member<Thing, &Thing::getCyclopediaType>(T, "getCyclopediaType");
    member<Thing, &Thing::getProficiencyId>(T, "getProficiencyId");
    member<Thing, &Thing::setHighlight>(T, "setHighlight");
    member<Thing, &Thing::isHighlighted>(T, "isHighlighted");
    member<Thing, &Thing::getExactSize>(T, "getExactSize");
    member<Thing, &Thing::getScaleFactor>(T, "getScaleFactor");
    member<Thing, &Thing::setScaleFactor>(T, "setScaleFactor");
    member<Thing, &Thing::canAnimate>(T, "canAnimate");
    member<Thing, &Thing::isAmmo>(T, "isAmmo");
    member<Thing, &Thing::hasExpireStop>(T, "hasExpireStop");
    member<Thing, &Thing::hasWearOut>(T, "hasWearout");
    registerCreatures();
}

} // namespace bindings
