// The container and inventory messages, encoded by the game peer and fed to
// the real dispatcher: the windows Game keeps, their items and paging, and
// that a failing or misaddressed message changes nothing.
#include "messagecases.h"

#include "game/game.h"
#include "world/things/container.h"
#include "world/things/item.h"
#include "world/creatures/localplayer.h"

using namespace messagecases::names;

namespace {

// These ids match the order in which SetUp describes the item types: Bag is the container, Coins
// the stackable type and Sword the one without attributes. Changing the order in one place means
// changing it in the other.
constexpr uint16_t Bag = 100;
constexpr uint16_t Coins = 101;
constexpr uint16_t Sword = 102;

// Each attribute name is wrapped in an array of its own, so {"container"} becomes {"attrs":
// [["container"]]}. An empty list gives a type with no attributes.
json itemType(const std::vector<std::string>& attrs)
{
    json list = json::array();
    for (const std::string& a : attrs)
        list.push_back(json::array({a}));
    return {{"attrs", list}};
}

// Every test runs against the global g_game, so open containers are state that the tests share.
// The fixture closes them after each test, and tests also call closeAll between cases when they
// reuse an id.
class ContainerMessagesTest : public GameTest, protected messagecases::MessageKit
{
protected:
    void SetUp() override
    {
        kit = std::make_unique<Kit>(Context{1098, {}, 10},
                                    parserkit::thingsDescription({itemType({"container"}), itemType({"stackable"}),
                                                                  itemType({})}));
    }
    void TearDown() override
    {
        // The containers live in g_game and not in the kit, so they would outlast this test and
        // upset later ones that count the open containers.
        closeAll();
        kit.reset();
        GameTest::TearDown();
    }
    static void closeAll()
    {
        // The ids are collected first because closing a container takes it out of g_game's
        // containers, which must not change while the loop walks over them.
        std::vector<int> ids;
        for (const auto& [id, container] : g_game.getContainers())
            ids.push_back(id);
        for (const int id : ids)
            g_game.processCloseContainer(uint8_t(id));
    }
    // The ids and counts of a container's items, in slot order.
    static std::vector<std::pair<int, int>> contents(int id)
    {
        // An id that isn't open gives an empty list, the same as an open container without items.
        // Tests that need to tell the two apart also check getContainer or the number of
        // containers.
        std::vector<std::pair<int, int>> out;
        if (const ContainerPtr container = g_game.getContainer(id))
            for (const ItemPtr& item : container->getItems())
                out.emplace_back(item->getId(), item->getCount());
        return out;
    }
};

// The Sword has no count because its type isn't stackable; contents() reports it as 1, so this
// list reads back as {Coins, 30}, {Sword, 1}.
const json bagItems = {{{"item", Coins}, {"count", 30}}, {{"item", Sword}}};

TEST_F(ContainerMessagesTest, OpenContainerOfEachLayout)
{
    // The context and fields are what is sent; the last four members are what the container must
    // then report.
    struct Row
    {
        const char* name;
        Context context;
        json fields;
        bool unlocked;
        bool hasPages;
        uint16_t size;
        uint16_t firstIndex;
    };
    // Every row sends these same values. In the row without feature 40 the expected results differ
    // from them (unlocked, no pages, 0 and 0), which shows that the values were not taken over
    // there.
    const json paging = {{"unlocked", false}, {"hasPages", true}, {"size", 40}, {"firstIndex", 20}};
    const Row rows[] = {
        {"without 40: unlocked, no pages", {1098, {}}, paging, true, false, 0, 0},
        {"with 40: the paging fields", {1098, {40}}, paging, false, true, 40, 20},
        {"1281 drops a byte after the parent flag", {1281, {40}}, paging, false, true, 40, 20},
        {"113 adds categories", {1098, {40, 113}}, paging, false, true, 40, 20},
        {"1340 ends with two bytes", {1340, {40}}, paging, false, true, 40, 20},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        json fields = row.fields;
        fields.update({{"container", 3}, {"item", {{"item", Bag}}}, {"name", "backpack"}, {"capacity", 20},
                       {"hasParent", true}, {"items", bagItems}});
        const Outcome out = feed(row.context, "open_container", fields);
        EXPECT_TRUE(out.passed) << out.why;
        const ContainerPtr container = g_game.getContainer(3);
        // This has to be an ASSERT, since the lines below dereference the container.
        ASSERT_TRUE(container);
        EXPECT_EQ(container->getName(), "backpack");
        EXPECT_EQ(container->getCapacity(), 20);
        EXPECT_TRUE(container->hasParent());
        EXPECT_EQ(container->getContainerItem()->getId(), Bag);
        EXPECT_EQ(container->isUnlocked(), row.unlocked);
        EXPECT_EQ(container->hasPages(), row.hasPages);
        EXPECT_EQ(container->getSize(), row.size);
        EXPECT_EQ(container->getFirstIndex(), row.firstIndex);
        EXPECT_EQ(contents(3), (std::vector<std::pair<int, int>>{{Coins, 30}, {Sword, 1}}));
        // All rows use id 3. Closing it here keeps a row whose message opened nothing from being
        // checked against the container of the row before.
        closeAll();
    }
    // Items, name and capacity are left out here. Id 0 is an ordinary container id, and without
    // items the container opens empty.
    const Outcome empty = feed({1098, {40}}, "open_container", {{"container", 0}, {"item", {{"item", Bag}}}});
    EXPECT_TRUE(empty.passed) << empty.why;
    ASSERT_TRUE(g_game.getContainer(0));
    EXPECT_EQ(g_game.getContainer(0)->getItemsCount(), 0);
}

TEST_F(ContainerMessagesTest, AddUpdateRemoveWithAndWithoutPaging)
{
    for (const bool withPaging : {false, true}) {
        SCOPED_TRACE(withPaging ? "feature 40" : "no feature 40");
        const Context context{1098, withPaging ? std::vector<int>{40} : std::vector<int>{}};
        ASSERT_TRUE(feed(context, "open_container", {{"container", 1}, {"item", {{"item", Bag}}}, {"capacity", 8}, {"items", bagItems}})
                        .passed);
        // Slot 0 inserts in front and shifts the rest: 30 Coins and the Sword move to slots 1 and
        // 2. The update of slot 2 below therefore replaces the Sword, and removing slot 0 then
        // takes the 5 Coins away again.
        Outcome out = feed(context, "container_add_item", {{"container", 1}, {"slot", 0}, {"item", {{"item", Coins}, {"count", 5}}}});
        EXPECT_TRUE(out.passed) << out.why;
        EXPECT_EQ(contents(1), (std::vector<std::pair<int, int>>{{Coins, 5}, {Coins, 30}, {Sword, 1}}));
        out = feed(context, "container_update_item", {{"container", 1}, {"slot", 2}, {"item", {{"item", Coins}, {"count", 9}}}});
        EXPECT_TRUE(out.passed) << out.why;
        EXPECT_EQ(contents(1), (std::vector<std::pair<int, int>>{{Coins, 5}, {Coins, 30}, {Coins, 9}}));
        out = feed(context, "container_remove_item", {{"container", 1}, {"slot", 0}});
        EXPECT_TRUE(out.passed) << out.why;
        EXPECT_EQ(contents(1), (std::vector<std::pair<int, int>>{{Coins, 30}, {Coins, 9}}));
        if (withPaging) {
            // A full page fills the freed place with the item after it.
            ASSERT_TRUE(feed(context, "open_container",
                             {{"container", 4}, {"item", {{"item", Bag}}}, {"capacity", 2}, {"hasPages", true}, {"size", 3},
                              {"items", bagItems}})
                            .passed);
            // The page shows 2 of 3 items. Removing slot 0 leaves only the Sword, and the lastItem
            // sent along is appended behind it, giving {Sword, 1}, {Coins, 7}.
            out = feed(context, "container_remove_item",
                       {{"container", 4}, {"slot", 0}, {"lastItem", {{"item", Coins}, {"count", 7}}}});
            EXPECT_TRUE(out.passed) << out.why;
            EXPECT_EQ(contents(4), (std::vector<std::pair<int, int>>{{Sword, 1}, {Coins, 7}}));
        }
        out = feed(context, "close_container", {{"container", 1}});
        EXPECT_TRUE(out.passed) << out.why;
        EXPECT_FALSE(g_game.getContainer(1));
    }
    // The six bytes are the opcode (1), the container id (1), the slot (2) and the last item id of
    // 0 (2). No item data follows a zero id.
    EXPECT_EQ(encode({1098, {40}}, "container_remove_item", {{"container", 1}, {"slot", 0}}).size(), 6u)
        << "a last item id of 0 ends the message";
}

TEST_F(ContainerMessagesTest, MisaddressedMessagesChangeNothing)
{
    const Context context{1098, {40}};
    ASSERT_TRUE(feed(context, "open_container", {{"container", 1}, {"item", {{"item", Bag}}}, {"items", bagItems}}).passed);
    struct Row
    {
        const char* name;
        const char* message;
        json fields;
    };
    const Row rows[] = {
        {"add to a closed id", "container_add_item", {{"container", 9}, {"item", {{"item", Sword}}}}},
        {"update of a closed id", "container_update_item", {{"container", 9}, {"item", {{"item", Sword}}}}},
        {"remove from a closed id", "container_remove_item", {{"container", 9}}},
        {"close of a closed id", "close_container", {{"container", 9}}},
        {"update past the list", "container_update_item", {{"container", 1}, {"slot", 500}, {"item", {{"item", Sword}}}}},
        {"remove past the list", "container_remove_item", {{"container", 1}, {"slot", 500}}},
    };
    // The container opened above stays open for all rows, so a change made by one row would also
    // show in those after it. The messages still have to pass: they are well formed and are read
    // to the end, and just have no effect.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Outcome out = feed(context, row.message, row.fields);
        EXPECT_TRUE(out.passed) << out.why;
        EXPECT_EQ(g_game.getContainers().size(), 1u);
        EXPECT_EQ(contents(1), (std::vector<std::pair<int, int>>{{Coins, 30}, {Sword, 1}}));
    }
    // A slot past the list is bounded by the container: the item goes last.
    const Outcome past = feed(context, "container_add_item", {{"container", 1}, {"slot", 65535}, {"item", {{"item", Coins}, {"count", 2}}}});
    // The warning names the 2 items present before the add; the new one then lands at index 2. It
    // must be a warning from the container and not a parse exception.
    EXPECT_TRUE(past.logged(Fw::LogWarning, "Container::onAddItem: slot 65535 of container 1 is outside its 2 items"));
    EXPECT_FALSE(past.logged(Fw::LogError, "ProtocolGame parse message exception"));
    EXPECT_EQ(contents(1), (std::vector<std::pair<int, int>>{{Coins, 30}, {Sword, 1}, {Coins, 2}}));
}

