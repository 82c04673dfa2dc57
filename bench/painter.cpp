// 10,000 draws with unchanged state through Painter::drawCoords against the
// same GL calls made by hand (attribute pointers and glDrawArrays), into a
// small frame buffer so that raster work stays small. Needs a display:
// xvfb-run -a -s "-screen 0 1280x1024x24" bench_painter
#include <GL/glew.h>
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "base/window/platformwindow.h"
#include "graphics/coordsbuffer.h"
#include "graphics/graphics.h"
#include "graphics/painter.h"
#include "graphics/texturematrices.h"

namespace {

// Both benchmarks issue the same draws DRAWS times per iteration from one shared Scene, which is
// built on first use. BM_RawGL sets neither program nor texture, so it depends on the GL state
// left by the Scene's own drawCoords call.
constexpr int DRAWS = 10000;

struct Scene
{
    GLuint frameBuffer = 0, target = 0, texture = 0;
    uint16_t matrixId = 0;
    CoordsBuffer buffer;
    bool ready = false;

    Scene()
    {
        const char* display = std::getenv("DISPLAY");
        // An unset or empty DISPLAY returns before any window or GL call; ready stays false and
        // both benchmarks skip with an error.
        if (!display || !*display)
            return;
        g_window.init();
        g_graphics.init();
        glGenTextures(1, &target);
        glBindTexture(GL_TEXTURE_2D, target);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 64, 64, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glGenFramebuffers(1, &frameBuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, frameBuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
        // Only the first texel is opaque red; the remaining 60 of the 64 bytes are zero, so the
        // other 15 texels are transparent.
        const uint8_t texels[4 * 4 * 4] = {255, 0, 0, 255};
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        // The texture has a single level, and GL's default minifying filter expects mipmaps;
        // without this the texture would be incomplete.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
        matrixId = g_textureMatrices.getTextureMatrixId({4, 4}, false);
        g_painter->setResolution({64, 64});
        g_painter->setTexture(texture, matrixId);
        buffer.addRect(Rect(0, 0, 4, 4), Rect(0, 0, 4, 4));
        g_painter->drawCoords(buffer, GL_TRIANGLES); // uploads the uniforms once
        // Waits for the setup work, so none of it spills into the first timed iteration.
        glFinish();
        ready = true;
    }
};

Scene& scene()
{
    static Scene s;
    return s;
}

void BM_RawGL(benchmark::State& state)
{
    Scene& s = scene();
    if (!s.ready) {
        state.SkipWithError("no display");
        return;
    }
    // GL reads these as client memory addresses only while no buffer is bound to GL_ARRAY_BUFFER;
    // otherwise it would take them as offsets.
    const float* vertices = s.buffer.getVertexArray();
    const float* texCoords = s.buffer.getTextureCoordArray();
    const int count = s.buffer.getVertexCount();
    for (auto _ : state) {
        for (int i = 0; i < DRAWS; ++i) {
            glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 0, texCoords);
            glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, vertices);
            glDrawArrays(GL_TRIANGLES, 0, count);
        }
        // Draw calls may only be queued, so the wait belongs inside the timed loop; one wait is
        // spread over 10,000 draws.
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * DRAWS);
}
BENCHMARK(BM_RawGL)->Unit(benchmark::kMillisecond);

void BM_PainterDrawCoords(benchmark::State& state)
{
    Scene& s = scene();
    if (!s.ready) {
        state.SkipWithError("no display");
        return;
    }
    for (auto _ : state) {
        for (int i = 0; i < DRAWS; ++i)
            g_painter->drawCoords(s.buffer, GL_TRIANGLES);
        glFinish();
    }
    // Makes the reported rate draws per second: 5 iterations count as 50,000 items.
    state.SetItemsProcessed(state.iterations() * DRAWS);
}
BENCHMARK(BM_PainterDrawCoords)->Unit(benchmark::kMillisecond);

} // namespace
