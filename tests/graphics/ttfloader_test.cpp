/*
 * Compares the TrueType loader with independent results from an external script, down to single
 * atlas pixels, and tests its file search, names, fallbacks and refusals. The tests copy fonts
 * into a temporary search path, load them, and read the image the texture still keeps for its
 * upload. Expected cell and line sizes are computed here from the script's raw glyph numbers, so
 * the loader's own arithmetic is never used to check itself. Failures are recognised by a null
 * font together with the logged error.
 */
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_STROKER_H

#include <algorithm>
#include <atomic>
#include <cstdlib>

#include "graphics/bitmapfont.h"
#include "graphics/fontkey.h"
#include "graphics/ttfloader.h"
#include "ttffixture.h"

using namespace ttftest;

// The loader's FT_Stroker_New resolves to this one in the test program, so a
// test can make stroker creation fail; otherwise it forwards to FreeType.
std::atomic<bool> g_failStroker{false};
extern "C" FT_Error FT_Stroker_New(FT_Library library, FT_Stroker* stroker)
{
    // Returns before the stroker pointer is written, so a caller must go by the error code alone.
    if (g_failStroker)
        return FT_Err_Out_Of_Memory;
    using Real = FT_Error (*)(FT_Library, FT_Stroker*);
    // RTLD_NEXT looks up the next definition after this one. A plain call by name would come back
    // here and recurse without end. The static makes the lookup happen once.
    static const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "FT_Stroker_New"));
    return real(library, stroker);
}

namespace {

// Starts the loader before each test and stops it afterwards. As a member, the font folder is
// built before SetUp and removed after TearDown, so the files exist as long as the loader may need
// them.
class TTFLoaderTest : public ::testing::Test
{
protected:
    void SetUp() override { TTFLoader::init(); }
    void TearDown() override { TTFLoader::terminate(); }

