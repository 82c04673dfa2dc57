/*
 * Turns one font file into a BitmapFont backed by a single glyph atlas. A TTFLoad object carries
 * the state of one load: it opens the face, measures the codes while keeping their rendered
 * coverage in memory, sizes the atlas by the largest glyph, copies the coverage into the grid
 * cells and finally derives offsets and advances. The steps use each other's results, so their
 * order in run matters. Fatal failures are logged and become a null font. TTFLoader owns the
 * library handle, which has to be initialised before a load.
 */
#include "graphics/ttfloader.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_STROKER_H

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <vector>

#include "base/log/logger.h"
#include "base/resources/resourcemanager.h"
#include "base/stdext/exception.h"
#include "graphics/bitmapfont.h"
#include "graphics/fontkey.h"
#include "graphics/graphics.h"
#include "graphics/image.h"
#include "graphics/texture.h"

FT_LibraryRec_* TTFLoader::s_library = nullptr;

namespace {

constexpr int FIRST_CODE = 32;
constexpr int CODES = 256;
constexpr int GRID = 16;
// The limit while the graphics card has not yet told its own.
constexpr int FALLBACK_MAX_TEXTURE_SIZE = 16384;

struct GlyphMetrics
{
    int advance = 0, width = 0, height = 0, left = 0, top = 0;
};

// Frees the face on destruction, also when an exception unwinds a load. Like the two handles below
// it must not be copied, as both copies would release the same object.
struct FaceHandle
{
    FT_Face face = nullptr;
    ~FaceHandle() { if (face) FT_Done_Face(face); }
};

struct StrokerHandle
{
    FT_Stroker stroker = nullptr;
    ~StrokerHandle() { if (stroker) FT_Stroker_Done(stroker); }
};

struct GlyphHandle
{
    FT_Glyph glyph = nullptr;
    ~GlyphHandle() { if (glyph) FT_Done_Glyph(glyph); }
    FT_BitmapGlyph bitmapGlyph() const { return reinterpret_cast<FT_BitmapGlyph>(glyph); }
};

enum class Stroked { Ok, CopyFailed, Failed };

// The outside border of the slot's glyph, rendered as an 8-bit bitmap glyph.
// On failure FreeType leaves the glyph it was given in place, so the handle
// always owns whatever is left.
Stroked strokeSlot(FT_GlyphSlot slot, FT_Stroker stroker, GlyphHandle& out)
{
    // FT_Get_Glyph copies the slot's glyph, so the slot keeps its outline and measureCode can
    // still render the plain glyph from it afterwards.
    if (FT_Get_Glyph(slot, &out.glyph) != 0) {
        out.glyph = nullptr;
        return Stroked::CopyFailed;
    }
    if (FT_Glyph_StrokeBorder(&out.glyph, stroker, false, true) != 0)
        return Stroked::Failed;
    if (out.glyph->format == FT_GLYPH_FORMAT_OUTLINE &&
        FT_Glyph_To_Bitmap(&out.glyph, FT_RENDER_MODE_NORMAL, nullptr, true) != 0)
        return Stroked::Failed;
    return out.glyph->format == FT_GLYPH_FORMAT_BITMAP ? Stroked::Ok : Stroked::Failed;
}

bool hasPixels(const FT_Bitmap& bitmap) { return bitmap.buffer && bitmap.pitch != 0; }

// Row y counted from the top; a negative pitch stores the rows bottom-up.
const uint8_t* bitmapRow(const FT_Bitmap& bitmap, int y)
{
    const int stored = bitmap.pitch < 0 ? int(bitmap.rows) - 1 - y : y;
    return bitmap.buffer + size_t(stored) * size_t(std::abs(bitmap.pitch));
}

// Clamped before the conversion, since converting a float outside the byte's range is undefined;
// the fraction is cut off, not rounded.
uint8_t toByte(float v) { return uint8_t(std::clamp(v, 0.0f, 255.0f)); }

// Source over destination, straight alpha.
void blendOver(uint8_t* dst, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    const float sa = a / 255.0f;
    const float da = dst[3] / 255.0f;
    // The colours are weighted by alpha and divided by the resulting alpha, so over an empty pixel
    // (da 0, oa equal to sa) the source colour comes back undimmed. The early return avoids
    // dividing by zero when both alphas are 0.
    const float oa = da * (1.0f - sa) + sa;
    if (oa <= 0.0f) {
        std::fill(dst, dst + 4, uint8_t(0));
        return;
    }
    const auto mix = [&](uint8_t d, uint8_t s) {
        return toByte(((d / 255.0f) * da * (1.0f - sa) + (s / 255.0f) * sa) / oa * 255.0f);
    };
    dst[0] = mix(dst[0], r);
    dst[1] = mix(dst[1], g);
    dst[2] = mix(dst[2], b);
    dst[3] = toByte(oa * 255.0f);
}

bool endsWith(const std::string& text, std::string_view end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// One load: the face, the optional stroker and the working tables.
class TTFLoad
{
public:
    TTFLoad(FT_Library library, const std::string& file, int pixelSize, int strokeWidth, const Color& strokeColor)
        : m_library(library), m_file(file), m_pixelSize(pixelSize), m_strokeWidth(strokeWidth),
          m_strokeColor(strokeColor)
    {
    }

    std::shared_ptr<BitmapFont> run()
    {
        if (!open())
            return nullptr;
        const std::string name = ttfFontKey(m_file, m_pixelSize, m_strokeWidth, m_strokeColor);
        // The stroker has to be set up before measure, which sizes the glyphs with it. When it
        // cannot be created the load goes on and draws plain glyphs.
        setUpStroker();
        measure();
        if (!allocateAtlas())
            return nullptr;
        for (int c = FIRST_CODE; c < CODES; ++c)
            rasterCode(c);
        return makeFont(name);
    }

private:
    bool open();
    void setUpStroker();
    void measure();
    GlyphMetrics measureCode(int c);
    bool allocateAtlas();
    void rasterCode(int c);
    void drawPlain(int c, int ox, int oy);
    void drawStroked(int c, int ox, int oy);
    std::shared_ptr<BitmapFont> makeFont(const std::string& name) const;
    uint8_t* pixel(int x, int y)
    {
        return m_image->getPixelData() + (size_t(y) * size_t(m_atlasWidth) + size_t(x)) * 4;
    }

    // A rendered bitmap kept top-down, one byte a pixel, in m_coverage.
    struct Coverage
    {
        int width = 0, rows = 0, left = 0, top = 0;
        // An offset and not a pointer, because m_coverage grows with each kept glyph and may move
        // its storage.
        size_t offset = 0;
    };
    Coverage keep(const FT_Bitmap& bitmap, int left, int top);
    const uint8_t* coverageRow(const Coverage& c, int y) const
    {
        return m_coverage.data() + c.offset + size_t(y) * size_t(c.width);
    }

    FT_Library m_library;
    const std::string& m_file;
    const int m_pixelSize;
    const int m_strokeWidth;
    const Color m_strokeColor;
    std::string m_bytes; // FreeType reads the face from these until the load ends
    // Declared after m_bytes, so the face is destroyed before the bytes it reads from.
    FaceHandle m_face;
    StrokerHandle m_stroker;
    std::array<GlyphMetrics, CODES> m_metrics{};
    std::array<Rect, CODES> m_rects{};
    std::array<Coverage, CODES> m_glyph{}, m_border{};
    std::vector<uint8_t> m_coverage;
    int m_maxWidth = 0, m_maxHeight = 0;
    int m_cellWidth = 0, m_cellHeight = 0;
    int m_atlasWidth = 0, m_atlasHeight = 0;
    ImagePtr m_image;
};

bool TTFLoad::open()
{
    std::string path = m_file;
    std::string lower = path;
    // Only the copy is folded: Arial.TTF is recognised and looked up with its own spelling, while
    // arial becomes arial.ttf.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char ch) { return char(std::tolower(ch)); });
    if (!endsWith(lower, ".ttf") && !endsWith(lower, ".otf"))
        path += ".ttf";

    std::string found;
    // An absolute path is tried as given. Any other one is tried in the order listed and the first
    // that exists wins, so a file at the plain path hides one of the same name in the font folder.
    if (!path.empty() && path.front() == '/')
        found = g_resources.fileExists(path) ? path : std::string();
    else
        for (const std::string& candidate : {path, "/data/fonts/ttf/" + path, "data/fonts/ttf/" + path})
            if (g_resources.fileExists(candidate)) {
                found = candidate;
                break;
            }
    if (found.empty()) {
        g_logger.error("TTF font file not found: {} (searched in /data/fonts/ and other locations)", m_file);
        return false;
    }

    try {
        m_bytes = g_resources.readFileContents(found);
    } catch (const stdext::exception&) {
        m_bytes.clear();
    }
    if (m_bytes.empty()) {
        g_logger.error("Failed to read TTF file: " + m_file);
        return false;
    }
    if (FT_New_Memory_Face(m_library, reinterpret_cast<const FT_Byte*>(m_bytes.data()), FT_Long(m_bytes.size()), 0,
                           &m_face.face) != 0) {
        m_face.face = nullptr;
        g_logger.error("Failed to load TTF font: " + m_file);
        return false;
    }
    // Sizes beyond the cap would only make atlases no card can hold.
    if (m_pixelSize < 1 || m_pixelSize > TTFLoader::MAX_PIXEL_SIZE ||
        FT_Set_Pixel_Sizes(m_face.face, 0, FT_UInt(m_pixelSize)) != 0) {
        g_logger.error("Failed to set font size: " + m_file);
        return false;
    }
    return true;
}

void TTFLoad::setUpStroker()
{
    if (m_strokeWidth <= 0)
        return;
    if (FT_Stroker_New(m_library, &m_stroker.stroker) != 0) {
        m_stroker.stroker = nullptr;
        g_logger.error("Failed to create FreeType stroker");
        return;
    }
    // The radius is in 1/64 pixel units, so a stroke width of 2 is passed as 128 and reaches two
    // pixels out from the outline.
    FT_Stroker_Set(m_stroker.stroker, FT_Fixed(m_strokeWidth) * 64, FT_STROKER_LINECAP_ROUND,
                   FT_STROKER_LINEJOIN_ROUND, 0);
}

void TTFLoad::measure()
{
    for (int c = FIRST_CODE; c < CODES; ++c) {
        m_metrics[c] = measureCode(c);
        m_maxWidth = std::max(m_maxWidth, m_metrics[c].width);
        m_maxHeight = std::max(m_maxHeight, m_metrics[c].height);
    }
}

TTFLoad::Coverage TTFLoad::keep(const FT_Bitmap& bitmap, int left, int top)
{
    Coverage out;
    if (!hasPixels(bitmap))
        return out;
    // Never more columns than a stored row has bytes, so the copy stays within each row. The kept
    // rows are packed without padding, which is why coverageRow steps by the width and not by the
    // pitch.
    out.width = std::min(int(bitmap.width), std::abs(bitmap.pitch));
    out.rows = int(bitmap.rows);
    out.left = left;
    out.top = top;
    out.offset = m_coverage.size();
    m_coverage.resize(out.offset + size_t(out.width) * size_t(out.rows));
    for (int y = 0; y < out.rows; ++y)
        std::copy_n(bitmapRow(bitmap, y), out.width, m_coverage.data() + out.offset + size_t(y) * size_t(out.width));
    return out;
}

// Each glyph is loaded and rendered once: its coverage is kept until the
// atlas, sized by the largest glyph, takes it.
GlyphMetrics TTFLoad::measureCode(int c)
{
    GlyphMetrics m;
    if (FT_Load_Char(m_face.face, FT_ULong(c), FT_LOAD_DEFAULT) != 0)
        return m;
    const FT_GlyphSlot slot = m_face.face->glyph;
    // Advances come in 1/64 pixels; adding 32 rounds to the nearest pixel: 500 (7.8 pixels) gives
    // 532 >> 6 = 8.
    m.advance = int((slot->advance.x + 32) >> 6);
    if (m_stroker.stroker) {
        m.advance += m_strokeWidth;
        GlyphHandle glyph;
        switch (strokeSlot(slot, m_stroker.stroker, glyph)) {
        // When the glyph cannot be copied its advance survives, so the code becomes a blank of
        // that width. When stroking fails all metrics are 0 and the code takes no space, apart
        // from those makeFont sets by hand.
        case Stroked::CopyFailed: return {m.advance};
        case Stroked::Failed: return {};
        case Stroked::Ok: break;
        }
        const FT_BitmapGlyph bitmapGlyph = glyph.bitmapGlyph();
        // The border's size and position become the glyph's metrics, since it encloses the plain
        // glyph; drawStroked later places the plain glyph inside that box.
        m = {m.advance, int(bitmapGlyph->bitmap.width), int(bitmapGlyph->bitmap.rows), bitmapGlyph->left,
             bitmapGlyph->top};
        m_border[c] = keep(bitmapGlyph->bitmap, bitmapGlyph->left, bitmapGlyph->top);
        if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) == 0)
            m_glyph[c] = keep(slot->bitmap, slot->bitmap_left, slot->bitmap_top);
        return m;
    }
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0)
        return m;
    m_glyph[c] = keep(slot->bitmap, slot->bitmap_left, slot->bitmap_top);
    return {m.advance, int(slot->bitmap.width), int(slot->bitmap.rows), slot->bitmap_left, slot->bitmap_top};
}

