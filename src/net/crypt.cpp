#include "net/crypt.h"

#include <cerrno>
#include <cstring>
#include <system_error>

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/rsa.h>

#include "base/log/logger.h"
#include "base/resources/resourcemanager.h"
#include "base/stdext/base64.h"
#include "base/stdext/digest.h"

Crypt g_crypt;

namespace {

constexpr uint8_t SEAL_VERSION = 1;
constexpr size_t NONCE_SIZE = 12;
constexpr size_t TAG_SIZE = 16;
constexpr size_t KEY_SIZE = 32;
// Associated data of the machine UUID's own sealed text.
constexpr std::string_view MACHINE_UUID_LABEL = "Dornavel machine UUID v1";

void randomBytes(uint8_t* out, size_t size)
{
    while (size > 0) {
        const ssize_t got = ::getrandom(out, size, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw std::system_error(errno, std::generic_category(), "getrandom");
        }
        out += got;
        size -= static_cast<size_t>(got);
    }
}

struct Fd
{
    int fd = -1;
    ~Fd() { if (fd >= 0) ::close(fd); }
};

bool readAll(int fd, uint8_t* out, size_t size)
{
    while (size > 0) {
        const ssize_t got = ::read(fd, out, size);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        out += got;
        size -= static_cast<size_t>(got);
    }
    return true;
}

bool writeAll(int fd, const uint8_t* data, size_t size)
{
    while (size > 0) {
        const ssize_t put = ::write(fd, data, size);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        data += put;
        size -= static_cast<size_t>(put);
    }
    return true;
}

// Reads the key file: a regular file of this user holding exactly 32 bytes.
std::string readKeyFile(const std::filesystem::path& path, std::array<uint8_t, KEY_SIZE>& key, bool& missing)
{
    Fd file{::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC)};
    if (file.fd < 0) {
        missing = errno == ENOENT;
        return std::strerror(errno);
    }
    struct stat info{};
    if (::fstat(file.fd, &info) != 0)
        return std::strerror(errno);
    if (!S_ISREG(info.st_mode))
        return "not a regular file";
    if (info.st_uid != ::geteuid())
        return "owned by another user";
    if (info.st_size != static_cast<off_t>(KEY_SIZE))
        return fmt::format("{} bytes instead of {}", info.st_size, KEY_SIZE);
    if (!readAll(file.fd, key.data(), key.size()))
        return "short read";
    return {};
}

// Creates the key file once; never replaces one that exists.
std::string createKeyFile(const std::filesystem::path& path, std::array<uint8_t, KEY_SIZE>& key, bool& exists)
{
    std::error_code ignored;
    std::filesystem::create_directories(path.parent_path(), ignored);
    Fd file{::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600)};
    if (file.fd < 0) {
        exists = errno == EEXIST;
        return std::strerror(errno);
    }
    randomBytes(key.data(), key.size());
    if (!writeAll(file.fd, key.data(), key.size()) || ::fsync(file.fd) != 0) {
        const std::string reason = std::strerror(errno);
        ::unlink(path.c_str());
        OPENSSL_cleanse(key.data(), key.size());
        return reason;
    }
    return {};
}

struct CipherCtx
{
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    ~CipherCtx() { EVP_CIPHER_CTX_free(ctx); }
};

const uint8_t* bytes(std::string_view text) { return reinterpret_cast<const uint8_t*>(text.data()); }

} // namespace

// The key's components as the scripts set them; the OpenSSL keys are built
// from them when first used after a change.
struct Crypt::Rsa
{
    BIGNUM* n = nullptr;
    BIGNUM* e = nullptr;
    BIGNUM* d = nullptr;
    BIGNUM* p = nullptr;
    BIGNUM* q = nullptr;
    EVP_PKEY* publicKey = nullptr;
    EVP_PKEY* privateKey = nullptr;

    ~Rsa()
    {
        dropKeys();
        BN_free(n);
        BN_free(e);
        BN_clear_free(d);
        BN_clear_free(p);
        BN_clear_free(q);
    }
    void dropKeys()
    {
        EVP_PKEY_free(publicKey);
        EVP_PKEY_free(privateKey);
        publicKey = privateKey = nullptr;
    }
    EVP_PKEY* build(bool withPrivate) const;
    bool run(bool encrypt, uint8_t* buffer, int size);
};

