// Drawing creatures into the recording painter's pools: which figures are
// drawn, the passes, addons and colour layers, bounce, the information over
// them, the own character's light and its picture in a widget.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "assets/spritemanager.h"
#include "creaturekit.h"
#include "graphics/fontmanager.h"
#include "graphics/graphics.h"
#include "graphics/lightview.h"
#include "graphics/painter.h"
#include "world/gamefeatures.h"
#include "world/map/mapviewbase.h"
#include "support/heapinuse.h"
#include "support/paths.h"

using thingkit::Added;

namespace {

// Effects 1 to 13, the last (the invisibility look) of four phases of one
// sprite each, over creaturekit's records.
std::string drawRecords()
{
    // The tail holds the single effect and the single category 3 entry that end creaturekit's
    // records. The last match is replaced, so earlier entries of the same text stay as they are.
    // If the records stop ending this way, rfind gives npos and replace throws std::out_of_range,
    // so a change there shows up at once and not as wrong ids.
    std::string out = creaturekit::records();
    const std::string tail = R"(,{"category": 2},{"category": 3}])";
    std::string effects;
    // Twelve empty effects serve only to push the animated one to id 13, since an entry's id comes
    // from its place among the entries of its category.
    for (int id = 1; id <= 12; ++id)
        effects += R"(,{"category": 2})";
    effects += R"(,{"category": 2, "groups": [{"phases": 4, "sprites": [1, 1, 1, 1]}]},{"category": 3}])";
    out.replace(out.rfind(tail), tail.size(), effects);
    return out;
}

// Fixture for drawing figures: a world whose records carry effect 13, one sprite, and pictures for
// creatures 1 and 2. Its helpers make a creature and read back what was drawn into one pool.
class CreatureDraw : public creaturekit::CreaturesOver<thingkit::DrawWorld>
{
protected:
    std::string thingRecords() const override { return drawRecords(); }
    // These must agree with drawRecords: the third number is the last effect id, 13, and the
    // fourth the one category 3 entry. Adding an effect there means raising the number here.
    std::array<int, 4> thingLastIds() const override { return {3000, 130, 13, 1}; }
    void SetUp() override
    {
        // The base comes first because it provides the directory and the things that the sprite
        // file and the pictures below are put into.
        CreaturesOver::SetUp();
        // One sprite is enough: it is the sprite 1 that all four phases of effect 13 name.
        dvtest::makeAssets({"spr", (dir / "sprites.spr").string(), "-"},
                           R"({"count": 1, "sprites": {"1": {"runs": [{"pixels": 1024}]}}})");
        ASSERT_TRUE(g_sprites.loadSpr("/sprites"));
        picture(1, ThingCategoryCreature, 128, 32);
        picture(2, ThingCategoryCreature, 256, 256);
    }
    void TearDown() override
    {
        // The reverse of SetUp: the world goes first and the sprites it draws from last.
        CreaturesOver::TearDown();
        g_sprites.terminate();
    }
    // The rectangles of one pool, without the others'.
    static std::vector<Added> inPool(DrawPoolType type)
    {
        // takeAdded empties the whole recording, so what other pools received is dropped here as
        // well. A second call without a draw in between returns nothing; a test that wants two
        // views of one draw must keep the first result.
        std::vector<Added> out;
        for (const Added& a : takeAdded())
            if (a.pool == int(type))
                out.push_back(a);
        return out;
    }
    // Where frame (layer, x, y, z) of a type's first phase sits in its texture.
    static Rect frame(uint16_t type, int layer, int x, int y, int z)
    {
        // The raw pointer stays valid because g_things keeps the type after the temporary shared
        // pointer is gone. The texture of phase 0 must already be built, so call this only after
        // the type has been drawn or loaded.
        ThingType* t = g_things.getThingType(type, ThingCategoryCreature).get();
        return t->getTexture(0)->pos[size_t(t->getTextureIndex(layer, x, y, z))].rects;
    }
    // Makes a creature that is not yet on the map. Each one gets id 9, so a test that has several
    // on the map at once must give them ids of their own.
    template<typename T = Monster>
    std::shared_ptr<T> make(uint16_t type = 1, uint8_t health = 100)
    {
        auto creature = std::make_shared<T>();
        creature->setId(9);
        creature->setOutfit(look(type, 0, ThingCategoryCreature), false);
        creature->setHealthPercent(health);
        return creature;
    }
};

// Runs one draw per row and asks only whether the map pool received anything. Death hides a figure
// from version 1273 on, except for the hidden type; an invisible look hides a monster but not a
// player; and drawThings false hides it whatever its state.
TEST_F(CreatureDraw, WhoIsDrawn)
{
    struct Case
    {
        const char* name;
        uint16_t version;
        uint8_t health;
        uint8_t type;
        bool invisible, player, drawThings;
        bool drawn;
    };
    // Neighbouring rows differ in as little as possible, so a failing name points at one
    // condition: the two dead monsters differ only in version, 1272 against 1273, and the row
    // after them only in type.
    const Case cases[] = {
        {"alive", 1273, 100, Creature::TypeMonster, false, false, true, true},
        {"dead before 1273", 1272, 0, Creature::TypeMonster, false, false, true, true},
        {"dead from 1273", 1273, 0, Creature::TypeMonster, false, false, true, false},
        {"dead of type 5", 1273, 0, Creature::TypeHidden, false, false, true, true},
        {"invisible monster", 1273, 100, Creature::TypeMonster, true, false, true, false},
        {"invisible player", 1273, 100, Creature::TypePlayer, true, true, true, true},
        {"no things", 1273, 100, Creature::TypeMonster, false, false, false, false},
    };
    select(DrawPoolType::MAP);
    for (const Case& c : cases) {
        standInGameInfo().setClientVersion(c.version);
        CreaturePtr creature = c.player ? CreaturePtr(make<Player>(1, c.health)) : CreaturePtr(make(1, c.health));
        creature->setType(c.type);
        // The invisible look is type 0 with effect 13 as its auxiliary, the same one the next test
        // animates.
        if (c.invisible)
            creature->setOutfit(look(0, 13, ThingCategoryEffect), false);
        // Drops anything recorded while the creature was being set up, so that only the draw below
        // decides the row.
        takeAdded();
        creature->draw(Point(100, 100), c.drawThings);
        EXPECT_EQ(!inPool(DrawPoolType::MAP).empty(), c.drawn) << c.name;
    }
    // Figures that are left out must be left out quietly: the rows together may log no error.
    EXPECT_EQ(takeErrors(), std::vector<std::string>{});
}

TEST_F(CreatureDraw, AnInvisiblePlayerShowsTheEffectFromItsSecondFrame)
{
    // Four frames, the first and last left out: frames 1 and 2 in turn.
    auto player = make<Player>();
    player->setOutfit(look(0, 13, ThingCategoryEffect), false);
    ThingType* effect = g_things.getThingType(13, ThingCategoryEffect).get();
    const int ticks = g_gameConfig.getInvisibleTicksPerFrame();
    // The times below are built from ticks; at 0 they would fall together and one would be
    // negative.
    ASSERT_GT(ticks, 0);
    select(DrawPoolType::MAP);
    struct Case
    {
        int64_t ms;
        int phase;
    };
    // The phase is 1 + (ms / ticks) % 2. At ticks - 1 the quotient is 0 and phase 1 still shows,
    // at ticks it is 1 and phase 2 shows, at 2 * ticks it is 2 and phase 1 returns. The times sit
    // on both sides of each change.
    for (const Case c : {Case{0, 1}, Case{ticks - 1, 1}, Case{ticks, 2}, Case{2 * ticks - 1, 2}, Case{2 * ticks, 1}}) {
        at(c.ms);
        // The phase's texture is loaded before the draw, so that the rectangle is there to record
        // and its source id can be compared.
        effect->loadTexture(c.phase);
        player->draw(Point(100, 100));
        const std::vector<Added> drawn = inPool(DrawPoolType::MAP);
        ASSERT_EQ(drawn.size(), 1u) << c.ms;
        EXPECT_EQ(drawn[0].dest.topLeft(), Point(92, 92)) << "an effect look sits 8 px in";
        EXPECT_EQ(drawn[0].textureId, effect->getTexture(c.phase)->source->getId()) << c.ms;
    }
}

// An unmarked creature gives one rectangle without a shader. A mark or a highlight adds a second
// at the same place, in the marking colour and through the alpha mask program, while the first
// stays as it was.
TEST_F(CreatureDraw, AMarkedCreatureIsDrawnAgainAsASilhouette)
{
    auto creature = make();
    select(DrawPoolType::MAP);
    creature->draw(Point(100, 100));
    std::vector<Added> drawn = inPool(DrawPoolType::MAP);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].shader, nullptr);

    // The mark goes first, the highlight second, so that each is the only one in force in its
    // round.
    for (const bool marked : {true, false}) {
        if (marked)
            creature->setMarked("#ff0000");
        else
            creature->setHighlight("#00ff00");
        creature->draw(Point(100, 100));
        drawn = inPool(DrawPoolType::MAP);
        ASSERT_EQ(drawn.size(), 2u) << marked;
        EXPECT_EQ(drawn[0].color, Color::white);
        EXPECT_EQ(drawn[0].shader, nullptr);
        EXPECT_EQ(drawn[1].dest, drawn[0].dest);
        EXPECT_EQ(drawn[1].color, marked ? creature->getMarkedColor() : creature->getHighlightColor());
        EXPECT_NE(drawn[1].color, Color::white);
        // Without a painter there is no program to compare with, and the recorded shader is then
        // expected to be null.
        EXPECT_EQ(drawn[1].shader, g_painter ? g_painter->getAlphaMaskProgram().get() : nullptr);
        // White takes the mark off again. Left red, it would compete with the highlight of the
        // next round, which expects the highlight's colour on the second rectangle.
        creature->setMarked("#ffffff");
    }
}