bool TTFLoad::allocateAtlas()
{
    // Glyphs sit at the top left of their cells, so the extra 2 leaves at least two unused pixels
    // to the right and below, and smooth sampling does not pick up a neighbour. A largest glyph of
    // 30 x 40 gives cells of 32 x 42 and an atlas of 512 x 672.
    m_cellWidth = m_maxWidth + 2;
    m_cellHeight = m_maxHeight + 2;
    m_atlasWidth = GRID * m_cellWidth;
    m_atlasHeight = GRID * m_cellHeight;
    const int cardMax = g_graphics.getMaxTextureSize();
    const int limit = cardMax > 0 ? cardMax : FALLBACK_MAX_TEXTURE_SIZE;
    if (m_atlasWidth > limit || m_atlasHeight > limit) {
        g_logger.error("Failed to set font size: {} (its {}x{} glyph atlas exceeds the maximum texture size {})",
                       m_file, m_atlasWidth, m_atlasHeight, limit);
        return false;
    }
    m_image = std::make_shared<Image>(Size(m_atlasWidth, m_atlasHeight), 4);
    return true;
}

void TTFLoad::rasterCode(int c)
{
    const GlyphMetrics& m = m_metrics[c];
    if (m.width <= 0 || m.height <= 0)
        return;
    // The grid is indexed by the code itself: 65 goes to column 1, row 4. The cells of codes 0 to
    // 31 stay unused.
    const int ox = (c % GRID) * m_cellWidth;
    const int oy = (c / GRID) * m_cellHeight;
    m_rects[c] = Rect(ox, oy, m.width, m.height);
    if (m_stroker.stroker)
        drawStroked(c, ox, oy);
    else
        drawPlain(c, ox, oy);
}

