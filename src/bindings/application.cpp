// g_app, first block: names, run state, build facts, exit and restart.
#include "app/buildinfo.h"
#include "app/graphicalapplication.h"
#include "bindings/bind.h"
#include "bindings/registration.h"

namespace bindings {

void registerApplication()
{
    constexpr std::string_view T = "g_app";
    g_lua.createGlobalTable(T);
    singleton<&Application::setName, &g_app>(T, "setName");
    singleton<&Application::setCompactName, &g_app>(T, "setCompactName");
    singleton<&Application::setOrganizationName, &g_app>(T, "setOrganizationName");
    singleton<&Application::isRunning, &g_app>(T, "isRunning");
    singleton<&Application::isStopping, &g_app>(T, "isStopping");
    singleton<&Application::getName, &g_app>(T, "getName");
    singleton<&Application::getCompactName, &g_app>(T, "getCompactName");
    tableLambda(T, "getVersion", [] { return BuildInfo::version; });
    tableLambda(T, "getBuildCompiler", [] { return BuildInfo::compiler; });
    tableLambda(T, "getBuildDate", [] { return BuildInfo::date; });
    tableLambda(T, "getBuildRevision", [] { return BuildInfo::revision; });
    tableLambda(T, "getBuildCommit", [] { return BuildInfo::commit; });
    tableLambda(T, "getBuildType", [] { return BuildInfo::type; });
    tableLambda(T, "getBuildArch", [] { return BuildInfo::arch; });
    tableLambda(T, "getOs", [] { return BuildInfo::os; });
    singleton<&Application::getStartupOptions, &g_app>(T, "getStartupOptions");
    // Virtual: the running application's own exit and restart.
    singleton<&Application::exit, &g_app>(T, "exit");
    singleton<&Application::restart, &g_app>(T, "restart");
}

} // namespace bindings
