// Effects and missiles over types from the asset generator: id rules,
// durations and removal events on the dispatcher, the wait for older
// effects, the patterns by the square's offset to the map's centre, the
// flight of a missile and what both draw.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "python.h"
#include "thingkit.h"
#include "world/things/effect.h"
#include "world/gameconfig.h"
#include "world/map/map.h"
#include "world/things/missile.h"

namespace {

// Effects 1 to 33, missiles 1 and 2.
std::string effectRecords()
{
    // The list order fixes the ids. The leading empty record comes before the effects, so effect 1
    // has three phases, effects 2 and 3 have square grids, effect 4 is plain and effect 5 has a
    // grid with no columns.
    std::string records = R"([{},
  {"category": 2, "groups": [{"phases": 3}]},
  {"category": 2, "groups": [{"px": 2, "py": 2}]},
  {"category": 2, "groups": [{"px": 3, "py": 3}]},
  {"category": 2},
  {"category": 2, "groups": [{"px": 0, "py": 2}]})";
    // Plain fillers for ids 6 to 32, so that the ten-phase record after them lands on id 33, which
    // plays slower than the others.
    for (int id = 6; id <= 32; ++id)
        records += R"(, {"category": 2})";
    // Missile 1 has the 3 x 3 grid that the direction tests need; missile 2 is plain.
    return records + R"(,
  {"category": 2, "groups": [{"phases": 10}]},
  {"category": 3, "groups": [{"px": 3, "py": 3}]},
  {"category": 3}])";
}

// Ids by position in the records above. A record added or removed there shifts the ids behind it,
// and these values must follow.
enum : uint16_t { ThreePhases = 1, Grid2 = 2, Grid3 = 3, Still = 4, NoColumns = 5, Slow = 33 };

// Fixture that loads the generated types afresh for each test and puts back the global settings
// and map state the tests change.
class EffectTest : public thingkit::DrawWorld
{
protected:
    void SetUp() override
    {
        DrawWorld::SetUp();
        g_lua.registerClass<Effect, Thing>("Effect");
        g_lua.registerClass<Missile, Thing>("Missile");
        // The counts must agree with the records: effects end at 33 and missiles at 2, which makes
        // 34 and 3 the first ids refused in IdRules.
        ASSERT_TRUE(loadThings({100, 0, 33, 2}, effectRecords()));
        // With this flag on, waitFor counts the start delay from two thirds of the older effect's
        // duration instead of one third, so expectations such as 25 - 6 = 19 need it off.
        standInWorldHost().forcedEffectOptimization = false;
    }
    void TearDown() override
    {
        // The config and the map are globals that outlive a test. A changed frame time, centre or
        // listed missile would otherwise carry over into the next one.
        g_gameConfig = GameConfig();
        g_map.setCentralPosition(Position());
        // Goes through floors 0 to 15 and iterates over the vector, not the floor's own list,
        // because removeThing takes entries out of that list.
        for (uint8_t z = 0; z < 16; ++z)
            for (const MissilePtr& missile : g_map.getFloorMissiles(z).toVector())
                g_map.removeThing(missile);
        DrawWorld::TearDown();
    }
    // A refused id leaves the new effect at id 0, so effect(0) and effect(34) both give one
    // without a type.
    static EffectPtr effect(uint16_t id)
    {
        auto e = std::make_shared<Effect>();
        e->setId(id);
        return e;
    }
    static MissilePtr missile(uint16_t id)
    {
        auto m = std::make_shared<Missile>();
        m->setId(id);
        return m;
    }
    // Looks for this very object by pointer; another missile with the same id on the floor does
    // not count.
    static bool flying(const MissilePtr& m, uint8_t z)
    {
        const auto& list = g_map.getFloorMissiles(z);
        return std::find(list.begin(), list.end(), m) != list.end();
    }
};

} // namespace

