// The updater's entry point.
#include "launcher/crypto.h"
#include "launcher/entry.h"
#include "launcher/https.h"

extern const char manifestPublicKeyHex[] = DV_MANIFEST_PUBLIC_KEY;

int main(int argc, char** argv)
{
#ifdef DV_PROGRAM_LOW_SPEED_TIME
    httpsSettings().lowSpeedTimeS = DV_PROGRAM_LOW_SPEED_TIME;
#endif
    return launcherMain(argc, argv);
}
