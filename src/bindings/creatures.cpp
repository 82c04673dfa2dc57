// Creature, on Thing: name, health, speed, outfit, walking, the pictures
// and squares drawn over it, typing, text and paperdolls. getVocation and
// setVocation are the creature's own byte, never the player's vocation.
#include <tuple>
#include <vector>

#include "bindings/bind.h"
#include "bindings/registration.h"
#include "lua/luagamevalues.h"
#include "ui/uiwidget.h"
#include "world/creatures/creature.h"
#include "world/attached/paperdoll.h"

namespace {

using CreatureRef = const std::shared_ptr<Creature>&;

// Each icon as the three numbers the server sent, in its order.
std::vector<std::tuple<uint8_t, uint8_t, uint16_t>> iconList(CreatureRef creature)
{
    std::vector<std::tuple<uint8_t, uint8_t, uint16_t>> list;
    if (!creature)
        return bindings::skipped<decltype(list)>();
    for (const CreatureIcon& icon : creature->getIcons())
        list.emplace_back(icon.a, icon.b, icon.c);
    return list;
}

} // namespace

namespace bindings {

void registerCreatures()
{
    using C = Creature;
    constexpr std::string_view T = "Creature";
    g_lua.registerClass<Creature, Thing>(T);
    creator<Creature>(T);
    member<C, &C::getId>(T, "getId");
    member<C, &C::getMasterId>(T, "getMasterId");
    member<C, &C::getName>(T, "getName");
    member<C, &C::getHealthPercent>(T, "getHealthPercent");
    member<C, &C::getManaPercent>(T, "getManaPercent");
    member<C, &C::getSpeed>(T, "getSpeed");
    member<C, &C::getBaseSpeed>(T, "getBaseSpeed");
    member<C, &C::getSkull>(T, "getSkull");
    member<C, &C::getShield>(T, "getShield");
    member<C, &C::getEmblem>(T, "getEmblem");
    member<C, &C::getType>(T, "getType");
    member<C, &C::getIcon>(T, "getIcon");
    memberLambda(T, "getIcons", [](CreatureRef creature) { return iconList(creature); });
    member<C, &C::setOutfit>(T, "setOutfit");
    member<C, &C::getOutfit>(T, "getOutfit");
    member<C, &C::getDirection>(T, "getDirection");
    member<C, &C::getStepDuration>(T, "getStepDuration");
    member<C, &C::getStepProgress>(T, "getStepProgress");
    member<C, &C::getWalkTicksElapsed>(T, "getWalkTicksElapsed");
    member<C, &C::getStepTicksLeft>(T, "getStepTicksLeft");
    member<C, &C::setDirection>(T, "setDirection");
    member<C, &C::setSkullTexture>(T, "setSkullTexture");
    member<C, &C::setShieldTexture>(T, "setShieldTexture");
    member<C, &C::setEmblemTexture>(T, "setEmblemTexture");
    member<C, &C::setTypeTexture>(T, "setTypeTexture");
    member<C, &C::setIconTexture>(T, "setIconTexture");
    member<C, &C::setIconsTexture>(T, "setIconsTexture");
    member<C, &C::setStaticWalking>(T, "setStaticWalking");
    member<C, &C::setManaPercent>(T, "setManaPercent");
    member<C, &C::showStaticSquare>(T, "showStaticSquare");
    member<C, &C::hideStaticSquare>(T, "hideStaticSquare");
    member<C, &C::isWalking>(T, "isWalking");
    member<C, &C::isInvisible>(T, "isInvisible");
    member<C, &C::isDead>(T, "isDead");
    member<C, &C::isRemoved>(T, "isRemoved");
    member<C, &C::canBeSeen>(T, "canBeSeen");
    member<C, &C::jump>(T, "jump");
    member<C, &C::setMountShader>(T, "setMountShader");
    // The name shader is a plain text: stored as given and looked up only
    // when the name is drawn.
    member<C, &C::setNameShader>(T, "setNameShader");
    member<C, &C::getNameShader>(T, "getNameShader");
    member<C, &C::setDrawOutfitColor>(T, "setDrawOutfitColor");
    member<C, &C::setDisableWalkAnimation>(T, "setDisableWalkAnimation");
    member<C, &C::isDisabledWalkAnimation>(T, "isDisabledWalkAnimation");
    member<C, &C::isTimedSquareVisible>(T, "isTimedSquareVisible");
    member<C, &C::getTimedSquareColor>(T, "getTimedSquareColor");
    member<C, &C::isStaticSquareVisible>(T, "isStaticSquareVisible");
    member<C, &C::getStaticSquareColor>(T, "getStaticSquareColor");
    member<C, &C::setBounce>(T, "setBounce");
    member<C, &C::setTyping>(T, "setTyping");
    member<C, &C::getTyping>(T, "getTyping");
    member<C, &C::sendTyping>(T, "sendTyping");
    member<C, &C::setTypingIconTexture>(T, "setTypingIconTexture");
    member<C, &C::getWidgetInformation>(T, "getWidgetInformation");
    member<C, &C::setWidgetInformation>(T, "setWidgetInformation");
    member<C, &C::isFullHealth>(T, "isFullHealth");
    member<C, &C::isCovered>(T, "isCovered");
    member<C, &C::getPaperdolls>(T, "getPaperdolls");
    member<C, &C::attachPaperdoll>(T, "attachPaperdoll");
    member<C, &C::detachPaperdollById>(T, "detachPaperdollById");
    member<C, &C::getPaperdollById>(T, "getPaperdollById");
    member<C, &C::clearPaperdolls>(T, "clearPaperdolls");
    member<C, &C::setText>(T, "setText");
    member<C, &C::getText>(T, "getText");
    member<C, &C::clearText>(T, "clearText");
    member<C, &C::canShoot>(T, "canShoot");
    member<C, &C::setVocation>(T, "setVocation");
    member<C, &C::getVocation>(T, "getVocation");
}

} // namespace bindings
