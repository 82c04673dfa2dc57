#include "launcher/options.h"

#include <cstdlib>
#include <cstring>

std::filesystem::path launcherProgramFolder()
{
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return {};
    return self.parent_path();
}

LauncherOptions parseLauncherOptions(int argc, const char* const* argv)
{
    LauncherOptions o;
    o.clientRoot = launcherProgramFolder();
    o.manifestUrl = std::string("https://") + DV_LAUNCHER_UPDATE_HOST + "/client/update/manifest.json";
    o.filesBaseUrl = std::string("https://") + DV_LAUNCHER_UPDATE_HOST + "/client/update/files/";

    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        const bool hasOne = i + 1 < argc;
        const bool hasTwo = i + 2 < argc;
        if (std::strcmp(arg, "--client-root") == 0 && hasOne) {
            o.clientRoot = argv[++i];
        } else if (std::strcmp(arg, "--log-file") == 0 && hasOne) {
            o.logFile = argv[++i];
        } else if (std::strcmp(arg, "--skip-launch") == 0) {
            o.skipLaunch = true;
        } else if (std::strcmp(arg, "--simulate-apply-fail") == 0) {
            o.simulateApplyFail = true;
        } else if (std::strcmp(arg, "--require-update") == 0) {
            o.requireUpdate = true;
        } else if (std::strcmp(arg, "--full-scan") == 0) {
            o.fullScan = true;
        } else if (std::strcmp(arg, "--finalize-self-update") == 0 && hasTwo) {
            o.finalizeSelfUpdate = true;
            o.clientRoot = argv[++i];
            o.parentPid = static_cast<int32_t>(std::strtol(argv[++i], nullptr, 10));
        } else if (std::strcmp(arg, "--local-update-test") == 0 && hasOne) {
            o.localUpdateTest = true;
            o.localUpdateRoot = argv[++i];
        }
    }
    return o;
}

LauncherOptions& launcherOptions()
{
    static LauncherOptions options;
    return options;
}