// Addons are bits: pattern 0, the bare figure, is drawn in each case, bit 1 adds pattern 1 and bit
// 2 adds pattern 2, so 3 gives 0, 1, 2. The colour flag decides only whether masks follow, not
// which patterns are drawn.
TEST_F(CreatureDraw, AddonsChooseTheirPatternsAndTheColourFlagItsMasks)
{
    struct Case
    {
        uint8_t addons;
        bool colours;
        std::vector<int> patterns;
    };
    const Case cases[] = {
        {0, true, {0}}, {1, true, {0, 1}}, {2, true, {0, 2}}, {3, true, {0, 1, 2}}, {3, false, {0, 1, 2}},
    };
    select(DrawPoolType::MAP);
    for (const Case& c : cases) {
        auto creature = make(2);
        // A fixed direction fixes the x pattern, which leaves the addon as the only part of the
        // frame that varies.
        creature->setDirection(Plx::East);
        Outfit outfit = look(2, 0, ThingCategoryCreature);
        outfit.setAddons(c.addons);
        outfit.setHead(94);
        outfit.setBody(88);
        outfit.setLegs(57);
        outfit.setFeet(116);
        creature->setOutfit(outfit, false);
        creature->setDrawOutfitColor(c.colours);
        takeAdded();
        creature->draw(Point(100, 100));
        std::vector<Rect> bases;
        int masks = 0;
        for (const Added& a : inPool(DrawPoolType::MAP)) {
            // Composition mode 0 marks a base frame, drawn in plain white. Its source rectangle is
            // kept, since that tells which pattern was used.
            if (a.compositionMode == 0) {
                EXPECT_EQ(a.color, Color::white);
                bases.push_back(a.src);
                continue;
            }
            // The masks multiply the outfit's colours over the base.
            ++masks;
            EXPECT_EQ(a.compositionMode, 1);
            const Color colours[] = {outfit.getHeadColor(), outfit.getBodyColor(), outfit.getLegsColor(),
                                     outfit.getFeetColor()};
            // Only membership is checked: which of the four colours a mask carries, and in what
            // order the masks come, is left open.
            EXPECT_NE(std::find(std::begin(colours), std::end(colours), a.color), std::end(colours));
        }
        std::vector<Rect> expected;
        for (int y : c.patterns)
            expected.push_back(frame(2, 0, Plx::East, y, 0));
        // The vectors are compared in order, so the bare figure must come before its addons and
        // the first addon before the second.
        EXPECT_EQ(bases, expected) << int(c.addons);
        // Even with no addons the bare figure has masks, so the flag alone decides this.
        EXPECT_EQ(masks > 0, c.colours) << int(c.addons);
    }
}

