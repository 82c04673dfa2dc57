// The launcher code links against a manifest key; these tests verify no
// manifest in-process, the launcher variant they run carries the real one.
#include "launcher/crypto.h"

extern const char manifestPublicKeyHex[] = DV_TEST_PUBLIC_KEY;
