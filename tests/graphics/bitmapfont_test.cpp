/*
 * Checks bitmap fonts from loading to drawing, using fonts that a generator makes for each test
 * together with a table of their glyph widths. Loading is tested through the glyph grid, the
 * measured widths and the descriptors it refuses. Text then goes through two steps:
 * computeGlyphPositions gives a position per byte and the box of the text, and getDrawTextCoords
 * or fillTextCoords turns these into clipped screen and texture rectangles. The shorter ways that
 * skip the first step must give the same glyphs in the same order. Drawing goes to a recording
 * target, so results are compared as rectangles and colours.
 */
#include <gtest/gtest.h>

#include "graphics/textwrapoptions.h"
#include "graphics/texture.h"
#include "fontfixture.h"

using namespace fonttest;

namespace {

// Alignments are bit flags and can be combined: CENTER, 48, is HCENTER's 16 plus 32, and LEFT_TOP,
// 5, is 1 plus 4.
constexpr int LEFT_TOP = 5, RIGHT = 2, BOTTOM = 8, HCENTER = 16, CENTER = 48;

Point at(const std::vector<Point>& positions, size_t i) { return positions.at(i); }

// GoogleTest builds a new fixture object for each test, so each one starts with its own
// FontFolder.
class BitmapFontTest : public ::testing::Test
{
protected:
    FontFolder fonts;
};

// The grid and the measured widths against the generator's own table
// (Pillow's bounding box of each cell's alpha over the glyph height).
TEST_F(BitmapFontTest, GridAndMeasuredWidthsMatchTheGenerator)
{
    const nlohmann::json table = fonts.make("synthetic", "grid", "--empty 250");
    const BitmapFontPtr font = FontFolder::load("grid");
    ASSERT_TRUE(font->getTexture());
    // Cells are 8 x 12, sixteen in a row, starting with character 32. Character 255 is number 223
    // in the grid, and 223 = 13 * 16 + 15, so it sits in row 13, column 15.
    EXPECT_EQ(font->getGlyphsTextureCoords()[33].topLeft(), Point(8, 0));
    EXPECT_EQ(font->getGlyphsTextureCoords()[48].topLeft(), Point(0, 12));
    EXPECT_EQ(font->getGlyphsTextureCoords()[255].topLeft(), Point(8 * 15, 12 * 13));
    for (int c = 32; c < 256; ++c) {
        // The font height of 14 is used here although the rows are only 12 apart, so a texture
        // rectangle reaches two rows past its cell.
        EXPECT_EQ(font->getGlyphsTextureCoords()[c].height(), 14) << c;
        // Two characters do not follow the generator's table: the space takes the full cell width,
        // and 127 is one pixel wide.
        const int expected = c == 32 ? 8 : c == 127 ? 1 : table["widths"][std::to_string(c)].get<int>();
        EXPECT_EQ(font->getGlyphsSize()[c], Size(expected, 14)) << c;
        EXPECT_EQ(font->getGlyphsAdvance()[c], expected) << c;
        EXPECT_EQ(font->getGlyphsTextureCoords()[c].width(), expected) << c;
    }
    EXPECT_EQ(font->getGlyphsSize()[250].width(), 8) << "an empty cell measures the whole cell";
    // Control characters have a size but no advance, so one of them would not move the text on.
    EXPECT_EQ(font->getGlyphsSize()[10], Size(1, 14));
    for (int c = 0; c < 32; ++c)
        EXPECT_EQ(font->getGlyphsAdvance()[c], 0) << c;
    // Loading made no GL call: the image waits for the first bind.
    EXPECT_EQ(font->getTexture()->getId(), 0u);
    EXPECT_TRUE(font->getTexture()->hasPendingImage());
}

TEST_F(BitmapFontTest, FixedWidthsAndSpaceWidth)
{
    fonts.make("synthetic", "fixed", "--fixed-width 6 --space-width 3 --first-glyph 33");
    const BitmapFontPtr font = FontFolder::load("fixed");
    EXPECT_EQ(font->getFirstGlyph(), 33);
    EXPECT_EQ(font->getGlyphsSize()[65], Size(6, 14));
    // The space width applies even though 32 lies below the first glyph, but the advance stays 0,
    // as for other characters before the first glyph.
    EXPECT_EQ(font->getGlyphsSize()[32].width(), 3);
    EXPECT_EQ(font->getGlyphsAdvance()[32], 0) << "below the first glyph";
    // The grid now starts at character 33, so 34 is in the second cell.
    EXPECT_EQ(font->getGlyphsTextureCoords()[34].topLeft(), Point(8, 0));
}

TEST_F(BitmapFontTest, RefusedDescriptors)
{
    // The texture the descriptors name does exist, so a refusal comes from the one bad field in
    // each body and not from a missing image.
    fonts.make("synthetic", "base");
    const std::string common = "Font\n  texture: base\n  height: 14\n";
    const struct
    {
        const char* name;
        std::string body;
    } cases[] = {
        {"first-high", common + "  glyph-size: 8 12\n  first-glyph: 256\n"},
        {"first-negative", common + "  glyph-size: 8 12\n  first-glyph: -1\n"},
        {"zero-width", common + "  glyph-size: 0 12\n"},
        {"wider-than-texture", common + "  glyph-size: 129 12\n"},
        {"no-height", "Font\n  texture: base\n  glyph-size: 8 12\n"},
        {"bad-size", common + "  glyph-size: eight\n"},
    };
    for (const auto& c : cases) {
        fonts.write(std::string(c.name) + ".qvfont", c.body);
        EXPECT_THROW(FontFolder::load(c.name), QVMLException) << c.name;
    }
    // A missing texture is treated differently from a bad descriptor: the font loads without
    // throwing, has no texture, and drawing with it produces no rectangles.
    fonts.write("missing-texture.qvfont", "Font\n  texture: nothing\n  height: 14\n  glyph-size: 8 12\n");
    const BitmapFontPtr font = FontFolder::load("missing-texture");
    EXPECT_FALSE(font->getTexture());
    RecordingTarget target;
    font->drawText("abc", Rect(0, 0, 100, 100), Color(255, 255, 255), LEFT_TOP);
    EXPECT_TRUE(target.rects.empty());
}

// The layout's edge cases, on synthetic fonts whose glyphs are all 5 wide.
struct LayoutCase
{
    const char* name;
    const char* options;
    std::string text;
    int align;
    // Pairs of byte index and expected position. Only the bytes listed are compared, so a case
    // names just the glyphs that show its point.
    std::vector<std::pair<size_t, Point>> positions;
    Size box;
};

TEST_F(BitmapFontTest, LayoutTable)
{
    // Spacing counts between glyphs and lines, not after the last: three 5-wide glyphs with
    // spacing 1 start at 0, 6 and 12 and give a width of 17. The y offset adds to the box height
    // but not to the positions. A final line feed opens an empty line, hence 28 high. Centring a
    // 5-wide line in 20 gives 15 / 2 = 7.
    const LayoutCase cases[] = {
        {"spacing", "--uniform 5 --spacing 1 0", "abc", LEFT_TOP, {{0, {0, 0}}, {1, {6, 0}}, {2, {12, 0}}}, {17, 14}},
        {"two lines", "--uniform 5 --spacing 1 2 --y-offset 3", "ab\nc", LEFT_TOP, {{3, {0, 16}}}, {11, 3 + 28 + 2}},
        {"right", "--uniform 5", "abcd\nc", RIGHT, {{0, {0, 0}}, {5, {15, 14}}}, {20, 28}},
        {"centre rounds down", "--uniform 5", "abcd\nc", HCENTER, {{0, {0, 0}}, {5, {7, 14}}}, {20, 28}},
        {"right wins over centre", "--uniform 5", "abcd\nc", RIGHT | HCENTER, {{5, {15, 14}}}, {20, 28}},
        {"tab and CR skipped", "--uniform 5 --spacing 1 0", "a\tb\rc", LEFT_TOP, {{2, {6, 0}}, {4, {12, 0}}}, {17, 14}},
        {"empty text", "--uniform 5 --y-offset 4", "", LEFT_TOP, {}, {0, 18}},
        {"line feed ends the line", "--uniform 5 --spacing 1 0", "ab\n", LEFT_TOP, {{1, {6, 0}}}, {11, 28}},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string name = "layout" + std::to_string(n++);
        fonts.make("synthetic", name, c.options);
        const BitmapFontPtr font = FontFolder::load(name);
        // The marker lies outside the positions expected here, so a control byte whose entry was
        // written would be noticed further down.
        const Point untouched(-99, -99);
        std::vector<Point> positions(c.text.size(), untouched);
        Size box;
        font->computeGlyphPositions(c.text, c.align, positions, &box);
        for (const auto& [index, point] : c.positions)
            EXPECT_EQ(at(positions, index), point) << c.name << " byte " << index;
        EXPECT_EQ(box, c.box) << c.name;
        if (c.align == LEFT_TOP) {
            EXPECT_EQ(font->calculateTextRectSize(c.text), c.box) << c.name;
        }
        for (size_t i = 0; i < c.text.size(); ++i) {
            if (static_cast<uint8_t>(c.text[i]) < 32) {
                EXPECT_EQ(positions[i], untouched) << c.name << " control byte " << i;
            }
        }
        // Control bytes give no rectangle.
        size_t glyphs = 0;
        // The cast matters where char is signed: bytes from 128 up would be negative and be
        // counted as control bytes.
        for (char ch : c.text)
            glyphs += static_cast<uint8_t>(ch) >= 32;
        EXPECT_EQ(font->getDrawTextCoords(c.text, box, c.align, Rect(0, 0, 200, 200), positions).size(), glyphs)
            << c.name;
    }
}

class Rectangles : public BitmapFontTest
{
protected:
    void SetUp() override
    {
        table = fonts.make("synthetic", "rects", "--spacing 1 0");
        font = FontFolder::load("rects");
    }
    Rect glyph(int c) const { return font->getGlyphsTextureCoords()[c]; }
    int width(int c) const { return font->getGlyphsSize()[c].width(); }
    // Runs the two steps in the order they need: the positions and the box of the first are input
    // to the second. Each pair holds the screen rectangle first and the texture rectangle second.
    std::vector<std::pair<Rect, Rect>> coords(const std::string& text, int align, const Rect& screen)
    {
        std::vector<Point> positions;
        Size box;
        font->computeGlyphPositions(text, align, positions, &box);
        return font->getDrawTextCoords(text, box, align, screen, positions);
    }
    nlohmann::json table;
    BitmapFontPtr font;
};

TEST_F(Rectangles, AlignedInTheScreenRectangle)
{
    const Rect screen(10, 20, 100, 40); // right 109, bottom 59
    // One spacing lies between the two glyphs; the one after B is not part of the width.
    const int w = width('A') + 1 + width('B');
    const struct
    {
        int align;
        // The top left corner of A. For CENTER the free height is 40 - 14 = 26, so the text starts
        // 13 below the top, at 33.
        Point first;
    } cases[] = {
        {LEFT_TOP, {10, 20}},
        {RIGHT | BOTTOM, {10 + 100 - w, 20 + 40 - 14}},
        {CENTER, {10 + (100 - w) / 2, 20 + (40 - 14) / 2}},
    };
    for (const auto& c : cases) {
        const auto list = coords("AB", c.align, screen);
        ASSERT_EQ(list.size(), 2u) << c.align;
        EXPECT_EQ(list[0].first, Rect(c.first, Size(width('A'), 14))) << c.align;
        EXPECT_EQ(list[0].second, glyph('A')) << c.align;
        EXPECT_EQ(list[1].first.left(), c.first.x + width('A') + 1) << c.align;
    }
}

TEST_F(Rectangles, ClippingCutsTheTextureRectangle)
{
    // Bottom-aligned in a 7-pixel-high rectangle: the glyph sticks out 7 rows
    // above, which its texture rectangle loses at the top.
    auto list = coords("A", BOTTOM, Rect(10, 20, 100, 7));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].first, Rect(10, 20, width('A'), 7));
    Rect expected = glyph('A');
    expected.setTop(expected.top() + 7);
    EXPECT_EQ(list[0].second, expected);

    // Cut at the right and at the bottom.
    list = coords("A", LEFT_TOP, Rect(0, 0, 2, 5));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].first, Rect(0, 0, 2, 5));
    // The texture rectangle keeps its top left corner and shrinks to the same 2 x 5 as the screen
    // rectangle, so the glyph is cut and not scaled.
    EXPECT_EQ(list[0].second, Rect(glyph('A').left(), glyph('A').top(), 2, 5));

    // Right-aligned in a rectangle narrower than the text: the first glyph
    // crosses the left edge and loses columns on the left.
    list = coords("AB", RIGHT, Rect(0, 0, width('B') + 2, 20));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].first.left(), 0);
    // The text is width('A') + 1 + width('B') wide and the rectangle is width('B') + 2, so
    // width('A') - 1 columns stick out on the left. Only the last column of A is left, followed by
    // the spacing and the whole of B.
    EXPECT_EQ(list[0].second.left(), glyph('A').left() + (width('A') + 1 + width('B') - (width('B') + 2)));

    EXPECT_TRUE(coords("A", LEFT_TOP, Rect(0, 0, 0, 10)).empty()) << "empty screen rectangle";
}

