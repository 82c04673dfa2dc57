// The creature widget: its operations and style keys, and its frames in the
// interface pool: the creature's frame buffer in the padding rectangle or a
// square at its corner, and the outfit and mark that a draw hands to the
// logic thread.
#include <gtest/gtest.h>

#include <functional>

#include "widgetkit.h"

using namespace widgetkit;

namespace {

// Drives a creature widget through setters, style text and recorded frames. The fixture drains the
// dispatcher and the repaint request after building the widget, so what a test sees later comes
// from its own steps. Drawing and changing are kept apart: record() collects a frame, while
// changes to the creature wait in g_dispatcher until poll() runs them. The tests of that hand-over
// therefore go in the order change, record, check, poll, check. The take functions hand over what
// has piled up since the last call, so a call whose result is ignored is there to clear it.
class CreatureWidget : public Widgets
{
protected:
    void SetUp() override
    {
        Widgets::SetUp();
        widget = std::make_shared<UICreature>();
        widget->setRect(Rect(10, 20, 72, 72));
        widget->setPadding(4); // padding rectangle (14, 24) 64 x 64
        g_dispatcher.poll();
        takeRepaint();
    }
    void TearDown() override
    {
        widget.reset();
        Widgets::TearDown();
    }
    // Builds a creature apart from the widget, wearing look 1/0, so a test can keep its own
    // pointer and change or inspect the creature behind the widget's back.
    std::shared_ptr<Monster> monster(Plx::Direction direction = Plx::South)
    {
        auto m = std::make_shared<Monster>();
        m->setId(9);
        m->setOutfit(look(1, 0, ThingCategoryCreature), false);
        m->setDirection(direction);
        return m;
    }
    // The rectangles drawn inside the creature's frame buffer (the base
    // widget draws none here).
    static size_t passes(const WidgetFrame& frame) { return frame.added.size(); }

