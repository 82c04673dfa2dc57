/*
 * Checks Ed25519 verification and SHA-256 hashing against independent sources: published vectors,
 * and signatures and digests made by outside tools. The vector tests decode hex into raw byte
 * strings, expect the untouched triple of key, message and signature to verify, then expect
 * altered or resized copies to be refused. The manifest tests write a file, have it signed, read
 * the signature back and verify it against the same bytes held in memory. The digest tests compare
 * hashing from a file and from memory with one expected value.
 */
#include "helpers.h"

#include "launcher/crypto.h"

#include <gtest/gtest.h>

using namespace lt;

namespace {

std::string bytes(std::string_view hex)
{
    // A fatal ASSERT needs a function returning void, so bad hex is only recorded as a failure
    // here and the caller goes on with whatever out holds.
    std::string out;
    EXPECT_TRUE(fromHex(hex, out)) << hex;
    return out;
}

struct Vector
{
    const char* name;
    const char* publicKey;
    const char* message;
    const char* signature;
};

// RFC 8032 section 7.1.
const Vector kRfc8032[] = {
    {"TEST 1", "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "",
     "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24655141438e7a100b"},
    {"TEST 2", "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c", "72",
     "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f11d8c387b2eaeb4302aeeb00d291612bb0c00"},
    {"TEST 3", "fc51cd8e6218a1a38da47ed00230f0580816ed13ba3303ac5deb911548908025", "af82",
     "6291d657deec24024827e69c3abe01a30ce548a284743a445e3680d7db5ac3ac18ff9b538d16f290ae67f760984dc6594a7c15e9716ed28dc027beceea1ec40a"},
    {"TEST SHA(abc)", "ec172b93ad5e563bf4932c70e1245034c35467ef2efd4d64ebf819683467e2bf",
     "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f",
     "dc2a4459e7369633a52b1bf277839a00201009a3efbf3ecb69bea2186c26b58909351fc9ac90b3ecfdfbc7c66431e0303dca179c138ac17ad9bef1177331a704"},
};

// Takes its string by value, so the caller's copy stays intact for the next round. Bits count from
// the lowest of each byte: bit 10 is byte 1, mask 4. The string must be longer than bit / 8 bytes.
std::string flipped(std::string s, size_t bit)
{
    s[bit / 8] = static_cast<char>(s[bit / 8] ^ (1 << (bit % 8)));
    return s;
}

} // namespace

TEST(Ed25519, Rfc8032VectorsVerify)
{
    for (const Vector& v : kRfc8032)
        EXPECT_TRUE(verifyEd25519(bytes(v.publicKey), bytes(v.message), bytes(v.signature))) << v.name;
}

TEST(Ed25519, AnyFlippedBitIsRefused)
{
    for (const Vector& v : kRfc8032) {
        const std::string key = bytes(v.publicKey), msg = bytes(v.message), sig = bytes(v.signature);
        // Steps of 3, 7 and 5 are odd, so the samples drift through all eight positions within a
        // byte instead of hitting the same one. An empty message gives no rounds here.
        for (size_t bit = 0; bit < msg.size() * 8; bit += 3)
            EXPECT_FALSE(verifyEd25519(key, flipped(msg, bit), sig)) << v.name << " message bit " << bit;
        // R is bits 0..255, S bits 256..511.
        for (size_t bit = 0; bit < 512; bit += 7)
            EXPECT_FALSE(verifyEd25519(key, msg, flipped(sig, bit))) << v.name << " signature bit " << bit;
        for (size_t bit = 0; bit < 256; bit += 5)
            EXPECT_FALSE(verifyEd25519(flipped(key, bit), msg, sig)) << v.name << " key bit " << bit;
    }
}

TEST(Ed25519, SignatureOfWrongLengthIsRefused)
{
    const Vector& v = kRfc8032[1];
    const std::string key = bytes(v.publicKey), msg = bytes(v.message), sig = bytes(v.signature);
    EXPECT_FALSE(verifyEd25519(key, msg, sig.substr(0, 63)));
    EXPECT_FALSE(verifyEd25519(key, msg, sig + '\0'));
    EXPECT_FALSE(verifyEd25519(key, msg, ""));
    EXPECT_FALSE(verifyEd25519(key.substr(0, 31), msg, sig));
}

