// The map shader on a manual clock: what the composite of the map pool's
// frame buffer is drawn with frame by frame through a fade, the uniforms
// against tools/mapuniforms.py, and the anti-aliasing modes.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <atomic>
#include <thread>

#include "../graphics/poolrecorders.h"
#include "base/core/clock.h"
#include "base/core/dispatcher.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/shadermanager.h"
#include "mapviewkit.h"
#include "support/command.h"
#include "support/files.h"
#include "support/paths.h"

using namespace mapviewkit;

namespace {

// The painter's shader program and opacity as they are set.
class ShaderPainter : public RecordingPainter
{
public:
    // Keeps the value for the tests and still forwards it, so the recording base class sees it
    // too. The parameter hides the member, hence this->.
    void setOpacity(float opacity) override
    {
        this->opacity = opacity;
        RecordingPainter::setOpacity(opacity);
    }
    // Only the pointer is kept, and nothing is forwarded to the base class. Tests compare programs
    // by address.
    void setShaderProgram(PainterShaderProgram* program) override { this->program = program; }

    float opacity = 1.0f;
    PainterShaderProgram* program = nullptr;
};

// The painter's state copied at the moment of a draw. It has to be captured then, because after
// the composite the painter is back at opacity 1 without a program.
struct Shot
{
    float opacity;
    PainterShaderProgram* program;
};

// The map pool's frame buffer: what the painter holds when it is drawn.
class ProbeFrameBuffer : public RecordingFrameBuffer
{
public:
    ProbeFrameBuffer(std::vector<std::string>& log, ShaderPainter& painter, std::vector<Shot>& shots)
        : RecordingFrameBuffer(log, 0), m_painter(painter), m_shots(shots)
    {
    }
    // Replaces the base class's draw, so a composite adds one Shot and nothing else happens here.
    // With no draw there is no Shot, which compose() checks.
    void draw() override { m_shots.push_back({m_painter.opacity, m_painter.program}); }

private:
    // Both references point into the fixture that made the buffer; the buffer owns neither.
    ShaderPainter& m_painter;
    std::vector<Shot>& m_shots;
};

} // namespace

// Drives a view through the map pool on a manual clock. The uploader notes the uniforms and the
// program they go to, the probe frame buffer notes what the painter holds at the draw, and the
// tests compare both with the fade expected at that time.
class MapShaderTest : public ViewWorld
{
protected:
    void SetUp() override
    {
        ViewWorld::SetUp();
        g_clock.setSource(&clock);
        // The pools again, with a map frame buffer that sees the painter.
        g_drawPool.terminate();
        // Set between terminate() and init(), so that the pools built by init() get the probe as
        // their frame buffer.
        DrawPool::setFrameBufferFactory([this] { return std::make_shared<ProbeFrameBuffer>(log, shaderPainter, shots); });
        g_drawPool.setPainterTarget(&shaderPainter);
        g_drawPool.init(0);
        // The two programs are alike in content; tests tell them apart only by pointer.
        a = std::make_shared<PainterShaderProgram>();
        b = std::make_shared<PainterShaderProgram>();
        g_shaders.registerShader("fade-a", a);
        g_shaders.registerShader("fade-b", b);
        view = makeView();
        uploads.clear();
        // Stands in for the real upload: the uniforms are copied into the list with the program's
        // address, so a test can look at them after the frame.
        view->getMapShader()->setUploader([this](PainterShaderProgram& program, const MapShaderUniforms& u) {
            uploads.push_back({&program, u});
        });
    }
    void TearDown() override
    {
        // The view goes first, while the shader manager and the manual clock it works with are
        // still there.
        view.reset();
        g_shaders.terminate();
        // The clock source is a member of this fixture, so the global clock must let go of its
        // address before the fixture is destroyed.
        g_clock.setSource(nullptr);
        ViewWorld::TearDown();
    }
    // Times are offsets from a fixed base of 1,000,000 ms, so rows in the tests can be read as
    // milliseconds since at(0). The update makes the global clock take over the new time; frames
    // composed between two calls share one time.
    void at(int64_t ms)
    {
        clock.setMillis(1'000'000 + ms);
        g_clock.update();
    }
    // One frame recorded and composited.
    Shot compose()
    {
        // Recording the frame comes first, and registerEvents() runs inside it, so that the view's
        // callbacks belong to the frame composited below.
        g_drawPool.preDraw(DrawPoolType::MAP, [this] { view->registerEvents(); }, {}, Rect(0, 0, 544, 416),
                           Rect(0, 0, 544, 416));
        // Drops earlier draws, so the count of one below speaks of this composite alone.
        shots.clear();
        g_drawPool.drawPool(DrawPoolType::MAP);
        // These are EXPECTs because a gtest ASSERT returns without a value and so cannot be used
        // in a function that returns a Shot.
        EXPECT_EQ(shots.size(), 1u);
        EXPECT_EQ(shaderPainter.program, nullptr) << "cleared after the composite";
        EXPECT_EQ(shaderPainter.opacity, 1.0f) << "back to 1 after the composite";
        // Without a draw, calling back() on the empty list would be undefined. The opacity of -1
        // lies outside the range 0 to 1, so a caller's comparison fails as well.
        return shots.empty() ? Shot{-1, nullptr} : shots.back();
    }

