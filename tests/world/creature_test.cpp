// Creatures: the factory and a new creature, the setters and their events,
// direction and outfit, appearing and disappearing over dispatcher passes,
// the attached-effect hooks, shield blinking and timed squares on the
// clock, icons, pictures, the information widget and the map's table.
#include <gtest/gtest.h>

#include "base/core/dispatcher.h"
#include "creaturekit.h"
#include "ui/uiwidget.h"
#include "world/attached/attachedeffect.h"
#include "world/map/mapviewbase.h"
#include "world/things/statictext.h"
#include "world/tiles/tile.h"

namespace {

// Fixture for creatures that are already on the map, so that a test can begin with a move, a
// removal or a walk.
class CreatureTest : public creaturekit::Creatures
{
protected:
    // A creature of the given kind showing creature type 1, placed at pos
    // (its first appearance ran), with handlers on the appear events.
    template<typename T = Monster>
    std::shared_ptr<T> placed(const Position& pos)
    {
        auto creature = std::make_shared<T>();
        creature->setId(77);
        creature->setOutfit(look(1, 0, 1), false);
        // A creature of speed 0 ends each step at once.
        creature->setSpeed(220);
        // The handlers go in before the first appearance, which lets the check below confirm that
        // it raised exactly one event.
        listen(*creature, {"onAppear", "onDisappear", "onWalk"});
        creature->setPosition(pos);
        creature->onAppear();
        // Taking the event also empties the log, so a test starts with its own events. EXPECT is
        // used because ASSERT cannot return from a function with a result.
        EXPECT_EQ(takeEvents(), "onAppear");
        return creature;
    }
};

} // namespace

// Known type numbers give a creature and the rest give null with one logged error. The second half
// checks how a creature answers the questions that things in general are asked.
TEST_F(CreatureTest, TheFactoryMakesEachKindAndANewCreatureIsUnplaced)
{
    struct Case
    {
        int type;
        const char* kind; // "" for none
    };
    const Case cases[] = {{0, "player"}, {1, "monster"}, {2, "npc"}, {3, "monster"},
                          {4, "monster"}, {5, "monster"}, {6, ""}, {255, ""}};
    for (const Case& c : cases) {
        const CreaturePtr creature = Creature::createByType(uint8_t(c.type));
        // The order of the tests matters little as the kinds exclude each other, but "plain" would
        // reveal a bare Creature for which no kind answers.
        const std::string kind = !creature             ? ""
                                 : creature->isPlayer() ? "player"
                                 : creature->isNpc()    ? "npc"
                                 : creature->isMonster() ? "monster"
                                                         : "plain";
        EXPECT_EQ(kind, c.kind) << "type " << c.type;
        EXPECT_EQ(takeErrors().size(), c.kind[0] ? 0u : 1u) << "type " << c.type;
        if (!creature)
            continue;
        EXPECT_TRUE(creature->isCreature());
        EXPECT_FALSE(creature->isLocalPlayer());
        EXPECT_TRUE(creature->isRemoved());
        // Health and mana start at 101, just outside the percent range, so that the first real
        // value counts as a change, even 100.
        EXPECT_EQ(creature->getHealthPercent(), 101);
        EXPECT_EQ(creature->getManaPercent(), 101);
        // The number given to the factory picks the class and is not stored: the type reads 255
        // for all kinds until setType is called.
        EXPECT_EQ(creature->getType(), 255);
        EXPECT_EQ(creature->getDirection(), Plx::South);
        EXPECT_FALSE(creature->isWalking());
        EXPECT_TRUE(creature->getIcons().empty());
        EXPECT_EQ(creature->getId(), 0u);
        EXPECT_TRUE(creature->getTypingIconTexture()) << "the configured icon";
    }
    EXPECT_TRUE(Creature::createByType(0)->isPlayer());
    // A local player is constructed directly, since none of the factory's numbers makes one.
    LocalPlayer local;
    EXPECT_TRUE(local.isLocalPlayer());
    EXPECT_TRUE(local.isPlayer());

    // A thing's rows: a new creature has no stack position; one showing a
    // type with the ground attribute is still no ground.
    auto creature = std::make_shared<Monster>();
    EXPECT_EQ(creature->getStackPos(), -1);
    // Asking for the stack position of an unplaced creature returns -1 and also logs, so the error
    // is taken here and cannot count against later checks.
    const auto errors = takeErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].starts_with("got a thing with invalid stackpos")) << errors[0];
    creature->setOutfit(look(1, 0, 1));
    ASSERT_TRUE(creature->getThingType());
    EXPECT_TRUE(creature->getThingType()->isGround());
    // The type says ground, but the creature overrides the answer. Otherwise it would be sorted
    // with the ground of its tile.
    EXPECT_FALSE(creature->isGround());
    EXPECT_EQ(creature->getStackPriority(), 4);
    EXPECT_EQ(creature->getId(), 0u) << "the creature id, not the type's";
    // An id with its top half in use shows that the creature id is kept in 32 bits, unlike the
    // 16-bit ids of effects.
    creature->setId(0x12345678);
    EXPECT_EQ(creature->getId(), 0x12345678u);
}

