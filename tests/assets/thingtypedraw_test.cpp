// ThingType::draw into the real draw pools over the recording painter: the
// rectangles each draw adds (seen through the draw trace), the colour, the
// magenta placeholder, lights, the frame-buffer path and the diagnostics of
// the watched appearances.
#include <gtest/gtest.h>

#include <functional>
#include <mutex>

#include "../graphics/poolrecorders.h"
#include "assets/drawprobe.h"
#include "assets/drawtracecontext.h"
#include "assets/thingtypemanager.h"
#include "base/core/dispatcher.h"
#include "base/log/logger.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/drawtrace.h"
#include "graphics/lightview.h"
#include "graphics/paintershaderprogram.h"
#include "graphics/texture.h"
#include "markup/qvml.h"
#include "thingtexturekit.h"

namespace {

// Copy of the parts of a trace record that the tests check. Collected by value, so entries outlive
// the draw that made them, and starting from values such as pool -1 that read as unset.
struct Added
{
    std::string event;
    int pool = -1;
    Rect dest, src;
    uint32_t color = 0;
    int thingId = 0;
};
// Global because the trace hook is stored as a plain function with no fixture to write to. It
// keeps its contents between tests, so it must be cleared before a count of adds means anything.
std::vector<Added> g_added;
// Keeps just the two events that put something into a pool, a textured rectangle or a filled one,
// and drops other trace events. One entry therefore stands for one add, which is what the size
// checks rely on.
void collectAdds(const DrawTraceRecord& r)
{
    const std::string event = r.event;
    if (event == "ADD_RECT" || event == "ADD_FILLED")
        g_added.push_back({event, r.poolType, r.rect, r.srcRect, r.color.rgba(), r.thingId});
}

// No sprite 99 is listed here, so things that name 99 get an empty cell: the appearance has the
// frame, but drawing it adds nothing.
const char* DRAW_SPRITES = R"([{"name": "1.png", "width": 64, "height": 64, "seed": 1},
  {"name": "9.png", "width": 64, "height": 64, "seed": 9, "colors": [[200, 10, 10, 255], [10, 200, 10, 255]]}])";

// 5 x 13 patterns: frames 0 to 64, whose last column (x 4) has empty cells.
std::string manyFrames()
{
    std::string sprites;
    // Frames run row by row, so the index is y * 5 + x: x 3, y 12 is frame 63 and x 4, y 12 is
    // frame 64. The y < 12 test gives the last cell sprite 9, so frame 64 has something to draw
    // while x 4 of the earlier rows stays empty.
    for (int y = 0; y < 13; ++y)
        for (int x = 0; x < 5; ++x)
            sprites += std::string(sprites.empty() ? "" : ", ") + (x == 4 && y < 12 ? "99" : "9");
    // The trailing comma belongs to the surrounding JSON list, as this record is spliced in just
    // before the creature.
    return R"({"groups": [{"px": 5, "py": 13, "sprites": [)" + sprites + "]}]},";
}

// Items 100-108, creature 1.
const std::string DRAW_THINGS = R"([
  {"groups": [{"px": 2, "sprites": [1, 1]}]},
  {"attrs": [["displacement", 8, 4]], "groups": [{"px": 2, "sprites": [1, 1]}]},
  {"groups": [{"width": 2, "height": 2, "sprites": [9, 9, 9, 9]}]},
  {"groups": [{"phases": 2, "sprites": [9, 99]}]},
  {"attrs": [["light", 5, 100]], "groups": [{"sprites": [9]}]},
  {"attrs": [["light", 5, 100]], "groups": [{"sprites": [99]}]},
  {"groups": [{"sprites": [9]}]},
  {"groups": [{"sprites": [1]}]},
)" + manyFrames() + R"(
  {"category": 1, "groups": [{"sprites": [1]}]}
])";

