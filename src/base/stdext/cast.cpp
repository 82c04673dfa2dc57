#include "base/stdext/cast.h"

#include <charconv>
#include <clocale>
#include <cstdlib>
#include <limits>
#include <locale>
#include <sstream>
#include <type_traits>

#include <locale.h>

#include "base/stdext/color.h"
#include "base/stdext/geometry.h"
#include "base/stdext/string.h"

namespace stdext {

namespace {

// The classic "C" locale for strtod_l, so a process locale with a decimal
// comma never changes what "3.25" means.
locale_t classicLocale()
{
    static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return loc;
}

// Stream rule for integers: leading white space, an optional sign, decimal
// digits, and nothing after them. A value outside the target fails; a '-'
// fails an unsigned target unless the value is zero.
template<typename T>
bool castStreamInteger(std::string_view in, T& out)
{
    size_t pos = 0;
    while (pos < in.size() && is_space(in[pos]))
        ++pos;
    bool negative = false;
    if (pos < in.size() && (in[pos] == '+' || in[pos] == '-')) {
        negative = in[pos] == '-';
        ++pos;
    }
    if (pos == in.size() || in[pos] < '0' || in[pos] > '9')
        return false;
    const char* first = in.data() + pos;
    const char* last = in.data() + in.size();
    using Wide = std::conditional_t<std::is_signed_v<T>, long long, unsigned long long>;
    Wide magnitude{};
    if constexpr (std::is_signed_v<T>) {
        // Read the digits as unsigned so the most negative value fits.
        unsigned long long u{};
        auto [ptr, ec] = std::from_chars(first, last, u);
        if (ec != std::errc() || ptr != last)
            return false;
        const unsigned long long limit = negative ? static_cast<unsigned long long>(std::numeric_limits<T>::max()) + 1
                                                  : static_cast<unsigned long long>(std::numeric_limits<T>::max());
        if (u > limit)
            return false;
        magnitude = negative ? static_cast<Wide>(0 - u) : static_cast<Wide>(u);
    } else {
        auto [ptr, ec] = std::from_chars(first, last, magnitude);
        if (ec != std::errc() || ptr != last)
            return false;
        if (magnitude > std::numeric_limits<T>::max() || (negative && magnitude != 0))
            return false;
    }
    out = static_cast<T>(magnitude);
    return true;
}

// Stream rule for compound values: read with operator>> from a classic-locale
// stream; success needs a clean stream whose text was used up.
// One stream per thread, reused: building a stream and its locale costs far
// more than the reading itself.
std::istringstream& readStream(std::string_view in)
{
    thread_local std::istringstream ss = [] {
        std::istringstream s;
        s.imbue(std::locale::classic());
        return s;
    }();
    ss.str(std::string(in));
    ss.clear();
    return ss;
}

// Stream rule for compound values: read with operator>> from a classic-locale
// stream; success needs a clean stream whose text was used up.
template<typename T>
bool castStream(std::string_view in, T& out)
{
    std::istringstream& ss = readStream(in);
    ss >> out;
    return !ss.fail() && ss.peek() == std::char_traits<char>::eof();
}

template<typename T>
bool writeStream(const T& in, std::string& out)
{
    thread_local std::ostringstream ss = [] {
        std::ostringstream s;
        s.imbue(std::locale::classic());
        return s;
    }();
    ss.str(std::string());
    ss.clear();
    ss << in;
    out = ss.str();
    return true;
}

template<typename T>
bool writeInteger(T in, std::string& out)
{
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), in);
    out.assign(buffer, result.ptr);
    return true;
}

// Decimal text of the engine's own form: only '-', '.' and digits, '-' first
// only, at most one '.' that is neither first nor last. "" and "-" are 0.
bool castDecimal(std::string_view in, double& out)
{
    size_t dots = 0;
    for (size_t i = 0; i < in.size(); ++i) {
        const char c = in[i];
        if (c == '-') {
            if (i != 0)
                return false;
        } else if (c == '.') {
            if (++dots > 1 || i == 0 || i + 1 == in.size())
                return false;
        } else if (c < '0' || c > '9') {
            return false;
        }
    }
    const std::string text(in);
    out = strtod_l(text.c_str(), nullptr, classicLocale());
    return true;
}

} // namespace

bool cast(std::string_view in, bool& out)
{
    if (in == "true")
        out = true;
    else if (in == "false")
        out = false;
    else
        return false;
    return true;
}

