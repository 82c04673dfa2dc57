/*
 * Cuts a path down to its stem and builds the font key from it.
 */
#include "graphics/fontkey.h"

#include <fmt/format.h>

std::string fontFileStem(std::string_view file)
{
    // Folders first: a dot in a folder name must not cut the name.
    if (const size_t slash = file.find_last_of("/\\"); slash != std::string_view::npos)
        file.remove_prefix(slash + 1);
    // The last dot counts even in front: ".ttf" gives an empty stem.
    if (const size_t dot = file.rfind('.'); dot != std::string_view::npos)
        file = file.substr(0, dot);
    return std::string(file);
}

std::string ttfFontKey(std::string_view file, int pixelSize, int strokeWidth, const Color& strokeColor)
{
    std::string key = fmt::format("{}_{}", fontFileStem(file), pixelSize);
    // Without a stroke the colour stays out of the key, so fonts differing only in that unused
    // colour share one.
    if (strokeWidth > 0)
        key += fmt::format("_s{}_{:02x}{:02x}{:02x}{:02x}", strokeWidth, strokeColor.r(), strokeColor.g(),
                           strokeColor.b(), strokeColor.a());
    return key;
}