    std::shared_ptr<UICreature> widget;
};

// The rows share one widget and run in order, so each starts from the state the row before left.
// North, stored in the second row while there is no creature, becomes visible in the third, when
// the outfit makes one.
TEST_F(CreatureWidget, Operations)
{
    EXPECT_EQ(widget->getCreature(), nullptr);
    EXPECT_EQ(widget->getCreatureSize(), 0);
    EXPECT_TRUE(widget->isCentered());
    EXPECT_EQ(widget->getOutfit(), Outfit());
    const auto west = monster(Plx::West);
    struct Row
    {
        const char* name;
        std::function<void()> act;
        bool hasCreature;
        Plx::Direction direction;
        std::function<void()> check;
    };
    const Row rows[] = {
        {"no creature has no direction", [] {}, false, Plx::InvalidDirection, {}},
        {"a stored direction shows nothing", [&] { widget->setDirection(Plx::North); }, false, Plx::InvalidDirection, {}},
        {"an outfit makes a creature facing that direction", [&] { widget->setOutfit(look(1, 0, ThingCategoryCreature)); },
         true, Plx::North, [&] { EXPECT_EQ(widget->getCreature()->getOutfit(), look(1, 0, ThingCategoryCreature)); }},
        {"a direction turns the creature", [&] { widget->setDirection(Plx::East); }, true, Plx::East, {}},
        {"a creature handed over brings its direction and outfit", [&] { widget->setCreature(west); }, true, Plx::West,
         [&] {
             EXPECT_EQ(widget->getCreature(), west);
             EXPECT_EQ(widget->getOutfit(), west->getOutfit());
         }},
        {"the next outfit keeps that direction",
         [&] {
             // Dropping the creature first forces setOutfit to make a new one. That one faces west
             // because the widget took over the direction of the creature it was handed, and
             // releasing the creature does not reset it.
             widget->setCreature(nullptr);
             widget->setOutfit(look(2, 0, ThingCategoryCreature));
         },
         true, Plx::West, [&] { EXPECT_NE(widget->getCreature(), west); }},
        {"none resets the outfit", [&] { widget->setCreature(nullptr); }, false, Plx::InvalidDirection,
         [&] { EXPECT_EQ(widget->getOutfit(), Outfit()); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        row.act();
        EXPECT_EQ(widget->getCreature() != nullptr, row.hasCreature);
        EXPECT_EQ(widget->getDirection(), row.direction);
        // Rows without an extra check hold an empty std::function, which tests false; calling it
        // would throw std::bad_function_call.
        if (row.check)
            row.check();
    }
    // A fresh widget faces its creature south.
    auto fresh = std::make_shared<UICreature>();
    fresh->setOutfit(look(1, 0, ThingCategoryCreature));
    EXPECT_EQ(fresh->getDirection(), Plx::South);
    // The size makes the widget a square at its corner.
    widget->setCreatureSize(40);
    // The corner (10, 20) stays and both sides shrink from 72 to 40.
    EXPECT_EQ(widget->getCreatureSize(), 40);
    EXPECT_EQ(widget->getRect(), Rect(10, 20, 40, 40));
    widget->setCenter(false);
    EXPECT_FALSE(widget->isCentered());
}

// The listener sits on the creature made by the first setOutfit, so dressing that one at creation
// is not recorded. That the second outfit reaches the listener shows that the widget dresses the
// creature it has instead of making another.
TEST_F(CreatureWidget, AnOutfitRaisesTheCreaturesOwnEvent)
{
    widget->setOutfit(look(1, 0, ThingCategoryCreature));
    listen(*widget->getCreature(), {"onOutfitChange"});
    widget->setOutfit(look(2, 0, ThingCategoryCreature));
    // The event carries the new look first and the old one second.
    EXPECT_EQ(takeEvents(), "onOutfitChange look 2/0 look 1/0");
    widget->setOutfit(look(2, 0, ThingCategoryCreature));
    EXPECT_EQ(takeEvents(), "") << "no change, no event";
}

// Each row styles a fresh widget, so order matters just within a row's own text. Direction 1
// before the id is picked up when the creature is made, while direction 3 after the id leaves it
// facing south, unlike setDirection, which turns a living creature at once. A size of 300 wraps to
// 300 - 256 = 44.
TEST_F(CreatureWidget, StyleKeys)
{
    struct Row
    {
        const char* name;
        const char* style;
        std::function<void(UICreature&)> check;
    };
    const Row rows[] = {
        {"a head colour dresses the default outfit", "outfit-head: 94", [](UICreature& w) {
             ASSERT_NE(w.getCreature(), nullptr);
             // The id stays at the default 0: a colour key is enough to make a creature, even with
             // no id given.
             EXPECT_EQ(w.getOutfit().getId(), 0);
             EXPECT_EQ(w.getOutfit().getHead(), 94);
             EXPECT_EQ(w.getOutfit().getHeadColor(), getOutfitColor(94));
         }},
        {"an id is of a creature", "outfit-id: 2\noutfit-body: 10\noutfit-legs: 11\noutfit-feet: 12", [](UICreature& w) {
             Outfit expected = look(2, 0, ThingCategoryCreature);
             expected.setBody(10);
             expected.setLegs(11);
             expected.setFeet(12);
             EXPECT_EQ(w.getOutfit(), expected);
             // The widget's own outfit and the one the creature wears are separate values, so both
             // are compared.
             EXPECT_EQ(w.getCreature()->getOutfit(), expected);
         }},
        {"the direction waits for the next dressing", "outfit-direction: 1\noutfit-id: 1",
         [](UICreature& w) { EXPECT_EQ(w.getDirection(), Plx::East); }},
        {"a direction alone turns nothing", "outfit-id: 1\noutfit-direction: 3",
         [](UICreature& w) { EXPECT_EQ(w.getDirection(), Plx::South); }},
        {"the size squares the widget", "creature-size: 64\ncreature-center: false", [](UICreature& w) {
             EXPECT_EQ(w.getCreatureSize(), 64);
             EXPECT_EQ(w.getRect(), Rect(10, 20, 64, 64));
             EXPECT_FALSE(w.isCentered());
         }},
        {"the base size keys come after it", "creature-size: 64\nwidth: 30", [](UICreature& w) {
             EXPECT_EQ(w.getCreatureSize(), 64);
             // The square of 64 is set first, then width replaces one side: 72 x 72 becomes 64 x
             // 64 and then 30 x 64.
             EXPECT_EQ(w.getRect(), Rect(10, 20, 30, 64));
         }},
        {"the size keeps 8 bits", "creature-size: 300",
         [](UICreature& w) { EXPECT_EQ(w.getCreatureSize(), 44); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto w = std::make_shared<UICreature>();
        w->setRect(Rect(10, 20, 72, 72));
        style(*w, row.style);
        row.check(*w);
        // Errors are cleared after each row, or they would be counted with the single error
        // expected at the end of the test.
        takeErrors(); // the default outfit's type 0 is unknown to the creature
    }
    // A bad value ends the style: the keys after it and the base keys stay undone.
    auto w = std::make_shared<UICreature>();
    style(*w, "outfit-id: one\ncreature-size: 20\nwidth: 30\n");
    EXPECT_EQ(w->getCreature(), nullptr);
    EXPECT_EQ(w->getCreatureSize(), 0);
    // This widget was given no rectangle, so a width of 0 shows that the key after the bad one was
    // not applied.
    EXPECT_EQ(w->getWidth(), 0);
    const std::vector<std::string> errors = takeErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("failed to cast node value"), std::string::npos) << errors[0];
}

// The frame buffer stays 64 x 64 whatever the creature size; the size changes just the rectangle
// it is released into. Size 0 means the whole padding rectangle, 72 - 2 * 4 = 64 a side, and 48 a
// 48 x 48 square at the same corner (14, 24). Inside the buffer a centred creature starts at (64 -
// 32) / 2 = 16, one that is not centred at 32.
TEST_F(CreatureWidget, TheCreatureIsDrawnIntoThePaddingRectangleOrASquareAtItsCorner)
{
    widget->setOutfit(look(1, 0, ThingCategoryCreature));
    struct Case
    {
        uint8_t size;
        bool center;
        Rect released, drawn;
    };
    // Creature 1 is 32 px: centred in the 2S frame, or at S from its corner.
    const Case cases[] = {
        {0, true, {14, 24, 64, 64}, {16, 16, 32, 32}},
        {0, false, {14, 24, 64, 64}, {32, 32, 32, 32}},
        {48, true, {14, 24, 48, 48}, {16, 16, 32, 32}},
        {64, false, {14, 24, 64, 64}, {32, 32, 32, 32}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.size) << " " << c.center);
        widget->setCreatureSize(c.size);
        // This has to follow setCreatureSize, which resizes the widget itself: after size 48 the
        // widget would otherwise be 48 x 48 and its padding rectangle smaller.
        widget->setRect(Rect(10, 20, 72, 72)); // the padding rectangle stays
        widget->setCenter(c.center);
        const WidgetFrame frame = record(widget);
        // An assertion rather than an expectation, because the lines below index the first pass.
        ASSERT_EQ(frame.passes.size(), 1u);
        EXPECT_EQ(frame.passes[0].size, Size(64, 64));
        EXPECT_EQ(frame.passes[0].dest, c.released);
        EXPECT_EQ(frame.passes[0].flip, FlipDirection::NONE);
        ASSERT_EQ(passes(frame), 1u);
        EXPECT_EQ(frame.added[0].dest, c.drawn);
    }
}

TEST_F(CreatureWidget, WithoutACreatureOnlyTheWidgetIsDrawn)
{
    widget->setBackgroundColor(Color(0, 0, 255, 255));
    widget->setOutfit(look(1, 0, ThingCategoryCreature));
    EXPECT_EQ(record(widget).passes.size(), 1u);
    widget->setCreature(nullptr);
    const WidgetFrame frame = record(widget);
    EXPECT_TRUE(frame.passes.empty());
    ASSERT_EQ(frame.added.size(), 1u);
    // The one rectangle left is the background, which covers the full widget and not just the
    // padding rectangle.
    EXPECT_EQ(frame.added[0].dest, widget->getRect());
}

TEST_F(CreatureWidget, TheImageColourMarksTheCreatureOnTheLogicThread)
{
    const auto shared = monster();
    widget->setCreature(shared);
    EXPECT_EQ(passes(record(widget)), 1u);
    g_dispatcher.poll();
    EXPECT_FALSE(takeRepaint()) << "white marks nothing";

    widget->setImageColor(Color(255, 0, 0, 255));
    // setImageColor may ask for a repaint itself. Clearing that here means the request seen after
    // the poll comes from the mark.
    takeRepaint();
    EXPECT_EQ(passes(record(widget)), 1u) << "drawn as it stands";
    // Recording has only queued the mark; the creature is unchanged until the dispatcher is
    // polled.
    EXPECT_FALSE(shared->isMarked());
    g_dispatcher.poll();
    EXPECT_TRUE(shared->isMarked());
    // The mask drops the alpha byte. Red sits in the lowest byte of the packed value, so pure red
    // reads as 0x0000FF.
    EXPECT_EQ(shared->getMarkedColor().rgba() & 0xFFFFFFu, 0x0000FFu) << "red";
    EXPECT_TRUE(takeRepaint());
    EXPECT_EQ(passes(record(widget)), 2u) << "the figure and its pulsing pass";
    g_dispatcher.poll();
    EXPECT_FALSE(takeRepaint()) << "nothing left to change";

    widget->setImageColor(Color::white);
    // Going back to white takes the same path: a draw queues the removal and the poll carries it
    // out.
    record(widget);
    g_dispatcher.poll();
    EXPECT_FALSE(shared->isMarked());
}

// The widget remembers the outfit it took over in setCreature. When a draw finds the creature
// wearing something else, it queues the remembered look, so 2/0 survives the recording and turns
// back into 1/0 in the poll.
TEST_F(CreatureWidget, TheWidgetsOutfitComesBackOnTheLogicThread)
{
    const auto shared = monster();
    widget->setCreature(shared);
    // The game dresses the creature anew; the widget still shows the old look.
    shared->setOutfit(look(2, 0, ThingCategoryCreature), false);
    record(widget);
    EXPECT_EQ(shared->getOutfit(), look(2, 0, ThingCategoryCreature)) << "drawn as it stands";
    g_dispatcher.poll();
    EXPECT_EQ(shared->getOutfit(), look(1, 0, ThingCategoryCreature));
    EXPECT_TRUE(takeRepaint());
}

// Look 77 stays the widget's wish although the creature cannot wear it, so the two differ for
// good. Without a memory of the refusal, each draw would queue the change again, with new errors
// and repaints every frame.
TEST_F(CreatureWidget, AnOutfitTheCreatureRefusesIsNotAskedForAgain)
{
    widget->setOutfit(look(1, 0, ThingCategoryCreature));
    widget->setOutfit(look(77, 0, ThingCategoryCreature)); // no such type
    EXPECT_EQ(takeErrors().size(), 2u) << "the type lookup and the creature";
    takeRepaint();
    for (int i = 0; i < 3; ++i) {
        record(widget);
        g_dispatcher.poll();
        EXPECT_FALSE(takeRepaint()) << i;
    }
    // The limit covers the three rounds together: one more attempt brings two errors, a second one
    // would exceed it.
    EXPECT_LE(takeErrors().size(), 2u) << "refused once more at most";
    // A look it can wear is asked for as before.
    widget->getCreature()->setOutfit(look(2, 0, ThingCategoryCreature), false);
    widget->setOutfit(look(1, 0, ThingCategoryCreature));
    // The creature is put into look 2 again behind the widget's back, so look 1 at the end can
    // only come from the change that the draw queues.
    widget->getCreature()->setOutfit(look(2, 0, ThingCategoryCreature), false);
    record(widget);
    g_dispatcher.poll();
    EXPECT_EQ(widget->getCreature()->getOutfit(), look(1, 0, ThingCategoryCreature));
}

} // namespace
