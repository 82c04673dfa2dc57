// g_app, second block: the graphical application's flags, frame rates,
// scales and screenshots, added to the table registerApplication made.
#include "app/graphicalapplication.h"
#include "bindings/bind.h"
#include "bindings/registration.h"

namespace bindings {

void registerGraphicalApplication()
{
    constexpr std::string_view T = "g_app";
    singleton<&GraphicalApplication::isOnInputEvent, &g_app>(T, "isOnInputEvent");
    singleton<&GraphicalApplication::optimize, &g_app>(T, "optimize");
    singleton<&GraphicalApplication::forceEffectOptimization, &g_app>(T, "forceEffectOptimization");
    singleton<&GraphicalApplication::setDrawEffectOnTop, &g_app>(T, "setDrawEffectOnTop");
    singleton<&GraphicalApplication::getFps, &g_app>(T, "getFps");
    singleton<&GraphicalApplication::getGraphicsFps, &g_app>(T, "getGraphicsFps");
    singleton<&GraphicalApplication::getProcessingFps, &g_app>(T, "getProcessingFps");
    singleton<&GraphicalApplication::getMaxFps, &g_app>(T, "getMaxFps");
    singleton<&GraphicalApplication::setMaxFps, &g_app>(T, "setMaxFps");
    singleton<&GraphicalApplication::getTargetFps, &g_app>(T, "getTargetFps");
    singleton<&GraphicalApplication::setTargetFps, &g_app>(T, "setTargetFps");
    singleton<&GraphicalApplication::resetTargetFps, &g_app>(T, "resetTargetFps");
    singleton<&GraphicalApplication::isDrawingTexts, &g_app>(T, "isDrawingTexts");
    singleton<&GraphicalApplication::setDrawTexts, &g_app>(T, "setDrawTexts");
    singleton<&GraphicalApplication::setLoadingAsyncTexture, &g_app>(T, "setLoadingAsyncTexture");
    singleton<&GraphicalApplication::isEncrypted, &g_app>(T, "isEncrypted");
    singleton<&GraphicalApplication::isScaled, &g_app>(T, "isScaled");
    singleton<&GraphicalApplication::setHUDScale, &g_app>(T, "setHUDScale");
    singleton<&GraphicalApplication::setCreatureInformationScale, &g_app>(T, "setCreatureInformationScale");
    singleton<&GraphicalApplication::setAnimatedTextScale, &g_app>(T, "setAnimatedTextScale");
    singleton<&GraphicalApplication::setStaticTextScale, &g_app>(T, "setStaticTextScale");
    singleton<&GraphicalApplication::doScreenshot, &g_app>(T, "doScreenshot");
    singleton<&GraphicalApplication::doMapScreenshot, &g_app>(T, "doMapScreenshot");
}

} // namespace bindings
