// A creature's step: durations from the speeds, the beat and the diagonal
// factors; the speed formula against Python's math; the offset, drawing tile
// and leg phases as the clock runs; the end of a step; walking in place; the
// jump against Python floats; the elevation drawn during a step.
#include <gtest/gtest.h>

#include <cmath>

#include "base/core/dispatcher.h"
#include "creaturekit.h"
#include "localplayerkit.h"
#include "python.h"
#include "world/gamefeatures.h"
#include "world/map/mapviewbase.h"
#include "world/things/item.h"
#include "world/tiles/tile.h"

namespace {

// Items 101 (ground speed 300) and 102 (elevation 8) over creaturekit's
// records; creatures 4, 5 and 6 have 2, 3 and 8 animation phases.
std::string walkRecords()
{
    std::string out = creaturekit::records();
    // Each replacement removes the match it found, so the first search hits item 101 and the
    // second hits item 102. Swapping these two lines would swap the ground speed and the
    // elevation.
    out.replace(out.find(",{}"), 3, R"(,{"attrs": [["ground", 300]]})");
    out.replace(out.find(",{}"), 3, R"(,{"attrs": [["elevation", 8]]})");
    // This text matches only records that have a category and nothing else, so creatures 1 to 3,
    // which carry groups, are passed over and the first match is creature 4. Each pass rewrites
    // one record and leaves the comma after it, so the next pass finds creature 5, then 6.
    const std::string plain = R"(,{"category": 1})";
    for (int phases : {2, 3, 8}) {
        const size_t at = out.find(plain + ",");
        out.replace(at, plain.size(), R"(,{"category": 1, "groups": [{"px": 4, "phases": )" + std::to_string(phases) + "}]}");
    }
    return out;
}

// Gives the direction a step came from: the tests start a step at the neighbour on the opposite
// side of its destination.
Plx::Direction opposite(Plx::Direction dir)
{
    // Indexed by the direction itself, so the entries must keep the enum's order: the four
    // straight directions clockwise from North, then the diagonals clockwise from NorthEast. Index
    // 0, North, gives South; index 4, NorthEast, gives SouthWest. There is no range check, so only
    // these eight values may be passed.
    static constexpr Plx::Direction back[] = {Plx::South, Plx::West, Plx::North, Plx::East,
                                              Plx::SouthWest, Plx::NorthWest, Plx::NorthEast, Plx::SouthEast};
    return back[dir];
}

// Fixture for steps and jumps under a hand-driven clock. A test makes a creature with standing(),
// lays tiles with ground() where the ground matters, calls walk() or jump(), and moves time on
// with runTo(). At the default speed of 220 over ground speed 150 a straight step lasts 700 ms,
// and most expected numbers below derive from that.
class CreatureWalkTest : public creaturekit::Creatures
{
protected:
    void SetUp() override
    {
        // The base loads the thing types here through the virtual thingRecords(), so the records
        // of this class are already in use by the time it returns.
        creaturekit::Creatures::SetUp();
        standInGameInfo().setClientVersion(1281);
    }
    // The records are altered in place and none is added, so the last ids of the base class still
    // fit.
    std::string thingRecords() const override { return walkRecords(); }
    void TearDown() override
    {
        // Steps end in the first pass, their finish events a beat later.
        at(1'000'000'000);
        g_dispatcher.poll();
        at(1'000'001'000);
        g_dispatcher.poll();
        // Tiles are cleaned only after both passes, when no step is running that could still refer
        // to them. The base then moves the clock on to two thousand million, which is later than
        // the times used here, so time never runs backwards.
        for (const TilePtr& tile : g_map.getTiles(-1))
            g_map.cleanTile(tile->getPosition());
        // The configuration is global and some tests turn this off, so it is put back for
        // whichever test runs next.
        g_gameConfig.setForcingNewWalkingFormula(true);
        creaturekit::Creatures::TearDown();
    }
    // A monster of creature type `type` and speed `speed` standing at pos.
    template<typename T = Monster>
    std::shared_ptr<T> standing(const Position& pos, uint16_t speed = 220, uint16_t type = 1)
    {
        auto creature = std::make_shared<T>();
        // The creature is not added to the map or to a tile; it only knows its position. All
        // creatures made here share the id 9, so tests that use several at once must tell them
        // apart by pointer.
        creature->setId(9);
        creature->setOutfit(look(type, 0, ThingCategoryCreature), false);
        creature->setSpeed(speed);
        creature->setPosition(pos);
        return creature;
    }
    // A tile at pos holding item `id`.
    static TilePtr ground(const Position& pos, uint16_t id = 100)
    {
        auto item = std::make_shared<Item>();
        item->setId(id);
        g_map.addThing(item, pos);
        // Hands back the map's own tile, so a caller can compare it with the tile a creature
        // reports.
        return g_map.getTile(pos);
    }
    // Runs the clock on to ms, one millisecond and one pass at a time.
    void runTo(int64_t ms)
    {
        // Going through every millisecond lets each pending update run at the time it is due. One
        // big jump of the clock would run it late and shift the times the tests count on. If ms is
        // not ahead of the clock, nothing happens.
        for (int64_t now = g_clock.millis() + 1; now <= ms; ++now) {
            at(now);
            g_dispatcher.poll();
        }
    }
    static int64_t now() { return g_clock.millis(); }
    const Position home{100, 100, 7};
};

} // namespace

TEST_F(CreatureWalkTest, StepDurationsFollowSpeedsBeatAndDiagonalFactors)
{
    struct Case
    {
        const char* name;
        uint16_t speed;
        int groundItem; // 0: no tile at the destination
        uint16_t version;
        bool forceNew;
        uint16_t beat;
        uint16_t straight, diagonal, interval;
    };
    // With ground speed 150, 150 * 1000 / 220 gives 681, which a beat of 50 rounds up to 700, and
    // the diagonal factor 3 makes 2100. The old formula keeps 681 and doubles it to 1362. Slow
    // ground gives 300 * 1000 / 220 = 1363, rounded to 1400 and tripled to 4200. Without a tile
    // the result equals that of ground speed 150. Speed 0 gives 0 instead of dividing by zero.
    const Case cases[] = {
        {"beat rounding", 220, 100, 1281, true, 50, 700, 2100, 16},
        {"old formula", 220, 100, 800, false, 50, 681, 1362, 16},
        {"810 still doubles", 220, 100, 810, false, 50, 681, 1362, 16},
        {"860 rounds without the flag", 220, 100, 860, false, 50, 700, 2100, 16},
        {"no tile", 220, 0, 1281, true, 50, 700, 2100, 16},
        {"slow ground", 220, 101, 1281, true, 50, 1400, 4200, 16},
        {"beat 0 rounds by 1", 220, 100, 1281, true, 0, 681, 2043, 16},
        {"fast", 3000, 100, 1281, true, 50, 50, 150, 1},
        {"speed 0", 0, 100, 1281, true, 50, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        standInGameInfo().setClientVersion(c.version);
        g_gameConfig.setForcingNewWalkingFormula(c.forceNew);
        standInWorldHost().serverBeat = c.beat;
        // South-east of home, the direction asked for below, so the ground laid here is the one
        // the duration is computed from.
        const Position to = home.translated(1, 1);
        if (c.groundItem)
            ground(to, uint16_t(c.groundItem));
        auto creature = standing(home, c.speed);
        EXPECT_EQ(creature->getStepDuration(true, Plx::SouthEast), c.straight);
        // The diagonal one applies once the last step was diagonal.
        EXPECT_EQ(creature->getStepDuration(false, Plx::SouthEast), c.straight);
        // Cut short at once, this step serves only to make the last step a diagonal one. The
        // creature's position stays home, so the destination tile is still the same.
        creature->walk(home.translated(-1, -1), home);
        creature->stopWalking();
        EXPECT_EQ(creature->getStepDuration(false, Plx::SouthEast), c.diagonal);
        EXPECT_EQ(creature->getStepDuration(true, Plx::SouthEast), c.straight);
        // The cases share one square, so its tile must go before the next case; otherwise the case
        // without a tile would find the ground of the one before.
        g_map.cleanTile(to);
    }
}

// Steps too long for 16 bits last the longest one instead of wrapping short.
TEST_F(CreatureWalkTest, LongStepsSaturate)
{
    standInGameInfo().setClientVersion(1281);
    g_gameConfig.setForcingNewWalkingFormula(false);
    // A beat of 1 leaves the durations unrounded, so the expected values are the plain quotients.
    standInWorldHost().serverBeat = 1;
    const Position to = home.translated(1, 1);
    ground(to, 101); // the slow ground, twice the default
    // Both factors push the diagonal duration past 16 bits: even the smaller one gives 65535 * 40
    // = 2621400.
    for (const double factor : {65535.0, 40.0}) {
        SCOPED_TRACE(factor);
        g_gameConfig.setCreatureDiagonalWalkSpeed(factor);
        auto creature = standing(home, 1);
        EXPECT_EQ(creature->getStepDuration(true, Plx::SouthEast), 65535); // 300 * 1000 / 1 wraps to 37856
        creature->walk(home.translated(-1, -1), home);
        creature->stopWalking();
        EXPECT_EQ(creature->getStepDuration(false, Plx::SouthEast), 65535);
    }
    // The factor is still 40 from the last pass of the loop. The product is 54520, below 65535,
    // which shows that a large factor alone does not trigger the limit.
    auto quick = standing(home, 220);
    quick->walk(home.translated(-1, -1), home);
    quick->stopWalking();
    EXPECT_EQ(quick->getStepDuration(false, Plx::SouthEast), 40 * 1363); // 300 * 1000 / 220, in range
    // Back to the factor the other tests expect, since the configuration outlives this one.
    g_gameConfig.setCreatureDiagonalWalkSpeed(3.0);
    g_map.cleanTile(to);
}

TEST_F(CreatureWalkTest, ThePlayersDiagonalFactorIsItsOwn)
{
    g_gameConfig.setPlayerDiagonalWalkSpeed(1.5);
    auto player = standing<Player>(home);
    auto monster = standing(home);
    // Both need a diagonal step behind them before a diagonal factor counts. The same 700 ms then
    // becomes 1050 with the player's 1.5 and 2100 with the monster's 3.
    for (const CreaturePtr& c : {CreaturePtr(player), CreaturePtr(monster)}) {
        c->walk(home.translated(-1, -1), home);
        c->stopWalking();
    }
    EXPECT_EQ(player->getStepDuration(), 1050);
    EXPECT_EQ(monster->getStepDuration(), 2100);
    g_gameConfig.setPlayerDiagonalWalkSpeed(3.0);
}

TEST_F(CreatureWalkTest, TheSpeedFormulaMatchesPythonsMath)
{
    standInGameInfo().setFeature(worldfeature::SpeedFormula, true);
    struct Coefficients
    {
        double a, b, c;
    };
    // The second set has a negative b, which reaches the branches where the logarithm has no valid
    // argument. At speed 100 the argument is 100 - 100 = 0 and the result is 1; at 101 it is 1,
    // whose logarithm is 0, so the result is floor(50.25 + 0.5) = 50.
    const Coefficients sets[] = {{857.36, 261.29, -4795.01}, {420.5, -100.0, 50.25}};
    // The speed is doubled in 16 bits, so the values around 32767 matter: 32767 doubles to 65534,
    // 32768 wraps to 0 and 40000 wraps to 14464. The values around 50 and 100 sit on the two
    // limits of the second set.
    const std::vector<int> speeds = {1, 40, 49, 50, 51, 99, 100, 101, 220, 1000, 32767, 32768, 40000, 65535};
    for (const Coefficients& k : sets) {
        standInWorldHost().speedCoefficients = {k.a, k.b, k.c};
        // std::to_string prints six decimals. The coefficients have at most two, so Python reads
        // the same numbers; finer ones would be cut and the two sides could differ.
        std::string script = "import math\nA, B, C = " + std::to_string(k.a) + ", " + std::to_string(k.b) + ", " +
                             std::to_string(k.c) + "\nfor s in [";
        for (int s : speeds)
            script += std::to_string(s) + ",";
        script += "]:\n    x = float((2 * s) & 0xFFFF)\n"
                  "    ok = x > -B and x / 2 + B > 0\n"
                  "    print(max(1, math.floor(A * math.log(x / 2 + B) + C + 0.5)) if ok else 1)\n";
        const std::vector<std::string> expected = pythonLines(script);
        // Must stop the test on a mismatch, because the loop below indexes expected by the
        // position in speeds.
        ASSERT_EQ(expected.size(), speeds.size());
        for (size_t i = 0; i < speeds.size(); ++i) {
            SCOPED_TRACE(speeds[i]);
            auto creature = standing(home, uint16_t(speeds[i]));
            EXPECT_EQ(std::to_string(creature->getCalculatedSpeed()), expected[i]);
        }
    }
    // The step uses the calculated speed: 150000 / it, to the beat.
    standInWorldHost().speedCoefficients = {sets[0].a, sets[0].b, sets[0].c};
    auto creature = standing(home, 220);
    const unsigned raw = 150000u / creature->getCalculatedSpeed();
    // Integer arithmetic that rounds up to a multiple of 50: 681 + 49 = 730, 730 / 50 = 14, and 14
    // * 50 = 700. A value that is already a multiple stays as it is.
    EXPECT_EQ(creature->getStepDuration(true), (raw + 49) / 50 * 50);
    // Any coefficient 0: the plain speed.
    standInWorldHost().speedCoefficients = {sets[0].a, 0, sets[0].c};
    EXPECT_EQ(standing(home, 220)->getStepDuration(true), 700);
}

TEST_F(CreatureWalkTest, AStepGlidesFromOneSquareBackAndNeverReturns)
{
    // Offsets at the start of a step in each direction, and the probe's tile.
    struct Case
    {
        Plx::Direction dir;
        Point start;
    };
    // The creature already stands on its destination, so the picture starts displaced towards the
    // square it left. A step North comes from the square below and starts 32 pixels down.
    const Case cases[] = {
        {Plx::North, {0, 32}},      {Plx::East, {-32, 0}},     {Plx::South, {0, -32}},
        {Plx::West, {32, 0}},       {Plx::NorthEast, {-32, 32}}, {Plx::SouthEast, {-32, -32}},
        {Plx::SouthWest, {32, -32}}, {Plx::NorthWest, {32, 32}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.dir));
        const int64_t start = now();
        auto creature = standing(home);
        const Position from = home.translatedToDirection(opposite(c.dir));
        ASSERT_EQ(getDirectionFromPos(from, home), c.dir);
        creature->walk(from, home);
        EXPECT_TRUE(creature->isWalking());
        EXPECT_EQ(creature->getWalkOffset(), c.start);
        // Diagonal steps glide at the straight pace too, updated every 16 ms.
        Point last = c.start;
        // The times 16, 64, 112 and so on are all multiples of 16, so each check falls right on an
        // update and the offset is current. At 64 ms, 64 / 21.875 gives 2 whole pixels walked and
        // 30 left.
        for (int64_t t = 16; t <= 700; t += 48) {
            runTo(start + t);
            const Point offset = creature->getWalkOffset();
            if (!creature->isWalking())
                break;
            EXPECT_LE(std::abs(offset.x), std::abs(last.x));
            EXPECT_LE(std::abs(offset.y), std::abs(last.y));
            const int walked = std::min(32, int(double(t) / (700.0f / 32.0f)));
            EXPECT_EQ(std::max(std::abs(offset.x), std::abs(offset.y)), 32 - walked) << t;
            last = offset;
        }
        // The update at 704 ms finds all 32 pixels walked.
        runTo(start + 703);
        // The step's time is over at 700 ms, but the last update ran at 688 and found 31 pixels.
        // The creature counts as walking until the next update sees the end.
        EXPECT_TRUE(creature->isWalking());
        runTo(start + 704);
        EXPECT_FALSE(creature->isWalking());
        EXPECT_EQ(creature->getWalkOffset(), Point());
    }
}

TEST_F(CreatureWalkTest, AnEqualStepDoesNothingAndSpeedZeroEndsAtOnce)
{
    auto creature = standing(home);
    creature->walk(home, home);
    EXPECT_FALSE(creature->isWalking());

    auto still = standing(home, 0);
    still->walk(home.translated(0, 1), home);
    EXPECT_FALSE(still->isWalking());
    EXPECT_EQ(still->getWalkOffset(), Point());
    // A duration of 0 must count as complete; dividing elapsed time by it would give no usable
    // number.
    EXPECT_FLOAT_EQ(still->getStepProgress(), 1.0f);
}

TEST_F(CreatureWalkTest, ProgressAndTicksLeftRunWithTheTimer)
{
    ground(home);
    auto creature = standing(home);
    const int64_t start = now();
    creature->walk(home.translated(0, 1), home);
    // 336 is 21 updates of 16 ms, so the offset is as recent as the timer: 336 / 21.875 gives 15
    // whole pixels, leaving 17.
    runTo(start + 336);
    EXPECT_FLOAT_EQ(creature->getStepProgress(), 336.0f / 700.0f);
    EXPECT_FLOAT_EQ(creature->getStepTicksLeft(), 364.0f);
    EXPECT_EQ(creature->getWalkTicksElapsed(), 336);
    EXPECT_EQ(creature->getWalkOffset(), Point(0, 32 - int(336 / (700.0f / 32))));
}

TEST_F(CreatureWalkTest, ANewSpeedChangesThePaceMidStep)
{
    auto creature = standing(home);
    listen(*creature, {"onSpeedChange"});
    const int64_t start = now();
    creature->walk(home.translated(0, 1), home);
    runTo(start + 175);
    // The last update ran at 160 ms: 7 pixels.
    EXPECT_EQ(creature->getWalkOffset(), Point(0, 25));
    // 150000 / 440 = 340.9 → 350 ms: at 175 ms half the step is done at once.
    creature->setSpeed(440);
    EXPECT_EQ(creature->getStepDuration(true), 350);
    EXPECT_EQ(creature->getWalkOffset(), Point(0, 16));
    // The handler gets the new speed first, then the old one.
    EXPECT_EQ(takeEvents(), "onSpeedChange 440 220");
    // Updates now every min(350 / 32, 16) = 10 ms from 175.
    runTo(start + 354);
    EXPECT_TRUE(creature->isWalking());
    runTo(start + 355);
    EXPECT_FALSE(creature->isWalking());
}

TEST_F(CreatureWalkTest, NoStandingFrameBetweenStepsAndPhaseZeroABeatAfterTheLast)
{
    auto creature = standing(home, 220, 6);
    const int64_t start = now();
    creature->walk(home.translated(0, 1), home);
    runTo(start + 704);
    ASSERT_FALSE(creature->isWalking());
    const uint8_t phase = creature->getWalkAnimationPhase();
    EXPECT_GT(phase, 0);
    // The next step starts before the beat: the legs keep their phase.
    creature->setPosition(home.translated(0, -1));
    creature->walk(home, home.translated(0, -1));
    // 56 ms after the first step's end, which is past the beat of 50. A return to phase 0 left
    // pending by that step would have shown by now.
    runTo(start + 760);
    EXPECT_GT(creature->getWalkAnimationPhase(), 0);
    // The second step began at 704 ms and takes as long as the first.
    runTo(start + 704 + 704);
    ASSERT_FALSE(creature->isWalking());
    runTo(now() + 49);
    EXPECT_GT(creature->getWalkAnimationPhase(), 0);
    runTo(now() + 2);
    EXPECT_EQ(creature->getWalkAnimationPhase(), 0);
}

TEST_F(CreatureWalkTest, WalkingInPlaceCyclesThePhases)
{
    // Creature types 4, 5, 6 (2, 3, 8 phases) with and without own animators:
    // the phases cycled and the interval between them at a static interval of 300.
    struct Case
    {
        uint16_t type;
        bool ownAnimators;
        int phases, interval;
    };
    // The phases seen count from 1 and wrap to 1, as phase 0 is the standing picture. Without own
    // animators, type 6 therefore cycles 7 of its 8 phases, each for 300 / 7 = 42 ms, and type 5
    // cycles 2 of its 3, each for 150 ms.
    const Case cases[] = {
        {4, false, 2, 150}, {4, true, 2, 150}, {5, false, 2, 150},
        {5, true, 3, 80},   {6, false, 7, 42}, {6, true, 8, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.type << (c.ownAnimators ? " own" : ""));
        standInGameInfo().setFeature(worldfeature::IdleAnimations, c.ownAnimators);
        auto creature = standing(home, 220, c.type);
        creature->setStaticWalking(300);
        std::vector<int> seen;
        std::vector<int64_t> changes;
        uint8_t last = creature->getWalkAnimationPhase();
        // Long enough for one full cycle and the change that wraps it, as each change can come up
        // to 8 ms after its interval, plus 20 ms to spare.
        const int64_t end = now() + (c.phases + 1) * (c.interval + 10) + 20;
        while (now() < end) {
            runTo(now() + 1);
            if (creature->getWalkAnimationPhase() != last) {
                last = creature->getWalkAnimationPhase();
                seen.push_back(last);
                changes.push_back(now());
            }
        }
        ASSERT_GE(seen.size(), size_t(c.phases + 1));
        for (int i = 0; i < c.phases; ++i)
            EXPECT_EQ(seen[i], i + 1);
        EXPECT_EQ(seen[c.phases], 1);
        // The cycle runs every min(300 / 32, 16) = 9 ms.
        for (size_t i = 1; i < changes.size(); ++i) {
            // A phase changes only on an update, so it lasts until the first one at or after its
            // interval: 42 ms becomes 45, the fifth update of 9 ms.
            EXPECT_GE(changes[i] - changes[i - 1], c.interval);
            EXPECT_LT(changes[i] - changes[i - 1], c.interval + 9);
        }
        // Stopping takes effect at once, without waiting for an update, and the 500 ms run
        // afterwards proves that no pending update starts the legs again.
        creature->setStaticWalking(0);
        EXPECT_EQ(creature->getWalkAnimationPhase(), 0);
        const uint8_t stopped = creature->getWalkAnimationPhase();
        runTo(now() + 500);
        EXPECT_EQ(creature->getWalkAnimationPhase(), stopped);
    }
    standInGameInfo().setFeature(worldfeature::IdleAnimations, false);
}

TEST_F(CreatureWalkTest, TheWalkingTileIsTheOneUnderThePicturesCorner)
{
    // Tiles around home; the step from each neighbour, and the tile drawing
    // the creature just after the start and after the half.
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
            ground(home.translated(dx, dy));
    struct Case
    {
        Plx::Direction dir;
        Position early, late;
    };
    // The corner meant is the bottom right one. For NorthEast after one pixel the picture sits at
    // (-31, 31) from home, so its last pixel is at (0, 62), which lies on the tile below home. At
    // the very start it would be at (-1, 63), still on the square the creature left.
    const Case cases[] = {
        {Plx::North, home.translated(0, 1), home.translated(0, 1)},
        {Plx::South, home, home},
        {Plx::East, home, home},
        {Plx::West, home.translated(1, 0), home.translated(1, 0)},
        {Plx::NorthEast, home.translated(0, 1), home.translated(0, 1)},
        {Plx::SouthWest, home.translated(1, 0), home.translated(1, 0)},
        // The first half of these two stays with the tile that covers it.
        {Plx::NorthWest, home, home.translated(1, 1)},
        {Plx::SouthEast, home.translated(-1, -1), home},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.dir));
        auto creature = standing(home);
        const Position from = home.translatedToDirection(opposite(c.dir));
        const int64_t start = now();
        creature->walk(from, home);
        // The update at 32 ms has walked the first pixel.
        runTo(start + 40);
        ASSERT_TRUE(creature->getWalkingTile());
        EXPECT_EQ(creature->getWalkingTile()->getPosition(), c.early);
        const auto& list = creature->getWalkingTile()->getWalkingCreatures();
        // Updates run many times within one tile, and the creature must not be entered again on
        // each of them.
        EXPECT_EQ(std::count(list.begin(), list.end(), creature), 1);
        // The update at 688 ms has left one pixel to go, so the picture still overlaps the
        // neighbouring tile and the late tile can differ from the destination.
        runTo(start + 690);
        ASSERT_TRUE(creature->getWalkingTile());
        EXPECT_EQ(creature->getWalkingTile()->getPosition(), c.late);
        runTo(start + 704);
        EXPECT_FALSE(creature->getWalkingTile());
        // Searches all tiles, not just the last one, since a diagonal step changes tiles midway
        // and must leave no entry behind on the earlier one.
        for (const TilePtr& tile : g_map.getTiles(-1))
            EXPECT_TRUE(tile->getWalkingCreatures().empty());
    }
}

