// The world's small members that the game's code and the scripts share: the
// tile predicates, a static text's first message, the map's and the
// minimap's block arithmetic, the minimap square's bytes, and objects made
// with make_shared knowing themselves.
#include <gtest/gtest.h>

#include <set>

#include "thingkit.h"
#include "world/things/effect.h"
#include "world/creatures/creature.h"
#include "world/things/item.h"
#include "world/map/map.h"
#include "world/minimap/minimap.h"
#include "world/things/statictext.h"

namespace {

// Holds the type list that the tile tests read. It is built anew for each test, so ids 100 to 104
// have the same properties in each of them.
class InlineMembers : public thingkit::World
{
protected:
    // The base set-up comes first, then the Lua classes, with Creature ahead of its child Monster.
    // The 104 is the last item id: ids start at 100, so five item records come before the single
    // records of categories 1 to 3. A failed load here is fatal, and the test body is then
    // skipped.
    void SetUp() override
    {
        thingkit::World::SetUp();
        g_lua.registerClass<Item, Thing>("Item");
        g_lua.registerClass<Creature, Thing>("Creature");
        g_lua.registerClass<Monster, Creature>("Monster");
        g_lua.registerClass<Effect, Thing>("Effect");
        // Items 100 to 104: a plain ground, a full ground, a 2 x 2 ground, an
        // elevated thing, a displaced one.
        ASSERT_TRUE(loadThings({104, 1, 1, 1}, R"([
          {"attrs": [["ground", 150]]},
          {"attrs": [["ground", 150], ["fullGround"]]},
          {"attrs": [["ground", 150]], "groups": [{"width": 2, "height": 2}]},
          {"attrs": [["elevation", 8]]},
          {"attrs": [["displacement", 4, 4]]},
          {"category": 1}, {"category": 2}, {"category": 3}])"));
    }
    // Gives a new object on each call, even for the same id, which the identity test below relies
    // on.
    static ItemPtr item(uint16_t id)
    {
        auto it = std::make_shared<Item>();
        it->setId(id);
        return it;
    }
};

} // namespace

TEST_F(InlineMembers, TilePredicates)
{
    struct Case
    {
        // The walker flag is both input and expected answer: it decides whether a creature is
        // added and what hasWalkingCreatures() must then say.
        const char* name;
        std::vector<uint16_t> items;
        bool walker;
        bool nothingToDraw, singleDimension, coversBelow;
    };
    // Two rows are easy to misread. The 2 x 2 ground covers what is below it without having
    // fullGround, yet it is not of a single dimension. A walker alone, with no item on the tile,
    // already ends both "nothing to draw" and "single dimension".
    const Case cases[] = {
        {"empty", {}, false, true, true, false},
        {"a plain ground", {100}, false, false, true, false},
        {"a full ground", {101}, false, false, true, true},
        {"a large ground", {102}, false, false, false, true},
        {"an elevated thing", {100, 103}, false, false, false, false},
        {"a displaced thing", {100, 104}, false, false, false, false},
        {"a walker only", {}, true, false, false, false},
        {"a walker over a ground", {100}, true, false, false, false},
    };
    const Position at(200, 200, 7);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto tile = std::make_shared<Tile>(at);
        for (uint16_t id : c.items)
            tile->addThing(item(id), -1);
        // A walker of one square: only its walking counts.
        auto walker = std::make_shared<Monster>();
        // The outfit names creature 1 because the fixture loads a single creature type.
        Outfit look;
        look.setId(1);
        look.setCategory(ThingCategoryCreature);
        walker->setOutfit(look, false);
        if (c.walker)
            tile->addWalkingCreature(walker);
        EXPECT_EQ(tile->hasNothingToDraw(), c.nothingToDraw);
        EXPECT_EQ(tile->isDrawable(), !c.nothingToDraw);
        EXPECT_EQ(tile->isSingleDimension(), c.singleDimension);
        EXPECT_EQ(tile->coversBelow(), c.coversBelow);
        EXPECT_EQ(tile->hasWalkingCreatures(), c.walker);
        EXPECT_EQ(tile->hasWalkingCreatures(), !tile->getWalkingCreatures().empty());
        // The walker came in through addWalkingCreature(), so it leaves through the matching call
        // before the tile is cleaned.
        if (c.walker)
            tile->removeWalkingCreature(walker);
        tile->clean();
    }
}

