#include "lua/luabinder.h"

#include <fmt/format.h>

#include "base/core/luaobject.h"

namespace luabinder {

void warnSkippedCall(lua_State* L)
{
    std::string passed;
    if (const LuaObjectPtr* slot = LuaInterface::objectSlot(L, 1); slot && *slot)
        passed = (*slot)->getClassName();
    else
        passed = lua_typename(L, lua_type(L, 1));
    // The native frames on top (the bound function, a pcall) have no line.
    lua_Debug ar{};
    for (int level = 0; lua_getstack(L, level, &ar) == 1; ++level) {
        lua_getinfo(L, "Sl", &ar);
        if (ar.currentline > 0) {
            g_logger.warning("{} (got {} at {}:{})", NIL_OBJECT_WARNING, passed, ar.short_src, ar.currentline);
            return;
        }
    }
    g_logger.warning("{} (got {})", NIL_OBJECT_WARNING, passed);
}

} // namespace luabinder