TEST_F(CreatureDraw, ABounceLiftsTheFigureInATriangleWave)
{
    // (4, 10, 100): one pixel a millisecond, from 4 up to 14 and back in 20.
    auto creature = make();
    select(DrawPoolType::MAP);
    at(1000);
    creature->setBounce(4, 10, 100);
    std::vector<int> lifts;
    // Nine samples over 40 ms cover two whole waves: at 5 ms the lift is 4 + 5 = 9, at 10 ms it
    // peaks at 14, at 15 ms it is back at 9 and at 20 ms at 4.
    for (int t = 0; t <= 40; t += 5) {
        at(1000 + t);
        creature->draw(Point(100, 100));
        const std::vector<Added> drawn = inPool(DrawPoolType::MAP);
        ASSERT_EQ(drawn.size(), 1u);
        // The lift moves the figure by the same amount left and up, so one coordinate is enough
        // for the list.
        EXPECT_EQ(100 - drawn[0].dest.x(), 100 - drawn[0].dest.y());
        lifts.push_back(100 - drawn[0].dest.x());
    }
    EXPECT_EQ(lifts, (std::vector<int>{4, 9, 14, 9, 4, 9, 14, 9, 4}));

    // A height below half a pixel at this scale has no wave: the figure
    // stays at the minimum.
    select(DrawPoolType::MAP, 0.4f);
    // A draw without any bounce gives the resting place at this scale. It is needed as the
    // reference because the scaled position is no longer 100.
    creature->setBounce(0, 0, 0);
    creature->draw(Point(100, 100));
    std::vector<Added> drawn = inPool(DrawPoolType::MAP);
    ASSERT_EQ(drawn.size(), 1u);
    const int still = drawn[0].dest.x();
    // At scale 0.4 the height of 1 px is 0.4 px, which rounds to 0, while the minimum of 10 px is
    // 4 px. Four milliseconds in a row must therefore show the same lift.
    creature->setBounce(10, 1, 100);
    std::vector<int> low;
    for (int t = 0; t < 4; ++t) {
        at(2000 + t);
        creature->draw(Point(100, 100));
        drawn = inPool(DrawPoolType::MAP);
        ASSERT_EQ(drawn.size(), 1u);
        low.push_back(still - drawn[0].dest.x());
    }
    // 4 px of the pool lift 3 px of the scaled picture.
    EXPECT_EQ(low, (std::vector<int>{3, 3, 3, 3}));
}

