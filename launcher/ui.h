// The state that the update worker shares with the launcher window, and the
// worker's side of it. Every operation is safe from any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

struct LauncherUi
{
    std::mutex lock;                       // guards everything below
    bool ready = false;                    // a window exists and shows this record
    std::string statusTitle = "Checking for updates...";
    std::string statusDetail;
    int32_t progressDone = 0;
    int32_t progressTotal = 1;
    bool showRetry = false;
    bool showPlay = false;
    bool showClose = false;
    bool fading = false;
    bool closing = false;                  // the window was asked to close (self-update hand-over)
};

LauncherUi& launcherUi();

// 1 once the window accepted a close request; the staging loop stops on it.
extern std::atomic<int32_t> closeRequested;
// 1 while live files are being replaced; the window refuses to close meanwhile.
// The update sets and clears it through beginApply and endApply (launcher/applyguard.h).
extern std::atomic<int32_t> applyInProgress;
// The result of the last finished update run of a windowed launcher.
extern std::atomic<int32_t> launcherExitCode;
// True from the start of an update run on a worker until that worker is done
// with it; RETRY starts no second run meanwhile.
extern std::atomic<bool> uiRunActive;

// Worker side: without a window (ready false) these do nothing. Status texts
// are kept to their first 191 characters; bytes that are not UTF-8 become '?'.
void setUiStatus(std::string_view title, std::string_view detail);
void setUiProgress(int32_t done, int32_t total);
void setUiButtons(bool retry, bool play, bool close);
void startUiFadeOut();

// Window side (launcher/window.cpp). createLauncherWindow returns false when no
// window can be shown (no display); the launcher then runs without one.
bool createLauncherWindow();
// Runs the window until it closes (after the fade-out or CLOSE).
void runLauncherWindowLoop();
// Asks the window to close (the self-update hand-over); nothing without a window.
void requestLauncherWindowClose();
// Tells the window that the worker has finished its run.
void notifyLauncherWindow();
// The window's display went away (the launcher then ends with status 1).
bool launcherDisplayLost();
// Brings an already running launcher's window to the front; false when there is none.
bool raiseExistingLauncherWindow();

// The status line as shown: valid UTF-8, at most 191 characters.
std::string uiStatusText(std::string_view text);

// Worker thread bodies: one update run over launcherOptions(); the result goes to
// launcherExitCode (99 when an exception escaped the run). A run that ends
// without offering any button, fade or close gets CLOSE (and RETRY with a failure
// text when it failed), so the window always keeps a way out.
void updateThreadMain();
void retryThreadMain();
