#pragma once
// A small blocking message window over plain Xlib, for the moments when the
// client's own window may not exist (a fatal error at start-up, the crash box).
#include <string_view>

// Shows text in a small blocking X11 message window; false when no display
// can be opened. The window also closes once closeRequested returns true.
// The loss of its display ends the process with the fatal status.
bool showX11MessageBox(std::string_view title, std::string_view text, bool (*closeRequested)() = nullptr);