    ManualClock clock{1'000'000'000'000};
    ShaderPainter shaderPainter;
    std::vector<Shot> shots;
    std::vector<std::string> log;
    std::shared_ptr<PainterShaderProgram> a, b;
    std::shared_ptr<TestView> view;
    struct Upload
    {
        PainterShaderProgram* program;
        MapShaderUniforms uniforms;
    };
    std::vector<Upload> uploads;
};

// The second argument of setShader() is the fade-in and the third the fade-out, both in seconds. A
// request for the program already set is dropped together with its fade times. Had the second call
// been taken, its fade-in of 0 would give opacity 1 at 500 ms; the kept fade-in of 1 s gives 500 /
// 1000 = 0.5.
TEST_F(MapShaderTest, TheSameProgramChangesNothing)
{
    at(0);
    view->setShader("no such shader", 3, 3);
    EXPECT_EQ(view->getMapShader()->getFadeInTime(), 0) << "none while none is set";
    view->setShader("fade-a", 1, 0);
    EXPECT_EQ(view->getShader(), a);
    at(500);
    view->setShader("fade-a", 0, 0);
    EXPECT_EQ(view->getMapShader()->getFadeInTime(), 1) << "the same program again";
    EXPECT_FLOAT_EQ(compose().opacity, 0.5f) << "the fade-in goes on from where it was";
}

// The fade-out of 0.5 s gives 1 - t / 500, so 0.2 at 400 ms. The frame at 500 ms still draws the
// old program, at opacity 0; the next one, at 600 ms, makes the switch. The fade-in of 1 s counts
// from that switching frame and not from the end of the fade-out: 700 ms gives 100 / 1000 = 0.1,
// and 1600 ms gives 1.
TEST_F(MapShaderTest, FadeOutThenFadeIn)
{
    at(0);
    view->setShader("fade-a", 0, 0);
    EXPECT_EQ(view->getShader(), a);
    EXPECT_FALSE(view->isSwitchingShader());
    view->setShader("fade-b", 1.0f, 0.5f);
    EXPECT_TRUE(view->isSwitchingShader());
    EXPECT_EQ(view->getNextShader(), b);
    struct Row
    {
        int64_t ms;
        float opacity;
        bool second;
    };
    const Row rows[] = {{0, 1.0f, false},   {100, 0.8f, false}, {250, 0.5f, false}, {400, 0.2f, false},
                        {500, 0.0f, false}, {600, 0.0f, true},  {700, 0.1f, true},  {1100, 0.5f, true},
                        {1600, 1.0f, true}, {2000, 1.0f, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.ms);
        at(row.ms);
        const Shot shot = compose();
        EXPECT_NEAR(shot.opacity, row.opacity, 1e-6);
        EXPECT_EQ(shot.program, row.second ? b.get() : a.get());
        // Has to be an ASSERT, since the next line calls back() on the list.
        ASSERT_FALSE(uploads.empty());
        EXPECT_EQ(uploads.back().program, shot.program) << "the drawn program gets the uniforms";
    }
    // Once the switch is made nothing is pending, so the next shader is null again.
    EXPECT_FALSE(view->isSwitchingShader());
    EXPECT_EQ(view->getNextShader(), nullptr);
}

// A frame that comes late must not take the opacity below zero. At 700 ms the fade-out of 500 ms
// would give 1 - 1.4 = -0.4, which is held at 0. That frame still ends the fade-out; the switch
// falls on the following one, at 800 ms, and with a fade-in of 0 it is at full opacity at once.
TEST_F(MapShaderTest, TheLastFadeOutFrameIsClamped)
{
    at(0);
    view->setShader("fade-a", 0, 0);
    view->setShader("fade-b", 0, 0.5f);
    const std::pair<int64_t, float> rows[] = {{300, 0.4f}, {700, 0.0f}, {800, 1.0f}};
    for (const auto& [ms, opacity] : rows) {
        at(ms);
        EXPECT_NEAR(compose().opacity, opacity, 1e-6) << ms;
    }
    EXPECT_EQ(view->getShader(), b);
}

