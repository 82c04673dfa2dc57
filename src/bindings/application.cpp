// The framework's Lua functions the application needs to run today. The full
// registration (every singleton and class through the binder) replaces this.
#include "app/application.h"
#include "app/buildinfo.h"
#include "app/graphicalapplication.h"
#include "base/log/logger.h"
#include "base/resources/resourcemanager.h"
#include "lua/luainterface.h"
#include "markup/modulemanager.h"

namespace bindings {
void registerUIWidget();
}

namespace {

using Fn = LuaCppFunction;

template<typename F>
void bind(const char* global, const char* field, F&& f)
{
    g_lua.bindGlobalTableFunction(global, field, Fn(std::forward<F>(f)));
}

// A no-result binding of a member taking nothing.
template<typename F>
Fn action(F f)
{
    return [f](LuaInterface*) { f(); return 0; };
}

template<typename F>
Fn stringResult(F f)
{
    return [f](LuaInterface* lua) { lua->pushString(std::string_view(f())); return 1; };
}

template<typename F>
Fn boolResult(F f)
{
    return [f](LuaInterface* lua) { lua->pushBoolean(f()); return 1; };
}

template<typename F>
Fn integerResult(F f)
{
    return [f](LuaInterface* lua) { lua->pushInteger(static_cast<int64_t>(f())); return 1; };
}

// The first argument as text; the message texts reach the logger as data,
// never as a format.
std::string argString(LuaInterface* lua, int index)
{
    return lua->getTop() >= index ? lua->toString(index) : std::string();
}

int64_t argInteger(LuaInterface* lua, int index)
{
    return lua->getTop() >= index ? lua->toInteger(index) : 0;
}

Fn logAt(Fw::LogLevel level)
{
    return [level](LuaInterface* lua) { g_logger.log(level, argString(lua, 1)); return 0; };
}

} // namespace