    TTFFolder fonts;
};

// Codes whose glyph has pixels in the oracle.
bool drawn(const nlohmann::json& g) { return g["width"].get<int>() > 0 && g["rows"].get<int>() > 0; }

// The cell size is that of one atlas slot, the other two values describe a text line. yOffset is
// how far the highest glyph rises above the ascender, and 0 if none does.
struct Layout
{
    int cellWidth = 0, cellHeight = 0, yOffset = 0, glyphHeight = 0;
};

// Cell and line sizes from the oracle's numbers.
Layout layoutOf(const nlohmann::json& oracle)
{
    Layout l;
    // minT and maxB start at 0, so yOffset cannot be negative, and a font whose glyphs all stay
    // below the ascender gets no shift.
    int maxW = 0, maxH = 0, minT = 0, maxB = 0;
    const int ascender = oracle["ascender"];
    for (int c = 32; c < 256; ++c) {
        const nlohmann::json& g = oracle["glyphs"][std::to_string(c)];
        maxW = std::max(maxW, g["width"].get<int>());
        maxH = std::max(maxH, g["rows"].get<int>());
        if (g["rows"].get<int>() > 0) {
            // Distance from the ascender line down to the glyph's top, negative when the glyph
            // rises above it. With ascender 12, top 14 and 17 rows, t is -2 and the bottom is at
            // 15.
            const int t = ascender - g["top"].get<int>();
            minT = std::min(minT, t);
            maxB = std::max(maxB, t + g["rows"].get<int>());
        }
    }
    // Two spare pixels in each direction separate neighbouring glyphs in the atlas.
    l.cellWidth = maxW + 2;
    l.cellHeight = maxH + 2;
    l.yOffset = -minT;
    // The line is as high as the font says or as the glyphs need, whichever is more. In the
    // example above with a font height of 14, the glyphs need 15 + 2, so the line is 17 high.
    l.glyphHeight = std::max(oracle["height"].get<int>(), maxB - minT);
    return l;
}

// Sizes, bearings and advances of codes 32..255 against the oracle.
void expectMetrics(const BitmapFont& font, const nlohmann::json& oracle, const Layout& l)
{
    const int ascender = oracle["ascender"];
    EXPECT_EQ(font.getYOffset(), l.yOffset);
    EXPECT_EQ(font.getGlyphHeight(), l.glyphHeight);
    EXPECT_EQ(font.getFirstGlyph(), 32);
    EXPECT_EQ(font.getGlyphSpacing(), Size(0, 0));
    // The space and DEL do not follow the oracle's glyph sizes. The space is checked after the
    // loop, DEL in a test of its own.
    for (int c = 33; c < 256; ++c) {
        if (c == 127)
            continue;
        const nlohmann::json& g = oracle["glyphs"][std::to_string(c)];
        EXPECT_EQ(font.getGlyphsSize()[c], Size(g["width"], g["rows"])) << c;
        EXPECT_EQ(font.getGlyphsAdvance()[c], g["advance"].get<int>()) << c;
        // A glyph without rows has no meaningful top, so only its size and advance are compared.
        if (g["rows"].get<int>() > 0) {
            EXPECT_EQ(font.getGlyphsOffset()[c], Point(g["left"], l.yOffset + ascender - g["top"].get<int>())) << c;
        }
    }
    EXPECT_EQ(font.getGlyphsAdvance()[32], oracle["glyphs"]["32"]["advance"].get<int>());
    EXPECT_EQ(font.getGlyphsSize()[32], Size(0, 0));
}

struct OracleCase
{
    const char* file;
    int size;
};

class TTFOracleTest : public TTFLoaderTest, public ::testing::WithParamInterface<OracleCase>
{
};

// Every atlas pixel: white with FreeType's coverage inside a glyph's rectangle
// (at its 16 x 16 cell), transparent black everywhere else.
TEST_P(TTFOracleTest, MetricsAndAtlasMatchFreeType)
{
    const OracleCase& param = GetParam();
    fonts.copy(param.file, param.file);
    // The oracle reads the installed font file and the loader its copy in the search path.
    const nlohmann::json oracle = oracleGlyphs(DEJAVU + param.file, param.size);
    ASSERT_FALSE(oracle.is_null());
    const BitmapFontPtr font = TTFLoader::load(param.file, param.size, 0, Color::black);
    ASSERT_TRUE(font);
    EXPECT_EQ(font->getName(), fontFileStem(param.file) + "_" + std::to_string(param.size));
    const Layout l = layoutOf(oracle);
    expectMetrics(*font, oracle, l);

    ASSERT_TRUE(font->getTexture());
    EXPECT_TRUE(font->getTexture()->isSmooth());
    // A reference to the texture's own image pointer, so the font has to stay alive while it is
    // used.
    const ImagePtr& atlas = pendingImage(*font->getTexture());
    ASSERT_TRUE(atlas);
    ASSERT_EQ(atlas->getSize(), Size(16 * l.cellWidth, 16 * l.cellHeight));
    // Starts as transparent black, and only glyph rectangles are filled in below. Stray pixels in
    // the padding or in an empty cell therefore count as errors too.
    std::vector<uint8_t> expected(atlas->getPixels().size(), 0);
    for (int c = 32; c < 256; ++c) {
        const nlohmann::json& g = oracle["glyphs"][std::to_string(c)];
        const Rect rect = font->getGlyphsTextureCoords()[c];
        if (!drawn(g)) {
            EXPECT_FALSE(rect.isValid()) << c;
            continue;
        }
        const int w = g["width"], h = g["rows"];
        // The code itself picks the cell: 65 goes to column 65 % 16 = 1 and row 65 / 16 = 4.
        EXPECT_EQ(rect, Rect((c % 16) * l.cellWidth, (c / 16) * l.cellHeight, w, h)) << c;
        const std::vector<uint8_t> coverage = fromHex(g["coverage"]);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Four bytes per pixel, rows stored one after another. The coverage goes into the
                // fourth byte, alpha.
                uint8_t* p = &expected[(size_t(rect.top() + y) * atlas->getWidth() + rect.left() + x) * 4];
                p[0] = p[1] = p[2] = 255;
                p[3] = coverage[size_t(y) * w + x];
            }
    }
    int wrong = 0;
    // Stops after five wrong bytes, so a shifted atlas does not flood the output.
    for (size_t i = 0; i < expected.size() && wrong < 5; ++i)
        if (atlas->getPixels()[i] != expected[i]) {
            ++wrong;
            // Turns the byte index back into a place: in an atlas 200 pixels wide, byte 807
            // belongs to pixel 201, which is column 1 of row 1, and is its byte 3.
            ADD_FAILURE() << "pixel " << (i / 4) % atlas->getWidth() << "," << (i / 4) / atlas->getWidth()
                          << " byte " << i % 4 << ": " << int(atlas->getPixels()[i]) << " != " << int(expected[i]);
        }
}