TEST_F(EffectTest, IdRules)
{
    const EffectPtr e = effect(Grid2);
    EXPECT_EQ(e->getId(), Grid2);
    // 34 is one past the last loaded effect, and 70000 does not fit in 16 bits.
    for (uint32_t bad : {0u, 34u, 70000u}) {
        e->setId(bad);
        EXPECT_EQ(e->getId(), Grid2) << "an effect keeps its id for " << bad;
    }
    EXPECT_EQ(effect(34)->getId(), 0) << "a new one stays 0";

    const MissilePtr m = missile(2);
    EXPECT_EQ(m->getId(), 2);
    // Unlike an effect, which keeps its last good id, a missile falls back to 0 on a bad one.
    m->setId(3);
    EXPECT_EQ(m->getId(), 0) << "a missile's bad id is 0";
    // Sets a good id first, so that the 0 read afterwards comes from setId(0) and not from the
    // refused 3.
    m->setId(1);
    m->setId(0);
    EXPECT_EQ(m->getId(), 0);
    EXPECT_TRUE(effect(1)->isEffect());
    EXPECT_TRUE(m->isMissile());
    EXPECT_FALSE(m->isEffect());
}

TEST_F(EffectTest, AMissileFliesItsTimeThenLeavesItsFloor)
{
    const Position from(100, 100, 7), to(103, 104, 7);
    MissilePtr m = missile(1);
    m->setPath(from, to);
    EXPECT_EQ(m->getPosition(), from);
    // The delta is in pixels at 32 per square: 3 squares give 96 and 4 give 128.
    EXPECT_EQ(m->getDelta(), Point(96, 128));
    // The time grows with the square root of the distance: 3 and 4 squares make a distance of 5,
    // and sqrt(5) * 150 is about 335.4 ms. Removal falls on the whole millisecond, 335.
    EXPECT_NEAR(m->getDuration(), std::sqrt(5.0) * 150, 1e-3);
    EXPECT_EQ(m->getDirection(), Plx::SouthEast);
    EXPECT_EQ(std::pair(int(m->getXPattern()), int(m->getYPattern())), std::pair(2, 2));
    g_map.addThing(m, from);
    EXPECT_TRUE(flying(m, 7));
    EXPECT_TRUE(g_map.getFloorMissiles(6).empty());
    at(334);
    g_dispatcher.poll();
    EXPECT_TRUE(flying(m, 7)) << "still in flight at 334 ms";
    at(335);
    g_dispatcher.poll();
    EXPECT_FALSE(flying(m, 7)) << "removed after 335 ms";
    EXPECT_FALSE(g_map.removeThing(m)) << "no longer listed";

    // From and to on one square: gone at the next poll, never turned.
    MissilePtr still = missile(1);
    still->setPath(from, from);
    g_map.addThing(still, from);
    EXPECT_EQ(still->getDirection(), Plx::InvalidDirection);
    // Column and row are still 0, 0 here, whereas setDirection(InvalidDirection) would pick the
    // centre cell 1, 1. This shows that setPath sets no direction when both ends are equal.
    EXPECT_EQ(std::pair(int(still->getXPattern()), int(still->getYPattern())), std::pair(0, 0));
    EXPECT_EQ(still->getDuration(), 0.0f);
    ASSERT_TRUE(flying(still, 7));
    // The clock has not moved since addThing; a flight of 0 ms is due at once, but the removal
    // still waits for a poll.
    g_dispatcher.poll();
    EXPECT_FALSE(flying(still, 7));
}

// The script adds half a sector, 22.5 degrees, so that each 45 degree sector is centred on its
// direction. For (3, -1) the angle is 18.4, plus 22.5 gives 40.9, which is sector 0 and maps to 1,
// East. For (2, -2) it is 45 + 22.5 = 67.5, sector 1, which maps to 4, NorthEast. The two huge
// deltas have squares beyond a signed 32-bit integer, so a distance computed in that width would
// fail here.
TEST_F(EffectTest, FlightTimesAndDirectionsMatchTheAngleRule)
{
    // Python's atan2 and square roots as the reference; y grows southwards.
    const std::vector<std::pair<int, int>> deltas = {{1, 0},  {3, -1}, {2, -2}, {1, -5}, {0, -1}, {-2, -2}, {-4, 1},
                                                     {-3, 2}, {-1, 3}, {0, 7}, {2, 3},   {5, 5},  {7, -2}, {-1, -1},
                                                     {65000, 65000}, {-60000, 1}};
    std::ostringstream script;
    script << "import math\nfor dx, dy in [";
    for (auto [dx, dy] : deltas)
        script << "(" << dx << "," << dy << "),";
    script << "]:\n"
              "  a = math.degrees(math.atan2(-dy, dx)) % 360\n"
              "  s = int(((a + 22.5) % 360) // 45)\n"
              "  d = [1, 4, 0, 7, 3, 6, 2, 5][s]\n"
              "  print(d, '%.3f' % (math.sqrt(math.sqrt(dx*dx + dy*dy)) * 150))\n";
    const std::vector<std::string> expected = pythonLines(script.str());
    // Stops before the loop indexes past the end if the script printed fewer lines than there are
    // deltas.
    ASSERT_EQ(expected.size(), deltas.size());
    for (size_t i = 0; i < deltas.size(); ++i) {
        const auto [dx, dy] = deltas[i];
        MissilePtr m = missile(1);
        m->setPath(Position(200, 200, 7), Position(200 + dx, 200 + dy, 7));
        std::istringstream line(expected[i]);
        int direction = 0;
        double duration = 0;
        line >> direction >> duration;
        EXPECT_EQ(int(m->getDirection()), direction) << dx << "," << dy;
        EXPECT_NEAR(m->getDuration(), duration, 0.01) << dx << "," << dy;
        EXPECT_EQ(m->getDelta(), Point(dx * 32, dy * 32));
    }
}

