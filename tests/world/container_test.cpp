// Containers: the server's adds, updates and removes on plain and paged
// windows, with the Lua events they raise in order, the slot addresses of
// the items, the searches, and slots outside the page.
#include <gtest/gtest.h>

#include <map>

#include "thingkit.h"
#include "world/things/container.h"
#include "world/things/item.h"

namespace {

// Items 100 (plain) to 102 (a fluid container).
const char* ContainerRecords = R"([{}, {}, {"attrs": [["fluidContainer"]]}, {"category": 1}, {"category": 2},
  {"category": 3}])";

// Fixture that records container events in a Lua table and names items by label, so that a test
// can compare whole event sequences as text.
class ContainerTest : public thingkit::World
{
protected:
    void SetUp() override
    {
        World::SetUp();
        // Events pass items and containers to Lua as objects of a registered class, so both are
        // registered before a container raises one.
        g_lua.registerClass<Item, Thing>("Item");
        g_lua.registerClass<Container>("Container");
        // The first number is the last item id, so items run from 100 to 102. The other three
        // categories have one type each, which makes the six records.
        ASSERT_TRUE(loadThings({102, 1, 1, 1}, ContainerRecords));
        g_lua.runBuffer("events = {}", "events");
    }
    // An item known by a label in the events.
    ItemPtr item(const std::string& label, uint16_t id = 100)
    {
        ItemPtr made = Item::create(id);
        // The label is keyed by address and does not keep the item alive. If an address is reused,
        // the newer item's label replaces the old one.
        labels[made.get()] = label;
        return made;
    }
    ContainerPtr open(uint8_t id, uint8_t capacity, bool paged, uint16_t size, uint16_t first,
                      const std::vector<ItemPtr>& items)
    {
        // The fixed false and true are the parent and unlocked flags. The last value is the server
        // slot of the page's first item.
        auto c = std::make_shared<Container>(id, capacity, "bag", item("bag"), false, true, paged, size, first);
        labels[c.get()] = "c" + std::to_string(id);
        // Filled before the handlers are installed, so the first page does not show up in the
        // recorded events.
        c->onAddItems(items);
        for (const char* field : {"onOpen", "onClose", "onSizeChange", "onAddItem", "onUpdateItem", "onRemoveItem"}) {
            // The chunk returns the handler, which stores the field name first and the arguments
            // after it. The count n is kept apart because a nil argument would make the table's
            // own length unreliable.
            g_lua.loadFunction(std::string("return function(self, ...) table.insert(events, {'") + field +
                               "', n = select('#', ...), ...}) end");
            // Runs the chunk with no arguments and leaves its one result, the handler, on the
            // stack for luaSetField to take.
            g_lua.protectedCall(0, 1);
            c->luaSetField(field);
        }
        return c;
    }
    // The events raised since the last call, as "name(arg, ...)".
    std::vector<std::string> takeEvents()
    {
        std::vector<std::string> out;
        g_lua.evaluateExpression("#events");
        const int count = g_lua.popInteger();
        for (int i = 1; i <= count; ++i) {
            // One more than the argument count, for the name in front. For onOpen(nil) n is 1, so
            // two fields are read and the nil is not lost.
            g_lua.evaluateExpression("events[" + std::to_string(i) + "].n + 1");
            const int fields = g_lua.popInteger();
            std::string text;
            for (int j = 1; j <= fields; ++j) {
                g_lua.evaluateExpression("events[" + std::to_string(i) + "][" + std::to_string(j) + "]");
                std::string arg;
                // Numbers are tested before strings, because the Lua API also accepts a number as
                // a string.
                if (g_lua.isNumber())
                    arg = std::to_string(g_lua.popInteger());
                else if (g_lua.isString())
                    arg = g_lua.popString();
                else if (g_lua.isUserdata()) {
                    // Matches by address alone, which needs the Lua object base to start at the
                    // same address as the item or container that was labelled.
                    const auto found = labels.find(g_lua.popObject().get());
                    arg = found == labels.end() ? "?" : found->second;
                } else {
                    // The value still has to be popped, or the Lua stack would grow with each nil
                    // argument.
                    g_lua.pop();
                    arg = "nil";
                }
                // The name opens the bracket, the first argument follows directly and later ones
                // get a comma: fields onRemoveItem, 2 and C become "onRemoveItem(2, C)".
                text += j == 1 ? arg + "(" : (j > 2 ? ", " : "") + arg;
            }
            out.push_back(text + ")");
        }
        // A fresh table makes the next call start from nothing. The handlers look the global up by
        // name, so they write to the new one.
        g_lua.runBuffer("events = {}", "events");
        return out;
    }
    // Positions come out as 65535, then 64 plus the container id, then the slot, so slot 0 of
    // container 3 reads "65535,67,0".
    static std::vector<std::string> slotsOf(const Container& c)
    {
        std::vector<std::string> out;
        for (const ItemPtr& i : c.getItems())
            out.push_back(i->getPosition().toString());
        return out;
    }
    std::vector<std::string> labelsOf(const Container& c)
    {
        std::vector<std::string> out;
        for (const ItemPtr& i : c.getItems())
            out.push_back(labels[i.get()]);
        return out;
    }

