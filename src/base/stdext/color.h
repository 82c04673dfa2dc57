#pragma once
// RGBA colour: four floats from 0 to 1 and the packed 32-bit value (red in the
// lowest byte, alpha in the highest). Text forms are read by operator>>.
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

class Color
{
public:
    constexpr Color() = default;
    constexpr Color(uint32_t rgba) { setRGBA(rgba); }
    constexpr Color(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 0xFF)
        : m_r(r / 255.0f), m_g(g / 255.0f), m_b(b / 255.0f), m_a(a / 255.0f) { update(); }
    constexpr Color(int r, int g, int b, int a = 0xFF)
        : Color(static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b), static_cast<uint8_t>(a)) {}
    constexpr Color(float r, float g, float b, float a = 1.0f) : m_r(r), m_g(g), m_b(b), m_a(a) { update(); }
    // Opaque white unless the text holds a colour; trailing text is ignored.
    explicit Color(std::string_view text);
    explicit Color(const char* text) : Color(std::string_view(text)) {}
    explicit Color(const std::string& text) : Color(std::string_view(text)) {}

    // Channels on the 0..255 scale (float x 255, truncated).
    constexpr uint8_t r() const { return static_cast<uint8_t>(m_rgba & 0xFF); }
    constexpr uint8_t g() const { return static_cast<uint8_t>((m_rgba >> 8) & 0xFF); }
    constexpr uint8_t b() const { return static_cast<uint8_t>((m_rgba >> 16) & 0xFF); }
    constexpr uint8_t a() const { return static_cast<uint8_t>(m_rgba >> 24); }
    constexpr float rF() const { return m_r; }
    constexpr float gF() const { return m_g; }
    constexpr float bF() const { return m_b; }
    constexpr float aF() const { return m_a; }
    constexpr uint32_t rgba() const { return m_rgba; }

    constexpr void setRed(int r) { m_r = static_cast<uint8_t>(r) / 255.0f; update(); }
    constexpr void setGreen(int g) { m_g = static_cast<uint8_t>(g) / 255.0f; update(); }
    constexpr void setBlue(int b) { m_b = static_cast<uint8_t>(b) / 255.0f; update(); }
    constexpr void setAlpha(int a) { m_a = static_cast<uint8_t>(a) / 255.0f; update(); }
    constexpr void setRed(float r) { m_r = r; update(); }
    constexpr void setGreen(float g) { m_g = g; update(); }
    constexpr void setBlue(float b) { m_b = b; update(); }
    constexpr void setAlpha(float a) { m_a = a; update(); }
    constexpr void setRGBA(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 0xFF)
    {
        m_r = r / 255.0f; m_g = g / 255.0f; m_b = b / 255.0f; m_a = a / 255.0f;
        update();
    }
    constexpr void setRGBA(uint32_t rgba)
    {
        setRGBA(static_cast<uint8_t>(rgba & 0xFF), static_cast<uint8_t>((rgba >> 8) & 0xFF),
                static_cast<uint8_t>((rgba >> 16) & 0xFF), static_cast<uint8_t>(rgba >> 24));
    }
    constexpr Color& operator=(uint32_t rgba) { setRGBA(rgba); return *this; }

    // Recomputes the packed value from the floats (truncated, low 8 bits).
    constexpr void updateRgba() { update(); }

    constexpr Color opacity(float factor) const { Color c = *this; c.setAlpha(m_a * factor); return c; }

    // The 216-colour cube of 8-bit colour indexes; index 0 or above 215 is
    // fully transparent.
    static Color from8bit(int index, float brightness = 1.0f);

    constexpr bool operator==(const Color& o) const { return m_rgba == o.m_rgba; }
    constexpr bool operator!=(const Color& o) const { return m_rgba != o.m_rgba; }

    static const Color alpha, white, black, red, darkRed, green, darkGreen, blue, darkBlue, pink, darkPink,
        yellow, darkYellow, teal, darkTeal, gray, darkGray, lightGray, orange;

private:
    constexpr static uint32_t channel(float v)
    {
        return static_cast<uint32_t>(static_cast<int64_t>(v * 255.0f)) & 0xFF;
    }
    constexpr void update()
    {
        m_rgba = channel(m_r) | channel(m_g) << 8 | channel(m_b) << 16 | channel(m_a) << 24;
    }

    float m_r{1.0f}, m_g{1.0f}, m_b{1.0f}, m_a{1.0f};
    uint32_t m_rgba{0xFFFFFFFF};
};

inline constexpr Color Color::alpha{0x00, 0x00, 0x00, 0x00};
inline constexpr Color Color::white{0xFF, 0xFF, 0xFF, 0xFF};
inline constexpr Color Color::black{0x00, 0x00, 0x00, 0xFF};
inline constexpr Color Color::red{0xFF, 0x00, 0x00, 0xFF};
inline constexpr Color Color::darkRed{0x80, 0x00, 0x00, 0xFF};
inline constexpr Color Color::green{0x00, 0xFF, 0x00, 0xFF};
inline constexpr Color Color::darkGreen{0x00, 0x80, 0x00, 0xFF};
inline constexpr Color Color::blue{0x00, 0x00, 0xFF, 0xFF};
inline constexpr Color Color::darkBlue{0x00, 0x00, 0x80, 0xFF};
inline constexpr Color Color::pink{0xFF, 0x00, 0xFF, 0xFF};
inline constexpr Color Color::darkPink{0x80, 0x00, 0x80, 0xFF};
inline constexpr Color Color::yellow{0xFF, 0xFF, 0x00, 0xFF};
inline constexpr Color Color::darkYellow{0x80, 0x80, 0x00, 0xFF};
inline constexpr Color Color::teal{0x00, 0xFF, 0xFF, 0xFF};
inline constexpr Color Color::darkTeal{0x00, 0x80, 0x80, 0xFF};
inline constexpr Color Color::gray{0xA0, 0xA0, 0xA0, 0xFF};
inline constexpr Color Color::darkGray{0x80, 0x80, 0x80, 0xFF};
inline constexpr Color Color::lightGray{0xC0, 0xC0, 0xC0, 0xFF};
inline constexpr Color Color::orange{0xFF, 0x8C, 0x00, 0xFF};

// Writes "#rrggbbaa" in lower case.
std::ostream& operator<<(std::ostream& out, const Color& color);
// Reads one colour: "#" hex forms, rgb()/rgba()/hsl()/hsla(), engine names and
// CSS names. A text of no form rewinds the stream and leaves the colour as it
// was; a function form with an unreadable number rewinds and fails the stream.
std::istream& operator>>(std::istream& in, Color& color);
