/*
 * Checks how particle types are read from QVML text and how the global particle manager turns
 * imported files into running effects. The loading tests need no engine state: they pass a short
 * body through firstNode() and ParticleType::load(), then look at the getters or the exception
 * text. The manager tests share a fixture that puts generated files on the search path, swaps in a
 * manual clock and collects logged errors. In them time moves through advance(), and effects react
 * at the g_particles.poll() that follows. Logged errors arrive through g_dispatcher, so
 * loggedErrors() has to run before errors is read directly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>
#include <thread>

#include "base/core/clock.h"
#include "base/core/dispatcher.h"
#include "base/log/logger.h"
#include "base/resources/resourcemanager.h"
#include "graphics/particlegravityaffector.h"
#include "graphics/particlemanager.h"
#include "graphics/texturemanager.h"
#include "support/support.h"
#include "support/paths.h"

using namespace dvtest;

namespace {

// The first top-level node of a QVML text.
QVMLNodePtr firstNode(const std::string& text)
{
    // The name given to parse() turns up in error texts such as 'test.qvps:2', so the expected
    // messages below depend on it.
    std::istringstream in(text);
    return QVMLDocument::parse(in, "test.qvps")->childAt(0);
}

ParticleType loadType(const std::string& body)
{
    ParticleType type;
    type.load(firstNode("Particle\n" + body));
    return type;
}

std::string loadError(const std::string& body)
{
    try {
        loadType(body);
    } catch (const std::exception& e) {
        // The text is copied into the returned string before the exception object goes away.
        return e.what();
    }
    // A body that loads by mistake yields this text, which matches none of the expected messages
    // and so fails the comparison.
    return "no error";
}

// Degrees to radians: 180 * DEG is about 3.14159.
constexpr float DEG = 3.14159265f / 180;

TEST(ParticleTypeLoad, OnlyANameGivesTheDefaults)
{
    const ParticleType t = loadType("  name: plain\n");
    EXPECT_EQ(t.getName(), "plain");
    // Asserted, not expected, because the next line indexes the first element.
    ASSERT_EQ(t.getColors().size(), 1u);
    EXPECT_EQ(t.getColors()[0].rgba(), 0x80ffffffu); // white at alpha 128
    EXPECT_EQ(t.getColorStops(), std::vector<float>{0});
    EXPECT_EQ(t.getStartSize(), Size(32, 32));
    EXPECT_EQ(t.getFinalSize(), Size(32, 32));
    // These defaults are the baseline for KeyForms, where a key that sets one bound must leave the
    // other at the value seen here.
    EXPECT_EQ(t.getVelocity().min, 32);
    EXPECT_EQ(t.getVelocity().max, 64);
    EXPECT_EQ(t.getAcceleration().min, 32);
    EXPECT_EQ(t.getAcceleration().max, 64);
    EXPECT_EQ(t.getDuration().min, 0);
    EXPECT_EQ(t.getDuration().max, 10);
    EXPECT_EQ(t.getPositionRadius().max, 3);
    EXPECT_EQ(t.getVelocityAngle().max, 360); // radians, unconverted
    EXPECT_EQ(t.getSizeMultiplier().min, 1);
    EXPECT_EQ(t.getIgnorePhysicsAfter(), -1);
    EXPECT_EQ(t.getCompositionMode(), CompositionMode::Normal);
    EXPECT_EQ(t.getTexture(), nullptr);
    EXPECT_EQ(t.getAnimatedTexture(), nullptr);
}

TEST(ParticleTypeLoad, KeyForms)
{
    struct Case
    {
        const char* name;
        const char* body;
        // The checks return void, so a failed ASSERT inside one leaves that lambda and the loop
        // goes on to the next case.
        std::function<void(const ParticleType&)> check;
    };
    const Case cases[] = {
        {"two blanks between colours", "  colors: red  #0000ff\n  colors-stops: 0 1\n",
         [](const ParticleType& t) {
             // The doubled blank must not produce an empty third colour, which would also break
             // the match with the two stops.
             ASSERT_EQ(t.getColors().size(), 2u);
             EXPECT_EQ(t.getColors()[0], Color::red);
             EXPECT_EQ(t.getColors()[1], Color::blue);
         }},
        {"rgb( without blanks", "  colors: rgb(255,0,0)\n",
         [](const ParticleType& t) { EXPECT_EQ(t.getColors(), std::vector<Color>{Color::red}); }},
        {"position-angle in degrees, other maxima stay", "  position-angle: 90\n",
         [](const ParticleType& t) {
             // 90 degrees load as 90 * pi / 180 = 1.5708, and the key without a min- or max-
             // prefix sets both bounds. The two other angles keep their default maximum of 360,
             // since conversion applies to values that are read and not to defaults.
             EXPECT_NEAR(t.getPositionAngle().min, 1.5708f, 1e-4);
             EXPECT_NEAR(t.getPositionAngle().max, 1.5708f, 1e-4);
             EXPECT_EQ(t.getVelocityAngle().max, 360);
             EXPECT_EQ(t.getAccelerationAngle().max, 360);
         }},
        {"one bound after both", "  velocity: 10\n  max-velocity: 20\n  min-acceleration-angle: 180\n",
         [](const ParticleType& t) {
             // The plain key sets both bounds to 10, then max-velocity raises the upper one to 20.
             // With the keys in this order the narrower key refines the wider one.
             EXPECT_EQ(t.getVelocity().min, 10);
             EXPECT_EQ(t.getVelocity().max, 20);
             EXPECT_NEAR(t.getAccelerationAngle().min, 180 * DEG, 1e-5);
             // Giving the minimum alone leaves the maximum at its default, here 360 beside a
             // minimum of about 3.14.
             EXPECT_EQ(t.getAccelerationAngle().max, 360);
         }},
        {"size, then start-size", "  size: 8 6\n  start-size: 2 3\n",
         [](const ParticleType& t) {
             // size writes both the start and the final size, then start-size replaces the first:
             // 8x6 and 8x6 become 2x3 and 8x6.
             EXPECT_EQ(t.getStartSize(), Size(2, 3));
             EXPECT_EQ(t.getFinalSize(), Size(8, 6));
         }},
        {"size multiplier pair, radius, duration, physics", "  random-size-multiplier: 0.5 2\n  position-radius: 4\n"
                                                            "  min-duration: 1.5\n  ignore-physics-after: 0.25\n",
         [](const ParticleType& t) {
             // This key takes a pair, minimum then maximum, whereas position-radius below takes
             // one number for both bounds.
             EXPECT_EQ(t.getSizeMultiplier().min, 0.5f);
             EXPECT_EQ(t.getSizeMultiplier().max, 2);
             EXPECT_EQ(t.getPositionRadius().min, 4);
             EXPECT_EQ(t.getPositionRadius().max, 4);
             EXPECT_EQ(t.getDuration().min, 1.5f);
             // The default maximum of 10 survives because the body sets min-duration alone.
             EXPECT_EQ(t.getDuration().max, 10);
             EXPECT_EQ(t.getIgnorePhysicsAfter(), 0.25f);
         }},
        {"composition modes", "  composition-mode: multiply\n",
         [](const ParticleType& t) { EXPECT_EQ(t.getCompositionMode(), CompositionMode::Multiply); }},
        {"unknown composition mode", "  composition-mode: screen\n",
         [](const ParticleType& t) { EXPECT_EQ(t.getCompositionMode(), CompositionMode::Normal); }},
        {"three stops", "  colors: red green blue\n  colors-stops: 0 0.5 1\n",
         [](const ParticleType& t) { EXPECT_EQ(t.getColorStops(), (std::vector<float>{0, 0.5f, 1})); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.check(loadType(c.body));
    }
}

TEST(ParticleTypeLoad, UnknownCompositionModeKeepsTheEarlierOne)
{
    // Two keys of one tag survive only when written as separate nodes.
    const QVMLNodePtr node = QVMLNode::create("Particle");
    // The second value is unknown. Normal is also the default, so the single-key case in KeyForms
    // can't tell whether an unknown mode is ignored or resets the field. Starting from Addition
    // tells the two apart.
    for (const char* mode : {"addition", "screen"}) {
        const QVMLNodePtr key = QVMLNode::create("composition-mode", false);
        key->setRawValue(mode);
        node->addChild(key);
    }
    ParticleType t;
    t.load(node);
    EXPECT_EQ(t.getCompositionMode(), CompositionMode::Addition);
}

TEST(ParticleTypeLoad, BadValuesFail)
{
    struct Case
    {
        const char* body;
        const char* error;
    };
    // The first two cases break the one-stop-per-colour rule from both sides: two colours with one
    // stop, and one colour with two. The rgb() case fails because of its blanks, as the same
    // colour without them loads in KeyForms. The stops .5 and 1. show that a number needs digits
    // on both sides of its point. The last two messages carry file and line because the cast is
    // made on the node itself.
    const Case cases[] = {
        {"  colors: red blue\n  colors-stops: 0\n", "particle colors must be equal to colorstops-1"},
        {"  colors: red\n  colors-stops: 0 1\n", "particle colors must be equal to colorstops-1"},
        {"  colors: rgb(255, 0, 0)\n", "failed to cast value"},
        {"  colors: red nocolour\n", "failed to cast value"},
        {"  colors: red blue\n  colors-stops: 0 .5\n", "failed to cast value"},
        {"  colors: red blue\n  colors-stops: 0 1.\n", "failed to cast value"},
        {"  size: 8\n", "QVML error in 'test.qvps:2': failed to cast node value '8' to type 'TSize<int>'"},
        {"  velocity: fast\n", "QVML error in 'test.qvps:2': failed to cast node value 'fast' to type 'float'"},
    };
    for (const Case& c : cases) {
        // The body doubles as the label of the case, since the table has no name column.
        SCOPED_TRACE(c.body);
        EXPECT_EQ(loadError(c.body), c.error);
    }
}

// Files made by tools/make-particles.py in the search path; a manual clock.
class ParticleManagerTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Made once for the whole suite, because running the script for each test would be slow.
        // The tests read these files and keep their own state in the managers, which SetUp() and
        // TearDown() start and stop.
        s_dir = std::make_unique<TempDir>("particles");
        const CommandResult made =
            run("/usr/bin/python3 " + quote(dvtest::sourceDir() + "/tools/make-particles.py") + " " + quote(s_dir->path()));
        // A failed script shows its own error output here, before the tests fail on files that
        // don't exist.
        ASSERT_TRUE(made.ok()) << made.err;
    }
    static void TearDownTestSuite() { s_dir.reset(); }

    void SetUp() override
    {
        // The resource manager has to be up before a search path can be added to it.
        g_resources.init("test_graphics");
        ASSERT_TRUE(g_resources.addSearchPath(s_dir->string()));
        // From here on the global clock reads the fixture's clock, so its time stands still until
        // advance() is called.
        g_clock.setSource(&clock);
        g_dispatcher.poll(); // messages an earlier test left queued are not ours
        g_logger.setOnLog([this](Fw::LogLevel level, std::string_view text, int64_t) {
            if (level == Fw::LogError)
                errors.emplace_back(text);
        });
    }
    void TearDown() override
    {
        // Effects and particle types go first, since the types hold textures and the texture
        // manager is shut down further below.
        g_particles.terminate();
        // Messages still queued are delivered while the observer is set. The observer captures
        // this, so it must be removed before the fixture is destroyed.
        g_dispatcher.poll();
        g_logger.setOnLog(nullptr);
        g_textures.terminate();
        g_resources.terminate();
        // The clock is a member of the fixture, so the global clock must let go of it before the
        // fixture dies.
        g_clock.setSource(nullptr);
    }
    // The logger hands messages to its observer through g_dispatcher.
    const std::vector<std::string>& loggedErrors()
    {
        // Without this poll a message just logged would still sit in the queue and the list would
        // look empty. The list keeps growing over a test, so later checks see earlier errors too.
        g_dispatcher.poll();
        return errors;
    }
    void advance(int64_t ms)
    {
        // The source moves first, so that the update picks up the new time. No effect changes
        // until g_particles.poll() is called as well.
        clock.advanceMillis(ms);
        g_clock.update();
    }
    bool running(const ParticleEffectPtr& effect) const
    {
        // Compares pointers, so another effect of the same type doesn't count.
        for (const auto& e : g_particles.getRunningEffects())
            if (e == effect)
                return true;
        return false;
    }

    static inline std::unique_ptr<TempDir> s_dir;
    ManualClock clock{1'000'000'000};
    std::vector<std::string> errors;
};

TEST_F(ParticleManagerTest, ImportAddsTheExtensionAndRegistersTypes)
{
    ASSERT_TRUE(g_particles.importParticle("basic"));
    ASSERT_NE(g_particles.getParticleType("spark"), nullptr);
    EXPECT_EQ(g_particles.getParticleType("spark")->getDuration().max, 2);
    EXPECT_NE(g_particles.getParticleType("smoke"), nullptr);
    EXPECT_EQ(g_particles.getParticleType("fire"), nullptr);
    auto& effects = g_particles.getEffectsTypes();
    // The count is asserted before the entry is looked up and dereferenced below.
    ASSERT_EQ(effects.count("burst"), 1u);
    EXPECT_EQ(effects["burst"]->getName(), "burst");
    EXPECT_EQ(effects["burst"]->getDescription(), "a short burst of sparks");
    EXPECT_TRUE(loggedErrors().empty());

    EXPECT_FALSE(g_particles.importParticle("missing"));
    // This call has to come before the direct use of errors on the next line, because it is what
    // fills the list.
    ASSERT_EQ(loggedErrors().size(), 1u);
    // The file name shows that the extension was added. The rest of the message is the underlying
    // reason and is left open.
    EXPECT_TRUE(errors[0].starts_with("Could not load particles file missing.qvps: ")) << errors[0];
}

TEST_F(ParticleManagerTest, LaterDefinitionWinsWhileRunningEffectsKeepTheirSystems)
{
    // A name that already has the extension must work too, without a second one being added.
    ASSERT_TRUE(g_particles.importParticle("basic.qvps"));
    const ParticleEffectPtr before = g_particles.createEffect("burst");
    ASSERT_NE(before, nullptr);
    ASSERT_EQ(before->getSystems().size(), 1u);
    // Holding the old type keeps its object alive. The new type therefore can't get the same
    // address, which makes the pointer comparison below reliable.
    const ParticleTypePtr oldSmoke = g_particles.getParticleType("smoke");

    ASSERT_TRUE(g_particles.importParticle("redefine"));
    EXPECT_EQ(g_particles.getEffectsTypes()["burst"]->getDescription(), "sparks and smoke");
    EXPECT_NE(g_particles.getParticleType("smoke"), oldSmoke);
    EXPECT_EQ(g_particles.getParticleType("smoke")->getDuration().min, 7);
    const ParticleEffectPtr after = g_particles.createEffect("burst");
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->getSystems().size(), 2u);
    // The effect made before the import still has one system, although its type name now stands
    // for a definition with two.
    EXPECT_EQ(before->getSystems().size(), 1u);
    EXPECT_EQ(g_particles.getRunningEffects().size(), 2u);
}

TEST_F(ParticleManagerTest, BadThirdParticleKeepsTheFirstTwo)
{
    // A false result doesn't mean that nothing changed: types are registered as they are read, so
    // those before the bad one stay usable.
    EXPECT_FALSE(g_particles.importParticle("broken"));
    EXPECT_NE(g_particles.getParticleType("first"), nullptr);
    EXPECT_NE(g_particles.getParticleType("second"), nullptr);
    EXPECT_EQ(g_particles.getParticleType("third"), nullptr);
    EXPECT_EQ(loggedErrors(), std::vector<std::string>{"Could not load particles file broken.qvps: failed to cast value"});
}

TEST_F(ParticleManagerTest, CreationErrorsLogAndGiveNull)
{
    // Both nodes hold a single fault in the emitter: an unknown particle type in one, a fraction
    // where a whole number is wanted in the other.
    const QVMLNodePtr badEmitter = firstNode("Effect\n  name: lost\n  System\n    Emitter\n      particle-type: nothing\n");
    const QVMLNodePtr badCount = firstNode("Effect\n  name: half\n  System\n    Emitter\n      burst-count: 2.5\n");
    for (const QVMLNodePtr& node : {badEmitter, badCount}) {
        auto type = std::make_shared<ParticleEffectType>();
        type->load(node); // the systems are checked only when an effect is made
        // Entering the types straight into the manager's table avoids having to write files for
        // them.
        g_particles.getEffectsTypes()[type->getName()] = type;
    }
    EXPECT_EQ(g_particles.createEffect("nope"), nullptr);
    EXPECT_EQ(g_particles.createEffect("lost"), nullptr);
    EXPECT_EQ(g_particles.createEffect("half"), nullptr);
    EXPECT_TRUE(g_particles.getRunningEffects().empty());
    EXPECT_EQ(loggedErrors(),
              (std::vector<std::string>{
                  "Failed to create effect 'nope': effect type not found",
                  "Failed to create effect 'lost': emitter didn't provide a valid particle type",
                  "Failed to create effect 'half': QVML error in 'test.qvps:5': failed to cast node value '2.5' to type 'int'"}));
}

TEST_F(ParticleManagerTest, SystemChildren)
{
    // Needed for the type spark, which the emitter below refers to by name.
    ASSERT_TRUE(g_particles.importParticle("basic"));
    auto type = std::make_shared<ParticleEffectType>();
    type->load(firstNode("Effect\n  name: wind\n  System\n    WindAffector\n      strength: 3\n    GravityAffector\n"
                         "    Spark\n    AttractionAffector\n    Emitter\n      particle-type: spark\n"));
    g_particles.getEffectsTypes()["wind"] = type;
    const ParticleEffectPtr effect = g_particles.createEffect("wind");
    ASSERT_NE(effect, nullptr);
    const ParticleSystem& system = *effect->getSystems().at(0);
    // Of the five children, WindAffector and Spark are unknown tags and are skipped without
    // failing the effect. Gravity and attraction remain, in file order, so gravity is at index 0.
    ASSERT_EQ(system.getAffectors().size(), 2u);
    ASSERT_EQ(system.getEmitters().size(), 1u);
    const auto* gravity = dynamic_cast<const GravityAffector*>(system.getAffectors()[0].get());
    ASSERT_NE(gravity, nullptr);
    // No keys were given for gravity, so these are its defaults. 270 degrees are about 4.712
    // radians.
    EXPECT_NEAR(gravity->getAngle(), 270 * DEG, 1e-5);
    EXPECT_FLOAT_EQ(gravity->getGravity(), 9.8f);
    EXPECT_EQ(gravity->getDuration(), -1); // endless
}

TEST_F(ParticleManagerTest, FinishedEffectsLeaveAtTheNextPoll)
{
    ASSERT_TRUE(g_particles.importParticle("basic"));
    const ParticleEffectPtr effect = g_particles.createEffect("burst");
    ASSERT_NE(effect, nullptr);
    // Half a second is enough for the emitter to have released the three sparks checked below.
    advance(500);
    g_particles.poll();
    EXPECT_TRUE(running(effect));
    EXPECT_EQ(effect->getSystems().at(0)->getParticles().size(), 3u);
    // The emitter stops at 2 s and its sparks live 2 s: about 3 s in all.
    int polls = 0;
    // The limit of 20 polls, or 10 s of manual time, keeps the loop from running forever if the
    // effect doesn't finish.
    while (!effect->hasFinished() && polls < 20) {
        advance(500);
        g_particles.poll();
        ++polls;
    }
    ASSERT_TRUE(effect->hasFinished());
    // Half a second has passed before the loop, so five more polls make 0.5 + 5 * 0.5 = 3 s.
    EXPECT_GE(polls, 5); // not before the last sparks died
    EXPECT_TRUE(running(effect)); // finished in this poll, dropped at the next
    g_particles.poll();
    EXPECT_FALSE(running(effect));
}

TEST_F(ParticleManagerTest, RemoveEffectAndTerminate)
{
    ASSERT_TRUE(g_particles.importParticle("basic"));
    const ParticleEffectPtr a = g_particles.createEffect("burst");
    const ParticleEffectPtr b = g_particles.createEffect("burst");
    // An effect the manager doesn't run, a null pointer and a second removal are all answered with
    // false, not with a crash.
    EXPECT_FALSE(g_particles.removeEffect(std::make_shared<ParticleEffect>()));
    EXPECT_FALSE(g_particles.removeEffect(nullptr));
    EXPECT_TRUE(g_particles.removeEffect(a));
    EXPECT_FALSE(g_particles.removeEffect(a));
    EXPECT_EQ(g_particles.getRunningEffects().size(), 1u);

    // TearDown() calls terminate() again, so a second call on an empty manager must be harmless.
    g_particles.terminate();
    EXPECT_TRUE(g_particles.getRunningEffects().empty());
    EXPECT_TRUE(g_particles.getEffectsTypes().empty());
    EXPECT_EQ(g_particles.getParticleType("spark"), nullptr);
    ASSERT_EQ(b->getSystems().size(), 1u); // held elsewhere: still whole
    advance(500);
    g_particles.poll();
    // This effect was not polled before terminate(), so an empty list means that the poll above
    // passed it by. In the test before, the same half second gave three particles.
    EXPECT_TRUE(b->getSystems()[0]->getParticles().empty()); // but no longer updated
}

TEST_F(ParticleManagerTest, TexturesFromTheFile)
{
    ASSERT_TRUE(g_particles.importParticle("textured"));
    const ParticleTypePtr dot = g_particles.getParticleType("dot");
    ASSERT_NE(dot, nullptr);
    ASSERT_NE(dot->getTexture(), nullptr);
    EXPECT_EQ(dot->getTexture()->getSize(), Size(12, 7)); // as Pillow wrote it
    EXPECT_EQ(dot->getAnimatedTexture(), nullptr);
    EXPECT_EQ(dot->getCompositionMode(), CompositionMode::Addition);
    EXPECT_TRUE(dot->getTexture()->isSmooth()); // posted on the main thread: ran at once

    const ParticleTypePtr glow = g_particles.getParticleType("glow");
    ASSERT_NE(glow, nullptr);
    ASSERT_NE(glow->getAnimatedTexture(), nullptr);
    // An animated texture is reachable through both getters, so drawing code can use the plain one
    // for either kind.
    EXPECT_EQ(glow->getTexture(), glow->getAnimatedTexture());
    EXPECT_EQ(glow->getAnimatedTexture()->getFrameCount(), 3u);
    EXPECT_EQ(glow->getAnimatedTexture()->getDurations(), (std::vector<uint16_t>{100, 100, 100}));
}

TEST_F(ParticleManagerTest, TextureWorkFromAnotherThreadWaitsForTheMainThread)
{
    bool imported = false;
    // Joining at once lets the lambda capture a local by reference and makes its result visible to
    // this thread.
    std::thread([&] { imported = g_particles.importParticle("textured"); }).join();
    ASSERT_TRUE(imported);
    const TexturePtr texture = g_particles.getParticleType("dot")->getTexture();
    ASSERT_NE(texture, nullptr);
    // The texture object exists already, but the smoothing was queued for the main thread. Polling
    // the render dispatcher here, on the main thread, carries it out.
    EXPECT_FALSE(texture->isSmooth());
    g_renderDispatcher.poll();
    EXPECT_TRUE(texture->isSmooth());
}

TEST_F(ParticleManagerTest, TheSampleEffectsLoadAndRun)
{
    // Added beside the generated folder from SetUp(), so this test reads the effects kept in the
    // source tree.
    ASSERT_TRUE(g_resources.addSearchPath(dvtest::sourceDir() + "/sample"));
    ASSERT_TRUE(g_particles.importParticle("/particles/sample"));
    for (const char* name : {"ember", "bubble"}) {
        ASSERT_NE(g_particles.getParticleType(name), nullptr) << name;
        EXPECT_NE(g_particles.getParticleType(name)->getTexture(), nullptr) << name;
    }
    for (const char* name : {"campfire", "fountain"}) {
        const ParticleEffectPtr effect = g_particles.createEffect(name);
        ASSERT_NE(effect, nullptr) << name;
        advance(500);
        // The manager also updates the campfire while the fountain is tested, since effects stay
        // in its list until they finish.
        g_particles.poll();
        EXPECT_FALSE(effect->getSystems().at(0)->getParticles().empty()) << name;
    }
    // Checked last, so that it covers the import as well as the creation and running of both
    // effects.
    EXPECT_TRUE(loggedErrors().empty());
}

} // namespace