// Columns run from west to east and rows from north to south, with the middle cell for a value
// that is none of the eight directions, such as 200.
TEST_F(EffectTest, DirectionsPickTheirCellOfTheGrid)
{
    struct Case
    {
        int direction, x, y;
    };
    const MissilePtr m = missile(1);
    for (const Case c : {Case{Plx::North, 1, 0}, {Plx::East, 2, 1}, {Plx::South, 1, 2}, {Plx::West, 0, 1},
                         {Plx::NorthEast, 2, 0}, {Plx::SouthEast, 2, 2}, {Plx::SouthWest, 0, 2},
                         {Plx::NorthWest, 0, 0}, {Plx::InvalidDirection, 1, 1}, {200, 1, 1}}) {
        m->setDirection(Plx::Direction(c.direction));
        EXPECT_EQ(int(m->getDirection()), c.direction);
        EXPECT_EQ(std::pair(int(m->getXPattern()), int(m->getYPattern())), std::pair(c.x, c.y)) << c.direction;
    }
}

TEST_F(EffectTest, DurationsAndTheRemovalEvent)
{
    struct Case
    {
        uint16_t id;
        bool permanent;
        uint16_t duration;
    };
    // Phases times 75 ms: three phases give 225 and one gives 75. Effect 33 takes four times as
    // long per phase, so 10 * 4 * 75 = 3000.
    for (const Case c : {Case{Slow, false, 3000}, {ThreePhases, false, 225}, {Still, false, 75}, {Slow, true, 3000}}) {
        EffectPtr e = effect(c.id);
        e->setPermanent(c.permanent);
        at(1000);
        e->onAppear();
        EXPECT_EQ(e->getDuration(), c.duration) << c.id;
        const std::weak_ptr<Effect> watched = e;
        // Drops the test's own reference. From here the effect lives only as long as a scheduled
        // removal event holds it, which the weak pointer makes visible.
        e.reset();
        g_dispatcher.poll();
        if (c.permanent) {
            EXPECT_TRUE(watched.expired()) << "a permanent effect schedules nothing";
            continue;
        }
        // One millisecond before the removal is due, to pin the exact moment from both sides.
        at(1000 + c.duration - 1);
        g_dispatcher.poll();
        EXPECT_FALSE(watched.expired()) << "the removal event holds it until it is due";
        at(1000 + c.duration);
        g_dispatcher.poll();
        EXPECT_TRUE(watched.expired()) << c.id << " removed after " << c.duration << " ms";
    }
    g_gameConfig.setEffectTicksPerFrame(50);
    const EffectPtr e = effect(Slow);
    e->setPermanent(true);
    e->onAppear();
    EXPECT_EQ(e->getDuration(), 2000) << "four times the setting, ten phases";
    // 4 * 2000 * 10 is 80000, more than the 16-bit duration holds, so it must stop at 65535 and
    // not wrap to 14464.
    g_gameConfig.setEffectTicksPerFrame(2000);
    e->onAppear();
    EXPECT_EQ(e->getDuration(), 65535) << "80 s saturate";
}

