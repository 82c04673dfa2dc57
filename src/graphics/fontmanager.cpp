/*
 * Loads fonts through two import paths, descriptor and TrueType, which both end in replaceFont and
 * then settle the defaults. The lookups scan the list by name. The two defaults are shared
 * pointers beside the list, so they are set and cleared separately from it.
 */
#include "graphics/fontmanager.h"

#include <algorithm>

#include "base/log/logger.h"
#include "base/resources/resourcemanager.h"
#include "graphics/bitmapfont.h"
#include "graphics/ttfloader.h"
#include "markup/qvml.h"

FontManager g_fonts;

namespace {

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

} // namespace

void FontManager::init() { TTFLoader::init(); }

void FontManager::terminate()
{
    clearFonts();
    TTFLoader::terminate();
}

void FontManager::clearFonts()
{
    m_fonts.clear();
    // The defaults hold references of their own; clearing only the list would keep these two fonts
    // alive.
    m_defaultFont.reset();
    m_defaultWidgetFont.reset();
}

bool FontManager::importFontWithSize(const std::string& file, int size)
{
    // The extension is searched anywhere in the name, so "a.ttf.qvfont" still goes to the
    // descriptor branch.
    if ((contains(file, ".ttf") || contains(file, ".otf")) && !contains(file, ".qvfont"))
        return !importTTFFont(file, size, 0, Color(0.0f, 0.0f, 0.0f, 1.0f)).empty();
    try {
        importDescriptor(file);
        return true;
    } catch (const stdext::exception& e) {
        g_logger.error("Unable to load font from file '{}': {}", file, e.what());
        return false;
    }
}

void FontManager::importDescriptor(const std::string& file)
{
    const QVMLDocumentPtr doc = QVMLDocument::parse(g_resources.guessFilePath(file, "qvfont"));
    const QVMLNodePtr fontNode = doc->requireChild("Font");
    const auto name = fontNode->childValue<std::string>("name");
    // Load first: a descriptor that fails leaves the font of that name in place.
    auto font = std::make_shared<BitmapFont>(name);
    font->load(fontNode);
    replaceFont(font);

    // With three descriptors A, B and C that set no flag, A becomes the default and B the widget
    // default. A font taken as the default returns here, before its "widget-default" value is
    // read.
    if (!m_defaultFont || fontNode->childValue<bool>("default", false)) {
        m_defaultFont = font;
        return;
    }
    if (!m_defaultWidgetFont || fontNode->childValue<bool>("widget-default", false))
        m_defaultWidgetFont = font;
}

std::string FontManager::importTTFFont(const std::string& file, int size, int strokeWidth, const Color& strokeColor)
{
    try {
        const BitmapFontPtr font = TTFLoader::load(file, size, strokeWidth, strokeColor);
        // A null font and a caught exception both end in an empty name, which importFontWithSize
        // reports as false.
        if (!font) {
            g_logger.error("Failed to load TTF font: {}", file);
            return {};
        }
        replaceFont(font);
        // A TrueType font only fills an empty default; the widget default stays as it is.
        if (!m_defaultFont)
            m_defaultFont = font;
        return font->getName();
    } catch (const stdext::exception& e) {
        g_logger.error("Unable to load TTF font from file '{}': {}", file, e.what());
        return {};
    }
}

void FontManager::replaceFont(const BitmapFontPtr& font)
{
    const auto same = std::find_if(m_fonts.begin(), m_fonts.end(),
                                   [&](const BitmapFontPtr& f) { return f->getName() == font->getName(); });
    if (same != m_fonts.end())
        m_fonts.erase(same);
    m_fonts.push_back(font);
}

bool FontManager::fontExists(std::string_view name) const
{
    return std::any_of(m_fonts.begin(), m_fonts.end(), [&](const BitmapFontPtr& f) { return f->getName() == name; });
}

BitmapFontPtr FontManager::getFont(std::string_view name) const
{
    for (const BitmapFontPtr& font : m_fonts)
        if (font->getName() == name)
            return font;
    g_logger.error("Font '{}' not found", name);
    return m_defaultFont;
}
