/*
 * Records draws into the global pool manager and checks what the pools keep, when they commit a
 * frame and what reaches the painter. The fixture puts a manual clock, a recording painter and
 * recording frame buffers in place of the real ones, so a test reads results from painter.calls,
 * from log or from the pool's object lists. Tests either go the whole way, preDraw to record and
 * commit and then draw or drawPool to paint, or call select() and look at the lists before any
 * commit. The manager, the clock and the trace hook are globals, so TearDown must undo what SetUp
 * and the tests put there.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "base/core/clock.h"
#include "graphics/animatedtexture.h"
#include "graphics/atlasregion.h"
#include "graphics/image.h"
#include "graphics/paintershaderprogram.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/drawtrace.h"
#include "graphics/graphics.h"
#include "graphics/painter.h"
#include "graphics/texture.h"
#include "poolrecorders.h"
#include "support/heapinuse.h"

namespace {

// Takes its id and size straight from the test, with no image, so that expectations can name a
// texture by number, such as 90 for the atlas texture.
class PoolNamedTexture : public Texture
{
public:
    PoolNamedTexture(uint32_t name, const Size& size)
    {
        setupSize(size);
        assignId(name);
    }
};

std::vector<std::string> g_traceEvents;
// A plain function has no access to the fixture, so the events go into a global list that SetUp
// empties before each test.
void collectTrace(const DrawTraceRecord& r) { g_traceEvents.emplace_back(r.event); }

class DrawPoolTest : public testing::Test
{
protected:
    void SetUp() override
    {
        g_clock.setSource(&clock);
        // Set before init() so that the pools made there use it. Each buffer is named by the count
        // of those made before it, so "0:draw" in the log is the first one made and
        // frameBuffers[0] points to it.
        DrawPool::setFrameBufferFactory([this] {
            auto fb = std::make_shared<RecordingFrameBuffer>(log, int(frameBuffers.size()));
            frameBuffers.push_back(fb.get());
            return fb;
        });
        g_drawPool.setPainterTarget(&painter);
        // Gives no frame buffer for any atlas layer. A test that wants a texture redirected into
        // an atlas attaches an AtlasRegion by hand.
        g_drawPool.setAtlasLayerFactory([](bool, int, int) { return std::unique_ptr<FrameBuffer>(); });
        g_drawPool.init(0);
        g_traceEvents.clear();
    }
    // The painter, the clock and the log die with the fixture while g_drawPool and g_clock live
    // on, so every pointer to them and every factory capturing this is taken out here. terminate()
    // runs while the painter and the factories are still in place.
    void TearDown() override
    {
        drawtrace::hook.store(nullptr);
        g_drawPool.terminate();
        g_drawPool.setPainterTarget(nullptr);
        g_drawPool.setAtlasLayerFactory({});
        DrawPool::setFrameBufferFactory({});
        g_clock.setSource(nullptr);
    }
    void advance(int ms)
    {
        // Two steps: the source moves on, then g_clock takes the new time from it. The tests that
        // count milliseconds rely on both.
        clock.advanceMillis(ms);
        g_clock.update();
    }
    DrawPool& pool(DrawPoolType type) { return *g_drawPool.get(type); }
    // Records into a pool without committing, for looking at the lists.
    DrawPool& select(DrawPoolType type)
    {
        // The add calls of g_drawPool go to the current pool, so the type has to be set before
        // anything is recorded. Nothing here sets it back: a caller ends with resetCurrentType(),
        // which preDraw does by itself.
        DrawPoolManager::setCurrentType(type);
        pool(type).resetState();
        return pool(type);
    }
    // Sums the points over all objects, whether the draws were merged or not; an object without
    // coordinates counts as zero.
    static int vertices(const std::vector<DrawObject>& objects)
    {
        int n = 0;
        for (const auto& o : objects)
            n += o.coords ? o.coords->getVertexCount() : 0;
        return n;
    }

    ManualClock clock{1'000'000'000};
    RecordingPainter painter;
    std::vector<std::string> log;
    // Borrowed pointers: the shared pointer went to the pool that asked, so an entry can be read
    // only while that pool keeps its buffer.
    std::vector<RecordingFrameBuffer*> frameBuffers;
};

// The lowest byte is red and the highest alpha. Other tests put a small number into the low byte
// and read it back from a painter call with & 0xff to tell which draw it was.
const Color red(0xff0000ffu), blue(0xffff0000u);

TEST_F(DrawPoolTest, RecordingCases)
{
    struct Case
    {
        const char* name;
        DrawPoolType type;
        void (*record)();
        std::vector<int> objectVertices; // per object of draw order 0
    };
    const Case cases[] = {
        {"12-vertex merge", DrawPoolType::LIGHT,
         [] {
             // Six points for each rectangle. Both have the same state and follow each other, so
             // they end in one object of twelve.
             g_drawPool.addFilledRect(Rect(0, 0, 4, 4), red);
             g_drawPool.addFilledRect(Rect(4, 0, 4, 4), red);
         },
         {12}},
        {"3 objects without grouping", DrawPoolType::LIGHT,
         [] {
             // Here a draw joins only the object right before it. The blue one stands between the
             // two red ones, so three objects of six points remain.
             g_drawPool.addFilledRect(Rect(0, 0, 4, 4), red);
             g_drawPool.addFilledRect(Rect(4, 0, 4, 4), blue);
             g_drawPool.addFilledRect(Rect(8, 0, 4, 4), red);
         },
         {6, 6, 6}},
        {"2 objects with groupByState", DrawPoolType::FOREGROUND_MAP,
         [] {
             // This pool also looks further back for an object of the same state: the third
             // rectangle joins the first, giving twelve red points and then six blue ones.
             g_drawPool.addFilledRect(Rect(0, 0, 4, 4), red);
             g_drawPool.addFilledRect(Rect(4, 0, 4, 4), blue);
             g_drawPool.addFilledRect(Rect(8, 0, 4, 4), red);
         },
         {12, 6}},
        {"repeat dropped in a frame-buffer pool", DrawPoolType::FOREGROUND_UI,
         [] {
             g_drawPool.addFilledRect(Rect(0, 0, 4, 4), red);
             g_drawPool.addFilledRect(Rect(0, 0, 4, 4), red);
         },
         {6}},
        {"size-only change kept", DrawPoolType::FOREGROUND_UI,
         [] {
             // The first rectangle equals the last one of the case before, in the same pool. It is
             // still recorded because select() starts the state afresh; a flush alone does not end
             // a run of repeats. The second has the same origin but another size, so both stay and
             // merge into twelve points.
             g_drawPool.addFilledRect(Rect(0, 0, 4, 4), red);
             g_drawPool.addFilledRect(Rect(0, 0, 8, 8), red);
         },
         {12}},
        {"triangle differing in its third point kept", DrawPoolType::FOREGROUND_UI,
         [] {
             // A triangle is three points, so six means that both were kept. A repeat check that
             // looked at the first two points only would leave three.
             g_drawPool.addFilledTriangle(Point(0, 0), Point(4, 0), Point(0, 4), red);
             g_drawPool.addFilledTriangle(Point(0, 0), Point(4, 0), Point(0, 5), red);
         },
         {6}},
        {"empty adds", DrawPoolType::LIGHT,
         [] {
             auto texture = std::make_shared<PoolNamedTexture>(7, Size(8, 8));
             // Each call covers nothing in its own way: an empty destination, an empty source, two
             // equal corners, a line width of 0, a buffer without points. None may leave an object
             // behind, not even an empty one.
             g_drawPool.addFilledRect(Rect(0, 0, -1, -1), red);
             g_drawPool.addTexturedRect(Rect(0, 0, 4, 4), texture, Rect(0, 0, -1, -1));
             g_drawPool.addTexturedRect(Rect(0, 0, -1, -1), texture, Rect(0, 0, 4, 4));
             g_drawPool.addFilledTriangle(Point(1, 1), Point(1, 1), Point(3, 0), red);
             g_drawPool.addBoundingRect(Rect(0, 0, 4, 4), red, 0);
             g_drawPool.addTexturedCoordsBuffer(texture, std::make_shared<CoordsBuffer>());
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrawPool& p = select(c.type);
        c.record();
        std::vector<int> got;
        for (const auto& o : p.getObjects(0))
            got.push_back(o.coords->getVertexCount());
        EXPECT_EQ(got, c.objectVertices);
        // Ends the lists of draw order 0, so the next case in the same pool counts its own objects
        // only.
        p.flush();
        DrawPoolManager::resetCurrentType();
    }
}

TEST_F(DrawPoolTest, HashSkipIsTracedAndOnceOpacityRestored)
{
    drawtrace::hook.store(&collectTrace);
    DrawPool& p = select(DrawPoolType::FOREGROUND_UI);
    g_drawPool.addFilledRect(Rect(0, 0, 4, 4), red);
    p.setOpacity(0.5f, true);
    p.setOpacity(0.25f, true); // only the first once-change is backed up
    g_drawPool.addFilledRect(Rect(0, 0, 4, 4), red); // differs by opacity: drawn
    p.setOpacity(0.25f, true);
    // A skipped draw still uses up the once-opacity. If it did not, the state would stay at 0.25
    // and the next, unrelated draw would come out faint.
    g_drawPool.addFilledRect(Rect(0, 0, 4, 4), red); // repeats exactly: skipped
    EXPECT_FLOAT_EQ(p.getCurrentState().opacity, 1.0f);
    // The destination is valid but the source is empty, so the call is traced as empty and adds no
    // object.
    g_drawPool.addTexturedRect(Rect(0, 0, 4, 4), nullptr, Rect(0, 0, -1, -1));
    // An add is traced before the repeat check, so the skipped draw shows up twice: as the third
    // ADD_FILLED and then as HASH_SKIP.
    const std::vector<std::string> expected = {"ADD_FILLED", "ADD_FILLED", "ADD_FILLED", "HASH_SKIP", "ADD_RECT_EMPTY"};
    EXPECT_EQ(g_traceEvents, expected);
    ASSERT_EQ(p.getObjects(0).size(), 2u);
    EXPECT_FLOAT_EQ(p.getObjects(0)[1].state.opacity, 0.25f);
    p.flush();
    DrawPoolManager::resetCurrentType();
}

TEST_F(DrawPoolTest, SizeOnlyChangeChangesFrameHash)
{
    uint64_t hashes[3];
    // The first two share their origin and differ by one pixel of width. The third repeats the
    // second, to show that the hash comes from the frame's own draws and not from the frames
    // before it.
    const Rect rects[3] = {Rect(2, 2, 4, 4), Rect(2, 2, 5, 4), Rect(2, 2, 5, 4)};
    for (int i = 0; i < 3; ++i) {
        DrawPool& p = select(DrawPoolType::FOREGROUND_UI);
        g_drawPool.addFilledRect(rects[i], red);
        p.release(); // the frame's draw calls are hashed as it ends
        hashes[i] = p.getHashTracker().getCurrent();
    }
    DrawPoolManager::resetCurrentType();
    EXPECT_NE(hashes[0], hashes[1]);
    EXPECT_EQ(hashes[1], hashes[2]);
}

TEST_F(DrawPoolTest, RotationAboutAPointKeepsThePoint)
{
    DrawPool& p = select(DrawPoolType::LIGHT);
    p.rotate(10.0f, 20.0f, float(M_PI / 2));
    const Matrix3& m = p.getCurrentState().transform;
    const auto apply = [&m](float x, float y) {
        // The point is a row vector, so the translation sits in m[6] and m[7]. Turning (11, 20)
        // about (10, 20) takes the offset (1, 0) to (0, 1), which gives (10, 21).
        return std::pair{x * m[0] + y * m[3] + m[6], x * m[1] + y * m[4] + m[7]};
    };
    const auto [fx, fy] = apply(10, 20);
    EXPECT_NEAR(fx, 10, 1e-4);
    EXPECT_NEAR(fy, 20, 1e-4);
    const auto [rx, ry] = apply(11, 20); // a quarter turn: +x goes to +y
    EXPECT_NEAR(rx, 10, 1e-4);
    EXPECT_NEAR(ry, 21, 1e-4);
    p.pushTransformMatrix();
    p.translate(5, 0);
    p.popTransformMatrix();
    EXPECT_EQ(p.getCurrentState().transform, m);
    p.popTransformMatrix(); // nothing saved: logged, transform kept
    EXPECT_EQ(p.getCurrentState().transform, m);
    DrawPoolManager::resetCurrentType();
}

TEST_F(DrawPoolTest, CommittedListHoldsFlushedThenDrawOrders)
{
    g_drawPool.preDraw(DrawPoolType::LIGHT, [] {
        DrawPool& p = *g_drawPool.getCurrentPool();
        // The low byte of each colour names its place: the upper digit is the batch, 0 before the
        // flush and 1 after it, and the lower digit is the draw order. Both batches are recorded
        // with the higher order first.
        p.setDrawOrder(2);
        g_drawPool.addFilledRect(Rect(0, 0, 1, 1), Color(0xff000002u));
        p.setDrawOrder(0);
        g_drawPool.addFilledRect(Rect(0, 0, 1, 1), Color(0xff000000u));
        // Closes the first batch. Whatever is recorded later draws after all of it, even at a
        // lower draw order: 0x10 of order 0 comes after 0x02 of order 2.
        p.flush();
        p.setDrawOrder(1);
        g_drawPool.addFilledRect(Rect(0, 0, 1, 1), Color(0xff000011u));
        p.setDrawOrder(0);
        g_drawPool.addFilledRect(Rect(0, 0, 1, 1), Color(0xff000010u));
    });
    // preDraw deselects the pool when the callback returns, so a later stray add has no pool to
    // land in.
    EXPECT_EQ(DrawPoolManager::getCurrentType(), DrawPoolType::NO_POOL);
    g_drawPool.drawPool(DrawPoolType::LIGHT);
    std::vector<uint32_t> colors;
    for (const auto& call : painter.calls)
        colors.push_back(call.color & 0xff);
    EXPECT_EQ(colors, (std::vector<uint32_t>{0x00, 0x02, 0x10, 0x11}));
}

TEST_F(DrawPoolTest, AtlasRedirectionMovesSourceAndMerges)
{
    auto atlasTexture = std::make_shared<PoolNamedTexture>(90, Size(256, 256));
    auto a = std::make_shared<PoolNamedTexture>(11, Size(8, 8));
    auto b = std::make_shared<PoolNamedTexture>(12, Size(8, 8));
    AtlasRegion regions[2];
    const int offsets[2][2] = {{16, 32}, {24, 32}};
    for (int i = 0; i < 2; ++i) {
        regions[i].textureId = i == 0 ? 11 : 12;
        regions[i].x = int16_t(offsets[i][0]);
        regions[i].y = int16_t(offsets[i][1]);
        regions[i].atlasTexture = atlasTexture.get();
        regions[i].ready = true;
    }
    // The texture keeps a plain pointer to the region, which is a local of this test, so the link
    // is cut again at the end.
    a->setAtlasRegion(1, &regions[0]);
    b->setAtlasRegion(1, &regions[1]);
    g_drawPool.preDraw(DrawPoolType::FOREGROUND_MAP, [&] {
        g_drawPool.addTexturedRect(Rect(0, 0, 8, 8), a, Rect(0, 0, 8, 8));
        g_drawPool.addTexturedRect(Rect(8, 0, 8, 8), b, Rect(1, 2, 4, 4));
    });
    g_drawPool.drawPool(DrawPoolType::FOREGROUND_MAP);
    ASSERT_EQ(painter.calls.size(), 1u); // one atlas texture: one draw
    const PainterCall& call = painter.calls[0];
    EXPECT_EQ(call.textureId, 90u);
    // Two quads of six points. Each point takes two floats, so b's first texture coordinate is at
    // index 12.
    ASSERT_EQ(call.vertices, 12);
    EXPECT_FLOAT_EQ(call.texCoords[0], 16);  // a's source at its region
    EXPECT_FLOAT_EQ(call.texCoords[1], 32);
    EXPECT_FLOAT_EQ(call.texCoords[12], 25); // b's (1, 2) moved by (24, 32)
    EXPECT_FLOAT_EQ(call.texCoords[13], 34);
    a->setAtlasRegion(1, nullptr);
    b->setAtlasRegion(1, nullptr);
}

TEST_F(DrawPoolTest, NestedFrameBuffersUseZeroAndOne)
{
    painter.calls.clear();
    g_drawPool.preDraw(DrawPoolType::LIGHT, [this] {
        DrawPool& p = *g_drawPool.getCurrentPool();
        // The depth is -1 with no pass open, so the first bind makes it 0 and the nested one 1.
        p.bindFrameBuffer(Size(8, 8));
        EXPECT_EQ(p.getFrameBufferDepth(), 0);
        p.bindFrameBuffer(Size(4, 4));
        g_drawPool.addFilledRect(Rect(0, 0, 2, 2), red);
        // Closes the inner pass first. Its result is placed at (1, 1) inside the outer buffer,
        // which is still bound at that point.
        p.releaseFrameBuffer(Rect(1, 1, 4, 4), FlipDirection::VERTICAL);
        p.releaseFrameBuffer(Rect(0, 0, 8, 8));
        EXPECT_EQ(p.getFrameBufferDepth(), -1);
    });
    log.clear();
    // The buffers for the passes are made while drawing, not while recording, so this count is the
    // number the outer one will get and the inner one follows it.
    const size_t before = frameBuffers.size();
    g_drawPool.drawPool(DrawPoolType::LIGHT);
    ASSERT_GE(frameBuffers.size(), before + 2);
    const std::string fb0 = std::to_string(before), fb1 = std::to_string(before + 1);
    // Only the first seven entries matter: the inner buffer is filled, released and drawn between
    // the bind and the release of the outer one. What the outer one does afterwards is left open.
    const std::vector<std::string> first(log.begin(), log.begin() + 7);
    EXPECT_EQ(first, (std::vector<std::string>{fb0 + ":resize", fb0 + ":bind", fb1 + ":resize", fb1 + ":bind",
                                               fb1 + ":release", fb1 + ":draw", fb0 + ":release"}));
    EXPECT_EQ(frameBuffers[before + 1]->flip, FlipDirection::VERTICAL);
    EXPECT_EQ(frameBuffers[before + 1]->prepared, Rect(1, 1, 4, 4));

    // Ten nested passes would overrun the state stack: refused and logged.
    g_drawPool.preDraw(DrawPoolType::LIGHT, [] {
        DrawPool& p = *g_drawPool.getCurrentPool();
        for (int i = 0; i < 12; ++i)
            p.bindFrameBuffer(Size(2, 2));
        // Depth counts from 0, so this is MAX_STATES - 1 open passes; the base state takes the
        // remaining place. A refused bind leaves the depth alone, so the loop below releases just
        // the passes that were opened.
        EXPECT_EQ(p.getFrameBufferDepth(), DrawPool::MAX_STATES - 2);
        while (p.getFrameBufferDepth() >= 0)
            p.releaseFrameBuffer(Rect(0, 0, 2, 2));
        p.releaseFrameBuffer(Rect(0, 0, 2, 2)); // unbalanced: refused
        EXPECT_EQ(p.getFrameBufferDepth(), -1);
    });
    g_drawPool.drawPool(DrawPoolType::LIGHT);
    // The count includes the two buffers of the earlier frame. They are used again for the first
    // two depths, so there is one buffer per depth and not two more.
    EXPECT_EQ(pool(DrawPoolType::LIGHT).getFrameBufferCount(), size_t(DrawPool::MAX_STATES - 1));
}

// The common sprite draws ask the pool first whether any state can hold a
// shader program: false on a fresh pool and after programs were only
// cleared, true as soon as one came in, by each way one comes in.
TEST_F(DrawPoolTest, ShaderProgramsAreSeenOnceOneIsSet)
{
    DrawPool& fresh = select(DrawPoolType::FOREGROUND_MAP);
    // Clearing a program, opening a pass and restoring the once-state all touch the state without
    // bringing a program in, so none of them may raise the answer.
    fresh.setShaderProgram(nullptr);
    fresh.resetShaderProgram();
    fresh.bindFrameBuffer(Size(4, 4));
    fresh.releaseFrameBuffer(Rect(0, 0, 4, 4));
    fresh.restoreOnceState();
    EXPECT_FALSE(fresh.hasUsedShaderPrograms());

    const auto program = std::make_shared<PainterShaderProgram>();
    // Each way of setting a program gets a pool of its own, so that an answer left over from one
    // case cannot make the next one pass.
    struct Case
    {
        DrawPoolType pool;
        std::function<void(DrawPool&)> set;
    };
    const Case cases[] = {
        {DrawPoolType::FOREGROUND_MAP, [&](DrawPool& p) { p.setShaderProgram(program); }},
        {DrawPoolType::FOREGROUND_UI, [&](DrawPool& p) { p.setShaderProgram(program, true); }},
        {DrawPoolType::CREATURE_OVERLAY, [&](DrawPool& p) {
             // Inside a pass the program goes into the nested state, not into the base one, and
             // must be noticed there too.
             p.bindFrameBuffer(Size(4, 4));
             p.setShaderProgram(program);
         }},
    };
    for (const Case& c : cases) {
        DrawPool& p = select(c.pool);
        c.set(p);
        ASSERT_EQ(p.getCurrentState().shaderProgram, program.get()) << int(c.pool);
        EXPECT_TRUE(p.hasUsedShaderPrograms()) << int(c.pool);
        // The program is a local of this test, so it is taken out of the state before it goes
        // away.
        p.resetShaderProgram();
    }
    DrawPoolManager::resetCurrentType();
}

TEST_F(DrawPoolTest, CurrentTypeAndStats)
{
    EXPECT_EQ(DrawPoolManager::getCurrentType(), DrawPoolType::NO_POOL);
    EXPECT_FALSE(DrawPoolManager::isSelected());
    g_drawPool.preDraw(DrawPoolType::LIGHT, [] { EXPECT_TRUE(DrawPoolManager::isValid()); });
    EXPECT_EQ(DrawPoolManager::getCurrentType(), DrawPoolType::NO_POOL);
    // No configured map atlas size and no known maximum texture size.
    const std::string stats = g_drawPool.getStats();
    // The map has no atlas here, yet the interface has one, and the creature overlay shares that
    // same object. The light pool has none at all.
    EXPECT_EQ(stats, "map=disabled | fg=" + pool(DrawPoolType::FOREGROUND_UI).getAtlas()->getStats());
    EXPECT_EQ(pool(DrawPoolType::CREATURE_OVERLAY).getAtlas(), pool(DrawPoolType::FOREGROUND_UI).getAtlas());
    EXPECT_EQ(pool(DrawPoolType::LIGHT).getAtlas(), nullptr);
}

// Interface frames: unchanged ones wait 100 ms; a resize commits at once.
TEST_F(DrawPoolTest, InterfaceDelayAndResize)
{
    DrawPool& ui = pool(DrawPoolType::FOREGROUND_UI);
    const auto frame = [this, &ui](int ms) {
        advance(ms);
        g_drawPool.preDraw(DrawPoolType::FOREGROUND_UI, [] { g_drawPool.addFilledRect(Rect(0, 0, 10, 10), red); });
        // Read between recording and drawing, because draw() takes the waiting frame and
        // hasFrame() would then no longer tell whether this call committed one.
        const bool committed = ui.hasFrame();
        g_drawPool.draw();
        return committed;
    };
    ui.resize(Size(64, 48));
    EXPECT_TRUE(ui.canRepaint());
    EXPECT_TRUE(frame(0));
    // The frame at 0 ms was committed, so the next ones fall at 1 and 99 ms and are held back; the
    // one after them reaches 100 ms.
    EXPECT_FALSE(frame(1));
    EXPECT_FALSE(frame(98));
    EXPECT_TRUE(frame(1)); // 100 ms since the last commit
    EXPECT_FALSE(frame(1));
    ui.resize(Size(64, 48)); // same size: nothing
    EXPECT_FALSE(frame(1));
    ui.resize(Size(80, 48));
    // Only 3 ms after the last commit, so it is the new size and not the delay that lets the frame
    // through.
    EXPECT_TRUE(frame(1));
    ui.repaint(); // any thread: taken by the recording side
    EXPECT_TRUE(ui.canRepaint());
    // Again 1 ms after a commit: the requested repaint overrides the delay.
    EXPECT_TRUE(frame(1));
}

TEST_F(DrawPoolTest, MapCommitsChangedFramesOnly)
{
    DrawPool& map = pool(DrawPoolType::MAP);
    map.resize(Size(32, 32));
    // Records one rectangle at x and tells whether that was committed. The pool compares content
    // only: the same x commits nothing however long the wait, and moving from 0 to 1 commits at
    // once.
    const auto frame = [this, &map](int ms, int x) {
        advance(ms);
        g_drawPool.preDraw(DrawPoolType::MAP, [x] { g_drawPool.addFilledRect(Rect(x, 0, 4, 4), red); });
        const bool committed = map.hasFrame();
        g_drawPool.draw();
        return committed;
    };
    EXPECT_TRUE(frame(0, 0));
    EXPECT_FALSE(frame(10, 0));
    EXPECT_FALSE(frame(10'000, 0)); // no delay: unchanged frames never commit
    EXPECT_TRUE(frame(1, 1));
    EXPECT_FALSE(frame(1, 1));
    EXPECT_FALSE(map.canRepaint());
}

// An animation's frame change asks for a repaint of the pool it is shown in:
// the interface's, or the map's once restarted on the map.
TEST_F(DrawPoolTest, AnimatedTexturesRepaintTheirPool)
{
    DrawPool& ui = pool(DrawPoolType::FOREGROUND_UI);
    DrawPool& map = pool(DrawPoolType::MAP);
    ui.resize(Size(16, 16));
    map.resize(Size(16, 16));
    // Commits and draws a frame in both pools, which uses up any pending repaint request, so that
    // a later canRepaint() can only come from the animation.
    const auto settle = [this] {
        for (const DrawPoolType type : {DrawPoolType::FOREGROUND_UI, DrawPoolType::MAP})
            g_drawPool.preDraw(type, [] { g_drawPool.addFilledRect(Rect(0, 0, 4, 4), red); });
        g_drawPool.draw();
        advance(1);
    };
    const std::vector<std::shared_ptr<Image>> frames{std::make_shared<Image>(Size(2, 2)), std::make_shared<Image>(Size(2, 2))};
    AnimatedTexture animation(Size(2, 2), frames, {10, 10}, 0);

    settle();
    ASSERT_FALSE(ui.canRepaint());
    ASSERT_FALSE(map.canRepaint());
    // Not yet restarted on the map, so the request goes to the interface pool and leaves the map's
    // alone.
    animation.update();
    EXPECT_TRUE(ui.canRepaint());
    EXPECT_FALSE(map.canRepaint());

    settle();
    // The argument true moves the animation to the map; from the next update on its requests go
    // there and no longer to the interface.
    animation.restart(true);
    animation.update();
    EXPECT_TRUE(map.canRepaint());
    EXPECT_FALSE(ui.canRepaint());
}

TEST_F(DrawPoolTest, TwoCommitsDrawTheSecond)
{
    DrawPool& p = pool(DrawPoolType::FOREGROUND_MAP);
    for (uint32_t id : {1u, 2u}) {
        // The id travels with the next frame recorded. No draw comes between the two frames, so
        // the second replaces the first: one painter call, in colour 2, and frame 1 is never
        // drawn.
        p.setPendingFrameId(id);
        g_drawPool.preDraw(DrawPoolType::FOREGROUND_MAP, [id] { g_drawPool.addFilledRect(Rect(0, 0, 4, 4), Color(0xff000000u | id)); });
    }
    g_drawPool.draw();
    ASSERT_EQ(painter.calls.size(), 1u);
    EXPECT_EQ(painter.calls[0].color & 0xff, 2u);
    EXPECT_EQ(p.getDrawnFrameId(), 2u);
    g_drawPool.draw(); // no frame buffer: the last frame again
    EXPECT_EQ(painter.calls.size(), 2u);
}

// The logic thread turns a pool off and on between frames (the light pool
// with the world light): off, nothing of it is drawn, not even a frame it
// recorded before or while off; on again, only what it records from then on.
TEST_F(DrawPoolTest, APoolTurnedOffShowsNoFrameOfBeforeOnceOnAgain)
{
    struct Case
    {
        const char* name;
        DrawPoolType type;
        bool drawnBeforeOff; // the frame before was taken and drawn
    };
    const Case cases[] = {
        {"light, drawn before", DrawPoolType::LIGHT, true},
        {"light, not taken before", DrawPoolType::LIGHT, false},
        {"map, drawn before", DrawPoolType::MAP, true},
        {"map, not taken before", DrawPoolType::MAP, false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        DrawPool& p = pool(row.type);
        p.setEnable(true);
        // A pool with a frame buffer gets a size before it records; the light pool has no buffer
        // to size.
        if (p.hasFrameBuffer())
            p.resize(Size(16, 16));
        const auto record = [&](uint32_t id) {
            g_drawPool.preDraw(row.type, [id] { g_drawPool.addFilledRect(Rect(0, 0, 4, 4), Color(0xff000000u | id)); },
                               {}, Rect(0, 0, 16, 16), Rect(0, 0, 16, 16));
        };
        // What one pass draws of the pool: its draws' colours, and for a
        // frame-buffer pool whether its frame buffer went onto the screen.
        const auto drawn = [&] {
            painter.calls.clear();
            log.clear();
            g_drawPool.drawPool(row.type);
            std::vector<uint32_t> colours;
            for (const PainterCall& call : painter.calls)
                colours.push_back(call.color & 0xffffff);
            // Buffer 0 is the map's, the first one made. Its draw entry means that the pool's
            // picture was put onto the screen, which can happen even when no new draw was painted
            // into it.
            return std::pair{colours, std::find(log.begin(), log.end(), "0:draw") != log.end()};
        };
        using Drawn = std::pair<std::vector<uint32_t>, bool>;
        const bool composites = p.hasFrameBuffer();

        record(1);
        if (row.drawnBeforeOff)
            EXPECT_EQ(drawn(), (Drawn{{1}, composites}));
        p.setEnable(false);
        // In the rows not drawn before, frame 1 is still waiting here. It must neither show now
        // nor come up once the pool is on again.
        EXPECT_EQ(drawn(), (Drawn{{}, false})) << "off";
        record(2);
        EXPECT_EQ(drawn(), (Drawn{{}, false})) << "a frame recorded while off";
        p.setEnable(true);
        // Frame 2 was recorded while the pool was off. If it were kept, turning the pool on would
        // flash this old picture until frame 3 arrives.
        EXPECT_EQ(drawn(), (Drawn{{}, false})) << "on again, before its next frame";
        record(3);
        EXPECT_EQ(drawn(), (Drawn{{3}, composites})) << "its next frame";
        if (!composites)
            EXPECT_EQ(drawn(), (Drawn{{3}, false})) << "and again, as a pool without frame buffer does";
    }
}

// The logic thread resizes the screen between the frame it recorded and the
// pass that draws it: the frame is drawn at the size it was laid out for.
TEST_F(DrawPoolTest, AFrameIsDrawnAtTheScreenSizeItWasRecordedAt)
{
    // g_graphics is shared with the other tests, so its size is kept here and put back at the end.
    const Size before = g_graphics.getViewportSize();
    const auto record = [] {
        g_drawPool.preDraw(DrawPoolType::FOREGROUND_MAP, [] { g_drawPool.addFilledRect(Rect(0, 0, 4, 4), red); });
    };
    g_graphics.resize(Size(300, 200));
    record();
    g_graphics.resize(Size(500, 400));
    // The viewport says 500x400 by now, but the frame's positions were worked out for 300x200, so
    // the size that was stored with the frame has to win.
    g_drawPool.draw();
    EXPECT_EQ(painter.getResolution(), Size(300, 200));
    EXPECT_EQ(g_drawPool.getScreenSize(), Size(300, 200)) << "what a screenshot reads back";
    g_drawPool.draw(); // the same frame again, at its size
    EXPECT_EQ(painter.getResolution(), Size(300, 200));
    // Only a frame recorded after the resize brings the new size, and the projection follows the
    // same size.
    record();
    g_drawPool.draw();
    EXPECT_EQ(painter.getResolution(), Size(500, 400));
    EXPECT_EQ(painter.getProjectionMatrix(), Painter::makeProjection(Size(500, 400)));
    g_graphics.resize(before);
}

TEST_F(DrawPoolTest, CompositeAgainWithoutBindOrCallbackAndInOrder)
{
    std::vector<std::pair<int, uint32_t>> filled;
    // The callback writes to a local list, so it is removed before the test ends.
    g_drawPool.setPoolFramebufferFilledCallback([&](DrawPoolType t, uint32_t id) { filled.emplace_back(int(t), id); });
    pool(DrawPoolType::MAP).resize(Size(16, 16));
    pool(DrawPoolType::FOREGROUND_UI).resize(Size(16, 16));
    pool(DrawPoolType::FOREGROUND_UI).setPendingFrameId(7);
    // The interface is recorded first on purpose: the order in the log must come from the pools
    // and not from the order of recording.
    for (DrawPoolType t : {DrawPoolType::FOREGROUND_UI, DrawPoolType::MAP})
        g_drawPool.preDraw(t, [] { g_drawPool.addFilledRect(Rect(0, 0, 4, 4), red); });
    // Drops what the resizes and the recording wrote, so the log holds the drawing pass alone.
    log.clear();
    g_drawPool.draw();
    // Map (frame buffer 0) is drawn into and composited before the interface (1).
    EXPECT_EQ(log, (std::vector<std::string>{"0:bind", "0:release", "0:draw", "1:bind", "1:release", "1:draw"}));
    // Map is type 0 and had no frame id set, so it reports 0; the interface is type 4 and reports
    // the id 7 given above.
    EXPECT_EQ(filled, (std::vector<std::pair<int, uint32_t>>{{0, 0}, {4, 7}}));
    log.clear();
    // No new frame has come in, so both buffers are put onto the screen again as they are, without
    // being filled, and the callback stays silent.
    g_drawPool.draw();
    EXPECT_EQ(log, (std::vector<std::string>{"0:draw", "1:draw"}));
    EXPECT_EQ(filled.size(), 2u);
    g_drawPool.setPoolFramebufferFilledCallback({});
}


// The pool's textured-rectangle path against the general add() of the same
// draw: equal objects, states, coordinates, frame hashes and skip traces
// after every step, with general draws and state changes mixed in.
struct TraceSeen
{
    std::string event;
    Rect rect, src;
    uint32_t textureId;
    float opacity;
    bool operator==(const TraceSeen&) const = default;
};
std::vector<TraceSeen> g_traceSeen;
void collectTraceSeen(const DrawTraceRecord& r)
{
    // Keeps copies of the fields, since the record is only lent for the length of the call.
    g_traceSeen.push_back({r.event, r.rect, r.srcRect, r.textureId, r.opacity});
}

struct ObjectSeen
{
    int order; // -1: flushed
    uint64_t hash;
    uint32_t textureId;
    // Compared by address only, to see that both paths keep the same texture object; it is not
    // read through.
    const Texture* texture;
    uint32_t color;
    float opacity;
    std::vector<float> vertices, texCoords;
    bool operator==(const ObjectSeen&) const = default;
};

std::vector<ObjectSeen> seen(const DrawPool& p)
{
    // Copies everything out, because later draws may merge into an object that is already in the
    // list; a snapshot holding pointers would change with it. Flushed objects come first, then the
    // draw orders from 0 up.
    std::vector<ObjectSeen> out;
    const auto add = [&out](int order, const std::vector<DrawObject>& list) {
        for (const DrawObject& o : list) {
            ObjectSeen s{order, o.state.hash, o.state.textureId, o.state.texture.get(), o.state.color.rgba(), o.state.opacity,
                         {}, {}};
            if (o.coords) {
                const auto& v = o.coords->getVertices();
                const auto& t = o.coords->getTextureCoords();
                s.vertices.assign(v.data(), v.data() + v.size());
                s.texCoords.assign(t.data(), t.data() + t.size());
            }
            out.push_back(std::move(s));
        }
    };
    add(-1, p.getFlushedObjects());
    for (int order = 0; order < DrawPool::DRAW_ORDERS; ++order)
        add(order, p.getObjects(order));
    return out;
}

TEST_F(DrawPoolTest, TexturedRectMatchesGeneralAdd)
{
    auto layer = std::make_shared<PoolNamedTexture>(90, Size(256, 256));
    const TexturePtr textures[] = {nullptr, std::make_shared<PoolNamedTexture>(11, Size(32, 32)),
                                   std::make_shared<PoolNamedTexture>(12, Size(32, 32)),
                                   std::make_shared<PoolNamedTexture>(13, Size(32, 32))};
    AtlasRegion region; // texture 3 lives in an atlas layer at (16, 40)
    region.textureId = 13;
    region.x = 16;
    region.y = 40;
    region.atlasTexture = layer.get();
    region.ready = true;
    // The pools under test do not all look in the same atlas slot, so the region goes into both of
    // them.
    textures[3]->setAtlasRegion(0, &region);
    textures[3]->setAtlasRegion(1, &region);

    // SPRITE is the one kind that differs between the two runs. GENERAL_SPRITE takes the general
    // path in both, so the steps also cover a repeat that crosses from one path to the other.
    enum Kind { SPRITE, GENERAL_SPRITE, FILLED, TRIANGLE, ONCE_OPACITY, CLIP, ORDER, FLUSH };
    struct Step
    {
        // Some kinds read the fields in their own way: CLIP takes dest as the clip rectangle and
        // ORDER takes texture as the draw order.
        Kind kind;
        Rect dest{0, 0, -1, -1}, src{0, 0, -1, -1};
        int texture = 1;
        Color color = Color::white;
    };
    const Rect tile(0, 0, 32, 32);
    const Step steps[] = {
        {SPRITE, Rect(0, 0, 32, 32), tile},
        {SPRITE, Rect(0, 0, 32, 32), tile},             // exact repeat
        {SPRITE, Rect(0, 0, 33, 32), tile},             // destination size only
        {SPRITE, Rect(0, 0, 33, 32), Rect(0, 0, 31, 32)}, // source size only
        {SPRITE, Rect(32, 0, 32, 32), tile, 1, red},
        {SPRITE, Rect(32, 0, 32, 32), tile, 1, red},
        {SPRITE, Rect(64, 0, 32, 32), tile, 2},
        {SPRITE, Rect(96, 0, 32, 32), Rect(4, 2, 8, 8), 3}, // through the atlas
        {SPRITE, Rect(96, 0, 32, 32), Rect(4, 2, 8, 8), 3},
        {SPRITE, Rect(96, 0, 32, 32), Rect(4, 2, 8, 8), 1}, // same rectangles, other texture
        {ONCE_OPACITY},
        {SPRITE, Rect(96, 0, 32, 32), Rect(4, 2, 8, 8), 1}, // differs by opacity only
        {ONCE_OPACITY},
        {SPRITE, Rect(96, 0, 32, 32), Rect(4, 2, 8, 8), 1}, // repeat: skipped, opacity restored
        {SPRITE, Rect(0, 32, 32, 32), tile, 0},             // no texture
        {FILLED, Rect(0, 32, 32, 32), {}, 0},
        {SPRITE, Rect(0, 32, 32, 32), tile, 0},             // after another kind of draw: kept
        {GENERAL_SPRITE, Rect(5, 5, 10, 10), tile},
        {SPRITE, Rect(5, 5, 10, 10), tile},                 // repeats a general one
        {TRIANGLE, Rect(5, 5, 10, 10)},
        {SPRITE, Rect(5, 5, 10, 10), tile},
        {GENERAL_SPRITE, Rect(5, 5, 10, 10), tile},         // a general repeat of it
        {CLIP, Rect(2, 3, 100, 100)},
        {SPRITE, Rect(5, 5, 10, 10), tile},                 // other clip: other state
        {ORDER, {}, {}, 2},
        {SPRITE, Rect(7, 5, 10, 10), tile},
        {SPRITE, Rect(-40, -8, 10, 10), tile, 1, blue},
        {FLUSH},
        {SPRITE, Rect(-40, -8, 10, 10), tile, 1, blue},
        {SPRITE, Rect(2147483600, 5, 10, 10), Rect(0, 0, 1, 1), 3}, // corners near the int range end
    };
    const auto sprite = [&](DrawPool& p, const Step& s, bool fast) {
        if (fast) {
            p.addTexturedRect(s.dest, textures[s.texture], s.src, s.color);
            return;
        }
        DrawMethod method;
        method.dest = s.dest;
        method.src = s.src;
        p.add(s.color, textures[s.texture], method);
    };
    const auto run = [&](DrawPool& p, const Step& s, bool fast) {
        switch (s.kind) {
            case SPRITE: sprite(p, s, fast); break;
            case GENERAL_SPRITE: sprite(p, s, false); break;
            case FILLED: g_drawPool.addFilledRect(s.dest, s.color); break;
            case TRIANGLE: g_drawPool.addFilledTriangle(Point(0, 0), Point(4, 0), Point(0, 4)); break;
            case ONCE_OPACITY: p.setOpacity(0.5f, true); break;
            case CLIP: p.setClipRect(s.dest); break;
            case ORDER: p.setDrawOrder(uint8_t(s.texture)); break;
            case FLUSH: p.flush(); break;
        }
    };

    drawtrace::hook.store(&collectTraceSeen);
    std::vector<TraceSeen> traces[2];
    for (const DrawPoolType type : {DrawPoolType::MAP, DrawPoolType::FOREGROUND_MAP, DrawPoolType::FOREGROUND_UI}) {
        SCOPED_TRACE(int(type));
        if (type == DrawPoolType::MAP) // the test set-up has no map atlas
            pool(type).setAtlas(std::make_shared<TextureAtlas>(0, 256, false, [](bool, int, int) {
                return std::unique_ptr<FrameBuffer>();
            }));
        std::vector<std::vector<ObjectSeen>> objects[2]; // after each step
        uint64_t frameHash[2] = {};
        // The general path runs first and fills index 0, the sprite path fills index 1. Both use
        // the same pool, so the first run has to leave nothing behind.
        for (const bool fast : {false, true}) {
            g_traceSeen.clear();
            DrawPool& p = select(type);
            p.setDrawOrder(0); // a frame start keeps the last one
            for (size_t i = 0; i < std::size(steps); ++i) {
                run(p, steps[i], fast);
                // Snapshots after every step, so a difference is reported at the step that caused
                // it and cannot be hidden by a later one.
                objects[fast].push_back(seen(p));
            }
            EXPECT_FLOAT_EQ(p.getCurrentState().opacity, 1.0f);
            traces[fast] = g_traceSeen;
            p.release(); // leaves nothing recorded for the next run
            frameHash[fast] = p.getHashTracker().getCurrent();
            DrawPoolManager::resetCurrentType();
        }
        EXPECT_EQ(frameHash[0], frameHash[1]);
        for (size_t i = 0; i < std::size(steps); ++i) {
            // Has to stop the test on a mismatch, since the loop below uses the first size to
            // index both lists.
            ASSERT_EQ(objects[0][i].size(), objects[1][i].size()) << "step " << i;
            for (size_t j = 0; j < objects[0][i].size(); ++j)
                EXPECT_EQ(objects[0][i][j], objects[1][i][j]) << "step " << i << ", object " << j;
        }
        EXPECT_EQ(traces[0], traces[1]);
        // Pools with a frame buffer drop exact repeats only (a flush ends no run).
        std::vector<TraceSeen> skips;
        for (const TraceSeen& t : traces[1])
            if (t.event == "HASH_SKIP")
                skips.push_back(t);
        std::vector<TraceSeen> expected;
        // The skip at x = 96 on texture 90 shows the source after redirection: (4, 2) moved by the
        // region's (16, 40) gives (20, 42). The last skip is the sprite repeated across the flush.
        // A pool without frame buffer expects an empty list.
        if (pool(type).hasFrameBuffer())
            expected = {{"HASH_SKIP", Rect(0, 0, 32, 32), tile, 11, 1.0f},
                        {"HASH_SKIP", Rect(32, 0, 32, 32), tile, 11, 1.0f},
                        {"HASH_SKIP", Rect(96, 0, 32, 32), Rect(20, 42, 8, 8), 90, 1.0f},
                        {"HASH_SKIP", Rect(96, 0, 32, 32), Rect(4, 2, 8, 8), 11, 0.5f},
                        {"HASH_SKIP", Rect(5, 5, 10, 10), tile, 11, 1.0f},
                        {"HASH_SKIP", Rect(5, 5, 10, 10), tile, 11, 1.0f},
                        {"HASH_SKIP", Rect(-40, -8, 10, 10), tile, 11, 1.0f}};
        EXPECT_EQ(skips, expected);
    }
    textures[3]->setAtlasRegion(0, nullptr);
    textures[3]->setAtlasRegion(1, nullptr);
}

// Sprites keep only their rectangles for the repeat check: a general draw
// with the same rectangles but another method field is no repeat, either way.
TEST_F(DrawPoolTest, SpriteRepeatCheckSeesOtherMethodFields)
{
    const TexturePtr texture = std::make_shared<PoolNamedTexture>(11, Size(32, 32));
    const Rect dest(8, 40, 16, 16), src(0, 0, 16, 16);
    DrawMethod plain;
    plain.dest = dest;
    plain.src = src;
    // Same rectangles, but an int value that a plain rectangle does not use. A check on the
    // rectangles alone would take it for a repeat.
    DrawMethod thick = plain;
    thick.intValue = 3;
    DrawMethod pointed = plain;
    pointed.b = Point(1, 2);
    struct Case
    {
        const char* name;
        const DrawMethod* first; // nullptr: the sprite path
        const DrawMethod* second;
        bool dropped;
    };
    const Case cases[] = {
        {"sprite, sprite", nullptr, nullptr, true},
        {"sprite, general", nullptr, &plain, true},
        {"general, sprite", &plain, nullptr, true},
        {"sprite, other int value", nullptr, &thick, false},
        {"other int value, sprite", &thick, nullptr, false},
        {"sprite, other point", nullptr, &pointed, false},
        {"other point, sprite", &pointed, nullptr, false},
        {"other int value twice", &thick, &thick, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrawPool& p = select(DrawPoolType::MAP);
        p.setDrawOrder(0);
        for (const DrawMethod* m : {c.first, c.second}) {
            if (m)
                p.add(Color::white, texture, *m);
            else
                p.addTexturedRect(dest, texture, src, Color::white);
        }
        // Six points are one rectangle, so the second draw was dropped; twelve mean that both were
        // kept. The last case shows that general draws with equal extra fields still count as
        // repeats.
        EXPECT_EQ(vertices(p.getObjects(0)), c.dropped ? 6 : 12);
        p.release();
        DrawPoolManager::resetCurrentType();
    }
}

// Map frames of sprites: each draw call's hash covers its state (texture,
// colour), its vertex count and every corner of every rectangle in it, so
// frames that differ in any of these hash apart, and the same frame recorded
// again hashes the same.
TEST_F(DrawPoolTest, MapFrameHashOfSprites)
{
    const TexturePtr texture = std::make_shared<PoolNamedTexture>(5, Size(32, 32));
    const TexturePtr other = std::make_shared<PoolNamedTexture>(6, Size(32, 32));
    struct Sprite
    {
        Rect dest, src;
        Color color;
        const TexturePtr* texture;
    };
    const TexturePtr* t = &texture;
    const TexturePtr* u = &other;
    const Sprite a{Rect(0, 0, 32, 32), Rect(0, 0, 32, 32), Color::white, t};
    const Sprite b{Rect(32, 0, 32, 32), Rect(0, 0, 32, 32), Color::white, t};
    // Every frame is compared with all the earlier ones. The pair at x = 1 and 31 is there because
    // it adds up to 32, just like x = 0 and 32 in the second frame, so a hash that merely summed
    // the corners would not tell them apart.
    const std::vector<std::vector<Sprite>> frames = {
        {a},
        {a, b},
        {b, a}, // one draw call in another order
        {a, {Rect(32, 0, 32, 32), Rect(0, 0, 32, 32), red, t}},
        {a, {Rect(32, 0, 32, 32), Rect(0, 0, 32, 32), Color::white, u}},
        {a, {Rect(33, 0, 32, 32), Rect(0, 0, 32, 32), Color::white, t}},   // moved
        {a, {Rect(32, 0, 33, 32), Rect(0, 0, 32, 32), Color::white, t}},   // wider
        {a, {Rect(32, 0, 32, 32), Rect(0, 1, 32, 31), Color::white, t}},   // another source
        {{Rect(1, 0, 32, 32), Rect(0, 0, 32, 32), Color::white, t},
         {Rect(31, 0, 32, 32), Rect(0, 0, 32, 32), Color::white, t}},      // two moves that sum alike
        {{Rect(-7, 3, 1, 1), Rect(31, 31, 1, 1), blue, t}, {Rect(-7, 3, 2, 1), Rect(31, 31, 1, 1), blue, t}},
        {{Rect(100000, -50000, 640, 480), Rect(1, 2, 3, 4), Color::white, t}},
    };
    // Hashes one frame: the draws are recorded, release() ends the frame, and only then is the
    // tracker's value the one for these draws.
    const auto hashOf = [&](const std::vector<Sprite>& frame) {
        DrawPool& p = select(DrawPoolType::MAP);
        for (const Sprite& s : frame)
            g_drawPool.addTexturedRect(s.dest, *s.texture, s.src, s.color);
        p.release();
        DrawPoolManager::resetCurrentType();
        return p.getHashTracker().getCurrent();
    };
    std::vector<uint64_t> hashes;
    for (const auto& frame : frames)
        hashes.push_back(hashOf(frame));
    for (size_t i = 0; i < frames.size(); ++i) {
        // By now all the other frames have gone through the same pool, so an equal hash also shows
        // that nothing of them is carried over.
        EXPECT_EQ(hashOf(frames[i]), hashes[i]) << "frame " << i << " recorded again";
        for (size_t j = 0; j < i; ++j) {
            // Frames 1 and 2 hold the same two quads in swapped order within one draw call. They
            // are the one pair that must hash alike, which is checked after the loop.
            if (!(i == 2 && j == 1)) // the same quads in one draw call draw the same
                EXPECT_NE(hashes[i], hashes[j]) << "frames " << j << " and " << i;
        }
    }
    EXPECT_EQ(hashes[1], hashes[2]);
}

// Normal frames, one of a flood's size, then normal frames again or a frame
// of nothing (a game's end), each taken by the main thread: the buffers kept
// for reuse come back to what the normal frames need, which they keep, so a
// normal frame then records without a new allocation.
TEST_F(DrawPoolTest, ReusedBuffersShrinkBackOnceAFloodIsOver)
{
    const TexturePtr texture = std::make_shared<PoolNamedTexture>(7, Size(8, 8));
    DrawPool& p = pool(DrawPoolType::CREATURE_OVERLAY);
    constexpr int Normal = 1'000, Flood = 200'000;
    // Records and commits the given number of quads, then takes the frame as the main thread
    // would, but without painting it. Buffers can only be handed back for reuse once their frame
    // was taken.
    const auto frame = [&](int quads) {
        g_drawPool.preDraw(DrawPoolType::CREATURE_OVERLAY, [&] {
            for (int i = 0; i < quads; ++i)
                g_drawPool.addTexturedRect(Rect(i % 100, i / 100, 8, 8), texture, Rect(0, 0, 8, 8));
        });
        p.takeFrame();
    };
    const struct
    {
        const char* name;
        // How many quads each later frame has and how many such frames run before memory is
        // measured. Normal frames need to pass the reuse window twice and one more; after an empty
        // frame a single one must be enough.
        int after, frames;
    } cases[] = {
        {"normal frames after it", Normal, 2 * DrawPool::ReuseWindowFrames + 1},
        {"a frame of nothing after it", 0, 1},
    };
    for (const auto& c : cases) {
        // Lets the reused buffers settle at the normal size first, so the measurement after it is
        // the level to come back to.
        for (int i = 0; i < 3; ++i)
            frame(Normal);
        const int64_t normal = dvtest::heapInUse();
        frame(Flood);
        // Makes sure that the flood really took memory. A quad is 24 floats of 4 bytes, 96 bytes;
        // half of that for 200,000 quads is 9.6 million bytes.
        ASSERT_GT(dvtest::heapInUse() - normal, int64_t(Flood) * 24 * 4 / 2) << c.name;
        for (int i = 0; i < c.frames; ++i)
            frame(c.after);
        // Allows 65,536 bytes above the normal level, well under one hundredth of what the flood
        // held.
        EXPECT_LE(dvtest::heapInUse() - normal, 64 << 10) << c.name;
        const int64_t steady = dvtest::heapInUse();
        frame(c.after);
        // Equality, not a limit: one more frame of the same kind must leave the heap as it was, so
        // the buffers kept are neither growing nor still shrinking.
        EXPECT_EQ(dvtest::heapInUse(), steady) << c.name << ": a frame like the one before";
    }
}

} // namespace