// Walks health down across each colour boundary, checking both sides of it: 93 and 92, 61 and 60,
// 31 and 30, 9 and 8, 4 and 3. The event carries the new value and then the old one.
TEST_F(CreatureTest, HealthColoursTheNameAndZeroIsDeath)
{
    struct Case
    {
        // An int prints as a number in a failure message, where a uint8_t would print as a
        // character.
        int percent;
        Color color;
        const char* events;
    };
    const Color green(0, 188, 0), pale(80, 161, 80), yellow(161, 161, 0), red(191, 10, 10), dark(133, 12, 12),
        dim(145, 15, 15);
    // The rows depend on their order, because the old value in each event is the row before it.
    // The first old value is the initial 101.
    const Case cases[] = {
        {100, green, "onHealthPercentChange 100 101"},
        {100, green, ""},
        {93, green, "onHealthPercentChange 93 100"},
        {92, pale, "onHealthPercentChange 92 93"},
        {61, pale, "onHealthPercentChange 61 92"},
        {60, yellow, "onHealthPercentChange 60 61"},
        {31, yellow, "onHealthPercentChange 31 60"},
        {30, red, "onHealthPercentChange 30 31"},
        {9, red, "onHealthPercentChange 9 30"},
        {8, dim, "onHealthPercentChange 8 9"},
        {5, dim, "onHealthPercentChange 5 8"},
        {4, dim, "onHealthPercentChange 4 5"},
        {3, dark, "onHealthPercentChange 3 4"},
        {0, dark, "onHealthPercentChange 0 3; onDeath"},
        {0, dark, ""},
    };
    auto creature = std::make_shared<Monster>();
    listen(*creature, {"onHealthPercentChange", "onDeath"});
    for (const Case& c : cases) {
        creature->setHealthPercent(uint8_t(c.percent));
        // Repeating 100 or 0 must be silent. At 0 the health event comes before onDeath, and death
        // is not announced twice.
        EXPECT_EQ(takeEvents(), c.events) << c.percent;
        EXPECT_EQ(creature->getInformationColor(), c.color) << c.percent;
        EXPECT_EQ(creature->getInformationColor().aF(), 1.0f);
        EXPECT_EQ(creature->getHealthPercent(), c.percent);
    }
    EXPECT_TRUE(creature->isDead());
    // Death is not final for the setter: a later 100 restores full health and the green colour.
    creature->setHealthPercent(100);
    EXPECT_TRUE(creature->isFullHealth());
    EXPECT_NEAR(creature->getInformationColor().gF(), 188 / 255.0f, 1e-6);
}

// Runs each setter twice with the same value: the first call may raise its event, the second must
// not. Later rows rely on the handlers that are installed once at the top.
TEST_F(CreatureTest, SettersRaiseTheirEventOnlyOnAChange)
{
    auto player = std::make_shared<Player>();
    listen(*player, {"onSpeedChange", "onBaseSpeedChange", "onTypeChange", "onIconChange", "onSkullChange",
                     "onShieldChange", "onEmblemChange", "onChangeName", "onVocationChange"});
    struct Case
    {
        const char* name;
        std::function<void()> set;
        const char* events;
    };
    // Speed, base speed, name and vocation report the old value too, the others just the new one.
    // The trailing space after Rho is the empty old name.
    const Case cases[] = {
        {"speed", [&] { player->setSpeed(220); }, "onSpeedChange 220 0"},
        {"base speed", [&] { player->setBaseSpeed(110); }, "onBaseSpeedChange 110 0"},
        {"type", [&] { player->setType(2); }, "onTypeChange 2"},
        {"icon", [&] { player->setIcon(3); }, "onIconChange 3"},
        {"skull", [&] { player->setSkull(4); }, "onSkullChange 4"},
        {"shield", [&] { player->setShield(5); }, "onShieldChange 5"},
        {"emblem", [&] { player->setEmblem(6); }, "onEmblemChange 6"},
        {"name", [&] { player->setName("Rho"); }, "onChangeName Rho "},
        {"player vocation", [&] { player->setVocation(4); }, "onVocationChange 4 0"},
        // The creature's own vocation is apart and silent.
        {"creature vocation", [&] { player->Creature::setVocation(9); }, ""},
        {"mana", [&] { player->setManaPercent(50); }, ""},
    };
    for (const Case& c : cases) {
        c.set();
        EXPECT_EQ(takeEvents(), c.events) << c.name;
        // The same lambda again, now with the value already in place, so nothing may be raised.
        c.set();
        EXPECT_EQ(takeEvents(), "") << c.name << ", again";
    }
    player->setName("Sigma");
    EXPECT_EQ(takeEvents(), "onChangeName Sigma Rho");
    EXPECT_EQ(player->getName(), "Sigma");
    EXPECT_EQ(player->getSpeed(), 220);
    EXPECT_EQ(player->getBaseSpeed(), 110);
    EXPECT_EQ(player->getType(), 2);
    EXPECT_EQ(player->getVocation(), 4);
    EXPECT_EQ(player->Creature::getVocation(), 9);
    EXPECT_EQ(player->getManaPercent(), 50);

    struct Vocation
    {
        int vocation;
        bool manaShield, harmony;
    };
    // Vocations 3, 4, 13 and 14 have the mana shield, 5 and 15 have harmony, and 0 and 2 have
    // neither. The player's own vocation decides, not the base class's.
    for (const Vocation v : {Vocation{0, false, false}, {3, true, false}, {4, true, false}, {13, true, false},
                             {14, true, false}, {5, false, true}, {15, false, true}, {2, false, false}}) {
        player->setVocation(uint8_t(v.vocation));
        EXPECT_EQ(player->hasManaShieldVocation(), v.manaShield) << v.vocation;
        EXPECT_EQ(player->hasHarmonyVocation(), v.harmony) << v.vocation;
    }
}