namespace {

// Like OpenSSL's decimal reader: nullptr when the text has no leading digits.
BIGNUM* parseDecimal(std::string_view text)
{
    const std::string copy(text);
    BIGNUM* number = nullptr;
    if (BN_dec2bn(&number, copy.c_str()) == 0)
        return nullptr;
    return number;
}

// The CRT values, so that decryption matches the key whatever OpenSSL
// derives; only when the factors belong to the modulus.
bool pushFactors(OSSL_PARAM_BLD* build, const BIGNUM* n, const BIGNUM* d, const BIGNUM* p, const BIGNUM* q, BN_CTX* bn)
{
    BIGNUM* product = BN_CTX_get(bn);
    BIGNUM* p1 = BN_CTX_get(bn);
    BIGNUM* q1 = BN_CTX_get(bn);
    BIGNUM* dp = BN_CTX_get(bn);
    BIGNUM* dq = BN_CTX_get(bn);
    BIGNUM* qinv = BN_CTX_get(bn);
    if (!qinv || !BN_mul(product, p, q, bn) || BN_cmp(product, n) != 0)
        return false;
    if (!BN_sub(p1, p, BN_value_one()) || !BN_sub(q1, q, BN_value_one()) || !BN_mod(dp, d, p1, bn) ||
        !BN_mod(dq, d, q1, bn) || !BN_mod_inverse(qinv, q, p, bn))
        return false;
    return OSSL_PARAM_BLD_push_BN(build, OSSL_PKEY_PARAM_RSA_FACTOR1, p) &&
           OSSL_PARAM_BLD_push_BN(build, OSSL_PKEY_PARAM_RSA_FACTOR2, q) &&
           OSSL_PARAM_BLD_push_BN(build, OSSL_PKEY_PARAM_RSA_EXPONENT1, dp) &&
           OSSL_PARAM_BLD_push_BN(build, OSSL_PKEY_PARAM_RSA_EXPONENT2, dq) &&
           OSSL_PARAM_BLD_push_BN(build, OSSL_PKEY_PARAM_RSA_COEFFICIENT1, qinv);
}

} // namespace

EVP_PKEY* Crypt::Rsa::build(bool withPrivate) const
{
    if (!n || !e || (withPrivate && !d))
        return nullptr;
    OSSL_PARAM_BLD* params = OSSL_PARAM_BLD_new();
    BN_CTX* bn = BN_CTX_new();
    BN_CTX_start(bn);
    bool ok = params && OSSL_PARAM_BLD_push_BN(params, OSSL_PKEY_PARAM_RSA_N, n) &&
              OSSL_PARAM_BLD_push_BN(params, OSSL_PKEY_PARAM_RSA_E, e);
    if (ok && withPrivate) {
        ok = OSSL_PARAM_BLD_push_BN(params, OSSL_PKEY_PARAM_RSA_D, d);
        if (ok && p && q)
            pushFactors(params, n, d, p, q, bn);
    }
    EVP_PKEY* key = nullptr;
    OSSL_PARAM* list = ok ? OSSL_PARAM_BLD_to_param(params) : nullptr;
    EVP_PKEY_CTX* ctx = list ? EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr) : nullptr;
    if (ctx && EVP_PKEY_fromdata_init(ctx) > 0)
        EVP_PKEY_fromdata(ctx, &key, withPrivate ? EVP_PKEY_KEYPAIR : EVP_PKEY_PUBLIC_KEY, list);
    EVP_PKEY_CTX_free(ctx);
    OSSL_PARAM_free(list);
    BN_CTX_end(bn);
    BN_CTX_free(bn);
    OSSL_PARAM_BLD_free(params);
    return key;
}

bool Crypt::Rsa::run(bool encrypt, uint8_t* buffer, int size)
{
    EVP_PKEY*& key = encrypt ? publicKey : privateKey;
    if (!key)
        key = build(!encrypt);
    if (!key || size != (BN_num_bits(n) + 7) / 8)
        return false;
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_pkey(nullptr, key, nullptr);
    std::string out(size_t(size), '\0');
    size_t outSize = out.size();
    uint8_t* target = reinterpret_cast<uint8_t*>(out.data());
    bool ok = ctx && (encrypt ? EVP_PKEY_encrypt_init(ctx) : EVP_PKEY_decrypt_init(ctx)) > 0 &&
              EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_NO_PADDING) > 0;
    if (ok)
        ok = (encrypt ? EVP_PKEY_encrypt(ctx, target, &outSize, buffer, size_t(size))
                      : EVP_PKEY_decrypt(ctx, target, &outSize, buffer, size_t(size))) > 0;
    EVP_PKEY_CTX_free(ctx);
    // Raw RSA output shorter than the modulus is right-aligned, zero-extended.
    if (ok && outSize <= size_t(size)) {
        std::memset(buffer, 0, size_t(size) - outSize);
        std::memcpy(buffer + (size_t(size) - outSize), target, outSize);
    }
    OPENSSL_cleanse(out.data(), out.size());
    return ok && outSize <= size_t(size);
}

