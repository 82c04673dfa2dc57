// The five game fonts: TrueType descriptors among their names, then the fonts.
#include <charconv>
#include <string_view>
#include <vector>

#include "base/log/logger.h"
#include "base/stdext/cast.h"
#include "base/stdext/color.h"
#include "graphics/fontmanager.h"
#include "world/gameconfig.h"

namespace {

std::vector<std::string_view> splitFields(std::string_view text)
{
    std::vector<std::string_view> fields;
    for (size_t start = 0;;) {
        const size_t bar = text.find('|', start);
        fields.push_back(text.substr(start, bar - start));
        if (bar == std::string_view::npos)
            return fields;
        start = bar + 1;
    }
}

// The whole field as a decimal int; false for anything else or out of range.
bool parseInt(std::string_view field, int& out)
{
    const auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), out);
    return ec == std::errc() && end == field.data() + field.size();
}

// "file|size[|stroke width[|stroke colour]]": imports the TrueType font and
// gives its name. A bad size leaves the descriptor as the name, so the lookup
// after it reports the font as not found and falls back to the default.
std::string resolveDescriptor(const std::string& name)
{
    if (name.find('|', 1) == std::string::npos)
        return name;
    const std::vector<std::string_view> fields = splitFields(name);
    int size = 0;
    if (!parseInt(fields[1], size)) {
        g_logger.debug("Invalid TTF size in font descriptor: {}", name);
        return name;
    }
    if (size <= 0) {
        g_logger.debug("TTF size must be > 0 in font descriptor: {}", name);
        return name;
    }
    int strokeWidth = 0;
    if (fields.size() > 2 && (!parseInt(fields[2], strokeWidth) || strokeWidth < 0))
        strokeWidth = 0;
    Color strokeColor = Color::black;
    if (fields.size() > 3) {
        Color parsed;
        if (stdext::cast(fields[3], parsed))
            strokeColor = parsed;
        else
            g_logger.debug("Invalid stroke color in font descriptor: {}", name);
    }
    const std::string imported = g_fonts.importTTFFont(std::string(fields[0]), size, strokeWidth, strokeColor);
    return imported.empty() ? name : imported;
}

} // namespace

void GameConfig::loadFonts()
{
    // All imports first: a later import may replace a font of the same name.
    for (std::string& name : m_fontNames)
        name = resolveDescriptor(name);
    for (size_t i = 0; i < GAME_FONT_COUNT; ++i)
        m_fonts[i] = g_fonts.getFont(m_fontNames[i]);
    if (const BitmapFontPtr& widget = m_fonts[size_t(GameFont::Widget)])
        g_fonts.setDefaultWidgetFont(widget);
}
