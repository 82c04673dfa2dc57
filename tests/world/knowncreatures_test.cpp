// The map's known creatures are kept within bounds: past the number or the
// names' bytes, the least recently seen creature off the map is forgotten
// first, and the player and the creatures on the map never are.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "tilekit.h"
#include "world/map/map.h"

using namespace tilekit;

namespace knowncreatures {

const Position Square(100, 100, 7);

class KnownCreatures : public TileWorld
{
protected:
    void SetUp() override
    {
        TileWorld::SetUp();
        g_map.addThing(item(Ground), Square);
    }
    void TearDown() override
    {
        g_map.cleanDynamicThings();
        TileWorld::TearDown();
    }
    static CreaturePtr known(uint32_t id, const std::string& name = "Rat")
    {
        auto made = std::make_shared<Monster>();
        made->setId(id);
        made->setName(name);
        Outfit outfit;
        outfit.setCategory(ThingCategoryCreature);
        outfit.setId(1);
        made->setOutfit(outfit, false);
        g_map.addCreature(made);
        return made;
    }
    static size_t nameBytes()
    {
        size_t bytes = 0;
        for (const auto& [id, creature] : g_map.getKnownCreatures())
            bytes += creature->getName().size();
        return bytes;
    }
};

// The first ids are known before all others, each row's creature treated
// in its way as it comes and once all are known; then as many new
// creatures come as the table has rows plus `Past`: the oldest that were
// not seen again go, in their order.
TEST_F(KnownCreatures, TheLeastRecentlySeenOffTheMapGoFirst)
{
    constexpr uint32_t Past = 50;
    using Step = std::function<void(const CreaturePtr&)>;
    const Step none = [](const CreaturePtr&) {};
    const Step place = [](const CreaturePtr& c) { g_map.addThing(c, Square); };
    struct Row
    {
        const char* how;
        Step first, then;
        bool player; // a local player
        bool kept;
    };
    const std::vector<Row> rows = {
        {"not seen again", none, none, false, false},
        {"named again by the server", none, [](const CreaturePtr& c) { g_map.addCreature(c); }, false, true},
        {"on the map all along", place, none, false, true},
        {"taken off the map", place, [](const CreaturePtr& c) { g_map.removeThing(c); }, false, true},
        {"the player, off the map", none, none, true, true},
        {"removed by the server, named again", none, [](const CreaturePtr& c) {
             g_map.removeCreatureById(c->getId());
             g_map.addCreature(c);
         }, false, true},
    };
    std::vector<CreaturePtr> firsts;
    for (uint32_t id = 1; id <= rows.size(); ++id) {
        const Row& row = rows[id - 1];
        if (row.player) {
            auto player = std::make_shared<LocalPlayer>();
            player->setId(id);
            g_map.addCreature(player);
            firsts.push_back(player);
        } else {
            firsts.push_back(known(id));
        }
        row.first(firsts.back());
    }
    for (uint32_t id = uint32_t(rows.size()) + 1; id <= Map::MaxKnownCreatures; ++id)
        known(id);
    ASSERT_EQ(g_map.getKnownCreatures().size(), Map::MaxKnownCreatures);
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i].then(firsts[i]);

    const size_t forgotten = rows.size() + Past;
    for (uint32_t id = 0; id < forgotten; ++id)
        known(1'000'000 + id);
    EXPECT_EQ(g_map.getKnownCreatures().size(), Map::MaxKnownCreatures);
    size_t keptFirsts = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].how);
        EXPECT_EQ(g_map.getCreatureById(firsts[i]->getId()) == firsts[i], rows[i].kept);
        keptFirsts += rows[i].kept ? 1 : 0;
    }
    // Past the first ones not kept, those known next go in the order they came.
    const uint32_t firstKept = uint32_t(rows.size() + forgotten - (rows.size() - keptFirsts)) + 1;
    EXPECT_FALSE(g_map.getCreatureById(firstKept - 1));
    EXPECT_TRUE(g_map.getCreatureById(firstKept));
    for (uint32_t id = 0; id < forgotten; ++id)
        ASSERT_TRUE(g_map.getCreatureById(1'000'000 + id)) << id;
}