bool cast(std::string_view in, int& out)
{
    for (size_t i = 0; i < in.size(); ++i) {
        const char c = in[i];
        if (!((c >= '0' && c <= '9') || (c == '-' && i == 0)))
            return false;
    }
    const bool negative = !in.empty() && in[0] == '-';
    const std::string_view digits = negative ? in.substr(1) : in;
    if (digits.empty()) {
        out = 0;
        return true;
    }
    // Saturate instead of wrapping: out-of-range texts give the 32-bit limits.
    unsigned long long u = 0;
    auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), u);
    (void)ptr;
    if (negative) {
        constexpr unsigned long long limit = 2147483648ull;
        out = (ec == std::errc::result_out_of_range || u >= limit) ? std::numeric_limits<int>::min()
                                                                   : -static_cast<int>(u);
    } else {
        constexpr unsigned long long limit = 2147483647ull;
        out = (ec == std::errc::result_out_of_range || u >= limit) ? std::numeric_limits<int>::max()
                                                                   : static_cast<int>(u);
    }
    return true;
}

bool cast(std::string_view in, double& out) { return castDecimal(in, out); }

bool cast(std::string_view in, float& out)
{
    double d = 0;
    if (!castDecimal(in, d))
        return false;
    out = static_cast<float>(d);
    return true;
}

bool cast(std::string_view in, long double& out)
{
    double d = 0;
    if (!castDecimal(in, d))
        return false;
    out = d;
    return true;
}

bool cast(std::string_view in, signed char& out) { return castStreamInteger(in, out); }
bool cast(std::string_view in, unsigned char& out) { return castStreamInteger(in, out); }
bool cast(std::string_view in, short& out) { return castStreamInteger(in, out); }
bool cast(std::string_view in, unsigned short& out) { return castStreamInteger(in, out); }
bool cast(std::string_view in, unsigned int& out) { return castStreamInteger(in, out); }
bool cast(std::string_view in, long& out) { return castStreamInteger(in, out); }
bool cast(std::string_view in, unsigned long& out) { return castStreamInteger(in, out); }
bool cast(std::string_view in, long long& out) { return castStreamInteger(in, out); }
bool cast(std::string_view in, unsigned long long& out) { return castStreamInteger(in, out); }
bool cast(std::string_view in, TPoint<int>& out) { return castStream(in, out); }
bool cast(std::string_view in, TPoint<float>& out) { return castStream(in, out); }
bool cast(std::string_view in, TSize<int>& out) { return castStream(in, out); }
bool cast(std::string_view in, TSize<float>& out) { return castStream(in, out); }
bool cast(std::string_view in, TRect<int>& out) { return castStream(in, out); }
bool cast(std::string_view in, TRect<float>& out) { return castStream(in, out); }
bool cast(std::string_view in, Color& out) { return castStream(in, out); }

bool cast(std::string_view in, std::string& out)
{
    out.assign(in);
    return true;
}

bool cast(bool in, std::string& out)
{
    out = in ? "true" : "false";
    return true;
}

bool cast(signed char in, std::string& out) { return writeInteger(static_cast<int>(in), out); }
bool cast(unsigned char in, std::string& out) { return writeInteger(static_cast<unsigned>(in), out); }
bool cast(short in, std::string& out) { return writeInteger(in, out); }
bool cast(unsigned short in, std::string& out) { return writeInteger(in, out); }
bool cast(int in, std::string& out) { return writeInteger(in, out); }
bool cast(unsigned int in, std::string& out) { return writeInteger(in, out); }
bool cast(long in, std::string& out) { return writeInteger(in, out); }
bool cast(unsigned long in, std::string& out) { return writeInteger(in, out); }
bool cast(long long in, std::string& out) { return writeInteger(in, out); }
bool cast(unsigned long long in, std::string& out) { return writeInteger(in, out); }
bool cast(float in, std::string& out) { return writeStream(in, out); }
bool cast(double in, std::string& out) { return writeStream(in, out); }
bool cast(long double in, std::string& out) { return writeStream(in, out); }
bool cast(const TPoint<int>& in, std::string& out) { return writeStream(in, out); }
bool cast(const TPoint<float>& in, std::string& out) { return writeStream(in, out); }
bool cast(const TSize<int>& in, std::string& out) { return writeStream(in, out); }
bool cast(const TSize<float>& in, std::string& out) { return writeStream(in, out); }
bool cast(const TRect<int>& in, std::string& out) { return writeStream(in, out); }
bool cast(const TRect<float>& in, std::string& out) { return writeStream(in, out); }
bool cast(const Color& in, std::string& out)
{
    static constexpr char digits[] = "0123456789abcdef";
    const uint32_t rgba = in.rgba();
    out.assign(9, '#');
    for (int i = 0; i < 4; ++i) {
        const uint32_t byte = rgba >> (8 * i) & 0xFF;
        out[1 + 2 * i] = digits[byte >> 4];
        out[2 + 2 * i] = digits[byte & 0xF];
    }
    return true;
}

} // namespace stdext