TEST(ManifestSignature, OpensslSignedBytesVerifyExactly)
{
    TempDir dir;
    // Mixes CRLF and LF on purpose: verification must use the bytes as stored, with no line-end
    // conversion.
    const std::string manifest = "{\"schema\": 1,\r\n \"channel\": \"release\"}\n";
    writeFile(dir / "manifest.json", manifest);
    opensslSign(testPrivateKey(), dir / "manifest.json", dir / "manifest.sig");
    const std::string sig = readFile(dir / "manifest.sig");
    ASSERT_EQ(sig.size(), 64u);
    EXPECT_TRUE(verifyManifestSignature(manifest, sig));

    // Bytes added after signing: a byte-order mark, a line end, a trailing blank.
    EXPECT_FALSE(verifyManifestSignature("\xEF\xBB\xBF" + manifest, sig));
    EXPECT_FALSE(verifyManifestSignature(manifest + "\n", sig));
    // Drops the final line feed, the opposite case to the added one above.
    EXPECT_FALSE(verifyManifestSignature(manifest.substr(0, manifest.size() - 1), sig));
    // The first 64 bytes of a longer file are not a signature.
    EXPECT_FALSE(verifyManifestSignature(manifest, sig + "x"));
    EXPECT_FALSE(verifyManifestSignature(manifest, sig.substr(0, 63)));
}

TEST(ManifestSignature, AnotherKeysSignatureIsRefused)
{
    TempDir dir;
    run(std::string(DV_OPENSSL) + " genpkey -algorithm ed25519 -out " + quote(dir / "other.pem"));
    writeFile(dir / "manifest.json", "{\"generation\": 3}");
    opensslSign(dir / "other.pem", dir / "manifest.json", dir / "manifest.sig");
    const std::string sig = readFile(dir / "manifest.sig");
    ASSERT_EQ(sig.size(), 64u);
    EXPECT_FALSE(verifyManifestSignature("{\"generation\": 3}", sig));

    // The same bytes verify under that key itself (taken from openssl's DER form).
    run(std::string(DV_OPENSSL) + " pkey -in " + quote(dir / "other.pem") + " -pubout -outform DER -out "
        + quote(dir / "other.der"));
    const std::string der = readFile(dir / "other.der");
    // Keeps size() - 32 below from wrapping around. The DER form ends with the raw 32-byte key,
    // after its algorithm header.
    ASSERT_GE(der.size(), 32u);
    EXPECT_TRUE(verifyEd25519(der.substr(der.size() - 32), "{\"generation\": 3}", sig));
}

TEST(Sha256, FilesMatchSha256sum)
{
    TempDir dir;
    std::string pattern;
    // Without i / 251 the pattern would repeat every 256 bytes, and blocks hashed in the wrong
    // order could go unnoticed. The largest product, about 824 million, still fits an int.
    for (int i = 0; i < 6 * 1048576 + 7; ++i)
        pattern += static_cast<char>((i * 131 + i / 251) & 0xFF);
    // One below, at and above 262144, then 24 times that plus 7, which uses the whole pattern.
    const size_t sizes[] = {0, 1, 262143, 262144, 262145, 6 * 1048576 + 7};
    for (const size_t size : sizes) {
        const fs::path file = dir / ("f" + std::to_string(size));
        const std::string content = pattern.substr(0, size);
        writeFile(file, content);
        const std::string expected = sha256sum(file);
        EXPECT_EQ(sha256File(file), expected) << size;
        EXPECT_EQ(sha256Hex(content), expected) << size;
    }
}

TEST(Sha256, UnreadableInputGivesEmptyDigest)
{
    TempDir dir;
    EXPECT_EQ(sha256File(dir / "missing"), "");
    // A folder opens but cannot be read: a failure, not the digest of no bytes.
    EXPECT_EQ(sha256File(dir.path()), "");
}
