/*
 * Brings up one window, GL context and painter for the whole test program and supplies the helpers
 * that tests draw and compare with. A global test environment makes the session before the first
 * test and records in shared globals whether it worked and, if not, why. Tests bind a frame buffer
 * through Target, draw with the painter and read pixels back, flipped to top row first.
 * ImageMagick, run as a shell command in a temporary directory, supplies pictures to compare with.
 * Raw GL calls bypass the painter, so helpers that change GL state bring the painter back into
 * line.
 */
#include "glsession.h"

#include <GL/glew.h>

#include <cstdlib>

#include <dlfcn.h>
#include <link.h>

#include "base/core/dispatcher.h"
#include "base/log/logger.h"
#include "base/resources/resourcemanager.h"
#include "base/window/x11window.h"
#include "graphics/framebuffer.h"
#include "graphics/graphics.h"
#include "graphics/painter.h"
#include "graphics/texturematrices.h"
#include "support/displaysession.h"
#include "support/leakcheck.h"
#include "support/support.h"

namespace gltest {
namespace {

bool g_ready = false;
bool g_resourcesUp = false;
std::string g_failure = "no display";

std::vector<LogLine>& lines()
{
    static std::vector<LogLine> all;
    return all;
}
std::unique_ptr<dvtest::TempDir> g_temp;
std::filesystem::path g_dir;

class Session : public ::testing::Environment
{
public:
    void SetUp() override
    {
        g_logger.setOnLog([](Fw::LogLevel level, std::string_view message, int64_t) {
            lines().push_back({level, std::string(message)});
        });
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display)
            return;
        g_temp = std::make_unique<dvtest::TempDir>("graphics-gl");
        g_dir = g_temp->path();
        g_resources.init("test_graphics_gl");
        g_resources.addSearchPath(g_dir.string());
        // Set only past the display check: after the early return above, TearDown must not
        // terminate resources that were never initialised.
        g_resourcesUp = true;
        g_window.init();
        g_graphics.init();
        g_failure = check();
        g_ready = g_failure.empty();
    }

    // Why GL cannot serve the tests, empty when it can.
    static std::string check()
    {
        if (!g_painter)
            return "g_graphics.init made no painter";
        if (const GLenum error = glGetError(); error != GL_NO_ERROR)
            return dvtest::glErrorName(error) + " after the graphics set-up";
        return {};
    }

    void TearDown() override
    {
        dvtest::checkLeaksBeforeDriverExit();
        if (g_painter) {
            g_graphics.terminate();
            g_window.terminate();
        }
        if (g_resourcesUp)
            g_resources.terminate();
        g_logger.setOnLog({});
        g_temp.reset();
    }
};

// Runs during static initialisation, before main; GoogleTest takes ownership of the object, so
// nothing here deletes it.
const auto* g_session = ::testing::AddGlobalTestEnvironment(new Session);

} // namespace

bool haveGL() { return g_ready; }
const std::string& sessionFailure() { return g_failure; }

Target::Target(const Size& size) : m_size(size)
{
    glGenTextures(1, &m_texture);
    glBindTexture(GL_TEXTURE_2D, m_texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size.width(), size.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, &m_frameBuffer);
    FrameBuffer::bindName(m_frameBuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_texture, 0);
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    g_painter->resetState();
    g_painter->setResolution(size);
    g_painter->setAlphaWriting(true);
    // The painter's shadow binding names the texture it bound last.
    g_painter->refreshState();
    // Storage allocated from a null pointer has undefined contents, so the target starts cleared
    // to transparent black.
    fill(0, 0, 0, 0);
}

// Binds frame buffer 0 and sizes the painter to the window, whatever was bound before, so Targets
// do not nest: the end of an inner one leaves the outer one unbound.
Target::~Target()
{
    FrameBuffer::bindName(0);
    glDeleteFramebuffers(1, &m_frameBuffer);
    glDeleteTextures(1, &m_texture);
    g_painter->resetState();
    g_painter->setResolution(g_window.getSize());
}

std::vector<uint8_t> Target::read(const Rect& area) const
{
    std::vector<uint8_t> bottomUp(size_t(area.width() * area.height() * 4));
    glFinish();
    // GL counts rows from the bottom, while Rect counts from the top with an inclusive bottom. For
    // Rect(3, 2, 30, 20) on a 40x30 target, bottom is 21 and reading starts at 30 - 21 - 1 = 8.
    glReadPixels(area.left(), m_size.height() - area.bottom() - 1, area.width(), area.height(), GL_RGBA,
                 GL_UNSIGNED_BYTE, bottomUp.data());
    std::vector<uint8_t> out(bottomUp.size());
    const size_t row = size_t(area.width() * 4);
    for (int y = 0; y < area.height(); ++y)
        std::copy_n(bottomUp.data() + size_t(area.height() - 1 - y) * row, row, out.data() + size_t(y) * row);
    return out;
}

