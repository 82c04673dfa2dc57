// Drawing tiles: the order of their things with draw orders, points and
// elevations at scales 1 and 2, walkers crossing and on the tile, the local
// player's rules, neighbours under a lying corpse, the fill, lights, the
// edge filter of the view, tile texts and timers, and the probe records.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "../graphics/fontfixture.h"
#include "assets/drawprobe.h"
#include "tilekit.h"
#include "world/gameconfig.h"
#include "world/things/statictext.h"

using namespace tilekit;

namespace {

// The drawing tests compare a tile's draw calls with a hand-written list of Drawn records. The
// things come from TileWorld's Logged classes, which append their id, point and the current pool's
// draw order to one shared log, so a test selects a pool, draws, then takes the log.
class TileDraw : public TileWorld
{
protected:
    // Things of the stack, in the given order (explicit indexes).
    static TilePtr stacked(const std::vector<ThingPtr>& things, const Position& at = Position(100, 100, 7))
    {
        // This tile is built directly and not through g_map, so tests that depend on neighbouring
        // squares add their things to the map instead.
        auto tile = std::make_shared<Tile>(at);
        // Passing the current count as the index appends each thing, so the stack keeps the
        // caller's order; an index of -1 would let the tile place the thing by its stack priority.
        for (const auto& thing : things)
            tile->addThing(thing, tile->getThingCount());
        return tile;
    }
    // Expected record of a normal draw with sprites. Declaring this name hides the inherited
    // one-argument at that sets the clock, which is why the using-declaration below brings it
    // back.
    static Drawn at(uint32_t id, int x, int y, int order) { return {id, {x, y}, order, true, false}; }
    // Expected record of a light pass. The order is -1 because Logged::drawLight notes that
    // constant instead of asking the pool.
    static Drawn lit(uint32_t id, int x, int y) { return {id, {x, y}, -1, false, true}; }
    // Taking the log also empties it, so the next check sees only the draws made after this call.
    // Without that, records would pile up from one draw to the next.
    static std::vector<Drawn> takeDrawn() { return std::exchange(drawLog(), {}); }
    using TileWorld::at;
};

constexpr uint32_t ThingsAndInformation = TileDrawThings | TileDrawInformation;

} // namespace

