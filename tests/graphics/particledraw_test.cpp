/*
 * Checks what particle systems send to the draw pools, without a GL context. A particle type is
 * parsed from a few lines of text, particles of it are put into a system, and the system is
 * rendered into the light pool. Most results are read from a painter that records each draw and
 * its composition mode when the pool is replayed; the animated texture is checked in the recorded
 * objects instead. The fixture installs its clock, painter and buffer factories before the pools
 * start and removes them after the pools end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "base/core/clock.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/image.h"
#include "graphics/particlesystem.h"
#include "poolrecorders.h"

namespace {

// A texture with a GL name of its own and no image: replays without GL.
class ParticleNamedTexture : public Texture
{
public:
    ParticleNamedTexture(uint32_t name, const Size& size)
    {
        setupSize(size);
        assignId(name);
    }
};

// The recording painter plus the composition mode of every draw.
class ModePainter : public RecordingPainter
{
public:
    // Keeps the mode for the next draws and calls nothing else; drawCoords pairs it with the call
    // it applies to.
    void setCompositionMode(CompositionMode mode) override { m_mode = mode; }
    void drawCoords(const CoordsBuffer& buffer, uint32_t primitive) override
    {
        // One entry per draw, so modes[i] belongs to painter.calls[i] as the tests read them.
        modes.push_back(m_mode);
        RecordingPainter::drawCoords(buffer, primitive);
    }
    std::vector<CompositionMode> modes;

private:
    CompositionMode m_mode = CompositionMode::Normal;
};

// Builds a type from the properties in `body`, whose lines need their two-space indent to fall
// under the Particle node. The document is parsed under a made-up name and its first node is
// loaded.
ParticleTypePtr drawMakeType(const std::string& body)
{
    std::istringstream in("Particle\n" + body);
    auto type = std::make_shared<ParticleType>();
    type->load(QVMLDocument::parse(in, "draw.qvps")->childAt(0));
    return type;
}

// A particle of 4x4 at its position, its rectangle set by one update.
ParticlePtr placed(const ParticleTypePtr& type, Point at)
{
    // Zero velocity and acceleration and a life of 10 keep the particle in place and alive while a
    // test draws it.
    auto p = std::make_shared<Particle>(type, at, Size(4, 4), Size(4, 4), PointF(), PointF(), 10);
    p->update(0);
    return p;
}

struct Bounds
{
    float left, top, right, bottom;
    bool operator==(const Bounds&) const = default;
};

// Smallest box around `vertices` x, y pairs, so the tests don't depend on the order of the
// corners. It starts from the first pair, so at least one vertex is needed.
Bounds bounds(const float* xy, int vertices)
{
    Bounds b{xy[0], xy[1], xy[0], xy[1]};
    for (int i = 0; i < vertices; ++i) {
        b.left = std::min(b.left, xy[2 * i]);
        b.right = std::max(b.right, xy[2 * i]);
        b.top = std::min(b.top, xy[2 * i + 1]);
        b.bottom = std::max(b.bottom, xy[2 * i + 1]);
    }
    return b;
}

class ParticleDrawTest : public testing::Test
{
protected:
    void SetUp() override
    {
        g_clock.setSource(&clock);
        // The factory captures this fixture to reach its log, so it must not stay installed after
        // the test.
        DrawPool::setFrameBufferFactory([this] { return std::make_shared<RecordingFrameBuffer>(log, 0); });
        g_drawPool.setPainterTarget(&painter);
        // Hands out no layer at all, which keeps the atlas from creating real frame buffers.
        g_drawPool.setAtlasLayerFactory([](bool, int, int) { return std::unique_ptr<FrameBuffer>(); });
        g_drawPool.init(0);
    }
    void TearDown() override
    {
        // The pools end first, while the painter and factories they were set up with are still in
        // place; the global hooks are cleared next, since they point into this fixture.
        g_drawPool.terminate();
        g_drawPool.setPainterTarget(nullptr);
        g_drawPool.setAtlasLayerFactory({});
        DrawPool::setFrameBufferFactory({});
        g_clock.setSource(nullptr);
    }
    // Records the system into the light pool and replays it.
    void drawLight(const ParticleSystem& system)
    {
        g_drawPool.preDraw(DrawPoolType::LIGHT, [&] { system.render(); });
        g_drawPool.drawPool(DrawPoolType::LIGHT);
    }

    ManualClock clock{1'000'000'000};
    ModePainter painter;
    std::vector<std::string> log;
};

TEST_F(ParticleDrawTest, UntexturedParticlesAreFilledRectangles)
{
    auto system = std::make_shared<ParticleSystem>();
    // A 4x4 particle at (10, 20) reaches 2 to each side: x from 8 to 12, y from 18 to 22. Its
    // rectangle is drawn as two triangles, six vertices.
    system->addParticle(placed(drawMakeType("  colors: #ff0000ff\n  composition-mode: addition\n"), Point(10, 20)));
    drawLight(*system);
    ASSERT_EQ(painter.calls.size(), 1u);
    const PainterCall& call = painter.calls[0];
    EXPECT_EQ(call.textureId, 0u);
    EXPECT_EQ(call.color, Color::red.rgba());
    EXPECT_EQ(painter.modes[0], CompositionMode::Normal); // no texture: the mode is not applied
    ASSERT_EQ(call.vertices, 6);
    EXPECT_EQ(bounds(call.vertexData.data(), 6), (Bounds{8, 18, 12, 22})); // centred on the position
}

TEST_F(ParticleDrawTest, TexturedParticlesUseTheirModeForOneDraw)
{
    const ParticleTypePtr textured = drawMakeType("  colors: #ffffff80\n  composition-mode: addition\n");
    textured->setTexture(std::make_shared<ParticleNamedTexture>(7, Size(12, 7)));
    auto system = std::make_shared<ParticleSystem>();
    system->addParticle(placed(textured, Point(2, 2)));
    // Untextured and drawn after the textured one, so a mode left over from the first draw would
    // show up in modes[1].
    system->addParticle(placed(drawMakeType("  colors: #00ff00ff\n"), Point(30, 30)));
    drawLight(*system);
    ASSERT_EQ(painter.calls.size(), 2u);
    EXPECT_EQ(painter.calls[0].textureId, 7u);
    // rgba() holds alpha in the top byte: #ffffff80 becomes 0x80ffffff.
    EXPECT_EQ(painter.calls[0].color, 0x80ffffffu);
    EXPECT_EQ(painter.modes[0], CompositionMode::Addition);
    // The source covers the whole texture.
    EXPECT_EQ(bounds(painter.calls[0].texCoords.data(), 6), (Bounds{0, 0, 12, 7}));
    EXPECT_EQ(bounds(painter.calls[0].vertexData.data(), 6), (Bounds{0, 0, 4, 4}));
    EXPECT_EQ(painter.calls[1].textureId, 0u);
    EXPECT_EQ(painter.modes[1], CompositionMode::Normal);
}

TEST_F(ParticleDrawTest, AnimatedTexturesDrawTheirCurrentFrame)
{
    // Two frames of equal size, each with a delay of 100. The clock is not moved, so the current
    // frame stays the same between recording and comparing.
    const std::vector<std::shared_ptr<Image>> images{std::make_shared<Image>(Size(6, 5)),
                                                     std::make_shared<Image>(Size(6, 5))};
    auto animated = std::make_shared<AnimatedTexture>(Size(6, 5), images, std::vector<uint16_t>{100, 100}, 0);
    const ParticleTypePtr type = drawMakeType("  composition-mode: multiply\n");
    type->setTexture(animated);
    ASSERT_EQ(type->getAnimatedTexture(), animated);
    auto system = std::make_shared<ParticleSystem>();
    system->addParticle(placed(type, Point(10, 10)));

    // Only recorded: the frames hold images that a replay would upload to GL.
    DrawPoolManager::setCurrentType(DrawPoolType::LIGHT);
    DrawPool& pool = *g_drawPool.getCurrentPool();
    // Starts from the default state, since render() records on top of whatever the pool currently
    // holds.
    pool.resetState();
    system->render();
    const std::vector<DrawObject>& objects = pool.getObjects(0);
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects[0].state.texture, animated->getCurrentFrame());
    // The recorded texture must be the frame itself and not the animated texture that wraps it.
    EXPECT_NE(objects[0].state.texture, TexturePtr(animated));
    EXPECT_EQ(objects[0].state.compositionMode, int(CompositionMode::Multiply));
    ASSERT_EQ(objects[0].coords->getVertexCount(), 6);
    EXPECT_EQ(bounds(objects[0].coords->getTextureCoordArray(), 6), (Bounds{0, 0, 6, 5}));
    EXPECT_EQ(pool.getCurrentState().compositionMode, 0); // restored after the draw
    pool.resetState();
    // Leaves no pool selected for this thread's later draws, undoing setCurrentType above.
    DrawPoolManager::resetCurrentType();
}

TEST_F(ParticleDrawTest, SystemsThatSteppedAskTheInterfaceToRepaint)
{
    DrawPool& ui = *g_drawPool.get(DrawPoolType::FOREGROUND_UI);
    // Commits an empty frame and takes it, so no earlier repaint request is left to be mistaken
    // for one made by the system.
    g_drawPool.preDraw(DrawPoolType::FOREGROUND_UI, [] {});
    ui.takeFrame();
    ASSERT_FALSE(ui.canRepaint()); // just committed, no request

    auto system = std::make_shared<ParticleSystem>();
    system->addParticle(placed(drawMakeType(""), Point(0, 0)));
    clock.advanceMillis(10);
    g_clock.update();
    system->update(); // shorter than a step: no step, no request
    EXPECT_FALSE(ui.canRepaint());
    // Brings the time since the start to 20 ms. Neither 10 ms alone is a full step, so the request
    // also shows that the time of the first update was carried over.
    clock.advanceMillis(10);
    g_clock.update();
    system->update();
    EXPECT_TRUE(ui.canRepaint());
}

} // namespace