TEST_F(InlineMembers, ATileHasAThingByIdentity)
{
    auto tile = std::make_shared<Tile>(Position(10, 10, 7));
    const ItemPtr ground = item(100);
    const ItemPtr twin = item(100);
    EXPECT_FALSE(tile->hasThing(ground));
    tile->addThing(ground, -1);
    EXPECT_TRUE(tile->hasThing(ground));
    // The twin has id 100 too but is another object, so comparing ids would wrongly find it. A
    // null thing is not found either, and asking for it is allowed.
    EXPECT_FALSE(tile->hasThing(twin));
    EXPECT_FALSE(tile->hasThing(nullptr));
    tile->removeThing(ground);
    EXPECT_FALSE(tile->hasThing(ground));
}

TEST_F(InlineMembers, AStaticTextsFirstMessage)
{
    auto text = StaticText::create();
    // With nothing queued the answer is an empty string, so a caller need not check for messages
    // first.
    EXPECT_EQ(text->getFirstMessage(), "");
    // The name and mode stay the same throughout, so that the lines gather in one text.
    ASSERT_TRUE(text->addMessage("Ann", Plx::MessageSay, "one"));
    ASSERT_TRUE(text->addMessage("Ann", Plx::MessageSay, "two"));
    ASSERT_TRUE(text->addMessage("Ann", Plx::MessageSay, "three"));
    EXPECT_EQ(text->getFirstMessage(), "one");
    EXPECT_EQ(text->getLastMessage(), "three");
    // With eleven queued, the twelfth drops the oldest.
    for (int i = 0; i < 8; ++i)
        ASSERT_TRUE(text->addMessage("Ann", Plx::MessageSay, "m" + std::to_string(i)));
    // Three lines and these eight make eleven, and "one" is still at the front.
    EXPECT_EQ(text->getFirstMessage(), "one");
    // Runs once, for i = 8. That twelfth line pushes "one" out and leaves "two" in front.
    for (int i = 8; i < 9; ++i)
        ASSERT_TRUE(text->addMessage("Ann", Plx::MessageSay, "m" + std::to_string(i)));
    EXPECT_EQ(text->getFirstMessage(), "two");
}

// A map block is 32 x 32 squares with 2048 blocks to a row, a minimap block 64 x 64 with 1024 to a
// row. Keys are row * blocks per row + column and leave the floor out.
TEST_F(InlineMembers, BlockArithmetic)
{
    struct Case
    {
        Position position;
        uint32_t mapKey;
        size_t mapSlot;
        uint32_t minimapKey;
        Position minimapOrigin;
    };
    // Take (130, 200). For the map, 130 / 32 = 4 and 200 / 32 = 6 give key 6 * 2048 + 4, and the
    // remainders 2 and 8 give slot 8 * 32 + 2 = 258. For the minimap, 130 / 64 = 2 and 200 / 64 =
    // 3 give key 3 * 1024 + 2, with origin (2 * 64, 3 * 64) = (128, 192). In the last row both
    // remainders are 30, so the slot is 30 * 32 + 30 = 990.
    const Case cases[] = {
        {{0, 0, 7}, 0, 0, 0, {0, 0, 7}},
        {{31, 31, 7}, 0, 1023, 0, {0, 0, 7}},
        {{32, 0, 7}, 1, 0, 0, {0, 0, 7}},
        {{0, 32, 7}, 2048, 0, 0, {0, 0, 7}},
        {{63, 64, 6}, 2 * 2048 + 1, 31, 1024, {0, 64, 6}},
        {{130, 200, 7}, 6 * 2048 + 4, 8 * 32 + 2, 3 * 1024 + 2, {128, 192, 7}},
        {{65534, 65534, 15}, 2047 * 2048 + 2047, 1023 - 33, 1023 * 1024 + 1023, {65472, 65472, 15}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.position.x << "," << c.position.y);
        EXPECT_EQ(Map::blockKey(c.position), c.mapKey);
        EXPECT_EQ(Map::slotIndex(c.position), c.mapSlot);
        EXPECT_EQ(Minimap::blockKey(c.position), c.minimapKey);
        EXPECT_EQ(Minimap::blockOrigin(c.position), c.minimapOrigin);
        // The way back from key to origin needs the floor as an argument, since the key does not
        // hold it.
        EXPECT_EQ(Minimap::blockPosition(c.minimapKey, c.position.z), c.minimapOrigin);
    }
    // Every square of a block lies at its own slot.
    std::set<size_t> slots;
    // These are the squares of block column 64 / 32 = 2 and row 32 / 32 = 1, hence the key 2048 +
    // 2.
    for (int x = 64; x < 96; ++x)
        for (int y = 32; y < 64; ++y) {
            ASSERT_EQ(Map::blockKey(Position(x, y, 7)), 2048u + 2u);
            slots.insert(Map::slotIndex(Position(x, y, 7)));
        }
    // 1024 different slots with 1023 as the highest leave no gap: the block fills 0 to 1023
    // exactly.
    EXPECT_EQ(slots.size(), 1024u);
    EXPECT_EQ(*slots.rbegin(), 1023u);
}

