/*
 * Rebalances a broken display's locks through Xlib's internals.
 */
#include "base/window/x11ioerror.h"

#include <X11/Xlib.h>
#include <X11/Xlibint.h>

void balanceLocksAfterIOError(Display* display)
{
    // Must come first: it takes the mutex itself.
    XUnlockDisplay(display);
    LockDisplay(display);
}