TEST_F(CreatureDraw, AnimationPhasesOfAnAlwaysAnimatedTypeAndOfTheLegs)
{
    // Creature 3: four phases always animated, 250 ms each.
    auto creature = make(3);
    struct Case
    {
        int64_t ms;
        uint16_t phase;
    };
    // The phase is (ms / 250) % 4: 249 is still in phase 0, 250 starts phase 1, 999 is the end of
    // phase 3, and 1000 gives 4 % 4 = 0.
    for (const Case c : {Case{0, 0}, Case{249, 0}, Case{250, 1}, Case{999, 3}, Case{1000, 0}}) {
        at(c.ms);
        EXPECT_EQ(creature->getCurrentAnimationPhase(), c.phase) << c.ms;
    }
    creature->setAnimate(false);
    // At 250 ms the animated creature would show phase 1, so a 0 here can only come from the
    // animation being off.
    at(250);
    EXPECT_EQ(creature->getCurrentAnimationPhase(), 0) << "not animated";
    // A plain type shows the legs' phase, none while that is disabled.
    auto walker = make(1);
    walker->setStaticWalking(100);
    // The legs advance through dispatcher events, so the clock is moved and the dispatcher polled
    // twice, 200 ms apart. The check compares with the legs' own phase and does not fix a number.
    at(10'000);
    g_dispatcher.poll();
    at(10'200);
    g_dispatcher.poll();
    EXPECT_EQ(walker->getCurrentAnimationPhase(), walker->getWalkAnimationPhase());
    walker->setDisableWalkAnimation(true);
    EXPECT_EQ(walker->getCurrentAnimationPhase(), 0);
    walker->setStaticWalking(0);
}

// Only the own character adds light here. In the dark, which is underground (floor 8) at any hour
// or the surface with ambient light below 64, its intensity is at least 2: 0 becomes 2, while 3
// and 5 stay. On the lit surface there is no such minimum, so intensity 0 adds nothing, and colour
// 216 is lowered to 215.
TEST_F(CreatureDraw, TheOwnCharactersLightBelowAndAboveTheSeaFloor)
{
    struct Case
    {
        const char* name;
        bool local;
        uint8_t z;
        uint8_t ambient; // the world light's intensity
        Light light;
        std::vector<Light> added;
    };
    // The rows at 64 and 63 hold the two sides of the day limit. The colour is lowered by day
    // only: 216 gives 215 at ambient 250 and 64, but stays 216 at 40, and 100 is never changed.
    const Case cases[] = {
        {"surface by day, dark", true, 7, 250, {0, 0}, {}},
        {"surface by day, colour 216", true, 7, 250, {3, 216}, {{3, 215}}},
        {"surface by day, colour 100", true, 7, 250, {3, 100}, {{3, 100}}},
        {"surface at 64, colour 216", true, 7, 64, {3, 216}, {{3, 215}}},
        {"surface at night, dark", true, 7, 63, {0, 100}, {{2, 100}}},
        {"surface at night, colour 216 kept", true, 7, 40, {3, 216}, {{3, 216}}},
        {"underground by day, dark", true, 8, 250, {0, 100}, {{2, 100}}},
        {"underground, lit", true, 8, 250, {5, 100}, {{5, 100}}},
        {"a monster underground at night", false, 8, 0, {0, 100}, {}},
    };
    select(DrawPoolType::MAP);
    for (const Case& c : cases) {
        g_map.setLight(Light{c.ambient, 215});
        CreaturePtr creature = c.local ? CreaturePtr(make<LocalPlayer>()) : CreaturePtr(make());
        creature->setPosition(Position(100, 100, c.z));
        creature->setLight(c.light);
        LightView view(Size(-1, -1), nullptr);
        view.setGlobalLight(Light{0, 215});
        creature->drawLight(Point(64, 64), &view);
        std::vector<Light> added;
        // The source sits in the middle of the 32 px square drawn at (64, 64), hence 64 + 16 = 80
        // on both axes.
        for (const auto& source : view.getSources()) {
            added.push_back(Light{source.intensity, source.color});
            EXPECT_EQ(source.pos, Point(80, 80)) << c.name;
        }
        EXPECT_EQ(added, c.added) << c.name;
        g_map.removeThing(creature);
    }
    // The map is shared by the tests, so the world light goes back to its default.
    g_map.setLight(Light{});
}

TEST_F(CreatureDraw, TheWidgetPictureSitsInItsFrameBuffer)
{
    // Creature 1 is 32 px: at S from the corner, or centred in the 2S square.
    auto creature = make();
    EXPECT_EQ(creature->getExactSize(), 32);
    select(DrawPoolType::FOREGROUND_UI);
    // With S = 32 the square is 64 px wide. Not centred, the picture starts at 32; centred, at (64
    // - 32) / 2 = 16. The widget's own 48 px rectangle does not show in these numbers, because the
    // recorded place is inside the frame buffer.
    for (const bool center : {false, true}) {
        creature->drawOutfit(Rect(10, 10, 48, 48), 0, center);
        const std::vector<Added> drawn = inPool(DrawPoolType::FOREGROUND_UI);
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_EQ(drawn[0].dest, center ? Rect(16, 16, 32, 32) : Rect(32, 32, 32, 32)) << center;
    }
    // A creature that may not be drawn leaves the widget empty too, and not only the map.
    creature->setDrawable(false);
    creature->drawOutfit(Rect(10, 10, 48, 48));
    EXPECT_TRUE(inPool(DrawPoolType::FOREGROUND_UI).empty());
}

TEST_F(CreatureDraw, AWorkerDrawsTheWidgetPictureWhileTheMapDrawsTheFigure)
{
    // Both threads ask for the exact size first: the worker for the
    // picture, the logic thread for the information's crop.
    g_gameConfig.setAdjustCreatureInformationBasedCropSize(true);
    MapViewPlacement view;
    view.rect = Rect(0, 0, 800, 600);
    view.camera = Position(100, 100, 7);
    view.awareRange = {8, 6, 9, 7};
    constexpr int Rounds = 50;
    auto creature = make(2, 50);
    Outfit outfit = look(2, 0, ThingCategoryCreature);
    outfit.setAddons(3);
    creature->setPosition(Position(100, 100, 7));
    // Its texture is built here: a worker's request would only queue it.
    select(DrawPoolType::MAP);
    // The recording of this draw is thrown away below; it is made only for the texture.
    creature->draw(Point(200, 200));
    for (int round = 0; round < 3; ++round) {
        // A new look empties the cache between the rounds.
        outfit.setHead(uint8_t(round));
        creature->setOutfit(outfit, false);
        // Emptied before the worker starts, so that each round counts only its own rectangles.
        takeAdded();
        std::thread worker([&] {
            // The worker chooses its own pool and gives it back before it ends, while the logic
            // thread goes on selecting the map pool. The counts at the end hold only if neither
            // choice reaches the other thread.
            DrawPoolManager::setCurrentType(DrawPoolType::FOREGROUND_UI);
            for (int i = 0; i < Rounds; ++i)
                creature->drawOutfit(Rect(0, 0, 64, 64));
            DrawPoolManager::resetCurrentType();
        });
        // The information first: the recording's lock orders what follows.
        for (int i = 0; i < Rounds; ++i) {
            creature->drawInformation(view, Point(200, 200), 4);
            // The map pool is selected again each time, after the information and before the
            // figure.
            select(DrawPoolType::MAP);
            creature->draw(Point(200, 200));
        }
        // Both counts need the finished recording, so the worker is joined before it is taken.
        worker.join();
        int widget = 0, map = 0;
        for (const Added& a : takeAdded()) {
            widget += a.pool == int(DrawPoolType::FOREGROUND_UI);
            map += a.pool == int(DrawPoolType::MAP);
        }
        // The same passes into each pool.
        EXPECT_EQ(widget, map) << round;
        EXPECT_GT(map, 0);
    }
    // The size that both threads worked out at once must be the same as when one does it alone.
    EXPECT_EQ(creature->getExactSize(), 32);
    g_gameConfig.setAdjustCreatureInformationBasedCropSize(false);
}

// The information rows: a view of 800 x 600 at scale 1 around (100, 100, 7);
// a creature there drawn at (200, 200) has its anchor at (216, 198).
class CreatureInformation : public CreatureDraw
{
protected:
    void SetUp() override
    {
        CreatureDraw::SetUp();
        view.rect = Rect(0, 0, 800, 600);
        view.camera = Position(100, 100, 7);
        view.awareRange = {8, 6, 9, 7};
        select(DrawPoolType::MAP);
    }
    // The host and the configuration outlive the test, so they are put back first; this also lets
    // go of the player before the world is taken down.
    void TearDown() override
    {
        standInWorldHost().creatureInformationScale = 1.0f;
        standInWorldHost().localPlayer = nullptr;
        g_gameConfig.setDrawingInformationByWidget(false);
        CreatureDraw::TearDown();
    }
    // The filled rectangles of the information pool, with their colours.
    std::vector<std::pair<Rect, Color>> filled()
    {
        // Both this and pictures() empty the recording, so only one of them can be asked after a
        // draw. A test that wants bars and pictures together reads the pool itself.
        std::vector<std::pair<Rect, Color>> out;
        for (const Added& a : inPool(DrawPoolType::CREATURE_OVERLAY))
            if (a.event == "ADD_FILLED")
                out.emplace_back(a.dest, a.color);
        return out;
    }
    std::vector<Rect> pictures()
    {
        std::vector<Rect> out;
        for (const Added& a : inPool(DrawPoolType::CREATURE_OVERLAY))
            if (a.event == "ADD_RECT")
                out.push_back(a.dest);
        return out;
    }
    // Both corners belong to the rectangle: from 200 to 230 is 31 px wide and from 198 to 201 is 4
    // px high.
    static std::pair<Rect, Color> box(int x1, int y1, int x2, int y2, const Color& color)
    {
        return {Rect(Point(x1, y1), Point(x2, y2)), color};
    }
    MapViewPlacement view;
    const Point dest{200, 200};
    // Bits for the flags of drawInformation, joined with |; a row is drawn only if its bit is set.
    static constexpr uint32_t Bars = 4, Names = 8, Mana = 16, Harmony = 32;
};

TEST_F(CreatureInformation, TheHealthBarItsColourAndWhenItIsLeftOut)
{
    const Color black = Color::black;
    struct Case
    {
        const char* name;
        bool npc;
        uint8_t health;
        bool covered, feature33;
        uint16_t version;
        uint32_t flags;
        Position at;
        uint8_t type;
        std::vector<std::pair<Rect, Color>> expected;
    };
    const Position here(100, 100, 7);
    // A bar is a black box with a fill one pixel inside it, so a full one spans 201 to 229, 29 px.
    // Parts are rounded down: half is 14.5, drawn as 14 px up to 214, and a fifth is 5.8, drawn as
    // 5 px up to 205.
    const auto bar = [&](int filledTo, const Color& fill) {
        return std::vector<std::pair<Rect, Color>>{box(200, 198, 230, 201, black), box(201, 199, filledTo, 200, fill)};
    };
    // The last rows check each reason for drawing nothing by itself: a version, the flags, the
    // type, the floor, and a place one square outside the view to the right or at the top.
    const Case cases[] = {
        {"half", false, 50, false, false, 1098, Bars, here, 1, bar(214, Color(161, 161, 0))},
        {"a fifth", false, 20, false, false, 1098, Bars, here, 1, bar(205, Color(191, 10, 10))},
        {"covered", false, 100, true, false, 1098, Bars, here, 1, bar(229, Color(96, 96, 96))},
        {"npc with 33", true, 100, false, true, 1099, Bars, here, 2, bar(229, Color(102, 204, 255))},
        {"npc without 33", true, 100, false, false, 1099, Bars, here, 2, bar(229, Color(0, 188, 0))},
        {"npc from 1100", true, 100, false, true, 1100, Bars, here, 2, {}},
        {"names only", false, 50, false, false, 1098, Names, here, 1, {}},
        {"no flags", false, 50, false, false, 1098, 0, here, 1, {}},
        {"type 5", false, 50, false, false, 1098, Bars, here, 5, {}},
        {"another floor", false, 50, false, false, 1098, Bars, Position(100, 100, 6), 1, {}},
        {"past the right edge", false, 50, false, false, 1098, Bars, Position(108, 100, 7), 1, {}},
        {"past the top edge", false, 50, false, false, 1098, Bars, Position(100, 94, 7), 1, {}},
    };
    for (const Case& c : cases) {
        standInGameInfo().setClientVersion(c.version);
        standInGameInfo().setFeature(worldfeature::NpcNameColour, c.feature33);
        CreaturePtr creature = c.npc ? CreaturePtr(make<Npc>(1, c.health)) : CreaturePtr(make(1, c.health));
        creature->setType(c.type);
        creature->setPosition(c.at);
        creature->setCovered(c.covered);
        creature->drawInformation(view, dest, c.flags);
        EXPECT_EQ(filled(), c.expected) << c.name;
        // drawInformation moves to the overlay pool for its own work and must return to the
        // caller's pool, also when it draws nothing; otherwise the rest of the map would land in
        // the wrong one.
        EXPECT_EQ(DrawPoolManager::getCurrentType(), DrawPoolType::MAP) << c.name;
        g_map.removeThing(creature);
    }
    // Inside the last column and row the view shows.
    auto creature = make(1, 50);
    creature->setPosition(Position(107, 95, 7));
    creature->drawInformation(view, dest, Bars);
    EXPECT_EQ(filled().size(), 2u);
}

TEST_F(CreatureInformation, WidgetsScaleAndIcons)
{
    auto creature = make(1, 50);
    creature->setPosition(Position(100, 100, 7));
    // With the information drawn by widgets and none attached, nothing.
    g_gameConfig.setDrawingInformationByWidget(true);
    creature->drawInformation(view, dest, Bars | Names);
    EXPECT_TRUE(takeAdded().empty());
    g_gameConfig.setDrawingInformationByWidget(false);

    // At 1.5 the anchor shrinks by it and is not bound to the view.
    standInWorldHost().creatureInformationScale = 1.5f;
    // The anchor (216, 198) divided by 1.5 is (144, 132). The bar starts 16 px left of it, at 128,
    // and keeps its 31 x 4 size.
    creature->drawInformation(view, dest, Bars);
    const auto rows = filled();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].first, Rect(128, 132, 31, 4));
    standInWorldHost().creatureInformationScale = 1.0f;

    // Icons of the icons record from 1281 on, 14 px apart, below the bar.
    creature->setIconsTexture("/typing", Rect(0, 0, 4, 4), 0);
    creature->setIconsTexture("/missing", Rect(0, 0, 4, 4), 0);
    creature->setIconsTexture("/typing", Rect(0, 0, 4, 4), 0);
    // Drops whatever the missing picture may have logged, which is expected here.
    takeErrors();
    for (const uint16_t version : {1280, 1281}) {
        standInGameInfo().setClientVersion(version);
        creature->drawInformation(view, dest, Bars);
        const std::vector<Rect> expected = version < 1281 ? std::vector<Rect>{}
                                                          : std::vector<Rect>{Rect(227, 203, 4, 4), Rect(227, 217, 4, 4)};
        EXPECT_EQ(pictures(), expected) << version;
    }
}

