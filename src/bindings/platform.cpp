// g_platform: processes, files on disk, the browser and file explorer, the
// system's facts and the device record.
#include "base/platform/platform.h"
#include "bindings/bind.h"
#include "bindings/registration.h"

namespace bindings {

void registerPlatform()
{
    constexpr std::string_view T = "g_platform";
    g_lua.createGlobalTable(T);
    singleton<&Platform::spawnProcess, &g_platform>(T, "spawnProcess");
    singleton<&Platform::getProcessId, &g_platform>(T, "getProcessId");
    singleton<&Platform::isProcessRunning, &g_platform>(T, "isProcessRunning");
    singleton<&Platform::copyFile, &g_platform>(T, "copyFile");
    singleton<&Platform::fileExists, &g_platform>(T, "fileExists");
    singleton<&Platform::removeFile, &g_platform>(T, "removeFile");
    singleton<&Platform::killProcess, &g_platform>(T, "killProcess");
    singleton<&Platform::getTempPath, &g_platform>(T, "getTempPath");
    singleton<&Platform::openUrl, &g_platform>(T, "openUrl");
    singleton<&Platform::getCPUName, &g_platform>(T, "getCPUName");
    singleton<&Platform::getTotalSystemMemory, &g_platform>(T, "getTotalSystemMemory");
    singleton<&Platform::getMemoryUsage, &g_platform>(T, "getMemoryUsage");
    singleton<&Platform::getOSName, &g_platform>(T, "getOSName");
    tableFunction<&Platform::getFileModificationTime>(T, "getFileModificationTime");
    singleton<&Platform::getDevice, &g_platform>(T, "getDevice");
    singleton<&Platform::getDeviceShortName, &g_platform>(T, "getDeviceShortName");
    singleton<&Platform::getOsShortName, &g_platform>(T, "getOsShortName");
    singleton<&Platform::isDesktop, &g_platform>(T, "isDesktop");
    singleton<&Platform::isMobile, &g_platform>(T, "isMobile");
    singleton<&Platform::isBrowser, &g_platform>(T, "isBrowser");
    singleton<&Platform::isConsole, &g_platform>(T, "isConsole");
    singleton<&Platform::openDir, &g_platform>(T, "openDir");
}

} // namespace bindings
