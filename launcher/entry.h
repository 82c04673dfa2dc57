// The launcher's entry: options, single instance, log and the choice of mode.
#pragma once

int launcherMain(int argc, char** argv);