// Sprites exist for four directions, so diagonals borrow the east or west column. The test follows
// that column into attached effects and paperdolls, then checks turning during a walk.
TEST_F(CreatureTest, DirectionsTakeTheirSpriteColumn)
{
    auto creature = std::make_shared<Monster>();
    // The two effects differ just in category, which is what decides whether an effect follows its
    // owner's direction.
    auto effect = AttachedEffect::create(1, ThingCategoryMissile);
    auto image = AttachedEffect::create(1, ThingCategoryEffect);
    creature->attachEffect(effect);
    creature->attachEffect(image);
    // This doll has a registration behind it, while the second one is constructed with an id that
    // was never registered. A direction change reaches the first and passes over the second.
    auto resolved = g_paperdolls.registerPaperdoll(1, 2);
    ASSERT_TRUE(g_paperdolls.getById(1));
    auto unresolved = std::make_shared<Paperdoll>(2, 2);
    creature->attachPaperdoll(resolved);
    creature->attachPaperdoll(unresolved);
    struct Case
    {
        Plx::Direction direction;
        Plx::Direction column;
    };
    // North-east and south-east use east, south-west and north-west use west.
    const Case cases[] = {{Plx::North, Plx::North},         {Plx::East, Plx::East},
                          {Plx::South, Plx::South},         {Plx::West, Plx::West},
                          {Plx::NorthEast, Plx::East},      {Plx::SouthEast, Plx::East},
                          {Plx::SouthWest, Plx::West},      {Plx::NorthWest, Plx::West}};
    for (const Case& c : cases) {
        creature->setDirection(c.direction);
        // The creature keeps the exact diagonal as its direction, and the reduced one is used for
        // drawing.
        EXPECT_EQ(creature->getDirection(), c.direction);
        EXPECT_EQ(creature->getXPattern(), c.column) << int(c.direction);
        EXPECT_EQ(effect->getDirection(), c.column) << "a missile effect follows";
        EXPECT_EQ(image->getDirection(), Plx::North) << "an effect-category one does not";
        EXPECT_EQ(resolved->getDirection(), c.column);
        EXPECT_EQ(unresolved->getDirection(), 0) << "the x pattern of a creature not yet turned, kept";
    }
    // The invalid direction is ignored, so the last row's north-west and its west column remain.
    creature->setDirection(Plx::InvalidDirection);
    EXPECT_EQ(creature->getDirection(), Plx::NorthWest);
    EXPECT_EQ(creature->getXPattern(), Plx::West);

    // While walking a turn waits for the end of the step.
    creature->setSpeed(220);
    // One square to the east, which turns the creature east by itself. With a speed set the step
    // stays in progress for the turn below.
    creature->walk(Position(10, 10, 7), Position(11, 10, 7));
    EXPECT_EQ(creature->getDirection(), Plx::East);
    // The turn is remembered and not applied, so the creature does not spin in the middle of a
    // step.
    creature->turn(Plx::North);
    EXPECT_EQ(creature->getDirection(), Plx::East);
    // Ending the walk applies the remembered turn. A creature that stands still turns at once, as
    // the next call shows.
    creature->terminateWalk();
    EXPECT_EQ(creature->getDirection(), Plx::North);
    creature->turn(Plx::South);
    EXPECT_EQ(creature->getDirection(), Plx::South);
}