    std::map<const void*, std::string> labels;
};

} // namespace

// With 3 items and a capacity of 3, the last item leaves before the new one is inserted. The size
// is reported as 2 for the removal and then as 4, since the server's total did grow from 3
// although 3 are shown.
TEST_F(ContainerTest, AFullPageMakesRoomForAnAdd)
{
    const ContainerPtr c = open(3, 3, false, 3, 0, {item("A"), item("B"), item("C")});
    EXPECT_EQ(slotsOf(*c), (std::vector<std::string>{"65535,67,0", "65535,67,1", "65535,67,2"}));
    c->onAddItem(item("D"), 0);
    EXPECT_EQ(takeEvents(), (std::vector<std::string>{"onSizeChange(2)", "onRemoveItem(2, C)", "onSizeChange(4)",
                                                      "onAddItem(0, D)"}));
    EXPECT_EQ(c->getSize(), 4) << "one more than before";
    EXPECT_EQ(labelsOf(*c), (std::vector<std::string>{"D", "A", "B"}));
    // The items that moved are addressed anew: A was in slot 0 and is now in slot 1.
    EXPECT_EQ(slotsOf(*c), (std::vector<std::string>{"65535,67,0", "65535,67,1", "65535,67,2"}));
    EXPECT_TRUE(takeErrors().empty());
}

// A capacity of 0 means that no page is ever full, so the add drops nothing although 1 item
// already exceeds 0.
TEST_F(ContainerTest, ACapacityOfZeroOnlyGrows)
{
    const ContainerPtr c = open(2, 0, false, 1, 0, {item("A")});
    c->onAddItem(item("B"), 0);
    EXPECT_EQ(takeEvents(), (std::vector<std::string>{"onSizeChange(2)", "onAddItem(0, B)"}));
    EXPECT_EQ(labelsOf(*c), (std::vector<std::string>{"B", "A"}));
    EXPECT_TRUE(takeErrors().empty());
}

