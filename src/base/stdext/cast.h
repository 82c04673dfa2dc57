#pragma once
// Text <-> value conversions, the one place that decides which texts are valid
// numbers, booleans, points, sizes, rectangles and colours. All of them are
// independent of the process locale.
//   cast(from, to)            true on success (`to` may be partly written)
//   unsafe_cast<T>(from)      throws cast_exception on failure
//   safe_cast<T>(from, def)   returns `def` on failure
#include <cstdint>
#include <string>
#include <string_view>

#include "base/stdext/exception.h"

class Color;
template<typename T> class TPoint;
template<typename T> class TSize;
template<typename T> class TRect;

namespace stdext {

// Text to value.
bool cast(std::string_view in, bool& out);
bool cast(std::string_view in, int& out);         // digits with an optional leading '-', clamped to 32 bits
bool cast(std::string_view in, double& out);      // digits, one inner '.', optional leading '-'
bool cast(std::string_view in, float& out);
bool cast(std::string_view in, long double& out);
bool cast(std::string_view in, signed char& out); // the integers below follow the stream rule:
bool cast(std::string_view in, unsigned char& out); // leading blanks, a sign, decimal digits, nothing after
bool cast(std::string_view in, short& out);
bool cast(std::string_view in, unsigned short& out);
bool cast(std::string_view in, unsigned int& out);
bool cast(std::string_view in, long& out);
bool cast(std::string_view in, unsigned long& out);
bool cast(std::string_view in, long long& out);
bool cast(std::string_view in, unsigned long long& out);
bool cast(std::string_view in, TPoint<int>& out);
bool cast(std::string_view in, TPoint<float>& out);
bool cast(std::string_view in, TSize<int>& out);
bool cast(std::string_view in, TSize<float>& out);
bool cast(std::string_view in, TRect<int>& out);
bool cast(std::string_view in, TRect<float>& out);
bool cast(std::string_view in, Color& out);
bool cast(std::string_view in, std::string& out);

// Value to text (always true).
bool cast(bool in, std::string& out);
bool cast(signed char in, std::string& out);
bool cast(unsigned char in, std::string& out);
bool cast(short in, std::string& out);
bool cast(unsigned short in, std::string& out);
bool cast(int in, std::string& out);
bool cast(unsigned int in, std::string& out);
bool cast(long in, std::string& out);
bool cast(unsigned long in, std::string& out);
bool cast(long long in, std::string& out);
bool cast(unsigned long long in, std::string& out);
bool cast(float in, std::string& out);            // six significant digits
bool cast(double in, std::string& out);
bool cast(long double in, std::string& out);
bool cast(const TPoint<int>& in, std::string& out);
bool cast(const TPoint<float>& in, std::string& out);
bool cast(const TSize<int>& in, std::string& out);
bool cast(const TSize<float>& in, std::string& out);
bool cast(const TRect<int>& in, std::string& out);
bool cast(const TRect<float>& in, std::string& out);
bool cast(const Color& in, std::string& out);
inline bool cast(const char* in, std::string& out) { out = in; return true; }
inline bool cast(const std::string& in, std::string& out) { out = in; return true; }

// Same type: a copy.
template<typename T>
bool cast(const T& in, T& out)
{
    out = in;
    return true;
}

template<typename T, typename R>
T unsafe_cast(const R& in)
{
    T out{};
    if (!cast(in, out))
        throw_cast_exception();
    return out;
}

template<typename T, typename R>
T safe_cast(const R& in, const T& def = T())
{
    try {
        return unsafe_cast<T, R>(in);
    } catch (const cast_exception&) {
        return def;
    }
}

} // namespace stdext