TEST_F(MapShaderTest, WithoutFadesTheNextFrameHasTheShader)
{
    at(0);
    const Shot plain = compose();
    EXPECT_EQ(plain.program, nullptr);
    EXPECT_EQ(plain.opacity, 1.0f);
    // With no shader set, no uniforms are computed for upload either.
    EXPECT_TRUE(uploads.empty());
    view->setShader("fade-b", 0, 0);
    EXPECT_EQ(compose().program, b.get());
    view->setShader("", 0, 0);
    EXPECT_EQ(compose().program, nullptr);
}

// The pool keeps the callbacks of the last recorded frame, and they can outlive the view. Run
// after the view is gone, they must leave the painter with no program and at opacity 1.
TEST_F(MapShaderTest, AGoneViewCompositesPlainly)
{
    at(0);
    view->setShader("fade-a", 0, 0);
    compose(); // the callbacks are installed
    view.reset();
    shots.clear();
    // The composite is done by hand and without a new preDraw(), so the callbacks run here are the
    // ones compose() left in the pool.
    g_drawPool.get(DrawPoolType::MAP)->runBeforeComposite();
    g_drawPool.get(DrawPoolType::MAP)->getPoolFrameBuffer()->draw();
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(shots[0].program, nullptr);
    EXPECT_EQ(shots[0].opacity, 1.0f);
}

// Each case is computed twice, here and by the Python script, and the results are compared as
// text. The cases vary the camera's distance from the shader's camera in both directions, the
// floor, the source rectangle, and the tile size with its zoom. The rectangle is the draw
// dimension times the tile size, such as 18 x 32 = 576 by 14 x 32 = 448.
TEST_F(MapShaderTest, UniformsEqualTheFormulas)
{
    struct Case
    {
        Position camera, shaderCamera;
        Rect src;
        Rect rect;
        Size draw;
        Point centre;
        uint16_t tile;
        float zoom;
    };
    const Case cases[] = {
        {{100, 100, 7}, {100, 100, 7}, Rect(0, 0, 544, 416), Rect(0, 0, 576, 448), {18, 14}, {8, 6}, 32, 1.0f},
        {{103, 98, 7}, {100, 100, 7}, Rect(16, 24, 480, 352), Rect(0, 0, 576, 448), {18, 14}, {8, 6}, 32, 1.0f},
        {{100, 100, 6}, {100, 100, 7}, Rect(5, 7, 301, 203), Rect(0, 0, 576, 448), {18, 14}, {8, 6}, 32, 1.0f},
        {{32000, 31000, 9}, {31990, 31020, 7}, Rect(64, 32, 1024, 832), Rect(0, 0, 1152, 896), {18, 14}, {8, 6},
         64, 2.0f},
        {{5, 3, 0}, {60, 70, 15}, Rect(0, 0, 33, 17), Rect(0, 0, 3264, 2016), {204, 126}, {101, 62}, 16, 0.5f},
    };
    dvtest::TempDir dir("mapuniforms");
    std::string input;
    std::vector<std::string> mine;
    for (const Case& c : cases) {
        MapShaderFrame frame;
        frame.camera = c.camera;
        frame.src = c.src;
        frame.rectDimension = c.rect;
        frame.drawDimension = c.draw;
        frame.virtualCenterOffset = c.centre;
        frame.tileSize = c.tile;
        frame.zoom = c.zoom;
        const MapShaderUniforms u = computeMapShaderUniforms(frame, c.shaderCamera);
        // Nine significant digits are enough to tell any two floats apart, so equal text means
        // equal float values and no tolerance is hidden in the comparison.
        mine.push_back(fmt::format("{:.9g} {:.9g} {:.9g} {:.9g} {:.9g} {:.9g} {:.9g}", u.zoom, u.walkOffset.x,
                                   u.walkOffset.y, u.centerCoord.x, u.centerCoord.y, u.globalCoord.x,
                                   u.globalCoord.y));
        // One line of 18 numbers for a case. The order is the format the script reads, so a change
        // here needs the same change there; the source rectangle goes as four edges, the other
        // rectangle as its size.
        input += fmt::format("{} {} {} {} {} {} {} {} {} {} {} {} {} {} {} {} {} {}\n", c.camera.x, c.camera.y,
                             c.camera.z, c.shaderCamera.x, c.shaderCamera.y, c.shaderCamera.z, c.src.left(),
                             c.src.top(), c.src.right(), c.src.bottom(), c.rect.width(), c.rect.height(),
                             c.draw.width(), c.draw.height(), c.centre.x, c.centre.y, c.tile, c.zoom);
    }
    dvtest::writeFile(dir / "cases.txt", input);
    const dvtest::CommandResult model =
        dvtest::runProgram({"python3", dvtest::sourceDir() + "/tools/mapuniforms.py", (dir / "cases.txt").string()});
    ASSERT_TRUE(model.ok()) << model.err;
    EXPECT_EQ(mine, dvtest::lines(model.out)) << input;
}