TEST_F(CreatureInformation, TheOwnCharactersManaAndHarmonyRows)
{
    const Color black = Color::black;
    const Color shield(128, 0, 128), mana(0, 0, 255), on(255, 152, 84), off(64, 64, 64), serene(212, 55, 255);
    standInGameInfo().setFeature(worldfeature::HarmonyRow, true);
    auto player = make<LocalPlayer>(1, 100);
    player->setPosition(Position(100, 100, 7));
    // The rows are for the character the host knows as its own, so being a LocalPlayer is not left
    // to do the work alone.
    standInWorldHost().localPlayer = player;
    player->setManaShield(50, 100);
    player->setMana(25, 100);
    player->setHarmony(2);
    player->setSerene(true);
    player->setSkull(1);
    player->setSkullTexture("/typing");
    const auto health = std::vector<std::pair<Rect, Color>>{box(200, 198, 230, 201, black),
                                                            box(201, 199, 229, 200, Color(0, 188, 0))};

    struct Case
    {
        const char* name;
        uint8_t vocation;
        uint32_t flags;
        std::vector<std::pair<Rect, Color>> rows;
        int pictureRow;
    };
    // Each longer expectation starts with the health bar, since the further rows are added below
    // it and never replace it.
    auto with = [&](std::vector<std::pair<Rect, Color>> more) {
        std::vector<std::pair<Rect, Color>> all = health;
        all.insert(all.end(), more.begin(), more.end());
        return all;
    };
    // Rows are 3 px apart though 4 px high, so neighbours share a border line: 198 to 201, then
    // 201 to 204. Mana of 25 in 100 is 7.25, drawn as 7 px up to 207. Harmony has five cells of 5
    // px with 1 px between them, two of them lit for a harmony of 2, and the serene box is centred
    // beneath on x 215.
    const Case cases[] = {
        {"health only", 3, Bars, health, 198},
        {"mana shield and mana", 3, Bars | Mana,
         with({box(200, 201, 230, 204, black), box(201, 202, 214, 203, shield), box(200, 204, 230, 207, black),
               box(201, 205, 207, 206, mana)}),
         204},
        {"no shield vocation", 1, Bars | Mana, with({box(200, 201, 230, 204, black), box(201, 202, 207, 203, mana)}),
         201},
        {"harmony", 5, Bars | Mana | Harmony,
         with({box(200, 201, 230, 204, black), box(201, 202, 207, 203, mana), box(200, 204, 230, 207, black),
               box(201, 205, 205, 206, on), box(207, 205, 211, 206, on), box(213, 205, 217, 206, off),
               box(219, 205, 223, 206, off), box(225, 205, 229, 206, off), box(209, 207, 221, 210, black),
               box(210, 208, 220, 209, serene)}),
         207},
        {"harmony of another vocation", 3, Bars | Harmony, health, 198},
    };
    for (const Case& c : cases) {
        player->setVocation(c.vocation);
        player->drawInformation(view, dest, c.flags);
        // Read once and sorted by event here, because the bars and the skull come from the same
        // draw.
        const std::vector<Added> drawn = inPool(DrawPoolType::CREATURE_OVERLAY);
        std::vector<std::pair<Rect, Color>> rows;
        std::vector<Rect> pictures;
        for (const Added& a : drawn) {
            if (a.event == "ADD_FILLED")
                rows.emplace_back(a.dest, a.color);
            else
                pictures.push_back(a.dest);
            // Pictures have a higher draw order than bars, so the skull stays on top of them.
            EXPECT_EQ(a.drawOrder, a.event == "ADD_FILLED" ? 0 : 1) << c.name;
        }
        EXPECT_EQ(rows, c.rows) << c.name;
        // The skull hangs 5 px below the top of the last bar, or the harmony row's bottom.
        EXPECT_EQ(pictures, std::vector<Rect>{Rect(227, c.pictureRow + 5, 4, 4)}) << c.name;
    }
    g_map.removeThing(player);
}

