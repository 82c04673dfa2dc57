/*
 * Runs FrameBuffer on a real GL context and judges it by the pixels and bindings read back
 * afterwards. The image tests share one path: a generated pattern is drawn into a source buffer,
 * leaves it through a flipped draw, an extracted texture or a screenshot, and is compared with the
 * pattern itself or with ImageMagick's result for the same picture. The bound target and the
 * painter's state are global, so every bind here is paired with a release, and code that switches
 * the composition mode to Overwrite sets it back to Normal. Pixels have to be read before the
 * release, while the buffer is still bound.
 */
#include <GL/glew.h>

#include <array>
#include <chrono>
#include <thread>

#include "base/resources/resourcemanager.h"
#include "glsession.h"
#include "graphics/coordsbuffer.h"
#include "graphics/framebuffer.h"
#include "graphics/graphics.h"
#include "graphics/painter.h"
#include "support/files.h"
#include "support/wait.h"

namespace {

// Source and destination rectangles are the same, so each texel lands on one pixel, and Overwrite
// puts the pattern's alpha in unblended. The buffer should already have the given size. On return
// it is released, but the painter keeps the white colour and the texture.
void drawPatternInto(FrameBuffer& frameBuffer, const gltest::GLTexture& texture, const Size& size)
{
    frameBuffer.bind();
    g_painter->setColor(Color::white);
    g_painter->setCompositionMode(CompositionMode::Overwrite);
    g_painter->setTexture(texture.name, texture.matrixId);
    CoordsBuffer quad;
    quad.addRect(Rect(0, 0, size.width(), size.height()), Rect(0, 0, size.width(), size.height()));
    g_painter->drawCoords(quad, GL_TRIANGLES);
    g_painter->setCompositionMode(CompositionMode::Normal);
    frameBuffer.release();
}

TEST(FrameBufferGL, ClearOnBind)
{
    GL_TEST_SETUP();
    FrameBuffer frameBuffer;
    EXPECT_TRUE(frameBuffer.resize({4, 4}));
    // Asking for the size it already has reports false: the result tells whether anything changed.
    EXPECT_FALSE(frameBuffer.resize({4, 4}));
    frameBuffer.bind();
    // 4 x 4 pixels of four bytes each make the 64 zeros.
    EXPECT_EQ(gltest::readBound({4, 4}), std::vector<uint8_t>(64, 0)) << "transparent by default";
    frameBuffer.release();

    frameBuffer.setColor(Color(255, 0, 0, 255));
    frameBuffer.bind();
    const auto red = gltest::readBound({4, 4});
    frameBuffer.release();
    // Steps one RGBA pixel at a time. The outer parentheses keep the macro from splitting its
    // arguments at the commas inside the braces.
    for (size_t i = 0; i < red.size(); i += 4)
        ASSERT_EQ((std::array{red[i], red[i + 1], red[i + 2], red[i + 3]}), (std::array<uint8_t, 4>{255, 0, 0, 255}));

    frameBuffer.setClearOnBind(false);
    // The colour changes along with the flag so that a bind that still cleared would show; with
    // red left in place the check would pass either way.
    frameBuffer.setColor(Color::alpha);
    frameBuffer.bind();
    EXPECT_EQ(gltest::readBound({4, 4}), red) << "kept";
    frameBuffer.release();
}

TEST(FrameBufferGL, ReleaseRestoresResolutionAndProjection)
{
    GL_TEST_SETUP();
    // Both values are copied before the bind, which replaces them in the painter.
    const Size before = g_painter->getResolution();
    const Matrix3 projection = g_painter->getProjectionMatrix();
    FrameBuffer frameBuffer;
    frameBuffer.resize({32, 16});
    frameBuffer.bind();
    EXPECT_EQ(g_painter->getResolution(), Size(32, 16));
    EXPECT_TRUE(FrameBuffer::frameBufferActive());
    EXPECT_EQ(FrameBuffer::boundFrameBuffer(), frameBuffer.getId());
    frameBuffer.release();
    EXPECT_EQ(g_painter->getResolution(), before);
    EXPECT_EQ(g_painter->getProjectionMatrix(), projection);
    EXPECT_FALSE(FrameBuffer::frameBufferActive());
    // No target was bound before this one, so release ends at name 0, GL's default framebuffer.
    EXPECT_EQ(FrameBuffer::boundFrameBuffer(), 0u);
}

// Drawn inside a test target, a frame buffer's release goes back to that
// target, not to the window: what follows draws where the test reads.
TEST(FrameBufferGL, ReleaseReturnsToTheTargetBoundBefore)
{
    GL_TEST_SETUP();
    gltest::Target target({8, 8});
    GLint targetName = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &targetName);
    // With 0 here, going back to the earlier target could not be told from falling back to the
    // window.
    ASSERT_NE(targetName, 0);
    FrameBuffer frameBuffer;
    frameBuffer.resize({4, 4});
    frameBuffer.bind();
    frameBuffer.release();
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(bound, targetName);
    // GL's binding was checked above; this checks that the class's own record agrees with it.
    EXPECT_EQ(FrameBuffer::boundFrameBuffer(), uint32_t(targetName));
}

