// The updater's entry point.
#include "launcher/crypto.h"
#include "launcher/entry.h"

extern const char manifestPublicKeyHex[] = DV_MANIFEST_PUBLIC_KEY;

int main(int argc, char** argv)
{
    return launcherMain(argc, argv);
}