TEST_F(Rectangles, AtlasShiftInBuffersNotInDrawText)
{
    RecordingTarget target;
    AtlasRegion region;
    region.x = 100, region.y = 200;
    target.place(*font->getTexture(), region);
    EXPECT_EQ(font->getAtlasRegion(), &region);

    std::vector<Point> positions;
    Size box;
    font->computeGlyphPositions("A", LEFT_TOP, positions, &box);
    CoordsBuffer buffer;
    buffer.addRect(Rect(1, 1, 1, 1)); // cleared first
    font->fillTextCoords(buffer, "A", box, LEFT_TOP, Rect(0, 0, 50, 50), positions);
    // One glyph is two triangles of three vertices. Six and not twelve also shows that the
    // rectangle added before was cleared.
    ASSERT_EQ(buffer.getVertexCount(), 6);
    const Rect src = glyph('A');
    // The buffer gets coordinates inside the atlas, the glyph's own place moved by the region's
    // 100 and 200. drawText below passes the target the unmoved texture rectangle instead.
    EXPECT_EQ(buffer.getTextureCoords()[0], float(src.left() + 100));
    EXPECT_EQ(buffer.getTextureCoords()[1], float(src.top() + 200));

    font->drawText("A", Rect(0, 0, 50, 50), Color(255, 0, 0), LEFT_TOP);
    ASSERT_EQ(target.rects.size(), 1u);
    EXPECT_EQ(target.rects[0].src, src);
    EXPECT_EQ(target.rects[0].color, Color(255, 0, 0).rgba());
}

