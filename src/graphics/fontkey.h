#pragma once
// The names TrueType fonts are filed under. The loader names its fonts with
// ttfFontKey and widgets look them up with the same function, so both agree
// on every file name.
#include <string>
#include <string_view>

#include "base/stdext/color.h"

// The file name without its folders, then without the part from its last
// '.': "fonts/v1.2/Sans.ttf" gives "Sans".
std::string fontFileStem(std::string_view file);

// stem "_" size, and with a stroke "_s" width "_" rrggbbaa (lower-case hex).
std::string ttfFontKey(std::string_view file, int pixelSize, int strokeWidth, const Color& strokeColor);