// Feeds a series of looks to one creature. The category is settled first, the type is then looked
// up, and a look whose type is unknown leaves everything as it was.
TEST_F(CreatureTest, OutfitsDecideTheirCategoryAndAnInvalidOneIsRefused)
{
    struct Case
    {
        const char* name;
        Outfit outfit;
        bool feature118;
        uint8_t category;  // stored afterwards
        uint32_t thingId;  // the type shown
        const char* events;
        std::vector<std::string> errors;
    };
    Outfit mounted = look(2, 0, 1);
    mounted.setMount(1);
    Outfit flashy = look(1, 0, 1);
    // Wings, auras, effects and a shader are filled in so that the feature row has something to
    // strip.
    flashy.setWings(3);
    flashy.setAuras(4);
    flashy.setEffects(5);
    flashy.setShader("Glow");
    // The rows build on each other: the old look in an event is the last accepted one. Category 4
    // means undecided, and the aux id settles it: 0 gives a creature, 3000 gives item 3000.
    const Case cases[] = {
        {"undecided, aux 0", look(1, 0, 4), false, 1, 1, "onOutfitChange look 1/0 look 0/0", {}},
        {"undecided, aux 3000", look(0, 3000, 4), false, 0, 3000, "onOutfitChange look 0/3000 look 1/0", {}},
        {"the same again", look(0, 3000, 4), false, 0, 3000, "", {}},
        {"an unknown creature type", look(200, 0, 1), false, 0, 3000, "",
         {"Invalid thing type client id 200 in category 1", "Creature::setOutfit - Invalid thing type for creature 9."}},
        {"an unknown item", look(0, 3001, 0), false, 0, 3000, "",
         {"Invalid thing type client id 3001 in category 0",
          "Creature::setOutfit - Invalid thing type for creature 9."}},
        {"with a mount", mounted, false, 1, 2, "onOutfitChange look 2/0 look 0/3000", {}},
        {"feature 118", flashy, true, 1, 1, "onOutfitChange look 1/0 look 2/0", {}},
    };
    auto creature = std::make_shared<Monster>();
    creature->setId(9);
    listen(*creature, {"onOutfitChange"});
    for (const Case& c : cases) {
        // Set before setOutfit, which reads the feature while it takes over the look.
        standInGameInfo().setFeature(118, c.feature118);
        creature->setOutfit(c.outfit);
        EXPECT_EQ(takeEvents(), c.events) << c.name;
        EXPECT_EQ(creature->getOutfit().getCategory(), c.category) << c.name;
        // The qualified call gives the id of the type shown. The creature's own getId would answer
        // 9, its creature id.
        EXPECT_EQ(creature->Thing::getId(), c.thingId) << c.name;
        // A refusal logs twice, first from the type lookup and then from setOutfit. Comparing the
        // whole list also proves that accepted looks log nothing.
        EXPECT_EQ(takeErrors(), c.errors) << c.name;
    }
    // The last case: no wings, auras or effects, the default shader.
    EXPECT_EQ(creature->getOutfit().getWings(), 0);
    EXPECT_EQ(creature->getOutfit().getAuras(), 0);
    EXPECT_EQ(creature->getOutfit().getEffects(), 0);
    EXPECT_EQ(creature->getOutfit().getShader(), "Outfit - Default");

    // A mount takes the second z pattern when the outfit's type has two.
    standInGameInfo().setFeature(118, false);
    // Type 2 has two z patterns, so the mount selects the second, index 1. The same kind of look
    // on type 1 gives 0 further down.
    creature->setOutfit(mounted);
    EXPECT_EQ(creature->getZPattern(), 1);
    // An unknown look is refused before anything of the shown one changes.
    creature->setOutfit(look(200, 0, 1));
    // The two errors of the refused look are expected and are dropped here.
    takeErrors();
    EXPECT_EQ(creature->getZPattern(), 1) << "refused look";
    // The outfit and the z pattern must be kept together: a new pattern with the old look would
    // select a sprite row that belongs to neither.
    EXPECT_EQ(creature->getOutfit(), mounted) << "refused look";
    Outfit mountedPlain = look(1, 0, 1);
    mountedPlain.setMount(2);
    // A mount alone does not move the pattern. Type 1 lacks the second one, so the index has to
    // fall back from 1 to 0.
    creature->setOutfit(mountedPlain);
    EXPECT_EQ(creature->getZPattern(), 0);
    takeEvents();
    // With the flag false the look changes just the same, and Lua is not told.
    creature->setOutfit(look(1, 0, 1), false);
    EXPECT_EQ(takeEvents(), "") << "raiseEvent false";
    EXPECT_EQ(creature->getOutfit(), look(1, 0, 1));

    // Displacement and invisibility by the look's category.
    creature->setOutfit(look(0, 1, 2));
    // A look of category 2 is drawn with an offset of 8 by 8, while the item look below uses none.
    EXPECT_EQ(creature->getDisplacement(), Point(8, 8));
    EXPECT_EQ(creature->getDisplacementX(), 8);
    EXPECT_FALSE(creature->isInvisible()) << "aux 1, not 13";
    creature->setOutfit(look(0, 100, 0));
    EXPECT_EQ(creature->getDisplacement(), Point(0, 0));
    EXPECT_EQ(creature->getDisplacementY(), 0);
}

// The server moves a creature by removing it and adding it again. When both happen before the
// dispatcher's next pass, the pair is judged as one move: a step for a marked neighbour, nothing
// for the same square, and a jump otherwise.
TEST_F(CreatureTest, AMoveWithinOneMessageIsAStepOrAJump)
{
    const Position from(100, 100, 7);
    struct Case
    {
        const char* name;
        Position to;
        bool walkOnNextAppear;
        const char* events;
        bool walking;
    };
    // The mark is needed as well as the distance: an unmarked neighbour jumps, and so does a
    // marked creature that moved two squares or changed floor.
    const Case cases[] = {
        {"a neighbour, marked", Position(101, 99, 7), true, "onWalk 100,100,7 101,99,7", true},
        {"a neighbour, unmarked", Position(100, 101, 7), false, "onDisappear; onAppear", false},
        {"the same square", from, true, "", false},
        {"two squares away", Position(102, 100, 7), true, "onDisappear; onAppear", false},
        {"another floor", Position(100, 100, 6), true, "onDisappear; onAppear", false},
    };
    for (const Case& c : cases) {
        // A fresh creature for each row, so that no walk or mark is carried over.
        auto creature = placed(from);
        creature->setWalkOnNextAppear(c.walkOnNextAppear);
        // The position is changed between the two calls, which lets onAppear compare the old
        // square with the new one.
        creature->onDisappear();
        creature->setPosition(c.to);
        creature->onAppear();
        // Runs the removal that onDisappear deferred. The creature has reappeared by then, so the
        // removal must not complete, as isRemoved confirms below.
        g_dispatcher.poll();
        EXPECT_EQ(takeEvents(), c.events) << c.name;
        EXPECT_EQ(creature->isWalking(), c.walking) << c.name;
        EXPECT_FALSE(creature->isRemoved()) << c.name;
        EXPECT_EQ(creature->getPosition(), c.to) << c.name;
        if (c.walking) {
            EXPECT_EQ(creature->getLastStepFromPosition(), from);
            EXPECT_EQ(creature->getLastStepToPosition(), c.to);
            // From 100,100 to 101,99 is one to the right and one up, because y grows downwards.
            EXPECT_EQ(creature->getDirection(), Plx::NorthEast);
        }
    }
}