INSTANTIATE_TEST_SUITE_P(DejaVu, TTFOracleTest,
                         ::testing::Values(OracleCase{"DejaVuSans.ttf", 12}, OracleCase{"DejaVuSans.ttf", 16},
                                           OracleCase{"DejaVuSansMono.ttf", 12}, OracleCase{"DejaVuSansMono.ttf", 16}));

struct StrokeCase
{
    const char* file;
    int size;
    Color colour;
};

class TTFStrokeTest : public TTFLoaderTest, public ::testing::WithParamInterface<StrokeCase>
{
};

// With stroke 2: the stroked sizes from the same FreeType calls, and every
// glyph rectangle equal (within 2) to Pillow's alpha_composite of the
// stroke-coloured border under the white glyph.
TEST_P(TTFStrokeTest, StrokedCellsMatchPillowComposite)
{
    const StrokeCase& param = GetParam();
    fonts.copy(param.file, param.file);
    // Stroke width and colour must match those given to the loader, as the oracle composes its
    // cells with them.
    const nlohmann::json oracle = oracleGlyphs(DEJAVU + param.file, param.size, 2, param.colour);
    ASSERT_FALSE(oracle.is_null());
    const BitmapFontPtr font = TTFLoader::load(param.file, param.size, 2, param.colour);
    ASSERT_TRUE(font);
    const Layout l = layoutOf(oracle);
    expectMetrics(*font, oracle, l);

    const ImagePtr& atlas = pendingImage(*font->getTexture());
    ASSERT_EQ(atlas->getSize(), Size(16 * l.cellWidth, 16 * l.cellHeight));
    int wrong = 0;
    for (int c = 32; c < 256 && wrong < 5; ++c) {
        const nlohmann::json& g = oracle["glyphs"][std::to_string(c)];
        if (!drawn(g))
            continue;
        const Rect rect = font->getGlyphsTextureCoords()[c];
        const std::vector<uint8_t> cell = fromHex(g["cell"]);
        const int w = g["width"], h = g["rows"];
        // The cells hold four bytes per pixel, unlike the single coverage byte of the unstroked
        // test. The size is checked first because the pointers below index into the cell.
        ASSERT_EQ(cell.size(), size_t(w) * h * 4) << c;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint8_t* want = &cell[(size_t(y) * w + x) * 4];
                const uint8_t* got = atlas->getPixel(rect.left() + x, rect.top() + y);
                // Colour means nothing where both are fully transparent.
                const int channels = want[3] == 0 ? 1 : 4;
                // With one channel k starts at 3 and only alpha is compared; with four it starts
                // at 0. The counter goes up for each difference above 2, but only the first five
                // are reported.
                for (int k = 4 - channels; k < 4; ++k)
                    if (std::abs(int(got[k]) - int(want[k])) > 2 && wrong++ < 5)
                        ADD_FAILURE() << "code " << c << " at " << x << "," << y << " byte " << k << ": "
                                      << int(got[k]) << " vs Pillow " << int(want[k]);
            }
    }
}

// One case has a translucent coloured border, where blending errors show in every channel, the
// other an opaque black one.
INSTANTIATE_TEST_SUITE_P(DejaVu, TTFStrokeTest,
                         ::testing::Values(StrokeCase{"DejaVuSans.ttf", 12,
                                                      Color(uint8_t(200), uint8_t(40), uint8_t(10), uint8_t(180))},
                                           StrokeCase{"DejaVuSansMono.ttf", 16, Color::black}));