// Drawn into a frame buffer and out again with each flip: the pattern,
// ImageMagick's -flop and -flip, and the pattern again for 3.
TEST(FrameBufferGL, FlipsEqualImageMagick)
{
    GL_TEST_SETUP();
    const Size size(5, 3);
    const gltest::Pattern pattern = gltest::makePattern("flip", size);
    gltest::GLTexture texture(size.width(), size.height(), pattern.rgba.data());
    FrameBuffer source, target;
    source.resize(size);
    target.resize(size);
    drawPatternInto(source, texture, size);

    // An empty operation leaves the picture as it is, so 0 and 3 are held to the same pixels. 3 is
    // thus not both mirrors at once, which would turn the picture by 180 degrees.
    const std::pair<int, std::string> cases[] = {{0, ""}, {1, "-flop"}, {2, "-flip"}, {3, ""}};
    for (const auto& [flip, operation] : cases) {
        SCOPED_TRACE(flip);
        // Binding clears the target, as clear-on-bind was left on, so nothing of the previous flip
        // remains in this one.
        target.bind();
        g_painter->setColor(Color::white); // draw() uses the colour in force
        g_painter->setCompositionMode(CompositionMode::Overwrite);
        source.draw(Rect(), static_cast<FlipDirection>(flip));
        const auto got = gltest::readBound(size);
        target.release();
        EXPECT_EQ(got, gltest::magick(pattern.png, operation));
    }
    g_painter->setCompositionMode(CompositionMode::Normal);
}

TEST(FrameBufferGL, ExtractTextureCopiesTheContents)
{
    GL_TEST_SETUP();
    const Size size(4, 2);
    const gltest::Pattern pattern = gltest::makePattern("extract", size);
    gltest::GLTexture texture(size.width(), size.height(), pattern.rgba.data());
    FrameBuffer source, target;
    source.resize(size);
    target.resize(size);
    drawPatternInto(source, texture, size);
    // Both buffers are released at this point. The copy is drawn unflipped into the second buffer,
    // so the pattern's own bytes are the expected result and ImageMagick is not needed.
    TexturePtr copy = source.extractTexture();
    copy->upload();
    target.bind();
    g_painter->setColor(Color::white);
    g_painter->setCompositionMode(CompositionMode::Overwrite);
    g_painter->setTexture(copy);
    CoordsBuffer quad;
    quad.addRect(Rect(0, 0, 4, 2), Rect(0, 0, 4, 2));
    g_painter->drawCoords(quad, GL_TRIANGLES);
    g_painter->setCompositionMode(CompositionMode::Normal);
    EXPECT_EQ(gltest::readBound(size), pattern.rgba);
    target.release();
}

// The worker has written the whole PNG (it ends with its IEND chunk).
bool waitForPng(const std::filesystem::path& file)
{
    // The length is the chunk's type and its checksum, four bytes each. The checksum is constant
    // because an IEND chunk carries no data.
    static const std::string end("IEND\xae\x42\x60\x82", 8);
    return dvtest::waitUntil(
        [&] {
            const std::string bytes = dvtest::readFile(file);
            // The size test comes first because the subtraction is unsigned and would wrap on a
            // file only just begun.
            return bytes.size() > end.size() && bytes.compare(bytes.size() - end.size(), end.size(), end) == 0;
        },
        std::chrono::seconds(10));
}

// (w - x) x (h - y) pixels read from (x / 3, y / 1.5) in GL's bottom-up
// coordinates: in the picture's own rows that is the crop at (x / 3, h - y / 1.5 - (h - y)).
TEST(FrameBufferGL, ScreenshotEqualsImageMagickCrop)
{
    GL_TEST_SETUP();
    // doScreenshot is given bare file names, and the test looks for them in this directory.
    ASSERT_TRUE(g_resources.setWriteDir(gltest::tempDir().string()));
    const Size size(12, 9);
    const gltest::Pattern pattern = gltest::makePattern("shot", size, 100); // the picture comes out opaque
    gltest::GLTexture texture(size.width(), size.height(), pattern.rgba.data());
    auto frameBuffer = std::make_shared<FrameBuffer>();
    frameBuffer->resize(size);
    drawPatternInto(*frameBuffer, texture, size);

    frameBuffer->doScreenshot("", 3, 3);
    frameBuffer->doScreenshot("shot-out.png", 3, 3);
    const auto file = gltest::tempDir() / "shot-out.png";
    ASSERT_TRUE(waitForPng(file));
    const int x = 3, y = 3, w = size.width() - x, h = size.height() - y;
    // For 12 x 9 and x = y = 3 this gives w = 9, h = 6 and top = 9 - 2 - 6 = 1, so the crop is
    // "9x6+1+1".
    const int top = size.height() - int(y / 1.5) - h;
    const std::string crop = std::to_string(w) + "x" + std::to_string(h) + "+" + std::to_string(x / 3) + "+" +
                             std::to_string(top);
    const auto want = gltest::magick(pattern.png, "-crop " + crop + " +repage -alpha off");
    EXPECT_EQ(gltest::magick(file.string(), ""), want);
    // The size is checked apart from the pixels, since a flat list of bytes has the same length
    // for 9 x 6 and 6 x 9.
    EXPECT_EQ(gltest::run("identify -format %wx%h " + file.string()), "9x6");

    // A crop that leaves nothing logs and writes nothing.
    frameBuffer->doScreenshot("empty.png", 12, 0);
    // x = 12 on a picture 12 wide leaves a width of 0.
    EXPECT_EQ(gltest::countLog("Can't do map screenshot: "), 1);
    // After terminate nothing is captured.
    g_graphics.terminate();
    frameBuffer->doScreenshot("late.png", 0, 0);
    // g_graphics is global, so it is started again at once for whatever runs later in the process.
    g_graphics.init();
    // A file that must not appear cannot be waited for, so the worker gets a fixed time in which a
    // wrong write would show.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(std::filesystem::exists(gltest::tempDir() / "late.png"));
    EXPECT_FALSE(std::filesystem::exists(gltest::tempDir() / "empty.png"));
}

} // namespace
