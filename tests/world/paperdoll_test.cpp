// Paperdolls: the registry's answers and messages, the byte settings and
// the four-entry tables, reset and clone, the animation phase, and drawing
// over the recording painter against the type's own draws of the patterns,
// layers and colours the paperdoll must choose.
#include <gtest/gtest.h>

#include <sstream>

#include "creaturekit.h"
#include "graphics/drawpoolmanager.h"

namespace {

// Compares what a paperdoll draws with what its thing type draws when called directly, both turned
// into text by describe(). A test first selects a pool, builds the expected text with reference(),
// then draws the paperdoll and describes the new rectangles. takeAdded() empties the recorder, so
// each text covers just the draws since the last call. The other tests check the registry's
// answers, the settings and the animation phase through getters. The registry, thing manager and
// draw pools are globals, so a test must pick its pool and scale itself before it draws.
class PaperdollTest : public creaturekit::CreaturesOver<thingkit::DrawWorld>
{
protected:
    void SetUp() override
    {
        CreaturesOver::SetUp();
        // Room for every frame of creature 2: five texture layers, four
        // directions, three addon rows and two mount rows.
        picture(2, ThingCategoryCreature, 1024, 1024);
    }
    // The id must be new to the registry, as a second registration of the same id is refused and
    // would fail the check here. getById() hands out the registered template itself, so a test
    // that changes this doll changes the registered one.
    PaperdollPtr doll(uint16_t id, uint16_t thingId = 2)
    {
        EXPECT_TRUE(g_paperdolls.registerPaperdoll(id, thingId));
        return g_paperdolls.getById(id);
    }
    // Thing 2 is also the default of doll(), so the reference and the paperdoll draw from the same
    // frames.
    static ThingType& type() { return *g_things.getThingType(2, ThingCategoryCreature); }
    static std::string describe(const std::vector<thingkit::Added>& added)
    {
        // One line for each rectangle, in drawing order. The colour is in hex, and the stream must
        // go back to decimal after it, or the opacity line's neighbours and the next rectangle's
        // numbers would be printed in hex too.
        std::ostringstream out;
        for (const auto& a : added)
            out << a.dest.x() << ',' << a.dest.y() << ' ' << a.dest.width() << 'x' << a.dest.height() << " src "
                << a.src.x() << ',' << a.src.y() << " rgba " << std::hex << a.color.rgba() << std::dec << " mode "
                << a.compositionMode << " opacity " << a.opacity << " scale " << a.scale << '\n';
        return out.str();
    }
    // What the type draws of the given y patterns: the base layer, then the
    // head, body, legs and feet masks (layers 4, 1, 2, 3) multiplied over it.
    std::string reference(const Point& dest, int x, std::vector<int> ys, int z, std::array<int, 4> colors = {},
                          float opacity = 1.0f)
    {
        DrawPool* pool = g_drawPool.getCurrentPool();
        // Drops whatever was recorded before, so that the returned text holds the reference draws
        // alone.
        takeAdded();
        for (int y : ys) {
            if (opacity < 1.0f)
                pool->setOpacity(opacity, true);
            // The opacity is applied before the first row only: with rows 0, 1, 2 and 0.5, it is
            // set for row 0 and the test above is false for the other two.
            opacity = 1.0f;
            type().draw(dest, 0, x, y, z, 0, Color::white);
            pool->setCompositionMode(1);
            // The order follows the colours array: entry 0 (head) goes to layer 4, entries 1 to 3
            // to layers 1 to 3. The colour number travels in the red channel as a fraction of 255,
            // so 10 becomes 10/255, with green, blue and alpha at zero.
            const int layers[4] = {4, 1, 2, 3};
            for (int i = 0; i < 4; ++i)
                type().draw(dest, layers[i], x, y, z, 0, Color(colors[i] / 255.0f, 0.0f, 0.0f, 0.0f));
            pool->setCompositionMode(0);
        }
        return describe(takeAdded());
    }
};

} // namespace