void Application::registerLuaFunctions()
{
    bindings::registerUIWidget();
    g_lua.createGlobalTable("g_app");
    bind("g_app", "setName", [](LuaInterface* lua) { g_app.setName(argString(lua, 1)); return 0; });
    bind("g_app", "setCompactName", [](LuaInterface* lua) { g_app.setCompactName(argString(lua, 1)); return 0; });
    bind("g_app", "setOrganizationName", [](LuaInterface* lua) { g_app.setOrganizationName(argString(lua, 1)); return 0; });
    bind("g_app", "getName", stringResult([] { return g_app.getName(); }));
    bind("g_app", "getCompactName", stringResult([] { return g_app.getCompactName(); }));
    bind("g_app", "getStartupOptions", stringResult([] { return g_app.getStartupOptions(); }));
    bind("g_app", "isRunning", boolResult([] { return g_app.isRunning(); }));
    bind("g_app", "isStopping", boolResult([] { return g_app.isStopping(); }));
    bind("g_app", "getVersion", stringResult([] { return BuildInfo::version; }));
    bind("g_app", "getBuildCommit", stringResult([] { return BuildInfo::commit; }));
    bind("g_app", "getBuildRevision", stringResult([] { return BuildInfo::revision; }));
    bind("g_app", "getBuildDate", stringResult([] { return BuildInfo::date; }));
    bind("g_app", "getBuildCompiler", stringResult([] { return BuildInfo::compiler; }));
    bind("g_app", "getBuildType", stringResult([] { return BuildInfo::type; }));
    bind("g_app", "getBuildArch", stringResult([] { return BuildInfo::arch; }));
    bind("g_app", "getOs", stringResult([] { return BuildInfo::os; }));
    bind("g_app", "exit", action([] { g_app.exit(); }));
    bind("g_app", "restart", action([] { g_app.restart(); }));

    g_lua.createGlobalTable("g_logger");
    bind("g_logger", "log", [](LuaInterface* lua) {
        g_logger.log(static_cast<Fw::LogLevel>(argInteger(lua, 1)), argString(lua, 2));
        return 0;
    });
    bind("g_logger", "debug", logAt(Fw::LogDebug));
    bind("g_logger", "info", logAt(Fw::LogInfo));
    bind("g_logger", "warning", logAt(Fw::LogWarning));
    bind("g_logger", "error", logAt(Fw::LogError));
    bind("g_logger", "fatal", logAt(Fw::LogFatal));
    bind("g_logger", "setLogFile", [](LuaInterface* lua) { g_logger.setLogFile(argString(lua, 1)); return 0; });
    bind("g_logger", "fireOldMessages", action([] { g_logger.fireOldMessages(); }));
    bind("g_logger", "setLevel", [](LuaInterface* lua) {
        g_logger.setLevel(static_cast<Fw::LogLevel>(argInteger(lua, 1)));
        return 0;
    });
    bind("g_logger", "getLevel", integerResult([] { return g_logger.getLevel(); }));

    g_lua.createGlobalTable("g_resources");
    bind("g_resources", "setupUserWriteDir", [](LuaInterface* lua) {
        lua->pushBoolean(g_resources.setupUserWriteDir(argString(lua, 1)));
        return 1;
    });
    bind("g_resources", "getWriteDir", stringResult([] { return g_resources.getWriteDir(); }));
    bind("g_resources", "getWorkDir", stringResult([] { return g_resources.getWorkDir(); }));
    bind("g_resources", "fileExists", [](LuaInterface* lua) {
        lua->pushBoolean(g_resources.fileExists(argString(lua, 1)));
        return 1;
    });

    g_lua.createGlobalTable("g_modules");
    bind("g_modules", "discoverModules", action([] { g_modules.discoverModules(); }));
    bind("g_modules", "autoLoadModules", [](LuaInterface* lua) {
        g_modules.autoLoadModules(static_cast<int>(argInteger(lua, 1)));
        return 0;
    });
    bind("g_modules", "ensureModuleLoaded", [](LuaInterface* lua) {
        g_modules.ensureModuleLoaded(argString(lua, 1));
        return 0;
    });
    bind("g_modules", "unloadModules", action([] { g_modules.unloadModules(); }));
    bind("g_modules", "reloadModules", action([] { g_modules.reloadModules(); }));
    bind("g_modules", "enableAutoReload", action([] { g_modules.enableAutoReload(); }));

    // Second block of g_app: the graphical application.
    bind("g_app", "getFps", integerResult([] { return g_app.getFps(); }));
    bind("g_app", "getGraphicsFps", integerResult([] { return g_app.getGraphicsFps(); }));
    bind("g_app", "getProcessingFps", integerResult([] { return g_app.getProcessingFps(); }));
    bind("g_app", "getMaxFps", integerResult([] { return g_app.getMaxFps(); }));
    bind("g_app", "setMaxFps", [](LuaInterface* lua) { g_app.setMaxFps(static_cast<uint16_t>(argInteger(lua, 1))); return 0; });
    bind("g_app", "getTargetFps", integerResult([] { return g_app.getTargetFps(); }));
    bind("g_app", "setTargetFps", [](LuaInterface* lua) { g_app.setTargetFps(static_cast<uint16_t>(argInteger(lua, 1))); return 0; });
    bind("g_app", "resetTargetFps", action([] { g_app.resetTargetFps(); }));
    bind("g_app", "isOnInputEvent", boolResult([] { return g_app.isOnInputEvent(); }));
    bind("g_app", "isScaled", boolResult([] { return g_app.isScaled(); }));
    bind("g_app", "isEncrypted", boolResult([] { return g_app.isEncrypted(); }));
    bind("g_app", "doScreenshot", [](LuaInterface* lua) { g_app.doScreenshot(argString(lua, 1)); return 0; });
    bind("g_app", "doMapScreenshot", [](LuaInterface* lua) { g_app.doMapScreenshot(argString(lua, 1)); return 0; });
}