// Glyphs laid out as they are filled, against the layout of every position
// (the widgets' way): the same rectangles in the same order, for fonts whose
// steps go back or whose glyphs reach past their line, texts of one long
// line, many lines, control bytes or none, in rectangles larger or smaller
// than the text, with any part, a band or nothing shown.
TEST_F(BitmapFontTest, FilledAsLaidOutAsTheWholeLayoutFills)
{
    fonts.make("synthetic", "plain", "--spacing 1 2");
    // A spacing of -9 is more than the widest glyph, 8, so each glyph starts left of the one
    // before. Lines go up in the same way, by 14 - 20 = -6.
    fonts.make("synthetic", "backwards", "--spacing -9 -20");
    std::vector<std::pair<const char*, BitmapFontPtr>> kinds = {{"plain", FontFolder::load("plain")},
                                                                {"backwards", FontFolder::load("backwards")}};
    // Glyphs that reach over and under their line, and one that steps back.
    const BitmapFontPtr reaching = FontFolder::load("plain");
    // Changes height, offset and advance of one glyph but keeps its texture rectangle and width.
    const auto reshape = [&](int c, const Point& offset, int height, int advance) {
        reaching->setGlyph(c, reaching->getGlyphsTextureCoords()[c],
                           Size(reaching->getGlyphsSize()[c].width(), height), offset, advance);
    };
    // With offset 6 and height 20 this glyph ends 26 below the top of its line, 12 past the line's
    // 14. A fill that skips lines by their own height alone would lose its lower part.
    reshape('o', Point(-3, 6), 20, reaching->getGlyphsAdvance()['o']);
    reshape('e', Point(4, -5), 9, reaching->getGlyphsAdvance()['e']);
    kinds.emplace_back("reaching", reaching);
    const BitmapFontPtr stepping = FontFolder::load("plain");
    // Advance -2 and spacing 1 put the next glyph one pixel left of x, so positions along a line
    // do not only grow.
    stepping->setGlyph('x', stepping->getGlyphsTextureCoords()['x'], stepping->getGlyphsSize()['x'], Point(),
                       -2);
    kinds.emplace_back("stepping back", stepping);

    std::string words;
    // The sentence contains o, e and x, so each of the reshaped glyphs appears many times.
    while (words.size() < 3000)
        words += "the long line of a hostile world goes on six x ";
    // The text is wrapped once with the plain font, so the other fonts get the same line breaks
    // even where their lines come out wider or narrower.
    const std::pair<const char*, std::string> texts[] = {
        {"one long line", words},
        {"many lines", "Ann says:\n" + kinds[0].second->wrapText(words, 275, TextWrapOptions())},
        {"control bytes", "ab\tc\r\nd\n\nefg oxe\n"},
        {"line feeds only", "\n\n\n"},
        {"empty", ""},
    };
    const int aligns[] = {LEFT_TOP, CENTER, RIGHT | BOTTOM, 20 /* top, centred */, RIGHT | HCENTER};
    const Rect shownAreas[] = {Rect(), Rect(10, 17, 60, 14), Rect(0, 0, 96, 48), Rect(-40, 300, 500, 30),
                               Rect(500, 500, 10, 10)};
    size_t compared = 0, drawn = 0;
    for (const auto& [fontName, font] : kinds)
        for (const auto& [textName, text] : texts)
            for (const int align : aligns) {
                std::vector<Point> positions;
                Size box;
                font->computeGlyphPositions(text, align, positions, &box);
                ASSERT_EQ(font->calculateTextRectSize(text), box) << fontName << ", " << textName;
                // The first rectangle is exactly the text's box, moved partly above the origin;
                // the second, 40 x 20, is too small for the long texts and clips them.
                for (const Rect& rect : {Rect(Point(3, -100), box), Rect(5, 5, 40, 20)})
                    for (const Rect& shown : shownAreas) {
                        const std::string what = std::string(fontName) + ", " + textName + ", align " +
                                                 std::to_string(align) + ", in " + std::to_string(rect.left()) +
                                                 "," + std::to_string(rect.top()) + ", shown " +
                                                 std::to_string(shown.left()) + "," + std::to_string(shown.top());
                        CoordsBuffer whole, asFilled;
                        // This overload takes the positions computed above, while the one below
                        // lays the glyphs out itself. Both get the same box, alignment and areas,
                        // so any difference comes from the layout.
                        font->fillTextCoords(whole, text, box, align, rect, positions, shown);
                        asFilled.addRect(Rect(1, 1, 1, 1)); // cleared first
                        font->fillTextCoords(asFilled, text, box, align, rect, shown);
                        ASSERT_EQ(asFilled.getVertexCount(), whole.getVertexCount()) << what;
                        // Copied into vectors so that the comparison looks at the values and a
                        // failure prints them.
                        const auto values = [](const CoordsArray& a) {
                            return std::vector<float>(a.data(), a.data() + a.size());
                        };
                        EXPECT_EQ(values(asFilled.getVertices()), values(whole.getVertices())) << what;
                        EXPECT_EQ(values(asFilled.getTextureCoords()), values(whole.getTextureCoords())) << what;
                        ++compared;
                        // Counts the combinations that produced glyphs. The two checks at the end
                        // use it so that the test cannot pass with only empty buffers on both
                        // sides, nor without a case where clipping leaves nothing.
                        drawn += whole.getVertexCount() > 0;
                    }
                // Drawn at once, the same glyphs as the whole layout gives.
                RecordingTarget target;
                const Rect rect(5, 5, 40, 20);
                font->drawText(text, rect, Color::white, align);
                const auto want = font->getDrawTextCoords(text, box, align, rect, positions);
                // The counts must match before the loop indexes both lists by the same i.
                ASSERT_EQ(target.rects.size(), want.size()) << fontName << ", " << textName << ", align " << align;
                for (size_t i = 0; i < want.size(); ++i) {
                    EXPECT_EQ(target.rects[i].dest, want[i].first) << fontName << ", " << textName << " glyph " << i;
                    EXPECT_EQ(target.rects[i].src, want[i].second) << fontName << ", " << textName << " glyph " << i;
                }
            }
    // The cases reach glyphs and leave some out.
    EXPECT_GT(drawn, 0u);
    EXPECT_LT(drawn, compared);
}

