// Paperdoll, the outfit overlays: no create (they come from g_paperdolls or a
// creature). hasAddon answers a number, 1 or 0, which scripts compare.
#include "base/core/outfit.h"
#include "bindings/bind.h"
#include "bindings/registration.h"
#include "lua/luagamevalues.h"
#include "world/attached/paperdoll.h"

namespace bindings {

void registerPaperdolls()
{
    using P = Paperdoll;
    constexpr std::string_view T = "Paperdoll";
    g_lua.registerClass<Paperdoll>(T);
    member<P, &P::clone>(T, "clone");
    member<P, &P::getId>(T, "getId");
    member<P, &P::getSpeed>(T, "getSpeed");
    member<P, &P::setOnTop>(T, "setOnTop");
    member<P, &P::setSpeed>(T, "setSpeed");
    member<P, &P::setOpacity>(T, "setOpacity");
    member<P, &P::setOffset>(T, "setOffset");
    member<P, &P::setDirOffset>(T, "setDirOffset");
    member<P, &P::setOnTopByDir>(T, "setOnTopByDir");
    member<P, &P::setShader>(T, "setShader");
    member<P, &P::setSizeFactor>(T, "setSizeFactor");
    member<P, &P::setPriority>(T, "setPriority");
    member<P, &P::canDrawOnUI>(T, "canDrawOnUI");
    member<P, &P::setCanDrawOnUI>(T, "setCanDrawOnUI");
    member<P, &P::setOnlyAddon>(T, "setOnlyAddon");
    member<P, &P::setAddons>(T, "setAddons");
    memberLambda(T, "hasAddon", [](const PaperdollPtr& paperdoll, uint32_t mask) -> uint32_t {
        if (!paperdoll)
            return skipped<uint32_t>();
        return paperdoll->hasAddon(mask) ? 1 : 0;
    });
    member<P, &P::setAddon>(T, "setAddon");
    member<P, &P::removeAddon>(T, "removeAddon");
    member<P, &P::reset>(T, "reset");
    member<P, &P::setColor>(T, "setColor");
    member<P, &P::setHeadColor>(T, "setHeadColor");
    member<P, &P::setBodyColor>(T, "setBodyColor");
    member<P, &P::setLegsColor>(T, "setLegsColor");
    member<P, &P::setFeetColor>(T, "setFeetColor");
    member<P, &P::getHeadColor>(T, "getHeadColor");
    member<P, &P::getBodyColor>(T, "getBodyColor");
    member<P, &P::getLegsColor>(T, "getLegsColor");
    member<P, &P::getFeetColor>(T, "getFeetColor");
    member<P, &P::setColorByOutfit>(T, "setColorByOutfit");
    member<P, &P::setMountOffset>(T, "setMountOffset");
    member<P, &P::setMountOnTopByDir>(T, "setMountOnTopByDir");
    member<P, &P::setMountDirOffset>(T, "setMountDirOffset");
    member<P, &P::setUseMountPattern>(T, "setUseMountPattern");
    member<P, &P::setShowOnMount>(T, "setShowOnMount");
}

} // namespace bindings
