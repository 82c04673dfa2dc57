// ProtocolGame (on the framework's Protocol) and AttachableObject, the base
// of everything that carries attached effects and widgets.
#include "bindings/bind.h"
#include "bindings/registration.h"
#include "game/protocolgame.h"
#include "world/attachableobject.h"

namespace bindings {

void registerProtocolGame()
{
    g_lua.registerClass<ProtocolGame, Protocol>("ProtocolGame");
    creator<ProtocolGame>("ProtocolGame");

    g_lua.registerClass<AttachableObject>("AttachableObject");
}

} // namespace bindings