TEST_F(ContainerMessagesTest, AFailingMessageCallsNoGameOperation)
{
    for (const bool withPaging : {false, true}) {
        SCOPED_TRACE(withPaging ? "feature 40" : "no feature 40");
        const Context context{1340, withPaging ? std::vector<int>{40, 113} : std::vector<int>{}};
        struct Row
        {
            const char* message;
            json fields;
        };
        // Each message would visibly change the state that reopen sets up if it were carried out:
        // a second container, a third item, Coins in place of a Sword, or no container at all. A
        // row added here needs such an effect too, or the check below proves nothing.
        const Row rows[] = {
            {"open_container", {{"container", 2}, {"item", {{"item", Bag}}}, {"name", "bag"}, {"items", bagItems}}},
            {"container_add_item", {{"container", 1}, {"item", {{"item", Coins}, {"count", 3}}}}},
            {"container_update_item", {{"container", 1}, {"slot", 1}, {"item", {{"item", Coins}, {"count", 3}}}}},
            {"container_remove_item", {{"container", 1}, {"slot", 1}, {"lastItem", {{"item", Coins}, {"count", 3}}}}},
            {"close_container", {{"container", 1}}},
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.message);
            const std::string body = encode(context, row.message, row.fields);
            Kit::apply(context);
            // Restores the starting state directly through g_game, without a message: only
            // container 1, holding two Swords. Nothing left by an earlier cut can then hide or
            // fake a change.
            const auto reopen = [&] {
                closeAll();
                Kit::apply(context);
                g_game.processOpenContainer(1, Item::create(Bag), "base", 8, false, {Item::create(Sword), Item::create(Sword)},
                                            true, false, 0, 0);
            };
            // Collects the cut positions instead of asserting inside the callback, so a failure
            // lists all of them at once.
            std::vector<std::string> changed;
            EXPECT_EQ(messagecases::cutFailures(*kit, body, reopen,
                                                [&](size_t cut, const Outcome&) {
                                                    if (g_game.getContainers().size() != 1 ||
                                                        contents(1) != std::vector<std::pair<int, int>>{{Sword, 1}, {Sword, 1}})
                                                        changed.push_back(std::to_string(cut));
                                                }),
                      std::vector<std::string>{});
            EXPECT_EQ(changed, std::vector<std::string>{}) << "cuts that changed the containers";
        }
    }
    // An id without an item type fails the same way.
    closeAll();
    // Without feature 40 no slot follows the container id, so the body is just the opcode 0x70,
    // container 1 and the item id. The bytes 39 30 are little-endian: 0x3039 is 12345. No
    // container is open, so the error comes from creating the item and not from the container.
    Kit::apply({1098, {}});
    const Outcome bad = kit->feedBody(std::string("\x70\x01\x39\x30", 4), 0x70, messagecases::noRecord(), false);
    EXPECT_TRUE(bad.logged(Fw::LogError, "ProtocolGame parse message exception"));
    EXPECT_NE(bad.lines(Fw::LogError).back().find("unable to create item with invalid id 12345"), std::string::npos);
}

TEST_F(ContainerMessagesTest, InventorySlots)
{
    const auto player = std::make_shared<LocalPlayer>();
    kit->protocol().usePlayer(player);
    Outcome out = feed({1098, {}}, "add_inventory_item", {{"slot", 3}, {"item", {{"item", Coins}, {"count", 12}}}});
    EXPECT_TRUE(out.passed) << out.why;
    out = feed({1098, {}}, "remove_inventory_item", {{"slot", 3}});
    EXPECT_TRUE(out.passed) << out.why;
    // Cuts of the inventory message need no state restored between them, hence the empty
    // callbacks; only the list of failures counts.
    const std::string body = encode({1098, {}}, "add_inventory_item", {{"slot", 3}, {"item", {{"item", Coins}}}});
    EXPECT_EQ(messagecases::cutFailures(*kit, body, [] {}, [](size_t, const Outcome&) {}), std::vector<std::string>{});
    // Takes the player out of the protocol again before this test's own reference to it ends.
    kit->protocol().usePlayer(nullptr);
}

} // namespace
