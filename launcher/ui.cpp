#include "launcher/ui.h"

#include "launcher/log.h"
#include "launcher/options.h"
#include "launcher/updaterun.h"

#include <exception>

std::atomic<int32_t> closeRequested{0};
std::atomic<int32_t> applyInProgress{0};
std::atomic<int32_t> launcherExitCode{0};

LauncherUi& launcherUi()
{
    static LauncherUi ui;
    return ui;
}

void setUiStatus(std::string_view title, std::string_view detail)
{
    LauncherUi& ui = launcherUi();
    {
        std::lock_guard guard(ui.lock);
        if (!ui.ready)
            return;
        ui.statusTitle.assign(title);
        ui.statusDetail.assign(detail);
    }
    notifyLauncherWindow();
}

void setUiProgress(int32_t done, int32_t total)
{
    LauncherUi& ui = launcherUi();
    {
        std::lock_guard guard(ui.lock);
        if (!ui.ready)
            return;
        ui.progressDone = done;
        ui.progressTotal = total < 1 ? 1 : total;
    }
    notifyLauncherWindow();
}

void setUiButtons(bool retry, bool play, bool close)
{
    LauncherUi& ui = launcherUi();
    {
        std::lock_guard guard(ui.lock);
        if (!ui.ready)
            return;
        ui.showRetry = retry;
        ui.showPlay = play;
        ui.showClose = close;
    }
    notifyLauncherWindow();
}

void startUiFadeOut()
{
    LauncherUi& ui = launcherUi();
    {
        std::lock_guard guard(ui.lock);
        ui.fading = true;
    }
    notifyLauncherWindow();
}

void updateThreadMain()
{
    try {
        launcherExitCode.store(UpdateRun(launcherOptions()));
    } catch (const std::exception& e) {
        logError(std::string("excecao: ") + e.what());
        setUiStatus("Nao foi possivel aplicar a atualizacao.", "");
        setUiButtons(true, false, true);
        launcherExitCode.store(99);
    }
    notifyLauncherWindow();
}

void retryThreadMain()
{
    try {
        launcherExitCode.store(UpdateRun(launcherOptions()));
    } catch (...) {
        launcherExitCode.store(99);
    }
    notifyLauncherWindow();
}
