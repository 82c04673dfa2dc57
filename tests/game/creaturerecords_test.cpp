// Creature and outfit records, encoded by our game peer from the message
// tables and read by the real message parser: the object each record finds
// or makes, what it sets, the creature's Lua events in order, and every cut.
#include <fmt/format.h>

#include "parserkit.h"

#include "world/creatures/creature.h"
#include "world/creatures/localplayer.h"

#include "base/core/dispatcher.h"
#include "base/stdext/color.h"
#include "game/game.h"
#include "lua/luainterface.h"
#include "support/luachunks.h"
#include "world/attached/attachedeffect.h"
#include "world/attached/attachedeffectmanager.h"
#include "world/map/map.h"
#include "world/attached/paperdoll.h"
#include "world/attached/paperdollmanager.h"

using namespace gametest;
using nlohmann::json;
using parserkit::Context;
using parserkit::Kit;
using parserkit::Outcome;

namespace {

constexpr uint32_t LocalId = 0x10000001;

// The Lua side of this fixture is one global list, events. Handlers made by note append to it,
// listen puts them on a single object, and takeEvents reads the list and empties it, so a test can
// compare a whole sequence of calls with one string.
class CreatureRecordsTest : public GameTest
{
protected:
    // note adds the first argument to its line only when that is a number or a string. This is why
    // the expected texts read 'onSpeedChange 220' but a bare 'onOutfitChange'; a test that cares
    // about the outfit has to look at the creature. listen must be defined here because known()
    // calls it by name.
    void SetUp() override
    {
        kit = std::make_unique<Kit>(Context{1098, {}, 10}, parserkit::thingsDescription({json::object(), json::object()}));
        // The game's own player, offline: the login made it, nothing listens.
        g_game.loginWorld("acc", "pw", "Testworld", "127.0.0.1", 9, "Knight Rho", "", "");
        g_game.processDisconnect();
        // The player object has to outlive the disconnect, since later setups call
        // getLocalPlayer()->setId without testing the pointer. A fatal failure in SetUp keeps
        // GoogleTest from running the test body.
        ASSERT_TRUE(g_game.getLocalPlayer());
        // Every event below lands in one list, in order.
        g_lua.runBuffer(R"(
            events = {}
            function note(name)
                return function(self, ...)
                    local line = name
                    local first = ...
                    if type(first) == 'number' or type(first) == 'string' then line = line .. ' ' .. first end
                    events[#events + 1] = line
                end
            end
            function listen(object)
                for _, name in ipairs({'onChangeName', 'onHealthPercentChange', 'onOutfitChange', 'onSpeedChange',
                                       'onSkullChange', 'onShieldChange', 'onIconsChange'}) do
                    object[name] = note(name)
                end
            end
            Monster.onCreate = note('onCreate')
            Npc.onCreate = note('onCreate')
            Player.onCreate = note('onCreate')
        )", "=creatureRecords");
    }
    // onCreate sits on the class tables Monster, Npc and Player, not on one object, so it is set
    // to nil by hand. The effect and paperdoll managers are global as well; emptying them lets the
    // next test register ids such as 2, 3 and 10 from nothing. The kit goes before the base class
    // tears down.
    void TearDown() override
    {
        g_lua.runBuffer("Monster.onCreate = nil Npc.onCreate = nil Player.onCreate = nil", "=creatureRecords");
        g_attachedEffects.clear();
        g_paperdolls.clear();
        kit.reset();
        GameTest::TearDown();
    }

    // An empty list gives an empty string, which is what a row without an events text expects.
    // Calling this and ignoring the result is how tests drop the events of their own preparation.
    std::string takeEvents()
    {
        // The text is built before the list is replaced. The handlers look up events as a global
        // each time they run, so those installed earlier write to the new table without being set
        // again.
        const std::string text = dvtest::luaEval("table.concat(events, ', ')");
        g_lua.runBuffer("events = {}", "=take");
        return text;
    }

    std::unique_ptr<Kit> kit;
};

// A known creature of that id with Lua fields for its events.
template<typename T = Monster>
std::shared_ptr<T> known(uint32_t id, const std::string& name = "Rat")
{
    // The name is set before listen installs the handlers, so giving the creature its first name
    // records no onChangeName. The id is set before the creature goes to the map, because records
    // and found() look it up by that id.
    auto creature = std::make_shared<T>();
    creature->setId(id);
    creature->setName(name);
    g_map.addCreature(creature);
    g_lua.pushObject(creature);
    g_lua.setGlobal("subject");
    g_lua.runBuffer("listen(subject)", "=listen");
    return creature;
}

// fields is taken by value, so the caller's object stays as it was. Keys that a row leaves out are
// filled by the peer: the expected events show a health of 100 and a speed of 220 for rows that
// name neither.
json creature(uint32_t id, json fields = json::object())
{
    fields["record"] = "creature";
    fields["creature"] = id;
    return fields;
}

CreaturePtr found(uint32_t id) { return g_map.getCreatureById(id); }

// setup may be left empty in the first test, which checks it before calling; the test of body
// fields calls it without a check, so each row there must give one. check is called
// unconditionally in both. An events text left out means that no recorded event may be raised.
struct CreatureRow
{
    const char* name;
    Context context;
    json record;
    std::function<void()> setup;
    std::function<void(const Outcome&)> check;
    std::string events; // the events raised, in order
};

void expectError(const Outcome& out, const std::string& error)
{
    EXPECT_TRUE(out.logged(Fw::LogError, error)) << fmt::format("{}", fmt::join(out.lines(Fw::LogError), " | "));
}

TEST_F(CreatureRecordsTest, TheObjectEachRecordFindsOrMakes)
{
    // Builds a check for one id and one predicate. The ASSERT comes first because later lines
    // dereference out.thing; it returns from the inner lambda only, so the remaining rows still
    // run. Comparing with found(id) proves that the object returned is the one the map holds.
    const auto isA = [](uint32_t id, auto test) {
        return [id, test](const Outcome& out) {
            ASSERT_TRUE(out.thing);
            EXPECT_EQ(out.thing, found(id)) << "registered";
            EXPECT_TRUE(test(*std::static_pointer_cast<Creature>(out.thing)));
            EXPECT_EQ(out.thing->getId(), id);
        };
    };
    const auto player = [](const Creature& c) { return c.isPlayer() && !c.isLocalPlayer(); };
    const auto monster = [](const Creature& c) { return c.isMonster(); };
    const auto npc = [](const Creature& c) { return c.isNpc(); };
    // setup assigns this and the checks read it, so the lambdas capture it by reference. It also
    // keeps the old object alive after the map lets go of it; a new creature therefore can't get
    // the same address, and comparing pointers is enough to tell the two apart.
    std::shared_ptr<Monster> reused;
    // A creature made by a record raises only onCreate, because listen was never run on it and the
    // other handlers are set per object. A reused creature has them and shows its whole series of
    // events. In the rows at version 900 the id alone decides the kind, so 0x40000001 is a
    // monster; in the later versions the class does.
    const std::vector<CreatureRow> rows = {
        {"class 0 makes a player", {1098, {}}, creature(0x10000002, {{"class", 0}, {"name", "Ann"}}), {},
         isA(0x10000002, player), "onCreate"},
        {"class 1 makes a monster", {1098, {}}, creature(0x40000002, {{"class", 1}, {"name", "Rat"}}), {},
         isA(0x40000002, monster), "onCreate"},
        {"class 2 makes an NPC", {1098, {}}, creature(0x80000002, {{"class", 2}}), {}, isA(0x80000002, npc), "onCreate"},
        {"class 5 makes a monster", {1098, {}}, creature(0x40000003, {{"class", 5}}), {}, isA(0x40000003, monster),
         "onCreate"},
        {"class 6 makes nothing and the body is read", {1098, {}}, creature(0x40000004, {{"class", 6}}), {},
         [](const Outcome& out) {
             // The loop also demands out.passed, so an invalid class must not end the read: the
             // fields behind it are still consumed, though there is no object to take them.
             EXPECT_FALSE(out.thing);
             EXPECT_FALSE(found(0x40000004));
             expectError(out, "ProtocolGame::getCreature: creature type is invalid");
         }},
        {"before 910 the id 0x40000001 is a monster", {900, {}}, creature(0x40000001), {}, isA(0x40000001, monster),
         "onCreate"},
        {"before 910 the id 0x10000005 is a player", {900, {}}, creature(0x10000005), {}, isA(0x10000005, player),
         "onCreate"},
        {"before 910 the id 5 is an NPC", {900, {}}, creature(5), {}, isA(5, npc), "onCreate"},
        {"before 910 the id 0x80000000 is an NPC", {900, {}}, creature(0x80000000), {}, isA(0x80000000, npc), "onCreate"},
        {"remove id equal to id reuses the known creature", {1098, {}},
         creature(7, {{"remove", 7}, {"class", 1}, {"name", "Big Rat"}}), [&] { reused = known(7); },
         [&](const Outcome& out) {
             // remove and id are both 7, so the same object comes back and no onCreate is
             // recorded. The name goes from Rat to Big Rat, hence onChangeName.
             EXPECT_EQ(out.thing, reused);
             EXPECT_EQ(reused->getName(), "Big Rat");
         },
         "onChangeName Big Rat, onHealthPercentChange 100, onOutfitChange, onSpeedChange 220"},
        {"remove id 5, id 7: 5 goes and 7 is new", {1098, {}}, creature(7, {{"remove", 5}, {"class", 1}}),
         [&] { reused = known(7); known(5); },
         [&](const Outcome& out) {
             // The setup registers both 7 and 5. Because remove (5) differs from the id (7), the
             // parser makes a fresh object even though 7 is already in the map, and the fresh one
             // takes its place there.
             EXPECT_FALSE(found(5));
             ASSERT_TRUE(out.thing);
             EXPECT_NE(out.thing, reused);
             EXPECT_EQ(found(7), out.thing);
         },
         "onCreate"},
        {"kind 0x62 finds the known creature", {1098, {}}, creature(7, {{"kind", "known"}, {"health", 40}}),
         [&] { reused = known(7); },
         [&](const Outcome& out) {
             EXPECT_EQ(out.thing, reused);
             EXPECT_EQ(reused->getHealthPercent(), 40);
         },
         "onHealthPercentChange 40, onOutfitChange, onSpeedChange 220"},
        {"kind 0x62 for an unknown id reads the body and changes nothing", {1281, {41, 54, 102, 103, 128}},
         creature(8, {{"kind", "known"}, {"icons", {{1, 2, 3}}}, {"type", 3}, {"bodyMaster", 9}, {"square", 4},
                      {"paperdolls", {{{"paperdoll", 1}}}}, {"shader", "x"}, {"effects", {1, 2}}}),
         [&] { reused = known(7); },
         [&](const Outcome& out) {
             // Only 7 is known, so 8 can't be found. The record fills many optional parts, among
             // them icons, effects, paperdolls and a shader, so the read has to step over them
             // with no creature to set. The empty events text shows that creature 7 isn't touched
             // either.
             EXPECT_FALSE(out.thing);
             EXPECT_FALSE(found(8));
             expectError(out, "ProtocolGame::getCreature: server said that a creature is known, but it's not");
         }},
        {"1281, class 3 with another master: a monster of type 4", {1281, {41}},
         creature(0x40000005, {{"class", 3}, {"master", 99}, {"type", 3}, {"bodyMaster", 99}}), {},
         [](const Outcome& out) {
             // class 3 still makes a Monster. The record says type 3, but its master 99 is not the
             // local player, so the stored type is TypeSummonOther. The next row sends the same
             // type with the local player's id as master, and there it stays TypeSummonOwn.
             const auto c = std::dynamic_pointer_cast<Monster>(out.thing);
             ASSERT_TRUE(c);
             EXPECT_EQ(c->getType(), Creature::TypeSummonOther);
             EXPECT_EQ(c->getMasterId(), 99u);
         },
         "onCreate"},
        {"1281, a summon of the local player keeps type 3", {1281, {41}},
         creature(0x40000006, {{"class", 3}, {"master", LocalId}, {"type", 3}, {"bodyMaster", LocalId}}),
         [] { g_game.getLocalPlayer()->setId(LocalId); },
         [](const Outcome& out) {
             ASSERT_TRUE(out.thing);
             EXPECT_EQ(std::static_pointer_cast<Creature>(out.thing)->getType(), Creature::TypeSummonOwn);
             EXPECT_EQ(std::static_pointer_cast<Creature>(out.thing)->getMasterId(), LocalId);
         },
         "onCreate"},
        {"1281 without feature 41: the vocation byte is always there", {1281, {}},
         creature(0x10000009, {{"class", 0}, {"vocation", 7}}), {},
         [](const Outcome& out) {
             ASSERT_TRUE(out.thing);
             EXPECT_EQ(std::static_pointer_cast<Creature>(out.thing)->getVocation(), 7);
         },
         "onCreate"},
        {"the local player by id is not made again", {1098, {}}, creature(LocalId, {{"class", 0}, {"name", "Knight Rho"}}),
         [] { g_game.getLocalPlayer()->setId(LocalId); },
         [](const Outcome& out) {
             EXPECT_EQ(out.thing, g_game.getLocalPlayer());
             EXPECT_TRUE(g_game.getLocalPlayer()->isKnown());
         }},
        {"the local player by name before it has an id", {1098, {}},
         creature(LocalId, {{"class", 0}, {"name", "Knight Rho"}}), [] { g_game.getLocalPlayer()->setId(0); },
         [](const Outcome& out) {
             // An id of 0 stands for a local player that has none yet. Then the name is enough to
             // match, and the record's id is taken over. The two rows after this mark the limits:
             // once the id is LocalId, the same name with 0x10000003 makes another player, and a
             // monster of that name doesn't match even while the id is 0.
             EXPECT_EQ(out.thing, g_game.getLocalPlayer());
             EXPECT_EQ(g_game.getLocalPlayer()->getId(), LocalId);
         }},
        {"another player of that name once the local one has an id", {1098, {}},
         creature(0x10000003, {{"class", 0}, {"name", "Knight Rho"}}), [] { g_game.getLocalPlayer()->setId(LocalId); },
         isA(0x10000003, player), "onCreate"},
        {"a monster of the local player's name is no local player", {1098, {}},
         creature(0x40000009, {{"class", 1}, {"name", "Knight Rho"}}), [] { g_game.getLocalPlayer()->setId(0); },
         isA(0x40000009, monster), "onCreate"},
        {"feature 22 formats the name", {1098, {22}}, creature(0x40000007, {{"class", 1}, {"name", "old rat king"}}), {},
         [](const Outcome& out) {
             ASSERT_TRUE(out.thing);
             EXPECT_EQ(std::static_pointer_cast<Creature>(out.thing)->getName(), "Old Rat King");
         },
         "onCreate"},
    };
    const auto bodies = kit->encodeRows(rows);
    for (size_t i = 0; i < rows.size(); ++i) {
        const CreatureRow& row = rows[i];
        SCOPED_TRACE(row.name);
        Kit::apply(row.context);
        if (row.setup)
            row.setup();
        // Events raised by setup are dropped here, so the comparison below holds those of the
        // record alone.
        takeEvents();
        const Outcome out = kit->feed(bodies[i], Kit::decoder("creature"));
        ASSERT_TRUE(out.passed) << out.why;
        row.check(out);
        EXPECT_EQ(takeEvents(), row.events);
        Kit::resetMap();

        // The callback restores the starting state for the cuts. A body cut late may already have
        // removed one creature or registered another, and without the reset and a new setup the
        // next cut would begin from that changed map. An empty list means that no cut failed.
        EXPECT_EQ(kit->cutFailures(bodies[i], Kit::decoder("creature"),
                                   [&] {
                                       Kit::resetMap();
                                       if (row.setup)
                                           row.setup();
                                   }),
                  std::vector<std::string>{});
        Kit::resetMap();
        takeEvents();
    }
}

// Each row works on a fresh monster 7, so even the peer's default health of 100 and speed of 220
// count as changes and appear in the events.
TEST_F(CreatureRecordsTest, BodyFieldsOfAKnownCreature)
{
    std::shared_ptr<Monster> rat;
    // Emblem, type and icon start at 2, 1 and 3 and a square is showing, so a field that is kept
    // can be told from one that is replaced or cleared.
    const auto setup = [&] {
        rat = known(7);
        rat->setEmblem(2);
        rat->setType(1);
        rat->setIcon(3);
        rat->showStaticSquare(Color::white);
    };
    // remove equal to the id together with class 1 sends the full form of the record yet keeps the
    // known creature. The name repeats the one known() gave, so no onChangeName appears in these
    // rows.
    const auto reuse = [](json fields) {
        fields["remove"] = 7;
        fields["class"] = 1;
        fields["name"] = "Rat";
        return creature(7, fields);
    };
    const std::vector<CreatureRow> rows = {
        {"an emblem, type and icon of 0 keep the old values", {1098, {14, 41, 54}}, reuse({}), setup,
         [&](const Outcome&) {
             // For these three fields 0 means no change, not a value to store. The square works
             // differently: 0 is a real colour, as the next row shows, and 0xFF is the value that
             // takes it away.
             EXPECT_EQ(rat->getEmblem(), 2);
             EXPECT_EQ(rat->getType(), 1);
             EXPECT_EQ(rat->getIcon(), 3);
             EXPECT_FALSE(rat->isStaticSquareVisible()) << "0xFF hides the square";
         },
         "onHealthPercentChange 100, onOutfitChange, onSpeedChange 220"},
        {"an emblem, type and icon replace the old values", {1098, {14, 41, 54}},
         reuse({{"emblem", 4}, {"type", 2}, {"icon", 5}, {"square", 0}}), setup,
         [&](const Outcome&) {
             EXPECT_EQ(rat->getEmblem(), 4);
             EXPECT_EQ(rat->getType(), 2);
             EXPECT_EQ(rat->getIcon(), 5);
             EXPECT_TRUE(rat->isStaticSquareVisible());
             EXPECT_EQ(rat->getStaticSquareColor(), Color::from8bit(0, 1.0f));
         },
         "onHealthPercentChange 100, onOutfitChange, onSpeedChange 220"},
        {"the emblem comes only with kind 0x61", {1098, {14}}, creature(7, {{"kind", "known"}}), setup,
         [&](const Outcome&) { EXPECT_EQ(rat->getEmblem(), 2); },
         "onHealthPercentChange 100, onOutfitChange, onSpeedChange 220"},
        {"a square colour before 1281 takes a u16 after it", {1280, {41}}, reuse({{"square", 180}, {"squareExtra", 7}}),
         setup, [&](const Outcome&) { EXPECT_EQ(rat->getStaticSquareColor(), Color::from8bit(180, 1.0f)); },
         "onHealthPercentChange 100, onOutfitChange, onSpeedChange 220"},
        {"853 reads no unpass byte: not passable", {853, {}}, reuse({}), [&] { setup(); rat->setPassable(true); },
         [&](const Outcome&) { EXPECT_FALSE(rat->isPassable()); },
         "onHealthPercentChange 100, onOutfitChange, onSpeedChange 220"},
        {"854 with unpass 0: passable", {854, {}}, reuse({{"unpass", 0}}), setup,
         [&](const Outcome&) { EXPECT_TRUE(rat->isPassable()); },
         "onHealthPercentChange 100, onOutfitChange, onSpeedChange 220"},
        {"854 with unpass 1: not passable", {854, {}}, reuse({{"unpass", 1}}), [&] { setup(); rat->setPassable(true); },
         [&](const Outcome&) { EXPECT_FALSE(rat->isPassable()); },
         "onHealthPercentChange 100, onOutfitChange, onSpeedChange 220"},
        {"light, speed, skull, shield and direction", {1098, {}},
         reuse({{"light", {5, 200}}, {"speed", 300}, {"skull", 4}, {"shield", 2}, {"direction", 1}, {"health", 0}}), setup,
         [&](const Outcome&) {
             // onSkullChange and onShieldChange are expected in this row alone, the only one of
             // the table that sets them. A health of 0 is passed on as 0 rather than taken for a
             // missing value.
             EXPECT_EQ(rat->getLight(), (Light{5, 200}));
             EXPECT_EQ(rat->getDirection(), Plx::East);
             EXPECT_EQ(rat->getSkull(), 4);
             EXPECT_EQ(rat->getShield(), 2);
         },
         "onHealthPercentChange 0, onOutfitChange, onSpeedChange 300, onSkullChange 4, onShieldChange 2"},
        {"icons from 1281, each raised while read, before the rest", {1281, {}},
         reuse({{"icons", {{1, 2, 300}, {4, 5, 6}}}, {"health", 50}}), setup,
         [&](const Outcome&) {
             // The stored icon holds the three wire values in reverse: {1, 2, 300} becomes {300,
             // 2, 1}. The event carries the first wire value, so the two icons give onIconsChange
             // 1 and onIconsChange 4.
             ASSERT_EQ(rat->getIcons().size(), 2u);
             EXPECT_EQ(rat->getIcons()[0], (CreatureIcon{300, 2, 1}));
         },
         "onIconsChange 1, onIconsChange 4, onHealthPercentChange 50, onOutfitChange, onSpeedChange 220"},
    };
    const auto bodies = kit->encodeRows(rows);
    for (size_t i = 0; i < rows.size(); ++i) {
        const CreatureRow& row = rows[i];
        SCOPED_TRACE(row.name);
        Kit::apply(row.context);
        row.setup();
        takeEvents();
        const Outcome out = kit->feed(bodies[i], Kit::decoder("creature"));
        ASSERT_TRUE(out.passed) << out.why;
        EXPECT_EQ(out.thing, rat);
        row.check(out);
        EXPECT_EQ(takeEvents(), row.events);
        // GoogleTest evaluates what is streamed only when the expectation fails, so front() isn't
        // called on an empty list.
        EXPECT_TRUE(out.lines(Fw::LogError).empty()) << out.lines(Fw::LogError).front();
        Kit::resetMap();
    }
}

TEST_F(CreatureRecordsTest, AttachedEffectsAndPaperdolls)
{
    g_lua.runBuffer("function watch(e) e.onAttach = note('onAttach') e.onDetach = note('onDetach') end", "=effects");
    for (uint16_t id : {1, 2, 3}) {
        // Ids 1, 2 and 3 are tied to the effect things 11, 12 and 13. The handlers go on the
        // registered effects before any is taken out with getById; the expected events show that
        // the attached ones raise them.
        g_lua.pushObject(g_attachedEffects.registerByThing(id, fmt::format("e{}", id), uint16_t(10 + id), ThingCategoryEffect));
        g_lua.setGlobal("template");
        g_lua.runBuffer("watch(template)", "=watch");
    }
    const PaperdollPtr doll = g_paperdolls.registerPaperdoll(10, 1);
    ASSERT_TRUE(doll);
    doll->setPriority(1);

    const Context context{1281, {103, 128}};
    Kit::apply(context);
    const auto rat = known(7);
    const AttachedEffectPtr permanent = g_attachedEffects.getById(1);
    permanent->setPermanent(true);
    rat->attachEffect(permanent);
    rat->attachEffect(g_attachedEffects.getById(2));
    // poll runs what attaching may have queued on the dispatcher, and takeEvents drops it. Without
    // the pair, onAttach calls from this preparation could mix with those of the record.
    g_dispatcher.poll();
    takeEvents();

    json record = creature(7, {{"kind", "known"},
                               {"context", parserkit::contextJson(context)},
                               {"effects", {1, 3, 3, 9}},
                               {"paperdolls", {{{"paperdoll", 11}, {"head", 1}, {"shader", "none"}},
                                               {{"paperdoll", 10}, {"priority", 5}, {"color", 4}, {"legs", 9}}}}});
    const auto bodies = kit->encode({record});
    const Outcome out = kit->feed(bodies[0], Kit::decoder("creature"));
    ASSERT_TRUE(out.passed) << out.why;
    // The permanent effect stays, the temporary one goes, a listed id that is
    // permanent attaches nothing, one listed twice attaches twice.
    std::vector<std::pair<uint16_t, bool>> effects;
    for (const AttachedEffectPtr& effect : rat->getAttachedEffects())
        effects.emplace_back(effect->getId(), effect->isPermanent());
    EXPECT_EQ(effects, (std::vector<std::pair<uint16_t, bool>>{{1, true}, {3, false}, {3, false}}));
    // One onDetach for effect 2 and one onAttach for each 3. Effect 1 raises nothing as it stays
    // on, and 9, which isn't registered, only leads to the error line checked next.
    EXPECT_EQ(takeEvents(), "onHealthPercentChange 100, onOutfitChange, onSpeedChange 220, onDetach, onAttach, onAttach");
    expectError(out, "AttachedEffectManager");

    ASSERT_EQ(rat->getPaperdolls().size(), 1u) << "the unknown id attaches nothing";
    // The record's colour 4 is the common one and legs 9 overrides it for that part, so the head
    // reads 4 and the legs 9. The changes sit on the worn object; the registered one keeps
    // priority 1 and legs colour 0.
    const PaperdollPtr worn = rat->getPaperdolls()[0];
    EXPECT_NE(worn, doll) << "a copy";
    EXPECT_EQ(doll->getPriority(), 1);
    EXPECT_EQ(doll->getLegsColor(), 0);
    EXPECT_EQ(worn->getPriority(), 5);
    EXPECT_EQ(worn->getHeadColor(), 4);
    EXPECT_EQ(worn->getLegsColor(), 9);

    // Non-permanent effects from the previous record are gone after every body.
    const auto again = kit->encode({creature(7, {{"kind", "known"}, {"context", parserkit::contextJson(context)}})});
    ASSERT_TRUE(kit->feed(again[0], Kit::decoder("creature")).passed);
    ASSERT_EQ(rat->getAttachedEffects().size(), 1u);
    EXPECT_TRUE(rat->getAttachedEffects()[0]->isPermanent());
    // This body repeats the health, outfit and speed the creature already has, so none of them
    // raises an event again. What remains is the removal of the two effects with id 3.
    EXPECT_EQ(takeEvents(), "onDetach, onDetach");
    Kit::resetMap();
}

TEST_F(CreatureRecordsTest, EventsOfOneBodyInTheirOrder)
{
    g_lua.runBuffer("function watch(e) e.onAttach = note('onAttach') e.onDetach = note('onDetach') end", "=effects");
    for (uint16_t id : {2, 3}) {
        g_lua.pushObject(g_attachedEffects.registerByThing(id, fmt::format("e{}", id), uint16_t(10 + id), ThingCategoryEffect));
        g_lua.setGlobal("template");
        g_lua.runBuffer("watch(template)", "=watch");
    }
    const Context context{1281, {41, 103}};
    Kit::apply(context);
    const auto rat = known(7);
    rat->attachEffect(g_attachedEffects.getById(2));
    g_dispatcher.poll();
    // remove 7 with id 7 keeps the creature, while the values sent are new to it, so each handler
    // has a reason to run. The type shows up nowhere in the events, since listen installs no
    // handler for it.
    const auto bodies = kit->encode({creature(7, {{"context", parserkit::contextJson(context)},
                                                  {"remove", 7},
                                                  {"class", 1},
                                                  {"name", "Old Rat"},
                                                  {"icons", {{1, 2, 3}}},
                                                  {"health", 50},
                                                  {"outfit", {{"type", 2}}},
                                                  {"speed", 300},
                                                  {"skull", 1},
                                                  {"shield", 2},
                                                  {"type", 1},
                                                  {"effects", {3}}})});
    takeEvents();
    const Outcome out = kit->feed(bodies[0], Kit::decoder("creature"));
    ASSERT_TRUE(out.passed) << out.why;
    EXPECT_EQ(out.thing, rat);
    // The icon event comes ahead of health, outfit and speed. The attached effects come last, and
    // the old one is detached before the new one is attached.
    EXPECT_EQ(takeEvents(), "onChangeName Old Rat, onIconsChange 1, onHealthPercentChange 50, onOutfitChange, "
                            "onSpeedChange 300, onSkullChange 1, onShieldChange 2, onDetach, onAttach");
    EXPECT_EQ(rat->getOutfit().getId(), 2);
    Kit::resetMap();
}

TEST_F(CreatureRecordsTest, Paperdolls)
{
    const PaperdollPtr doll = g_paperdolls.registerPaperdoll(10, 1);
    ASSERT_TRUE(doll);
    doll->setPriority(1);
    doll->setColor(3);
    struct DollRow
    {
        const char* name;
        json record;
        bool made;
        int priority, head, body, legs, feet;
    };
    // Priority and colours use different marks for 'keep': 0xFF for the priority, so a 0 there is
    // a real value and replaces the 1, but 0 for a colour. In the third row the common colour 8
    // fills all four parts first, then body 2 and feet 9 replace theirs, leaving 8, 2, 8, 9.
    const std::vector<DollRow> rows = {
        {"0xFF keeps the registered priority, 0 colours keep theirs", {{"paperdoll", 10}}, true, 1, 3, 3, 3, 3},
        {"a priority and the common colour", {{"paperdoll", 10}, {"priority", 0}, {"color", 8}}, true, 0, 8, 8, 8, 8},
        {"single colours after the common one", {{"paperdoll", 10}, {"color", 8}, {"body", 2}, {"feet", 9}}, true, 1, 8, 2,
         8, 9},
        {"an unknown id makes nothing", {{"paperdoll", 11}, {"shader", "x"}}, false, 0, 0, 0, 0, 0},
    };
    std::vector<json> records;
    for (const DollRow& row : rows) {
        json record = row.record;
        record["record"] = "paperdoll";
        records.push_back(record);
    }
    const auto bodies = kit->encode(records);
    for (size_t i = 0; i < rows.size(); ++i) {
        const DollRow& row = rows[i];
        SCOPED_TRACE(row.name);
        const Outcome out = kit->feed(bodies[i], Kit::decoder("paperdoll"));
        ASSERT_TRUE(out.passed) << out.why;
        ASSERT_EQ(bool(out.paperdoll), row.made);
        if (!row.made)
            continue;
        EXPECT_NE(out.paperdoll, doll);
        EXPECT_EQ(out.paperdoll->getPriority(), row.priority);
        EXPECT_EQ(out.paperdoll->getHeadColor(), row.head);
        EXPECT_EQ(out.paperdoll->getBodyColor(), row.body);
        EXPECT_EQ(out.paperdoll->getLegsColor(), row.legs);
        EXPECT_EQ(out.paperdoll->getFeetColor(), row.feet);
        EXPECT_EQ(doll->getPriority(), 1) << "the registered one is left as it is";
        EXPECT_EQ(doll->getHeadColor(), 3);
    }
    for (const std::string& body : bodies)
        EXPECT_EQ(kit->cutFailures(body, Kit::decoder("paperdoll")), std::vector<std::string>{});
}

TEST_F(CreatureRecordsTest, IconLists)
{
    const auto bodies = kit->encode({{{"record", "icons"}, {"value", json::array()}},
                                     {{"record", "icons"}, {"value", {{1, 2, 3}, {255, 255, 65535}}}}});
    // Pins the wire form: a count byte, then for each icon two single bytes and a little-endian
    // u16, so 3 is 03 00 and 65535 is FF FF. The length 9 is given because the literal holds a
    // zero byte, at which a plain C string would end.
    EXPECT_EQ(bodies[1], std::string("\x02\x01\x02\x03\x00\xFF\xFF\xFF\xFF", 9));
    for (const std::string& body : bodies) {
        const Outcome out = kit->feed(body, Kit::decoder("icons"));
        EXPECT_TRUE(out.passed) << out.why;
        EXPECT_EQ(kit->cutFailures(body, Kit::decoder("icons")), std::vector<std::string>{});
    }
    // A known creature gets the list; for an unknown id it is read and dropped.
    const auto rat = known(7);
    takeEvents();
    parserkit::Decoder toRat = [](ProtocolGame& p, const Protocol::InputMessagePtr& m, Outcome&) {
        p.addCreatureIcon(m, 7);
    };
    ASSERT_TRUE(kit->feed(bodies[1], toRat).passed);
    EXPECT_EQ(rat->getIcons(), (std::vector<CreatureIcon>{{3, 2, 1}, {65535, 255, 255}}));
    EXPECT_EQ(takeEvents(), "onIconsChange 1, onIconsChange 255");
    parserkit::Decoder toNobody = [](ProtocolGame& p, const Protocol::InputMessagePtr& m, Outcome&) {
        p.addCreatureIcon(m, 8);
    };
    // The list must still be read in full, and unlike a known-creature record for a missing id
    // this logs no error.
    const Outcome none = kit->feed(bodies[1], toNobody);
    EXPECT_TRUE(none.passed) << none.why;
    EXPECT_TRUE(none.lines(Fw::LogError).empty());
    EXPECT_TRUE(rat->getIcons().size() == 2) << "another creature's list stays";
    Kit::resetMap();
}

TEST_F(CreatureRecordsTest, Turns)
{
    struct TurnRow
    {
        const char* name;
        uint16_t client;
        json record;
        bool passable;
        bool walking;
    };
    const std::vector<TurnRow> rows = {
        {"952 reads no unpass byte", 952, creature(7, {{"kind", "turn"}, {"direction", 3}}), false, false},
        {"953 with unpass 0: passable", 953, creature(7, {{"kind", "turn"}, {"direction", 3}, {"unpass", 0}}), true, false},
        {"953 with unpass 1: not passable", 953, creature(7, {{"kind", "turn"}, {"direction", 3}, {"unpass", 1}}), false,
         false},
    };
    std::vector<json> records;
    for (const TurnRow& row : rows) {
        json record = row.record;
        record["context"] = parserkit::contextJson({row.client, {}});
        records.push_back(record);
    }
    // This extra record stands after the rows, so bodies has one entry more than rows: the loop
    // stops at rows.size(), and bodies.back() is the turn for creature 8, which this test never
    // makes.
    records.push_back(creature(8, {{"kind", "turn"}, {"context", parserkit::contextJson({953, {}})}}));
    const auto bodies = kit->encode(records);
    for (size_t i = 0; i < rows.size(); ++i) {
        const TurnRow& row = rows[i];
        SCOPED_TRACE(row.name);
        Kit::apply({row.client, {}});
        const auto rat = known(7);
        rat->setDirection(Plx::North);
        if (row.walking) {
            rat->setPosition(Position(100, 100, 7));
            rat->walk(Position(100, 100, 7), Position(100, 101, 7));
        }
        const Outcome out = kit->feed(bodies[i], Kit::decoder("creature"));
        ASSERT_TRUE(out.passed) << out.why;
        EXPECT_EQ(out.thing, rat);
        EXPECT_EQ(rat->isPassable(), row.passable);
        EXPECT_EQ(rat->getDirection(), row.walking ? Plx::South : Plx::West);
        if (row.walking)
            EXPECT_EQ(rat->getDirectionAfterWalk(), Plx::West);
        Kit::resetMap();
    }
    SCOPED_TRACE("an unknown id: the record is read, nothing turns");
    Kit::apply({953, {}});
    const Outcome out = kit->feed(bodies.back(), Kit::decoder("creature"));
    ASSERT_TRUE(out.passed) << out.why;
    EXPECT_FALSE(out.thing);
    expectError(out, "ProtocolGame::getCreature: invalid creature");
    EXPECT_EQ(kit->cutFailures(bodies.back(), Kit::decoder("creature")), std::vector<std::string>{});
}

TEST_F(CreatureRecordsTest, Outfits)
{
    // mount is used twice: it goes into the record for the peer, and the loop picks the decoder by
    // it. An empty error means that no error may be logged, and more is optional.
    struct OutfitRow
    {
        const char* name;
        Context context;
        json look;
        bool mount;
        int category;
        int type;
        int aux;
        std::string error;
        std::function<void(const Outfit&)> more;
    };
    const int creatures = 20; // the kit's creature types are 1 to 20
    // Item types end at 101 and creature types at 20, so 102 and 21 log an error and leave 0 in
    // place of the id, while the category stays. Look type 0 turns to the item look; if that is 0
    // too, the outfit becomes effect 13.
    const std::vector<OutfitRow> rows = {
        {"a look type as u8 with colours", {1098, {}}, {{"type", 5}, {"head", 1}, {"body", 2}, {"legs", 3}, {"feet", 4}},
         false, ThingCategoryCreature, 5, 0, "",
         [](const Outfit& o) {
             EXPECT_EQ(o.getHead(), 1);
             EXPECT_EQ(o.getFeet(), 4);
             Outfit colours;
             colours.setHead(1);
             EXPECT_EQ(o.getHeadColor(), colours.getHeadColor()) << "the colour of the index";
             EXPECT_EQ(o.getAddons(), 0);
         }},
        {"a look type as u16 with addons", {1098, {42, 44}}, {{"type", 20}, {"addons", 3}}, false, ThingCategoryCreature,
         20, 0, "", [](const Outfit& o) { EXPECT_EQ(o.getAddons(), 3); }},
        {"look type 0 and item look 0: invisible", {1098, {}}, {{"type", 0}, {"auxType", 0}}, false, ThingCategoryEffect, 0,
         13, ""},
        {"look type 0 and an item look", {1098, {}}, {{"type", 0}, {"auxType", 101}}, false, ThingCategoryItem, 0, 101, ""},
        {"an item look beyond the item types", {1098, {}}, {{"type", 0}, {"auxType", 102}}, false, ThingCategoryItem, 0, 0,
         "invalid outfit looktypeex 102"},
        {"a look type beyond the creature types", {1098, {42}}, {{"type", creatures + 1}}, false, ThingCategoryCreature, 0, 0,
         fmt::format("invalid outfit looktype {}", creatures + 1)},
        {"the mount part with feature 12", {1098, {12}}, {{"type", 1}, {"mount", 9}}, true, ThingCategoryCreature, 1, 0, "",
         [](const Outfit& o) { EXPECT_EQ(o.getMount(), 9); }},
        {"mount colours from 1281", {1281, {12}}, {{"type", 1}, {"mount", 9}, {"mountColours", {1, 2, 3, 4}}}, true,
         ThingCategoryCreature, 1, 0, ""},
        {"no mount colours for mount 0", {1281, {12}}, {{"type", 1}}, true, ThingCategoryCreature, 1, 0, ""},
        {"wings, auras, effects and a shader with feature 118", {1098, {118}},
         {{"type", 1}, {"wings", 4}, {"auras", 5}, {"effects", 6}, {"shader", "glow"}}, true, ThingCategoryCreature, 1, 0,
         "",
         [](const Outfit& o) {
             EXPECT_EQ(o.getWings(), 4);
             EXPECT_EQ(o.getAuras(), 5);
             EXPECT_EQ(o.getEffects(), 6);
             EXPECT_EQ(o.getShader(), "glow");
         }},
        {"without the mount part nothing of it is read", {1098, {12, 118}}, {{"type", 1}}, false, ThingCategoryCreature, 1, 0,
         ""},
    };
    std::vector<json> records;
    for (const OutfitRow& row : rows)
        records.push_back({{"record", "outfit"},
                           {"look", row.look},
                           {"mount", row.mount},
                           {"context", parserkit::contextJson(row.context)}});
    const auto bodies = kit->encode(records);
    for (size_t i = 0; i < rows.size(); ++i) {
        const OutfitRow& row = rows[i];
        SCOPED_TRACE(row.name);
        Kit::apply(row.context);
        // The last row switches features 12 and 118 on and still uses outfit-bare: its record has
        // no mount part, so a parser that went by the features alone would take bytes that don't
        // belong to the outfit.
        const char* decoder = row.mount ? "outfit" : "outfit-bare";
        const Outcome out = kit->feed(bodies[i], Kit::decoder(decoder));
        ASSERT_TRUE(out.passed) << out.why;
        EXPECT_EQ(out.outfit.getCategory(), row.category);
        EXPECT_EQ(out.outfit.getId(), row.type);
        EXPECT_EQ(out.outfit.getAuxId(), row.aux);
        if (row.error.empty())
            EXPECT_TRUE(out.lines(Fw::LogError).empty()) << out.lines(Fw::LogError).front();
        else
            expectError(out, row.error);
        if (row.more)
            row.more(out.outfit);
        EXPECT_EQ(kit->cutFailures(bodies[i], Kit::decoder(decoder)), std::vector<std::string>{});
    }
}

} // namespace