// A disappearance without a reappearance is completed by the next dispatcher pass. Until then the
// creature counts as present, since it may yet turn out to be a move.
TEST_F(CreatureTest, ARemovalCompletesOnTheNextPass)
{
    auto target = placed(Position(50, 50, 7));
    auto followed = placed(Position(51, 50, 7));
    // The host points at both creatures, so that the completed removal can be seen to cancel the
    // attack and the following.
    standInWorldHost().attackingCreature = target;
    standInWorldHost().followingCreature = followed;
    target->onDisappear();
    followed->onDisappear();
    EXPECT_EQ(takeEvents(), "");
    EXPECT_FALSE(target->isRemoved());
    g_dispatcher.poll();
    EXPECT_EQ(takeEvents(), "onDisappear; onDisappear");
    EXPECT_TRUE(target->isRemoved());
    // The old position is cleared as well. Otherwise a later appearance could be taken for a move
    // from the square it left.
    EXPECT_EQ(target->getPosition(), Position());
    EXPECT_EQ(target->getOldPosition(), Position());
    EXPECT_FALSE(standInWorldHost().attackingCreature);
    EXPECT_FALSE(standInWorldHost().followingCreature);

    // The local player keeps its position; placed again it appears anew.
    auto local = placed<LocalPlayer>(Position(60, 60, 7));
    local->onDisappear();
    g_dispatcher.poll();
    EXPECT_EQ(takeEvents(), "onDisappear");
    EXPECT_TRUE(local->isRemoved());
    EXPECT_EQ(local->getPosition(), Position(60, 60, 7));
    // No new position is set first: the one that was kept is enough for the appearance.
    local->onAppear();
    EXPECT_EQ(takeEvents(), "onAppear");

    // Dropped by every owner, it lives until its event ran.
    auto dropped = placed(Position(70, 70, 7));
    std::weak_ptr<Monster> watch = dropped;
    dropped->onDisappear();
    // From here the pending removal is what keeps the creature alive, so that its event still has
    // an object to be raised on.
    dropped.reset();
    EXPECT_FALSE(watch.expired());
    g_dispatcher.poll();
    EXPECT_EQ(takeEvents(), "onDisappear");
    g_lua.collectGarbage(); // the userdata the events were given
    EXPECT_TRUE(watch.expired());
}

// The flag changes at once and the event follows on the next pass, with the new value first and
// the old one second.
TEST_F(CreatureTest, CoveredIsRaisedOnTheNextPass)
{
    auto creature = std::make_shared<Monster>();
    listen(*creature, {"onCovered"});
    creature->setCovered(true);
    EXPECT_TRUE(creature->isCovered());
    EXPECT_EQ(takeEvents(), "");
    g_dispatcher.poll();
    EXPECT_EQ(takeEvents(), "onCovered true false");
    creature->setCovered(true);
    // Setting true again changed nothing, so this is the one real change of the pair and the pass
    // raises a single event.
    creature->setCovered(false);
    g_dispatcher.poll();
    EXPECT_EQ(takeEvents(), "onCovered false true");
}

// Disabling is counted and not a plain flag, so two effects can ask for it independently and the
// animation returns when the last one leaves.
TEST_F(CreatureTest, WalkAnimationEffectsAreCounted)
{
    auto creature = std::make_shared<Monster>();
    auto first = AttachedEffect::create(1, ThingCategoryEffect);
    auto second = AttachedEffect::create(1, ThingCategoryEffect);
    first->setDisableWalkAnimation(true);
    second->setDisableWalkAnimation(true);
    creature->attachEffect(first);
    creature->attachEffect(second);
    EXPECT_TRUE(creature->isDisabledWalkAnimation());
    EXPECT_TRUE(creature->detachEffect(first));
    EXPECT_TRUE(creature->isDisabledWalkAnimation()) << "one left";
    EXPECT_TRUE(creature->detachEffect(second));
    EXPECT_FALSE(creature->isDisabledWalkAnimation());
    creature->setDisableWalkAnimation(false);
    // Two calls more than were counted must stop at 0. If the count sank to -2, the single true
    // below would bring it just to -1 and the animation would stay on.
    creature->setDisableWalkAnimation(false);
    EXPECT_FALSE(creature->isDisabledWalkAnimation());
    creature->setDisableWalkAnimation(true);
    EXPECT_TRUE(creature->isDisabledWalkAnimation()) << "one true after extra falses is enough";
}

// A transforming effect saves the current look, shows its own in its place, and gives the saved
// one back when it is detached.
TEST_F(CreatureTest, ATransformEffectShowsAnItemUntilItIsDetached)
{
    auto creature = std::make_shared<Monster>();
    creature->setOutfit(look(1, 0, 1));
    listen(*creature, {"onOutfitChange"});
    auto effect = AttachedEffect::create(100, ThingCategoryItem);
    // Set before attaching, as the deferred task applies the look on the next pass.
    effect->setTransform(true);
    creature->attachEffect(effect);
    EXPECT_EQ(creature->getOutfit().getCategory(), 1) << "applied on the next pass";
    g_dispatcher.poll();
    // The new look keeps type 1 and gains aux id 100, while the category switches to item, so item
    // 100 is what is shown.
    EXPECT_EQ(takeEvents(), "onOutfitChange look 1/100 look 1/0");
    EXPECT_EQ(creature->getOutfit().getCategory(), ThingCategoryItem);
    EXPECT_EQ(creature->getOutfit().getAuxId(), 100);
    // The temporary mark is what stops a second transform from saving this look as if it were the
    // real one.
    EXPECT_TRUE(creature->getOutfit().isTemporary());
    EXPECT_EQ(creature->Thing::getId(), 100u);

    // A second transform does not stack over a temporary look.
    auto other = AttachedEffect::create(1, ThingCategoryCreature);
    other->setTransform(true);
    creature->attachEffect(other);
    g_dispatcher.poll();
    EXPECT_EQ(takeEvents(), "");
    // This effect never changed the look, so its detach must not restore anything while the first
    // transform is still attached.
    EXPECT_TRUE(creature->detachEffect(other));
    EXPECT_EQ(takeEvents(), "") << "it saved no look";

    EXPECT_TRUE(creature->detachEffect(effect));
    // The restore happens inside the detach, with no dispatcher pass in between.
    EXPECT_EQ(takeEvents(), "onOutfitChange look 1/0 look 1/100");
    EXPECT_EQ(creature->getOutfit(), look(1, 0, 1));
    EXPECT_FALSE(creature->getOutfit().isTemporary());
}

