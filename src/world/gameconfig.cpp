/*
 * Hands out the game fonts, choosing between the loaded one and the font manager's default on each
 * call, so getFont also works before loading and after terminate.
 */
#include "world/gameconfig.h"

#include "graphics/bitmapfont.h"
#include "graphics/fontmanager.h"

GameConfig g_gameConfig;

BitmapFontPtr GameConfig::getFont(GameFont f) const
{
    const BitmapFontPtr& font = m_fonts[size_t(f)];
    return font ? font : g_fonts.getDefaultFont();
}

std::string GameConfig::loadedFontName(GameFont f) const
{
    const BitmapFontPtr font = getFont(f);
    return font ? font->getName() : std::string();
}

void GameConfig::terminate()
{
    for (BitmapFontPtr& font : m_fonts)
        font.reset();
}
