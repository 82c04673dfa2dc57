#pragma once
// g_fonts owns every font of the client by name: bitmap fonts from ".qvfont"
// descriptors and TrueType fonts rasterised by TTFLoader. Names are unique;
// a font loaded again under a name replaces the old one and moves to the end.
// Logic thread only; fonts are shared, so a replaced font keeps drawing for
// whoever still holds it.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/stdext/color.h"

class BitmapFont;
using BitmapFontPtr = std::shared_ptr<BitmapFont>;

class FontManager
{
public:
    // Start and stop the TrueType loader; terminate clears the fonts first.
    void init();
    void terminate();
    void clearFonts();

    bool importFont(const std::string& file) { return importFontWithSize(file, 12); }
    // A name holding ".ttf" or ".otf" (and not ".qvfont") is a TrueType file
    // loaded at `size`; any other is a descriptor, and `size` is not used.
    bool importFontWithSize(const std::string& file, int size);
    // The font's name (see ttfFontKey), or empty after logging a failure.
    std::string importTTFFont(const std::string& file, int size, int strokeWidth = 0,
                              const Color& strokeColor = Color::black);

    bool fontExists(std::string_view name) const;
    // An unknown name logs and gives the default font (null when none).
    BitmapFontPtr getFont(std::string_view name) const;
    const BitmapFontPtr& getDefaultFont() const { return m_defaultFont; }
    const BitmapFontPtr& getDefaultWidgetFont() const { return m_defaultWidgetFont; }
    void setDefaultWidgetFont(const BitmapFontPtr& font) { m_defaultWidgetFont = font; }
    const std::vector<BitmapFontPtr>& getFonts() const { return m_fonts; }

private:
    // Throws what parsing and BitmapFont::load throw.
    void importDescriptor(const std::string& file);
    // Removes the font of the same name, then appends this one.
    void replaceFont(const BitmapFontPtr& font);

    std::vector<BitmapFontPtr> m_fonts;
    BitmapFontPtr m_defaultFont;
    BitmapFontPtr m_defaultWidgetFont;
};

extern FontManager g_fonts;