class ThingDraw : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The pools get shared ownership of each buffer while the fixture keeps raw pointers in
        // creation order. Those pointers are good until the pools let go of the buffers, so read
        // them before TearDown. The lambda holds this, so it must not stay installed after the
        // fixture is gone.
        DrawPool::setFrameBufferFactory([this] {
            auto fb = std::make_shared<RecordingFrameBuffer>(log, int(frameBuffers.size()));
            frameBuffers.push_back(fb.get());
            return fb;
        });
        g_drawPool.setPainterTarget(&painter);
        g_drawPool.setAtlasLayerFactory([](bool, int, int) { return std::unique_ptr<FrameBuffer>(); });
        g_drawPool.init(0);
        world.sprites(DRAW_SPRITES);
        // Item ids start at 100, so the highest id, 108, makes nine items, and the records in
        // DRAW_THINGS must match that number and order. The single creature comes last.
        world.things(108, 1, 0, 0, DRAW_THINGS);
        // Two frames of 64 x 64 in a 1 x 2 tile grid: boxes (10, 20) 21 x 21
        // and (5, 6) 16 x 21 within their cells.
        dvtest::sh("convert -size 64x128 xc:none -fill '#c83214' -draw 'rectangle 10,20 30,40'"
                   " -draw 'rectangle 5,70 20,90' " + dvtest::quote(world.resources.path("frames.png")));
        // Both items share the picture and differ only in the displacement of 101, so any gap
        // between their rectangles comes from the displacement.
        for (uint16_t id : {100, 101})
            item(id).unserializeQvml(markup("image: /frames.png\n"));
        item(106).unserializeQvml(markup("opacity: 0.5\n"));
        // The named file is never made, so item 107 and the creature end up without a usable
        // image. This is the state the magenta placeholder test needs.
        item(107).unserializeQvml(markup("image: /missing.png\n"));
        g_things.getThingType(1, ThingCategoryCreature)->unserializeQvml(markup("image: /missing.png\n"));
        // Cleared and hooked last, so that entries left by an earlier test and adds made during
        // the set-up do not reach the test's counts.
        g_added.clear();
        drawtrace::hook.store(collectAdds);
    }
    void TearDown() override
    {
        // Unhooks first so the shutdown is not recorded, and clears the factories only after
        // terminate. The pools, the trace context and the hook are global and would otherwise
        // carry this test's painter and state into the next one.
        drawtrace::hook.store(nullptr);
        DrawPoolManager::resetCurrentType();
        drawTraceContext() = DrawTraceContext();
        g_drawPool.terminate();
        g_drawPool.setPainterTarget(nullptr);
        g_drawPool.setAtlasLayerFactory({});
        DrawPool::setFrameBufferFactory({});
    }

    static ThingType& item(uint16_t id) { return *g_things.getThingType(id, ThingCategoryItem); }
    // Parses the text as a document of its own, without a file on disk; the second argument only
    // supplies a name for it.
    static QVMLNodePtr markup(const std::string& text)
    {
        std::istringstream in(text);
        return QVMLDocument::parse(in, "things.qvml");
    }
    static DrawPool& select(DrawPoolType type, float scale = 1.0f) { return selectPool(type, scale); }

    thingkit::World world;
    RecordingPainter painter;
    std::vector<std::string> log;
    std::vector<RecordingFrameBuffer*> frameBuffers;
};

// An empty rectangle as a marker in the case tables. No expected drawing has a negative size, so
// it cannot be mistaken for a real result.
const Rect NONE(0, 0, -1, -1);

TEST_F(ThingDraw, ScreenRectangles)
{
    struct Case
    {
        uint16_t id;
        int layer, x, phase;
        float scale;
        Rect dest, src; // NONE: nothing added
    };
    // Every case draws at (100, 200). The offset of the box in its cell, less the displacement, is
    // scaled and added: item 101 at scale 2 gives 100 + (10 - 8) * 2 = 104 and 200 + (20 - 4) * 2
    // = 232. Sizes are cut to whole pixels, so 21 at scale 0.5 becomes 10. For item 102 the extra
    // tile moves the corner back by 64, from 100 to 36.
    const Case cases[] = {
        {100, 0, 0, 0, 1.0f, Rect(110, 220, 21, 21), Rect(10, 20, 21, 21)},
        {100, 0, 1, 0, 1.0f, Rect(105, 206, 16, 21), Rect(5, 70, 16, 21)},
        {100, 0, 0, 0, 2.0f, Rect(120, 240, 42, 42), Rect(10, 20, 21, 21)},
        {100, 0, 0, 0, 0.5f, Rect(105, 210, 10, 10), Rect(10, 20, 21, 21)},
        // Displacement (8, 4) moves it up and left, scaled with it.
        {101, 0, 0, 0, 1.0f, Rect(102, 216, 21, 21), Rect(10, 20, 21, 21)},
        {101, 0, 0, 0, 2.0f, Rect(104, 232, 42, 42), Rect(10, 20, 21, 21)},
        // 2 x 2 tiles: dest is the bottom-right tile.
        {102, 0, 0, 0, 1.0f, Rect(36, 136, 128, 128), Rect(0, 0, 128, 128)},
        {102, 0, 0, 0, 0.5f, Rect(68, 168, 64, 64), Rect(0, 0, 128, 128)},
        // The phase wraps: 2 is phase 0, 3 is phase 1 with an empty cell.
        {103, 0, 0, 2, 1.0f, Rect(100, 200, 64, 64), Rect(0, 0, 64, 64)},
        {103, 0, 0, 3, 1.0f, NONE, NONE},
        // Frames past the patterns or layers.
        {100, 0, 2, 0, 1.0f, NONE, NONE},
        {100, 1, 0, 0, 1.0f, NONE, NONE},
    };
    for (const Case& c : cases) {
        g_added.clear();
        select(DrawPoolType::FOREGROUND_UI, c.scale);
        item(c.id).draw(Point(100, 200), c.layer, c.x, 0, 0, c.phase, Color::white);
        const std::string label = std::to_string(c.id) + " x" + std::to_string(c.x) + " phase " +
                                  std::to_string(c.phase) + " scale " + std::to_string(c.scale);
        // Handled before the size assertion, which would end the whole test and leave the later
        // cases unrun.
        if (c.dest == NONE) {
            EXPECT_TRUE(g_added.empty()) << label;
            continue;
        }
        ASSERT_EQ(g_added.size(), 1u) << label;
        EXPECT_EQ(g_added[0].event, "ADD_RECT") << label;
        EXPECT_EQ(g_added[0].dest, c.dest) << label;
        EXPECT_EQ(g_added[0].src, c.src) << label;
        EXPECT_EQ(g_added[0].thingId, c.id) << label; // the appearance id while it adds
        // The id is set only around the add. Were it left behind, later adds that belong to no
        // thing would be traced under this one.
        EXPECT_EQ(drawtrace::currentThingId, 0) << label;
    }
    // Unlike draw, getTexture does not wrap the phase: item 103 has phases 0 and 1, so 2 yields a
    // record without a texture and notes the reason. This is why the other tests reduce the phase
    // themselves before calling it.
    EXPECT_FALSE(item(103).getTexture(2)->source);
    EXPECT_STREQ(drawTraceContext().textureReason, "PHASE_OOB");
}

