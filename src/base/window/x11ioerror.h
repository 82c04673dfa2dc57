#pragma once
// A display whose connection broke, left usable by Xlib's callers when the
// I/O error exit handler returns. Apart because Xlibint.h's min and max
// macros break the standard headers.
struct _XDisplay;

// Xlib's I/O error path takes the display's user lock and releases its mutex
// before it calls the exit handler, and the Xlib call that met the error
// releases the mutex again once the handler returns. Called last in that
// handler: gives the user lock back (other threads' calls on the display then
// return at once instead of waiting for ever) and takes the mutex, so that
// both balance.
void balanceLocksAfterIOError(_XDisplay* display);
