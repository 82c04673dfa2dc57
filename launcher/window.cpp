// No launcher window is built yet: the windowed mode runs without one, exactly
// as when no display is available.
#include "launcher/ui.h"

bool createLauncherWindow() { return false; }
void runLauncherWindowLoop() {}
void requestLauncherWindowClose() {}
void notifyLauncherWindow() {}