// With tracing off the draw adds to the pool directly; what the pool
// replays must equal a plain add of the rectangles the table above gives.
TEST_F(ThingDraw, UntracedDrawsReplayAsPlainAdds)
{
    // SetUp installs the hook for every test of the fixture, so a test of the untraced way has to
    // remove it first.
    drawtrace::hook.store(nullptr);
    struct Case
    {
        uint16_t id;
        int x, phase;
        float scale;
        Rect dest, src; // NONE: nothing added
        Color color;    // what reaches the painter
    };
    const Color red(1.0f, 0.0f, 0.0f, 1.0f);
    const Case cases[] = {
        {100, 0, 0, 1.0f, Rect(110, 220, 21, 21), Rect(10, 20, 21, 21), red},
        {100, 1, 0, 1.0f, Rect(105, 206, 16, 21), Rect(5, 70, 16, 21), red},
        {101, 0, 0, 2.0f, Rect(104, 232, 42, 42), Rect(10, 20, 21, 21), red},
        {102, 0, 0, 0.5f, Rect(68, 168, 64, 64), Rect(0, 0, 128, 128), red},
        {103, 0, 2, 1.0f, Rect(100, 200, 64, 64), Rect(0, 0, 64, 64), red},
        {106, 0, 0, 1.0f, Rect(100, 200, 64, 64), Rect(0, 0, 64, 64), Color(1.0f, 0.0f, 0.0f, 0.5f)},
        {103, 0, 3, 1.0f, NONE, NONE, red},
        {100, 2, 0, 1.0f, NONE, NONE, red},
    };
    // Runs the whole cycle for one recording: select, record, release, then replay into the
    // cleared painter. Both sides of a comparison go through the same steps, so a difference can
    // only come from what was recorded. The calls are returned as a copy, because the next replay
    // clears the painter's list.
    const auto replay = [&](float scale, const std::function<void()>& record) {
        DrawPool& pool = select(DrawPoolType::FOREGROUND_MAP, scale);
        record();
        pool.release();
        DrawPoolManager::resetCurrentType();
        painter.calls.clear();
        g_drawPool.drawPool(DrawPoolType::FOREGROUND_MAP);
        return painter.calls;
    };
    for (const Case& c : cases) {
        const std::string label = std::to_string(c.id) + " x" + std::to_string(c.x) + " phase " +
                                  std::to_string(c.phase) + " scale " + std::to_string(c.scale);
        // Only item 103 is drawn with a phase other than 0 and it has two phases, so the remainder
        // by 2 fits the whole table: phase 3 becomes 1.
        const TexturePtr texture = item(c.id).getTexture(c.phase % 2)->source;
        // Has to happen before the replay, since there is no GL here to upload the image with. A
        // phase of empty cells may have no texture at all, hence the test.
        if (texture)
            thingkit::dropPendingImage(*texture);
        const auto drawn = replay(c.scale, [&] { item(c.id).draw(Point(100, 200), 0, c.x, 0, 0, c.phase, red); });
        if (c.dest == NONE) {
            EXPECT_TRUE(drawn.empty()) << label;
            continue;
        }
        ASSERT_TRUE(texture) << label;
        // The plain add takes the expected colour from the table while the draw was given red, so
        // for item 106 the half alpha must come from its opacity alone.
        const auto added = replay(c.scale, [&] { g_drawPool.addTexturedRect(c.dest, texture, c.src, c.color); });
        ASSERT_EQ(drawn.size(), 1u) << label;
        ASSERT_EQ(added.size(), 1u) << label;
        // Two empty vertex lists would also compare equal; this makes sure there was geometry to
        // compare.
        EXPECT_GT(drawn[0].vertices, 0) << label;
        EXPECT_EQ(drawn[0].vertexData, added[0].vertexData) << label;
        EXPECT_EQ(drawn[0].texCoords, added[0].texCoords) << label;
        EXPECT_EQ(drawn[0].color, c.color.rgba()) << label;
        EXPECT_EQ(drawn[0].textureId, added[0].textureId) << label;
    }
    // Shows that the hook stayed off throughout, so the results above really are those of untraced
    // draws.
    EXPECT_TRUE(g_added.empty());
}