Crypt::Crypt() : m_rsa(std::make_unique<Rsa>()) {}

Crypt::~Crypt()
{
    reset();
}

void Crypt::reset()
{
    m_machineUuid = {};
    m_sealedMachineUuid.clear();
    if (m_key)
        OPENSSL_cleanse(m_key->data(), m_key->size());
    m_key.reset();
    m_keyFailed = false;
}

std::string Crypt::uuidText(const Uuid& uuid)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(36);
    for (size_t i = 0; i < uuid.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text += '-';
        text += digits[uuid[i] >> 4];
        text += digits[uuid[i] & 0x0F];
    }
    return text;
}

std::optional<Crypt::Uuid> Crypt::parseUuid(std::string_view text)
{
    if (text.size() >= 2 && text.front() == '{' && text.back() == '}')
        text = text.substr(1, text.size() - 2);
    Uuid uuid{};
    size_t digits = 0;
    for (const char c : text) {
        if (c == '-')
            continue;
        int value;
        if (c >= '0' && c <= '9')
            value = c - '0';
        else if (c >= 'a' && c <= 'f')
            value = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            value = c - 'A' + 10;
        else
            return std::nullopt;
        if (digits >= 32)
            return std::nullopt;
        uuid[digits / 2] |= static_cast<uint8_t>(digits % 2 ? value : value << 4);
        ++digits;
    }
    if (digits != 32)
        return std::nullopt;
    return uuid;
}

std::string Crypt::genUUID()
{
    Uuid uuid;
    randomBytes(uuid.data(), uuid.size());
    uuid[6] = (uuid[6] & 0x0F) | 0x40;
    uuid[8] = (uuid[8] & 0x3F) | 0x80;
    return uuidText(uuid);
}

void Crypt::setKeyFolder(std::filesystem::path folder)
{
    reset();
    m_keyFolder = std::move(folder);
}

std::filesystem::path Crypt::keyFilePath()
{
    std::filesystem::path folder = m_keyFolder;
    if (folder.empty())
        folder = g_resources.getUserDir();
    return folder / KEY_FILE_NAME;
}

const uint8_t* Crypt::key()
{
    if (m_key)
        return m_key->data();
    if (m_keyFailed)
        return nullptr;
    const std::filesystem::path path = keyFilePath();
    std::array<uint8_t, KEY_SIZE> key{};
    std::string error;
    for (int attempt = 0; attempt < 2; ++attempt) {
        bool missing = false;
        error = readKeyFile(path, key, missing);
        if (error.empty() || !missing)
            break;
        bool exists = false;
        error = createKeyFile(path, key, exists);
        if (error.empty() || !exists)
            break;
    }
    if (!error.empty()) {
        OPENSSL_cleanse(key.data(), key.size());
        m_keyFailed = true;
        g_logger.error("Crypt: the key file '{}' cannot be used: {}", path.string(), error);
        return nullptr;
    }
    m_key = key;
    OPENSSL_cleanse(key.data(), key.size());
    return m_key->data();
}

std::string Crypt::seal(std::string_view plain, std::string_view associated)
{
    const uint8_t* secret = key();
    if (!secret)
        return {};
    std::string sealed(1 + NONCE_SIZE + plain.size() + TAG_SIZE, '\0');
    auto* out = reinterpret_cast<uint8_t*>(sealed.data());
    out[0] = SEAL_VERSION;
    randomBytes(out + 1, NONCE_SIZE);
    CipherCtx c;
    int length = 0;
    const bool ok = c.ctx && EVP_EncryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, secret, out + 1) == 1 &&
                    EVP_EncryptUpdate(c.ctx, nullptr, &length, bytes(associated), int(associated.size())) == 1 &&
                    EVP_EncryptUpdate(c.ctx, out + 1 + NONCE_SIZE, &length, bytes(plain), int(plain.size())) == 1 &&
                    EVP_EncryptFinal_ex(c.ctx, out + 1 + NONCE_SIZE + length, &length) == 1 &&
                    EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_GET_TAG, TAG_SIZE, out + sealed.size() - TAG_SIZE) == 1;
    if (!ok)
        return {};
    return stdext::base64_encode(sealed);
}

