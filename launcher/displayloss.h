#pragma once
// Every X connection of the launcher opens here, so that the loss of its
// server never meets Xlib's default: exit() from whichever thread met the
// loss, with static destructors running under the other threads.
struct _XDisplay;

// Opens the display that DISPLAY names; null when it cannot. On the server's
// loss "conexao com o display <name> perdida" is reported once for the whole
// process. Then, with onLost null (the look for a running launcher's window),
// the process ends at once with status 1 and no static destructors. With
// onLost (the window), onLost runs and the connection stays broken: every
// later call on it returns at once, and the window closes as a close does. A
// loss while the connection is still being set up ends the process in either
// case. A write to a server that has gone reaches Xlib as an error, not as a
// signal: the launcher ignores SIGPIPE from its start (ignoreWriteSignals).
_XDisplay* openLauncherDisplay(void (*onLost)() = nullptr);