TEST_F(ThingDraw, OpacityReplacesTheAlphaUpToThePainter)
{
    select(DrawPoolType::FOREGROUND_MAP);
    item(106).draw(Point(0, 0), 0, 0, 0, 0, 0, Color(1.0f, 0.0f, 0.0f, 1.0f));
    // Item 104 has no opacity and serves as the control: it is drawn after 106 and must keep alpha
    // 1, so the half alpha does not leak into the next draw.
    item(104).draw(Point(0, 100), 0, 0, 0, 0, 0, Color(1.0f, 0.0f, 0.0f, 1.0f));
    ASSERT_EQ(g_added.size(), 2u);
    EXPECT_EQ(g_added[0].color, Color(1.0f, 0.0f, 0.0f, 0.5f).rgba());
    EXPECT_EQ(g_added[1].color, Color(1.0f, 0.0f, 0.0f, 1.0f).rgba());
    // Replayed: the painter gets the colour (no GL: the images stay unloaded).
    thingkit::dropPendingImage(*item(106).getTexture(0)->source);
    thingkit::dropPendingImage(*item(104).getTexture(0)->source);
    g_drawPool.get(DrawPoolType::FOREGROUND_MAP)->release();
    DrawPoolManager::resetCurrentType();
    painter.calls.clear();
    g_drawPool.drawPool(DrawPoolType::FOREGROUND_MAP);
    ASSERT_EQ(painter.calls.size(), 2u);
    EXPECT_EQ(painter.calls[0].color, Color(1.0f, 0.0f, 0.0f, 0.5f).rgba());
    EXPECT_EQ(painter.calls[1].color, Color(1.0f, 0.0f, 0.0f, 1.0f).rgba());
}

TEST_F(ThingDraw, MagentaOnlyForItemsOfTheMapPool)
{
    const uint32_t magenta = Color(255, 0, 255, 255).rgba();
    select(DrawPoolType::MAP, 0.5f);
    // At scale 0.5 one tile of 64 pixels gives the expected 32 x 32 square. The placeholder also
    // counts as submitted in the trace context, although no texture was used.
    item(107).draw(Point(10, 20), 0, 0, 0, 0, 0);
    ASSERT_EQ(g_added.size(), 1u);
    EXPECT_EQ(g_added[0].event, "ADD_FILLED");
    EXPECT_EQ(g_added[0].dest, Rect(10, 20, 32, 32));
    EXPECT_EQ(g_added[0].color, magenta);
    EXPECT_TRUE(drawTraceContext().anyTextureSubmitted);
    g_added.clear();
    // The map pool is still selected here, so what rules out the placeholder is the category. The
    // next two lines do the reverse: an item again, but in another pool.
    g_things.getThingType(1, ThingCategoryCreature)->draw(Point(10, 20), 0, 0, 0, 0, 0);
    select(DrawPoolType::FOREGROUND_UI);
    item(107).draw(Point(10, 20), 0, 0, 0, 0, 0);
    EXPECT_TRUE(g_added.empty());
    // No pool selected: nothing, and no crash.
    DrawPoolManager::resetCurrentType();
    item(107).draw(Point(10, 20), 0, 0, 0, 0, 0);
    item(100).draw(Point(10, 20), 0, 0, 0, 0, 0);
    EXPECT_TRUE(g_added.empty());
}

