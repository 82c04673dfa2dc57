#pragma once
// Every X connection of the client opens here, so that the loss of its server
// never meets Xlib's default: exit() from whichever thread met the loss, with
// static destructors running under the other threads.
struct _XDisplay;

// Opens the display that DISPLAY names; null when it cannot. On the server's
// loss the line "Lost the connection to the X display {}: closing" is written
// once for the whole process, at once, by the thread that met it. Then, with
// onLost null (a message box), the process ends as a fatal message ends it:
// status 255, no static destructors. With onLost (the window), onLost runs and
// the connection stays broken: every later call on it returns at once, and
// the owner ends the run through its teardown. A loss while the connection is
// still being set up ends the process in either case. SIGPIPE is ignored from
// the first call on.
_XDisplay* openX11Display(void (*onLost)() = nullptr);
