/*
 * Counts the GL calls the painter and the draw pool really make. Each parent test runs this same
 * binary again under apitrace, filtered to one PainterTraceChild test, then dumps the trace to
 * text and reduces it to a list of call names. The child brackets the stretch of interest with
 * glFinish, and the parent examines what lies between the last two of them. In an ordinary run the
 * child tests skip themselves, as DV_TRACE_CHILD is set only on the command line built here.
 */
#include <GL/glew.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "glsession.h"
#include "graphics/coordsbuffer.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/image.h"
#include "graphics/texture.h"
#include "graphics/painter.h"

namespace {

constexpr int DRAWS = 1000;

// Run by PainterTrace under apitrace: a warm-up draw, then DRAWS draws with
// unchanged state between two glFinish calls that mark the stretch.
TEST(PainterTraceChild, DrawLoop)
{
    if (!std::getenv("DV_TRACE_CHILD"))
        GTEST_SKIP() << "runs under apitrace, started by PainterTrace";
    GL_TEST_SETUP();
    gltest::Target target({64, 64});
    const uint8_t texels[16 * 4] = {255, 128, 0, 255};
    gltest::GLTexture texture(4, 4, texels);
    g_painter->setColor(Color(10, 20, 30, 255));
    g_painter->setTexture(texture.name, texture.matrixId);
    CoordsBuffer buffer;
    buffer.addRect(Rect(0, 0, 16, 16), Rect(0, 0, 4, 4));
    // Runs DRAWS + 1 times. The finishes at i = 0 and i = 1 enclose the warm-up draw, and the one
    // after the loop closes the stretch of draws 1 to 1000, so the trace holds at least three.
    for (int i = 0; i <= DRAWS; ++i) {
        if (i <= 1)
            glFinish();
        // The same values are set again before each draw, so a setter that passed unchanged state
        // on to GL would add calls to the trace.
        g_painter->setColor(Color(10, 20, 30, 255));
        g_painter->setCompositionMode(CompositionMode::Normal);
        g_painter->setClipRect(Rect());
        g_painter->setTexture(texture.name, texture.matrixId);
        g_painter->drawCoords(buffer, GL_TRIANGLES);
    }
    glFinish();
}

constexpr int SPRITES = 500;

// Run by PoolTrace under apitrace: SPRITES sprites of one texture recorded
// into a pool and replayed between two glFinish calls.
TEST(PainterTraceChild, PoolSprites)
{
    if (!std::getenv("DV_TRACE_CHILD"))
        GTEST_SKIP() << "runs under apitrace, started by PoolTrace";
    GL_TEST_SETUP();
    gltest::Target target({256, 256});
    g_drawPool.setAtlasLayerFactory([](bool, int, int) { return std::unique_ptr<FrameBuffer>(); });
    g_drawPool.init(0);
    std::vector<uint8_t> texels(8 * 8 * 4, 200);
    auto texture = std::make_shared<Texture>(std::make_shared<Image>(Size(8, 8), 4, texels.data()));
    texture->upload();
    g_drawPool.preDraw(DrawPoolType::LIGHT, [&] {
        // A grid 32 sprites wide: i = 33 lands at (8, 8) and the last, i = 499, at (152, 120), so
        // none overlap and all fit the target.
        for (int i = 0; i < SPRITES; ++i)
            g_drawPool.addTexturedRect(Rect((i % 32) * 8, (i / 32) * 8, 8, 8), texture, Rect(0, 0, 8, 8));
    });
    glFinish();
    // Only the replay is bracketed; the texture upload and the recording come before the first
    // glFinish and are not counted.
    g_drawPool.drawPool(DrawPoolType::LIGHT);
    glFinish();
    g_drawPool.terminate();
    g_drawPool.setAtlasLayerFactory({});
}

// The names, in order, of the GL calls the child test made under apitrace
// (empty with a failure recorded, or skipped without apitrace).
std::vector<std::string> tracedCalls(const std::string& child, bool& skipped)
{
    skipped = false;
    int status = -1;
    if (gltest::run("command -v apitrace", &status).empty()) {
        skipped = true;
        return {};
    }
    const auto dir = gltest::tempDir();
    const std::string trace = (dir / (child + ".trace")).string(), dump = (dir / (child + ".txt")).string();
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    // The tracer is preloaded ahead of the sanitizer runtime.
    const std::string out = gltest::run(
        "DV_TRACE_CHILD=1 ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0 apitrace trace --api gl -o " + trace +
            " " + self + " --gtest_filter=PainterTraceChild." + child + " 2>&1",
        &status);
    // ASSERT macros cannot be used in a function that returns a value, so failures are only
    // recorded here and the callers stop on HasFailure().
    EXPECT_EQ(status, 0) << out;
    // A skipped child also exits with 0; this line of output shows that it really ran.
    EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
    gltest::run("apitrace dump --color=never " + trace + " > " + dump, &status);
    EXPECT_EQ(status, 0);

    // Call names, in order, of the numbered call lines.
    std::vector<std::string> calls;
    std::ifstream in(dump);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        unsigned long number;
        std::string call;
        if (!(words >> number >> call))
            continue;
        // "12 glFinish()" gives "glFinish"; arguments after the bracket are cut off.
        calls.push_back(call.substr(0, call.find('(')));
    }
    return calls;
}

// Where `call` stands in calls, in order.
std::vector<size_t> positionsOf(const std::vector<std::string>& calls, const std::string& call)
{
    std::vector<size_t> positions;
    for (size_t i = 0; i < calls.size(); ++i)
        if (calls[i] == call)
            positions.push_back(i);
    return positions;
}

TEST(PainterTrace, UnchangedStateIssuesOnlyPointersAndDraws)
{
    GL_TEST_SETUP();
    bool skipped = false;
    const std::vector<std::string> calls = tracedCalls("DrawLoop", skipped);
    if (skipped)
        GTEST_SKIP() << "apitrace is not installed";
    ASSERT_FALSE(HasFailure());
    const std::vector<size_t> finishes = positionsOf(calls, "glFinish");
    ASSERT_GE(finishes.size(), 3u);
    // Taken from the end, so any glFinish made earlier does not matter.
    const size_t first = finishes[finishes.size() - 2], last = finishes.back();
    // Calls strictly between the two: 3 for each draw, 3000 in all. This also keeps i + 2 below
    // last in the loop.
    ASSERT_EQ(last - first - 1, size_t(DRAWS * 3));
    for (size_t i = first + 1; i < last; i += 3) {
        ASSERT_EQ(calls[i], "glVertexAttribPointer") << "call " << i;
        ASSERT_EQ(calls[i + 1], "glVertexAttribPointer") << "call " << i + 1;
        ASSERT_EQ(calls[i + 2], "glDrawArrays") << "call " << i + 2;
    }
}

TEST(PoolTrace, SpritesOfOneTextureAreOneDraw)
{
    GL_TEST_SETUP();
    bool skipped = false;
    const std::vector<std::string> calls = tracedCalls("PoolSprites", skipped);
    if (skipped)
        GTEST_SKIP() << "apitrace is not installed";
    ASSERT_FALSE(HasFailure());
    const std::vector<size_t> finishes = positionsOf(calls, "glFinish");
    ASSERT_GE(finishes.size(), 2u);
    const size_t first = finishes[finishes.size() - 2], last = finishes.back();
    EXPECT_EQ(std::count(calls.begin() + long(first), calls.begin() + long(last), std::string("glDrawArrays")), 1);
}

} // namespace