TEST_F(ThingDraw, LightsAtTheCentreOfWhatIsDrawn)
{
    LightView lights(Size(-1, -1), nullptr); // no pool: no frame hash drops repeats
    lights.setGlobalLight(Light{0, 215});
    select(DrawPoolType::FOREGROUND_UI);
    item(104).draw(Point(100, 200), 0, 0, 0, 0, 0, Color::white, true, &lights);
    // With drawThings false the rectangle is left out but the light must still be added.
    item(104).draw(Point(300, 200), 0, 0, 0, 0, 0, Color::white, false, &lights); // light only
    // An empty cell gives neither a rectangle nor a light, even though item 105 has the same light
    // attribute as 104. So the four draws leave two rectangles, from the first and last, and two
    // lights, from the first two.
    item(105).draw(Point(500, 200), 0, 0, 0, 0, 0, Color::white, true, &lights);  // empty cell
    item(102).draw(Point(700, 200), 0, 0, 0, 0, 0, Color::white, true, &lights);  // no light
    ASSERT_EQ(g_added.size(), 2u);
    EXPECT_EQ(g_added[0].dest, Rect(100, 200, 64, 64));
    EXPECT_EQ(g_added[1].dest, Rect(36 + 600, 136, 128, 128));
    ASSERT_EQ(lights.getSources().size(), 2u);
    // The middle of pixels 100 to 163, rounded down: 100 + 63 / 2 = 131, and likewise 200 + 31 =
    // 231.
    EXPECT_EQ(lights.getSources()[0].pos, Point(131, 231));
    EXPECT_EQ(lights.getSources()[1].pos, Point(331, 231));
    EXPECT_EQ(lights.getSources()[0].intensity, 5);
    EXPECT_EQ(lights.getSources()[0].color, 100);
    EXPECT_EQ(lights.getSources()[0].brightness, 1.0f);
}

TEST_F(ThingDraw, FrameBufferShaderGetsACentredSquare)
{
    auto program = std::make_shared<PainterShaderProgram>();
    program->setUseFramebuffer(true);
    DrawPool& pool = select(DrawPoolType::FOREGROUND_MAP);
    pool.setShaderProgram(program);
    item(100).draw(Point(100, 200), 0, 0, 0, 0, 0);
    // A 2-tile square (128 px) around the 21 x 21 frame, 53 px of margin.
    ASSERT_EQ(g_added.size(), 1u);
    // The position is relative to the frame buffer, not the screen: (128 - 21) / 2 = 53 on each
    // axis.
    EXPECT_EQ(g_added[0].dest, Rect(53, 53, 21, 21));
    // The draw must take the shader off the state again, or whatever is added next would be drawn
    // with it too.
    EXPECT_EQ(pool.getCurrentState().shaderProgram, nullptr);
    thingkit::dropPendingImage(*item(100).getTexture(0)->source);
    pool.release();
    DrawPoolManager::resetCurrentType();
    // Buffers may exist already, so the new one is found by the count taken before the replay,
    // which is also its index.
    const size_t before = frameBuffers.size();
    g_drawPool.drawPool(DrawPoolType::FOREGROUND_MAP);
    ASSERT_EQ(frameBuffers.size(), before + 1);
    // The square on screen is the frame's usual place less the margin: 110 - 53 = 57 and 220 - 53
    // = 167. The frame thus lands at (110, 220), where it would be without the shader.
    EXPECT_EQ(frameBuffers[before]->prepared, Rect(57, 167, 128, 128));
    EXPECT_EQ(frameBuffers[before]->getSize(), Size(128, 128));
}