// Which candidate a name finds, and the font's name. Sans sits at the top of
// the search path, Mono under data/fonts/ttf, so the advance of 'i' tells
// which file was read.
TEST_F(TTFLoaderTest, CandidatePathsAndNames)
{
    // shared.ttf exists in both places with different contents, which shows which one wins.
    fonts.copy("DejaVuSans.ttf", "root.ttf");
    fonts.copy("DejaVuSans.ttf", "shared.ttf");
    fonts.copy("DejaVuSansMono.ttf", "data/fonts/ttf/shared.ttf");
    fonts.copy("DejaVuSansMono.ttf", "data/fonts/ttf/deep.ttf");
    fonts.copy("DejaVuSans.ttf", "CAPS.TTF");
    fonts.copy("DejaVuSans.ttf", "open.OTF");
    fonts.copy("DejaVuSans.ttf", "fonts.v2/dotted.ttf");
    fonts.copy("DejaVuSansMono.ttf", "data/fonts/ttf/abs/only.ttf");

    // 105 is the character code of 'i'.
    const int sansI = oracleGlyphs(DEJAVU + "DejaVuSans.ttf", 12)["glyphs"]["105"]["advance"];
    const int monoI = oracleGlyphs(DEJAVU + "DejaVuSansMono.ttf", 12)["glyphs"]["105"]["advance"];
    // If both fonts had the same advance, the cases below could not tell the files apart.
    ASSERT_NE(sansI, monoI);

    struct Case
    {
        std::string file, name;
        int iAdvance; // 0: not found
    };
    // "/abs/only.ttf" must fail even though the file exists under data/fonts/ttf, while the same
    // name without the leading slash finds it there.
    const std::vector<Case> cases = {
        {"root", "root_12", sansI},                 // ".ttf" appended for the search only
        {"root.ttf", "root_12", sansI},
        {"shared.ttf", "shared_12", sansI},         // the name as given comes first
        {"deep.ttf", "deep_12", monoI},             // then under the font folders
        {"CAPS.TTF", "CAPS_12", sansI},             // capital extensions get nothing appended
        {"open.OTF", "open_12", sansI},
        {"fonts.v2/dotted.ttf", "dotted_12", sansI},
        {"fonts.v2/dotted", "dotted_12", sansI},    // a dotted folder does not cut the name
        {"/abs/only.ttf", "", 0},                   // a '/' name is tried only there
        {"abs/only.ttf", "only_12", monoI},
        {"missing", "", 0},
    };
    for (const Case& c : cases) {
        // A new log for each case, so a message from an earlier name cannot satisfy this one.
        LogLines log;
        const BitmapFontPtr font = TTFLoader::load(c.file, 12, 0, Color::black);
        if (c.iAdvance == 0) {
            EXPECT_FALSE(font) << c.file;
            EXPECT_TRUE(
                log.has("TTF font file not found: " + c.file + " (searched in /data/fonts/ and other locations)"))
                << log.all();
            continue;
        }
        ASSERT_TRUE(font) << c.file << "\n" << log.all();
        EXPECT_EQ(font->getName(), c.name) << c.file;
        EXPECT_EQ(font->getGlyphsAdvance()['i'], c.iAdvance) << c.file;
    }
}

// The stem runs from after the last slash of either kind to before the last dot, so "Sans.x.ttf"
// keeps "Sans.x". A name that ends in a slash or has its only dot in front gives an empty stem.
TEST(FontKey, StemAndKey)
{
    struct Case
    {
        const char* file;
        const char* stem;
    };
    for (const Case& c : {Case{"DejaVuSans", "DejaVuSans"}, Case{"fonts/verdana.ttf", "verdana"},
                          Case{"fonts.v2/Sans", "Sans"}, Case{"a.b/c.d/Sans.ttf", "Sans"},
                          Case{"C:\\fonts\\Sans.otf", "Sans"}, Case{"mixed/dir\\Sans.x.ttf", "Sans.x"},
                          Case{"/abs/", ""}, Case{".hidden", ""}})
        EXPECT_EQ(fontFileStem(c.file), c.stem) << c.file;

    EXPECT_EQ(ttfFontKey("fonts/verdana.ttf", 12, 0, Color::black), "verdana_12");
    // A stroke of 0 or less adds no suffix, and the colour then has no effect on the key.
    // Otherwise each colour would yield another key for the same glyphs.
    EXPECT_EQ(ttfFontKey("fonts/verdana.ttf", 12, -1, Color::red), "verdana_12");
    EXPECT_EQ(ttfFontKey("fonts/verdana.ttf", 12, 2, Color::black), "verdana_12_s2_000000ff");
    // Channels below 16 show that each one is written with two hex digits: 0x0a gives "0a" and
    // 0x08 gives "08".
    const Color translucent(uint8_t(0x0a), uint8_t(0xb0), uint8_t(0xff), uint8_t(0x08));
    EXPECT_EQ(ttfFontKey("DejaVuSans", 16, 3, translucent), "DejaVuSans_16_s3_0ab0ff08");
    // Channels times 255, truncated: 0.5 gives 127 (7f).
    EXPECT_EQ(ttfFontKey("x", 1, 1, Color(0.5f, 1.0f, 0.0f, 0.5f)), "x_1_s1_7fff007f");
}