TEST_F(PaperdollTest, TheRegistryAnswersAndItsThreeMessages)
{
    auto first = g_paperdolls.registerPaperdoll(5, 128);
    ASSERT_TRUE(first);
    // The second registration gives null and leaves the first in place, which the lookup below
    // shows by returning the same pointer.
    EXPECT_FALSE(g_paperdolls.registerPaperdoll(5, 128));
    EXPECT_EQ(takeErrors(), std::vector<std::string>{"PaperdollManager::register(5, 128): has already been registered."});
    EXPECT_EQ(g_paperdolls.getById(5), first) << "the template itself";
    EXPECT_EQ(first->getThingType(), g_things.getRawThingType(128, ThingCategoryCreature));

    // Registering an unknown thing logs nothing; the failure shows when the paperdoll is asked
    // for, with a message different from that of id 7, which was never registered.
    g_paperdolls.registerPaperdoll(6, 131);
    EXPECT_FALSE(g_paperdolls.getById(6));
    EXPECT_FALSE(g_paperdolls.getById(7));
    EXPECT_EQ(takeErrors(), (std::vector<std::string>{"PaperdollManager::getById(6): invalid thing with id 131.",
                                                      "PaperdollManager::getById(7): not found."}));

    // Unlike thing 131, thing id 0 still gives a paperdoll. It has no type, so drawing it must add
    // nothing and its phase must be 0.
    auto none = doll(8, 0);
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->getThingType()) << "thing id 0 never resolves";
    select(DrawPoolType::MAP);
    none->draw(Point(0, 0), 0, false, true, true, Color::white);
    EXPECT_TRUE(takeAdded().empty());
    EXPECT_EQ(none->getCurrentAnimationPhase(), 0);

    g_paperdolls.remove(5);
    g_paperdolls.remove(99);
    EXPECT_FALSE(g_paperdolls.getById(5));
    g_paperdolls.clear();
    EXPECT_FALSE(g_paperdolls.getById(8));
    // The two errors are those of the two lookups just above. Registering thing 0, drawing it,
    // removing the unknown id 99 and clearing the registry add none.
    EXPECT_EQ(takeErrors().size(), 2u);
}

TEST_F(PaperdollTest, SpeedAndOpacityAreClampedBytesOfPercent)
{
    struct Case
    {
        float value, speed;
    };
    // Values are kept as whole percent from 0 to 255: 0.555 is 55.5 percent and loses its fraction
    // to give 0.55, 3.0 is 300 percent and stops at 255, and -1.0 stops at 0. Opacity follows the
    // same rule, so it may exceed 1.
    const Case cases[] = {{1.5f, 1.5f}, {0.555f, 0.55f}, {3.0f, 2.55f}, {2.55f, 2.55f}, {-1.0f, 0.0f}, {0.0f, 0.0f}};
    Paperdoll p(1, 2);
    EXPECT_EQ(p.getSpeed(), 1.0f);
    EXPECT_EQ(p.getOpacity(), 1.0f);
    for (const Case& c : cases) {
        p.setSpeed(c.value);
        p.setOpacity(c.value);
        EXPECT_FLOAT_EQ(p.getSpeed(), c.speed) << c.value;
        EXPECT_FLOAT_EQ(p.getOpacity(), c.speed) << c.value;
    }
}