// Which colour each drawn glyph got: by the glyph's left edge.
std::map<int, uint32_t> colourOfGlyphs(const ColorCoords& coords)
{
    // Each glyph has six vertices of two floats, so v * 2 is the x of its first vertex. Glyphs
    // with the same x would overwrite one another, so this suits a single line whose glyphs start
    // at different places.
    std::map<int, uint32_t> colours;
    for (const auto& [color, buffer] : coords)
        for (int v = 0; v < buffer->getVertexCount(); v += 6)
            colours[int(buffer->getVertices()[size_t(v) * 2])] = color.rgba();
    return colours;
}

TEST_F(Rectangles, ColourRuns)
{
    const Color red(255, 0, 0), green(0, 255, 0), blue(0, 0, 255);
    // Fixed-width glyphs so the glyph at byte i starts at 6 i.
    fonts.make("synthetic", "runs", "--uniform 5 --spacing 1 0");
    font = FontFolder::load("runs");
    const struct
    {
        const char* name;
        // Pairs of start byte and colour; a run lasts until the next one starts. In the
        // zero-length case green and blue both start at byte 2: green still gets that byte and
        // blue begins at byte 3.
        ColorRuns runs;
        std::vector<uint32_t> expected; // per byte of "abcde"
        // The number of buffers, one per distinct colour. Red, green, red therefore gives two and
        // not three.
        size_t colours;
    } cases[] = {
        {"no runs", {}, {0, 0, 0, 0, 0}, 1},
        {"first run covers what precedes", {{2, red}, {4, green}},
         {red.rgba(), red.rgba(), red.rgba(), red.rgba(), green.rgba()}, 2},
        {"zero-length run colours its byte, the next begins late", {{0, red}, {2, green}, {2, blue}},
         {red.rgba(), red.rgba(), green.rgba(), blue.rgba(), blue.rgba()}, 3},
        {"one colour twice shares a buffer", {{0, red}, {1, green}, {3, red}},
         {red.rgba(), green.rgba(), green.rgba(), red.rgba(), red.rgba()}, 2},
    };
    for (const auto& c : cases) {
        std::vector<Point> positions;
        Size box;
        font->computeGlyphPositions("abcde", LEFT_TOP, positions, &box);
        // Starts with an entry of another colour; if it were not removed, the size would be one
        // too high.
        ColorCoords out{{Color(1, 1, 1), std::make_shared<CoordsBuffer>()}};
        font->fillTextColorCoords(out, "abcde", c.runs, box, LEFT_TOP, Rect(0, 0, 100, 20), positions);
        EXPECT_EQ(out.size(), c.colours) << c.name;
        const auto colours = colourOfGlyphs(out);
        // A glyph is 5 wide with spacing 1, so byte 3 is looked up at x = 18. at() throws if no
        // glyph was drawn there.
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(colours.at(int(i) * 6), c.expected[i]) << c.name << " byte " << i;
    }
}

} // namespace
