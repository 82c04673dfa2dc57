// The objects drawn with the map's things: the attached effects. Their create
// takes the thing type to show and gives nil for one that does not exist.
// attachEffect here is the effect's own list of children, not the attachable
// objects' one; nil and a cycle are refused by the effect itself.
#include "bindings/bind.h"
#include "bindings/registration.h"
#include "lua/luagamevalues.h"
#include "world/attached/attachedeffect.h"

namespace bindings {

void registerThingKinds()
{
    using A = AttachedEffect;
    constexpr std::string_view T = "AttachedEffect";
    g_lua.registerClass<AttachedEffect>(T);
    staticFunction<AttachedEffect, &AttachedEffect::create>(T, "create");
    member<A, &A::clone>(T, "clone");
    member<A, &A::getId>(T, "getId");
    member<A, &A::getSpeed>(T, "getSpeed");
    member<A, &A::setOnTop>(T, "setOnTop");
    member<A, &A::setSpeed>(T, "setSpeed");
    member<A, &A::setDisableWalkAnimation>(T, "setDisableWalkAnimation");
    member<A, &A::setOpacity>(T, "setOpacity");
    member<A, &A::setDuration>(T, "setDuration");
    member<A, &A::getDuration>(T, "getDuration");
    member<A, &A::setHideOwner>(T, "setHideOwner");
    member<A, &A::setLoop>(T, "setLoop");
    member<A, &A::setPermanent>(T, "setPermanent");
    member<A, &A::isPermanent>(T, "isPermanent");
    member<A, &A::setTransform>(T, "setTransform");
    member<A, &A::setOffset>(T, "setOffset");
    member<A, &A::setDirOffset>(T, "setDirOffset");
    member<A, &A::setOnTopByDir>(T, "setOnTopByDir");
    member<A, &A::setShader>(T, "setShader");
    member<A, &A::setSize>(T, "setSize");
    member<A, &A::canDrawOnUI>(T, "canDrawOnUI");
    member<A, &A::setCanDrawOnUI>(T, "setCanDrawOnUI");
    // The refusal is logged by the effect; scripts get no answer.
    memberLambda(T, "attachEffect", [](const AttachedEffectPtr& effect, const AttachedEffectPtr& child) {
        if (!effect)
            return skipped();
        effect->attachEffect(child);
    });
    member<A, &A::setDrawOrder>(T, "setDrawOrder");
    member<A, &A::setLight>(T, "setLight");
    member<A, &A::setBounce>(T, "setBounce");
    member<A, &A::setPulse>(T, "setPulse");
    member<A, &A::setFade>(T, "setFade");
    member<A, &A::setFollowOwner>(T, "setFollowOwner");
    member<A, &A::isFollowingOwner>(T, "isFollowingOwner");
    member<A, &A::setDirection>(T, "setDirection");
    member<A, &A::getDirection>(T, "getDirection");
    member<A, &A::move>(T, "move");
}

} // namespace bindings
