// Attached effects: their byte settings, creation and the registry's errors,
// clones sharing Lua fields, children without cycles, and drawing: loops,
// offsets, the bounce, pulse and fade waves as the painter receives them,
// image effects from PNG files, and the lights of drawLight.
#include <gtest/gtest.h>

#include <algorithm>
#include <barrier>
#include <functional>
#include <thread>

#include "../graphics/poolrecorders.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/drawtrace.h"
#include "graphics/lightview.h"
#include "graphics/texturemanager.h"
#include "thingkit.h"
#include "world/attached/attachedeffectmanager.h"

using thingkit::TestThing;

namespace {

std::vector<Rect> g_rects;
void collectRects(const DrawTraceRecord& r)
{
    if (std::string(r.event) == "ADD_RECT")
        g_rects.push_back(r.rect);
}

// The draw world, keeping only the rectangles' places.
class Effects : public thingkit::DrawWorld
{
protected:
    void SetUp() override
    {
        DrawWorld::SetUp();
        g_rects.clear();
        drawtrace::hook.store(collectRects);
    }
    void TearDown() override
    {
        g_attachedEffects.clear();
        DrawWorld::TearDown();
    }
    // An image effect of a w x h PNG.
    AttachedEffectPtr image(uint16_t id, int w, int h)
    {
        const std::string name = "fx" + std::to_string(id);
        dvtest::sh("convert -size " + std::to_string(w) + "x" + std::to_string(h) + " xc:red " +
                   dvtest::quote((dir / (name + ".png")).string()));
        EXPECT_TRUE(g_attachedEffects.registerByImage(id, name, "/" + name, false));
        return g_attachedEffects.getById(id);
    }
};

} // namespace

TEST_F(Effects, BytesClampAndDirectionsStayInTheirEight)
{
    auto e = AttachedEffect::create(1, ThingCategoryEffect);
    ASSERT_TRUE(e);
    struct Case
    {
        float value, speed;
    };
    for (const Case c : {Case{1.5f, 1.5f}, {0.25f, 0.25f}, {3.0f, 2.55f}, {1000.0f, 2.55f}, {-1.0f, 0.0f}}) {
        e->setSpeed(c.value);
        e->setOpacity(c.value);
        EXPECT_FLOAT_EQ(e->getSpeed(), c.speed) << c.value;
        EXPECT_FLOAT_EQ(e->getOpacity(), c.speed) << c.value;
    }
    e->setDirection(Plx::Direction(9));
    EXPECT_EQ(e->getDirection(), Plx::NorthWest);
    e->setOffset(10, 5);
    e->setOnTopByDir(Plx::Direction(8), true);
    e->setDirOffset(Plx::Direction(200), 1, 2, true);
    for (int d = 0; d < 8; ++d) {
        EXPECT_FALSE(e->isOnTop(Plx::Direction(d))) << d;
        EXPECT_EQ(e->getOffset(Plx::Direction(d)), Point(10, 5)) << d;
    }
    e->setDirOffset(Plx::South, -3, 4, true);
    EXPECT_EQ(e->getOffset(Plx::South), Point(-3, 4));
    EXPECT_TRUE(e->isOnTop(Plx::South));
}

TEST_F(Effects, CreationAndTheRegistrysErrors)
{
    EXPECT_TRUE(AttachedEffect::create(2, ThingCategoryEffect));
    for (auto [id, category] : {std::pair{0, 2}, {3, 2}, {1, 4}}) {
        EXPECT_FALSE(AttachedEffect::create(uint16_t(id), ThingCategory(category)));
        const auto logged = takeErrors();
        ASSERT_EQ(logged.size(), 1u);
        EXPECT_EQ(logged[0], fmt::format("AttachedEffectManager::getInstance({}, {}): invalid thing with id or category.",
                                         id, category));
    }
    EXPECT_TRUE(g_attachedEffects.registerByThing(1, "spark", 1, ThingCategoryEffect));
    EXPECT_TRUE(g_attachedEffects.registerByThing(2, "far", 40, ThingCategoryEffect)) << "not checked here";
    EXPECT_FALSE(g_attachedEffects.registerByThing(1, "again", 2, ThingCategoryEffect));
    EXPECT_FALSE(g_attachedEffects.registerByImage(2, "picture", "/fx", true));
    EXPECT_FALSE(g_attachedEffects.registerByImage(3, "picture", "/missing", true));
    EXPECT_FALSE(g_attachedEffects.getById(9));
    EXPECT_FALSE(g_attachedEffects.getById(2));
    EXPECT_EQ(takeErrors(), (std::vector<std::string>{
                                "AttachedEffectManager::registerByThing(1, again): has already been registered.",
                                "AttachedEffectManager::registerByImage(2, picture): has already been registered.",
                                "AttachedEffectManager::registerByImage(3, picture): Texture(/missing) not found.",
                                "AttachedEffectManager::getById(9): not found.",
                                "AttachedEffectManager::getById(2): invalid thing with id 40.",
                            }));
    g_attachedEffects.remove(1);
    EXPECT_FALSE(g_attachedEffects.getById(1));
}

