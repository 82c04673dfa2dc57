// The test program trusts the key pair that the build made for the tests.
#include "launcher/crypto.h"

extern const char manifestPublicKeyHex[] = DV_TEST_PUBLIC_KEY;