TEST_F(EffectTest, ANewEffectWaitsForAnOlderOne)
{
    struct Case
    {
        // Milliseconds between the older effect's start and the question; delay is what the newer
        // one must then still wait before it shows.
        int64_t after;
        bool optimize, forced, accepted;
        uint16_t delay;
    };
    // The older effect lasts 225 ms. Up to and including 75 ms the newer one is refused, whatever
    // the flags. After that the delay is a third of the duration less the time passed, 75 - 100,
    // which is held at 0. With either flag it is two thirds, 150 - 100 = 50, and at 160 ms it is 0
    // again.
    const Case cases[] = {
        {40, false, false, false, 0}, {75, false, false, false, 0}, {76, false, false, true, 0},
        {100, false, false, true, 0}, {100, false, true, true, 50},  {100, true, false, true, 50},
        {30, false, false, false, 0}, {10, true, true, false, 0},   {160, false, true, true, 0},
    };
    for (const Case& c : cases) {
        standInWorldHost().optimize = c.optimize;
        standInWorldHost().forcedEffectOptimization = c.forced;
        at(0);
        const EffectPtr older = effect(ThreePhases), newer = effect(ThreePhases);
        // Permanent, so that no removal event is left on the dispatcher for the next case.
        older->setPermanent(true);
        older->onAppear(); // 225 ms
        at(c.after);
        EXPECT_EQ(newer->waitFor(older), c.accepted) << c.after << " " << c.optimize << " " << c.forced;
        EXPECT_EQ(newer->getStartDelay(), c.delay) << c.after << " " << c.optimize << " " << c.forced;
    }
}

TEST_F(EffectTest, PatternsByTheOffsetToTheCentre)
{
    // The reference: with feature 80 the offsets taken modulo the grid;
    // without, the unsigned row and the mirrored unsigned column, brought
    // into the grid for three columns and more.
    const std::vector<std::string> expected = pythonLines(
        "for f in (0, 1):\n"
        "  for n in (1, 2, 3):\n"
        "    for dx in range(-3, 4):\n"
        "      for dy in range(-3, 4):\n"
        "        if f:\n"
        "          x, y = dx % n, dy % n\n"
        "        else:\n"
        "          y = (dy & 0xFFFFFFFF) % n\n"
        "          x = 1 - (dx & 0xFFFFFFFF) % n - n\n"
        "          if x < 0: x += n\n"
        "          if x < 0: x %= n\n"
        "        print(f, n, dx, dy, x, y)\n");
    // Two feature states, three grid sizes and 7 x 7 offsets. The unsigned step matters for
    // negative offsets with three columns: for dy = -1, 0xFFFFFFFF % 3 is 0, while the plain
    // modulo gives 2. The mirrored column for dx = 2 is 1 - 2 - 3 = -4, then -1 after adding 3,
    // and finally 2.
    ASSERT_EQ(expected.size(), 2u * 3 * 7 * 7);
    const Position centre(1000, 2000, 7);
    g_map.setCentralPosition(centre);
    // Indexed by grid size less one: the plain effect serves as the 1 x 1 grid.
    const uint16_t ids[] = {Still, Grid2, Grid3};
    for (const std::string& line : expected) {
        std::istringstream in(line);
        int f, n, dx, dy, x, y;
        in >> f >> n >> dx >> dy >> x >> y;
        standInGameInfo().setFeature(80, f == 1);
        const EffectPtr e = effect(ids[n - 1]);
        e->setPosition(Position(centre.x + dx, centre.y + dy, 7));
        EXPECT_EQ(e->getDrawPattern(), std::pair(x, y)) << line;
    }
}

TEST_F(EffectTest, PositionsSetTheStoredPattern)
{
    const EffectPtr none = effect(0);
    none->setPosition(Position(5, 5, 7));
    EXPECT_EQ(none->getPosition(), Position()) << "nothing while the id is 0";

    const EffectPtr e = effect(Grid3);
    // The stored pattern comes from the map position itself, not from the offset to the centre:
    // 101 % 3 is 2 and 205 % 3 is 1.
    e->setPosition(Position(101, 205, 7));
    EXPECT_EQ(e->getPosition(), Position(101, 205, 7));
    EXPECT_EQ(std::pair(int(e->getXPattern()), int(e->getYPattern())), std::pair(2, 1));

    takeWarnings(); // only what follows counts
    const EffectPtr flat = effect(NoColumns);
    flat->setPosition(Position(7, 8, 7));
    const std::vector<std::string> warnings = takeWarnings();
    // The position is kept, but with zero columns there is nothing to take a remainder by, so the
    // pattern stays 0, 0 and a warning is logged instead.
    EXPECT_EQ(flat->getPosition(), Position(7, 8, 7));
    EXPECT_EQ(std::pair(int(flat->getXPattern()), int(flat->getYPattern())), std::pair(0, 0));
    EXPECT_EQ(warnings, std::vector<std::string>{"Failed to send magic effect 5. No sprites declared."});
}