void TTFLoad::drawPlain(int c, int ox, int oy)
{
    const GlyphMetrics& m = m_metrics[c];
    const Coverage& glyph = m_glyph[c];
    const int rows = std::min(m.height, glyph.rows);
    const int cols = std::min(glyph.width, m.width);
    for (int y = 0; y < rows; ++y) {
        const uint8_t* row = coverageRow(glyph, y);
        uint8_t* p = pixel(ox, oy + y);
        for (int x = 0; x < cols; ++x, p += 4) {
            // White is written also where the coverage is 0, so smooth sampling at a glyph's edge
            // mixes white with white and only the alpha fades.
            p[0] = p[1] = p[2] = 255;
            p[3] = row[x];
        }
    }
}

void TTFLoad::drawStroked(int c, int ox, int oy)
{
    const GlyphMetrics& m = m_metrics[c];
    const Coverage& border = m_border[c];
    const int alpha = m_strokeColor.a();
    const int borderRows = std::min(m.height, border.rows);
    const int borderCols = std::min(border.width, m.width);
    for (int y = 0; y < borderRows; ++y) {
        // The coverage is scaled by the stroke colour's alpha, with 127 added for rounding: 200 at
        // alpha 128 gives 25727 / 255 = 100. A result of 0 leaves the pixel alone.
        const uint8_t* row = coverageRow(border, y);
        for (int x = 0; x < borderCols; ++x)
            if (const int s = (row[x] * alpha + 127) / 255)
                blendOver(pixel(ox + x, oy + y), m_strokeColor.r(), m_strokeColor.g(), m_strokeColor.b(), uint8_t(s));
    }

    const Coverage& glyph = m_glyph[c];
    if (glyph.width <= 0 || glyph.rows <= 0)
        return;
    // Distance from the box's corner to the glyph's, with tops counted upwards from the baseline.
    // With the border at left -2, top 12 and the glyph at left 0, top 10, both are 2, so the glyph
    // starts two pixels in and two down.
    const int dx = glyph.left - m.left;
    const int dy = m.top - glyph.top;
    // A negative distance means the glyph starts outside the box: those columns or rows are
    // skipped in the source, and the sizes below are cut to what remains in the box, the bitmap
    // and the atlas.
    const int x0 = std::max(0, -dx), y0 = std::max(0, -dy);
    const int destX = ox + std::max(0, dx), destY = oy + std::max(0, dy);
    const int width = std::min({m.width - std::max(0, dx), glyph.width - x0, m_atlasWidth - destX});
    const int height = std::min({m.height - std::max(0, dy), glyph.rows - y0, m_atlasHeight - destY});
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = coverageRow(glyph, y0 + y);
        for (int x = 0; x < width; ++x)
            if (const uint8_t k = row[x0 + x])
                blendOver(pixel(destX + x, destY + y), 255, 255, 255, k);
    }
}

