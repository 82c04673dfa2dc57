// The launcher program compiles its signing key in; the readers that are
// fuzzed never check a signature, so the fuzz build has none.
extern const char manifestPublicKeyHex[] = "";
