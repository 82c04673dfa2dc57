/*
 * Checks how particles, affectors, emitters and effects change over time. The first tests drive
 * single objects with hand-picked time steps and compare colour, size, position and velocity with
 * worked values. The later ones write a particle file to a temporary folder, import it, and let
 * g_particles run its effects on a manual clock: time is advanced first, then poll() turns it into
 * fixed steps. They follow bursts, the limit on steps after a long pause, and the order in which
 * finished emitters, systems and effects disappear.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <utility>
#include <vector>

#include "base/core/clock.h"
#include "base/resources/resourcemanager.h"
#include "graphics/particleattractionaffector.h"
#include "graphics/particlegravityaffector.h"
#include "graphics/particlemanager.h"
#include "support/support.h"

using namespace dvtest;

namespace {

// Length of one simulation step in seconds; 60 of them fill the one-second limit checked in the
// stall test.
constexpr float S = ParticleSystem::STEP;

QVMLNodePtr simFirstNode(const std::string& text)
{
    // Returns the document's first top-level node, so the text must hold at least one.
    std::istringstream in(text);
    return QVMLDocument::parse(in, "sim.qvps")->childAt(0);
}

ParticleTypePtr simMakeType(const std::string& body)
{
    auto type = std::make_shared<ParticleType>();
    type->load(simFirstNode("Particle\n" + body));
    return type;
}

// A particle at the origin without velocity or acceleration, for tests where just colour, size or
// lifetime matter. A duration of -1 makes it endless.
Particle makeParticle(const std::string& colors, float duration, Size start = Size(4, 4), Size end = Size(4, 4))
{
    return Particle(simMakeType(colors), Point(0, 0), start, end, PointF(), PointF(), duration);
}

struct ColorCase
{
    float elapsed; // at the update whose colour is looked at
    Color expected;
};

// Steps of dt from 0; checks the colour of the update at each listed elapsed time.
void checkPath(Particle& p, float dt, const std::vector<ColorCase>& cases)
{
    // Index of the case waited for. The cases must be in ascending time and lie on multiples of
    // dt; one that is never hit leaves `next` short, and the count at the end fails.
    size_t next = 0;
    for (int i = 0; next < cases.size() && i < 1000; ++i) {
        // Read before the update, because the colour set by an update belongs to the time at its
        // start. After update(0.25) from 0, the colour is still that of 0 s.
        const float elapsed = p.getElapsedTime();
        p.update(dt);
        if (std::fabs(elapsed - cases[next].elapsed) < 1e-6f) {
            SCOPED_TRACE(elapsed);
            EXPECT_EQ(p.getColor().rgba(), cases[next].expected.rgba());
            ++next;
        }
    }
    EXPECT_EQ(next, cases.size());
}

TEST(ParticleColor, TwoStopsHalfwayAtHalfTheDuration)
{
    Particle p = makeParticle("  colors: #000000ff #ffffffff\n  colors-stops: 0 1\n", 1);
    // 0.5 x 255 = 127.5, truncated.
    checkPath(p, 0.25f, {{0, Color(0, 0, 0, 255)}, {0.5f, Color(127, 127, 127, 255)}, {0.75f, Color(191, 191, 191, 255)}});
}

TEST(ParticleColor, ThreeStopsKeepTheColourInTheStepThatPassesTheMiddle)
{
    Particle p = makeParticle("  colors: #000000ff #ff0000ff #ffff00ff\n  colors-stops: 0 0.5 1\n", 1);
    checkPath(p, 0.125f,
              {{0, Color(0, 0, 0, 255)},
               {0.25f, Color(127, 0, 0, 255)},
               {0.375f, Color(191, 0, 0, 255)},
               {0.5f, Color(191, 0, 0, 255)}, // passes the stop: unchanged
               {0.625f, Color(255, 63, 0, 255)},
               {0.875f, Color(255, 191, 0, 255)}});
}

// Colours given as a number have alpha in the top byte, so #10203040 is 0x40302010. In the last
// case the mix starts at the stop 0.5, so 0.75 is halfway to blue: 127 of red and of blue.
TEST(ParticleColor, EdgesOfThePath)
{
    struct Case
    {
        const char* name;
        const char* colors;
        float duration;
        std::vector<ColorCase> path;
    };
    const Case cases[] = {
        {"one colour", "  colors: #10203040\n", 1, {{0, Color(0x40302010u)}, {0.5f, Color(0x40302010u)}}},
        {"endless keeps the first colour", "  colors: #ff0000ff #0000ffff\n  colors-stops: 0 1\n", -1,
         {{0, Color::red}, {0.5f, Color::red}, {3, Color::red}}},
        {"equal stops do not divide by zero", "  colors: #ff0000ff #0000ffff\n  colors-stops: 0.5 0.5\n", 1,
         {{0, Color::red}, {0.25f, Color::red}, {0.75f, Color::blue}}},
        {"a first stop after 0 is not extrapolated", "  colors: #ff0000ff #0000ffff\n  colors-stops: 0.5 1\n", 1,
         {{0, Color::red}, {0.25f, Color::red}, {0.75f, Color(127, 0, 127, 255)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Particle p = makeParticle(c.colors, c.duration);
        checkPath(p, 0.25f, c.path);
    }
}

// Shrinking from 10 to 0 in 3 s is 3.33 px/s, cut to 3. That would reach 1 at the full 3 s; the
// last update before the end is slightly earlier and still gives 2.
TEST(ParticleSize, RateIsTruncatedToWholePixelsPerSecond)
{
    Particle p = makeParticle("", 3, Size(10, 10), Size(0, 0));
    Size last;
    while (true) {
        p.update(S);
        // The size is kept just for updates that leave the particle alive, so `last` is its final
        // visible size.
        if (p.hasFinished())
            break;
        last = p.getSize();
    }
    EXPECT_EQ(last, Size(2, 2)); // -3 px/s, not -3.33
}

TEST(ParticleSize, EndlessAndTinyDurations)
{
    Particle endless = makeParticle("", -1, Size(10, 6), Size(0, 0));
    for (int i = 0; i < 100; ++i)
        endless.update(S);
    EXPECT_FALSE(endless.hasFinished());
    EXPECT_EQ(endless.getSize(), Size(10, 6));

    // A rate far beyond an int saturates instead of wrapping.
    Particle tiny = makeParticle("", 1e-7f, Size(0, 0), Size(1000, 1000));
    // The rate is 1000 px in 1e-7 s, or 1e10 px/s, more than a 32-bit int can hold. The second
    // update starts at half the duration, so the particle is still alive and its size must lie
    // between start and end.
    tiny.update(5e-8f);
    tiny.update(5e-8f);
    EXPECT_FALSE(tiny.hasFinished());
    EXPECT_GE(tiny.getSize().width(), 0);
    EXPECT_LE(tiny.getSize().width(), 1000);
}

TEST(ParticleMotion, PositionRectangleAndIgnorePhysics)
{
    const ParticleTypePtr type = simMakeType("  ignore-physics-after: 0.5\n");
    // After 0.25 s: x = 100 + 10 x 0.25 = 102.5, y = 50 - 20 x 0.25 = 45, and the y velocity is 20
    // - 8 x 0.25 = 18. The 6x4 rectangle is centred there, its left edge 99.5 cut to 99.
    Particle p(type, Point(100, 50), Size(6, 4), Size(6, 4), PointF(10, 20), PointF(0, -8), 10);
    p.update(0.25f); // moves by the velocity before the acceleration changes it
    EXPECT_FLOAT_EQ(p.getPosition().x, 102.5f);
    EXPECT_FLOAT_EQ(p.getPosition().y, 45); // positive y velocity goes up the screen
    EXPECT_FLOAT_EQ(p.getVelocity().y, 18);
    EXPECT_EQ(p.getRect(), Rect(99, 43, 6, 4));
    p.update(0.25f);
    p.update(0.25f); // elapsed 0.5: physics ignored from here on
    const PointF stopped = p.getPosition();
    p.update(0.25f);
    EXPECT_EQ(p.getPosition(), stopped);

    // With duration 0 the first update already ends the particle, before its velocity of 100 can
    // move it.
    Particle zero(type, Point(7, 7), Size(2, 2), Size(2, 2), PointF(100, 100), PointF(), 0);
    zero.update(S);
    EXPECT_TRUE(zero.hasFinished());
    EXPECT_EQ(zero.getPosition(), PointF(7, 7));
}

// Each pull changes the velocity by acceleration x 0.5 s: 10 gives 5, taken from x when pulling
// left and added when repelling. Damping comes after the pull: (5, 5) becomes (0, 5), then loses
// 50% x 0.5 = 25%, leaving 3.75. At the particle's own position there is no direction, and neither
// pull nor damping applies. Gravity 4 adds 2 along its angle.
TEST(ParticleAffectors, AttractionAndGravity)
{
    const ParticleTypePtr type = simMakeType("");
    struct Case
    {
        const char* name;
        const char* affector;
        PointF velocity; // after one step of 0.5 s from (5, 5) at (10, 10)
    };
    const Case cases[] = {
        {"at the particle itself", "AttractionAffector\n  position: 10 10\n  acceleration: 100\n", {5, 5}},
        {"pulls left", "AttractionAffector\n  position: 0 10\n  acceleration: 10\n", {0, 5}},
        {"repels right", "AttractionAffector\n  position: 0 10\n  acceleration: 10\n  repelish: true\n", {10, 5}},
        {"pulls down the screen", "AttractionAffector\n  position: 10 20\n  acceleration: 10\n", {5, 0}},
        {"damps by percent per second",
         "AttractionAffector\n  position: 10 10\n  velocity-reduction-percent: 50\n", {5, 5}},
        {"damps when it pulls", "AttractionAffector\n  position: 0 10\n  acceleration: 10\n"
                                "  velocity-reduction-percent: 50\n", {0, 3.75f}},
        {"gravity pulls down by default", "GravityAffector\n  gravity: 4\n", {5, 3}},
        {"gravity at an angle", "GravityAffector\n  angle: 0\n  gravity: 4\n", {7, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QVMLNodePtr node = simFirstNode(c.affector);
        ParticleAffectorPtr affector;
        if (node->tag() == "GravityAffector")
            affector = std::make_shared<GravityAffector>();
        else
            affector = std::make_shared<AttractionAffector>();
        affector->load(node);
        Particle p(type, Point(10, 10), Size(2, 2), Size(2, 2), PointF(5, 5), PointF(), 10);
        // Before its first update the affector is inactive and must leave the velocity alone.
        affector->updateParticle(p, 0.5f);
        EXPECT_EQ(p.getVelocity(), PointF(5, 5)); // waiting: not yet active
        // Two updates are needed even without a delay: the first looks at time 0, which is not yet
        // past the delay, and the second at 0.5.
        affector->update(0.5f);
        affector->update(0.5f);
        ASSERT_TRUE(affector->isActive());
        affector->updateParticle(p, 0.5f);
        EXPECT_NEAR(p.getVelocity().x, c.velocity.x, 1e-5);
        EXPECT_NEAR(p.getVelocity().y, c.velocity.y, 1e-5);
    }
}

// An update judges the time before adding its own 0.25 s. With delay 0.5 the third sees exactly
// 0.5 and stays inactive, the fourth sees 0.75 and activates, and the fifth sees 1.0 and finishes.
// With duration 0 the third already finishes, so the affector is never active.
TEST(ParticleAffectors, DelayAndDuration)
{
    struct Case
    {
        const char* node;
        std::vector<std::pair<bool, bool>> states; // active, finished after each update of 0.25 s
    };
    const Case cases[] = {
        {"GravityAffector\n  delay: 0.5\n  duration: 0.5\n",
         {{false, false}, {false, false}, {false, false}, {true, false}, {true, true}}},
        {"GravityAffector\n  delay: 0.5\n  duration: 0\n", {{false, false}, {false, false}, {false, true}}}, // ends at its delay
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.node);
        ParticleAffector affector;
        affector.load(simFirstNode(c.node));
        for (const auto& [active, finished] : c.states) {
            affector.update(0.25f);
            EXPECT_EQ(affector.isActive(), active);
            EXPECT_EQ(affector.hasFinished(), finished);
        }
    }
    ParticleAffector drawn;
    // The limits are given the wrong way round; the drawn delay must still fall between 1 and 3.
    // The duration is not set and reads -1, the endless value.
    drawn.load(simFirstNode("GravityAffector\n  min-delay: 3\n  max-delay: 1\n"));
    EXPECT_GE(drawn.getDelay(), 1);
    EXPECT_LE(drawn.getDelay(), 3);
    EXPECT_EQ(drawn.getDuration(), -1);
}

// Effects run by g_particles on a manual clock, from a file written here.
class ParticleSimTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_resources.init("test_graphics");
        ASSERT_TRUE(g_resources.addSearchPath(dir.string()));
        // Installed before any effect exists, so the effects see manual time from their first
        // moment.
        g_clock.setSource(&clock);
        writeFile(dir / "sim.qvps", R"(
Particle
  name: still
  duration: 10
  velocity: 0
  acceleration: 0
  position-radius: 0
  size: 2 2

Particle
  name: flash
  duration: 0
  velocity: 100
  position-radius: 0

Effect
  name: bursts
  System
    Emitter
      burst-rate: 1
      burst-count: 3
      duration: 2
      particle-type: still

Effect
  name: once
  System
    Emitter
      burst-rate: 0.0001
      burst-count: 1
      particle-type: still

Effect
  name: flashes
  System
    Emitter
      burst-count: 1
      duration: 0.02
      particle-type: flash
)");
        ASSERT_TRUE(g_particles.importParticle("sim"));
    }
    void TearDown() override
    {
        // The running effects go first, while the resources and the clock they were started with
        // are still there.
        g_particles.terminate();
        g_resources.terminate();
        g_clock.setSource(nullptr);
    }
    // Moves the manual clock and refreshes g_clock from it. Nothing is simulated until the caller
    // polls g_particles.
    void advance(int64_t ms)
    {
        clock.advanceMillis(ms);
        g_clock.update();
    }
    // The reference points into the effect, so the caller has to keep the effect while using it.
    // at(0) throws if the effect has no system.
    ParticleSystem& systemOf(const ParticleEffectPtr& effect) { return *effect->getSystems().at(0); }

    TempDir dir{"particlesim"};
    ManualClock clock{1'000'000'000};
};

TEST_F(ParticleSimTest, BurstsFollowTheRateAndTheEmitterEnds)
{
    const ParticleEffectPtr effect = g_particles.createEffect("bursts");
    ASSERT_NE(effect, nullptr);
    ParticleSystem& system = systemOf(effect);
    // Held as a shared pointer, so its state can still be read once the system has erased it.
    const ParticleEmitterPtr emitter = system.getEmitters().at(0);
    advance(10);
    g_particles.poll();
    EXPECT_TRUE(system.getParticles().empty()); // shorter than a step: nothing
    // 10 + 7 = 17 ms passes one step, and the emitter bursts in that very step.
    advance(7);
    g_particles.poll();
    EXPECT_EQ(system.getParticles().size(), 3u); // the first step bursts
    // 400 rounds of 7 ms make 2.8 s, enough for the emitter's 2 s, and the bound keeps a failing
    // test from looping forever. 7 ms is less than a step, so no step goes by between two checks.
    for (int i = 0; i < 400 && !emitter->hasFinished(); ++i) {
        const float before = emitter->getElapsedTime();
        advance(7);
        g_particles.poll();
        if (emitter->hasFinished()) {
            EXPECT_GE(emitter->getElapsedTime(), 2.0f);
            EXPECT_LT(before, 2.0f);
        } else {
            // One burst at 0 s, one once the emitter's time reached 1 s.
            EXPECT_EQ(system.getParticles().size(), emitter->getElapsedTime() < 1.0f ? 3u : 6u);
        }
    }
    EXPECT_TRUE(emitter->hasFinished());
    // Bursts at 0 s and 1 s give 2 x 3 particles. The end at 2 s comes before a third burst, and a
    // life of 10 s keeps the count from dropping.
    EXPECT_EQ(system.getParticles().size(), 6u);
    advance(17);
    g_particles.poll();
    EXPECT_TRUE(system.getEmitters().empty()); // erased at the next step
}

TEST_F(ParticleSimTest, StallsRunAtMostOneSecondOfSteps)
{
    // A burst rate of 0.0001 puts the next burst 10,000 s away, so a single particle shows by its
    // age how many steps have run.
    const ParticleEffectPtr effect = g_particles.createEffect("once");
    ASSERT_NE(effect, nullptr);
    ParticleSystem& system = systemOf(effect);
    advance(1000);
    g_particles.poll();
    ASSERT_EQ(system.getParticles().size(), 1u);
    // Made in the first step and updated in every step of the pass.
    EXPECT_NEAR(system.getParticles()[0]->getElapsedTime(), 60 * S, 1e-4);

    advance(3'600'000); // a suspended machine: the hour is dropped
    g_particles.poll();
    ASSERT_EQ(system.getParticles().size(), 1u);
    // The hour adds just 60 more steps, from 60 to 120. Had it been run in full, the particle
    // would be far past its 10 s.
    EXPECT_NEAR(system.getParticles()[0]->getElapsedTime(), 120 * S, 1e-3);
    EXPECT_FALSE(system.getParticles()[0]->hasFinished());
}

TEST_F(ParticleSimTest, DurationZeroParticlesNeverMoveAndSystemsEnd)
{
    const ParticleEffectPtr effect = g_particles.createEffect("flashes");
    ASSERT_NE(effect, nullptr);
    // Shared pointers to the system here and to the flash below keep both readable after their
    // owners drop them.
    const ParticleSystemPtr system = effect->getSystems().at(0);
    advance(17);
    g_particles.poll();
    ASSERT_EQ(system->getParticles().size(), 1u);
    const ParticlePtr flash = system->getParticles()[0];
    EXPECT_TRUE(flash->hasFinished()); // in the step it was made
    EXPECT_EQ(flash->getPosition(), PointF(0, 0));
    // The particle ended before its first placement, so its rectangle still has the empty value it
    // was made with.
    EXPECT_EQ(flash->getRect(), Rect(0, 0, -1, -1));

    // The emitter ends after its 0.02 s, the last flash is erased; then the
    // system finishes, then the effect drops it, then the manager the effect.
    for (int i = 0; i < 10 && !system->hasFinished(); ++i) {
        advance(17);
        g_particles.poll();
    }
    EXPECT_TRUE(system->hasFinished());
    EXPECT_TRUE(system->getParticles().empty());
    // The end climbs one level at a time: the effect still counts as running in the pass where its
    // system finishes, and ends in the next step.
    EXPECT_FALSE(effect->hasFinished());
    advance(17);
    g_particles.poll();
    EXPECT_TRUE(effect->hasFinished());
    // The finished effect is still listed after the pass that ended it. The next poll removes it,
    // with no need for the clock to move.
    EXPECT_EQ(g_particles.getRunningEffects().size(), 1u);
    g_particles.poll();
    EXPECT_TRUE(g_particles.getRunningEffects().empty());
}

} // namespace
