// The item widget: its texts against Python's format, its operations and
// style keys, and its frames in the interface pool: the frame buffer, the
// mirroring, the texts over it, the frame hash, and the id and colour that a
// draw hands to the logic thread.
#include <gtest/gtest.h>

#include <functional>

#include "support/support.h"
#include "widgetkit.h"

using namespace widgetkit;

namespace {

// Sets up one item widget of known geometry and checks it from two sides: the state and events its
// setters leave behind, and the frames recorded when it is drawn. A draw never writes to the item
// in these tests; the id and colour the widget wants reach it when g_dispatcher is polled, so a
// changed tint shows in the frame after record, poll, record. The take functions hand over what
// has gathered since the last call, which is why setup and several tests call them just to start
// from nothing. The expected number texts come from a Python run.
class ItemWidget : public Widgets
{
protected:
    // The base setup has to run first, as the widget and its listener rely on it. The order at the
    // end matters too: the poll lets the repaint caused by the geometry happen, and takeRepaint
    // then discards it, so that a test's first repaint check sees just its own changes.
    void SetUp() override
    {
        Widgets::SetUp();
        widget = std::make_shared<UIItem>();
        widget->setRect(Rect(10, 20, 72, 72));
        widget->setPadding(4); // padding rectangle (14, 24) 64 x 64
        listen(*widget, {"onItemChange"});
        g_dispatcher.poll(); // the geometry's own repaint
        takeRepaint();
    }
    void TearDown() override
    {
        // The widget goes before the base class takes down the surroundings it was made in.
        widget.reset();
        Widgets::TearDown();
    }
    // One line per value, printed by Python.
    static std::vector<std::string> python(const std::string& code)
    {
        const dvtest::CommandResult r = dvtest::runProgram({"/usr/bin/python3", "-c", code});
        // An ASSERT cannot be used in a function that returns a value, so a failed run is reported
        // here and the lines are still returned. Callers must check the number of lines before
        // indexing them.
        EXPECT_TRUE(r.ok()) << r.err;
        return dvtest::lines(r.out);
    }

