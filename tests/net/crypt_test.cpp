// g_crypt against outside references: zlib's CRC-32, the FIPS 180-2 SHA-256
// examples and sha256sum, the PKCS #1 test vectors and openssl pkeyutl for raw
// RSA, and python3-cryptography's AES-GCM for the sealed texts.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <unordered_set>
#include <sstream>

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <sys/stat.h>

#include "base/stdext/base64.h"
#include "netfixture.h"
#include "base/stdext/exception.h"
#include "net/crypt.h"
#include "net/inputmessage.h"
#include "net/outputmessage.h"
#include "support/support.h"

using namespace dvtest;

namespace {

// Needs unsigned char: a signed byte above 0x7f would be negative and index before the table. 0xCB
// gives digits[12] and digits[11], "cb".
std::string toHex(std::string_view bytes)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    for (const unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Reads two digits at a time, so "6b65" becomes "ke". A last odd digit is dropped, and a pair that
// does not start with a hex digit makes std::stoi throw.
std::string fromHex(std::string_view text)
{
    std::string out;
    for (size_t i = 0; i + 1 < text.size(); i += 2)
        out += static_cast<char>(std::stoi(std::string(text.substr(i, 2)), nullptr, 16));
    return out;
}

// Script and arguments go through one shell command, so each is quoted. With -c, sys.argv[0] is
// "-c" and args[0] arrives as sys.argv[1].
std::string python(const std::string& script, const std::vector<std::string>& args)
{
    std::string command = "/usr/bin/python3 -c " + quote(script);
    for (const auto& arg : args)
        command += " " + quote(arg);
    return sh(command);
}

// Big-endian bytes to the decimal text the RSA setters take.
std::string decimal(const std::string& bytes)
{
    // With no target given, BN_bin2bn allocates the number, and BN_bn2dec allocates its text. Both
    // are freed below, once the text is copied into a std::string.
    BIGNUM* n = BN_bin2bn(reinterpret_cast<const unsigned char*>(bytes.data()), int(bytes.size()), nullptr);
    char* text = BN_bn2dec(n);
    std::string out(text);
    OPENSSL_free(text);
    BN_free(n);
    return out;
}

std::string bnDecimal(EVP_PKEY* key, const char* name)
{
    // A null pointer asks OpenSSL to allocate the number, which is then owned here and freed
    // below.
    BIGNUM* n = nullptr;
    EVP_PKEY_get_bn_param(key, name, &n);
    char* text = BN_bn2dec(n);
    std::string out(text);
    OPENSSL_free(text);
    BN_free(n);
    return out;
}

// The hexadecimal sections of the PKCS #1 intermediate-values file by title.
std::map<std::string, std::string> vectorSections(const std::string& path)
{
    std::ifstream file(path);
    std::map<std::string, std::string> sections;
    std::string line, title;
    while (std::getline(file, line)) {
        // The title runs from after "# " to the colon: "# Prime 1:" has it at 9, so 7 characters
        // are taken, "Prime 1".
        if (line.rfind("# ", 0) == 0) {
            title = line.substr(2, line.find(':') - 2);
            continue;
        }
        std::istringstream words(line);
        std::string word;
        // The first word that is not exactly two hex digits ends the line, so prose adds no bytes
        // past that point. Values spread over several lines are appended to the same section.
        while (!title.empty() && words >> word && word.size() == 2 && isxdigit(word[0]) && isxdigit(word[1]))
            sections[title] += static_cast<char>(std::stoi(word, nullptr, 16));
        // A blank line closes the section; what follows is ignored until the next title line,
        // because the loop above needs a title.
        if (line.find_first_not_of(" \t\r") == std::string::npos)
            title.clear();
    }
    return sections;
}

// Gives each test a key folder of its own. g_crypt is shared by the whole program, so TearDown
// takes it off the folder before m_dir is destroyed.
class CryptTest : public testing::Test
{
protected:
    void SetUp() override { g_crypt.setKeyFolder(m_dir.path()); }
    void TearDown() override { g_crypt.setKeyFolder({}); }
    std::string keyFile() const { return (m_dir / "crypt.key").string(); }

    TempDir m_dir{"crypt"};
};

// Opens a sealed text with the key file, as a second implementation would.
constexpr const char* OPEN_SCRIPT = R"(
import base64, sys
from cryptography.hazmat.primitives.ciphers.aead import AESGCM
key = open(sys.argv[1], 'rb').read()
aad = bytes.fromhex(sys.argv[2]) if sys.argv[2] != 'label' else b'Dornavel machine UUID v1'
for text in sys.argv[3:]:
    blob = base64.b64decode(text, validate=True)
    assert blob[0] == 1
    print(AESGCM(key).decrypt(blob[1:13], blob[13:], aad).hex())
)";

// The reverse of OPEN_SCRIPT: version byte 1, a 12-byte nonce, then the ciphertext with its tag.
// Arguments are the key file, the additional data in hex and the text. It writes no line end, so
// the output can go straight to decrypt.
constexpr const char* SEAL_SCRIPT = R"(
import base64, os, sys
from cryptography.hazmat.primitives.ciphers.aead import AESGCM
key = open(sys.argv[1], 'rb').read()
nonce = os.urandom(12)
sys.stdout.write(base64.b64encode(b'\x01' + nonce + AESGCM(key).encrypt(nonce, sys.argv[3].encode(), bytes.fromhex(sys.argv[2]))).decode())
)";

