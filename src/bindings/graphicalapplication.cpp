// g_app, second block: the graphical application's frame rates, input state
// and screenshots, added to the table registerApplication made.
#include "app/graphicalapplication.h"
#include "bindings/bind.h"
#include "bindings/registration.h"

namespace bindings {

void registerGraphicalApplication()
{
    constexpr std::string_view T = "g_app";
    singleton<&GraphicalApplication::getFps, &g_app>(T, "getFps");
    singleton<&GraphicalApplication::getGraphicsFps, &g_app>(T, "getGraphicsFps");
    singleton<&GraphicalApplication::getProcessingFps, &g_app>(T, "getProcessingFps");
    singleton<&GraphicalApplication::getMaxFps, &g_app>(T, "getMaxFps");
    singleton<&GraphicalApplication::setMaxFps, &g_app>(T, "setMaxFps");
    singleton<&GraphicalApplication::getTargetFps, &g_app>(T, "getTargetFps");
    singleton<&GraphicalApplication::setTargetFps, &g_app>(T, "setTargetFps");
    singleton<&GraphicalApplication::resetTargetFps, &g_app>(T, "resetTargetFps");
    singleton<&GraphicalApplication::isOnInputEvent, &g_app>(T, "isOnInputEvent");
    singleton<&GraphicalApplication::isScaled, &g_app>(T, "isScaled");
    singleton<&GraphicalApplication::isEncrypted, &g_app>(T, "isEncrypted");
    singleton<&GraphicalApplication::doScreenshot, &g_app>(T, "doScreenshot");
    singleton<&GraphicalApplication::doMapScreenshot, &g_app>(T, "doMapScreenshot");
}

} // namespace bindings
