#include "base/stdext/string.h"

#include <ctime>

#include <locale.h>
#include <utf8.h>
#include <zlib.h>

#include "base/stdext/exception.h"

namespace stdext {

namespace {

locale_t classicLocale()
{
    static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return loc;
}

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char upperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

} // namespace

std::string resolve_relative_path(const std::string& filePath, std::string_view sourcePath)
{
    if (!filePath.empty() && filePath.front() == '/')
        return filePath;
    const size_t slash = sourcePath.rfind('/');
    if (sourcePath.empty() || slash == std::string_view::npos)
        throw string_error("Invalid source path '{}' for file '{}'", sourcePath, filePath);
    std::string result(sourcePath.substr(0, slash + 1));
    result += filePath;
    return result;
}

std::string date_time_string()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buffer[128];
    // Month names in English whatever the process locale.
    const size_t n = strftime_l(buffer, sizeof(buffer), "%b %d %Y %H:%M:%S", &local, classicLocale());
    if (n == 0)
        throw string_error("Failed to format date-time string");
    return std::string(buffer, n);
}

std::string dec_to_hex(uint64_t value)
{
    static constexpr char digits[] = "0123456789abcdef";
    char buffer[16];
    size_t pos = sizeof(buffer);
    do {
        buffer[--pos] = digits[value & 0xF];
        value >>= 4;
    } while (value != 0);
    return std::string(buffer + pos, sizeof(buffer) - pos);
}

uint64_t hex_to_dec(std::string_view text)
{
    if (text.empty() || hex_digit(text.front()) < 0)
        throw string_error("Invalid hexadecimal input");
    uint64_t value = 0;
    int significant = 0;
    for (char c : text) {
        const int d = hex_digit(c);
        if (d < 0)
            break;
        if (value != 0 || d != 0)
            ++significant;
        if (significant > 16)
            throw string_error("Invalid hexadecimal input");
        value = value << 4 | static_cast<uint64_t>(d);
    }
    return value;
}

uint32_t adler32(const uint8_t* buffer, size_t size)
{
    uLong sum = ::adler32(0L, Z_NULL, 0);
    // zlib takes 32-bit lengths; feed larger buffers in pieces.
    while (size > 0) {
        const uInt piece = size > 0x40000000u ? 0x40000000u : static_cast<uInt>(size);
        sum = ::adler32(sum, buffer, piece);
        buffer += piece;
        size -= piece;
    }
    return static_cast<uint32_t>(sum);
}

int64_t parse_rounded_int(std::string_view text)
{
    bool negative = false, anyDigit = false, inDecimals = false;
    int firstDecimal = -1;
    uint64_t integer = 0; // unsigned: overlong texts wrap instead of overflowing
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            anyDigit = true;
            if (!inDecimals)
                integer = integer * 10 + static_cast<uint64_t>(c - '0');
            else if (firstDecimal < 0)
                firstDecimal = c - '0';
        } else if (c == '-') {
            if (!anyDigit)
                negative = true;
        } else if (c == '.') {
            inDecimals = true;
        }
    }
    if (!anyDigit)
        return 0;
    if (firstDecimal > 4)
        ++integer;
    const auto value = static_cast<int64_t>(integer);
    return negative ? static_cast<int64_t>(0 - integer) : value;
}

std::vector<int64_t> parse_integers(std::string_view text)
{
    std::vector<int64_t> numbers;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] < '0' || text[i] > '9') {
            ++i;
            continue;
        }
        // A '-' right before the digits negates them, unless it ends the
        // previous number.
        const bool negative = i > 0 && text[i - 1] == '-' && !(i > 1 && text[i - 2] >= '0' && text[i - 2] <= '9');
        uint64_t value = 0;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
            value = value * 10 + static_cast<uint64_t>(text[i] - '0');
        numbers.push_back(negative ? static_cast<int64_t>(0 - value) : static_cast<int64_t>(value));
    }
    if (numbers.empty())
        numbers.push_back(0);
    return numbers;
}

void tolower(std::string& str)
{
    for (char& c : str)
        c = lowerAscii(c);
}

void toupper(std::string& str)
{
    for (char& c : str)
        c = upperAscii(c);
}