TEST_F(ContainerTest, APagedWindowCountsWhatLandsOffItsPage)
{
    std::vector<ItemPtr> page;
    // Labels carry the server slot, p20 to p39, which are the slots this page shows.
    for (int i = 0; i < 20; ++i)
        page.push_back(item("p" + std::to_string(20 + i)));
    const ContainerPtr c = open(1, 20, true, 60, 20, page);
    struct Step
    {
        char what;
        int slot;
        std::string event;
    };
    // Slots 40 and up lie past the page, so the steps change the total and no shown item: 60, 61,
    // 62, 61, 60.
    for (const Step& s : {Step{'a', 45, "onSizeChange(61)"}, {'a', 40, "onSizeChange(62)"}, {'r', 50, "onSizeChange(61)"},
                          {'r', 40, "onSizeChange(60)"}}) {
        if (s.what == 'a')
            c->onAddItem(item("x"), s.slot);
        else
            c->onRemoveItem(s.slot, nullptr);
        EXPECT_EQ(takeEvents(), std::vector<std::string>{s.event}) << s.what << " " << s.slot;
    }
    EXPECT_EQ(c->getItemsCount(), 20);
    EXPECT_EQ(labelsOf(*c).front(), "p20");
    EXPECT_EQ(c->getItem(0)->getPosition(), Position(0xFFFF, 0x41, 0)) << "slots count from the page's start";

    // A remove on the page with the item that moves into its last slot.
    c->onRemoveItem(21, item("next"));
    // Server slot 21 is index 1 on the page. The incoming item is added first, counted as 61, and
    // reported at 19, where it ends up once p21 is gone. The total then settles at 59.
    EXPECT_EQ(takeEvents(), (std::vector<std::string>{"onSizeChange(61)", "onAddItem(19, next)", "onSizeChange(59)",
                                                      "onRemoveItem(1, p21)"}));
    EXPECT_EQ(c->getSize(), 59);
    EXPECT_EQ(labelsOf(*c)[1], "p22");
    EXPECT_EQ(labelsOf(*c)[19], "next");
    EXPECT_EQ(c->getItem(19)->getPosition(), Position(0xFFFF, 0x41, 19));
}

// The window shows server slots 20 and 21. An update just below or just above them logs an error
// and raises no event.
TEST_F(ContainerTest, UpdatesAndRemovesOfSlotsNotShown)
{
    const ContainerPtr c = open(2, 20, true, 25, 20, {item("A"), item("B")});
    c->onUpdateItem(19, item("X"));
    c->onUpdateItem(22, item("X"));
    EXPECT_TRUE(takeEvents().empty());
    auto errors = takeErrors();
    ASSERT_EQ(errors.size(), 2u);
    for (const std::string& e : errors)
        EXPECT_NE(e.find("slot not found"), std::string::npos) << e;

    // Slot 21 less the first slot 20 gives index 1. The event carries that index, the new item and
    // the replaced one.
    c->onUpdateItem(21, item("Y"));
    EXPECT_EQ(takeEvents(), std::vector<std::string>{"onUpdateItem(1, Y, B)"});
    EXPECT_EQ(labelsOf(*c), (std::vector<std::string>{"A", "Y"}));
    EXPECT_EQ(c->getItem(1)->getPosition(), Position(0xFFFF, 0x42, 1));

    const ContainerPtr plain = open(4, 5, false, 2, 0, {item("A"), item("B")});
    // Covers a negative slot, the one just past the end and one far beyond. On a plain window all
    // three are errors and leave the size alone.
    for (int slot : {-1, 2, 9})
        plain->onRemoveItem(slot, nullptr);
    EXPECT_TRUE(takeEvents().empty());
    EXPECT_EQ(takeErrors().size(), 3u);
    c->onRemoveItem(19, nullptr);
    EXPECT_EQ(takeErrors().size(), 1u) << "below a paged window's first slot";
    EXPECT_EQ(plain->getSize(), 2);
}