TEST_F(PaperdollTest, DirectionsOutsideTheFourChangeNothing)
{
    Paperdoll p(1, 2);
    p.setOffset(1, 2);
    p.setMountOffset(3, 4);
    // Cast to a byte, -1 is 255, the highest index a caller can pass; 4 is the first one past the
    // tables.
    for (int dir : {-1, 4, 7, 255}) {
        p.setDirOffset(uint8_t(dir), 9, 9, false);
        p.setMountDirOffset(uint8_t(dir), 9, 9, false);
        p.setOnTopByDir(uint8_t(dir), false);
        p.setMountOnTopByDir(uint8_t(dir), false);
    }
    // Only the range is promised here: after a bad direction the current one is still a usable
    // table index.
    p.setDirection(uint8_t(5));
    EXPECT_LT(p.getDirection(), 4);
    // Reads every entry of both tables, so a bad index that wrapped onto a valid one (4 onto 0,
    // say) would show as offset (9, 9) or as not on top.
    for (uint8_t dir = 0; dir < 4; ++dir) {
        p.setDirection(dir);
        EXPECT_TRUE(p.isOnTop(false)) << int(dir);
        EXPECT_TRUE(p.isOnTop(true)) << int(dir);
        EXPECT_EQ(p.getOffset(false), Point(1, 2)) << int(dir);
        EXPECT_EQ(p.getOffset(true), Point(3, 4)) << int(dir);
    }
    // The last argument also sets the on-top entry for that direction, so direction 2 is now below
    // when unmounted. The mount table keeps its own entry, still on top.
    p.setDirOffset(2, -5, 6, false);
    p.setMountOnTopByDir(3, false);
    p.setDirection(2);
    EXPECT_EQ(p.getOffset(false), Point(-5, 6));
    EXPECT_FALSE(p.isOnTop(false));
    EXPECT_TRUE(p.isOnTop(true));
    p.setDirection(3);
    EXPECT_FALSE(p.isOnTop(true));
    // Writes all directions of both tables, not just the current one: mounted direction 3 and
    // unmounted direction 2 were both false and are true again.
    p.setOnTop(true);
    EXPECT_TRUE(p.isOnTop(true));
    p.setDirection(2);
    EXPECT_TRUE(p.isOnTop(false));
}

TEST_F(PaperdollTest, ResetKeepsPriorityColoursSpeedOpacityMountFlagsAndShader)
{
    auto p = std::make_shared<Paperdoll>(1, 2);
    p->setPriority(4);
    p->setHeadColor(1);
    p->setBodyColor(2);
    p->setLegsColor(3);
    p->setFeetColor(4);
    p->setSpeed(0.5f);
    p->setOpacity(0.25f);
    p->setUseMountPattern(true);
    p->setShowOnMount(false);
    p->setOnlyAddon(true);
    p->setCanDrawOnUI(false);
    p->setAddons(7);
    p->setSizeFactor(2.0f);
    p->setOnTop(false);
    p->setOffset(5, 5);
    p->setMountOffset(6, 6);
    listen(*p, {"onAttach"});
    // Cloned before the reset, so the copy must still hold the values set above.
    auto copy = p->clone();
    p->reset();
    EXPECT_EQ(p->getPriority(), 4);
    // Each colour takes its own decimal digit, 1 + 20 + 300 + 4000, so a lost or swapped colour
    // changes the sum.
    EXPECT_EQ(p->getHeadColor() + 10 * p->getBodyColor() + 100 * p->getLegsColor() + 1000 * p->getFeetColor(), 4321);
    EXPECT_FLOAT_EQ(p->getSpeed(), 0.5f);
    EXPECT_FLOAT_EQ(p->getOpacity(), 0.25f);
    EXPECT_TRUE(p->isUsingMountPattern());
    EXPECT_FALSE(p->isShowingOnMount());
    // From here on the settings return to their defaults, although the two mount flags just
    // checked survive the reset.
    EXPECT_FALSE(p->isOnlyAddon());
    EXPECT_TRUE(p->canDrawOnUI());
    EXPECT_EQ(p->getAddons(), 0u);
    EXPECT_EQ(p->getSizeFactor(), 1.0f);
    EXPECT_TRUE(p->isOnTop(false) && p->isOnTop(true));
    EXPECT_EQ(p->getOffset(false), Point(0, 0));
    EXPECT_EQ(p->getOffset(true), Point(0, 0));

    // The clone kept every field of before and shares the Lua fields.
    EXPECT_EQ(copy->getAddons(), 7u);
    EXPECT_TRUE(copy->isOnlyAddon());
    EXPECT_EQ(copy->getOffset(true), Point(6, 6));
    EXPECT_EQ(copy->getId(), 1);
    EXPECT_EQ(copy->getThingId(), 2);
    EXPECT_TRUE(copy->hasLuaField("onAttach"));

    Outfit outfit;
    outfit.setHead(11);
    outfit.setBody(12);
    outfit.setLegs(13);
    outfit.setFeet(14);
    // Takes all four colours from the outfit: 11 + 12 + 13 + 14 = 50. The single-colour setter
    // further down fills all four, 4 * 9 = 36.
    p->setColorByOutfit(outfit);
    EXPECT_EQ(p->getHeadColor() + p->getBodyColor() + p->getLegsColor() + p->getFeetColor(), 50);
    p->setColor(9);
    EXPECT_EQ(p->getHeadColor() + p->getBodyColor() + p->getLegsColor() + p->getFeetColor(), 36);
    p->setAddons(0b101);
    EXPECT_TRUE(p->hasAddon(0b100));
    // hasAddon() wants every bit of the mask: 0b101 has 0b100 but lacks 0b010, so 0b110 is
    // refused. setAddon() and removeAddon() change just the bits given, leading from 0b101 to
    // 0b111 and then 0b110.
    EXPECT_FALSE(p->hasAddon(0b110));
    p->setAddon(0b010);
    EXPECT_TRUE(p->hasAddon(0b111));
    p->removeAddon(0b001);
    EXPECT_EQ(p->getAddons(), 0b110u);
}

