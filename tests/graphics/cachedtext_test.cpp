// What a cached text of a long text holds: its bytes, and once drawn the
// glyphs that show; what it draws is what the whole layout puts there.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "fontfixture.h"
#include "graphics/cachedtext.h"
#include "graphics/coordsbuffer.h"
#include "support/heapinuse.h"

using namespace fonttest;

namespace {

constexpr int CentredAtTheTop = 20, Centred = 48;

TEST(CachedTextMemory, ALongTextHoldsItsBytesAndTheGlyphsThatShow)
{
    FontFolder fonts;
    fonts.make("synthetic", "longtext", "--spacing 1 2");
    const BitmapFontPtr font = FontFolder::load("longtext");
    std::string line;
    while (line.size() < 60'000)
        line += "the long line of a hostile world goes on ";
    line.resize(60'000);
    std::string lines = line;
    for (size_t at = 40; at < lines.size(); at += 41)
        lines[at] = '\n';
    const Rect shown(0, 0, 320, 240);
    // Over the screen's shown part as a name and a speech are kept inside the view.
    const struct
    {
        const char* name;
        const std::string& text;
        int align;
    } cases[] = {
        {"a name of one line", line, CentredAtTheTop},
        {"a speech of many lines", lines, Centred},
    };
    for (const auto& c : cases) {
        const int64_t before = dvtest::heapInUse();
        auto text = std::make_unique<CachedText>();
        text->setFont(font);
        text->setAlign(c.align);
        text->setText(c.text);
        const Size size = text->getTextSize();
        EXPECT_EQ(size, font->calculateTextRectSize(c.text)) << c.name;
        // A few KB beside the text: ThreadSanitizer's allocator counts a block by its size class.
        EXPECT_LE(dvtest::heapInUse() - before, int64_t(c.text.size()) + 8192) << c.name << " before it is drawn";

        RecordingTarget target;
        target.shown = shown;
        const Rect rect(shown.topLeft(), size);
        text->draw(rect, Color::white);
        ASSERT_EQ(target.buffers.size(), 1u) << c.name;
        const int64_t held = dvtest::heapInUse() - before;
        const CoordsBuffer& drawn = *target.buffers[0].first;
        // The glyphs the whole layout places where they show.
        std::vector<Point> positions;
        Size box;
        font->computeGlyphPositions(c.text, c.align, positions, &box);
        CoordsBuffer want;
        font->fillTextCoords(want, c.text, box, c.align, rect, positions, shown);
        ASSERT_GT(want.getVertexCount(), 0) << c.name;
        ASSERT_EQ(drawn.getVertexCount(), want.getVertexCount()) << c.name;
        EXPECT_TRUE(std::equal(drawn.getVertexArray(), drawn.getVertexArray() + drawn.getVertices().size(),
                               want.getVertexArray()))
            << c.name;
        // Each shown glyph: six points of vertex and of texture coordinates.
        const int64_t glyphBytes = int64_t(want.getVertexCount()) * 2 * 2 * int64_t(sizeof(float));
        EXPECT_LE(held, int64_t(c.text.size()) + 2 * glyphBytes + 8192)
            << c.name << " once drawn, " << want.getVertexCount() / 6 << " glyphs shown";
        target.buffers.clear();
        text.reset();
    }
}

// Whatever changed since the last draw, the next draw fills the glyphs of
// the text as it is, in any rectangle: in the one drawn before, and in
// (0,0)-(-1,-1), the empty rectangle, where none show.
TEST(CachedTextDraw, ADrawAfterAnyChangeShowsTheTextAsItIs)
{
    FontFolder fonts;
    fonts.make("synthetic", "drawfont", "");
    fonts.make("synthetic", "otherdrawfont", "--spacing 3 4");
    const BitmapFontPtr font = FontFolder::load("drawfont"), other = FontFolder::load("otherdrawfont");
    const Rect none(Point(0, 0), Point(-1, -1));
    const Rect before(10, 20, 200, 100);
    const struct
    {
        const char* what;
        void (*change)(CachedText& text, const BitmapFontPtr& other);
    } cases[] = {
        {"a new text", [](CachedText& t, const BitmapFontPtr&) { t.setText("another line"); }},
        {"a new font", [](CachedText& t, const BitmapFontPtr& f) { t.setFont(f); }},
        {"a new alignment", [](CachedText& t, const BitmapFontPtr&) { t.setAlign(CentredAtTheTop); }},
        {"cleared and set", [](CachedText& t, const BitmapFontPtr&) { t.clear(); t.setText("back again"); }},
        {"its buffer given back", [](CachedText& t, const BitmapFontPtr&) { t.releaseBuffer(); }},
        {"wrapped", [](CachedText& t, const BitmapFontPtr&) { t.setText(std::string(100, 'w')); t.wrapText(); }},
    };
    const std::vector<Rect> sequences[] = {{none, before}, {before, none}, {before}};
    for (const auto& c : cases) {
        for (const std::vector<Rect>& sequence : sequences) {
            SCOPED_TRACE(testing::Message() << c.what << ", then drawn " << (sequence[0] == none ? "nowhere" : "as before")
                                            << " first");
            CachedText text;
            text.setFont(font);
            text.setAlign(Centred);
            text.setText("a line of text");
            RecordingTarget target;
            text.draw(before, Color::white);
            ASSERT_EQ(target.buffers.size(), 1u);
            ASSERT_GT(target.buffers[0].first->getVertexCount(), 0);
            c.change(text, other);
            for (const Rect& rect : sequence) {
                target.buffers.clear();
                text.draw(rect, Color::white);
                ASSERT_EQ(target.buffers.size(), 1u);
                const CoordsBuffer& drawn = *target.buffers[0].first;
                CoordsBuffer want;
                text.getFont()->fillTextCoords(want, text.getText(), text.getTextSize(), text.getAlign(), rect, Rect());
                if (rect == before) {
                    ASSERT_GT(want.getVertexCount(), 0);
                }
                ASSERT_EQ(drawn.getVertexCount(), want.getVertexCount()) << (rect == none ? "nowhere" : "as before");
                EXPECT_TRUE(std::equal(drawn.getVertexArray(), drawn.getVertexArray() + drawn.getVertices().size(),
                                       want.getVertexArray()));
            }
        }
    }
}

} // namespace
