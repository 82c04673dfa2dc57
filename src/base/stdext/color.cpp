#include "base/stdext/color.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <istream>
#include <optional>
#include <sstream>
#include <ostream>
#include <string>
#include <vector>

#include <locale.h>

#include "base/stdext/string.h"

namespace {

struct NamedColor
{
    std::string_view name;
    uint32_t rgb; // 0xRRGGBB as written in style sheets
};

// The CSS named colours, sorted by name for binary search.
constexpr std::array<NamedColor, 148> kCssColors{{
    {"aliceblue", 0xf0f8ff}, {"antiquewhite", 0xfaebd7}, {"aqua", 0x00ffff}, {"aquamarine", 0x7fffd4},
    {"azure", 0xf0ffff}, {"beige", 0xf5f5dc}, {"bisque", 0xffe4c4}, {"black", 0x000000},
    {"blanchedalmond", 0xffebcd}, {"blue", 0x0000ff}, {"blueviolet", 0x8a2be2}, {"brown", 0xa52a2a},
    {"burlywood", 0xdeb887}, {"cadetblue", 0x5f9ea0}, {"chartreuse", 0x7fff00}, {"chocolate", 0xd2691e},
    {"coral", 0xff7f50}, {"cornflowerblue", 0x6495ed}, {"cornsilk", 0xfff8dc}, {"crimson", 0xdc143c},
    {"cyan", 0x00ffff}, {"darkblue", 0x00008b}, {"darkcyan", 0x008b8b}, {"darkgoldenrod", 0xb8860b},
    {"darkgray", 0xa9a9a9}, {"darkgreen", 0x006400}, {"darkgrey", 0xa9a9a9}, {"darkkhaki", 0xbdb76b},
    {"darkmagenta", 0x8b008b}, {"darkolivegreen", 0x556b2f}, {"darkorange", 0xff8c00}, {"darkorchid", 0x9932cc},
    {"darkred", 0x8b0000}, {"darksalmon", 0xe9967a}, {"darkseagreen", 0x8fbc8f}, {"darkslateblue", 0x483d8b},
    {"darkslategray", 0x2f4f4f}, {"darkslategrey", 0x2f4f4f}, {"darkturquoise", 0x00ced1}, {"darkviolet", 0x9400d3},
    {"deeppink", 0xff1493}, {"deepskyblue", 0x00bfff}, {"dimgray", 0x696969}, {"dimgrey", 0x696969},
    {"dodgerblue", 0x1e90ff}, {"firebrick", 0xb22222}, {"floralwhite", 0xfffaf0}, {"forestgreen", 0x228b22},
    {"fuchsia", 0xff00ff}, {"gainsboro", 0xdcdcdc}, {"ghostwhite", 0xf8f8ff}, {"gold", 0xffd700},
    {"goldenrod", 0xdaa520}, {"gray", 0x808080}, {"green", 0x008000}, {"greenyellow", 0xadff2f},
    {"grey", 0x808080}, {"honeydew", 0xf0fff0}, {"hotpink", 0xff69b4}, {"indianred", 0xcd5c5c},
    {"indigo", 0x4b0082}, {"ivory", 0xfffff0}, {"khaki", 0xf0e68c}, {"lavender", 0xe6e6fa},
    {"lavenderblush", 0xfff0f5}, {"lawngreen", 0x7cfc00}, {"lemonchiffon", 0xfffacd}, {"lightblue", 0xadd8e6},
    {"lightcoral", 0xf08080}, {"lightcyan", 0xe0ffff}, {"lightgoldenrodyellow", 0xfafad2}, {"lightgray", 0xd3d3d3},
    {"lightgreen", 0x90ee90}, {"lightgrey", 0xd3d3d3}, {"lightpink", 0xffb6c1}, {"lightsalmon", 0xffa07a},
    {"lightseagreen", 0x20b2aa}, {"lightskyblue", 0x87cefa}, {"lightslategray", 0x778899}, {"lightslategrey", 0x778899},
    {"lightsteelblue", 0xb0c4de}, {"lightyellow", 0xffffe0}, {"lime", 0x00ff00}, {"limegreen", 0x32cd32},
    {"linen", 0xfaf0e6}, {"magenta", 0xff00ff}, {"maroon", 0x800000}, {"mediumaquamarine", 0x66cdaa},
    {"mediumblue", 0x0000cd}, {"mediumorchid", 0xba55d3}, {"mediumpurple", 0x9370db}, {"mediumseagreen", 0x3cb371},
    {"mediumslateblue", 0x7b68ee}, {"mediumspringgreen", 0x00fa9a}, {"mediumturquoise", 0x48d1cc}, {"mediumvioletred", 0xc71585},
    {"midnightblue", 0x191970}, {"mintcream", 0xf5fffa}, {"mistyrose", 0xffe4e1}, {"moccasin", 0xffe4b5},
    {"navajowhite", 0xffdead}, {"navy", 0x000080}, {"oldlace", 0xfdf5e6}, {"olive", 0x808000},
    {"olivedrab", 0x6b8e23}, {"orange", 0xffa500}, {"orangered", 0xff4500}, {"orchid", 0xda70d6},
    {"palegoldenrod", 0xeee8aa}, {"palegreen", 0x98fb98}, {"paleturquoise", 0xafeeee}, {"palevioletred", 0xdb7093},
    {"papayawhip", 0xffefd5}, {"peachpuff", 0xffdab9}, {"peru", 0xcd853f}, {"pink", 0xffc0cb},
    {"plum", 0xdda0dd}, {"powderblue", 0xb0e0e6}, {"purple", 0x800080}, {"rebeccapurple", 0x663399},
    {"red", 0xff0000}, {"rosybrown", 0xbc8f8f}, {"royalblue", 0x4169e1}, {"saddlebrown", 0x8b4513},
    {"salmon", 0xfa8072}, {"sandybrown", 0xf4a460}, {"seagreen", 0x2e8b57}, {"seashell", 0xfff5ee},
    {"sienna", 0xa0522d}, {"silver", 0xc0c0c0}, {"skyblue", 0x87ceeb}, {"slateblue", 0x6a5acd},
    {"slategray", 0x708090}, {"slategrey", 0x708090}, {"snow", 0xfffafa}, {"springgreen", 0x00ff7f},
    {"steelblue", 0x4682b4}, {"tan", 0xd2b48c}, {"teal", 0x008080}, {"thistle", 0xd8bfd8},
    {"tomato", 0xff6347}, {"turquoise", 0x40e0d0}, {"violet", 0xee82ee}, {"wheat", 0xf5deb3},
    {"white", 0xffffff}, {"whitesmoke", 0xf5f5f5}, {"yellow", 0xffff00}, {"yellowgreen", 0x9acd32},
}};

static_assert(std::is_sorted(kCssColors.begin(), kCssColors.end(),
                             [](const NamedColor& a, const NamedColor& b) { return a.name < b.name; }));

struct EngineColor
{
    std::string_view name;
    const Color* color;
};

const std::array<EngineColor, 19> kEngineColors{{
    {"alpha", &Color::alpha}, {"black", &Color::black}, {"white", &Color::white}, {"red", &Color::red},
    {"darkRed", &Color::darkRed}, {"green", &Color::green}, {"darkGreen", &Color::darkGreen},
    {"blue", &Color::blue}, {"darkBlue", &Color::darkBlue}, {"pink", &Color::pink},
    {"darkPink", &Color::darkPink}, {"yellow", &Color::yellow}, {"darkYellow", &Color::darkYellow},
    {"teal", &Color::teal}, {"darkTeal", &Color::darkTeal}, {"gray", &Color::gray},
    {"darkGray", &Color::darkGray}, {"lightGray", &Color::lightGray}, {"orange", &Color::orange},
}};

std::optional<uint32_t> cssColor(std::string name)
{
    stdext::tolower(name);
    if (name == "transparent")
        return 0u;
    auto it = std::lower_bound(kCssColors.begin(), kCssColors.end(), name,
                               [](const NamedColor& c, const std::string& n) { return c.name < n; });
    if (it == kCssColors.end() || it->name != name)
        return std::nullopt;
    const uint32_t r = it->rgb >> 16 & 0xFF, g = it->rgb >> 8 & 0xFF, b = it->rgb & 0xFF;
    return r | g << 8 | b << 16 | 0xFFu << 24;
}

bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

locale_t classicLocale()
{
    static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return loc;
}

// strtod in the "C" locale: leading number, 0 when there is none. Infinite or
// NaN values are refused, since no channel can be made of them.
std::optional<double> leadingDouble(const std::string& piece)
{
    const double v = strtod_l(piece.c_str(), nullptr, classicLocale());
    if (!std::isfinite(v))
        return std::nullopt;
    return v;
}

// std::stoi without its exceptions: optional blanks and sign, then at least
// one digit; trailing characters are ignored. Out of the int range fails.
std::optional<int> leadingInt(const std::string& piece)
{
    size_t i = 0;
    while (i < piece.size() && stdext::is_space(piece[i]))
        ++i;
    bool negative = false;
    if (i < piece.size() && (piece[i] == '+' || piece[i] == '-'))
        negative = piece[i++] == '-';
    if (i >= piece.size() || piece[i] < '0' || piece[i] > '9')
        return std::nullopt;
    long long v = 0;
    for (; i < piece.size() && piece[i] >= '0' && piece[i] <= '9'; ++i) {
        v = v * 10 + (piece[i] - '0');
        if (v > 2147483648ll)
            return std::nullopt;
    }
    if (negative)
        v = -v;
    if (v > 2147483647ll)
        return std::nullopt;
    return static_cast<int>(v);
}

// The decimal number that starts the piece, which must have one (as std::stod).
std::optional<double> requiredDouble(const std::string& piece)
{
    const char* begin = piece.c_str();
    char* end = nullptr;
    const double v = strtod_l(begin, &end, classicLocale());
    if (end == begin || !std::isfinite(v))
        return std::nullopt;
    return v;
}

int clampChannel(double v) { return static_cast<int>(std::clamp(v, 0.0, 255.0)); }

std::optional<int> percentChannel(const std::string& piece)
{
    auto v = requiredDouble(piece.substr(0, piece.size() - 1));
    if (!v)
        return std::nullopt;
    return clampChannel(std::round(*v * 255.0 / 100.0));
}

std::optional<int> readChannel(const std::string& piece)
{
    if (!piece.empty() && piece.back() == '%')
        return percentChannel(piece);
    auto v = leadingInt(piece);
    if (!v)
        return std::nullopt;
    return std::clamp(*v, 0, 255);
}

std::optional<int> readAlpha(const std::string& piece)
{
    if (!piece.empty() && piece.back() == '%')
        return percentChannel(piece);
    if (piece.find_first_of(".eE") == std::string::npos) {
        auto v = leadingInt(piece);
        if (!v)
            return std::nullopt;
        return std::clamp(*v, 0, 255);
    }
    auto v = requiredDouble(piece);
    if (!v)
        return std::nullopt;
    return clampChannel(std::round(std::clamp(*v, 0.0, 1.0) * 255.0));
}

std::optional<double> readPercentage(const std::string& piece)
{
    auto v = leadingDouble(piece);
    if (!v)
        return std::nullopt;
    double d = *v;
    if (!piece.empty() && piece.back() == '%')
        d /= 100.0;
    return std::clamp(d, 0.0, 1.0);
}

double hueToChannel(double p, double q, double t)
{
    if (t < 0)
        t += 1;
    if (t > 1)
        t -= 1;
    if (t < 1.0 / 6)
        return p + (q - p) * 6 * t;
    if (t < 1.0 / 2)
        return q;
    if (t < 2.0 / 3)
        return p + (q - p) * (2.0 / 3 - t) * 6;
    return p;
}

std::array<int, 3> hslToRgb(double h, double s, double l)
{
    h = std::fmod(h, 360.0);
    if (h < 0)
        h += 360.0;
    h /= 360.0;
    double r = l, g = l, b = l;
    if (s != 0) {
        const double q = l < 0.5 ? l * (1 + s) : l + s - l * s;
        const double p = 2 * l - q;
        r = hueToChannel(p, q, h + 1.0 / 3);
        g = hueToChannel(p, q, h);
        b = hueToChannel(p, q, h - 1.0 / 3);
    }
    return {clampChannel(std::round(r * 255)), clampChannel(std::round(g * 255)), clampChannel(std::round(b * 255))};
}

enum class FunctionResult { NoMatch, Read, Bad };

// rgb(), rgba(), hsl() and hsla() over the white-space-free copy of the word.
FunctionResult readFunction(const std::string& text, Color& color)
{
    const bool rgba = startsWith(text, "rgba(");
    const bool rgb = rgba || startsWith(text, "rgb(");
    const bool hsla = startsWith(text, "hsla(");
    const bool hsl = hsla || startsWith(text, "hsl(");
    if (!rgb && !hsl)
        return FunctionResult::NoMatch;
    const size_t open = text.find('(');
    const size_t close = text.rfind(')');
    if (close == std::string::npos || close <= open + 1)
        return FunctionResult::NoMatch;
    std::vector<std::string> pieces;
    const std::string args = text.substr(open + 1, close - open - 1);
    size_t start = 0;
    for (;;) {
        const size_t comma = args.find(',', start);
        pieces.push_back(args.substr(start, comma - start));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    const bool withAlpha = rgba || hsla;
    if (pieces.size() != (withAlpha ? 4u : 3u))
        return FunctionResult::NoMatch;

    std::optional<int> alpha = 255;
    if (withAlpha)
        alpha = readAlpha(pieces[3]);
    if (!alpha)
        return FunctionResult::Bad;
    if (rgb) {
        auto r = readChannel(pieces[0]), g = readChannel(pieces[1]), b = readChannel(pieces[2]);
        if (!r || !g || !b)
            return FunctionResult::Bad;
        color.setRGBA(static_cast<uint8_t>(*r), static_cast<uint8_t>(*g), static_cast<uint8_t>(*b),
                      static_cast<uint8_t>(*alpha));
    } else {
        auto h = leadingDouble(pieces[0]);
        auto s = readPercentage(pieces[1]), l = readPercentage(pieces[2]);
        if (!h || !s || !l)
            return FunctionResult::Bad;
        const auto c = hslToRgb(*h, *s, *l);
        color.setRGBA(static_cast<uint8_t>(c[0]), static_cast<uint8_t>(c[1]), static_cast<uint8_t>(c[2]),
                      static_cast<uint8_t>(*alpha));
    }
    return FunctionResult::Read;
}

void rewind(std::istream& in, std::istream::pos_type pos)
{
    in.clear(in.rdstate() & ~std::ios::eofbit);
    in.seekg(pos);
}

uint8_t hexPair(const std::string& word, size_t at)
{
    return static_cast<uint8_t>(stdext::hex_to_dec(std::string_view(word).substr(at, 2)) & 0xFF);
}

} // namespace

Color::Color(std::string_view text)
{
    std::istringstream ss{std::string(text)};
    ss >> *this;
    update();
}

Color Color::from8bit(int index, float brightness)
{
    if (index <= 0 || index > 215)
        return Color::alpha;
    const int r = static_cast<int>((index / 36) * 51 * brightness);
    const int g = static_cast<int>(((index / 6) % 6) * 51 * brightness);
    const int b = static_cast<int>((index % 6) * 51 * brightness);
    return Color(r / 255.0f, g / 255.0f, b / 255.0f, 1.0f);
}

std::ostream& operator<<(std::ostream& out, const Color& color)
{
    static constexpr char digits[] = "0123456789abcdef";
    const uint32_t rgba = color.rgba();
    char text[10] = {'#'};
    for (int i = 0; i < 4; ++i) {
        const uint32_t byte = rgba >> (8 * i) & 0xFF;
        text[1 + 2 * i] = digits[byte >> 4];
        text[2 + 2 * i] = digits[byte & 0xF];
    }
    return out.write(text, 9);
}

std::istream& operator>>(std::istream& in, Color& color)
{
    if (!in.good())
        return in;
    if (in.peek() == '#') {
        const auto start = in.tellg();
        in.get();
        std::string word;
        in >> word;
        if (word.size() == 3 || word.size() == 4) {
            std::string doubled;
            for (char c : word)
                doubled.append(2, c);
            word = std::move(doubled);
        }
        if (word.size() == 6 || word.size() == 8) {
            const uint8_t r = hexPair(word, 0), g = hexPair(word, 2), b = hexPair(word, 4);
            const uint8_t a = word.size() == 8 ? hexPair(word, 6) : 0xFF;
            color.setRGBA(r, g, b, a);
        } else {
            rewind(in, start);
        }
        return in;
    }

    in >> std::ws;
    if (!in.good()) {
        in.setstate(std::ios::failbit);
        return in;
    }
    const auto start = in.tellg();
    std::string word;
    in >> word;
    if (!in && word.empty())
        return in;

    if ((startsWith(word, "rgb(") || startsWith(word, "rgba(") || startsWith(word, "hsl(") ||
         startsWith(word, "hsla(")) && word.find(')') == std::string::npos) {
        std::string rest;
        std::getline(in, rest, ')');
        word += rest;
        word += ')';
    }

    for (const auto& named : kEngineColors) {
        if (word == named.name) {
            color = *named.color;
            return in;
        }
    }

    std::string compact = word;
    stdext::erase_whitespace(compact);
    switch (readFunction(compact, color)) {
    case FunctionResult::Read:
        if (in.good()) // std::ws on a stream at its end would fail it
            in >> std::ws;
        return in;
    case FunctionResult::Bad:
        // A number that cannot be read fails the read instead of throwing.
        rewind(in, start);
        in.setstate(std::ios::failbit);
        return in;
    case FunctionResult::NoMatch:
        break;
    }

    if (auto packed = cssColor(word)) {
        color.setRGBA(*packed);
        return in;
    }
    rewind(in, start);
    return in;
}
