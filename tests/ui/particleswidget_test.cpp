// UIParticles with effects of a particle file written by
// tools/make-particles.py and run by g_particles: style keys, origins,
// clipping, and what destruction leaves in the manager.
#include <algorithm>
#include <cmath>
#include <sstream>

#include "base/resources/resourcemanager.h"
#include "base/stdext/random.h"
#include "drawtest.h"
#include "graphics/particlemanager.h"
#include "graphics/texturemanager.h"
#include "markup/qvml.h"
#include "support/support.h"
#include "ui/uiparticles.h"
#include "support/paths.h"

using namespace dvtest;

namespace {

class ParticlesWidgetTest : public DrawTest
{
protected:
    static void SetUpTestSuite()
    {
        s_dir = std::make_unique<TempDir>("particles");
        const CommandResult made =
            runProgram({"/usr/bin/python3", dvtest::sourceDir() + "/tools/make-particles.py", s_dir->string()});
        ASSERT_TRUE(made.ok()) << made.err;
    }
    static void TearDownTestSuite() { s_dir.reset(); }
    void SetUp() override
    {
        DrawTest::SetUp();
        // Sparks fly at random: two that land on the same pixels draw as one
        // object, so the runs are seeded to keep their count.
        stdext::random_engine().seed(7);
        g_resources.init("test_ui");
        ASSERT_TRUE(g_resources.addSearchPath(s_dir->string()));
        ASSERT_TRUE(g_particles.importParticle("basic"));
        g_lua.registerClass<UIParticles, UIWidget>("UIParticles");
        widget = std::make_shared<UIParticles>();
        root->addChild(widget);
        widget->setRect(Rect(10, 20, 101, 51)); // (10, 20)-(110, 70)
        widget->setPadding(5);
    }
    void TearDown() override
    {
        widget.reset();
        g_particles.terminate();
        g_textures.terminate();
        g_resources.terminate();
        DrawTest::TearDown();
    }
    void applyStyle(const std::string& text)
    {
        std::istringstream in(text);
        widget->setStyleFromNode(QVMLDocument::parse(in, "/styles/particles.qvml"));
    }
    // A style node with one "effect" key per name: keys with a value are
    // unique in a document, so repeated ones are made here.
    void applyEffects(const std::vector<std::string>& names)
    {
        const QVMLNodePtr style = QVMLNode::create("Particles");
        for (const std::string& name : names) {
            const QVMLNodePtr key = QVMLNode::create("effect");
            key->setRawValue(name);
            style->addChild(key);
        }
        widget->setStyleFromNode(style);
    }
    // Lets the manager advance its effects so their emitters burst.
    void advance(int64_t ms)
    {
        m_clock.advanceMillis(ms);
        g_clock.update();
        g_particles.poll();
    }
    static bool running(const ParticleEffectPtr& effect)
    {
        const auto& all = g_particles.getRunningEffects();
        return std::find(all.begin(), all.end(), effect) != all.end();
    }

    std::shared_ptr<UIParticles> widget;
    static inline std::unique_ptr<TempDir> s_dir;
};

TEST_F(ParticlesWidgetTest, EachEffectKeyAddsOneAndSetEffectLeavesOne)
{
    applyEffects({"burst", "burst", "nothing-of-that-name"});
    const std::vector<ParticleEffectPtr> first = widget->getEffects();
    ASSERT_EQ(first.size(), 2u);
    EXPECT_NE(first[0], first[1]);
    EXPECT_TRUE(running(first[0]));
    EXPECT_TRUE(running(first[1]));

    widget->setEffect("burst");
    ASSERT_EQ(widget->getEffects().size(), 1u);
    EXPECT_FALSE(running(first[0]));
    EXPECT_FALSE(running(first[1]));
    EXPECT_TRUE(running(widget->getEffects()[0]));
    EXPECT_EQ(g_particles.getRunningEffects().size(), 1u);
}

TEST_F(ParticlesWidgetTest, ParticlesAreDrawnAtTheOriginClippedToThePadding)
{
    struct Case { PointF reference; float x, y; };
    const Case cases[] = {
        {{-1, -1}, 60, 45},         // the centre, in integers
        {{-0.5f, -3}, 60, 45},
        {{0, 0}, 10, 20},           // the top-left corner
        {{1, 1}, 111, 71},          // one pixel beyond the bottom-right corner
        {{0.5f, -1}, 60.5f, -31},   // half the width across, one height up
    };
    widget->setEffect("burst");
    advance(100);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.reference.x) + " " + std::to_string(c.reference.y));
        widget->setReferencePos(c.reference);
        const std::vector<Drawn> drawn = recordObjects(widget);
        ASSERT_EQ(drawn.size(), 3u); // the three sparks of one burst
        for (const Drawn& d : drawn) {
            EXPECT_EQ(d.clip, coordsRect(15, 25, 105, 65));
            EXPECT_FLOAT_EQ(d.transform[6], c.x);
            EXPECT_FLOAT_EQ(d.transform[7], c.y);
        }
    }
}

TEST_F(ParticlesWidgetTest, ReferencePosStyleKeyAndTheOuterClipComesBack)
{
    applyStyle("effect: burst\nreference-pos: 0.25 0.75\n");
    EXPECT_EQ(widget->getReferencePos(), PointF(0.25f, 0.75f));
    advance(100);
    widget->setBackgroundColor(Color(0, 0, 255, 255));
    const std::vector<Drawn> drawn = recordObjects(widget);
    ASSERT_EQ(drawn.size(), 4u);
    // The widget's own background first, outside the particles' clip and transform.
    EXPECT_EQ(drawn[0].dest, coordsRect(10, 20, 110, 70));
    EXPECT_NE(drawn[0].clip, coordsRect(15, 25, 105, 65));
    EXPECT_EQ(drawn[0].transform, Matrix3());
    EXPECT_EQ(uiPool().getCurrentState().clipRect, drawn[0].clip);
}

TEST_F(ParticlesWidgetTest, DestroyTakesTheEffectsOutOfTheManager)
{
    applyEffects({"burst", "burst"});
    const std::vector<ParticleEffectPtr> effects = widget->getEffects();
    ASSERT_EQ(effects.size(), 2u);
    widget->destroy();
    for (const ParticleEffectPtr& effect : effects)
        EXPECT_FALSE(running(effect));
    EXPECT_TRUE(g_particles.getRunningEffects().empty());
}

} // namespace
