#include <GL/glew.h>

#include <filesystem>
#include <memory>

#include "glsession.h"
#include "graphics/bitmapfont.h"
#include "graphics/bitmapfontdraw.h"
#include "graphics/cachedtext.h"
#include "graphics/coordsbuffer.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/framebuffer.h"
#include "graphics/painter.h"
#include "graphics/texture.h"
#include "pillowtext.h"

namespace {

// Draws what text hands the pool straight through the painter, uploading the
// font texture at its first bind as the pools do.
class PainterText : public TextDrawTarget
{
public:
    PainterText() { TextDrawTarget::setCurrent(this); }
    ~PainterText() override { TextDrawTarget::setCurrent(nullptr); }
    void addTexturedRect(const Rect& dest, const TexturePtr& texture, const Rect& src, const Color& color) override
    {
        if (texture->hasPendingImage())
            texture->upload();
        CoordsBuffer buffer;
        buffer.addRect(dest, src);
        g_painter->setColor(color);
        g_painter->setTexture(texture->getId(), texture->getTransformMatrixId());
        g_painter->drawCoords(buffer, GL_TRIANGLES);
        drawn.emplace_back(dest, src);
    }
    void addTexturedCoordsBuffer(const TexturePtr&, const CoordsBufferPtr&, const Color&) override {}
    std::vector<std::pair<Rect, Rect>> drawn;
};

// Where each case draws, shared by the direct and the pooled test.
struct TextCase
{
    const char* name;
    std::string text;
    int align;
    Rect rect;
};
const TextCase TEXT_CASES[] = {
    {"left", "Hello!", 5, Rect(2, 3, 90, 40)},
    {"right", "Hello!", 2 | 8, Rect(2, 3, 90, 40)},
    {"centred", "Hi\nthere", 48, Rect(0, 0, 96, 48)},
    {"two lines", "ab\ncdefg", 5, Rect(10, 10, 80, 36)},
    {"clipped", "Clipped text", 8, Rect(5, 5, 40, 8)},
};

using gltest::makeFont;

// Pillow places the glyph cells of font `name` (dest and source rectangles) in
// (200, 120, 40) on opaque black, 96x48: got must match its red, green and blue
// (outside a valid `clip`, black).
void expectPillowComposition(const std::filesystem::path& dir, const std::string& name,
                             const std::vector<std::pair<Rect, Rect>>& glyphs, const std::vector<uint8_t>& got,
                             const char* caseName, const Rect& clip = Rect())
{
    auto want = gltest::pillowComposition(dir, name, glyphs, Size(96, 48), Color(200, 120, 40));
    ASSERT_EQ(want.size(), got.size()) << caseName;
    if (clip.isValid())
        for (size_t i = 0; i < want.size(); i += 4)
            if (!clip.contains(Point(int(i / 4 % 96), int(i / 4 / 96))))
                want[i] = want[i + 1] = want[i + 2] = 0;
    int differing = 0;
    for (size_t i = 0; i < got.size(); i += 4)
        for (size_t k = 0; k < 3; ++k)
            differing += got[i + k] != want[i + k];
    EXPECT_EQ(differing, 0) << caseName;
}

TEST(Text, DrawnTextEqualsPillowComposition)
{
    GL_TEST_SETUP();
    const auto dir = gltest::tempDir();
    const auto font = makeFont(dir, "gltext");
    ASSERT_TRUE(font);
    ASSERT_TRUE(font->getTexture());

    const Size size(96, 48);
    for (const auto& c : TEXT_CASES) {
        gltest::Target target(size);
        target.fill(0, 0, 0, 255);
        PainterText painter;
        font->drawText(c.text, c.rect, Color(200, 120, 40), c.align);
        ASSERT_FALSE(painter.drawn.empty()) << c.name;
        const auto got = target.readAll();
        ASSERT_NO_FATAL_FAILURE(expectPillowComposition(dir, "gltext", painter.drawn, got, c.name));
    }
}

// The interface pool end to end: text recorded into pool 4, replayed into its
// frame buffer and composited onto a screen frame buffer, against Pillow
// placing the glyph cells where the font's layout puts them.
TEST(Text, TextThroughTheInterfacePoolEqualsPillowComposition)
{
    GL_TEST_SETUP();
    const auto dir = gltest::tempDir();
    const auto font = makeFont(dir, "pooltext");
    ASSERT_TRUE(font);

    const Size size(96, 48);
    g_drawPool.init(0);
    const Color color(200, 120, 40);
    FrameBuffer screen;
    screen.resize(size);
    for (const auto& c : TEXT_CASES) {
        DrawPool* pool = g_drawPool.get(DrawPoolType::FOREGROUND_UI);
        ASSERT_TRUE(pool && pool->hasFrameBuffer());
        pool->resize(size);
        // As the interface records: the frame buffer starts each frame transparent.
        g_drawPool.preDraw(
            DrawPoolType::FOREGROUND_UI, [&] { font->drawText(c.text, c.rect, color, c.align); }, {}, Rect(0, 0, size),
            Rect(), Color::alpha);
        screen.bind(); // cleared to transparent black: the colours of Pillow's opaque black
        g_drawPool.drawPool(DrawPoolType::FOREGROUND_UI);
        const auto got = gltest::readBound(size);
        screen.release();

        std::vector<Point> positions;
        Size box;
        font->computeGlyphPositions(c.text, c.align, positions, &box);
        const auto glyphs = font->getDrawTextCoords(c.text, box, c.align, c.rect, positions);
        ASSERT_FALSE(glyphs.empty()) << c.name;
        ASSERT_NO_FATAL_FAILURE(expectPillowComposition(dir, "pooltext", glyphs, got, c.name));
    }
    g_drawPool.terminate();
}

// A text far longer than the clip it is drawn in, through the interface
// pool: the picture is Pillow's of the whole text, cut to the clip, and what
// the text keeps to draw is what the clip can show, not its whole length.
TEST(Text, TextLongerThanItsClipKeepsWhatTheClipShows)
{
    GL_TEST_SETUP();
    const auto dir = gltest::tempDir();
    const auto font = makeFont(dir, "cliptext");
    ASSERT_TRUE(font);
    ASSERT_LE(font->getGlyphHeight(), 17);

    std::string text;
    for (int line = 0; line < 400; ++line)
        text += "one line of many\n";
    CachedText cached;
    cached.setFont(std::shared_ptr<BitmapFont>(font.get(), [](BitmapFont*) {})); // the test's font
    cached.setAlign(5); // top left
    cached.setText(text);
    const Rect rect(Point(3, -100), cached.getTextSize());
    // Any glyph the clip cuts lies whole on the 48 rows of Pillow's canvas.
    const Rect clip(10, 17, 60, 14);

    const Size size(96, 48);
    g_drawPool.init(0);
    const Color color(200, 120, 40);
    FrameBuffer screen;
    screen.resize(size);
    DrawPool* pool = g_drawPool.get(DrawPoolType::FOREGROUND_UI);
    ASSERT_TRUE(pool && pool->hasFrameBuffer());
    pool->resize(size);
    g_drawPool.preDraw(
        DrawPoolType::FOREGROUND_UI,
        [&] {
            pool->setClipRect(clip);
            cached.draw(rect, color);
        },
        {}, Rect(0, 0, size), Rect(), Color::alpha);
    screen.bind();
    g_drawPool.drawPool(DrawPoolType::FOREGROUND_UI);
    const auto got = gltest::readBound(size);
    screen.release();
    g_drawPool.terminate();

    std::vector<Point> positions;
    Size box;
    font->computeGlyphPositions(text, 5, positions, &box);
    const auto all = font->getDrawTextCoords(text, box, 5, rect, positions);
    // Pillow places the glyphs that lie on its canvas; the clip is well inside it.
    std::vector<std::pair<Rect, Rect>> onCanvas;
    for (const auto& glyph : all)
        if (Rect(0, 0, size).contains(glyph.first))
            onCanvas.push_back(glyph);
    ASSERT_NO_FATAL_FAILURE(expectPillowComposition(dir, "cliptext", onCanvas, got, "clipped text", clip));

    const size_t kept = size_t(cached.getCoordsBuffer()->getVertexCount()) / 6;
    EXPECT_GT(kept, 0u);
    EXPECT_LT(kept * 50, all.size()) << "glyphs kept of " << all.size();
}

} // namespace
