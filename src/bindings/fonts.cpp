// g_fonts: the fonts by name.
#include "bindings/bind.h"
#include "bindings/registration.h"
#include "graphics/fontmanager.h"

namespace bindings {

void registerFonts()
{
    constexpr std::string_view T = "g_fonts";
    g_lua.createGlobalTable(T);
    singleton<&FontManager::clearFonts, &g_fonts>(T, "clearFonts");
    singleton<&FontManager::importFont, &g_fonts>(T, "importFont");
    singleton<&FontManager::importFontWithSize, &g_fonts>(T, "importFontWithSize");
    singleton<&FontManager::fontExists, &g_fonts>(T, "fontExists");
}

} // namespace bindings
