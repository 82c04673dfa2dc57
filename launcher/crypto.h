// Digests and the manifest signature check, over OpenSSL.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// The public half of the operator's manifest signing key: 64 hexadecimal digits
// (the 32 raw bytes of an Ed25519 key), compiled into the program that links the
// launcher core. Anything else means "no key": every manifest is refused.
extern const char manifestPublicKeyHex[];

// SHA-256 as 64 lower-case hexadecimal digits; the empty text when hashing fails.
std::string sha256Hex(std::string_view bytes);
// SHA-256 of a file's whole content; the empty text when it cannot be opened or read.
std::string sha256File(const std::filesystem::path& path);

// Pure Ed25519 (RFC 8032) verification of a 64-byte signature under a 32-byte key.
bool verifyEd25519(std::string_view publicKey, std::string_view message, std::string_view signature);
// The same under the built-in manifest key.
bool verifyManifestSignature(std::string_view message, std::string_view signature);

// Lower-case hexadecimal digits of bytes, and back (false on odd length or a non-digit).
std::string toHex(std::string_view bytes);
bool fromHex(std::string_view hex, std::string& out);