TEST_F(EffectTest, AnEffectDrawsUnderItsAlphaAfterItsDelay)
{
    picture(Still, ThingCategoryEffect, 32, 32);
    // Indexed by alpha slot. Slot 5 lies past the end and draws fully opaque, and a pool other
    // than the map ignores the slot.
    standInWorldHost().effectAlphas = {1.0f, 1.0f, 0.5f, 1.0f, 0.25f};
    struct Case
    {
        DrawPoolType pool;
        uint8_t slot;
        float opacity;
    };
    for (const Case c : {Case{DrawPoolType::MAP, 2, 0.5f}, {DrawPoolType::MAP, 4, 0.25f}, {DrawPoolType::MAP, 0, 1.0f},
                         {DrawPoolType::MAP, 5, 1.0f}, {DrawPoolType::FOREGROUND_UI, 2, 1.0f}}) {
        const EffectPtr e = effect(Still);
        e->setAlphaSlot(c.slot);
        e->setPermanent(true);
        e->onAppear();
        DrawPool& pool = select(c.pool);
        e->draw(Point(40, 50));
        const auto added = takeAdded();
        ASSERT_EQ(added.size(), 1u) << c.slot;
        EXPECT_EQ(added[0].dest, Rect(40, 50, 32, 32));
        EXPECT_FLOAT_EQ(added[0].opacity, c.opacity) << int(c.pool) << " slot " << int(c.slot);
        EXPECT_EQ(added[0].color, Color::white);
        EXPECT_FLOAT_EQ(pool.getCurrentState().opacity, 1.0f) << "for that draw only";
    }

    // Started behind an older effect, it shows once its delay has passed.
    const EffectPtr older = effect(Still);
    older->setPermanent(true);
    at(0);
    older->onAppear(); // 75 ms
    select(DrawPoolType::MAP);
    const EffectPtr late = effect(Still);
    late->setPermanent(true);
    at(6);
    // Lowered only after the older effect has fixed its 75 ms. The minimum wait is now 5 ms, so
    // asking at 6 ms succeeds while part of the 25 ms is still to come. At 75 ms per frame the
    // wait would outlast it and leave no delay.
    g_gameConfig.setEffectTicksPerFrame(5);
    ASSERT_TRUE(late->waitFor(older));
    ASSERT_EQ(late->getStartDelay(), 19) << "int(75 / 3) - 6";
    // The delay counts from this call at 6 ms, so 6 + 19 = 25 is the first moment that draws.
    late->onAppear();
    at(24);
    late->draw(Point(0, 0));
    EXPECT_TRUE(takeAdded().empty()) << "before its start delay";
    at(25);
    late->draw(Point(0, 0));
    EXPECT_EQ(takeAdded().size(), 1u);
}

TEST_F(EffectTest, WithIdleAnimationsButNoAnimatorNothingStarts)
{
    // Switched on after loading, so the types have no animator although the feature asks for one.
    standInGameInfo().setFeature(59, true);
    EffectPtr e = effect(Still);
    e->onAppear();
    EXPECT_EQ(e->getDuration(), 0);
    const std::weak_ptr<Effect> watched = e;
    e.reset();
    g_dispatcher.poll();
    EXPECT_TRUE(watched.expired()) << "no removal scheduled";
    // Supplies a picture, so that the empty result below cannot come from a missing image.
    picture(Still, ThingCategoryEffect, 32, 32);
    select(DrawPoolType::MAP);
    effect(Still)->draw(Point(0, 0));
    EXPECT_TRUE(takeAdded().empty()) << "no animator, no phase to draw";
}