std::shared_ptr<BitmapFont> TTFLoad::makeFont(const std::string& name) const
{
    const FT_Size_Metrics& size = m_face.face->size->metrics;
    const int ascender = int(size.ascender >> 6);
    const int lineHeight = int(size.height >> 6);
    int minTop = 0, maxBottom = 0;
    for (int c = FIRST_CODE; c < CODES; ++c)
        if (m_metrics[c].height > 0) {
            // The glyph's top edge measured down from the ascender line; it is negative for a
            // glyph that rises above it. With ascender 20 and a top of 23, t is -3, yOffset
            // becomes 3 and the glyph's offset 3 + 20 - 23 = 0, so no vertical offset falls below
            // 0.
            const int t = ascender - m_metrics[c].top;
            minTop = std::min(minTop, t);
            maxBottom = std::max(maxBottom, t + m_metrics[c].height);
        }
    const int yOffset = -minTop;
    const int glyphHeight = std::max(lineHeight, maxBottom - minTop);

    auto font = std::make_shared<BitmapFont>(name);
    font->setGlyphHeight(glyphHeight);
    font->setFirstGlyph(FIRST_CODE);
    font->setYOffset(yOffset);
    font->setGlyphSpacing(Size(0, 0));
    for (int c = 0; c < CODES; ++c) {
        const GlyphMetrics& m = m_metrics[c];
        const Point offset = m.height > 0 ? Point(m.left, yOffset + ascender - m.top) : Point(0, 0);
        const int advance = m.advance >= 1 ? m.advance : m.width > 0 ? m.width + std::max(0, m.left) : 0;
        font->setGlyph(c, m_rects[c], Size(m.width, m.height), offset, advance);
    }
    // A space draws nothing but still moves the pen.
    const int spaceAdvance = font->getGlyphsAdvance()[32];
    // This call and the next two replace what the loop stored, so they must follow it. A space
    // without an advance gets a third of the pixel size, 4 at size 12.
    font->setGlyph(32, m_rects[32], Size(0, 0), Point(0, 0), spaceAdvance >= 1 ? spaceAdvance : m_pixelSize / 3);
    font->setGlyph(127, m_rects[127], Size(1, m_metrics[127].height), font->getGlyphsOffset()[127], 1);
    font->setGlyph(10, m_rects[10], Size(1, glyphHeight), Point(0, 0), 0);

    auto texture = std::make_shared<Texture>(m_image, false, false);
    texture->setSmooth(true);
    font->setTexture(std::move(texture));
    return font;
}

} // namespace

void TTFLoader::init()
{
    if (s_library)
        return;
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        g_logger.error("Failed to initialize FreeType library");
        return;
    }
    s_library = library;
}

void TTFLoader::terminate()
{
    if (!s_library)
        return;
    // FT_Done_FreeType also destroys the faces opened from the library, so no load may be under
    // way here. Clearing the pointer makes load refuse until the next init.
    FT_Done_FreeType(s_library);
    s_library = nullptr;
}

std::shared_ptr<BitmapFont> TTFLoader::load(const std::string& file, int pixelSize, int strokeWidth,
                                            const Color& strokeColor)
{
    if (!s_library) {
        g_logger.error("FreeType library not initialized. Call TTFLoader::init() first");
        return nullptr;
    }
    try {
        // The temporary lives until the end of this statement and is destroyed before a catch body
        // runs, so a throw also frees the face and the stroker.
        return TTFLoad(s_library, file, pixelSize, strokeWidth, strokeColor).run();
    } catch (const std::exception& e) {
        g_logger.error("Exception loading TTF font {}: {}", file, e.what());
        return nullptr;
    }
}
