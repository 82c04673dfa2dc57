#pragma once
// g_crypt: random UUIDs, the machine UUID, texts sealed for this machine and
// user, CRC-32 and SHA-256 as hexadecimal text, and the one RSA key of the
// protocol messages' RSA blocks.
//
// Sealed texts are AES-256-GCM under a random 32-byte key kept in a key file
// of the user folder (made once, mode 0600, never overwritten), with a fresh
// nonce per text and the machine UUID as associated data. Stored form:
// base64 of version byte 1, 12-byte nonce, ciphertext, 16-byte tag.
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class Crypt
{
public:
    using Uuid = std::array<uint8_t, 16>;
    static constexpr std::string_view KEY_FILE_NAME = "crypt.key";

    Crypt();
    ~Crypt();
    Crypt(const Crypt&) = delete;
    Crypt& operator=(const Crypt&) = delete;

    // A new version-4 UUID from the system's random source, as text.
    std::string genUUID();
    // The machine UUID sealed under a fixed label; made on first use, and the
    // same text for every call of a run.
    std::string getMachineUUID();
    // Takes a machine UUID from the text of getMachineUUID; false when it does
    // not open here.
    bool setMachineUUID(std::string_view sealed);
    // Empty text on any failure.
    std::string encrypt(std::string_view plain);
    std::string decrypt(std::string_view sealed);

    // Decimal texts; a component without digits keeps its earlier value.
    void rsaSetPublicKey(std::string_view modulus, std::string_view exponent);
    void rsaSetPrivateKey(std::string_view p, std::string_view q, std::string_view d);
    // The modulus size in bytes; 0 without one.
    int rsaGetSize() const;
    // Raw RSA (no padding) in place; false unless size is rsaGetSize() and it worked.
    bool rsaEncrypt(uint8_t* buffer, int size);
    bool rsaDecrypt(uint8_t* buffer, int size);

    // Thread-safe digests.
    static std::string crc32(std::string_view text, bool upperCase);
    static std::string sha256(std::string_view text);

    // The folder of the key file; empty: the user folder of the resource
    // manager. Changing it forgets the loaded key.
    void setKeyFolder(std::filesystem::path folder);
    std::filesystem::path keyFilePath();
    // Forgets the machine UUID and the key (for tests and teardown).
    void reset();

    static std::string uuidText(const Uuid& uuid);
    static std::optional<Uuid> parseUuid(std::string_view text);

private:
    struct Rsa;
    const uint8_t* key();
    std::string seal(std::string_view plain, std::string_view associated);
    std::optional<std::string> open(std::string_view sealed, std::string_view associated);

    Uuid m_machineUuid{};
    std::string m_sealedMachineUuid;
    std::filesystem::path m_keyFolder;
    std::optional<std::array<uint8_t, 32>> m_key;
    bool m_keyFailed = false;
    std::unique_ptr<Rsa> m_rsa;
};

extern Crypt g_crypt;
