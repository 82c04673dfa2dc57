#include <GL/glew.h>

#include <fstream>

#include "glsession.h"
#include "graphics/bitmapfont.h"
#include "graphics/bitmapfontdraw.h"
#include "graphics/coordsbuffer.h"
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

} // namespace