TEST_F(TileDraw, StackOrderPointsAndElevations)
{
    const auto monster = creature(900);
    const auto e = effect(SmallEffect);
    auto tile = stacked({item(Ground), item(Border), item(Bottom), item(Top), monster, item(Plain), item(Elevated),
                         item(Elevated), item(Lamp)});
    // The effect goes in by stack priority, after the explicit indexes are settled, so it doesn't
    // disturb the order given above.
    tile->addThing(e, -1);

    struct Case
    {
        float scale;
        bool effectsOnTop;
        std::vector<Drawn> expected;
    };
    // Each Elevated item lifts what is drawn after it by 8 pixels times the scale, up and to the
    // left. At scale 1 the points go 200, 192, 184 in x; at scale 2 they go 200, 184, 168. Effects
    // and top items return to the unraised point. Drawing effects on top changes the effect's
    // order from 2 to 3, but not its place in the sequence.
    const Case cases[] = {
        {1.0f,
         false,
         {at(Ground, 200, 300, 0), at(Border, 200, 300, 1), at(Bottom, 200, 300, 2),
          // The common things from the top down, each raised by those before.
          at(Lamp, 200, 300, 2), at(Elevated, 200, 300, 2), at(Elevated, 192, 292, 2), at(Plain, 184, 284, 2),
          // Creatures with the elevation the common things left.
          at(900, 184, 284, 2),
          // Effects, then the top things, from 0 again.
          at(SmallEffect, 200, 300, 2), at(Top, 200, 300, 2)}},
        {2.0f,
         true,
         {at(Ground, 200, 300, 0), at(Border, 200, 300, 1), at(Bottom, 200, 300, 2), at(Lamp, 200, 300, 2),
          at(Elevated, 200, 300, 2), at(Elevated, 184, 284, 2), at(Plain, 168, 268, 2), at(900, 168, 268, 2),
          at(SmallEffect, 200, 300, 3), at(Top, 200, 300, 2)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        standInWorldHost().drawEffectsOnTop = c.effectsOnTop;
        // The pool has to be selected before the draw: the scale comes from it, and the logged
        // things read their draw order from the current pool.
        select(DrawPoolType::MAP, c.scale);
        tile->draw(Point(200, 300), ThingsAndInformation);
        EXPECT_EQ(takeDrawn(), c.expected);
        EXPECT_EQ(tile->getLastDrawPoint(), Point(200, 300));
    }

    // The frame-rate economy also draws effects last.
    standInWorldHost().drawEffectsOnTop = false;
    standInWorldHost().optimize = true;
    select(DrawPoolType::MAP);
    tile->draw(Point(0, 0), ThingsAndInformation);
    const auto drawn = takeDrawn();
    // Nine stacked things and one effect make ten records. The assertion ends the test before the
    // index below could run past a shorter list; the effect is second to last, ahead of the top
    // item.
    ASSERT_EQ(drawn.size(), 10u);
    EXPECT_EQ(drawn[8], at(SmallEffect, 0, 0, 3));

    // Lights only: every thing's light at the same points, nothing drawn.
    standInWorldHost().optimize = false;
    tile->draw(Point(200, 300), TileDrawLights);
    EXPECT_EQ(takeDrawn(), (std::vector<Drawn>{lit(Ground, 200, 300), lit(Border, 200, 300), lit(Bottom, 200, 300),
                                               lit(Lamp, 200, 300), lit(Elevated, 200, 300), lit(Elevated, 192, 292),
                                               lit(Plain, 184, 284), lit(900, 184, 284), lit(SmallEffect, 200, 300),
                                               lit(Top, 200, 300)}));

    // Without bit 0 the things are drawn without their sprites.
    tile->draw(Point(0, 0), TileDrawInformation);
    for (const Drawn& d : takeDrawn())
        EXPECT_FALSE(d.drawThings) << d;
}

TEST_F(TileDraw, WalkersCrossingAndOnTheTile)
{
    const Position here(100, 100, 7);
    auto tile = stacked({item(Ground), item(Bottom)}, here);
    const auto standing = creature(1);
    tile->addThing(standing, -1);
    const auto walkingHere = creature(2);
    tile->addThing(walkingHere, -1);
    // Creatures of speed 0 finish a step at once; these keep walking.
    walkingHere->setSpeed(220);
    // Creature 2 is among the tile's things but is not handed to addWalkingCreature, so it must be
    // missing from the expected list: the pass over standing creatures skips it while its step
    // runs.
    walkingHere->walk(here.translated(0, 1), here);

    // North-east to (101, 99): it crosses this square early in its step.
    const auto crossing = creature(3);
    crossing->setPosition(here.translated(1, -1));
    crossing->setSpeed(220);
    // The creature's position is already the target square, so its point is one square right and
    // one up from this tile's: 200 + 32 = 232 and 300 - 32 = 268. Logged things note only this
    // point, without any progress of the step.
    crossing->walk(here, here.translated(1, -1));
    // South to (100, 101), and north-east onto this square.
    const auto south = creature(4);
    south->setPosition(here.translated(0, 1));
    south->setSpeed(220);
    south->walk(here, here.translated(0, 1));
    const auto arriving = creature(5);
    arriving->setPosition(here);
    arriving->setSpeed(220);
    arriving->walk(here.translated(-1, 1), here);
    // Walkers are registered separately from the tile's things. None of these three was added with
    // addThing, so their records can only come from this list.
    for (const auto& c : {crossing, south, arriving})
        tile->addWalkingCreature(c);

    select(DrawPoolType::MAP);
    tile->draw(Point(200, 300), ThingsAndInformation);
    EXPECT_EQ(takeDrawn(), (std::vector<Drawn>{at(Ground, 200, 300, 0),
                                               // Before the bottom things, at its own square's offset.
                                               at(3, 232, 268, 2), at(Bottom, 200, 300, 2),
                                               // Standing creatures; the walking one is drawn by its walk.
                                               at(1, 200, 300, 2),
                                               // The other walkers after them.
                                               at(4, 200, 332, 2), at(5, 200, 300, 2)}));
    EXPECT_EQ(g_drawPool.getCurrentPool()->getDrawOrder(), 0) << "reset after the walkers";

    select(DrawPoolType::MAP, 2.0f);
    tile->draw(Point(200, 300), ThingsAndInformation);
    const auto scaled = takeDrawn();
    // The square offset scales too: 64 pixels at scale 2, giving 264, 236 for creature 3 and 364
    // in y for creature 4. The sequence is unchanged, so index 1 is still the crossing walker and
    // index 4 the one going south.
    ASSERT_EQ(scaled.size(), 6u);
    EXPECT_EQ(scaled[1], at(3, 264, 236, 2));
    EXPECT_EQ(scaled[4], at(4, 200, 364, 2));
}

TEST_F(TileDraw, TheLocalPlayerIsDrawnWhereItStands)
{
    const Position here(100, 100, 7), ahead(101, 100, 7);
    const auto player = creature<LocalPlayer>(77);
    // The tile learns which creature is the local player from the host, so this has to be set
    // before drawing for the special rules to apply.
    standInWorldHost().localPlayer = player;
    auto tile = stacked({item(Ground), player}, here);
    auto next = stacked({item(Ground)}, ahead);

    select(DrawPoolType::MAP);
    tile->draw(Point(0, 0), ThingsAndInformation);
    next->draw(Point(32, 0), ThingsAndInformation);
    EXPECT_EQ(takeDrawn(), (std::vector<Drawn>{at(Ground, 0, 0, 0), at(77, 0, 0, 2), at(Ground, 32, 0, 0)}));

    // Ahead of its server square (as a predicted step puts it), it is drawn
    // by the square it stands on and not by the one that still holds it.
    player->setPosition(ahead);
    // The first tile still holds the player in its stack and the second never received it, so the
    // change in the records comes from the player's position alone.
    tile->draw(Point(0, 0), ThingsAndInformation);
    next->draw(Point(32, 0), ThingsAndInformation);
    EXPECT_EQ(takeDrawn(), (std::vector<Drawn>{at(Ground, 0, 0, 0), at(Ground, 32, 0, 0), at(77, 32, 0, 2)}));

    // While its step runs, the walk draws it.
    player->setSpeed(220);
    // A speed above 0 keeps the step unfinished during the draw. The player was not registered as
    // a walker on either tile, so no record of it is expected.
    player->walk(here, ahead);
    next->draw(Point(32, 0), ThingsAndInformation);
    EXPECT_EQ(takeDrawn(), (std::vector<Drawn>{at(Ground, 32, 0, 0)}));
}

TEST_F(TileDraw, ACorpseTileDrawsItsNeighboursCreaturesAfterItsThings)
{
    const Position centre(600, 600, 7), corner(599, 599, 7);
    // Both squares live in g_map here, because the corpse tile has to find the square to its
    // north-west. The corpse is two by two and reaches over that square.
    g_map.addThing(item(Ground), corner);
    const auto hidden = creature(31);
    g_map.addThing(hidden, corner);
    g_map.addThing(item(Top), corner);
    g_map.addThing(item(Ground), centre);
    g_map.addThing(item(Corpse), centre);
    const TilePtr neighbour = g_map.getTile(corner);
    const TilePtr tile = g_map.getTile(centre);
    // The covered neighbours are brought up to date explicitly on both tiles; the assertion then
    // confirms the link before any drawing relies on it.
    neighbour->updateLargeThingNeighbours();
    tile->updateLargeThingNeighbours();
    ASSERT_EQ(tile->getCoveredNeighbours(), std::vector<TilePtr>{neighbour});

    select(DrawPoolType::MAP);
    // The covered tile is drawn first and logs only its ground. Its creature and top item appear
    // later, when the corpse tile draws them at the neighbour's own point: 32 - 32 = 0 on both
    // axes.
    neighbour->draw(Point(0, 0), ThingsAndInformation);
    tile->draw(Point(32, 32), ThingsAndInformation);
    EXPECT_EQ(takeDrawn(), (std::vector<Drawn>{at(Ground, 0, 0, 0), at(Ground, 32, 32, 0), at(Corpse, 32, 32, 2),
                                               at(31, 0, 0, 2), at(Top, 0, 0, 2)}));
}

TEST_F(TileDraw, TheFillReplacesTheDrawing)
{
    auto tile = stacked({item(Ground), creature(1), item(Plain)});
    tile->setFill(Color(0, 0, 255, 128));
    select(DrawPoolType::MAP);
    // Discards whatever the pool has recorded so far, so that the single entry checked below
    // belongs to this draw.
    takeAdded();
    tile->draw(Point(64, 96), ThingsAndInformation);
    EXPECT_TRUE(takeDrawn().empty());
    const auto added = takeAdded();
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].event, "ADD_FILLED");
    EXPECT_EQ(added[0].dest, Rect(64, 96, 32, 32));
    EXPECT_EQ(added[0].color, Color(0, 0, 255, 128));

    tile->setFill(Color::alpha);
    tile->draw(Point(64, 96), ThingsAndInformation);
    EXPECT_EQ(takeDrawn().size(), 3u) << "the transparent fill is none";
    EXPECT_TRUE(takeAdded().empty());
}

