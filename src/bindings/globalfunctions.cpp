// The plain global functions: text <-> geometry and colour, IPv4 addresses,
// subnet listing, word capitals and regular-expression matching.
#include <boost/regex.hpp>

#include "base/stdext/cast.h"
#include "base/stdext/color.h"
#include "base/stdext/geometry.h"
#include "base/stdext/net.h"
#include "base/stdext/string.h"
#include "bindings/bind.h"
#include "bindings/registration.h"

namespace {

// The whole text must read as the value; anything else gives the fallback.
template<typename T>
T fromText(std::string_view text, const T& fallback)
{
    T value;
    return stdext::cast(text, value) ? value : fallback;
}

template<typename T>
std::string toText(const T& value)
{
    std::string text;
    stdext::cast(value, text);
    return text;
}

// Below /16 the list would run to millions of entries.
constexpr int MIN_SUBNET_MASK = 16;

std::vector<uint32_t> listSubnet(uint32_t address, uint8_t mask)
{
    if (mask < MIN_SUBNET_MASK)
        throw stdext::exception("listSubnetAddresses: mask length {} is below the limit of {}", mask, MIN_SUBNET_MASK);
    return stdext::list_subnet_addresses(address, mask);
}

constexpr int MAX_MATCHES = 10000;

// ECMAScript as scripts know it: ^ and $ only at the ends of the text, and
// '.' not matching a line break. Boost matches without recursion and throws
// when a pattern's work exceeds its bound, so nothing overflows the stack
// or runs away.
std::vector<std::vector<std::string>> regexMatch(const std::string& text, const std::string& pattern)
{
    std::vector<std::vector<std::string>> rows;
    if (text.empty() || pattern.empty())
        return rows;
    boost::regex re;
    try {
        re.assign(pattern, boost::regex::ECMAScript | boost::regex::no_mod_m | boost::regex::no_mod_s);
    } catch (const boost::regex_error&) {
        return rows; // a pattern that does not compile matches nothing
    }
    try {
        // The iterator retries after an empty match without allowing another
        // empty one there, then moves on: every match makes progress.
        for (boost::sregex_iterator it(text.begin(), text.end(), re), end; it != end && rows.size() < MAX_MATCHES; ++it) {
            std::vector<std::string>& row = rows.emplace_back();
            row.reserve(it->size());
            for (const auto& group : *it)
                row.emplace_back(group.matched ? group.str() : std::string());
        }
    } catch (const std::runtime_error& e) {
        throw stdext::exception("regexMatch: {}", e.what());
    }
    return rows;
}

} // namespace

namespace bindings {

void registerGlobalFunctions()
{
    global("torect", [](std::string_view text) { return fromText(text, Rect()); });
    global("topoint", [](std::string_view text) { return fromText(text, Point()); });
    global("tocolor", [](std::string_view text) { return fromText(text, Color::white); });
    global("tosize", [](std::string_view text) { return fromText(text, Size()); });
    global("recttostring", [](const Rect& rect) { return toText(rect); });
    global("pointtostring", [](const Point& point) { return toText(point); });
    global("colortostring", [](const Color& color) { return toText(color); });
    global("sizetostring", [](const Size& size) { return toText(size); });
    global("iptostring", [](uint32_t address) { return stdext::ip_to_string(address); });
    global("stringtoip", [](std::string_view text) { return stdext::string_to_ip(text); });
    global("listSubnetAddresses", [](uint32_t address, uint8_t mask) { return listSubnet(address, mask); });
    global("ucwords", [](std::string text) {
        stdext::ucwords(text);
        return text;
    });
    global("regexMatch", [](const std::string& text, const std::string& pattern) { return regexMatch(text, pattern); });
}

} // namespace bindings