// Creatures named by the longest names a message gives: their names'
// bytes bound them long before their number does.
TEST_F(KnownCreatures, TheirNamesAreBoundedInBytes)
{
    const std::string name(60'000, 'n');
    constexpr uint32_t Count = 1'000;
    for (uint32_t id = 1; id <= Count; ++id)
        known(id, name);
    const size_t fit = Map::MaxKnownCreatureNameBytes / name.size();
    EXPECT_EQ(g_map.getKnownCreatures().size(), fit);
    EXPECT_LE(nameBytes(), Map::MaxKnownCreatureNameBytes);
    EXPECT_FALSE(g_map.getCreatureById(Count - uint32_t(fit)));
    EXPECT_TRUE(g_map.getCreatureById(Count - uint32_t(fit) + 1));
    // A creature named again by a short name weighs what it is named now.
    g_map.getCreatureById(Count)->setName("Rat");
    g_map.addCreature(g_map.getCreatureById(Count));
    known(Count + 1, name);
    EXPECT_EQ(g_map.getKnownCreatures().size(), fit + 1);
}

// More creatures on the map than the bound lets the table hold: none of
// them is forgotten, and the ones off the map still go.
TEST_F(KnownCreatures, ThoseOnTheMapStayPastTheBound)
{
    std::vector<CreaturePtr> placed;
    for (uint32_t id = 1; id <= Map::MaxKnownCreatures; ++id) {
        placed.push_back(known(id));
        const Position at(Square.x + int(id % 100), Square.y + int(id / 100), Square.z);
        g_map.getOrCreateTile(at)->addThing(item(Ground), -1);
        g_map.addThing(placed.back(), at);
    }
    for (uint32_t id = 0; id < 100; ++id)
        known(1'000'000 + id);
    for (const CreaturePtr& creature : placed)
        ASSERT_EQ(g_map.getCreatureById(creature->getId()), creature);
    // The newest are kept while the table is past its bound by them.
    EXPECT_TRUE(g_map.getCreatureById(1'000'099));
    EXPECT_LE(g_map.getKnownCreatures().size(), Map::MaxKnownCreatures + 100);
    // Once they leave the map, the table comes back within bounds.
    for (const CreaturePtr& creature : placed)
        g_map.removeThing(creature);
    known(2'000'000);
    for (uint32_t id = 1; id < 64 && g_map.getKnownCreatures().size() > Map::MaxKnownCreatures; ++id)
        known(2'000'000 + id);
    EXPECT_EQ(g_map.getKnownCreatures().size(), Map::MaxKnownCreatures);
}

// Creatures on the map are the oldest known: each new creature past the
// bound forgets one off the map, so the table is within its bound at every
// step. Squares cleaned by the server let their creatures go once they are
// the least recently seen.
TEST_F(KnownCreatures, TheBoundHoldsAtEveryStepWhileTheOldestStandOnTheMap)
{
    constexpr uint32_t OnMap = 1'000;
    std::vector<Position> squares;
    for (uint32_t id = 1; id <= OnMap; ++id) {
        const Position at(Square.x + int(id % 50), Square.y + int(id / 50), Square.z);
        g_map.getOrCreateTile(at)->addThing(item(Ground), -1);
        g_map.addThing(known(id), at);
        squares.push_back(at);
    }
    size_t most = 0;
    uint32_t next = 1'000'000;
    const auto fill = [&](uint32_t count) {
        for (uint32_t i = 0; i < count; ++i) {
            known(next++);
            most = std::max(most, g_map.getKnownCreatures().size());
        }
    };
    fill(Map::MaxKnownCreatures);
    EXPECT_EQ(most, Map::MaxKnownCreatures);
    for (uint32_t id = 1; id <= OnMap; ++id)
        ASSERT_TRUE(g_map.getCreatureById(id)) << id;

    const uint32_t cleaned = OnMap / 2;
    for (uint32_t i = 0; i < cleaned; ++i)
        g_map.cleanTile(squares[i]);
    // Every creature known before the cleaning and off the map goes first.
    fill(Map::MaxKnownCreatures - OnMap);
    EXPECT_EQ(most, Map::MaxKnownCreatures);
    for (uint32_t id = 1; id <= OnMap; ++id)
        ASSERT_TRUE(g_map.getCreatureById(id)) << id;
    fill(cleaned);
    EXPECT_EQ(most, Map::MaxKnownCreatures);
    for (uint32_t id = 1; id <= OnMap; ++id)
        ASSERT_EQ(bool(g_map.getCreatureById(id)), id > cleaned) << id;
}

} // namespace knowncreatures