// The uniforms must use the camera of the recorded frame and not the one the view has at composite
// time. The recorded camera is 2 squares from the shader's, the later one 10. With tiles of 32, a
// centre of 8 and a width of 576, that is 32 x 10 / 576 = 0.556 against 32 x 18 / 576 = 1.
TEST_F(MapShaderTest, TheFrameCarriesItsCameraToTheUniforms)
{
    at(0);
    view->setCameraPosition(Position(100, 100, 7));
    view->setShader("fade-a", 0, 0);
    EXPECT_EQ(view->getMapShader()->getShaderCameraPosition(), Position(100, 100, 7));
    // Recorded two squares east; the camera moves on before the composite.
    view->setCameraPosition(Position(102, 100, 7));
    view->updateRect(Rect(0, 0, 544, 416));
    g_drawPool.preDraw(DrawPoolType::MAP, [this] { view->registerEvents(); }, {}, Rect(0, 0, 544, 416),
                       Rect(0, 0, 544, 416));
    view->setCameraPosition(Position(110, 100, 7));
    view->updateRect(Rect(0, 0, 544, 416));
    uploads.clear();
    g_drawPool.drawPool(DrawPoolType::MAP);
    ASSERT_EQ(uploads.size(), 1u);
    const float tile = float(view->getTileSize()), width = float(view->getRectDimension().width());
    EXPECT_FLOAT_EQ(uploads[0].uniforms.walkOffset.x, tile * float(view->getVirtualCenterOffset().x + 2) / width);
}

// Smooth retro draws at double size: 18 x 14 squares of 64 pixels make 1152 x 896. The other two
// modes share the tile size of 32 and differ in the smoothing of the frame buffer.
TEST_F(MapShaderTest, AntiAliasingModes)
{
    const FrameBufferPtr& frameBuffer = g_drawPool.get(DrawPoolType::MAP)->getPoolFrameBuffer();
    view->setAntiAliasingMode(Plx::ANTIALIASING_SMOOTH_RETRO);
    EXPECT_EQ(view->getTileSize(), 64);
    EXPECT_EQ(view->getRectDimension(), Rect(0, 0, 1152, 896));
    EXPECT_EQ(frameBuffer->getSize(), Size(1152, 896));
    EXPECT_TRUE(frameBuffer->isSmooth());
    view->setAntiAliasingMode(Plx::ANTIALIASING_DISABLED);
    EXPECT_EQ(view->getTileSize(), 32);
    EXPECT_EQ(frameBuffer->getSize(), Size(576, 448));
    EXPECT_FALSE(frameBuffer->isSmooth());
    view->setAntiAliasingMode(Plx::ANTIALIASING_ENABLED);
    EXPECT_EQ(view->getTileSize(), 32);
    EXPECT_TRUE(frameBuffer->isSmooth());
}

// The logic thread asks for shaders and reads them while the drawing loop
// applies the changes and runs the composite callbacks.
TEST_F(MapShaderTest, ChangesAndCompositesOnTwoThreads)
{
    at(0);
    std::atomic<bool> done{false};
    std::thread logic([&] {
        for (int i = 0; i < 5000; ++i) {
            // Fades last 0 to 4 ms in and 0 to 6 ms out while the drawing loop's clock advances 1
            // ms a pass, so requests can arrive before, during and after a fade.
            view->setShader(i % 3 == 0 ? "fade-a" : i % 3 == 1 ? "fade-b" : "", 0.001f * float(i % 5),
                            0.001f * float(i % 7));
            // Whatever the drawing loop is doing, a reader may only get one of the two programs or
            // none.
            const auto shader = view->getShader();
            EXPECT_TRUE(!shader || shader == a || shader == b);
            (void)view->isSwitchingShader();
            (void)view->getNextShader();
        }
        done.store(true);
    });
    MapShaderFrame frame;
    // The size must be given, since the walk offset is divided by the width.
    frame.rectDimension = Rect(0, 0, 576, 448);
    frame.tileSize = 32;
    int64_t ms = 0;
    while (!done.load()) {
        // Runs the changes the logic thread has queued, on this thread. Only EXPECTs are used in
        // the loop: an ASSERT would return and destroy a thread not yet joined, which ends the
        // process.
        g_renderDispatcher.poll();
        at(ms++);
        view->getMapShader()->beforeDraw(frame, shaderPainter);
        EXPECT_GE(shaderPainter.opacity, 0.0f);
        EXPECT_LE(shaderPainter.opacity, 1.0f);
        MapShader::afterDraw(shaderPainter);
    }
    logic.join();
    // Changes queued after the loop's last poll are still waiting; they run here, while the view
    // exists.
    g_renderDispatcher.poll();
}