// Without tracing the common draws take their own way to the pool; with it
// they take the full one. Both must leave the same pool contents and lights.
TEST_F(ThingDraw, UntracedDrawsMatchTracedOnes)
{
    struct Case
    {
        uint16_t id;
        int x, phase;
        float scale;
        bool lit, drawThings;
        int y = 0;
    };
    // The checks after the loop pick rows by index (0, 6, 7, 14, 15 and 18), so add new rows at
    // the end. Scale 0.01 shrinks the 21-pixel frame to less than one pixel, an edge both ways
    // must treat alike.
    const Case cases[] = {
        {100, 0, 0, 1.0f, false, true}, {100, 1, 0, 2.0f, false, true}, {101, 0, 0, 0.5f, false, true},
        {102, 0, 0, 1.0f, true, true},  {102, 0, 0, 0.5f, false, true}, {103, 0, 2, 1.0f, false, true},
        {103, 0, 3, 1.0f, false, true}, {104, 0, 0, 1.0f, true, true},  {104, 0, 0, 2.0f, true, true},
        {104, 0, 0, 1.0f, true, false}, {105, 0, 0, 1.0f, true, true},  {106, 0, 0, 1.0f, true, true},
        {100, 2, 0, 1.0f, false, true}, {100, 0, 0, 0.01f, false, true},
        // Frames 63 and 64 on either side of the common draw's first 64, a
        // drawn and an empty cell among the first ones, past the last frame.
        {108, 3, 0, 1.0f, false, true, 12}, {108, 4, 0, 1.0f, false, true, 12}, {108, 4, 0, 2.0f, true, true, 12},
        {108, 3, 0, 0.5f, true, true, 12},  {108, 4, 0, 1.0f, true, true, 11},  {108, 1, 0, 1.0f, false, true, 7},
        {108, 0, 0, 1.0f, false, true, 13},
    };
    struct Frame
    {
        std::vector<PainterCall> calls;
        std::vector<LightSource> lights;
    };
    const Color red(1.0f, 0.0f, 0.0f, 1.0f);
    // Records and replays one case with the hook on or off and everything else the same. It uses a
    // fresh LightView each time, so the lights of one run cannot show up in the other. The second
    // position has a negative x, which covers drawing partly off the left edge.
    const auto frame = [&](const Case& c, bool traced) {
        drawtrace::hook.store(traced ? collectAdds : nullptr);
        LightView lights(Size(-1, -1), nullptr);
        lights.setGlobalLight(Light{0, 215});
        DrawPool& pool = select(DrawPoolType::FOREGROUND_MAP, c.scale);
        for (const Point at : {Point(100, 200), Point(-40, 7)})
            item(c.id).draw(at, 0, c.x, c.y, 0, c.phase, red, c.drawThings, c.lit ? &lights : nullptr);
        pool.release();
        DrawPoolManager::resetCurrentType();
        painter.calls.clear();
        g_drawPool.drawPool(DrawPoolType::FOREGROUND_MAP);
        return Frame{painter.calls, lights.getSources()};
    };
    for (const Case& c : cases) {
        const std::string label = std::to_string(c.id) + " x" + std::to_string(c.x) + " y" + std::to_string(c.y) +
                                  " phase " + std::to_string(c.phase) + " scale " + std::to_string(c.scale) +
                                  (c.lit ? " lit" : "") + (c.drawThings ? "" : " light only");
        // Getting the texture here builds the phase before either run, so the traced run, which
        // goes first, does not leave the untraced one a different starting point.
        if (const TexturePtr texture = item(c.id).getTexture(c.phase % 2)->source)
            thingkit::dropPendingImage(*texture);
        const Frame full = frame(c, true);
        const Frame common = frame(c, false);
        // An assertion rather than an expectation, because the loop below indexes both lists by
        // the length of one.
        ASSERT_EQ(common.calls.size(), full.calls.size()) << label;
        for (size_t i = 0; i < full.calls.size(); ++i) {
            EXPECT_EQ(common.calls[i].vertexData, full.calls[i].vertexData) << label;
            EXPECT_EQ(common.calls[i].texCoords, full.calls[i].texCoords) << label;
            EXPECT_EQ(common.calls[i].color, full.calls[i].color) << label;
            EXPECT_EQ(common.calls[i].textureId, full.calls[i].textureId) << label;
        }
        ASSERT_EQ(common.lights.size(), full.lights.size()) << label;
        for (size_t i = 0; i < full.lights.size(); ++i) {
            EXPECT_EQ(common.lights[i].pos, full.lights[i].pos) << label;
            EXPECT_EQ(common.lights[i].intensity, full.lights[i].intensity) << label;
            EXPECT_EQ(common.lights[i].brightness, full.lights[i].brightness) << label;
        }
    }
    // The table reaches both kinds of outcome.
    EXPECT_FALSE(frame(cases[0], false).calls.empty());
    // Without these checks the comparison would also pass if both ways drew nothing at all. Row 7
    // is the lit item 104, row 6 the empty phase of item 103.
    EXPECT_FALSE(frame(cases[7], false).lights.empty());
    EXPECT_TRUE(frame(cases[6], false).calls.empty());
    // Both sides of frame 64 draw, and the empty cell does not.
    EXPECT_FALSE(frame(cases[14], false).calls.empty());
    EXPECT_FALSE(frame(cases[15], false).calls.empty());
    EXPECT_TRUE(frame(cases[18], false).calls.empty());
}