void ltrim(std::string& s)
{
    size_t n = 0;
    while (n < s.size() && is_space(s[n]))
        ++n;
    s.erase(0, n);
}

void rtrim(std::string& s)
{
    size_t n = s.size();
    while (n > 0 && is_space(s[n - 1]))
        --n;
    s.erase(n);
}

void trim(std::string& s)
{
    rtrim(s);
    ltrim(s);
}

void erase_whitespace(std::string& str)
{
    std::erase_if(str, is_space);
}

void ucwords(std::string& str)
{
    for (size_t i = 0; i < str.size(); ++i)
        if (i == 0 || is_space(str[i - 1]))
            str[i] = upperAscii(str[i]);
}

void replace_all(std::string& str, std::string_view search, std::string_view replacement)
{
    if (search.empty())
        return;
    size_t pos = 0;
    while ((pos = str.find(search, pos)) != std::string::npos) {
        str.replace(pos, search.size(), replacement);
        pos += replacement.size();
    }
}

std::vector<std::string> split(std::string_view str, std::string_view separators)
{
    std::vector<std::string> pieces;
    if (separators.empty()) {
        if (!str.empty())
            pieces.emplace_back(str);
        return pieces;
    }
    size_t pos = 0;
    while (pos < str.size()) {
        const size_t begin = str.find_first_not_of(separators, pos);
        if (begin == std::string_view::npos)
            break;
        size_t end = str.find_first_of(separators, begin);
        if (end == std::string_view::npos)
            end = str.size();
        pieces.emplace_back(str.substr(begin, end - begin));
        pos = end;
    }
    return pieces;
}

std::string join(const std::vector<std::string>& pieces, std::string_view separator)
{
    std::string out;
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0)
            out += separator;
        out += pieces[i];
    }
    return out;
}

std::string latin1_to_utf8(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text)
        utf8::append(static_cast<char32_t>(c), std::back_inserter(out));
    return out;
}

std::string utf8_to_latin1(std::string_view text)
{
    std::string out;
    try {
        auto it = text.begin();
        while (it != text.end()) {
            const uint32_t cp = utf8::next(it, text.end());
            if (cp >= 256 || (cp < 32 && cp != 9 && cp != 10 && cp != 13) || (cp >= 128 && cp <= 159))
                continue;
            out.push_back(static_cast<char>(cp));
        }
    } catch (const utf8::exception&) {
        return {};
    }
    return out;
}

std::wstring utf8_to_utf16(std::string_view text)
{
    std::wstring out;
    try {
        utf8::utf8to16(text.begin(), text.end(), std::back_inserter(out));
    } catch (const utf8::exception&) {
        return {};
    }
    return out;
}

std::string utf16_to_utf8(std::wstring_view text)
{
    std::u16string units;
    units.reserve(text.size());
    for (wchar_t c : text) {
        if (static_cast<uint32_t>(c) > 0xFFFF)
            return {}; // not a UTF-16 code unit
        units.push_back(static_cast<char16_t>(c));
    }
    std::string out;
    try {
        utf8::utf16to8(units.begin(), units.end(), std::back_inserter(out));
    } catch (const utf8::exception&) {
        return {};
    }
    return out;
}

std::wstring latin1_to_utf16(std::string_view text)
{
    return utf8_to_utf16(latin1_to_utf8(text));
}

std::string utf16_to_latin1(std::wstring_view text)
{
    return utf8_to_latin1(utf16_to_utf8(text));
}

bool is_valid_utf8(std::string_view text)
{
    return utf8::is_valid(text.begin(), text.end());
}

std::string cut_utf8(std::string_view text, size_t limit)
{
    static constexpr std::string_view Mark = "...";
    if (text.size() <= limit)
        return std::string(text);
    if (limit <= Mark.size())
        return std::string(Mark.substr(0, limit));
    const auto continues = [&](size_t at) { return (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80; };
    const size_t end = limit - Mark.size();
    // A character has at most three bytes after its first: bytes that start
    // none within reach are no character to keep whole, and are cut as bytes.
    size_t cut = end;
    for (int step = 0; step < 3 && cut > 0 && continues(cut); ++step)
        --cut;
    if (continues(cut))
        cut = end;
    return std::string(text.substr(0, cut)).append(Mark);
}

} // namespace stdext
