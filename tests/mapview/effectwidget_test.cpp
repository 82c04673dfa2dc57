// The effect and missile widgets: their operations and style keys, the
// thing's frame buffer in the padding rectangle, and the shader handed on.
#include <gtest/gtest.h>

#include <functional>

#include "graphics/paintershaderprogram.h"
#include "graphics/shadermanager.h"
#include "widgetkit.h"

using namespace widgetkit;

namespace {

// Checks the widgets that show a single effect or missile, and the shader hand-over they share
// with the item widget. Most tests are tables of steps: a row acts on a widget, then the same
// getters are compared with the row's values. In the operation tables one widget lives through the
// whole table, so row order is part of the test; the style rows build a new widget each. Setup
// drains the dispatcher and the repaint request, so that a later repaint can be blamed on the step
// just taken.
class EffectWidget : public Widgets
{
protected:
    void SetUp() override
    {
        Widgets::SetUp();
        g_dispatcher.poll();
        takeRepaint();
    }
    // A widget with a padding rectangle of (14, 24) 64 x 64.
    template<typename T>
    static std::shared_ptr<T> make()
    {
        auto w = std::make_shared<T>();
        w->setRect(Rect(10, 20, 72, 72));
        // Padding 4 takes 8 off each side length, 72 - 8 = 64, and moves the corner from (10, 20)
        // to (14, 24).
        w->setPadding(4);
        return w;
    }
};

TEST_F(EffectWidget, EffectOperations)
{
    auto widget = make<UIEffect>();
    EXPECT_TRUE(widget->isDraggable());
    EXPECT_TRUE(widget->isEffectVisible());
    EXPECT_FALSE(widget->isVirtual());
    // It has the same id 1 as the effect the widget makes, so the id cannot tell them apart and
    // the rows compare pointers.
    const auto handed = std::make_shared<Effect>();
    handed->setId(1);
    // Filled by the second row's check and read by the two after it: setting the same id again, or
    // id 40, which has no type, must leave the very same object in place.
    EffectPtr made;
    struct Row
    {
        const char* name;
        std::function<void()> act;
        int id;
        std::function<void()> check;
    };
    const Row rows[] = {
        {"none at first", [] {}, 0, [&] { EXPECT_EQ(widget->getEffect(), nullptr); }},
        {"an id makes an effect", [&] { widget->setEffectId(1); }, 1, [&] { made = widget->getEffect(); }},
        {"again the same effect", [&] { widget->setEffectId(1); }, 1, [&] { EXPECT_EQ(widget->getEffect(), made); }},
        {"an id without a type", [&] { widget->setEffectId(40); }, 1, [&] { EXPECT_EQ(widget->getEffect(), made); }},
        {"an effect handed over", [&] { widget->setEffect(handed); }, 1, [&] { EXPECT_EQ(widget->getEffect(), handed); }},
        {"id 0 releases it too", [&] { widget->setEffectId(0); }, 0, [&] { EXPECT_EQ(widget->getEffect(), nullptr); }},
        {"clear with none", [&] { widget->clearEffect(); }, 0, [&] { EXPECT_EQ(widget->getEffect(), nullptr); }},
        {"none handed over", [&] { widget->setEffectId(1); widget->setEffect(nullptr); }, 0, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        row.act();
        EXPECT_EQ(widget->getEffectId(), row.id);
        // The call also clears the request, so a failure is reported for the row that caused it
        // and not for the next.
        EXPECT_FALSE(takeRepaint()) << "the effect asks for none";
        if (row.check)
            row.check();
    }
    // The last row left the widget without an effect, so the id found below comes from the style.
    style(*widget, "effect-id: 1\neffect-visible: false\nvirtual: true\n");
    EXPECT_EQ(widget->getEffectId(), 1);
    EXPECT_FALSE(widget->isEffectVisible());
    EXPECT_TRUE(widget->isVirtual());
    // Nothing has taken the errors earlier in this test, so one raised by a table row, such as the
    // unknown id 40, would show up here too.
    EXPECT_EQ(takeErrors(), std::vector<std::string>{});
}

// Unlike the creature widget, this one does not store a direction for later. East set without a
// missile is lost, and the next id faces south. Each setMissileId with a valid id starts from
// south again, even when the id is the same, while a missile handed over keeps its own direction.
TEST_F(EffectWidget, MissileOperations)
{
    auto widget = make<UIMissile>();
    EXPECT_TRUE(widget->isDraggable());
    EXPECT_TRUE(widget->isMissileVisible());
    struct Row
    {
        const char* name;
        std::function<void()> act;
        int id;
        Plx::Direction direction;
    };
    const Row rows[] = {
        {"no missile has no direction", [] {}, 0, Plx::InvalidDirection},
        {"a direction without a missile does nothing", [&] { widget->setDirection(Plx::East); }, 0, Plx::InvalidDirection},
        {"an id faces south", [&] { widget->setMissileId(1); }, 1, Plx::South},
        {"a direction turns it", [&] { widget->setDirection(Plx::NorthWest); }, 1, Plx::NorthWest},
        {"the next id faces south again", [&] { widget->setMissileId(1); }, 1, Plx::South},
        {"id 0 releases", [&] { widget->setMissileId(0); }, 0, Plx::InvalidDirection},
        {"a missile handed over keeps its direction",
         [&] {
             auto m = std::make_shared<Missile>();
             m->setId(1);
             m->setDirection(Plx::West);
             widget->setMissile(m);
         },
         1, Plx::West},
        {"clear", [&] { widget->clearMissile(); }, 0, Plx::InvalidDirection},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        row.act();
        EXPECT_EQ(widget->getMissileId(), row.id);
        // With no missile the widget reports InvalidDirection, so the direction also tells whether
        // one is shown.
        EXPECT_EQ(widget->getDirection(), row.direction);
        EXPECT_FALSE(takeRepaint());
    }
}

// Keys are applied in the order written. Direction 1 turns the missile to the east only when
// missile-id came before it; in the other order there is nothing to turn yet and the missile ends
// up facing south.
TEST_F(EffectWidget, MissileStyleKeys)
{
    struct Row
    {
        const char* style;
        int id;
        Plx::Direction direction;
    };
    const Row rows[] = {
        {"missile-id: 1\ndirection: 1", 1, Plx::East},
        {"direction: 1\nmissile-id: 1", 1, Plx::South},
        {"direction: 1", 0, Plx::InvalidDirection},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.style);
        auto widget = make<UIMissile>();
        style(*widget, row.style);
        EXPECT_EQ(widget->getMissileId(), row.id);
        EXPECT_EQ(widget->getDirection(), row.direction);
    }
    auto widget = make<UIMissile>();
    style(*widget, "missile-visible: false\nvirtual: true\n");
    EXPECT_FALSE(widget->isMissileVisible());
    EXPECT_TRUE(widget->isVirtual());
    // Besides checking, this empties the error list, and the loop below relies on that when it
    // expects exactly one error per bad style.
    EXPECT_EQ(takeErrors(), std::vector<std::string>{});

    // One value is no number and the other no boolean. Either ends the style, so virtual stays
    // false and the width keeps the 72 from make() instead of becoming 30.
    for (const char* bad : {"missile-id: x\nvirtual: true\nwidth: 30", "missile-visible: 2\nvirtual: true\nwidth: 30"}) {
        SCOPED_TRACE(bad);
        auto w = make<UIMissile>();
        style(*w, bad);
        EXPECT_FALSE(w->isVirtual());
        EXPECT_EQ(w->getWidth(), 72);
        const std::vector<std::string> errors = takeErrors();
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find("failed to cast node value"), std::string::npos) << errors[0];
    }
}

