#pragma once
// The client window with its GL context and g_graphics initialised, once per
// test program; where it cannot be made the tests fail (see
// support/displaysession.h). Drawing goes into an RGBA frame buffer of the
// test's own, so results do not depend on the window's visual, nor on its
// being mapped, which is not waited for.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "base/log/loglevel.h"
#include "base/stdext/geometry.h"
#include "support/displaysession.h"

namespace gltest {

bool haveGL();
// Why not (empty when it is): no display, no painter, a GL error.
const std::string& sessionFailure();
#define GL_TEST_SETUP() DV_REQUIRE_SESSION(gltest::sessionFailure())

// An RGBA8 frame buffer bound for drawing, the painter sized to it.
class Target
{
public:
    explicit Target(const Size& size);
    ~Target();
    // Top row first, 4 bytes a pixel.
    std::vector<uint8_t> read(const Rect& area) const;
    std::vector<uint8_t> readAll() const { return read(Rect(0, 0, m_size.width(), m_size.height())); }
    // Fills the whole target with one colour, alpha included.
    void fill(uint8_t r, uint8_t g, uint8_t b, uint8_t a);

private:
    Size m_size;
    unsigned int m_frameBuffer = 0;
    unsigned int m_texture = 0;
};

// A GL texture from RGBA (or other format) bytes; deleted with the object.
struct GLTexture
{
    GLTexture(int width, int height, const void* pixels, unsigned int format = 0x1908 /* GL_RGBA */);
    ~GLTexture();
    unsigned int name = 0;
    uint16_t matrixId = 0;
};

struct LogLine
{
    Fw::LogLevel level;
    std::string message;
};
std::vector<LogLine>& logLines();
int countLog(const std::string& part);

// The bound target's pixels, top row first.
std::vector<uint8_t> readBound(const Size& size);

// A pattern of our bytes that ImageMagick writes as a PNG in tempDir().
struct Pattern
{
    Size size;
    std::string png;
    std::vector<uint8_t> rgba;
};
Pattern makePattern(const std::string& name, const Size& size, uint8_t alpha = 255);
// ImageMagick's RGBA bytes of a file after an operation (may be empty).
std::vector<uint8_t> magick(const std::string& file, const std::string& operation);

std::filesystem::path tempDir();
// A shell command's standard output; `status` its exit status (-1 on a signal).
std::string run(const std::string& command, int* status = nullptr);
void writePpm(const std::filesystem::path& file, const std::vector<uint8_t>& rgba, const Size& size);
std::vector<uint8_t> readRawRgba(const std::filesystem::path& file);

} // namespace gltest