TEST_F(CreatureWalkTest, AFollowedCreatureUpdatesEveryPassOthersAtTheInterval)
{
    auto followed = standing(home);
    followed->setCameraFollowed(true);
    auto other = standing(home);
    const int64_t start = now();
    followed->walk(home.translated(0, 1), home);
    other->walk(home.translated(0, 1), home);
    // A pixel takes 21.875 ms; the other one updates at 16 and 32 ms only.
    at(start + 16);
    g_dispatcher.poll();
    at(start + 31);
    g_dispatcher.poll();
    EXPECT_EQ(followed->getWalkOffset(), Point(0, 31));
    EXPECT_EQ(other->getWalkOffset(), Point(0, 32));
    at(start + 32);
    g_dispatcher.poll();
    EXPECT_EQ(other->getWalkOffset(), Point(0, 31));
}

namespace {
// Also notes the camera moves the map tells it of.
class CameraView : public localplayerkit::NotedView
{
public:
    // Keeps every call in order, repeats included, so a comparison with the expected list also
    // catches a move told twice.
    void onCameraMove(const Point& offset) override { moves.push_back(offset); }
    std::vector<Point> moves;
};
} // namespace

TEST_F(CreatureWalkTest, EveryViewHearsTheFollowedCreatureGlideAndChangeTiles)
{
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
            ground(home.translated(dx, dy));
    const std::vector<std::shared_ptr<CameraView>> views = {std::make_shared<CameraView>(),
                                                            std::make_shared<CameraView>()};
    // Listed for this test only, whatever it asserts.
    struct Listed
    {
        // A reference is enough: the list is declared before the guard in the test, so it is
        // destroyed after it.
        const std::vector<std::shared_ptr<CameraView>>& views;
        explicit Listed(const std::vector<std::shared_ptr<CameraView>>& v) : views(v)
        {
            for (const auto& view : views)
                g_map.addMapView(view);
        }
        // A failed ASSERT returns from the test body, and the destructor still runs then, so the
        // global map and host do not keep these views for later tests.
        ~Listed()
        {
            for (const auto& view : views)
                g_map.removeMapView(view);
            standInWorldHost().mapView = nullptr;
        }
    } listed(views);
    // A view the map does not list hears nothing from it.
    auto unlisted = std::make_shared<CameraView>();
    standInWorldHost().mapView = unlisted;

    struct Case
    {
        bool followed;
        Plx::Direction dir;
    };
    for (const Case c : {Case{true, Plx::West}, Case{true, Plx::North}, Case{true, Plx::SouthEast}, Case{false, Plx::East}}) {
        SCOPED_TRACE(int(c.dir));
        for (const auto& view : views) {
            view->moves.clear();
            view->updates.clear();
        }
        auto creature = standing(home);
        creature->setCameraFollowed(c.followed);
        const int64_t start = now();
        creature->walk(home.translatedToDirection(opposite(c.dir)), home);
        // Each offset the step takes, as the views must draw it.
        std::vector<Point> offsets{creature->getWalkOffset()};
        while (creature->isWalking()) {
            // One pass per millisecond against nearly 22 ms per pixel, so no offset can be skipped
            // between two looks.
            runTo(now() + 1);
            if (creature->getWalkOffset() != offsets.back())
                offsets.push_back(creature->getWalkOffset());
            ASSERT_LT(now(), start + 5000);
        }
        // A full step passes through 33 offsets, from 32 pixels to 0. The check keeps the
        // comparison below from passing on a step that hardly moved.
        ASSERT_GT(offsets.size(), 30u);
        EXPECT_EQ(offsets.back(), Point());
        for (const auto& view : views) {
            if (!c.followed) {
                EXPECT_TRUE(view->moves.empty());
                EXPECT_TRUE(view->updates.empty());
                continue;
            }
            // Exact equality covers the starting offset told by walk() itself, one call per
            // change, and the final zero.
            EXPECT_EQ(view->moves, offsets);
            // The tile that draws it, each time it changes to one.
            ASSERT_FALSE(view->updates.empty());
            for (const auto& news : view->updates) {
                EXPECT_EQ(news.thing, creature);
                EXPECT_EQ(news.operation, MapViewBase::TileAdded);
                // The drawing tile is home or one of its eight neighbours; a diagonal neighbour is
                // 1 + 1 = 2 away by this measure.
                EXPECT_LE(std::abs(news.position.x - home.x) + std::abs(news.position.y - home.y), 2);
            }
        }
        creature->setCameraFollowed(false);
    }
    // A step cut short sets the views back to no offset.
    auto creature = standing(home);
    creature->setCameraFollowed(true);
    const int64_t start = now();
    creature->walk(home.translated(-1, 0), home);
    runTo(start + 200);
    ASSERT_NE(creature->getWalkOffset(), Point());
    // Drops the moves of the first 200 ms, so whatever the list holds afterwards came from
    // stopWalking() alone.
    views[0]->moves.clear();
    creature->stopWalking();
    EXPECT_EQ(views[0]->moves, std::vector<Point>{Point()});
    creature->setCameraFollowed(false);

    EXPECT_TRUE(unlisted->moves.empty());
    EXPECT_TRUE(unlisted->updates.empty());
}

