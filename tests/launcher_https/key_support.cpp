// The test program trusts the key pair that the build made for these tests.
#include "launcher/crypto.h"

extern const char manifestPublicKeyHex[] = DV_HTTPS_TEST_PUBLIC_KEY;