// The shield is inverted every 500 by a chain of events, one scheduling the next. The test pins
// the moments of change, and that switching blinking off and on never leaves two chains running.
TEST_F(CreatureTest, TheShieldBlinksOnTheClock)
{
    auto creature = std::make_shared<Monster>();
    creature->setShield(3);
    at(1000);
    creature->setShieldTexture("/typing", true);
    EXPECT_TRUE(creature->getShieldTexture());
    EXPECT_TRUE(creature->isShieldBlinking());
    std::vector<bool> shown;
    // The start at 1000 puts the inversions at 1500, 2000 and 2500. Times just before a change are
    // included to show that it does not come early.
    for (int64_t t : {1499, 1500, 1999, 2000, 2500}) {
        at(t);
        g_dispatcher.poll();
        shown.push_back(creature->isShowingShield());
    }
    EXPECT_EQ(shown, (std::vector<bool>{true, false, false, true, false}));
    // A second blinking call schedules no second chain.
    creature->setShieldTexture("/typing", true);
    // The repeated call makes the shield visible at once and leaves the pending inversion alone.
    EXPECT_TRUE(creature->isShowingShield());
    // The running chain comes due here. A second chain would invert at the same moment and leave
    // the shield visible.
    at(3000);
    g_dispatcher.poll();
    EXPECT_FALSE(creature->isShowingShield()) << "one inversion, not two";
    // The pending event is not cancelled. When it fires at 3500 it sees that blinking is off,
    // shows the shield and schedules no successor.
    creature->setShieldTexture("/typing", false);
    at(3500);
    g_dispatcher.poll();
    EXPECT_TRUE(creature->isShowingShield()) << "the chain ends showing";
    at(5000);
    g_dispatcher.poll();
    EXPECT_TRUE(creature->isShowingShield());

    // Off and on again while an inversion is pending: still one chain.
    creature->setShieldTexture("/typing", true);
    at(5100);
    creature->setShieldTexture("/typing", false);
    at(5200);
    creature->setShieldTexture("/typing", true);
    shown.clear();
    // The chain begun at 5000 comes due at 5500 and 6000. A second one begun at 5200 would invert
    // at 5700, which is why that time is sampled.
    for (int64_t t : {5499, 5500, 5700, 5999, 6000}) {
        at(t);
        g_dispatcher.poll();
        shown.push_back(creature->isShowingShield());
    }
    EXPECT_EQ(shown, (std::vector<bool>{true, false, false, false, true}));
}

// A second square changes the colour but does not extend the time: the event of the first call,
// due at 1000, hides it, although the second began at 600.
TEST_F(CreatureTest, ASecondTimedSquareIsHiddenByTheFirstsEvent)
{
    auto creature = std::make_shared<Monster>();
    at(0);
    creature->addTimedSquare(0);
    EXPECT_TRUE(creature->isTimedSquareVisible());
    // Colour 0 was asked for and 1 is used in its place.
    EXPECT_EQ(creature->getTimedSquareColor(), Color::from8bit(1));
    at(600);
    creature->addTimedSquare(180);
    EXPECT_EQ(creature->getTimedSquareColor(), Color::from8bit(180));
    at(999);
    g_dispatcher.poll();
    EXPECT_TRUE(creature->isTimedSquareVisible());
    at(1000);
    g_dispatcher.poll();
    EXPECT_FALSE(creature->isTimedSquareVisible()) << "the first call's event";
    // The static square has its own colour and visibility and no timer, so it stays until it is
    // hidden explicitly.
    creature->showStaticSquare(Color(10, 20, 30));
    EXPECT_TRUE(creature->isStaticSquareVisible());
    EXPECT_EQ(creature->getStaticSquareColor(), Color(10, 20, 30));
    creature->hideStaticSquare();
    EXPECT_FALSE(creature->isStaticSquareVisible());
}

// The whole list is replaced at once, and Lua gets one event per icon in list order.
TEST_F(CreatureTest, IconsKeepTheServersOrder)
{
    auto creature = std::make_shared<Monster>();
    listen(*creature, {"onIconsChange"});
    creature->setIconsTexture("/typing", Rect(0, 0, 2, 2), 7);
    // The values include 0 and the largest that 16 and 8 bits hold, so a narrowing on the way to
    // Lua would show.
    const std::vector<CreatureIcon> icons = {{300, 2, 1}, {0, 0, 9}, {65535, 255, 4}};
    creature->setIcons(icons);
    // The event gives the fields in reverse: the icon {300, 2, 1} arrives as 1, 2, 300.
    EXPECT_EQ(takeEvents(), "onIconsChange 1 2 300; onIconsChange 9 0 0; onIconsChange 4 255 65535");
    EXPECT_EQ(creature->getIcons(), icons);
    // An empty list clears the icons, and with no icon to report there is no event.
    creature->setIcons({});
    EXPECT_EQ(takeEvents(), "");
    EXPECT_TRUE(creature->getIcons().empty());
}

