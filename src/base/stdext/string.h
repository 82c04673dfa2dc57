#pragma once
// Small text, path, date, hexadecimal and character-set utilities. White space
// and letter case follow the classic "C" locale whatever the process locale.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace stdext {

// A file name written inside `sourcePath` (a file, optionally ":line") made
// relative to that file's folder; absolute names are returned unchanged.
// Throws string_error when the source has no '/'.
std::string resolve_relative_path(const std::string& filePath, std::string_view sourcePath);
// Local time as "Dec 14 2026 14:39:55".
std::string date_time_string();

std::string dec_to_hex(uint64_t value);
// The value of one hexadecimal digit, or -1.
inline int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
// Leading hexadecimal digits of the text; string_error "Invalid hexadecimal
// input" when there is none or the value needs more than 64 bits.
uint64_t hex_to_dec(std::string_view text);

uint32_t adler32(const uint8_t* buffer, size_t size);
inline uint32_t adler32(std::string_view bytes)
{
    return adler32(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// Style values such as "12", "-3", "1.5": digits before the first '.', rounded
// by the first decimal digit; other characters are skipped.
int64_t parse_rounded_int(std::string_view text);
// Every decimal number in the text in order ('-' right before digits negates);
// [0] when there is none.
std::vector<int64_t> parse_integers(std::string_view text);

// classic "C" isspace
inline bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
void tolower(std::string& str);
void toupper(std::string& str);
void ltrim(std::string& s);
void rtrim(std::string& s);
void trim(std::string& s);
// The text without its leading and trailing characters for which isBlank holds.
template<typename IsBlank>
std::string_view trimmed(std::string_view text, IsBlank isBlank)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}
void erase_whitespace(std::string& str);
void ucwords(std::string& str);
void replace_all(std::string& str, std::string_view search, std::string_view replacement);
// Pieces between any of the separator characters; never an empty piece.
std::vector<std::string> split(std::string_view str, std::string_view separators = " ");
std::string join(const std::vector<std::string>& pieces, std::string_view separator = ",");

// Character sets. Invalid input gives the empty string. The wide strings hold
// UTF-16 code units, one per element.
std::string latin1_to_utf8(std::string_view text);
std::string utf8_to_latin1(std::string_view text);
std::wstring utf8_to_utf16(std::string_view text);
std::string utf16_to_utf8(std::wstring_view text);
std::wstring latin1_to_utf16(std::string_view text);
std::string utf16_to_latin1(std::wstring_view text);
bool is_valid_utf8(std::string_view text);
// A server's text as far as it is kept and shown: past `limit` bytes it is
// cut between UTF-8 characters and marked "...", the mark within the limit
// (a limit under the mark's size keeps as much of the mark).
std::string cut_utf8(std::string_view text, size_t limit);

} // namespace stdext