    std::shared_ptr<UIItem> widget;
};

TEST_F(ItemWidget, TextsFollowPythonsFormat)
{
    // These values and the durations below are repeated in the Python code, in the same order. A
    // change to one list has to be made in the other, because results are matched by index.
    const std::vector<int> counts{1, 999, 1000, 1234, 9999, 10000, 12345, 123456};
    const std::vector<uint32_t> durations{1, 59, 60, 61, 3599, 3600, 3661, 90000};
    // Below 1000 the number stands as it is, below 10000 it gets a comma with three padded digits,
    // and from there it is cut to thousands: 1234 gives "1,234" and 12345 gives "12K", without
    // rounding.
    const std::vector<std::string> countTexts = python(
        "for c in [1, 999, 1000, 1234, 9999, 10000, 12345, 123456]:\n"
        "    print(str(c) if c < 1000 else '{},{:03d}'.format(c // 1000, c % 1000) if c < 10000 else "
        "'{}K'.format(c // 1000))");
    // The largest unit decides the form, and what is smaller than the second unit is cut off: 61
    // gives "1m01", 3599 gives "59m59", 3661 gives "1h01m" with its last second dropped, and 90000
    // gives "25h00m", as hours do not turn into days.
    const std::vector<std::string> durationTexts = python(
        "for s in [1, 59, 60, 61, 3599, 3600, 3661, 90000]:\n"
        "    print('{}h{:02}m'.format(s // 3600, s % 3600 // 60) if s >= 3600 else "
        "'{}m{:02}'.format(s // 60, s % 60) if s >= 60 else '{}s'.format(s))");
    ASSERT_EQ(countTexts.size(), counts.size());
    ASSERT_EQ(durationTexts.size(), durations.size());
    for (size_t i = 0; i < counts.size(); ++i)
        EXPECT_EQ(UIItem::countText(counts[i]), countTexts[i]) << counts[i];
    for (size_t i = 0; i < durations.size(); ++i)
        EXPECT_EQ(UIItem::durationText(durations[i]), durationTexts[i]) << durations[i];
    // The rows the texts are known by.
    EXPECT_EQ(countTexts[2], "1,000");
    EXPECT_EQ(countTexts[5], "10K");
    EXPECT_EQ(durationTexts[2], "1m00");
    EXPECT_EQ(durationTexts[5], "1h00m");
}

TEST_F(ItemWidget, Operations)
{
    EXPECT_TRUE(widget->isDraggable());
    const ItemPtr shared = Item::create(Coins);
    shared->setCount(30);
    // Filled by the check of the first row and compared in the second, to show that a new id
    // changes the existing item instead of replacing it.
    ItemPtr made;
    // What the widget must report after the action, with the events joined by "; ". Events and
    // repaints are separate: a new count fires onItemChange but asks for no repaint, and it fires
    // even when there is no item to take the count.
    struct Row
    {
        const char* name;
        std::function<void()> act;
        int id, count, countOrSubType;
        const char* events;
        bool repaint;
        std::function<void()> check;
    };
    // The rows form one sequence on one widget, each starting from the state the last one left, so
    // they cannot be reordered. For example, the plain item of row one counts 1 while its stored
    // value is 0; turned into Coins, the same stored 0 reads as a count of 0.
    const Row rows[] = {
        {"an id makes an item", [&] { widget->setItemId(PlainItem); }, PlainItem, 1, 0, "onItemChange", true,
         [&] { made = widget->getItem(); ASSERT_NE(made, nullptr); }},
        {"a new id keeps the item", [&] { widget->setItemId(Coins); }, Coins, 0, 0, "onItemChange", true,
         [&] { EXPECT_EQ(widget->getItem(), made); }},
        {"a count", [&] { widget->setItemCount(7); }, Coins, 7, 7, "onItemChange", false, {}},
        {"a sub-type is the count", [&] { widget->setItemSubType(9); }, Coins, 9, 9, "onItemChange", false, {}},
        {"id 0 releases", [&] { widget->setItemId(0); }, 0, 0, 0, "onItemChange", true,
         [&] { EXPECT_EQ(widget->getItem(), nullptr); }},
        {"a count without an item", [&] { widget->setItemCount(5); }, 0, 0, 0, "onItemChange", false, {}},
        {"an item handed over", [&] { widget->setItem(shared); }, Coins, 30, 30, "onItemChange", true,
         [&] { EXPECT_EQ(widget->getItem(), shared); }},
        {"the same item again", [&] { widget->setItem(shared); }, Coins, 30, 30, "", false, {}},
        {"no item for none", [&] { widget->setItem(nullptr); }, 0, 0, 0, "onItemChange", true, {}},
        {"none for none", [&] { widget->setItem(nullptr); }, 0, 0, 0, "", false, {}},
        {"clear", [&] { widget->setItemId(PlainItem); widget->clearItem(); }, 0, 0, 0, "onItemChange; onItemChange", true,
         {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        row.act();
        EXPECT_EQ(widget->getItemId(), row.id);
        EXPECT_EQ(widget->getItemCount(), row.count);
        EXPECT_EQ(widget->getItemCountOrSubType(), row.countOrSubType);
        // Taken in each row, even where nothing is expected, so that an event cannot be carried
        // into the next row's result.
        EXPECT_EQ(takeEvents(), row.events);
        EXPECT_EQ(takeRepaint(), row.repaint);
        // Rows without a further check hold an empty function, and calling one would throw.
        if (row.check)
            row.check();
    }
    // A plain item counts 1.
    widget->setItemId(PlainItem);
    EXPECT_EQ(widget->getItemCount(), 1);
}

TEST_F(ItemWidget, StyleKeysComeBeforeTheBaseKeys)
{
    // The id stands before the count because a count set without an item is lost, as the
    // operations above show. Both keys fire the event, hence two of them.
    style(*widget, "item-id: 101\nitem-count: 12\nitem-visible: false\nvirtual: true\n"
                   "always-show-count: false\nflip-direction: 2\nwidth: 40\n");
    EXPECT_EQ(widget->getItemId(), Coins);
    EXPECT_EQ(widget->getItemCount(), 12);
    EXPECT_FALSE(widget->isItemVisible());
    EXPECT_TRUE(widget->isVirtual());
    EXPECT_EQ(widget->getFlipDirection(), 2);
    EXPECT_EQ(widget->getWidth(), 40);
    EXPECT_EQ(takeEvents(), "onItemChange; onItemChange");
    EXPECT_EQ(takeErrors(), std::vector<std::string>{});

    // A bad value ends the style there: neither the keys after it nor the base keys apply.
    for (const char* bad : {"flip-direction: 256", "item-id: ten", "virtual: maybe"}) {
        SCOPED_TRACE(bad);
        // The bad key comes first, so the 12 and 40 from the good style must survive: 99 would
        // mean that later item keys were still read, 50 that the base keys were.
        style(*widget, std::string(bad) + "\nitem-count: 99\nwidth: 50\n");
        EXPECT_EQ(widget->getItemCount(), 12);
        EXPECT_EQ(widget->getWidth(), 40);
        const std::vector<std::string> errors = takeErrors();
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find("failed to cast node value"), std::string::npos) << errors[0];
    }
}

TEST_F(ItemWidget, TheItemIsScaledIntoThePaddingRectangleWithItsFlip)
{
    // bound is the size of the frame buffer and drawn the item's place inside it, counted from the
    // buffer's own corner. released is the flip with which the buffer is put on the widget. Of the
    // values tried, 1 and 2 mirror, while 0, 3 and 255 leave the picture as it is.
    struct Case
    {
        uint16_t id;
        uint8_t flip;
        Size bound;
        Rect drawn;
        FlipDirection released;
    };
    const Case cases[] = {
        {PlainItem, 0, {32, 32}, {0, 0, 32, 32}, FlipDirection::NONE},
        {Big, 0, {64, 64}, {0, 0, 64, 64}, FlipDirection::NONE},
        {Big, 1, {64, 64}, {0, 0, 64, 64}, FlipDirection::HORIZONTAL},
        {Big, 2, {64, 64}, {0, 0, 64, 64}, FlipDirection::VERTICAL},
        {Big, 3, {64, 64}, {0, 0, 64, 64}, FlipDirection::NONE},
        {Big, 255, {64, 64}, {0, 0, 64, 64}, FlipDirection::NONE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << " flip " << int(c.flip));
        widget->setItemId(c.id);
        widget->setFlipDirection(c.flip);
        EXPECT_TRUE(takeRepaint());
        const WidgetFrame frame = record(widget);
        ASSERT_EQ(frame.passes.size(), 1u);
        EXPECT_EQ(frame.passes[0].size, c.bound);
        // The destination is the padding rectangle whatever the buffer's size, so the 32 x 32 item
        // is doubled and the 64 x 64 one keeps its scale.
        EXPECT_EQ(frame.passes[0].dest, Rect(14, 24, 64, 64));
        EXPECT_EQ(frame.passes[0].flip, c.released);
        ASSERT_EQ(frame.added.size(), 1u);
        EXPECT_EQ(frame.added[0].dest, c.drawn);
    }
}

TEST_F(ItemWidget, TheFrameHashHoldsTheItemId)
{
    // Ids without a type draw the same empty sprite frame: only the id tells them apart.
    widget->setItemId(5000);
    const uint64_t first = record(widget).hash;
    // An unchanged widget must give the same hash again; without that, the difference checked next
    // would prove nothing about the id.
    EXPECT_EQ(record(widget).hash, first);
    widget->setItemId(6000);
    EXPECT_NE(record(widget).hash, first);
    widget->setItemId(5000);
    EXPECT_EQ(record(widget).hash, first);
}

TEST_F(ItemWidget, TextsOverTheItem)
{
    const BitmapFontPtr font = useCountFont();
    ASSERT_NE(font, nullptr);
    // A tint of the item's own, so white is only the texts.
    widget->setColor(Color(255, 0, 0, 255));
    // The count is drawn in this grey and the duration and charges in white, so the glyphs can be
    // told apart by colour.
    const Color grey(191, 191, 191, 255);
    // The texts are aligned in the widget's whole rectangle, not in the padding rectangle that the
    // item is scaled into.
    const Rect rect(10, 20, 72, 72);
    // A display of 0 means that the item's own count is used. That count is shown for a stackable
    // item from 2 up, while a display count is shown even when it is 1 or lies over a plain item.
    struct Case
    {
        const char* name;
        uint16_t id;
        int count, display;
        bool showCount;
        uint32_t duration, charges;
        std::string countText, durationText, chargesText;
    };
    const Case cases[] = {
        {"a stack of 1", Coins, 1, 0, true, 0, 0, "", "", ""},
        {"a stack of 2", Coins, 2, 0, true, 0, 0, "2", "", ""},
        {"a stack of 1234", Coins, 1234, 0, true, 0, 0, "1,234", "", ""},
        {"a display count of 1", Coins, 1, 1, true, 0, 0, "1", "", ""},
        {"a display count over a plain item", PlainItem, 0, 12345, true, 0, 0, "12K", "", ""},
        {"a plain item", PlainItem, 5, 0, true, 0, 0, "", "", ""},
        {"count hidden", Coins, 50, 0, false, 0, 0, "", "", ""},
        {"duration and charges", PlainItem, 0, 0, true, 3661, 42, "", "1h01m", "42"},
        {"all three", Coins, 3, 0, true, 59, 1, "3", "59s", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        widget->setItemId(c.id);
        widget->setItemCount(c.count);
        // Must follow setItemId, because giving an id drops the display count.
        widget->setDisplayCount(c.display);
        widget->setShowCount(c.showCount);
        widget->setShowDuration(c.duration != 0);
        widget->setShowCharges(c.charges != 0);
        // Written in each row, zeros included, since the widget keeps its item from row to row and
        // old values would stay on it.
        widget->getItem()->setDurationTime(c.duration);
        widget->getItem()->setCharges(c.charges);
        // This first draw notices that the item lacks the widget's red and queues the change, the
        // poll applies it, and the second draw shows it. Until then the item would be drawn in
        // white and be mixed up with the white texts.
        record(widget);
        g_dispatcher.poll(); // the item takes the widget's tint
        const WidgetFrame frame = record(widget);
        // An empty text expects an empty list, whose type is borrowed from what glyphs returns.
        const auto countGlyphs = c.countText.empty() ? decltype(glyphs(*font, "", rect, 0)){}
                                                     : glyphs(*font, c.countText, rect, Fw::AlignBottomRight);
        EXPECT_EQ(inColor(frame, grey), countGlyphs);
        auto white = c.durationText.empty() ? decltype(countGlyphs){}
                                            : glyphs(*font, c.durationText, rect, Fw::AlignBottomLeft);
        // The charges sit two pixels in from the top left corner. They are appended after the
        // duration because the lists are compared in drawing order.
        if (!c.chargesText.empty())
            for (const auto& g : glyphs(*font, c.chargesText, rect.translated(2, 2), Fw::AlignTopLeft))
                white.push_back(g);
        EXPECT_EQ(inColor(frame, Color::white), white);
        EXPECT_FALSE(inColor(frame, Color(255, 0, 0, 255)).empty()) << "the item itself";
    }
}

TEST_F(ItemWidget, TheDisplayCountGoesWithANewIdButNotWithACount)
{
    const BitmapFontPtr font = useCountFont();
    ASSERT_NE(font, nullptr);
    const Color grey(191, 191, 191, 255);
    widget->setItemId(Coins);
    widget->setDisplayCount(8);
    widget->setItemCount(1);
    EXPECT_EQ(inColor(record(widget), grey), glyphs(*font, "8", widget->getRect(), Fw::AlignBottomRight));
    // The same id given again is enough to drop the display count of 8. What remains is a stack of
    // 1, which shows no text.
    widget->setItemId(Coins);
    EXPECT_TRUE(inColor(record(widget), grey).empty());
}

TEST_F(ItemWidget, WithoutAFontTheTextsAreSkipped)
{
    g_fonts.clearFonts();
    // Makes sure there really is no font, as the count of 50 would otherwise be drawn and add
    // glyphs to the frame.
    ASSERT_EQ(g_gameConfig.getItemCountFont(), nullptr);
    widget->setItemId(Coins);
    widget->setItemCount(50);
    const WidgetFrame frame = record(widget);
    EXPECT_EQ(frame.passes.size(), 1u);
    EXPECT_EQ(frame.added.size(), 1u);
}

TEST_F(ItemWidget, AHiddenItemLeavesOnlyTheWidget)
{
    widget->setBackgroundColor(Color(0, 0, 255, 255));
    widget->setItemId(Big);
    for (const bool visible : {true, false}) {
        SCOPED_TRACE(visible);
        widget->setItemVisible(visible);
        const WidgetFrame frame = record(widget);
        EXPECT_EQ(frame.passes.size(), visible ? 1u : 0u);
        // The background and the item make two draws; with the item hidden the background is left
        // alone, and its frame buffer pass goes too.
        ASSERT_EQ(frame.added.size(), visible ? 2u : 1u);
        EXPECT_EQ(frame.added[0].dest, widget->getRect()) << "the background first";
        EXPECT_EQ(frame.added[0].color, Color(0, 0, 255, 255));
    }
    // Shown again first, so that the missing pass below is due to the missing item and not to the
    // hidden state.
    widget->setItemVisible(true);
    widget->setItemId(0);
    const WidgetFrame empty = record(widget);
    EXPECT_TRUE(empty.passes.empty());
    EXPECT_EQ(empty.added.size(), 1u);
}

TEST_F(ItemWidget, ADrawLeavesTheSharedItemToTheLogicThread)
{
    // The map holds the item; the widget wants it red and of its own id.
    const ItemPtr shared = Item::create(PlainItem);
    widget->setItem(shared);
    widget->setColor(Color(255, 0, 0, 255));
    // Discards the repaint asked for by the new item and colour, so that the later check tells
    // whether the draw itself asked for one.
    takeRepaint();
    WidgetFrame frame = record(widget);
    ASSERT_EQ(frame.added.size(), 1u);
    EXPECT_EQ(frame.added[0].color, Color::white) << "drawn as it stands";
    EXPECT_EQ(shared->getColor(), Color::white);
    EXPECT_FALSE(takeRepaint());
    record(widget); // one hand-over for both frames
    // Runs what the draws queued. Until this call the item keeps its white, however many frames
    // were drawn, because others may be using it.
    g_dispatcher.poll();
    EXPECT_EQ(shared->getColor(), Color(255, 0, 0, 255));
    EXPECT_TRUE(takeRepaint());
    frame = record(widget);
    ASSERT_EQ(frame.added.size(), 1u);
    EXPECT_EQ(frame.added[0].color, Color(255, 0, 0, 255));

    // Turned into another item elsewhere: the widget's id comes back.
    shared->setId(Other);
    // The draw sees the foreign id but leaves it alone; the id changes back at the poll, and only
    // then is a repaint asked for.
    record(widget);
    EXPECT_EQ(shared->getId(), Other);
    g_dispatcher.poll();
    EXPECT_EQ(shared->getId(), PlainItem);
    EXPECT_TRUE(takeRepaint());

    // Nothing to change, nothing asked.
    record(widget);
    g_dispatcher.poll();
    EXPECT_FALSE(takeRepaint());
}

TEST_F(ItemWidget, AnIdWithoutATypeAsksForNoRepaints)
{
    // The item stays of id 0: the hand-over finds nothing it can change.
    widget->setItemId(5000);
    EXPECT_TRUE(takeRepaint());
    EXPECT_EQ(widget->getItemId(), 0);
    // The widget wants 5000 while the item stays at 0, so the difference never goes away. If the
    // hand-over asked for a repaint merely because the two differ, each draw would cause the next
    // without end; several rounds show that it does not.
    for (int i = 0; i < 3; ++i) {
        record(widget);
        g_dispatcher.poll();
        EXPECT_FALSE(takeRepaint()) << i;
    }
}

} // namespace