TEST_F(CreatureTest, PicturesShadersTypingAndShooting)
{
    auto creature = std::make_shared<Monster>();
    creature->setSkullTexture("/typing");
    creature->setEmblemTexture("/typing");
    EXPECT_TRUE(creature->getSkullTexture());
    // Loading the same path twice gives the same texture object, so the pointers can be compared.
    EXPECT_EQ(creature->getSkullTexture(), creature->getEmblemTexture()) << "one texture from the manager";
    EXPECT_TRUE(takeErrors().empty());
    // A picture that cannot be loaded leaves the texture null and logs one error, so callers have
    // to expect null.
    creature->setTypeTexture("/missing");
    EXPECT_FALSE(creature->getTypeTexture()) << "what the manager gives";
    EXPECT_EQ(takeErrors().size(), 1u);

    // An unknown shader name and an empty one both end at id 0, so a bad name cannot leave an
    // arbitrary shader selected.
    creature->setMountShader("no such shader");
    EXPECT_EQ(creature->getMountShaderId(), 0);
    creature->setMountShader("");
    EXPECT_EQ(creature->getMountShaderId(), 0);

    creature->setTyping(true);
    // Sending passes on the flag as it stands at that moment. Setting it sends nothing, which is
    // why the host recorded two entries and not four.
    creature->sendTyping();
    creature->setTyping(false);
    creature->sendTyping();
    EXPECT_EQ(standInWorldHost().typings, (std::vector<bool>{true, false}));
    EXPECT_FALSE(creature->canShoot(5)) << "no tile";
    // On a tile the tile answers, from the local player's square.
    standInWorldHost().localPlayer = std::make_shared<LocalPlayer>();
    standInWorldHost().localPlayer->setPosition(Position(100, 100, 7));
    const TilePtr tile = g_map.createTile(Position(101, 100, 7));
    // The creature is not added to the tile. Its position is enough for canShoot to find the tile
    // and ask it.
    creature->setPosition(Position(101, 100, 7));
    for (int distance : {0, 1, 5})
        EXPECT_EQ(creature->canShoot(distance), tile->canShoot(distance)) << distance;
    // The map is global, so the tile is removed before the next test.
    g_map.cleanTile(Position(101, 100, 7));
}

// The creature holds one information widget, which is also registered with the map under that
// creature. Both records have to change together when the widget is replaced or cleared.
TEST_F(CreatureTest, TheInformationWidgetIsTheMapsToo)
{
    auto creature = std::make_shared<Monster>();
    auto first = std::make_shared<UIWidget>();
    auto second = std::make_shared<UIWidget>();
    first->setDraggable(true);
    creature->setWidgetInformation(first);
    EXPECT_EQ(creature->getWidgetInformation(), first);
    EXPECT_FALSE(first->isDraggable());
    ASSERT_TRUE(g_map.isWidgetAttached(first));
    EXPECT_EQ(g_map.getAttachedWidgets().at(first), creature);
    // Setting the same widget again must be recognised: treating it as a replacement would destroy
    // the very widget being set.
    creature->setWidgetInformation(first);
    EXPECT_FALSE(first->isDestroyed());
    // The replaced widget is destroyed and leaves the map's table, not merely let go.
    creature->setWidgetInformation(second);
    EXPECT_TRUE(first->isDestroyed());
    EXPECT_FALSE(g_map.isWidgetAttached(first));
    EXPECT_TRUE(g_map.isWidgetAttached(second));
    // Null is the way to clear: it destroys the current widget and puts none in its place.
    creature->setWidgetInformation(nullptr);
    EXPECT_TRUE(second->isDestroyed());
    EXPECT_TRUE(g_map.getAttachedWidgets().empty());
    EXPECT_FALSE(creature->getWidgetInformation());
}

// The table is keyed by creature id alone, so a later creature with the same id takes the place of
// the earlier one, even when it is of another kind.
TEST_F(CreatureTest, TheMapKnowsCreaturesById)
{
    auto a = std::make_shared<Monster>();
    auto b = std::make_shared<Npc>();
    a->setId(5);
    b->setId(5);
    g_map.addCreature(a);
    EXPECT_EQ(g_map.getCreatureById(5), a);
    g_map.addCreature(b);
    EXPECT_EQ(g_map.getCreatureById(5), b) << "replaced";
    EXPECT_FALSE(g_map.getCreatureById(6));
    // Removing ids that are not in the table changes nothing, so the one entry is still there.
    g_map.removeCreatureById(0);
    g_map.removeCreatureById(6);
    EXPECT_EQ(g_map.getKnownCreatures().size(), 1u);
    g_map.removeCreatureById(5);
    EXPECT_FALSE(g_map.getCreatureById(5));
}