TEST_F(CreatureInformation, NameAndBarKeepApartAndInsideTheView)
{
    // The font is generated into the test's directory, because without a font the name would have
    // no measurable size.
    const auto made = dvtest::run("/usr/bin/python3 " + dvtest::quote(dvtest::sourceDir() + "/tools/make-bitmap-font.py") +
                                  " synthetic " + dvtest::quote(dir.string()) + " namefont");
    ASSERT_TRUE(made.ok()) << made.err;
    ASSERT_TRUE(g_fonts.importFont("/namefont.qvfont"));
    struct Case
    {
        const char* name;
        bool local;
        Point dest;
        int barTop; // -1: two rows under the name
    };
    // At the bottom the anchor would be 598, but a 4 px bar must fit above 600, so it starts at
    // 596. At the top the own character's bar sits 12 px lower than another creature's, 24 against
    // 12.
    const Case cases[] = {
        {"in the middle", false, {200, 200}, -1},
        // Bound into the view, the name at its top: the bar o px under the name's top.
        {"at the top edge", false, {200, 0}, 12},
        {"the own character at the top edge", true, {200, 0}, 24},
        // The bar at the bottom edge stays there.
        {"at the bottom edge", false, {200, 600}, 596},
    };
    for (const Case& c : cases) {
        CreaturePtr creature = c.local ? CreaturePtr(make<LocalPlayer>(1, 100)) : CreaturePtr(make(1, 100));
        creature->setName("Mikkel");
        const Size size = creature->getNameText().getTextSize();
        // The first row rests on this: only a taller name reaches down into the bar's place and
        // pushes it. With a height of 13 the bar would start at 186 + 13 + 1 = 200 and not at the
        // anchor's 198.
        ASSERT_GT(size.height(), 12) << "a name taller than the gap over the bar";
        creature->setPosition(Position(100, 100, 7));
        creature->drawInformation(view, c.dest, Bars | Names);
        const auto rows = filled();
        ASSERT_EQ(rows.size(), 2u) << c.name;
        // The black box is recorded before its fill, so the first rectangle is the whole bar.
        const Rect bar = rows[0].first;
        EXPECT_EQ(bar.left(), 200) << c.name;
        EXPECT_EQ(bar.size(), Size(31, 4)) << c.name;
        // The name's top is 12 px over the anchor (198); the bar starts 2 rows under its bottom.
        EXPECT_EQ(bar.top(), c.barTop >= 0 ? c.barTop : 186 + size.height() + 1) << c.name;
        g_map.removeThing(creature);
    }
    g_fonts.clearFonts();
}