TEST_F(TileDraw, LightsFollowTheElevation)
{
    // This pass goes from the bottom of the stack up, unlike a draw with TileDrawLights, which
    // takes the common items from the top down. The lamp above the elevated item is therefore
    // raised by 8, to 192, 292, and so are the creature and the effect.
    auto tile = stacked({item(Ground), item(Elevated), item(Lamp), creature(8)});
    tile->addThing(effect(SmallEffect), -1);
    select(DrawPoolType::LIGHT);
    tile->drawLight(Point(200, 300), nullptr);
    EXPECT_EQ(takeDrawn(), (std::vector<Drawn>{lit(Ground, 200, 300), lit(Elevated, 200, 300), lit(Lamp, 192, 292),
                                               lit(8, 192, 292), lit(SmallEffect, 192, 292)}));
}

TEST_F(TileDraw, FilterDrawFlagsAtTheEdgesOfTheView)
{
    const Position camera(100, 100, 7);
    // Packs one distance per byte, left in the lowest and bottom in the highest: 8, 6, 9, 7 become
    // 0x07090608. Casting before the shift keeps a bottom value above 127 from overflowing a
    // signed int.
    const auto pack = [](int left, int top, int right, int bottom) {
        return uint32_t(left) | uint32_t(top) << 8 | uint32_t(right) << 16 | uint32_t(bottom) << 24;
    };
    // Left and top are inclusive, right and bottom exclusive. Around camera 100, 100 the visible
    // columns are 92 to 108 and the rows 94 to 106.
    const uint32_t range = pack(8, 6, 9, 7);
    constexpr uint32_t All = 0x1F;
    // Within this test the enumerator Creature hides the class of the same name.
    enum Extra { None, Light, Creature, Walker, ElevatedPair };
    struct Case
    {
        const char* what;
        Position at;
        std::vector<uint16_t> items;
        Extra extra;
        uint32_t range, out;
    };
    // Larger items extend left and up from their square, so a two-wide item at 109 reaches column
    // 108 and counts as visible, while at 110 it needs to be three wide. Other floors shift
    // diagonally by one square per level: x 91 one floor below the camera counts as 92, and x 92
    // one floor above counts as 91.
    const Case cases[] = {
        {"the centre", {100, 100, 7}, {Ground}, None, range, All},
        {"left edge", {92, 100, 7}, {Ground}, None, range, All},
        {"beyond the left", {91, 100, 7}, {Ground}, None, range, 0},
        {"beyond the left, lit", {91, 100, 7}, {Ground}, Light, range, TileDrawLights},
        {"beyond the left, a creature", {91, 100, 7}, {Ground}, Creature, range, TileDrawInformation},
        {"right edge", {109, 100, 7}, {Ground}, None, range, 0},
        {"right edge, wide", {109, 100, 7}, {Wide}, None, range, All},
        {"right edge, elevated", {109, 100, 7}, {Elevated, Plain}, ElevatedPair, range, All},
        {"right edge, walked over", {109, 100, 7}, {Ground}, Walker, range, All},
        {"past the right, wide", {110, 100, 7}, {Wide}, None, range, 0},
        {"past the right, three wide and high", {110, 100, 7}, {Huge}, None, range, All},
        {"above the top", {100, 93, 7}, {Ground}, None, range, 0},
        {"top edge", {100, 94, 7}, {Ground}, None, range, All},
        {"bottom edge", {100, 107, 7}, {Ground}, None, range, 0},
        {"bottom edge, tall", {100, 107, 7}, {Tall}, None, range, All},
        {"a floor below, shifted", {91, 100, 8}, {Ground}, None, range, All},
        {"a floor above, shifted", {109, 100, 6}, {Ground}, None, range, All},
        {"a floor above, shifted out", {92, 100, 6}, {Ground}, None, range, 0},
        {"another range", {98, 100, 7}, {Ground}, None, pack(1, 2, 3, 4), 0},
        {"another range, inside", {99, 100, 7}, {Ground}, None, pack(1, 2, 3, 4), All},
        {"another range, its bottom", {100, 104, 7}, {Ground}, None, pack(1, 2, 3, 4), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto tile = stacked({}, c.at);
        for (uint16_t id : c.items)
            tile->addThing(item(id), tile->getThingCount());
        if (c.extra == Light)
            tile->addThing(item(Lamp), -1);
        if (c.extra == Creature)
            tile->addThing(creature(1), -1);
        if (c.extra == Walker)
            tile->addWalkingCreature(creature(2));
        // The flags are both input and output, so each case starts again with all five bits set.
        // The return value tells whether any bit is left.
        uint32_t flags = All;
        EXPECT_EQ(tile->filterDrawFlags(flags, camera, c.range), c.out != 0);
        EXPECT_EQ(flags, c.out);
    }
}

TEST_F(TileDraw, ProbeRecordsForTheWatchedItem)
{
    // The usual item list ends at 126, so the types are loaded again with plain items filling it
    // up to 2187. This call must come before the lambda below, which hides the records function.
    ASSERT_TRUE(loadThings({2187, 1, LastEffect, 1}, records(2187)));
    auto& state = getDrawOrderProbeState();
    // Returns a copy made while the lock is held, so the checks can read it without locking.
    const auto records = [&state] {
        std::lock_guard lock(state.mutex);
        return state.records;
    };
    const auto clear = [&state] {
        std::lock_guard lock(state.mutex);
        state.records.clear();
    };
    // The probe state is shared and outlives this test, so it is cleared both here and at the end.
    clear();

    auto tile = stacked({item(Ground), item(2187)}, Position(32351, 32234, 7));
    select(DrawPoolType::FOREGROUND_MAP);
    tile->draw(Point(10, 20), ThingsAndInformation);
    EXPECT_TRUE(records().empty()) << "only the map pool is probed";

    select(DrawPoolType::MAP, 2.0f);
    tile->draw(Point(10, 20), ThingsAndInformation);
    // With a fill set the item itself is no longer drawn, yet the draw still leaves a record, with
    // a different reason. Two draws give two records, so the ground item adds none.
    tile->setFill(Color::red);
    tile->draw(Point(10, 20), ThingsAndInformation);
    auto got = records();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].reason, "NO_THINGTYPE_DRAW");
    EXPECT_EQ(got[1].reason, "TILE_FILL_NO_THINGTYPE");
    for (const auto& r : got) {
        EXPECT_EQ(r.source, "Tile::draw");
        EXPECT_EQ(r.appearanceId, 2187);
        EXPECT_EQ(r.position, (ProbePosition{32351, 32234, 7}));
        EXPECT_EQ(r.probeRect, Rect(10, 20, 64, 64)) << "one sprite at the draw point, scaled";
    }

    // At most 20000 records.
    {
        // Filling the list to one below the limit leaves room for a single record: the first draw
        // takes it and the second adds nothing. The braces release the lock before records() takes
        // the same mutex again.
        std::lock_guard lock(state.mutex);
        state.records.resize(DrawOrderProbeState::MAX_RECORDS - 1);
    }
    tile->draw(Point(10, 20), ThingsAndInformation);
    tile->draw(Point(10, 20), ThingsAndInformation);
    EXPECT_EQ(records().size(), DrawOrderProbeState::MAX_RECORDS);
    clear();
}

