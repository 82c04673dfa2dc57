/*
 * Turns bytes into hexadecimal text and back, computes SHA-256 digests and checks Ed25519
 * signatures through OpenSSL's EVP calls. Both digest functions end in finish(), which hands the
 * raw digest to toHex, so a failure at any stage comes out as the empty text. The manifest check
 * decodes its built-in key once through fromHex and then relies on the general verifier. Contexts
 * and keys are held by owning pointers, so an early return releases them too.
 */
#include "launcher/crypto.h"

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <openssl/evp.h>
#include <unistd.h>
#include <vector>

namespace {

struct MdCtxFree { void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); } };
struct PkeyFree { void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); } };
using MdCtx = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;

std::string finish(EVP_MD_CTX* ctx)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (EVP_DigestFinal_ex(ctx, digest, &len) != 1)
        return {};
    return toHex(std::string_view(reinterpret_cast<const char*>(digest), len));
}

} // namespace

std::string toHex(std::string_view bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const char ch : bytes) {
        // A plain char may be signed: the byte 0xAF would be -81 and its shift a negative index.
        // As unsigned it is 175, giving digits 10 and 15, "af".
        const auto c = static_cast<unsigned char>(ch);
        out += digits[c >> 4];
        out += digits[c & 0xF];
    }
    return out;
}

bool fromHex(std::string_view hex, std::string& out)
{
    auto value = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    if (hex.size() % 2 != 0)
        return false;
    // Digits are collected apart from out, so a bad digit halfway leaves the caller's text as it
    // was.
    std::string bytes;
    bytes.reserve(hex.size() / 2);
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int hi = value(hex[i]), lo = value(hex[i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        // For "af", hi is 10 and lo is 15: 10 << 4 | 15 is 175, the byte 0xAF.
        bytes += static_cast<char>(hi << 4 | lo);
    }
    out = std::move(bytes);
    return true;
}

std::string sha256Hex(std::string_view bytes)
{
    MdCtx ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1
        || EVP_DigestUpdate(ctx.get(), bytes.data(), bytes.size()) != 1)
        return {};
    return finish(ctx.get());
}

std::string sha256File(const std::filesystem::path& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    // Stays empty unless every read and digest step succeeds; all paths from here on reach the one
    // close below.
    std::string result;
    MdCtx ctx(EVP_MD_CTX_new());
    if (ctx && EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) == 1) {
        std::vector<char> buffer(262144);
        bool ok = true;
        for (;;) {
            const ssize_t n = ::read(fd, buffer.data(), buffer.size());
            if (n < 0 && errno == EINTR)
                continue;
            // A failed read is a failure to hash, never a digest of part of the file.
            if (n < 0 || (n > 0 && EVP_DigestUpdate(ctx.get(), buffer.data(), static_cast<size_t>(n)) != 1)) {
                ok = false;
                break;
            }
            if (n == 0)
                break;
        }
        if (ok)
            result = finish(ctx.get());
    }
    ::close(fd);
    return result;
}

bool verifyEd25519(std::string_view publicKey, std::string_view message, std::string_view signature)
{
    if (signature.size() != 64 || publicKey.size() != 32)
        return false;
    std::unique_ptr<EVP_PKEY, PkeyFree> key(EVP_PKEY_new_raw_public_key(
        EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(publicKey.data()), publicKey.size()));
    if (!key)
        return false;
    MdCtx ctx(EVP_MD_CTX_new());
    // The digest argument is null because Ed25519 does its own hashing inside. For the same reason
    // the message goes in whole, in one EVP_DigestVerify call, and not in pieces.
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    // Only 1 means a valid signature. A mismatch gives 0 and other errors may be negative, so a
    // plain truth test would accept an error.
    return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                            reinterpret_cast<const unsigned char*>(message.data()), message.size())
        == 1;
}

bool verifyManifestSignature(std::string_view message, std::string_view signature)
{
    if (signature.size() != 64)
        return false;
    // Decoded on the first call that gets here and kept for the process; C++ makes this
    // initialization run once even when threads race. A malformed constant leaves the key empty,
    // which the size test below turns into a refusal on every call.
    static const std::string key = [] {
        std::string bytes;
        const std::string_view hex(manifestPublicKeyHex);
        if (hex.size() != 64 || !fromHex(hex, bytes))
            bytes.clear();
        return bytes;
    }();
    if (key.size() != 32)
        return false;
    return verifyEd25519(key, message, signature);
}