TEST_F(PaperdollTest, PatternsLayersAndColoursAsTheTypeDrawsThem)
{
    struct Case
    {
        const char* name;
        std::function<void(Paperdoll&)> setup;
        bool mounted, onTop;
        std::vector<int> ys; // the addon rows drawn; empty: nothing
        int z = 0;
        std::array<int, 4> colors{};
    };
    // Row 0 is the base and addon bit n is row n + 1, so addons 3 draws rows 1 and 2, and addons 2
    // draws row 2 alone. The mount pattern (z 1) needs both the setting and a mounted creature. A
    // draw gives nothing if the pass differs from the on-top entry of the table in use.
    const Case cases[] = {
        {"the base row", [](Paperdoll&) {}, false, true, {0}},
        {"the lower pass", [](Paperdoll&) {}, false, false, {}},
        {"addons 1 and 2", [](Paperdoll& p) { p.setAddons(3); }, false, true, {0, 1, 2}},
        {"addon 2 only", [](Paperdoll& p) { p.setAddons(2); }, false, true, {0, 2}},
        {"only addons, none set", [](Paperdoll& p) { p.setOnlyAddon(true); }, false, true, {}},
        {"only addons, addon 2", [](Paperdoll& p) { p.setOnlyAddon(true), p.setAddons(2); }, false, true, {2}},
        {"mounted, own pattern", [](Paperdoll& p) { p.setUseMountPattern(true); }, true, true, {0}, 1},
        {"mounted, common pattern", [](Paperdoll&) {}, true, true, {0}, 0},
        {"unmounted, mount pattern", [](Paperdoll& p) { p.setUseMountPattern(true); }, false, true, {0}, 0},
        {"hidden on a mount", [](Paperdoll& p) { p.setShowOnMount(false); }, true, true, {}},
        {"the mount table decides", [](Paperdoll& p) { p.setMountOnTopByDir(1, false); }, true, true, {}},
        {"colours", [](Paperdoll& p) { p.setHeadColor(10), p.setBodyColor(20), p.setLegsColor(30), p.setFeetColor(255); },
         false, true, {0}, 0, {10, 20, 30, 255}},
    };
    select(DrawPoolType::MAP);
    const Point dest(200, 100);
    for (const Case& c : cases) {
        auto p = std::make_shared<Paperdoll>(1, 2);
        // This paperdoll does not come from the registry, so its type is set by hand. The
        // direction, 1, is the x pattern given to reference().
        p->setThingType(&type());
        p->setDirection(1);
        c.setup(*p);
        // Must come before the paperdoll's draw, because reference() empties the recorder both
        // before and after its own draws.
        const std::string expected = c.ys.empty() ? "" : reference(dest, 1, c.ys, c.z, c.colors);
        p->draw(dest, 0, c.mounted, c.onTop, true, Color::white);
        EXPECT_EQ(describe(takeAdded()), expected) << c.name;
    }
    // If the type drew nothing, both sides of the comparisons above would be empty and agree for
    // the wrong reason.
    EXPECT_NE(reference(dest, 1, {0}, 0), "") << "the picture gives every frame";
}