TEST_F(CreatureWalkTest, AJumpFollowsItsParabolaAsPythonComputesIt)
{
    auto creature = standing(home);
    // No height or no duration means no jump. The parabola divides by the duration, so a zero
    // there must be refused before it is used.
    creature->jump(0, 800);
    creature->jump(40, 0);
    EXPECT_EQ(creature->getJumpOffset(), PointF());
    const int64_t start = now();
    creature->jump(40, 800);
    // Python's floats: the height at each ms while the jump runs.
    const std::vector<std::string> heights = pythonLines(
        "a = -4 * 40 / 800 ** 2\nb = 4 * 40 / 800\nfor t in range(0, 800): print(round(a * t * t + b * t, 3))");
    ASSERT_EQ(heights.size(), 800u);
    int updates = 0;
    float previous = creature->getJumpOffset().y;
    for (int t = 1; t < 800; ++t) {
        runTo(start + t);
        const float h = creature->getJumpOffset().y;
        // The offset moves only when an update runs and is held in between, so it is compared with
        // the curve just at the milliseconds where it changes.
        if (h != previous) {
            ++updates;
            previous = h;
            EXPECT_NEAR(h, std::stod(heights[t]), 0.001) << t;
        }
        if (t == 400)
            EXPECT_NEAR(creature->getJumpOffset().x, 40.0, 0.001);
        if (t == 300) {
            creature->jump(10, 100); // refused while running
            // The running jump is at 37.5 here. One of height 10 could not exceed 30, so this
            // shows the first was not replaced.
            EXPECT_GT(creature->getJumpOffset().x, 30.0f);
        }
    }
    // One update near each change of the rounded height: about 2 × 40.
    EXPECT_GE(updates, 70);
    EXPECT_LE(updates, 100);
    runTo(start + 801);
    EXPECT_EQ(creature->getJumpOffset(), PointF());
}