TEST_F(TTFLoaderTest, StrokedNameAndFailedStrokerKeepsTheSuffix)
{
    fonts.copy("DejaVuSans.ttf", "DejaVuSans.ttf");
    const BitmapFontPtr stroked = TTFLoader::load("DejaVuSans", 12, 2, Color::black);
    ASSERT_TRUE(stroked);
    EXPECT_EQ(stroked->getName(), "DejaVuSans_12_s2_000000ff");

    // Loaded before the stroker is made to fail, as the reference for the fallback.
    const BitmapFontPtr plain = TTFLoader::load("DejaVuSans", 12, 0, Color::black);
    LogLines log;
    g_failStroker = true;
    const BitmapFontPtr fallback = TTFLoader::load("DejaVuSans", 12, 2, Color::black);
    // Reset before the first assertion that can leave the test, otherwise the failure would carry
    // over into later tests.
    g_failStroker = false;
    ASSERT_TRUE(fallback);
    EXPECT_TRUE(log.has("Failed to create FreeType stroker")) << log.all();
    // The name follows the requested stroke and not the one drawn, so it still equals the key for
    // that request.
    EXPECT_EQ(fallback->getName(), "DejaVuSans_12_s2_000000ff");
    // Drawn as if the stroke width were 0.
    for (int c = 0; c < 256; ++c) {
        EXPECT_EQ(fallback->getGlyphsSize()[c], plain->getGlyphsSize()[c]) << c;
        EXPECT_EQ(fallback->getGlyphsAdvance()[c], plain->getGlyphsAdvance()[c]) << c;
    }
    EXPECT_EQ(pendingImage(*fallback->getTexture())->getPixels(), pendingImage(*plain->getTexture())->getPixels());
}

// Control codes, the line feed, DEL and the space.
TEST_F(TTFLoaderTest, ControlCodesLineFeedDelAndSpace)
{
    fonts.copy("DejaVuSans.ttf", "DejaVuSans.ttf");
    const BitmapFontPtr font = TTFLoader::load("DejaVuSans.ttf", 12, 0, Color::black);
    ASSERT_TRUE(font);
    for (int c = 0; c < 32; ++c) {
        EXPECT_FALSE(font->getGlyphsTextureCoords()[c].isValid()) << c;
        EXPECT_EQ(font->getGlyphsAdvance()[c], 0) << c;
        // Of the control codes only the line feed has a size, one pixel wide and one line high,
        // and even that has no advance.
        EXPECT_EQ(font->getGlyphsSize()[c], c == 10 ? Size(1, font->getGlyphHeight()) : Size(0, 0)) << c;
    }
    EXPECT_EQ(font->getGlyphsSize()[127].width(), 1);
    EXPECT_EQ(font->getGlyphsAdvance()[127], 1);
    EXPECT_EQ(font->getGlyphsSize()[32], Size(0, 0));
    EXPECT_EQ(font->getGlyphsOffset()[32], Point(0, 0));
    // The same layout code as bitmap fonts: two lines of text.
    EXPECT_EQ(font->calculateTextRectSize("a\nb").height(), 2 * font->getGlyphHeight());
}

