#pragma once
// A font: a glyph texture and, for each of the 256 byte codes, its texture
// rectangle, size, offset and advance. Text is bytes: 32..255 are glyphs, 10
// breaks the line, other control bytes are skipped. Filled once when loaded,
// then only read, so layout runs on several threads at once.
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/stdext/color.h"
#include "base/stdext/geometry.h"

class Texture;
class Image;
class CoordsBuffer;
class QVMLNode;
struct AtlasRegion;
struct TextWrapOptions;

using ColorRuns = std::vector<std::pair<int, Color>>;
using ColorCoords = std::vector<std::pair<Color, std::shared_ptr<CoordsBuffer>>>;

class BitmapFont
{
public:
    explicit BitmapFont(std::string name) : m_name(std::move(name)) {}

    // Reads the "Font" node of a descriptor; throws QVMLException. Makes no GL
    // call: the texture is uploaded when a draw first binds it.
    void load(const std::shared_ptr<QVMLNode>& fontNode);
    void calculateGlyphWidths(const Image& image, const Size& glyphSize);

    // One position per byte (the list grows to the text, only drawn codes are
    // written); `textBoxSize`, when given, gets the box of the text.
    void computeGlyphPositions(std::string_view text, int align, std::vector<Point>& glyphsPositions,
                               Size* textBoxSize = nullptr) const;
    // The box computeGlyphPositions gives, measured without keeping anything.
    Size calculateTextRectSize(std::string_view text) const;

    void drawText(std::string_view text, const Rect& screenCoords, const Color& color, int align) const;
    std::vector<std::pair<Rect, Rect>> getDrawTextCoords(std::string_view text, const Size& textBoxSize, int align,
                                                         const Rect& screenCoords,
                                                         const std::vector<Point>& glyphsPositions) const;
    // A valid `shown` (the part of the target that can show, see
    // TextDrawTarget::getShownArea) leaves out the glyphs wholly outside it.
    void fillTextCoords(CoordsBuffer& coords, std::string_view text, const Size& textBoxSize, int align,
                        const Rect& screenCoords, const std::vector<Point>& glyphsPositions,
                        const Rect& shown = {}) const;
    // The same glyphs, laid out as they are filled: only the lines and glyphs
    // that reach the rectangle (and a valid `shown`) are looked at, and no
    // position is kept. `textBoxSize` is the text's calculateTextRectSize.
    void fillTextCoords(CoordsBuffer& coords, std::string_view text, const Size& textBoxSize, int align,
                        const Rect& screenCoords, const Rect& shown = {}) const;
    void fillTextColorCoords(ColorCoords& colorCoords, std::string_view text, const ColorRuns& textColors,
                             const Size& textBoxSize, int align, const Rect& screenCoords,
                             const std::vector<Point>& glyphsPositions, const Rect& shown = {}) const;
    const AtlasRegion* getAtlasRegion() const;

    std::string wrapText(std::string_view text, int maxWidth, const TextWrapOptions& options,
                         ColorRuns* colors = nullptr) const;

    const std::string& getName() const { return m_name; }
    int getGlyphHeight() const { return m_glyphHeight; }
    int getFirstGlyph() const { return m_firstGlyph; }
    int getYOffset() const { return m_yOffset; }
    const Size& getGlyphSpacing() const { return m_glyphSpacing; }
    const std::shared_ptr<Texture>& getTexture() const { return m_texture; }
    const Rect* getGlyphsTextureCoords() const { return m_glyphsTextureCoords.data(); }
    const Size* getGlyphsSize() const { return m_glyphsSize.data(); }
    const Point* getGlyphsOffset() const { return m_glyphsOffset.data(); }
    const int* getGlyphsAdvance() const { return m_glyphsAdvance.data(); }

    // Filled by the TrueType loader.
    void setGlyphHeight(int h) { m_glyphHeight = h; }
    void setFirstGlyph(int first) { m_firstGlyph = first; }
    void setYOffset(int y) { m_yOffset = y; }
    void setGlyphSpacing(const Size& s) { m_glyphSpacing = s; }
    void setTexture(std::shared_ptr<Texture> texture) { m_texture = std::move(texture); }
    void setGlyph(int code, const Rect& textureCoords, const Size& size, const Point& offset, int advance);

private:
    // Runs one visible-glyph pass (clipping rules) and hands each glyph to `emit`.
    template<typename Emit>
    void forEachVisibleGlyph(std::string_view text, const Size& textBoxSize, int align, const Rect& screenCoords,
                             const std::vector<Point>& glyphsPositions, const Rect& shown, Emit&& emit) const;
    // forEachVisibleGlyph's pass with each position computed where it is
    // needed; lines and glyph runs that cannot reach the rectangle are skipped.
    template<typename Emit>
    void forEachShownGlyph(std::string_view text, const Size& textBoxSize, int align, const Rect& screenCoords,
                           const Rect& shown, Emit&& emit) const;
    // One glyph at its box position through the clipping rules.
    template<typename Emit>
    void clipGlyph(size_t i, uint8_t c, const Point& position, const Point& offset, const Rect& screenCoords,
                   const Rect& shown, Emit&& emit) const;
    Point boxOffset(const Size& textBoxSize, int align, const Rect& screenCoords) const;
    void shiftToAtlas(Rect& src, const AtlasRegion* region) const;
    // The width of the line of text[from, to) as computeGlyphPositions measures it.
    int lineWidth(std::string_view text, size_t from, size_t to) const;

    std::string m_name;
    int m_glyphHeight = 0;
    int m_firstGlyph = 0;
    int m_yOffset = 0;
    Size m_glyphSpacing{-1, -1};
    std::shared_ptr<Texture> m_texture;
    std::array<Rect, 256> m_glyphsTextureCoords{};
    std::array<Size, 256> m_glyphsSize;
    std::array<Point, 256> m_glyphsOffset{};
    std::array<int, 256> m_glyphsAdvance{};
};

using BitmapFontPtr = std::shared_ptr<BitmapFont>;