namespace {

class TileTexts : public TextWorld
{
protected:
    // The vertices and colours of the texts a draw hands the pool.
    static std::vector<std::pair<std::vector<float>, uint32_t>> drawnTexts(const std::function<void()>& draw)
    {
        // The target has to exist before the draw runs, since it collects the buffers that are
        // read afterwards. The vertices are copied out, so two draws compare by value and not by
        // buffer identity.
        fonttest::RecordingTarget target;
        draw();
        std::vector<std::pair<std::vector<float>, uint32_t>> out;
        for (const auto& [coords, color] : target.buffers)
            out.emplace_back(std::vector<float>(coords->getVertexArray(),
                                                coords->getVertexArray() + coords->getVertices().size()),
                             color);
        return out;
    }
    // What a static text of that string and colour draws at a point, inside
    // the 128-pixel square around it.
    static std::vector<std::pair<std::vector<float>, uint32_t>> reference(
        const std::vector<std::tuple<std::string, Color, Point>>& texts)
    {
        // Expected geometry comes from drawing real static texts through the same recorder, so no
        // glyph coordinates are written down here. All texts go through one recording, which makes
        // their order count as well.
        return drawnTexts([&] {
            for (const auto& [text, color, point] : texts) {
                auto t = StaticText::create();
                t->setText(text);
                t->setColor(color);
                t->drawText(point, Rect(point.x - 64, point.y - 64, 128, 128));
            }
        });
    }
};

} // namespace

