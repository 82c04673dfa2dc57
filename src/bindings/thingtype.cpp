// ThingType: the look and the attributes of one item, creature, effect or
// missile type. create makes an empty type of no category.
#include "assets/thingtype.h"
#include "bindings/bind.h"
#include "bindings/registration.h"

namespace bindings {

void registerThingType()
{
    g_lua.registerClass<ThingType>("ThingType");
    creator<ThingType>("ThingType");
}

} // namespace bindings