// The thing is drawn at (0, 0) of a 32 x 32 buffer in the buffer's own coordinates, and the buffer
// is released into 64 x 64, so it appears at twice its size. The background goes straight to the
// widget's rectangle in interface coordinates.
TEST_F(EffectWidget, TheThingIsDrawnThroughAFrameBufferIntoThePaddingRectangle)
{
    auto effect = make<UIEffect>();
    effect->setEffectId(1);
    auto missile = make<UIMissile>();
    missile->setMissileId(1);
    for (const UIWidgetPtr& widget : std::vector<UIWidgetPtr>{effect, missile}) {
        SCOPED_TRACE(widget == effect ? "effect" : "missile");
        widget->setBackgroundColor(Color(0, 0, 255, 255));
        const WidgetFrame frame = record(widget);
        ASSERT_EQ(frame.passes.size(), 1u);
        EXPECT_EQ(frame.passes[0].size, Size(32, 32));
        EXPECT_EQ(frame.passes[0].dest, Rect(14, 24, 64, 64));
        EXPECT_EQ(frame.passes[0].flip, FlipDirection::NONE);
        ASSERT_EQ(frame.added.size(), 2u);
        EXPECT_EQ(frame.added[0].dest, widget->getRect()) << "the background first";
        EXPECT_EQ(frame.added[1].dest, Rect(0, 0, 32, 32));
    }
    // Hidden things leave the widget.
    effect->setEffectVisible(false);
    missile->setMissileVisible(false);
    for (const UIWidgetPtr& widget : std::vector<UIWidgetPtr>{effect, missile}) {
        const WidgetFrame frame = record(widget);
        EXPECT_TRUE(frame.passes.empty());
        ASSERT_EQ(frame.added.size(), 1u);
        EXPECT_EQ(frame.added[0].dest, widget->getRect());
    }
}