TEST_F(InlineMembers, MinimapSquares)
{
    const MinimapTile never;
    EXPECT_EQ(never, (MinimapTile{0, 255, 10}));
    // The speed byte holds tens, so the default 10 reads as 100.
    EXPECT_EQ(never.getSpeed(), 100);
    EXPECT_FALSE(never.hasFlag(MinimapTileNotWalkable));
    // The false sets the not-walkable flag, while the true leaves not-pathable clear: the stored
    // flags are the negatives of the arguments.
    const MinimapTile seen = MinimapTile::seen(20, false, true, 250);
    EXPECT_TRUE(seen.hasFlag(MinimapTileNotWalkable));
    EXPECT_FALSE(seen.hasFlag(MinimapTileNotPathable));
    EXPECT_EQ(seen.getSpeed(), 250);
    EXPECT_NE(seen, never);
    // Each byte counts.
    for (int byte = 0; byte < 3; ++byte) {
        // Flips the lowest bit of one field per round: flags 0 to 1, colour 255 to 254, speed 10
        // to 11. An equality that skipped a field would fail in that field's round.
        MinimapTile other = never;
        (byte == 0 ? other.flags : byte == 1 ? other.color : other.speed) ^= 1;
        EXPECT_NE(other, never) << byte;
    }

    g_minimap.init();
    // 1000 / 64 = 15 and 2000 / 64 = 31, so the block starts at (960, 1984) and ends at (1023,
    // 2047).
    const Position p(1000, 2000, 7);
    EXPECT_FALSE(g_minimap.hasBlock(p));
    EXPECT_EQ(g_minimap.getTile(p), never);
    // getBlock() creates the block when there is none. hasBlock() and getTile() above only look,
    // and getTile() answers with the default square.
    const MinimapBlockPtr block = g_minimap.getBlock(p);
    ASSERT_TRUE(block);
    EXPECT_TRUE(g_minimap.hasBlock(p));
    EXPECT_TRUE(g_minimap.hasBlock(Minimap::blockOrigin(p)));
    // 64 squares east is x = 1024, the first column of the next block, which getBlock() did not
    // create. The offset (63, 63) is still the last square of this one.
    EXPECT_FALSE(g_minimap.hasBlock(Minimap::blockOrigin(p).translated(64, 0)));
    EXPECT_EQ(g_minimap.getBlock(Minimap::blockOrigin(p).translated(63, 63)), block);
    // The minimap is global, so its blocks are dropped before another test uses it.
    g_minimap.clean();
}

TEST_F(InlineMembers, ObjectsMadeSharedKnowThemselves)
{
    const std::vector<std::shared_ptr<LuaObject>> objects = {
        std::make_shared<Item>(), std::make_shared<Monster>(), std::make_shared<Player>(),
        std::make_shared<Effect>(), StaticText::create(), std::make_shared<Tile>(Position(1, 1, 7))};
    // An object whose weak self-reference was never set would lock to null here and fail the
    // comparison.
    for (const auto& object : objects)
        EXPECT_EQ(object->weak_from_this().lock(), object);
    const auto player = std::make_shared<Player>();
    EXPECT_EQ(player->getVocation(), 0);
    EXPECT_TRUE(player->isPlayer());
    EXPECT_FALSE(player->isLocalPlayer());
}