TEST_F(EffectTest, AMissileMovesOverItsFlightAboveTheMap)
{
    picture(1, ThingCategoryMissile, 256, 256); // every cell of the 3 x 3 grid
    standInWorldHost().missileAlpha = 0.5f;
    // For missiles slot 0 means the host's missileAlpha, here 0.5. Other slots index this list,
    // and slots past its end, 5 and 9 below, give 1.
    standInWorldHost().effectAlphas = {1.0f, 1.0f, 1.0f, 0.75f, 1.0f};
    struct Case
    {
        int64_t t;
        float scale;
        uint8_t slot;
        Point at;
        float opacity;
    };
    // The offset is the elapsed share of the flight times the delta, cut to whole pixels: at 100
    // ms, 100 / 335.4 * 96 = 28.6 gives 28. Scaling comes after the cut, so scale 2 gives 56 and
    // not 57. At 400 ms the share is about 1.19, and the missile is drawn beyond its target at
    // 114, 152.
    const Case cases[] = {
        {0, 1.0f, 0, {0, 0}, 0.5f},       {100, 1.0f, 0, {28, 38}, 0.5f},  {200, 1.0f, 3, {57, 76}, 0.75f},
        {100, 2.0f, 5, {56, 76}, 1.0f},   {400, 1.0f, 9, {114, 152}, 1.0f}, // no bound past the flight
    };
    for (const Case& c : cases) {
        // The flight is timed from setPath, so the clock must be at 0 before it and move to the
        // case's time only afterwards.
        at(0);
        const MissilePtr m = missile(1);
        m->setPath(Position(100, 100, 7), Position(103, 104, 7));
        m->setAlphaSlot(c.slot);
        at(c.t);
        DrawPool& pool = select(DrawPoolType::MAP, c.scale);
        m->draw(Point(10, 20));
        const auto added = takeAdded();
        ASSERT_EQ(added.size(), 1u) << c.t;
        EXPECT_EQ(added[0].dest.topLeft(), Point(10, 20) + c.at) << c.t << " at scale " << c.scale;
        EXPECT_EQ(added[0].drawOrder, 3) << "above the map's things";
        EXPECT_FLOAT_EQ(added[0].opacity, c.opacity) << "slot " << int(c.slot);
        // The raised order must not leak into whatever is drawn next in the same pool.
        EXPECT_EQ(pool.getDrawOrder(), 0) << "back to the first order";
    }
    // Another pool takes neither the order nor the alpha.
    const MissilePtr m = missile(1);
    m->setPath(Position(100, 100, 7), Position(101, 100, 7));
    select(DrawPoolType::FOREGROUND_UI);
    m->draw(Point(0, 0));
    const auto added = takeAdded();
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].drawOrder, 0);
    EXPECT_FLOAT_EQ(added[0].opacity, 1.0f);
}

TEST_F(EffectTest, WithIdleAnimationsTheAnimatorTimesTheEffect)
{
    // Three phases of 50, 30 and 40 ms played twice; a legacy file's
    // animator is never endless for effects.
    ASSERT_TRUE(loadThings({100, 0, 1, 0}, R"([{}, {"category": 2, "groups": [{"phases": 3, "anim":
        {"loop": 2, "durations": [[50, 50], [30, 30], [40, 40]]}}]}])",
                           {59}));
    at(0);
    EffectPtr e = effect(1);
    ASSERT_TRUE(e->getIdleAnimator());
    e->onAppear();
    // (50 + 30 + 40) * 2 = 240; the animator's phase lengths replace the configured time per
    // frame.
    EXPECT_EQ(e->getDuration(), 240);
    EXPECT_FALSE(e->isPermanent());
    const std::weak_ptr<Effect> watched = e;
    e.reset();
    at(239);
    g_dispatcher.poll();
    EXPECT_FALSE(watched.expired());
    at(240);
    g_dispatcher.poll();
    EXPECT_TRUE(watched.expired());

    // The wait: one third of the phases times the shortest phase, 30 ms.
    const EffectPtr older = effect(1);
    older->setPermanent(true);
    older->onAppear();
    // The older effect appeared at 240, so this is exactly 30 ms later, and the wait must be
    // exceeded, not just reached.
    at(270);
    EXPECT_FALSE(effect(1)->waitFor(older)) << "30 ms after the older one";
    at(271);
    const EffectPtr newer = effect(1);
    EXPECT_TRUE(newer->waitFor(older));
    EXPECT_EQ(newer->getStartDelay(), 49) << "int(240 / 3) - 31";
}