TEST_F(PaperdollTest, OffsetsScaleSizeOpacityAndTheInterfacePool)
{
    auto p = doll(1);
    p->setDirection(2);
    p->setOffset(3, 4);
    DrawPool& map = select(DrawPoolType::MAP, 2.0f);
    // The offset is scaled by the pool; the type is drawn at the size factor.
    p->setSizeFactor(0.5f);
    map.setScale(0.5f);
    // With the pool at scale 2 the offset (3, 4) becomes (6, 8), and 100 - 6 and 100 - 8 give (94,
    // 92). The type itself is drawn at scale 0.5, the size factor alone, not at its product with
    // the pool's scale.
    const std::string atHalf = reference(Point(94, 92), 2, {0}, 0);
    map.setScale(2.0f);
    p->draw(Point(100, 100), 0, false, true, true, Color::white);
    EXPECT_EQ(describe(takeAdded()), atHalf);
    EXPECT_EQ(map.getScale(), 2.0f) << "restored";

    // Opacity for the first draw only.
    p->setSizeFactor(1.0f);
    p->setOffset(0, 0);
    p->setOpacity(0.5f);
    map.setScale(1.0f);
    const std::string faded = reference(Point(10, 10), 2, {0}, 0, {}, 0.5f);
    p->draw(Point(10, 10), 0, false, true, true, Color::white);
    EXPECT_EQ(describe(takeAdded()), faded);
    EXPECT_EQ(map.getCurrentState().opacity, 1.0f);

    // One not drawn on the interface: skipped in its pool only.
    p->setOpacity(1.0f);
    p->setCanDrawOnUI(false);
    select(DrawPoolType::FOREGROUND_UI);
    p->draw(Point(10, 10), 0, false, true, true, Color::white);
    EXPECT_TRUE(takeAdded().empty());
    p->setCanDrawOnUI(true);
    p->draw(Point(10, 10), 0, false, true, true, Color::white);
    EXPECT_FALSE(takeAdded().empty());
    p->setCanDrawOnUI(false);
    select(DrawPoolType::MAP);
    p->draw(Point(10, 10), 0, false, true, true, Color::white);
    EXPECT_FALSE(takeAdded().empty());
}

TEST_F(PaperdollTest, EachIsDrawnInExactlyOneOfTheTwoPasses)
{
    auto above = doll(1);
    auto below = doll(2);
    below->setOnTopByDir(3, false);
    select(DrawPoolType::MAP);
    std::vector<std::string> passes;
    for (uint8_t dir : {3, 0}) {
        above->setDirection(dir);
        below->setDirection(dir);
        // The lower pass comes first. Over the two passes of one direction, each id must turn up
        // exactly once.
        for (bool onTop : {false, true}) {
            std::string drawn;
            for (const auto& p : {above, below}) {
                p->draw(Point(0, 0), 0, false, onTop, true, Color::white);
                // Emptying the recorder after each draw ties the rectangles to the paperdoll just
                // drawn.
                if (!takeAdded().empty())
                    drawn += std::to_string(p->getId());
            }
            passes.push_back(drawn);
        }
    }
    // West: the one not on top before the outfit, the other after it;
    // north: both after.
    EXPECT_EQ(passes, (std::vector<std::string>{"2", "1", "", "12"}));
}

TEST_F(PaperdollTest, AnAlwaysAnimatedCreatureTypeRunsOnTheFrameClock)
{
    auto p = doll(3, 3);
    ASSERT_TRUE(p->getThingType());
    ASSERT_FALSE(p->getThingType()->getAnimator()) << "the formula, not an animator";
    struct Case
    {
        float speed;
        int64_t ms;
        int phase;
    };
    // Four phases: 250 ms each at speed 1, 125 ms at speed 2.
    const Case cases[] = {{1.0f, 0, 0},   {1.0f, 249, 0}, {1.0f, 250, 1}, {1.0f, 600, 2},
                          {1.0f, 1999, 3}, {2.0f, 600, 0}, {2.0f, 380, 3}, {0.0f, 600, 0}};
    for (const Case& c : cases) {
        p->setSpeed(c.speed);
        at(c.ms);
        EXPECT_EQ(p->getCurrentAnimationPhase(), c.phase) << c.speed << " at " << c.ms;
    }
    // The clock still stands at 600 ms, where an always animated type with four phases would show
    // phase 2 at the default speed.
    EXPECT_EQ(doll(4, 1)->getCurrentAnimationPhase(), 0) << "not animated always";
}
