/*
 * Holds the one record that the update worker fills and the window draws, with the atomics through
 * which the two sides tell each other about closing, applying and running. The status, progress
 * and button setters change the record under its lock and only while ready is set; where a setter
 * wakes the window, it does so after releasing the lock. A worker run calls UpdateRun, turns an
 * escaped exception into code 99, stores the code, adds buttons where none are shown, and then
 * clears uiRunActive.
 */
#include "launcher/ui.h"

#include "launcher/log.h"
#include "launcher/options.h"
#include "launcher/updaterun.h"

#include <exception>

std::atomic<int32_t> closeRequested{0};
std::atomic<int32_t> applyInProgress{0};
std::atomic<int32_t> launcherExitCode{0};
std::atomic<bool> uiRunActive{false};

LauncherUi& launcherUi()
{
    static LauncherUi ui;
    return ui;
}

// Each pass yields one character: a whole valid sequence, or one '?' for one bad byte. The limit
// of 191 therefore counts characters, not bytes, and the cut never splits a sequence.
std::string uiStatusText(std::string_view text)
{
    constexpr size_t kMaxCharacters = 191;
    std::string out;
    size_t characters = 0;
    for (size_t i = 0; i < text.size() && characters < kMaxCharacters; ++characters) {
        const auto c = static_cast<unsigned char>(text[i]);
        size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        bool valid = length > 0 && i + length <= text.size();
        // The lead byte gives the length, and its low bits start the code point: 0xC3 0xA9 has
        // length 2, starts with 3 and ends as 3 * 64 + 0x29 = 0xE9.
        uint32_t code = length == 1 ? c : length == 2 ? c & 0x1f : length == 3 ? c & 0x0f : c & 0x07;
        for (size_t k = 1; valid && k < length; ++k) {
            const auto t = static_cast<unsigned char>(text[i + k]);
            valid = (t >> 6) == 2;
            code = (code << 6) | (t & 0x3f);
        }
        // No overlong forms, surrogates or values beyond the last code point.
        static constexpr uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
        valid = valid && code >= kLeast[length] && code <= 0x10ffff && (code < 0xd800 || code > 0xdfff);
        if (valid) {
            out.append(text.substr(i, length));
            i += length;
        } else {
            out.push_back('?');
            // Only the bad byte is passed over, so a valid character right after it survives: 0xE9
            // followed by 'a' gives "?a".
            ++i;
        }
    }
    return out;
}

void setUiStatus(std::string_view title, std::string_view detail)
{
    LauncherUi& ui = launcherUi();
    {
        const std::string shownTitle = uiStatusText(title);
        const std::string shownDetail = uiStatusText(detail);
        std::lock_guard guard(ui.lock);
        if (!ui.ready)
            return;
        ui.statusTitle = shownTitle;
        ui.statusDetail = shownDetail;
    }
    notifyLauncherWindow();
}

// The next timer tick shows the change: progress alone causes no extra frame.
void setUiProgress(int32_t done, int32_t total)
{
    LauncherUi& ui = launcherUi();
    std::lock_guard guard(ui.lock);
    if (!ui.ready)
        return;
    ui.progressDone = done;
    ui.progressTotal = total < 1 ? 1 : total;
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

namespace {

void offerWayOut(int32_t code)
{
    LauncherUi& ui = launcherUi();
    {
        std::lock_guard guard(ui.lock);
        // A button, a fade or a close request means the run has already settled how it ends. Code
        // 16 from UpdateRun, for instance, comes with no button, so it gets the failure text,
        // RETRY and CLOSE.
        if (!ui.ready || ui.showRetry || ui.showPlay || ui.showClose || ui.fading || ui.closing
            || closeRequested.load() != 0)
            return;
        if (code != 0) {
            ui.statusTitle = "Nao foi possivel aplicar a atualizacao.";
            ui.statusDetail.clear();
            ui.showRetry = true;
        }
        ui.showClose = true;
    }
    notifyLauncherWindow();
}

void runOnWorker()
{
    uiRunActive.store(true);
    int32_t code;
    try {
        code = UpdateRun(launcherOptions());
    } catch (const std::exception& e) {
        logError(std::string("excecao: ") + e.what());
        setUiStatus("Nao foi possivel aplicar a atualizacao.", "");
        setUiButtons(true, false, true);
        code = 99;
    } catch (...) {
        logError("excecao desconhecida");
        setUiStatus("Nao foi possivel aplicar a atualizacao.", "");
        setUiButtons(true, false, true);
        code = 99;
    }
    launcherExitCode.store(code);
    offerWayOut(code);
    uiRunActive.store(false);
    notifyLauncherWindow();
}

} // namespace

// The first run and the runs that RETRY starts end alike: a retry that fails by
// an exception shows the failure and its buttons as the first run does.
void updateThreadMain()
{
    runOnWorker();
}

void retryThreadMain()
{
    runOnWorker();
}