// The item widget too: the widget's shader is its thing's, set on the thing
// shown and on one made later.
TEST_F(EffectWidget, TheThingShownTakesTheWidgetsShader)
{
    const auto tint = std::make_shared<PainterShaderProgram>();
    // The name has to be known to the manager before a widget can be given it by name.
    ASSERT_TRUE(g_shaders.registerShader("tint", tint));
    auto effect = make<UIEffect>();
    auto missile = make<UIMissile>();
    auto item = make<UIItem>();
    struct Row
    {
        const char* name;
        UIWidgetPtr widget;
        // The widgets have differently named setters and getters for their things, so each row
        // wraps its own pair and the loop can treat the three alike.
        std::function<void(int)> setId;
        std::function<ThingPtr()> shown;
        int id;
    };
    const Row rows[] = {
        {"effect", effect, [&](int id) { effect->setEffectId(id); }, [&] { return ThingPtr(effect->getEffect()); }, 1},
        {"missile", missile, [&](int id) { missile->setMissileId(id); }, [&] { return ThingPtr(missile->getMissile()); }, 1},
        {"item", item, [&](int id) { item->setItemId(id); }, [&] { return ThingPtr(item->getItem()); }, PlainItem},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        UIWidget& widget = *row.widget;
        widget.setShader("tint");
        // The name is remembered but hasShader() asks the thing, so it stays false until the next
        // line but one makes the thing and passes the shader on.
        EXPECT_FALSE(widget.hasShader()) << "no thing to hold it";
        row.setId(row.id);
        // Stops the test before the null pointer would be dereferenced below.
        ASSERT_NE(row.shown(), nullptr);
        EXPECT_EQ(row.shown()->getShader(), tint);
        EXPECT_TRUE(widget.hasShader());
        widget.setShader("");
        EXPECT_EQ(row.shown()->getShader(), nullptr);
        EXPECT_FALSE(widget.hasShader());
        // This time a thing is already shown, so the shader reaches it at once and not on
        // creation.
        widget.setShader("tint");
        EXPECT_EQ(row.shown()->getShader(), tint);
        row.setId(0);
        EXPECT_FALSE(widget.hasShader());
    }
    // The manager is a global that outlives the test, so it is shut down after the last use of the
    // name.
    g_shaders.terminate();
}

} // namespace