TEST_F(Effects, ClonesShareTheTemplatesFields)
{
    auto tmpl = g_attachedEffects.registerByThing(5, "glow", 1, ThingCategoryEffect);
    tmpl->setLoop(3);
    auto first = g_attachedEffects.getById(5);
    ASSERT_TRUE(first);
    EXPECT_NE(first, tmpl);
    EXPECT_EQ(first->getName(), "glow");
    EXPECT_EQ(first->getLoop(), 3);
    g_lua.pushInteger(42);
    tmpl->luaSetField("answer");
    auto second = g_attachedEffects.getById(5);
    first.reset();
    second->luaGetField("answer");
    EXPECT_EQ(g_lua.popInteger(), 42) << "a template's field is seen by its clones";
    second.reset();
    tmpl->luaGetField("answer");
    EXPECT_EQ(g_lua.popInteger(), 42) << "and outlives them";
}

TEST_F(Effects, ChildrenNeverFormACycle)
{
    auto parent = AttachedEffect::create(1, ThingCategoryEffect), child = AttachedEffect::create(1, ThingCategoryEffect),
         grandchild = AttachedEffect::create(2, ThingCategoryEffect), other = AttachedEffect::create(1, ThingCategoryEffect);
    EXPECT_TRUE(parent->attachEffect(child));
    EXPECT_TRUE(child->attachEffect(grandchild));
    EXPECT_TRUE(other->attachEffect(grandchild)) << "a child of two parents";
    for (const auto& looping : {grandchild, child, parent})
        EXPECT_FALSE(grandchild->attachEffect(looping));
    EXPECT_FALSE(parent->attachEffect(parent));
    EXPECT_TRUE(grandchild->getEffects().empty());
    EXPECT_EQ(parent->getEffects().size(), 1u);
}

TEST_F(Effects, ALoopOfTwoEndsAfterTwoWrapsAndItsOwnerLetsItGo)
{
    auto owner = std::make_shared<TestThing>(ThingCategoryCreature, 1);
    auto e = AttachedEffect::create(1, ThingCategoryEffect); // four phases of 75 ms
    e->setLoop(2);
    onEvent(*e, "onDetach");
    owner->attachEffect(e);
    select(DrawPoolType::MAP);
    // Frames every 25 ms: phases 0 to 3 take 300 ms, then the timer starts
    // over and the next frame sees phase 0, a wrap.
    std::vector<int> wraps;
    for (int64_t t = 0; t <= 700; t += 25) {
        at(t);
        const int before = e->getLoop();
        owner->drawAttachedEffect(Point(100, 100), Point(100, 100), nullptr, false);
        if (e->getLoop() != before)
            wraps.push_back(int(t));
    }
    // Past the second wrap (which ends the last loop) a third must not take
    // the count below 0, where it would loop for ever.
    EXPECT_EQ(wraps, (std::vector<int>{250, 475})) << "two wraps, the second ends the last loop";
    EXPECT_EQ(e->getLoop(), 0);
    EXPECT_EQ(owner->getAttachedEffects().size(), 1u) << "it stays until the next dispatcher cycle";
    g_dispatcher.poll();
    EXPECT_TRUE(owner->getAttachedEffects().empty());
    EXPECT_NE(events().find("onDetach"), std::string::npos);
}

