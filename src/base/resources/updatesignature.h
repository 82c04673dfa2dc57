#pragma once
// Detached Ed25519 signatures of downloaded program files. The client and
// the launcher are built with one update key (DV_LAUNCHER_PUBLIC_KEY); a
// program file is written only when its signature verifies under it.
#include <string>
#include <string_view>

namespace updatesignature {

// The signature of download "<name>" is the download "<name>.sig": the 64
// raw bytes of an Ed25519 signature over the file's bytes.
inline constexpr std::string_view SUFFIX = ".sig";

// The built-in key as 32 raw bytes; empty when the build has none.
std::string builtInKey();
// 64 hexadecimal digits to 32 bytes; empty when malformed.
std::string keyFromHex(std::string_view hex);
// Empty when the signature verifies, else why not.
std::string problem(std::string_view key, std::string_view data, std::string_view signature);

} // namespace updatesignature
