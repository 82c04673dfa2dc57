#include "lua/luacallback.h"

#include <fmt/format.h>

#include "base/core/event.h"
#include "base/log/logger.h"

namespace lua_callback_diag {

LuaStdFunctionRef::~LuaStdFunctionRef()
{
    if (ref >= 0)
        g_lua.unref(ref); // nothing once the state is closed
    ref = -1;
}

std::string describeBindSite(int index)
{
    std::string text = g_lua.describeFunction(index);
    text += " bind=";
    text += g_lua.getSource(1);
    text += " bind2=";
    text += g_lua.getSource(2);
    return text;
}

bool pushFunction(const LuaStdFunctionRef& holder)
{
    g_lua.getRef(holder.ref);
    if (g_lua.isFunction())
        return true;
    g_lua.pop(1);
    return false;
}

void throwExpired(const LuaStdFunctionRef& holder)
{
    const std::string& event = currentEventName();
    const std::string owner = event.empty() ? "std::function" : event;
    throw LuaException(fmt::format("attempt to call an expired lua function from C++,"
                                   "did you forget to hold a reference for that function? "
                                   "[EXPIRED-LUA-CALLBACK] callback/container type=std::function "
                                   "callback id/ref={} C++ owner/object={} event id=n/a source/module={} "
                                   "function name={}",
                                   holder.ref, owner, holder.description, holder.description),
                       -1);
}

void callPushed(int numArgs)
{
    const int results = g_lua.safeCall(numArgs, -1);
    g_lua.pop(results);
}

void logFailure(const LuaException& e)
{
    // A Lua error is in the log already, with its traceback.
    if (!e.logged())
        g_logger.error("Lua function callback failed: {}", e.what());
}

} // namespace lua_callback_diag
