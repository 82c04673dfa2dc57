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
    registerHttp();
    registerModules();
    registerDispatcher();
    registerResources();
    registerStats();
    registerProxy();
    registerCoreClasses();
    registerGraphicalApplication();
    // The graphics tables come here with the graphics registration.
    registerUIWidget();
    registerSmallWidgets();
    registerTextEdit();
    // The layout and particle classes come here, then the network classes,
    // then the sound tables.
    registerNetwork();
}

} // namespace bindings

void Application::registerLuaFunctions()
{
    bindings::registerFramework();
}
