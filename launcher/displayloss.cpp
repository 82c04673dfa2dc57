#include "launcher/displayloss.h"

#include "launcher/log.h"
#include "launcher/xioerror.h"

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <utility>

namespace {

// XOpenDisplay gives its display Xlib's exit handler until it returns.
thread_local bool t_opening = false;

void sayLost(Display* display)
{
    // Held while the line is written: a connection that ends the process
    // waits here for the line that another one is writing.
    static std::mutex mutex;
    static bool said = false;
    std::lock_guard lock(mutex);
    if (std::exchange(said, true))
        return;
    const char* name = DisplayString(display);
    logError(std::string("conexao com o display ") + (name ? name : "") + " perdida");
}

[[noreturn]] void endProcess()
{
    std::fflush(nullptr);
    std::_Exit(1);
}

// Process-wide, called before the display's exit handler. Xlib's default
// handler here would print a line of its own.
int onIOError(Display* display)
{
    sayLost(display);
    if (t_opening)
        endProcess();
    return 0;
}

void endOnLoss(Display*, void*)
{
    endProcess();
}

// Since libX11 1.7 an exit handler may return: the display is then marked
// broken and every later call on it returns at once.
void carryOnAfterLoss(Display* display, void* onLost)
{
    reinterpret_cast<void (*)()>(onLost)();
    balanceLocksAfterIOError(display);
}

} // namespace

Display* openLauncherDisplay(void (*onLost)())
{
    XSetIOErrorHandler(onIOError);
    t_opening = true;
    Display* display = XOpenDisplay(nullptr);
    t_opening = false;
    if (!display)
        return nullptr;
    if (onLost)
        XSetIOErrorExitHandler(display, carryOnAfterLoss, reinterpret_cast<void*>(onLost));
    else
        XSetIOErrorExitHandler(display, endOnLoss, nullptr);
    return display;
}