// A creature off the map is not drawn: its name keeps the text, not the
// glyphs last drawn; one placed again before the next pass keeps them.
TEST_F(CreatureInformation, OffTheMapANameKeepsItsTextNotItsGlyphs)
{
    const auto made = dvtest::run("/usr/bin/python3 " + dvtest::quote(dvtest::sourceDir() + "/tools/make-bitmap-font.py") +
                                  " synthetic " + dvtest::quote(dir.string()) + " offmapfont");
    ASSERT_TRUE(made.ok()) << made.err;
    ASSERT_TRUE(g_fonts.importFont("/offmapfont.qvfont"));
    const Position here(100, 100, 7);
    ASSERT_TRUE(g_map.getOrCreateTile(here));
    const struct
    {
        const char* name;
        bool placedAgain;
        bool glyphsKept;
    } cases[] = {
        {"removed", false, false},
        {"removed and placed again in the same pass", true, true},
    };
    for (const auto& c : cases) {
        auto creature = make(1, 100);
        creature->setName("Mikkel the long-named");
        g_map.addThing(creature, here, -1);
        ASSERT_EQ(creature->getPosition(), here) << c.name;
        // Runs what placing the creature queued, so that the poll after the removal shows the
        // effect of the removal alone.
        g_dispatcher.poll();
        creature->drawInformation(view, dest, Names);
        takeAdded();
        const int drawn = creature->getNameText().getCoordsBuffer()->getVertexCount();
        // The name has 21 characters, its two spaces included, and each glyph is two triangles of
        // three points: 126 points.
        ASSERT_EQ(drawn, 6 * 21) << c.name << ": six points a glyph";
        // The glyphs are let go in the dispatcher's next pass, not at the removal itself. A
        // creature that is back on the map by then keeps them, which is what the second case
        // shows.
        g_map.removeThing(creature);
        if (c.placedAgain)
            g_map.addThing(creature, here, -1);
        g_dispatcher.poll();
        EXPECT_EQ(creature->getNameText().getCoordsBuffer()->getVertexCount(), c.glyphsKept ? drawn : 0) << c.name;
        EXPECT_EQ(creature->getName(), "Mikkel the long-named") << c.name;
        // Back on the map and drawn, the same glyphs.
        if (!c.placedAgain)
            g_map.addThing(creature, here, -1);
        g_dispatcher.poll();
        creature->drawInformation(view, dest, Names);
        takeAdded();
        EXPECT_EQ(creature->getNameText().getCoordsBuffer()->getVertexCount(), drawn) << c.name;
        g_map.removeThing(creature);
        g_dispatcher.poll();
    }
    g_fonts.clearFonts();
}