TEST_F(Effects, ImageOffsetsBounceAndPulseAsDrawn)
{
    auto e = image(20, 32, 16);
    ASSERT_TRUE(e);
    select(DrawPoolType::MAP);
    e->draw(Point(100, 100), false);
    e->setOffset(10, 5);
    e->draw(Point(100, 100), false);
    select(DrawPoolType::MAP, 2.0f);
    e->draw(Point(100, 100), false);
    e->setSize(Size(8, 8));
    e->draw(Point(100, 100), false);
    EXPECT_EQ(g_rects, (std::vector<Rect>{Rect(100, 100, 32, 16), Rect(90, 95, 32, 16), Rect(80, 90, 64, 32),
                                          Rect(80, 90, 16, 16)}));

    // A bounce of {0, 10, 1000}: up and left by one pixel per 10 ms, back
    // within a 200 ms period.
    auto b = image(21, 4, 4);
    select(DrawPoolType::MAP);
    at(1000);
    b->setBounce(0, 10, 1000);
    g_rects.clear();
    for (int64_t t : {0, 50, 100, 150, 200, 230})
        at(1000 + t), b->draw(Point(50, 50), false);
    std::vector<int> lifts;
    for (const Rect& r : g_rects)
        lifts.push_back(50 - r.x());
    EXPECT_EQ(lifts, (std::vector<int>{0, 5, 10, 5, 0, 3}));

    auto p = image(22, 10, 10);
    at(0);
    p->setPulse(0, 50, 100);
    g_rects.clear();
    DrawPool& pool = select(DrawPoolType::MAP);
    at(30);
    p->draw(Point(0, 0), false);
    EXPECT_EQ(pool.getScale(), 1.0f) << "the scale is restored";
    ASSERT_EQ(g_rects.size(), 1u);
}

