#include "net/authcode.h"

#include <INIReader.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>

#include <mutex>
#include <stdexcept>

#include "base/stdext/string.h"
#include "base/log/logger.h"
#include "base/resources/resourcemanager.h"

namespace {

std::mutex s_mutex;
AuthSettings s_settings;
bool s_loaded = false;

template<size_t N>
bool parseHex(const std::string& text, std::array<uint8_t, N>& out)
{
    if (text.size() != N * 2)
        return false;
    std::array<uint8_t, N> bytes{};
    for (size_t i = 0; i < N; ++i) {
        const int high = stdext::hex_digit(text[2 * i]);
        const int low = stdext::hex_digit(text[2 * i + 1]);
        if (high < 0 || low < 0)
            return false;
        bytes[i] = static_cast<uint8_t>(high << 4 | low);
    }
    out = bytes;
    return true;
}

void loadFromConfigFile()
{
    std::string text;
    try {
        text = g_resources.readFileContents("config.ini");
    } catch (const std::exception&) {
        // Read as absent below.
    }
    if (!parseAuthSettings(text, s_settings))
        g_logger.warning("No valid authentication key and tag in section [auth] of config.ini; using zeros.");
}

} // namespace

bool parseAuthSettings(std::string_view iniText, AuthSettings& out)
{
    const INIReader reader(iniText.data(), iniText.size());
    if (reader.ParseError() < 0)
        return false;
    const bool key = parseHex(reader.Get("auth", "key", ""), out.key);
    const bool tag = parseHex(reader.Get("auth", "tag", ""), out.tag);
    return key && tag;
}

const AuthSettings& authSettings()
{
    std::lock_guard lock(s_mutex);
    if (!s_loaded) {
        loadFromConfigFile();
        s_loaded = true;
    }
    return s_settings;
}

void setAuthSettings(const AuthSettings& settings)
{
    std::lock_guard lock(s_mutex);
    s_settings = settings;
    s_loaded = true;
}

void reloadAuthSettings()
{
    std::lock_guard lock(s_mutex);
    s_settings = {};
    s_loaded = false;
}

std::vector<uint8_t> buildAuthInput(uint32_t value, uint8_t byte, std::string_view first, std::string_view second)
{
    const AuthSettings& settings = authSettings();
    std::vector<uint8_t> input;
    input.reserve(3 + 4 + 1 + first.size() + 1 + second.size());
    input.insert(input.end(), settings.tag.begin(), settings.tag.end());
    for (int shift = 0; shift < 32; shift += 8)
        input.push_back(static_cast<uint8_t>(value >> shift));
    input.push_back(byte);
    input.insert(input.end(), first.begin(), first.end());
    input.push_back(0);
    input.insert(input.end(), second.begin(), second.end());
    return input;
}

std::array<uint8_t, 32> computeAuthTrailer(uint32_t value, uint8_t byte, std::string_view first, std::string_view second)
{
    const std::vector<uint8_t> input = buildAuthInput(value, byte, first, second);
    const std::array<uint8_t, 32> key = authSettings().key;

    std::array<uint8_t, 32> code{};
    EVP_MAC* mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    EVP_MAC_CTX* ctx = mac ? EVP_MAC_CTX_new(mac) : nullptr;
    char digest[] = "SHA256";
    const OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
                                 OSSL_PARAM_construct_end()};
    size_t length = 0;
    const bool ok = ctx && EVP_MAC_init(ctx, key.data(), key.size(), params) == 1 &&
                    EVP_MAC_update(ctx, input.data(), input.size()) == 1 &&
                    EVP_MAC_final(ctx, code.data(), &length, code.size()) == 1 && length == code.size();
    EVP_MAC_CTX_free(ctx);
    EVP_MAC_free(mac);
    if (!ok)
        throw std::runtime_error("HMAC-SHA-256 failed");
    return code;
}

std::string toHex(const uint8_t* data, size_t size)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string text(size * 2, '0');
    for (size_t i = 0; i < size; ++i) {
        text[2 * i] = digits[data[i] >> 4];
        text[2 * i + 1] = digits[data[i] & 15];
    }
    return text;
}