TEST_F(CreatureWalkTest, ASecondJumpInTheFirstsMillisecondIsRefused)
{
    auto creature = standing(home);
    const int64_t start = now();
    creature->jump(40, 800);
    // The offset is still 0: only the pending update tells the jump runs.
    creature->jump(10, 100);
    runTo(start + 400);
    EXPECT_NEAR(creature->getJumpOffset().y, 40.0, 0.001);
    runTo(start + 801);
    EXPECT_EQ(creature->getJumpOffset(), PointF());
    // Ended: the next one runs.
    creature->jump(10, 100);
    // Half of the 100 ms, where the curve peaks at its full height of 10.
    runTo(now() + 50);
    EXPECT_NEAR(creature->getJumpOffset().y, 10.0, 0.001);
}

TEST_F(CreatureWalkTest, TheElevationDrawnBlendsAcrossTheStepWithItsFeature)
{
    const TilePtr low = ground(home.translated(0, 1));
    const TilePtr high = ground(home);
    auto raise = std::make_shared<Item>();
    raise->setId(102);
    g_map.addThing(raise, home);
    ASSERT_EQ(high->getElevation(), 8);
    auto creature = standing(home);
    EXPECT_EQ(creature->getDrawElevation(), 8);
    for (bool blend : {false, true}) {
        SCOPED_TRACE(blend);
        standInGameInfo().setFeature(worldfeature::WalkElevationBlend, blend);
        const int64_t start = now();
        creature->walk(home.translated(0, 1), home);
        // A quarter of the 700 ms step from elevation 0 to 8, so the blend gives 2; at 525 ms
        // three quarters give 6. Without the feature the height is that of the tile drawing the
        // creature, which is the low one for the whole step, and it rises to 8 only at the end.
        runTo(start + 175);
        ASSERT_EQ(creature->getWalkingTile(), low);
        EXPECT_EQ(creature->getDrawElevation(), blend ? 2 : 0);
        runTo(start + 525);
        EXPECT_EQ(creature->getDrawElevation(), blend ? 6 : 0);
        runTo(start + 704);
        EXPECT_EQ(creature->getDrawElevation(), 8);
    }
    standInGameInfo().setFeature(worldfeature::WalkElevationBlend, false);
}
