/*
 * Decodes an Ed25519 public key from hexadecimal and checks detached signatures with OpenSSL. The
 * key from builtInKey or keyFromHex is passed to problem, where an empty result means success and
 * any text is the reason for refusal.
 */
#include "base/resources/updatesignature.h"

#include <memory>

#include <openssl/evp.h>

#include "base/stdext/string.h"

#ifndef DV_UPDATE_PUBLIC_KEY
#define DV_UPDATE_PUBLIC_KEY ""
#endif

namespace updatesignature {

namespace {
struct PkeyFree { void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); } };
struct MdCtxFree { void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); } };

} // namespace

std::string builtInKey()
{
    return keyFromHex(DV_UPDATE_PUBLIC_KEY);
}

std::string keyFromHex(std::string_view hex)
{
    if (hex.size() != 64)
        return {};
    std::string bytes;
    for (size_t i = 0; i < hex.size(); i += 2) {
        // Two digits make one byte, high half first: a3 gives 10 * 16 + 3 = 163. One bad digit
        // discards the whole key.
        const int high = stdext::hex_digit(hex[i]), low = stdext::hex_digit(hex[i + 1]);
        if (high < 0 || low < 0)
            return {};
        bytes += static_cast<char>(high * 16 + low);
    }
    return bytes;
}

std::string problem(std::string_view key, std::string_view data, std::string_view signature)
{
    if (key.size() != 32)
        return "no update key is built in";
    if (signature.size() != 64)
        return "the signature is not 64 bytes";
    std::unique_ptr<EVP_PKEY, PkeyFree> pkey(EVP_PKEY_new_raw_public_key(
        EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(key.data()), key.size()));
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    // The digest argument is null because Ed25519 does its own hashing.
    if (!pkey || !ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1)
        return "the update key is not usable";
    // Only 1 means verified; a mismatch gives 0 and other errors may be negative, so testing for
    // nonzero would accept them.
    if (EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                         reinterpret_cast<const unsigned char*>(data.data()), data.size()) != 1)
        return "the signature does not verify";
    return {};
}

} // namespace updatesignature
