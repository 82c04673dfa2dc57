#include "bindings/bind.h"
#include "bindings/registration.h"
#include "app/application.h"

namespace bindings {

std::vector<Bound>& boundList()
{
    static std::vector<Bound> list;
    return list;
}

void registerFramework()
{
    boundList().clear();
    registerGlobalFunctions();
    registerPlatform();
    registerApplication();
    registerCrypt();
    registerClock();
    registerConfigs();
    registerLogger();
    // LoginHttp and g_http come here with the HTTP client.
    registerModules();
    registerDispatcher();
    registerResources();
    registerStats();
    // g_proxy comes here with the proxy manager.
    registerCoreClasses();
    registerGraphicalApplication();
    // The graphics tables come here with the graphics registration.
    registerUIWidget();
}

} // namespace bindings

void Application::registerLuaFunctions()
{
    bindings::registerFramework();
}