std::optional<std::string> Crypt::open(std::string_view text, std::string_view associated)
{
    const std::optional<std::string> sealed = stdext::base64_decode(text);
    if (!sealed || sealed->size() < 1 + NONCE_SIZE + TAG_SIZE || uint8_t((*sealed)[0]) != SEAL_VERSION)
        return std::nullopt;
    const uint8_t* secret = key();
    if (!secret)
        return std::nullopt;
    const auto* in = bytes(*sealed);
    const size_t cipherSize = sealed->size() - 1 - NONCE_SIZE - TAG_SIZE;
    std::string plain(cipherSize, '\0');
    auto* out = reinterpret_cast<uint8_t*>(plain.data());
    std::array<uint8_t, TAG_SIZE> tag;
    std::memcpy(tag.data(), in + sealed->size() - TAG_SIZE, TAG_SIZE);
    CipherCtx c;
    int length = 0;
    const bool ok = c.ctx && EVP_DecryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, secret, in + 1) == 1 &&
                    EVP_DecryptUpdate(c.ctx, nullptr, &length, bytes(associated), int(associated.size())) == 1 &&
                    EVP_DecryptUpdate(c.ctx, out, &length, in + 1 + NONCE_SIZE, int(cipherSize)) == 1 &&
                    EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_TAG, TAG_SIZE, tag.data()) == 1 &&
                    EVP_DecryptFinal_ex(c.ctx, out + length, &length) == 1;
    if (!ok) {
        OPENSSL_cleanse(plain.data(), plain.size());
        return std::nullopt;
    }
    return plain;
}

std::string Crypt::encrypt(std::string_view plain)
{
    return seal(plain, {reinterpret_cast<const char*>(m_machineUuid.data()), m_machineUuid.size()});
}

std::string Crypt::decrypt(std::string_view sealed)
{
    return open(sealed, {reinterpret_cast<const char*>(m_machineUuid.data()), m_machineUuid.size()}).value_or(std::string());
}

std::string Crypt::getMachineUUID()
{
    if (m_machineUuid == Uuid{}) {
        randomBytes(m_machineUuid.data(), m_machineUuid.size());
        m_machineUuid[6] = (m_machineUuid[6] & 0x0F) | 0x40;
        m_machineUuid[8] = (m_machineUuid[8] & 0x3F) | 0x80;
        m_sealedMachineUuid.clear();
    }
    if (m_sealedMachineUuid.empty())
        m_sealedMachineUuid = seal(uuidText(m_machineUuid), MACHINE_UUID_LABEL);
    return m_sealedMachineUuid;
}

bool Crypt::setMachineUUID(std::string_view sealed)
{
    if (sealed.empty())
        return false;
    const std::optional<std::string> text = open(sealed, MACHINE_UUID_LABEL);
    if (!text || text->size() != 36)
        return false;
    const std::optional<Uuid> uuid = parseUuid(*text);
    if (!uuid)
        return false;
    m_machineUuid = *uuid;
    m_sealedMachineUuid = std::string(sealed);
    return true;
}

void Crypt::rsaSetPublicKey(std::string_view modulus, std::string_view exponent)
{
    BIGNUM* n = parseDecimal(modulus);
    BIGNUM* e = parseDecimal(exponent);
    if ((!n && !m_rsa->n) || (!e && !m_rsa->e)) {
        BN_free(n);
        BN_free(e);
        return;
    }
    if (n) {
        BN_free(m_rsa->n);
        m_rsa->n = n;
    }
    if (e) {
        BN_free(m_rsa->e);
        m_rsa->e = e;
    }
    m_rsa->dropKeys();
}

void Crypt::rsaSetPrivateKey(std::string_view p, std::string_view q, std::string_view d)
{
    // The private exponent takes effect only on a key with modulus and exponent.
    if (BIGNUM* value = parseDecimal(d)) {
        if (m_rsa->n && m_rsa->e) {
            BN_clear_free(m_rsa->d);
            m_rsa->d = value;
        } else {
            BN_clear_free(value);
        }
    }
    BIGNUM* first = parseDecimal(p);
    BIGNUM* second = parseDecimal(q);
    if ((first || m_rsa->p) && (second || m_rsa->q)) {
        if (first) {
            BN_clear_free(m_rsa->p);
            m_rsa->p = first;
        }
        if (second) {
            BN_clear_free(m_rsa->q);
            m_rsa->q = second;
        }
    } else {
        BN_clear_free(first);
        BN_clear_free(second);
    }
    m_rsa->dropKeys();
}

int Crypt::rsaGetSize() const
{
    return m_rsa->n ? (BN_num_bits(m_rsa->n) + 7) / 8 : 0;
}

bool Crypt::rsaEncrypt(uint8_t* buffer, int size)
{
    return m_rsa->run(true, buffer, size);
}

bool Crypt::rsaDecrypt(uint8_t* buffer, int size)
{
    return m_rsa->run(false, buffer, size);
}

std::string Crypt::crc32(std::string_view text, bool upperCase)
{
    return stdext::crc32_hex(text, upperCase);
}

std::string Crypt::sha256(std::string_view text)
{
    return stdext::sha256_hex(text);
}