// The hex of the UUID's bytes, which the scripts take as additional data: encrypt binds a text to
// the machine UUID this way. Text that does not parse gives an empty string.
std::string uuidHex(const std::string& text)
{
    const auto uuid = Crypt::parseUuid(text);
    return uuid ? toHex({reinterpret_cast<const char*>(uuid->data()), uuid->size()}) : "";
}

} // namespace

// The digest is printed without leading zeros, so "c" has seven digits and the empty text a single
// one. Python's %x prints the same form, which lets the two be compared as text.
TEST(CryptDigest, Crc32MatchesZlib)
{
    EXPECT_EQ(Crypt::crc32("123456789", false), "cbf43926");
    EXPECT_EQ(Crypt::crc32("", false), "0");
    EXPECT_EQ(Crypt::crc32("c", false), "6b9df6f");
    EXPECT_EQ(Crypt::crc32("c", true), "6B9DF6F");
    TempDir dir("crc");
    // The length is given for the last text because it starts with a zero byte, at which a plain
    // literal would end.
    const std::vector<std::string> texts = {"a", "hello world", std::string(100000, 'z'), std::string("\0\xff\x80", 3)};
    std::vector<std::string> files;
    for (size_t i = 0; i < texts.size(); ++i) {
        files.push_back((dir / std::to_string(i)).string());
        writeFile(files.back(), texts[i]);
    }
    const std::vector<std::string> expected =
        lines(python("import sys, zlib\nfor f in sys.argv[1:]: print('%x' % zlib.crc32(open(f, 'rb').read()))", files));
    // Stops here if Python printed fewer lines, since the loop below indexes expected by text.
    ASSERT_EQ(expected.size(), texts.size());
    for (size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(Crypt::crc32(texts[i], false), expected[i]) << texts[i].size();
}

TEST(CryptDigest, Sha256MatchesFipsExamplesAndSha256sum)
{
    EXPECT_EQ(Crypt::sha256(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(Crypt::sha256("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(Crypt::sha256("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    TempDir dir("sha");
    std::string mib(1 << 20, '\0');
    for (size_t i = 0; i < mib.size(); ++i)
        mib[i] = static_cast<char>((i * 2654435761u) >> 13);
    writeFile(dir / "mib", mib);
    // sha256sum prints the file name after the digest; the first 64 characters are the digest.
    const std::string expected = sh("sha256sum " + quote(dir / "mib")).substr(0, 64);
    EXPECT_EQ(Crypt::sha256(mib), expected);
}

TEST(CryptRsa, PkcsIntermediateVectors)
{
    const auto v = vectorSections("/usr/lib/python3/dist-packages/cryptography_vectors/asymmetric/RSA/"
                                  "pkcs-1v2-1d2-vec/oaep-int.txt");
    ASSERT_EQ(v.at("Modulus").size(), 128u);
    Crypt crypt;
    crypt.rsaSetPublicKey(decimal(v.at("Modulus")), decimal(v.at("Public exponent")));
    crypt.rsaSetPrivateKey(decimal(v.at("Prime 1")), decimal(v.at("Prime 2")), decimal(v.at("Private exponent")));
    ASSERT_EQ(crypt.rsaGetSize(), 128);

    // The encoded message is shorter than the 128-byte modulus, so zeros are put in front. This
    // keeps the number's value and makes the length the one rsaEncrypt demands.
    std::string block = std::string(128 - v.at("EM = maskedSeed || maskedDB").size(), '\0') +
                        v.at("EM = maskedSeed || maskedDB");
    auto* bytes = reinterpret_cast<uint8_t*>(block.data());
    // Both operations work in place: block holds the ciphertext after this call and the padded
    // message again after rsaDecrypt.
    ASSERT_TRUE(crypt.rsaEncrypt(bytes, 128));
    EXPECT_EQ(toHex(block), toHex(v.at("Ciphertext, the RSA encryption of EM")));
    ASSERT_TRUE(crypt.rsaDecrypt(bytes, 128));
    // Skips the one zero byte of padding, as the encoded message has 127 bytes.
    EXPECT_EQ(toHex(block.substr(1)), toHex(v.at("EM = maskedSeed || maskedDB")));

    EXPECT_FALSE(crypt.rsaEncrypt(bytes, 127)); // the length must be the modulus size
    std::string tooBig(128, '\xff');              // not below the modulus
    EXPECT_FALSE(crypt.rsaEncrypt(reinterpret_cast<uint8_t*>(tooBig.data()), 128));
}

TEST(CryptRsa, MatchesOpensslPkeyutl)
{
    TempDir dir("rsa");
    const std::string pem = (dir / "key.pem").string();
    sh("openssl genrsa -out " + quote(pem) + " 1024 2>/dev/null");
    FILE* file = std::fopen(pem.c_str(), "r");
    EVP_PKEY* key = PEM_read_PrivateKey(file, nullptr, nullptr, nullptr);
    std::fclose(file);
    ASSERT_NE(key, nullptr);
    Crypt crypt;
    // The public half first: encryption needs no private part.
    crypt.rsaSetPublicKey(bnDecimal(key, OSSL_PKEY_PARAM_RSA_N), bnDecimal(key, OSSL_PKEY_PARAM_RSA_E));
    // Byte 0 stays zero, hence the loop from 1: the number is then below any 1024-bit modulus, as
    // raw RSA requires.
    std::string plain(128, '\0');
    for (size_t i = 1; i < plain.size(); ++i)
        plain[i] = static_cast<char>(i * 37 + 11);
    std::string cipher = plain;
    ASSERT_TRUE(crypt.rsaEncrypt(reinterpret_cast<uint8_t*>(cipher.data()), 128));
    // Decryption works in place, so the refused attempt gets a copy and the ciphertext written for
    // openssl stays as it was.
    std::string copy = cipher;
    EXPECT_FALSE(crypt.rsaDecrypt(reinterpret_cast<uint8_t*>(copy.data()), 128)); // no private exponent yet
    writeFile(dir / "ours.bin", cipher);
    // Without padding openssl returns the whole 128-byte block, leading zero included, so it
    // compares directly with plain.
    const std::string opened = sh("openssl pkeyutl -decrypt -inkey " + quote(pem) + " -pkeyopt rsa_padding_mode:none -in " +
                                  quote(dir / "ours.bin"));
    EXPECT_EQ(toHex(opened), toHex(plain));

    crypt.rsaSetPrivateKey(bnDecimal(key, OSSL_PKEY_PARAM_RSA_FACTOR1), bnDecimal(key, OSSL_PKEY_PARAM_RSA_FACTOR2),
                             bnDecimal(key, OSSL_PKEY_PARAM_RSA_D));
    // The key can go now: the setters were given decimal copies of its numbers.
    EVP_PKEY_free(key);
    writeFile(dir / "plain.bin", plain);
    std::string theirs = sh("openssl pkeyutl -encrypt -inkey " + quote(pem) + " -pkeyopt rsa_padding_mode:none -in " +
                            quote(dir / "plain.bin"));
    // Also guards the call below, which is told that the buffer holds 128 bytes.
    ASSERT_EQ(theirs.size(), 128u);
    ASSERT_TRUE(crypt.rsaDecrypt(reinterpret_cast<uint8_t*>(theirs.data()), 128));
    EXPECT_EQ(toHex(theirs), toHex(plain));
}

TEST(CryptRsa, KeyComponentsWithoutDigitsKeepTheOldOnes)
{
    Crypt crypt;
    EXPECT_EQ(crypt.rsaGetSize(), 0);
    uint8_t none[1] = {0};
    EXPECT_FALSE(crypt.rsaEncrypt(none, 0)); // no modulus: fails cleanly
    EXPECT_FALSE(crypt.rsaDecrypt(none, 1));
    crypt.rsaSetPublicKey("", "");
    // 3233 needs 12 bits, so the block size is rounded up to 2 bytes.
    crypt.rsaSetPublicKey("3233", "17"); // 61 * 53
    EXPECT_EQ(crypt.rsaGetSize(), 2);
    // Neither text has a digit, so modulus and exponent both stay. The size shows the first, and
    // the encryption below, which still uses 17, the second.
    crypt.rsaSetPublicKey("x", "");
    EXPECT_EQ(crypt.rsaGetSize(), 2);
    // 2753 undoes 17 because 17 * 2753 = 46801 = 15 * 3120 + 1, where 3120 = 60 * 52.
    crypt.rsaSetPrivateKey("61", "53", "2753");
    uint8_t block[2] = {0x00, 0x41}; // 65
    ASSERT_TRUE(crypt.rsaEncrypt(block, 2));
    EXPECT_EQ(block[0] * 256 + block[1], 2790); // 65^17 mod 3233
    ASSERT_TRUE(crypt.rsaDecrypt(block, 2));
    EXPECT_EQ(block[1], 0x41);
}

TEST_F(CryptTest, SealedTextsOpenWithThePythonImplementation)
{
    const std::string machine = g_crypt.getMachineUUID();
    ASSERT_FALSE(machine.empty());
    // Sealing the UUID anew would take a fresh nonce and give another text, so equality shows that
    // the first text was kept.
    EXPECT_EQ(g_crypt.getMachineUUID(), machine); // one text per run

    struct stat info{};
    // Asking for the machine UUID has created the key file: 32 bytes, the length of an AES-256
    // key, readable and writable by the owner alone.
    ASSERT_EQ(::stat(keyFile().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(info.st_size, 32);

    // "label" makes the script use its fixed label as additional data, since the UUID cannot be
    // bound to itself. The script prints hex, so the result is turned back into the 36-character
    // UUID.
    const std::string uuidText = fromHex(lines(python(OPEN_SCRIPT, {keyFile(), "label", machine})).at(0));
    ASSERT_EQ(uuidText.size(), 36u);
    EXPECT_EQ(uuidText[14], '4');

    // decrypt also returns an empty string on failure, so for the empty text it is the Python side
    // that shows the seal really opens.
    const std::vector<std::string> plains = {"password", "", std::string(5000, 'q')};
    std::vector<std::string> args = {keyFile(), uuidHex(uuidText)};
    for (const std::string& plain : plains) {
        const std::string sealed = g_crypt.encrypt(plain);
        ASSERT_FALSE(sealed.empty());
        EXPECT_EQ(g_crypt.decrypt(sealed), plain);
        EXPECT_NE(g_crypt.encrypt(plain), sealed); // a fresh nonce each time
        args.push_back(sealed);
    }
    const std::vector<std::string> opened = lines(python(OPEN_SCRIPT, args));
    ASSERT_EQ(opened.size(), plains.size());
    for (size_t i = 0; i < plains.size(); ++i)
        EXPECT_EQ(opened[i], toHex(plains[i])) << i;
    // The other direction: a text sealed by Python under the same key and UUID must open here.
    const std::string theirs = python(SEAL_SCRIPT, {keyFile(), uuidHex(uuidText), "from python"});
    EXPECT_EQ(g_crypt.decrypt(theirs), "from python");
}

TEST_F(CryptTest, DamagedOrForeignTextsGiveNothing)
{
    // Fetched before sealing, so that the text is bound to this UUID and the checks with other
    // instances below have something to differ in.
    const std::string machine = g_crypt.getMachineUUID();
    const std::string sealed = g_crypt.encrypt("secret");
    std::string raw = *stdext::base64_decode(sealed);

    // 29 bytes are the version, the nonce and a 16-byte tag with no ciphertext between them. Cut
    // from a longer text, its last 16 bytes are not a valid tag.
    std::vector<std::pair<std::string, std::string>> cases = {
        {"bad base64", "not base64!"},
        {"one byte", stdext::base64_encode("\x01")},
        {"three bytes", stdext::base64_encode("\x01\x02\x03")},
        {"header only", stdext::base64_encode(raw.substr(0, 29))},
        {"empty", ""},
    };
    // "secret" seals to 1 + 12 + 6 + 16 = 35 bytes. Byte 0 is the version, 5 lies in the nonce,
    // and 20 and 34 lie in the tag.
    for (size_t at : {size_t(0), size_t(5), size_t(20), raw.size() - 1}) {
        std::string flipped = raw;
        flipped[at] ^= 0x01;
        cases.emplace_back("flipped byte " + std::to_string(at), stdext::base64_encode(flipped));
    }
    for (const auto& [name, text] : cases)
        EXPECT_EQ(g_crypt.decrypt(text), "") << name;

    // Another machine UUID.
    Crypt other;
    other.setKeyFolder(m_dir.path());
    // Gives this instance a UUID of its own. The key file is the same, so only the additional data
    // differs and the text must not open.
    other.getMachineUUID();
    EXPECT_EQ(other.decrypt(sealed), "");
    EXPECT_TRUE(other.setMachineUUID(machine)); // same key file: the same user here
    EXPECT_EQ(other.decrypt(sealed), "secret");

    // Another user folder: another key.
    TempDir elsewhere("crypt-other");
    Crypt stranger;
    stranger.setKeyFolder(elsewhere.path());
    EXPECT_FALSE(stranger.setMachineUUID(machine));
    EXPECT_FALSE(stranger.setMachineUUID(""));
    EXPECT_FALSE(stranger.setMachineUUID(sealed)); // not sealed under the machine UUID label
    EXPECT_EQ(stranger.decrypt(sealed), "");
}

TEST_F(CryptTest, SetMachineUuidKeepsTheTextAndChangesWhatOpens)
{
    const std::string first = g_crypt.getMachineUUID();
    const std::string sealed = g_crypt.encrypt("x");
    // The folder is set again after the reset, so the same key file serves and only the machine
    // UUID differs from the first run.
    g_crypt.reset(); // a new run: a new machine UUID until the stored one is set
    g_crypt.setKeyFolder(m_dir.path());
    EXPECT_NE(g_crypt.getMachineUUID(), first);
    EXPECT_EQ(g_crypt.decrypt(sealed), "");
    EXPECT_TRUE(g_crypt.setMachineUUID(first));
    // The stored text comes back unchanged, not sealed again under a new nonce.
    EXPECT_EQ(g_crypt.getMachineUUID(), first);
    EXPECT_EQ(g_crypt.decrypt(sealed), "x");
}

TEST_F(CryptTest, AnExistingKeyFileIsUsedAndNeverReplaced)
{
    const std::string key(32, '\x42');
    writeFile(keyFile(), key);
    ::chmod(keyFile().c_str(), 0600);
    g_crypt.setKeyFolder(m_dir.path());
    const std::string sealed = g_crypt.encrypt("kept");
    // This test neither gets nor sets a machine UUID, and the text opens with 16 zero bytes (32
    // hex zeros) in its place.
    EXPECT_EQ(lines(python(OPEN_SCRIPT, {keyFile(), std::string(32, '0'), sealed})).at(0), toHex("kept"));
    EXPECT_EQ(readFile(keyFile()), key);
}

// Each case puts something unusable where crypt.key belongs, then tries the three operations that
// need the key. All must return an empty string.
TEST(CryptKeyFile, UnusableKeyFilesFailWithOneErrorLine)
{
    struct Case
    {
        const char* name;
        std::function<void(const fs::path&)> make;
    };
    const Case cases[] = {
        {"short", [](const fs::path& f) { writeFile(f, std::string(31, 'k')); }},
        {"long", [](const fs::path& f) { writeFile(f, std::string(33, 'k')); }},
        {"folder", [](const fs::path& f) { fs::create_directories(f); }},
        {"symbolic link", [](const fs::path& f) {
             // The link's target has the right length of 32 bytes, so this case does not fail on
             // the size as "short" and "long" do.
             writeFile(f.string() + ".real", std::string(32, 'k'));
             fs::create_symlink(f.string() + ".real", f);
         }},
    };
    for (const Case& c : cases) {
        TempDir dir("badkey");
        c.make(dir / "crypt.key");
        LogLines log;
        Crypt crypt;
        crypt.setKeyFolder(dir.path());
        EXPECT_EQ(crypt.encrypt("a"), "") << c.name;
        EXPECT_EQ(crypt.getMachineUUID(), "") << c.name;
        // 40 bytes of 0x01 have a valid version byte and exceed the 29 of an empty sealed text, so
        // their form alone does not rule them out.
        EXPECT_EQ(crypt.decrypt(stdext::base64_encode(std::string(40, '\x01'))), "") << c.name;
        // One line for three failed calls: the error is logged once per instance, not once per
        // call.
        EXPECT_EQ(log.count("cannot be used"), 1) << c.name << log.text();
        EXPECT_EQ(log.text().find("kkkk"), std::string::npos); // the key never reaches the log
    }
}

TEST(CryptUuid, VersionFourLayoutWithoutRepeats)
{
    std::unordered_set<std::string> seen;
    for (int i = 0; i < 100000; ++i) {
        const std::string uuid = g_crypt.genUUID();
        ASSERT_EQ(uuid.size(), 36u);
        ASSERT_EQ(uuid[8], '-');
        ASSERT_EQ(uuid[13], '-');
        ASSERT_EQ(uuid[18], '-');
        ASSERT_EQ(uuid[23], '-');
        ASSERT_EQ(uuid[14], '4');
        // The top two bits of this digit are fixed to 10, which leaves 8, 9, a and b.
        ASSERT_NE(std::string("89ab").find(uuid[19]), std::string::npos);
        // insert reports false for a UUID already seen, so the first repeat ends the test.
        ASSERT_TRUE(seen.insert(uuid).second);
    }
    // Braces and mixed case are accepted. The two refused texts are one digit short and, at full
    // length, end in a non-hex "g".
    EXPECT_TRUE(Crypt::parseUuid("{0123ABCD-0123-4567-89ab-cdef01234567}"));
    EXPECT_FALSE(Crypt::parseUuid("0123abcd-0123-4567-89ab-cdef0123456"));
    EXPECT_FALSE(Crypt::parseUuid("0123abcd-0123-4567-89ab-cdef0123456g"));
}

TEST(CryptRsa, MessageRsaBlocks)
{
    // Messages take no key argument and use the one in g_crypt, so it is set there. The modulus
    // makes a block 2 bytes long.
    g_crypt.rsaSetPublicKey("3233", "17");
    g_crypt.rsaSetPrivateKey("61", "53", "2753");
    OutputMessage out;
    // One byte is less than the 2-byte block, so encryptRsa must throw.
    out.addU8(0x00);
    EXPECT_THROW(
        {
            try {
                out.encryptRsa();
            } catch (const stdext::exception& e) {
                EXPECT_STREQ(e.what(), "insufficient bytes in buffer to encrypt");
                // Thrown on after the text is checked, because EXPECT_THROW has to see the
                // exception too.
                throw;
            }
        },
        stdext::exception);
    // Completes the block 0x0041, which is 65 and encrypts to 2790, the bytes 0x0A 0xE6.
    out.addU8(0x41);
    out.encryptRsa();
    const std::string cipher = out.getBuffer();
    EXPECT_EQ((uint8_t(cipher[0]) << 8) | uint8_t(cipher[1]), 2790);

    InputMessage in;
    in.fillBuffer(reinterpret_cast<const uint8_t*>(cipher.data()), 2);
    // Decryption also consumes the block's leading zero byte, so the next read gives 0x41.
    EXPECT_TRUE(in.decryptRsa(2));
    EXPECT_EQ(in.getU8(), 0x41);

    OutputMessage big;
    big.addU16(0xFFFF); // not below the modulus
    EXPECT_THROW(big.encryptRsa(), stdext::exception);
}
