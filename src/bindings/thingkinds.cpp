// The objects drawn with the map's things: the attached effects. Their create
// takes the thing type to show and gives nil for one that does not exist.
#include "bindings/bind.h"
#include "bindings/registration.h"
#include "world/attachedeffect.h"

namespace bindings {

void registerThingKinds()
{
    g_lua.registerClass<AttachedEffect>("AttachedEffect");
    staticFunction<AttachedEffect, &AttachedEffect::create>("AttachedEffect", "create");
}

} // namespace bindings