// A common draw opens and closes a section of its own; inside a section the
// thread already holds, it must leave that one open.
TEST_F(ThingDraw, UntracedDrawsKeepTheSectionsOfTheirThread)
{
    drawtrace::hook.store(nullptr);
    select(DrawPoolType::FOREGROUND_MAP);
    ThingType& type = item(100);
    // Makes a fresh record and returns only a weak pointer to it. The shared pointer ends with the
    // lambda, so expired() later tells whether the record itself has been freed, not whether the
    // test still holds it.
    const auto rebuild = [&type] {
        type.loadTexture(0);
        const TextureDataPtr data = type.getTextureData().load(0);
        EXPECT_TRUE(data && data->source);
        return std::weak_ptr<const TextureData>(data);
    };
    type.draw(Point(0, 0), 0, 0, 0, 0, 0); // builds and registers the thread
    std::weak_ptr<const TextureData> used = rebuild();
    // This draw finds a built record and takes the common way, whose section must be closed again
    // on return. If it were not, the release below could not free the record and the weak pointer
    // would stay alive.
    type.draw(Point(0, 0), 0, 1, 0, 0, 0);
    ASSERT_TRUE(type.releaseIdleTextures(-1)); // replaces the record and reclaims
    EXPECT_TRUE(used.expired()) << "a draw left its section open";

    // The release above took the texture away, so a new record is needed for the nested case.
    used = rebuild();
    {
        const phasereaders::Section outer;
        // peek gives a raw pointer without ownership; the open section is what keeps the record
        // alive, so the pointer must not be used beyond this block.
        const TextureData* held = type.getTextureData().peek(0, outer);
        ASSERT_NE(held, nullptr);
        // If the draw closed the outer section on its way out, the release that follows would free
        // the record and held would point to freed memory.
        type.draw(Point(0, 0), 0, 1, 0, 0, 0);
        ASSERT_TRUE(type.releaseIdleTextures(-1));
        EXPECT_FALSE(used.expired()) << "freed under an open section";
        EXPECT_EQ(held->pos.size(), 2u);
    }
    // Must come after the block, once the outer section is closed: the retired record was kept
    // back only for that section and can now be freed.
    PhaseTextures::reclaimRetired();
    EXPECT_TRUE(used.expired());
}

// A released record keeps the frame positions but not the texture: the
// common draw must leave it to the full path, which rebuilds and draws.
TEST_F(ThingDraw, ReleasedPhasesDrawOnlyOnceRebuilt)
{
    drawtrace::hook.store(nullptr);
    ThingType& type = item(100);
    ASSERT_TRUE(type.getTexture(0)->source);
    ASSERT_TRUE(type.releaseIdleTextures(-1));
    // The record is still there, just without its texture. Finding a record is therefore not
    // enough to draw from it; the source has to be checked as well.
    ASSERT_FALSE(type.getTextureData().load(0)->source);
    DrawPool& pool = select(DrawPoolType::FOREGROUND_MAP);
    // A single draw must both rebuild the texture and add the rectangle, so the frame in which a
    // released thing reappears is not left blank.
    type.draw(Point(100, 200), 0, 1, 0, 0, 0);
    const TextureDataPtr rebuilt = type.getTextureData().load(0);
    ASSERT_TRUE(rebuilt && rebuilt->source);
    thingkit::dropPendingImage(*rebuilt->source);
    pool.release();
    DrawPoolManager::resetCurrentType();
    painter.calls.clear();
    g_drawPool.drawPool(DrawPoolType::FOREGROUND_MAP);
    ASSERT_EQ(painter.calls.size(), 1u);
    // Compares with the id of the rebuilt texture, read after the draw, so a leftover reference to
    // the released one would fail here.
    EXPECT_EQ(painter.calls[0].textureId, rebuilt->source->getId());
    EXPECT_GT(painter.calls[0].vertices, 0);
}

} // namespace

namespace {

TEST(DrawOrderProbe, RectangleTextAndWatchedPositions)
{
    EXPECT_EQ(formatProbeRect(Rect(3, 4, 10, 20)), "3,4,10,20 empty=0");
    EXPECT_EQ(formatProbeRect(Rect(0, 0, -1, -1)), "0,0,-1,-1 empty=1");
    // Two neighbouring x values are watched, and the last component has to match too: 6 in place
    // of 7 is refused.
    EXPECT_TRUE(isDrawOrderProbePosition({32351, 32234, 7}));
    EXPECT_TRUE(isDrawOrderProbePosition({32352, 32234, 7}));
    EXPECT_FALSE(isDrawOrderProbePosition({32351, 32234, 6}));
}

// The watched appearances in the map pool: trace records, the probe state
// and the logged probes with their process-wide budgets.
class ThingDrawProbe : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The log is a static member, so this lambda needs no this and holds no pointer to the
        // fixture.
        DrawPool::setFrameBufferFactory([] { return std::make_shared<RecordingFrameBuffer>(log, 0); });
        g_drawPool.setPainterTarget(&painter);
        g_drawPool.setAtlasLayerFactory([](bool, int, int) { return std::unique_ptr<FrameBuffer>(); });
        g_drawPool.init(0);
        world.sprites(DRAW_SPRITES);
        std::string records = "[";
        // Records are matched to ids by position, so reaching id 2187 takes a record for each id
        // from 100 on, 2088 in all. They are all alike: one opaque tile of sprite 9.
        for (int id = 100; id <= 2187; ++id)
            records += std::string(id > 100 ? ", " : "") + R"({"groups": [{"sprites": [9]}]})";
        world.things(2187, 0, 0, 0, records + "]");
        // Collects warnings only and copies each text, as the view is only lent for the call. The
        // callback holds this and must be removed in TearDown before the fixture goes.
        g_logger.setOnLog([this](Fw::LogLevel level, std::string_view text, int64_t) {
            if (level == Fw::LogWarning)
                warnings.emplace_back(text);
        });
    }
    void TearDown() override
    {
        g_logger.setOnLog(nullptr);
        DrawPoolManager::resetCurrentType();
        drawTraceContext() = DrawTraceContext();
        g_drawPool.terminate();
        g_drawPool.setPainterTarget(nullptr);
        g_drawPool.setAtlasLayerFactory({});
        DrawPool::setFrameBufferFactory({});
    }
    int count(const std::string& text) const
    {
        // Polled first so that log messages still waiting in the dispatcher reach the list before
        // it is searched. The result is the number of messages containing the text; a message with
        // it twice counts once.
        g_dispatcher.poll();
        int n = 0;
        for (const std::string& w : warnings)
            n += w.find(text) != std::string::npos;
        return n;
    }
    static void draw(uint16_t id, DrawPoolType pool)
    {
        DrawPoolManager::setCurrentType(pool);
        // Clears the state an earlier draw left in the pool, so that each draw starts alike and
        // the expected rectangle stays (100, 200) with 64 x 64.
        g_drawPool.get(pool)->resetState();
        g_things.getThingType(id, ThingCategoryItem)->draw(Point(100, 200), 0, 0, 0, 0, 0);
    }

    thingkit::World world;
    RecordingPainter painter;
    static inline std::vector<std::string> log;
    std::vector<std::string> warnings;
};

