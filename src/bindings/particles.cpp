// ParticleEffectType and UIParticles: the effect types g_particles reads
// from qvps files, and the widget that runs effects by name.
#include "bindings/bind.h"
#include "bindings/registration.h"
#include "graphics/particleeffecttype.h"
#include "lua/luainterface.h"
#include "ui/uiparticles.h"

namespace bindings {

void registerParticles()
{
    {
        constexpr std::string_view C = "ParticleEffectType";
        using T = ParticleEffectType;
        g_lua.registerClass<ParticleEffectType>(C);
        creator<T>(C);
        member<T, &T::getName>(C, "getName");
        member<T, &T::getDescription>(C, "getDescription");
    }
    {
        constexpr std::string_view C = "UIParticles";
        using T = UIParticles;
        g_lua.registerClass<UIParticles, UIWidget>(C);
        creator<T>(C);
        member<T, &T::addEffect>(C, "addEffect");
        member<T, &T::setEffect>(C, "setEffect");
        member<T, &T::clearEffects>(C, "clearEffects");
    }
}

} // namespace bindings