// Dolls are sorted by rising priority, and equal priorities keep the order in which they were
// attached. Attach events are deferred to the next pass, while detach events are raised at once.
TEST_F(CreatureTest, PaperdollsKeepPriorityOrderAndTellTheirOwner)
{
    auto creature = std::make_shared<Monster>();
    // Turned before the dolls are attached, so that they have to take the current column on
    // arrival: south-west gives west.
    creature->setDirection(Plx::SouthWest);
    std::vector<PaperdollPtr> dolls;
    for (auto [id, priority] : {std::pair{10, 2}, {11, 1}, {12, 2}, {13, 0}}) {
        auto doll = std::make_shared<Paperdoll>(uint16_t(id), 0);
        doll->setPriority(uint8_t(priority));
        listen(*doll, {"onAttach", "onDetach"});
        creature->attachPaperdoll(doll);
        dolls.push_back(doll);
    }
    // A null doll is ignored, so the order below has four entries.
    creature->attachPaperdoll(nullptr);
    EXPECT_EQ(dolls[0]->getDirection(), Plx::West) << "the creature's column";
    std::vector<int> order;
    for (const auto& doll : creature->getPaperdolls())
        order.push_back(doll->getId());
    // Priority 0 comes first, then 1, then the two with priority 2 in attach order, 10 before 12.
    EXPECT_EQ(order, (std::vector<int>{13, 11, 10, 12}));
    EXPECT_EQ(takeEvents(), "") << "attached a pass later";
    g_dispatcher.poll();
    EXPECT_EQ(takeEvents(), "onAttach object; onAttach object; onAttach object; onAttach object");

    EXPECT_TRUE(creature->hasPaperdoll(11));
    EXPECT_EQ(creature->getPaperdollById(12), dolls[2]);
    EXPECT_TRUE(creature->detachPaperdollById(11));
    EXPECT_EQ(takeEvents(), "onDetach object") << "at once";
    EXPECT_FALSE(creature->detachPaperdollById(11));
    EXPECT_FALSE(creature->hasPaperdoll(11));
    // Detaching by priority takes all dolls that have it, here 10 and 12, so two events follow.
    EXPECT_TRUE(creature->detachPaperdollByPriority(2));
    EXPECT_EQ(takeEvents(), "onDetach object; onDetach object");
    EXPECT_FALSE(creature->detachPaperdollByPriority(2));
    creature->clearPaperdolls();
    // Doll 13 was the last one left, so clearing raises one event.
    EXPECT_EQ(takeEvents(), "onDetach object");
    EXPECT_TRUE(creature->getPaperdolls().empty());
}

// A creature without text has no text object, and reading its text does not create one. The first
// setText does, and later ones reuse it.
TEST_F(CreatureTest, TheTextAboveIsAStaticTextMadeOnFirstUse)
{
    auto creature = std::make_shared<Monster>();
    EXPECT_EQ(creature->getText(), "");
    EXPECT_FALSE(creature->getStaticText());
    creature->setText("Hail", Color(255, 0, 0));
    const StaticTextPtr text = creature->getStaticText();
    ASSERT_TRUE(text);
    EXPECT_EQ(creature->getText(), "Hail");
    EXPECT_EQ(text->getColor(), Color(255, 0, 0));
    // Changing the existing object means that anyone holding the pointer sees the new text and
    // colour.
    creature->setText("Again", Color(0, 0, 255));
    EXPECT_EQ(creature->getStaticText(), text) << "the same text";
    EXPECT_EQ(text->getText(), "Again");
    // Clearing empties the text and resets the colour to white, but the object remains.
    creature->clearText();
    EXPECT_EQ(creature->getText(), "");
    EXPECT_EQ(text->getColor(), Color::white);
}

namespace {
// A view that does nothing but count the requests for a refresh, so that the test can tell an
// unneeded one from a missing one.
class CountingView : public MapViewBase
{
public:
    void requestVisibleTilesUpdate() override { ++updates; }
    int updates = 0;
};
} // namespace

TEST_F(CreatureTest, CreationPlacementLightAndTheFollowedCreature)
{
    auto creature = std::make_shared<Monster>();
    listen(*creature, {"onCreate", "onPositionChange"});
    creature->onCreate();
    EXPECT_EQ(takeEvents(), "onCreate");
    creature->setPosition(Position(5, 6, 7));
    EXPECT_EQ(takeEvents(), "onPositionChange 5,6,7 nil") << "the invalid position reaches Lua as nil";

    // The creature's light wins over its type's when coloured and at least as bright.
    struct Case
    {
        uint8_t intensity, color;
        bool own, hasLight;
    };
    creature->setOutfit(look(1, 0, 1));
    // The type's light here has intensity 0 and colour 215. With {3, 0} the colour 0 makes the
    // type's light win, yet hasLight stays true, because it goes by the creature's own intensity.
    for (const Case c : {Case{0, 215, true, false}, {3, 0, false, true}, {3, 100, true, true}, {0, 10, true, false}}) {
        creature->setLight({c.intensity, c.color});
        const Light& light = creature->getLight();
        // When the creature's light is not used, both values must come from the type: colour 215
        // and, below, intensity 0.
        EXPECT_EQ(light.color, c.own ? c.color : 215) << int(c.intensity) << '/' << int(c.color);
        EXPECT_EQ(light.intensity, c.own ? c.intensity : 0) << int(c.intensity) << '/' << int(c.color);
        EXPECT_EQ(creature->hasLight(), c.hasLight) << int(c.intensity) << '/' << int(c.color);
    }

    // The creature the camera follows refreshes the views when it moved.
    auto view = std::make_shared<CountingView>();
    // The view is installed before the creature is placed, so a refresh caused by the first
    // appearance would be counted.
    standInWorldHost().mapView = view;
    auto followed = placed(Position(10, 10, 7));
    EXPECT_EQ(view->updates, 0) << "it had no old position";
    // Set after the placement. From here on a reappearance on another square should ask for a
    // refresh.
    followed->setCameraFollowed(true);
    followed->onDisappear();
    followed->onAppear();
    EXPECT_EQ(view->updates, 0) << "placed where it was";
    followed->onDisappear();
    followed->setPosition(Position(11, 10, 7));
    followed->onAppear();
    // The request is made inside onAppear, before the dispatcher runs.
    EXPECT_EQ(view->updates, 1);
    g_dispatcher.poll();
    // These two come from the unmarked move to the neighbouring square. The reappearance in place
    // raised nothing.
    EXPECT_EQ(takeEvents(), "onDisappear; onAppear");
}