TEST_F(TileTexts, TextAndTimerAfterTheMapTextDispatcher)
{
    auto tile = tileWith({item(Ground)});
    const Point dest(300, 200);
    select(DrawPoolType::FOREGROUND_MAP);

    at(1000);
    tile->setText("sale", Color::green);
    EXPECT_TRUE(drawnTexts([&] { tile->drawTexts(dest); }).empty()) << "the drawn copy changes on the text dispatcher";
    g_mapTextDispatcher.poll();
    EXPECT_EQ(drawnTexts([&] { tile->drawTexts(dest); }), reference({{"sale", Color::green, dest}}));

    // With a running timer: the seconds left 8 pixels up, the text 16 below it.
    tile->setTimer(4560, Color::red);
    g_mapTextDispatcher.poll();
    at(1100);
    EXPECT_EQ(drawnTexts([&] { tile->drawTexts(dest); }),
              reference({{fmt::format("{:.1f}", 4.46), Color::red, dest - Point(0, 8)},
                         {"sale", Color::green, dest + Point(0, 8)}}));

    // A timer alone stays at the point; once it ran out, nothing of it.
    tile->setText("", Color::green);
    g_mapTextDispatcher.poll();
    // 5560 - 5000 leaves 560 ms, which rounds to 0.6.
    at(5000);
    EXPECT_EQ(drawnTexts([&] { tile->drawTexts(dest); }), reference({{"0.6", Color::red, dest}}));
    // Exactly at the end time nothing is left to show, and with the text emptied above the draw
    // produces no buffers.
    at(5560);
    EXPECT_TRUE(drawnTexts([&] { tile->drawTexts(dest); }).empty());
}