// Faces edited with fontTools: a space without advance, and an ascender so
// low that glyphs rise above it.
TEST_F(TTFLoaderTest, EditedFaces)
{
    oracleEdit("zero-space", DEJAVU + "DejaVuSans.ttf", fonts.path() / "nospace.ttf");
    const BitmapFontPtr noSpace = TTFLoader::load("nospace.ttf", 12, 0, Color::black);
    ASSERT_TRUE(noSpace);
    // A space without advance would glue words together, so it gets a width from the font size: 4
    // at size 12 and 5 at size 16, equal to size / 3 in whole numbers.
    EXPECT_EQ(noSpace->getGlyphsAdvance()[32], 4);
    const BitmapFontPtr noSpace16 = TTFLoader::load("nospace.ttf", 16, 0, Color::black);
    EXPECT_EQ(noSpace16->getGlyphsAdvance()[32], 5);

    oracleEdit("low-ascender", DEJAVU + "DejaVuSans.ttf", fonts.path() / "low.ttf", "600");
    // The oracle must read the edited file here, since the installed font still has its old
    // ascender.
    const nlohmann::json oracle = oracleGlyphs((fonts.path() / "low.ttf").string(), 16);
    const BitmapFontPtr low = TTFLoader::load("low.ttf", 16, 0, Color::black);
    ASSERT_TRUE(low);
    const Layout l = layoutOf(oracle);
    // Guards the test itself: with an offset of 0 the checks below would pass without trying the
    // case.
    EXPECT_GT(l.yOffset, 0) << "the edit must make glyphs rise above the ascender";
    expectMetrics(*low, oracle, l);
    // The tallest glyph's top sits at the top of the line box.
    int minOffset = 1000;
    for (int c = 33; c < 256; ++c)
        if (low->getGlyphsSize()[c].height() > 0)
            minOffset = std::min(minOffset, low->getGlyphsOffset()[c].y);
    // yOffset shifts the glyphs down by just the amount the highest one rises, so the smallest
    // offset is 0 and none is negative.
    EXPECT_EQ(minOffset, 0);
}

TEST_F(TTFLoaderTest, RefusedFilesAndSizes)
{
    fonts.copy("DejaVuSans.ttf", "DejaVuSans.ttf");
    fonts.write("empty.ttf", "");
    fonts.write("garbage.ttf", std::string(400, 'x'));
    struct Case
    {
        std::string file;
        int size;
        // Only a part of the logged line, matched as a substring.
        std::string message;
    };
    // The atlas has 16 rows of cells, so 16384 pixels allow 1024 per cell. Less the two of
    // padding, a glyph may have at most 1022 rows, which is why 1024 fails although FreeType
    // accepts it.
    const std::vector<Case> cases = {
        {"empty.ttf", 12, "Failed to read TTF file: empty.ttf"},
        {"garbage.ttf", 12, "Failed to load TTF font: garbage.ttf"},
        {"DejaVuSans.ttf", 0, "Failed to set font size: DejaVuSans.ttf"},
        {"DejaVuSans.ttf", -5, "Failed to set font size: DejaVuSans.ttf"},
        {"DejaVuSans.ttf", 1025, "Failed to set font size: DejaVuSans.ttf"},
        {"DejaVuSans.ttf", 2000000000, "Failed to set font size: DejaVuSans.ttf"},
        // 1024 px is accepted by FreeType but its atlas is over 16384 pixels high.
        {"DejaVuSans.ttf", 1024, "exceeds the maximum texture size"},
    };
    for (const Case& c : cases) {
        LogLines log;
        EXPECT_FALSE(TTFLoader::load(c.file, c.size, 0, Color::black)) << c.file << " " << c.size;
        EXPECT_TRUE(log.has(c.message)) << c.size << "\n" << log.all();
    }
    // The smallest size that still loads, next to the refused 0.
    EXPECT_TRUE(TTFLoader::load("DejaVuSans.ttf", 1, 0, Color::black));
}

TEST_F(TTFLoaderTest, LoadingOutsideInitAndTerminate)
{
    fonts.copy("DejaVuSans.ttf", "DejaVuSans.ttf");
    TTFLoader::init(); // a second init changes nothing
    EXPECT_TRUE(TTFLoader::load("DejaVuSans.ttf", 12, 0, Color::black));
    // Ends the loader although init has run twice, once in SetUp and once above: the calls are not
    // counted.
    TTFLoader::terminate();
    EXPECT_FALSE(TTFLoader::isInitialized());
    LogLines log;
    EXPECT_FALSE(TTFLoader::load("DejaVuSans.ttf", 12, 0, Color::black));
    EXPECT_TRUE(log.has("FreeType library not initialized. Call TTFLoader::init() first")) << log.all();
    TTFLoader::terminate(); // twice is harmless
    // The loader can be started again after it was stopped, and loads as before.
    TTFLoader::init();
    EXPECT_TRUE(TTFLoader::load("DejaVuSans.ttf", 12, 0, Color::black));
}

} // namespace
