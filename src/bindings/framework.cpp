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
    registerWindow();
    registerMouse();
    registerGraphics();
    registerTextures();
    registerUIManager();
    registerHtmlManager();
    registerFonts();
    registerParticleManager();
    registerShaders();
    registerUIWidget();
    registerLayouts();
    registerTextEdit();
    registerSmallWidgets();
    registerShaderPrograms();
    registerParticles();
    registerNetwork();
    registerSound();
}

} // namespace bindings

void Application::registerLuaFunctions()
{
    bindings::registerFramework();
}
