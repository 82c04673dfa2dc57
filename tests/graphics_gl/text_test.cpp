#include <GL/glew.h>

#include <fstream>

#include "glsession.h"
#include "graphics/bitmapfont.h"
#include "graphics/bitmapfontdraw.h"
#include "graphics/coordsbuffer.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/framebuffer.h"
#include "graphics/painter.h"
#include "graphics/texture.h"
#include "markup/qvml.h"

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

TEST(Text, DrawnTextEqualsPillowComposition)
{
    GL_TEST_SETUP();
    const auto dir = gltest::tempDir();
    int status = 0;
    gltest::run("/usr/bin/python3 " DV_SOURCE_DIR "/tools/make-bitmap-font.py synthetic '" + dir.string() +
                    "' gltext --spacing 1 2",
                &status);
    ASSERT_EQ(status, 0);
    const QVMLDocumentPtr doc = QVMLDocument::parse("/gltext.qvfont");
    BitmapFont font("gltext");
    font.load(doc->requireChild("Font"));
    ASSERT_TRUE(font.getTexture());

    const Size size(96, 48);
    const struct
    {
        const char* name;
        std::string text;
        int align;
        Rect rect;
    } cases[] = {
        {"left", "Hello!", 5, Rect(2, 3, 90, 40)},
        {"right", "Hello!", 2 | 8, Rect(2, 3, 90, 40)},
        {"centred", "Hi\nthere", 48, Rect(0, 0, 96, 48)},
        {"two lines", "ab\ncdefg", 5, Rect(10, 10, 80, 36)},
        {"clipped", "Clipped text", 8, Rect(5, 5, 40, 8)},
    };
    for (const auto& c : cases) {
        gltest::Target target(size);
        target.fill(0, 0, 0, 255);
        PainterText painter;
        font.drawText(c.text, c.rect, Color(200, 120, 40), c.align);
        ASSERT_FALSE(painter.drawn.empty()) << c.name;
        const auto got = target.readAll();

        const auto listing = dir / "glyphs.txt";
        std::ofstream out(listing);
        for (const auto& [dest, src] : painter.drawn)
            out << dest.left() << ' ' << dest.top() << ' ' << dest.right() << ' ' << dest.bottom() << ' '
                << src.left() << ' ' << src.top() << ' ' << src.right() << ' ' << src.bottom() << '\n';
        out.close();
        gltest::run("/usr/bin/python3 " DV_SOURCE_DIR "/tests/graphics_gl/compose_text.py '" +
                        (dir / "gltext.png").string() + "' '" + listing.string() + "' '" +
                        (dir / "want.rgba").string() + "' 96 48 200 120 40",
                    &status);
        ASSERT_EQ(status, 0) << c.name;
        const auto want = gltest::readRawRgba(dir / "want.rgba");
        ASSERT_EQ(want.size(), got.size()) << c.name;
        int differing = 0;
        for (size_t i = 0; i < got.size(); i += 4)
            for (size_t k = 0; k < 3; ++k)
                differing += got[i + k] != want[i + k];
        EXPECT_EQ(differing, 0) << c.name;
    }
}

// The interface pool end to end: text recorded into pool 4, replayed into its
// frame buffer and composited onto a screen frame buffer, against Pillow
// placing the glyph cells where the font's layout puts them.
TEST(Text, TextThroughTheInterfacePoolEqualsPillowComposition)
{
    GL_TEST_SETUP();
    const auto dir = gltest::tempDir();
    int status = 0;
    gltest::run("/usr/bin/python3 " DV_SOURCE_DIR "/tools/make-bitmap-font.py synthetic '" + dir.string() +
                    "' pooltext --spacing 1 2",
                &status);
    ASSERT_EQ(status, 0);
    const QVMLDocumentPtr doc = QVMLDocument::parse("/pooltext.qvfont");
    BitmapFont font("pooltext");
    font.load(doc->requireChild("Font"));

    const Size size(96, 48);
    g_drawPool.init(0);
    const struct
    {
        const char* name;
        std::string text;
        int align;
        Rect rect;
    } cases[] = {
        {"left", "Hello!", 5, Rect(2, 3, 90, 40)},
        {"right", "Hello!", 2 | 8, Rect(2, 3, 90, 40)},
        {"centred", "Hi\nthere", 48, Rect(0, 0, 96, 48)},
        {"two lines", "ab\ncdefg", 5, Rect(10, 10, 80, 36)},
        {"clipped", "Clipped text", 8, Rect(5, 5, 40, 8)},
    };
    const Color color(200, 120, 40);
    FrameBuffer screen;
    screen.resize(size);
    for (const auto& c : cases) {
        DrawPool* pool = g_drawPool.get(DrawPoolType::FOREGROUND_UI);
        ASSERT_TRUE(pool && pool->hasFrameBuffer());
        pool->resize(size);
        // As the interface records: the frame buffer starts each frame transparent.
        g_drawPool.preDraw(
            DrawPoolType::FOREGROUND_UI, [&] { font.drawText(c.text, c.rect, color, c.align); }, {}, Rect(0, 0, size),
            Rect(), Color::alpha);
        screen.bind(); // cleared to transparent black: the colours of Pillow's opaque black
        g_drawPool.drawPool(DrawPoolType::FOREGROUND_UI);
        const auto got = gltest::readBound(size);
        screen.release();

        std::vector<Point> positions;
        Size box;
        font.computeGlyphPositions(c.text, c.align, positions, &box);
        const auto glyphs = font.getDrawTextCoords(c.text, box, c.align, c.rect, positions);
        ASSERT_FALSE(glyphs.empty()) << c.name;
        const auto listing = dir / "poolglyphs.txt";
        std::ofstream out(listing);
        for (const auto& [dest, src] : glyphs)
            out << dest.left() << ' ' << dest.top() << ' ' << dest.right() << ' ' << dest.bottom() << ' '
                << src.left() << ' ' << src.top() << ' ' << src.right() << ' ' << src.bottom() << '\n';
        out.close();
        gltest::run("/usr/bin/python3 " DV_SOURCE_DIR "/tests/graphics_gl/compose_text.py '" +
                        (dir / "pooltext.png").string() + "' '" + listing.string() + "' '" +
                        (dir / "poolwant.rgba").string() + "' 96 48 200 120 40",
                    &status);
        ASSERT_EQ(status, 0) << c.name;
        const auto want = gltest::readRawRgba(dir / "poolwant.rgba");
        ASSERT_EQ(want.size(), got.size()) << c.name;
        int differing = 0;
        for (size_t i = 0; i < got.size(); i += 4)
            for (size_t k = 0; k < 3; ++k)
                differing += got[i + k] != want[i + k];
        EXPECT_EQ(differing, 0) << c.name;
    }
    g_drawPool.terminate();
}

} // namespace