TEST_F(ThingDrawProbe, WatchedAppearancesInTheMapPool)
{
    DrawOrderProbeState& state = getDrawOrderProbeState();
    // The probe state is shared by the whole process and may hold records already, so the checks
    // compare against this starting size.
    const size_t records = state.records.size();
    // Elsewhere than the map pool, or not watched: nothing.
    draw(2187, DrawPoolType::FOREGROUND_UI);
    draw(368, DrawPoolType::MAP); // probe not armed, position not watched
    draw(369, DrawPoolType::MAP);
    EXPECT_EQ(state.records.size(), records);
    EXPECT_FALSE(drawTraceContext().seen2187);

    // Set to a recognisable value to show that the same frame id reaches both the record and the
    // logged text.
    drawTraceContext().frameId = 77;
    draw(2187, DrawPoolType::MAP);
    EXPECT_TRUE(drawTraceContext().seen2187);
    ASSERT_EQ(state.records.size(), records + 1);
    const DrawProbeRecord& r = state.records.back();
    EXPECT_EQ(r.source, "ThingType::draw");
    EXPECT_EQ(r.appearanceId, 2187);
    EXPECT_EQ(r.reason, "ADD_TEXTURED_RECT");
    EXPECT_TRUE(r.submitted);
    EXPECT_TRUE(r.opaque);
    EXPECT_EQ(r.frameId, 77u);
    EXPECT_EQ(r.destRect, Rect(100, 200, 64, 64));
    EXPECT_EQ(r.probeRect, Rect(100, 200, 64, 64));
    EXPECT_EQ(count("[PIXEL-PROBE]\nwhen=ADD_2187\nframeId=77\nscreenXY=(131,231)\n"), 1);

    // The watched ground at a watched position arms the probe and logs.
    drawTraceContext().probePosition = {32351, 32234, 7};
    // Two more draws than the ground log's budget of 12, so the limit is really reached. The pixel
    // probe has a budget of its own and still logs all 14.
    for (int i = 0; i < 14; ++i)
        draw(368, DrawPoolType::MAP);
    EXPECT_TRUE(state.armed);
    EXPECT_EQ(state.armedPosition, (ProbePosition{32351, 32234, 7}));
    EXPECT_EQ(state.reason, "ADD_TEXTURED_RECT");
    EXPECT_TRUE(state.texturePresent);
    EXPECT_EQ(state.destRect, Rect(100, 200, 64, 64));
    EXPECT_EQ(state.records.back().appearanceId, 368);
    EXPECT_EQ(count("[GROUND-368-DRAW]\nworldPos=32351,32234,7\nappearanceId=368\nspriteId=9\n"), 12); // its budget
    EXPECT_EQ(count("when=ADD_GROUND_368"), 14);
    // The shared pixel-probe budget of 24 runs out.
    for (int i = 0; i < 20; ++i)
        draw(2187, DrawPoolType::MAP);
    // 1 + 14 probes are logged by now, so only 9 of the last 20 draws get through: 15 + 9 = 24.
    // The budget lasts for the whole process, so a test that draws these ids in the map pool
    // earlier would use up part of it and change these counts.
    EXPECT_EQ(count("[PIXEL-PROBE]"), 24);
}

} // namespace
