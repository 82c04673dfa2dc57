// The updater's entry point.
#include "launcher/crypto.h"
#include "launcher/entry.h"
#include "launcher/https.h"

// Test variants link their key from an object made in their build folder.
#ifdef DV_MANIFEST_PUBLIC_KEY
extern const char manifestPublicKeyHex[] = DV_MANIFEST_PUBLIC_KEY;
#endif

int main(int argc, char** argv)
{
#ifdef DV_PROGRAM_LOW_SPEED_TIME
    httpsSettings().lowSpeedTimeS = DV_PROGRAM_LOW_SPEED_TIME;
#endif
    return launcherMain(argc, argv);
}