// What the pools replay: the sizes and opacities the painter receives for
// an effect drawn at a moment of its waves, then a filled rectangle that
// shows what the effect left behind.
TEST_F(Effects, PulseAndFadeAsThePainterReceivesThem)
{
    struct Case
    {
        const char* name;
        float poolScale;
        int64_t at; // ms after the waves were set
        bool pulse, fade; // pulse {0, 50, 100}, fade {0, 100, 100}
        int side; // of the 10 x 10 image as drawn
        float opacity;
    };
    const Case cases[] = {
        {"nothing", 1.0f, 30, false, false, 10, 1.0f},
        {"pulse rising", 1.0f, 30, true, false, 13, 1.0f},     // 1 + 30 / 100
        {"pulse at its top", 1.0f, 50, true, false, 15, 1.0f}, // the wave's top is 50
        {"pulse falling", 1.0f, 80, true, false, 12, 1.0f},
        {"pulse at scale 2", 2.0f, 30, true, false, 23, 1.0f}, // 2 + 30 / 100
        {"fade rising", 1.0f, 30, false, true, 10, 0.3f},
        {"fade falling", 1.0f, 150, false, true, 10, 0.5f},
        {"fade at scale 2", 2.0f, 150, false, true, 20, 1.0f}, // 150 of 200, clamped
        // The fade reads the pulsed scale 1.5: 150 of its 150.
        {"pulse and fade", 1.0f, 150, true, true, 15, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto e = image(60, 10, 10);
        at(0);
        if (c.pulse)
            e->setPulse(0, 50, 100);
        if (c.fade)
            e->setFade(0, 100, 100);
        at(c.at);
        painter.calls.clear();
        float scaleAfter = 0;
        g_drawPool.preDraw(DrawPoolType::LIGHT, [&] {
            DrawPool& pool = *g_drawPool.getCurrentPool();
            pool.setScale(c.poolScale);
            e->draw(Point(0, 0), false);
            scaleAfter = pool.getScale();
            g_drawPool.addFilledRect(Rect(0, 0, 1, 1), Color::red);
        });
        g_drawPool.drawPool(DrawPoolType::LIGHT);
        EXPECT_EQ(scaleAfter, c.poolScale) << "the pulse gives the scale back";
        ASSERT_EQ(painter.calls.size(), 2u);
        const PainterCall& drawn = painter.calls[0];
        ASSERT_EQ(drawn.vertices, 6);
        const auto [minX, maxX] = std::minmax({drawn.vertexData[0], drawn.vertexData[2], drawn.vertexData[4],
                                               drawn.vertexData[6], drawn.vertexData[8], drawn.vertexData[10]});
        EXPECT_EQ(int(maxX - minX), c.side);
        EXPECT_FLOAT_EQ(drawn.opacity, c.opacity);
        EXPECT_FLOAT_EQ(painter.calls[1].opacity, 1.0f) << "the fade gives the opacity back";
        g_attachedEffects.clear();
    }
}

// A pulse to a scale draws an image as the plain draw at that scale does,
// which is how a thing type reads the pulse (through the pool's scale).
TEST_F(Effects, APulsedImageIsDrawnAsAtThePulsedScale)
{
    auto plain = image(61, 10, 6), pulsed = image(62, 10, 6);
    plain->setOffset(3, 2);
    pulsed->setOffset(3, 2);
    at(0);
    pulsed->setPulse(0, 50, 100);
    for (const int64_t t : {20, 40}) {
        SCOPED_TRACE(t);
        at(t);
        const float to = 1.0f + float(t) / 100.0f;
        select(DrawPoolType::MAP, to);
        plain->draw(Point(20, 20), false);
        ASSERT_EQ(g_rects.size(), 1u);
        const Rect atScale = g_rects[0];
        g_rects.clear();
        select(DrawPoolType::MAP);
        pulsed->draw(Point(20, 20), false);
        ASSERT_EQ(g_rects.size(), 1u);
        EXPECT_EQ(g_rects[0].size(), atScale.size());
        // The offset is taken at the pool's own scale, before the pulse.
        EXPECT_EQ(g_rects[0].topLeft(), Point(17, 18));
        g_rects.clear();
    }
}

// drawLight adds the lights of an effect and of its children at the point
// it is given, whatever the effect's offset or pass, and draws nothing.
TEST_F(Effects, DrawLightAddsTheLightsOfAnEffectAndItsChildren)
{
    const Light warm{4, 200}, cold{6, 30};
    struct Case
    {
        const char* name;
        std::function<AttachedEffectPtr()> make;
        bool withView;
        std::vector<std::pair<Point, Light>> sources;
    };
    const auto lit = [this](uint16_t id, const Light& light) {
        auto e = image(id, 4, 4);
        e->setLight(light);
        return e;
    };
    const Point dest(40, 30);
    const Case cases[] = {
        {"an image's light at the point, not at its offset", [&] {
             auto e = lit(70, warm);
             e->setOffset(10, 10);
             return e;
         }, true, {{dest, warm}}},
        {"no light view", [&] { return lit(70, warm); }, false, {}},
        {"no light", [&] { return image(70, 4, 4); }, true, {}},
        {"an effect drawn in the upper pass", [&] {
             auto e = lit(70, warm);
             e->setOnTopByDir(Plx::North, true);
             return e;
         }, true, {{dest, warm}}},
        {"the parent's light, then its child's", [&] {
             auto e = lit(70, warm);
             e->attachEffect(lit(71, cold));
             return e;
         }, true, {{dest, warm}, {dest, cold}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AttachedEffectPtr e = c.make();
        ASSERT_TRUE(e);
        LightView view(Size(-1, -1), nullptr);
        view.setGlobalLight(Light{0, 215});
        select(DrawPoolType::MAP);
        e->drawLight(dest, c.withView ? &view : nullptr);
        ASSERT_EQ(view.getSources().size(), c.sources.size());
        for (size_t i = 0; i < c.sources.size(); ++i) {
            EXPECT_EQ(view.getSources()[i].pos, c.sources[i].first);
            EXPECT_EQ(view.getSources()[i].intensity, c.sources[i].second.intensity);
            EXPECT_EQ(view.getSources()[i].color, c.sources[i].second.color);
        }
        EXPECT_TRUE(g_rects.empty()) << "only lights";
        g_attachedEffects.clear();
    }
}

// A loop counts under drawLight as under draw: with four phases of 75 ms
// drawn every 25 ms the first wrap comes at 250 ms and ends a loop of one,
// and no light comes after it.
TEST_F(Effects, DrawLightCountsTheLoop)
{
    auto e = AttachedEffect::create(1, ThingCategoryEffect);
    ASSERT_TRUE(e);
    e->setLight(Light{4, 200});
    e->setLoop(1);
    std::vector<int> lit;
    for (int64_t t = 0; t <= 400; t += 25) {
        at(t);
        LightView view(Size(-1, -1), nullptr);
        view.setGlobalLight(Light{0, 215});
        select(DrawPoolType::MAP);
        e->drawLight(Point(1, 1), &view);
        if (!view.getSources().empty())
            lit.push_back(int(t));
    }
    EXPECT_EQ(lit, (std::vector<int>{0, 25, 50, 75, 100, 125, 150, 175, 200, 225}));
    EXPECT_EQ(e->getLoop(), 0);
}

TEST_F(Effects, AWaveWithoutPeriodIsItsMinimum)
{
    auto b = image(23, 40, 40);
    select(DrawPoolType::MAP, 0.1f);
    b->setBounce(6, 4, 1000); // 2 x 4 x 0.1 truncates to 0
    at(70);
    b->draw(Point(50, 50), false);
    ASSERT_EQ(g_rects.size(), 1u);
    EXPECT_EQ(g_rects[0].x(), 50) << "the minimum 6 x 0.1 truncates to 0";
}

TEST_F(Effects, AChildOfTwoParentsIsDrawnUnderBoth)
{
    auto child = image(30, 2, 2), left = image(31, 4, 4), right = image(32, 6, 6);
    left->attachEffect(child);
    right->attachEffect(child);
    select(DrawPoolType::MAP);
    left->draw(Point(10, 10), false);
    right->draw(Point(40, 40), false);
    EXPECT_EQ(g_rects, (std::vector<Rect>{Rect(10, 10, 4, 4), Rect(10, 10, 2, 2), Rect(40, 40, 6, 6),
                                          Rect(40, 40, 2, 2)}));
}

// The map and the interface are recorded on two threads: both draw one
// marked thing's colour and one attached effect every frame, while the
// logic thread moves the frame clock between frames.
TEST_F(Effects, TwoRecordersDrawOneMarkedThingAndEffect)
{
    drawtrace::hook.store(nullptr); // its record is the test's, of one thread
    TestThing thing(ThingCategoryItem, 100, true);
    thing.setMarked("red");
    auto e = AttachedEffect::create(1, ThingCategoryEffect);
    auto picture = image(40, 8, 8);
    e->setLoop(100);
    e->attachEffect(picture);
    constexpr int Frames = 300;
    std::barrier frame(2);
    std::vector<float> workerAlphas(Frames);
    std::thread worker([&] {
        DrawPoolManager::setCurrentType(DrawPoolType::FOREGROUND_UI);
        for (int i = 0; i < Frames; ++i) {
            frame.arrive_and_wait();
            workerAlphas[i] = thing.getMarkedColor().aF();
            e->draw(Point(5, 5), false);
            frame.arrive_and_wait();
        }
        DrawPoolManager::resetCurrentType();
    });
    select(DrawPoolType::MAP);
    int mismatches = 0;
    for (int i = 0; i < Frames; ++i) {
        at(int64_t(i) * 17);
        frame.arrive_and_wait();
        const float alpha = thing.getMarkedColor().aF();
        e->draw(Point(5, 5), false);
        frame.arrive_and_wait();
        mismatches += workerAlphas[i] != alpha;
    }
    worker.join();
    EXPECT_EQ(mismatches, 0) << "both threads see the same blink in a frame";
    EXPECT_TRUE(thing.isMarked());
    EXPECT_GE(e->getLoop(), 0);
}

TEST_F(Effects, AMoveCoversItsSquaresOverTheDuration)
{
    auto e = image(50, 4, 4);
    e->setDuration(100);
    select(DrawPoolType::MAP);
    at(0);
    e->move(Position(10, 10, 7), Position(12, 9, 7)); // two squares east, one north
    for (int64_t t : {0, 50, 100, 400})
        at(t), e->draw(Point(0, 0), false);
    EXPECT_EQ(g_rects, (std::vector<Rect>{Rect(0, 0, 4, 4), Rect(32, -16, 4, 4), Rect(64, -32, 4, 4),
                                          Rect(64, -32, 4, 4)}));
}

TEST_F(Effects, OnTopAndTheInterfaceChooseTheirPass)
{
    auto e = image(51, 4, 4);
    e->setOnTopByDir(Plx::East, true);
    select(DrawPoolType::MAP);
    e->draw(Point(1, 1), true);  // north is drawn in the lower pass
    e->draw(Point(2, 2), false);
    e->setDirection(Plx::East);
    e->draw(Point(3, 3), false);
    e->draw(Point(4, 4), true);
    e->setCanDrawOnUI(false);
    select(DrawPoolType::FOREGROUND_UI);
    e->draw(Point(5, 5), true);
    e->setTransform(true);
    select(DrawPoolType::MAP);
    e->draw(Point(6, 6), true);
    EXPECT_EQ(g_rects, (std::vector<Rect>{Rect(2, 2, 4, 4), Rect(4, 4, 4, 4)}));
}