// A slot of -1 is clamped to the front and 99 to the end, each with a warning. The capacity of 10
// keeps the full-page removal out of this part.
TEST_F(ContainerTest, AddsOutsideTheListLandAtItsEnds)
{
    const ContainerPtr c = open(5, 10, false, 3, 0, {item("A"), item("B"), item("C")});
    takeWarnings(); // only what follows counts
    c->onAddItem(item("first"), -1);
    c->onAddItem(item("last"), 99);
    c->onAddItem(item("mid"), 2);
    const std::vector<std::string> warnings = takeWarnings();
    EXPECT_EQ(takeEvents(), (std::vector<std::string>{"onSizeChange(4)", "onAddItem(0, first)", "onSizeChange(5)",
                                                      "onAddItem(4, last)", "onSizeChange(6)", "onAddItem(2, mid)"}));
    EXPECT_EQ(labelsOf(*c), (std::vector<std::string>{"first", "A", "mid", "B", "C", "last"}));
    // The item landed in slot 4 and was pushed to 5 by the insert in the middle, so its address
    // had to follow: 64 + 5 is 69.
    EXPECT_EQ(slotsOf(*c).back(), "65535,69,5");
    ASSERT_EQ(warnings.size(), 2u) << "the in-range add warns of nothing";
    EXPECT_NE(warnings[0].find("slot -1"), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[1].find("slot 99"), std::string::npos) << warnings[1];

    // A page of 3 that is full: the last goes first, then the clamped insert.
    const ContainerPtr page = open(6, 3, true, 3, 10, {item("A"), item("B"), item("C")});
    page->onAddItem(item("low"), 9);
    // Slot 9 less the first slot 10 is -1, which is clamped to 0 after C has made room.
    EXPECT_EQ(takeEvents(), (std::vector<std::string>{"onSizeChange(2)", "onRemoveItem(2, C)", "onSizeChange(4)",
                                                      "onAddItem(0, low)"}));
    EXPECT_EQ(labelsOf(*page), (std::vector<std::string>{"low", "A", "B"}));
}

TEST_F(ContainerTest, SlotsSearchesAndTheWindowsEvents)
{
    const ContainerPtr c = open(7, 8, false, 3, 0, {item("A", 100), item("B", 102), item("C", 102)});
    EXPECT_EQ(c->getSlotPosition(4), Position(0xFFFF, 0x47, 4));
    EXPECT_FALSE(c->getItem(-1));
    EXPECT_FALSE(c->getItem(3));
    EXPECT_EQ(labels[c->getItem(2).get()], "C");
    // B and C share an id, so the sub-type and tier set here are what tells them apart in the
    // searches.
    c->getItem(1)->setCountOrSubType(5);
    c->getItem(2)->setCountOrSubType(6);
    c->getItem(2)->setTier(2);
    struct Case
    {
        uint32_t id;
        int subType;
        uint8_t tier;
        std::string found;
    };
    // A sub-type of -1 matches any, while the tier has to be equal. So 102 with sub-type 6 finds
    // nothing at tier 0, because its one holder, C, has tier 2.
    for (const Case& f : {Case{102, -1, 0, "B"}, {102, 6, 0, ""}, {102, 6, 2, "C"}, {102, -1, 2, "C"}, {102, 5, 0, "B"},
                          {100, -1, 0, "A"}, {101, -1, 0, ""}, {100, 0, 0, "A"}, {100, 1, 0, ""}}) {
        const ItemPtr found = c->findItemById(f.id, f.subType, f.tier);
        EXPECT_EQ(found ? labels[found.get()] : "", f.found) << f.id << " " << f.subType << " " << int(f.tier);
    }
    // "A" is a plain item: its sub-type is 0 from client 863 on, 1 before.
    standInGameInfo().setClientVersion(860);
    EXPECT_FALSE(c->findItemById(100, 0, 0));
    EXPECT_TRUE(c->findItemById(100, 1, 0));

    const ContainerPtr previous = open(8, 8, false, 0, 0, {});
    // The previous container is handed on to the event, and a null one arrives in Lua as nil.
    c->onOpen(previous);
    c->onOpen(nullptr);
    EXPECT_FALSE(c->isClosed());
    c->onClose();
    EXPECT_TRUE(c->isClosed());
    EXPECT_EQ(takeEvents(), (std::vector<std::string>{"onOpen(c8)", "onOpen(nil)", "onClose()"}));
    EXPECT_EQ(c->getName(), "bag");
    EXPECT_EQ(c->getCapacity(), 8);
    EXPECT_TRUE(c->isUnlocked());
    EXPECT_FALSE(c->hasParent());
    EXPECT_FALSE(c->hasPages());
    EXPECT_EQ(labels[c->getContainerItem().get()], "bag");
}