void Target::fill(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    // glClear obeys the scissor test and the colour mask, so both are opened for the clear.
    // refreshState then restores the painter's state, and a scissor test that was on comes back on
    // even if the painter has no clip.
    GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    g_painter->refreshState();
    if (scissor)
        glEnable(GL_SCISSOR_TEST);
}

GLTexture::GLTexture(int width, int height, const void* pixels, unsigned int format)
{
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    // The default minifying filter needs mipmaps, and without them the texture would be incomplete
    // and not sample its texels; nearest filtering also keeps the texels exact.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GLint(format), width, height, 0, format, GL_UNSIGNED_BYTE, pixels);
    matrixId = g_textureMatrices.getTextureMatrixId({width, height}, false);
    // Leave the painter's idea of the bound texture true.
    const uint32_t bound = g_painter->getTextureId();
    glBindTexture(GL_TEXTURE_2D, bound);
}

GLTexture::~GLTexture()
{
    // GL may hand a deleted name out again. The painter ignores setTexture for the id it already
    // holds, so a stale id would leave a new texture of that name unbound.
    if (g_painter && g_painter->getTextureId() == name)
        g_painter->setTexture(0, 0);
    glDeleteTextures(1, &name);
}

std::vector<LogLine>& logLines()
{
    g_dispatcher.poll(); // the logger hands messages to its observer there
    return lines();
}

int countLog(const std::string& part)
{
    int n = 0;
    for (const LogLine& line : logLines())
        n += line.message.find(part) != std::string::npos;
    return n;
}

// The bound target's pixels, top row first.
std::vector<uint8_t> readBound(const Size& size)
{
    std::vector<uint8_t> bottomUp(size_t(size.area() * 4)), out(bottomUp.size());
    glReadPixels(0, 0, size.width(), size.height(), GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    const size_t row = size_t(size.width() * 4);
    for (int y = 0; y < size.height(); ++y)
        std::copy_n(&bottomUp[size_t(size.height() - 1 - y) * row], row, &out[size_t(y) * row]);
    return out;
}

Pattern makePattern(const std::string& name, const Size& size, uint8_t alpha)
{
    Pattern p{size, (tempDir() / (name + ".png")).string(), {}};
    std::vector<uint8_t> bytes(size_t(size.area() * 4));
    // Every fourth byte is alpha; the rest step by 53 modulo 256 from a start that depends on the
    // name. For "nine" the start is 7 + 4 * 31 + 110 = 241, so the first pixel is 241, 38, 91.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = i % 4 == 3 ? alpha : uint8_t(i * 53 + 7 + name.size() * 31 + uint8_t(name[0]));
    const auto raw = tempDir() / (name + ".in");
    dvtest::writeFile(raw, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    int status = -1;
    const std::string dims = std::to_string(size.width()) + "x" + std::to_string(size.height());
    run("convert -size " + dims + " -depth 8 rgba:" + raw.string() + " " + p.png, &status);
    EXPECT_EQ(status, 0);
    p.rgba = bytes;
    return p;
}

// ImageMagick's own pixels of a file after an operation (empty: none).
std::vector<uint8_t> magick(const std::string& png, const std::string& operation)
{
    const auto out = tempDir() / "magick.rgba";
    int status = -1;
    // `png` is pasted in as command text, so it may also hold options and a source, such as -size
    // 20x12 tile:file.
    run("convert " + png + " " + operation + " -depth 8 rgba:" + out.string(), &status);
    EXPECT_EQ(status, 0);
    return readRawRgba(out);
}

std::filesystem::path tempDir() { return g_dir; }

std::string run(const std::string& command, int* status)
{
    const dvtest::CommandResult result = dvtest::run(command);
    if (status)
        *status = result.exited ? result.status : -1;
    return result.out;
}

void writePpm(const std::filesystem::path& file, const std::vector<uint8_t>& rgba, const Size& size)
{
    std::string data = "P6\n" + std::to_string(size.width()) + " " + std::to_string(size.height()) + "\n255\n";
    // Alpha is dropped: a 2x1 picture of 8 bytes gives 6 after the header. A trailing incomplete
    // pixel is skipped.
    for (size_t i = 0; i + 3 < rgba.size(); i += 4)
        data.append(reinterpret_cast<const char*>(&rgba[i]), 3);
    dvtest::writeFile(file, data);
}

std::vector<uint8_t> readRawRgba(const std::filesystem::path& file)
{
    const std::string bytes = dvtest::readFile(file);
    return {bytes.begin(), bytes.end()};
}

} // namespace gltest
