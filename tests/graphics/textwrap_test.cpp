/*
 * Tests line wrapping, the colour runs that move with the wrapped text, and the cached text object
 * that draws it. A synthetic font with fixed widths makes each expected break a matter of counting
 * bytes. The wrapping tests compare whole output strings, while the caching tests empty the
 * coordinate buffer before a draw and look whether it was filled again. The font is shared by the
 * tests of a suite.
 */
#include <gtest/gtest.h>

#include <thread>

#include "graphics/cachedtext.h"
#include "graphics/textwrapoptions.h"
#include "fontfixture.h"

using namespace fonttest;

namespace {

// Every glyph 6 pixels wide, no spacing: a UTF-8 character of n bytes is 6 n.
class Wrap : public ::testing::Test
{
protected:
    // Runs once per suite, so the tests share one font and must not change it. The folder comes
    // first because the font is loaded from what it made; teardown goes the other way round.
    static void SetUpTestSuite()
    {
        folder = std::make_unique<FontFolder>();
        folder->make("synthetic", "six", "--uniform 6 --space-width 6 --glyph-size 8 12 --height 12");
        font = FontFolder::load("six");
    }
    static void TearDownTestSuite()
    {
        font.reset();
        folder.reset();
    }
    static std::unique_ptr<FontFolder> folder;
    static BitmapFontPtr font;
};
std::unique_ptr<FontFolder> Wrap::folder;
BitmapFontPtr Wrap::font;

// The arguments are bare integers in the order overflow-wrap, word-break, hyphens, so options(0,
// 1, 2) means break-all with automatic hyphens.
TextWrapOptions options(int overflowWrap, int wordBreak, int hyphens)
{
    TextWrapOptions o;
    o.overflowWrap = overflowWrap, o.wordBreak = wordBreak, o.hyphens = hyphens;
    return o;
}

// The byte lengths matter for the widths below: SHY and NBSP take two bytes, ZWSP, WJ and KANA
// three, so one KANA counts as 18 pixels.
const std::string SHY = "\xC2\xAD", ZWSP = "\xE2\x80\x8B", NBSP = "\xC2\xA0", WJ = "\xE2\x81\xA0";
const std::string KANA = "\xE3\x81\x82"; // U+3042

TEST_F(Wrap, StyleWords)
{
    EXPECT_EQ(TextWrapOptions::translateWordBreak("break-all"), 1);
    EXPECT_EQ(TextWrapOptions::translateWordBreak("keep-all"), 2);
    EXPECT_EQ(TextWrapOptions::translateWordBreak("normal"), 0);
    EXPECT_EQ(TextWrapOptions::translateWordBreak("junk"), 0);
    EXPECT_EQ(TextWrapOptions::translateOverflowWrap("break-word"), 1);
    EXPECT_EQ(TextWrapOptions::translateOverflowWrap("anywhere"), 2);
    // An unknown word gives 0 here, although a default-built object holds 1. For hyphens, an
    // unknown word and the default are both 1.
    EXPECT_EQ(TextWrapOptions::translateOverflowWrap("junk"), 0);
    EXPECT_EQ(TextWrapOptions::translateHyphens("none"), 0);
    EXPECT_EQ(TextWrapOptions::translateHyphens("auto"), 2);
    EXPECT_EQ(TextWrapOptions::translateHyphens("junk"), 1);
    const TextWrapOptions d;
    EXPECT_EQ(d.wordBreak, 0);
    EXPECT_EQ(d.overflowWrap, 1);
    EXPECT_EQ(d.hyphens, 1);
    EXPECT_TRUE(d.honorNbsp && d.honorSoftHyphen && d.honorZeroWidthSpace && d.honorWordJoiner);
    EXPECT_FALSE(d.keepCJK);
}

TEST_F(Wrap, Table)
{
    // With 30 pixels a line holds five one-byte characters. In "aaa bbb" the second b would reach
    // 36, so the break goes back to just after the space.
    const TextWrapOptions normal;
    // An inserted hyphen is not counted in the width: ten letters at 30 pixels become "aaaaa-",
    // which is 36 wide, and "aaaaa".
    const TextWrapOptions autoHyphens = options(1, 0, 2);
    const TextWrapOptions plain = options(0, 0, 1);
    const TextWrapOptions noHyphens = options(1, 0, 0);
    const TextWrapOptions keepCJK = [] { TextWrapOptions o = options(0, 0, 2); o.keepCJK = true; return o; }();
    const TextWrapOptions noZwsp = [] { TextWrapOptions o; o.honorZeroWidthSpace = false; return o; }();
    const struct
    {
        const char* name;
        std::string text;
        // In pixels. A line of exactly this width still fits, and 0 leaves the text unwrapped.
        int max;
        TextWrapOptions options;
        std::string expected;
    } cases[] = {
        {"space stays at the line end", "aaa bbb", 30, normal, "aaa \nbbb"},
        {"long word, break-word, manual", "aaaaaaaaaa", 30, normal, "aaaaa\naaaaa"},
        {"long word, hyphens auto", "aaaaaaaaaa", 30, autoHyphens, "aaaaa-\naaaaa"},
        {"long word, normal normal", "aaaaaaaaaa", 30, plain, "aaaaa\naaaaa"},
        {"soft hyphen, manual", "aaa" + SHY + "bbbb", 30, normal, "aaa-\nbbbb"},
        {"soft hyphen, none", "aaa" + SHY + "bbbb", 30, noHyphens, "aaa\nbbbb"},
        {"soft hyphen unused is dropped", "a" + SHY + "b", 30, normal, "ab"},
        {"zero-width space marks a break", "aaaa" + ZWSP + "bbbb", 30, normal, "aaaa\nbbbb"},
        {"zero-width space not honoured", "aaaa" + ZWSP + "b", 30, noZwsp, "aaaa\n" + ZWSP + "b"},
        {"no-break space never breaks", "aaa" + NBSP + "bbb", 30, normal, "aaa" + NBSP + "\nbbb"},
        {"overflowing no-break space", "aaaa" + NBSP + "b", 30, normal, "aaaa\n" + NBSP + "b"},
        {"overflowing no-break space, auto", "aaaa" + NBSP + "b", 30, autoHyphens, "aaaa-\n" + NBSP + "b"},
        {"overflowing no-break space, earlier break", "a aa" + NBSP + "b", 30, normal, "a \naa" + NBSP + "b"},
        {"word joiner", "aaa" + WJ + "b", 30, normal, "aaa\n" + WJ + "b"},
        {"space overflows with a pending break", "aa-bbb ccc", 36, normal, "aa-\nbbb cc\nc"},
        {"tab written as a space", "aaa\tbbb", 30, normal, "aaa \nbbb"},
        {"hyphen breaks after itself", "aaa-bbbb", 30, normal, "aaa-\nbbbb"},
        {"too wide at the line start", "a", 5, normal, "\na"},
        {"too wide, hyphens auto", "a", 5, autoHyphens, "-\na"},
        {"line feed resets the width", "aaaa\naaaa", 30, normal, "aaaa\naaaa"},
        {"exactly the maximum fits", "aaaaa", 30, plain, "aaaaa"},
        {"CJK breaks anywhere", "aaaa" + KANA + KANA, 36, options(0, 0, 2), "aaaa-\n" + KANA + KANA},
        {"CJK kept", "aaaa" + KANA + KANA, 36, keepCJK, "aaaa\n" + KANA + KANA},
        {"break-all", "aaaaaa", 30, options(0, 1, 2), "aaaaa-\na"},
        {"truncated UTF-8 read bytewise", "aaaa\xE3\x81", 30, normal, "aaaa\xE3\n\x81"},
        {"zero maximum", "aaa bbb", 0, normal, "aaa bbb"},
        {"empty", "", 30, normal, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(font->wrapText(c.text, c.max, c.options), c.expected) << c.name;
}

// Run positions are byte offsets into the text, and wrapping must shift them by what it inserts
// and drops. With a line feed put in at 4, a run at 5 moves to 6, but a run at 4 stays and so
// begins on the line feed. In the soft hyphen case the run at 6 loses two bytes and gains two, and
// ends at 6 again.
TEST_F(Wrap, ColourRunsFollowTheirCharacters)
{
    const Color red(255, 0, 0), green(0, 255, 0), blue(0, 0, 255);
    const struct
    {
        const char* name;
        std::string text;
        ColorRuns runs;
        std::string expected;
        std::vector<int> positions;
    } cases[] = {
        {"inserted line feed moves the run after it", "aaa bbbb", {{0, red}, {5, green}}, "aaa \nbbbb", {0, 6}},
        {"a run at the insertion stays on the line feed", "aaa bbbb", {{0, red}, {4, green}}, "aaa \nbbbb", {0, 4}},
        {"dropped zero-width space pulls runs back", "aa" + ZWSP + "bb", {{0, red}, {5, green}, {6, blue}}, "aabb",
         {0, 2, 3}},
        {"a run inside the dropped character lands after it", "aa" + ZWSP + "bb", {{3, green}}, "aabb", {2}},
        {"dropped soft hyphen, then hyphen and line feed", "aaa" + SHY + "bbbb", {{0, red}, {6, green}},
         "aaa-\nbbbb", {0, 6}},
    };
    for (const auto& c : cases) {
        // wrapText edits the runs in place, so each case works on a copy and keeps the original
        // colours for the comparison below.
        ColorRuns runs = c.runs;
        EXPECT_EQ(font->wrapText(c.text, 30, TextWrapOptions(), &runs), c.expected) << c.name;
        // Must stop here on a mismatch, since the loop uses one index for both lists.
        ASSERT_EQ(runs.size(), c.positions.size()) << c.name;
        for (size_t i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(runs[i].first, c.positions[i]) << c.name << " run " << i;
            EXPECT_EQ(runs[i].second, c.runs[i].second) << c.name;
        }
    }
}

// One font read by four threads at once: layout and wrapping only read it.
TEST_F(Wrap, FourThreadsLayOutAndWrapOneFont)
{
    const std::string text = "the quick brown fox jumps over the lazy dog" + SHY + "and more text";
    // The result of a single thread serves as the reference for the four threads.
    const std::string wrapped = font->wrapText(text, 60, TextWrapOptions());
    const Size size = font->calculateTextRectSize(wrapped);
    std::vector<std::thread> threads;
    std::atomic<int> mismatches{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                const std::string w = font->wrapText(text, 60, TextWrapOptions());
                std::vector<Point> positions;
                Size box;
                // Threads with an odd number use alignment 48 and the others 2. The box must come
                // out the same for both, as alignment moves glyphs but not the text's size.
                font->computeGlyphPositions(w, t % 2 ? 48 : 2, positions, &box);
                if (w != wrapped || font->calculateTextRectSize(w) != size || box != size)
                    ++mismatches;
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(mismatches.load(), 0);
}

// A suite of its own, for which the inherited setup makes the folder and font anew.
class Cached : public Wrap
{
};

TEST_F(Cached, FreshTextDrawsNothing)
{
    RecordingTarget target;
    CachedText text;
    EXPECT_EQ(text.getAlign(), 48);
    // Without a font there is nothing to measure, and the size stays at -1 x -1.
    EXPECT_EQ(text.getTextSize(), Size(-1, -1));
    EXPECT_FALSE(text.getFont());
    text.setText("abc");
    text.draw(Rect(0, 0, 100, 20), Color(255, 255, 255));
    EXPECT_TRUE(target.buffers.empty());
}

// Whether a draw refilled the buffer: the test empties it, a refill fills it.
TEST_F(Cached, FillsOnlyWhenTheRectangleChanges)
{
    RecordingTarget target;
    CachedText text;
    text.setFont(font);
    text.setText("abc");
    EXPECT_EQ(text.getTextSize(), Size(18, 12));
    const Rect rect(10, 10, 100, 20);
    const auto drawRefills = [&](const Rect& r) {
        // Emptying the buffer first makes the two outcomes differ: a draw that reuses its
        // coordinates leaves the vertex count at 0.
        text.getCoordsBuffer()->clear();
        text.draw(r, Color(255, 0, 0));
        return text.getCoordsBuffer()->getVertexCount() > 0;
    };
    EXPECT_TRUE(drawRefills(rect));
    EXPECT_FALSE(drawRefills(rect));
    EXPECT_TRUE(drawRefills(Rect(Point(10, 10), Point(109, 30)))) << "one corner moved";
    // All three draws reach the target, including the second, which refilled nothing.
    ASSERT_EQ(target.buffers.size(), 3u);
    EXPECT_EQ(target.buffers[0].first, text.getCoordsBuffer());
    EXPECT_EQ(target.buffers[0].second, Color(255, 0, 0).rgba());

    // The same rectangle as in the last draw, so a refill from here on can only come from the
    // setter or atlas change just before it.
    const Rect now(Point(10, 10), Point(109, 30));
    text.setText("abc");
    EXPECT_FALSE(drawRefills(now)) << "the same text keeps the buffer";
    text.setText("abd");
    EXPECT_TRUE(drawRefills(now));
    text.setFont(font);
    EXPECT_FALSE(drawRefills(now)) << "the same font object";
    // The cache goes by the font object and not by its name, so a second load of the same file
    // must cause a refill.
    const BitmapFontPtr twin = FontFolder::load("six");
    text.setFont(twin);
    EXPECT_TRUE(drawRefills(now)) << "another object of the same name";
    text.setAlign(5);
    EXPECT_TRUE(drawRefills(now));

    // The stored coordinates depend on where the texture sits in the atlas. A new place must cause
    // one refill, and the draw after it none.
    AtlasRegion region;
    region.x = 3;
    target.place(*twin->getTexture(), region);
    EXPECT_TRUE(drawRefills(now)) << "the atlas place changed";
    EXPECT_FALSE(drawRefills(now));
}

TEST_F(Cached, WrapTextGrowsTheHeight)
{
    CachedText text;
    text.wrapText(); // no font: nothing
    text.setText(std::string(60, 'a') + " " + std::string(10, 'b'));
    text.setFont(font);
    // 60 + 1 + 10 characters on one line: 426 x 12 pixels.
    EXPECT_EQ(text.getTextSize(), Size(71 * 6, 12));
    text.wrapText();
    // The first line takes 45 characters, which is 270 pixels. The break falls inside the long
    // word because no earlier break exists, and the other 26 characters fit on the second line,
    // giving a height of 2 * 12.
    EXPECT_EQ(text.getText(), std::string(45, 'a') + "\n" + std::string(15, 'a') + " " + std::string(10, 'b'));
    EXPECT_EQ(text.getTextSize(), Size(270, 24));
}

} // namespace