// Creatures named by long names on the squares of the view, drawn in a
// window of 1920 pixels: each keeps of its drawn name what a short name
// keeps (a long one is laid out again at each draw, one at a time), so its
// cost is its name's bytes and a little, as the known creatures' bound
// weighs it, not a window's width of glyphs.
TEST_F(CreatureInformation, ALongNameDrawnKeepsWhatAShortNameKeeps)
{
    const auto made = dvtest::run("/usr/bin/python3 " + dvtest::quote(dvtest::sourceDir() + "/tools/make-bitmap-font.py") +
                                  " synthetic " + dvtest::quote(dir.string()) + " longnamefont");
    ASSERT_TRUE(made.ok()) << made.err;
    ASSERT_TRUE(g_fonts.importFont("/longnamefont.qvfont"));
    const Size viewport = g_graphics.getViewportSize();
    g_graphics.resize(Size(1920, 1080));
    DrawPool& pool = *g_drawPool.get(DrawPoolType::CREATURE_OVERLAY);
    constexpr int Count = 50;
    // What one layout at a time may hold, the drawing thread's.
    constexpr int64_t OneLayout = 256 << 10;
    const size_t lengths[] = {12, 3'300};
    int64_t kept[2] = {};
    for (size_t c = 0; c < 2; ++c) {
        const std::string name(lengths[c], 'w');
        std::vector<CreaturePtr> creatures;
        for (int i = 0; i < Count; ++i) {
            // Ten columns by five rows, from (94, 96) to (103, 100), all within the view, so that
            // no name is skipped for its place.
            const Position at(94 + i % 10, 96 + i / 10, 7);
            ASSERT_TRUE(g_map.getOrCreateTile(at));
            creatures.push_back(make(1, 100));
            // They are on the map together, so the shared id from make will not do.
            creatures.back()->setId(uint32_t(100 + i));
            creatures.back()->setName(name);
            g_map.addThing(creatures.back(), at, -1);
        }
        g_dispatcher.poll();
        // Measured after the names are set and the queue has run, so the names' own bytes are not
        // in the difference; what is measured is what drawing adds.
        const int64_t before = dvtest::heapInUse();
        for (int i = 0; i < Count; ++i)
            creatures[size_t(i)]->drawInformation(view, Point(32 * (i % 10) + 40, 32 * (i / 10) + 100), Names);
        // Drawn all the same: each name its glyphs, over the window for the long ones.
        int vertices = 0;
        // Objects without coordinates are possible in the pool and count as 0.
        for (const DrawObject& object : pool.getObjects(1))
            vertices += object.coords ? object.coords->getVertexCount() : 0;
        // A lower bound that proves the names were really drawn: 50 * 6 * 12 = 3600 points for the
        // short ones and 50 * 6 * 500 = 150000 for the long ones, which need not be laid out to
        // all their 3300 letters.
        EXPECT_GE(vertices, Count * 6 * std::min<int>(int(lengths[c]), 500)) << lengths[c];
        // The pool's frame goes: what stays is what the creatures keep.
        g_drawPool.preDraw(DrawPoolType::CREATURE_OVERLAY, nullptr);
        pool.setEnable(false);
        pool.setEnable(true);
        // Taken while the creatures are still alive and on the map, since removing them would free
        // exactly what is to be measured.
        kept[c] = dvtest::heapInUse() - before;
        for (const CreaturePtr& creature : creatures)
            g_map.removeThing(creature);
        g_dispatcher.poll();
    }
    // The long names may keep 1 KiB per creature more than the short ones, 51200 bytes in all,
    // plus the one layout.
    EXPECT_LE(kept[1], kept[0] + Count * 1024 + OneLayout) << "per creature: " << kept[1] / Count;
    // The window size and the fonts are shared with other tests and go back to what they were.
    g_graphics.resize(viewport);
    g_fonts.clearFonts();
}

} // namespace
