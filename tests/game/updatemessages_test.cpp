// The creature update, effect, missile, text, world light, attachment and
// feature messages, encoded by our game peer from the message tables and
// fed whole to the real message parser: what each leaves on the creature or
// the map, the creature's Lua events in order, the log, and every cut.
#include <fmt/format.h>

#include "messagecases.h"

#include "assets/thingtypemanager.h"
#include "base/core/clock.h"
#include "base/core/dispatcher.h"
#include "base/core/light.h"
#include "base/stdext/color.h"
#include "game/game.h"
#include "lua/luainterface.h"
#include "net/inputmessage.h"
#include "support/luachunks.h"
#include "world/things/animatedtext.h"
#include "world/attached/attachedeffect.h"
#include "world/attached/attachedeffectmanager.h"
#include "world/creatures/creature.h"
#include "world/things/effect.h"
#include "world/gameconfig.h"
#include "world/map/map.h"
#include "world/map/mapviewbase.h"
#include "world/things/missile.h"
#include "world/attached/paperdoll.h"
#include "world/attached/paperdollmanager.h"
#include "world/tiles/tile.h"

using namespace messagecases::names;
using messagecases::noRecord;

namespace {

constexpr uint32_t RatId = 0x40000010;
constexpr uint32_t GhostId = 0x40000099; // never known
// The highest effect id; with the unused id 0 the loaded list has 41 entries.
constexpr int Effects = 40;
constexpr int Missiles = 6;
// The square that effects, texts and missiles of these rows aim at. clearMap() takes effects off
// this tile alone, so a row that leaves one elsewhere needs its own cleaning.
const Position UpdateHere{100, 100, 7};

// The loop starts at 1 and adds five missile records, and the header then states six. Count and
// records have to agree, so a change of Missiles must reach both.
json updateAssets()
{
    json desc = parserkit::thingsDescription({json::object()}, 20, Effects);
    for (int i = 1; i < Missiles; ++i)
        desc["records"].push_back({{"category", 3}});
    desc["header"][4] = Missiles;
    return desc;
}

struct UpdateRow
{
    const char* name;
    Context context;
    json message;
    // May be left empty, as may check: run() and prepare() test them first, because calling an
    // empty std::function throws.
    std::function<void()> setup;
    std::function<void(const Outcome&)> check;
    // Compared even when a row leaves it out: the default, an empty text, says that the message
    // raises none of the events listened for.
    std::string events; // the creature events raised, in order
    // For a protocol that differs from the client version, such as client 1203 speaking protocol
    // 1202.
    uint16_t protocol = 0; // 0: the client version
    bool sentinel = true;  // false: the body must be read to its end
};

// A test here is a table of rows handed to run(), which encodes them together, then prepares,
// feeds and checks them one by one. State lives in globals, the map, the game and the Lua list of
// events, so prepare() has to bring them back to a known start before each feed.
class UpdateMessagesTest : public GameTest
{
protected:
    void SetUp() override
    {
        kit = std::make_unique<Kit>(Context{1098, {}, 10}, updateAssets());
        // note() makes a handler that writes its name and, from the first argument after the
        // object, a number or text as it stands or the length of a list. Health 40 becomes
        // "onHealthPercentChange 40"; an outfit, being neither, leaves the bare "onOutfitChange".
        g_lua.runBuffer(R"(
            events = {}
            function note(name)
                return function(self, ...)
                    local line = name
                    local first = ...
                    if type(first) == 'number' or type(first) == 'string' then line = line .. ' ' .. first end
                    if type(first) == 'table' and first[1] then line = line .. ' ' .. #first end
                    events[#events + 1] = line
                end
            end
            function listen(object)
                for _, name in ipairs({'onHealthPercentChange', 'onOutfitChange', 'onSpeedChange', 'onBaseSpeedChange',
                                       'onSkullChange', 'onShieldChange', 'onTypeChange', 'onIconsChange'}) do
                    object[name] = note(name)
                end
            end
            function watch(object) object.onAttach = note('onAttach') object.onDetach = note('onDetach') end
        )", "=updateMessages");
    }
    // The two registries and the map's light are global and would carry over into the next test.
    // The map is cleared while the kit still exists, and the base teardown comes last.
    void TearDown() override
    {
        g_attachedEffects.clear();
        g_paperdolls.clear();
        clearMap();
        kit.reset();
        g_map.setLight(Light{});
        GameTest::TearDown();
    }

    // Reads the list and empties it in one step, so calling it without using the result throws
    // away what was noted so far. The events are joined in the order they came, which makes the
    // comparison one of order too.
    std::string takeEvents()
    {
        const std::string text = dvtest::luaEval("table.concat(events, ', ')");
        g_lua.runBuffer("events = {}", "=take");
        return text;
    }

    // Encodes every row's message in its context, then feeds each after a
    // clean map and its setup, and every cut of it.
    void run(const std::vector<UpdateRow>& rows, bool cuts = true)
    {
        std::vector<json> cases;
        for (const UpdateRow& row : rows) {
            // A copy, because the rows are const; the context goes into the copy so that the peer
            // encodes the message for the right version and features.
            json c = row.message;
            c["context"] = parserkit::contextJson(row.context);
            // Left out when 0, and the client version in the context then stands for both.
            if (row.protocol)
                c["protocol"] = row.protocol;
            cases.push_back(c);
        }
        // One call for the whole table; the bodies come back in the order of the rows.
        const std::vector<std::string> bodies = kit->encode(cases);
        for (size_t i = 0; i < rows.size(); ++i) {
            const UpdateRow& row = rows[i];
            SCOPED_TRACE(row.name);
            prepare(row);
            // The first byte of a body is its opcode. The cast keeps one such as 0x83 from turning
            // negative where char is signed.
            const Outcome out = kit->feedBody(bodies[i], uint8_t(bodies[i][0]), noRecord(), row.sentinel);
            // Without the sentinel a warning of the parser's own fails the
            // kit's check; the body must still be read whole.
            if (row.sentinel)
                EXPECT_TRUE(out.passed) << out.why;
            else
                EXPECT_TRUE(out.passed || out.why.rfind("the body is not read to its end: 0 bytes unread", 0) == 0) << out.why;
            if (row.check)
                row.check(out);
            // After the check and before the cuts: those feeds raise events of their own, which
            // must not mix with the row's.
            EXPECT_EQ(takeEvents(), row.events);
            if (!cuts)
                continue;
            // Starts at 1 so that the opcode is there, and stops one short of the full body: a
            // body of 6 bytes is fed as its first 1, 2, 3, 4 and 5.
            for (size_t cut = 1; cut < bodies[i].size(); ++cut) {
                // Prepared anew for every cut, since a feed may have changed or removed something
                // on the creature or the map before it ran out of bytes.
                prepare(row);
                const Outcome part = kit->feedBody(bodies[i].substr(0, cut), uint8_t(bodies[i][0]), noRecord(), false);
                const std::vector<std::string> errors = part.lines(Fw::LogError);
                EXPECT_FALSE(part.readPastEnd) << "cut at " << cut;
                // The emptiness test comes first, so back() is not called on an empty list.
                EXPECT_TRUE(!errors.empty() && errors.back().find("InputMessage eof reached") != std::string::npos)
                    << "cut at " << cut << ": " << part.why;
            }
            // Throws away what the cut messages raised.
            takeEvents();
        }
    }

    // Tiles keep their effects when cleaned: every short-lived thing goes too.
    static void clearMap()
    {
        if (const TilePtr& tile = g_map.getTile(UpdateHere))
            for (const EffectPtr& effect : tile->getEffects())
                g_map.removeThing(effect);
        // Missiles are kept by floor and not on tiles, so clearing the tile does not reach them
        // and each floor is gone through.
        for (int z = 0; z <= g_gameConfig.getMapMaxZ(); ++z) {
            // A copy: removeThing() takes the missile out of the floor's own list while the loop
            // runs.
            const std::vector<MissilePtr> missiles = g_map.getFloorMissiles(uint8_t(z)).toVector();
            for (const MissilePtr& missile : missiles)
                g_map.removeThing(missile);
        }
        // Copied for the same reason as the missiles.
        const std::vector<AnimatedTextPtr> texts = g_map.getAnimatedTexts();
        for (const AnimatedTextPtr& text : texts)
            g_map.removeAnimatedText(text);
        Kit::resetMap({UpdateHere});
    }

    void prepare(const UpdateRow& row)
    {
        // Texts wait in this queue until it is polled. Polling first brings those of the last feed
        // onto the map, where clearMap() then removes them; the other way round they would turn up
        // in this row.
        g_mapTextDispatcher.poll();
        clearMap();
        Kit::apply(row.context);
        // After apply(), so that the row's protocol has the last word over the context's version.
        if (row.protocol)
            g_game.setProtocolVersion(row.protocol);
        if (row.setup)
            row.setup();
        // The setup's deferred events are not the message's.
        g_dispatcher.poll();
        // The setup itself may raise events, as attaching an effect does; they are dropped so that
        // the row lists just what the message raises.
        takeEvents();
    }

    std::unique_ptr<Kit> kit;
};

// A known monster with Lua fields for its events.
std::shared_ptr<Monster> known(uint32_t id = RatId)
{
    // Makes a new creature at each call, so a row starts from default values and not from what an
    // earlier message or cut left behind.
    auto creature = std::make_shared<Monster>();
    creature->setId(id);
    creature->setName("Rat");
    g_map.addCreature(creature);
    // The object goes through a Lua global, as that is how listen() can be handed it; the next
    // creature takes over the same name.
    g_lua.pushObject(creature);
    g_lua.setGlobal("subject");
    g_lua.runBuffer("listen(subject)", "=listen");
    return creature;
}

// Looks the creature up again at each use. It gives null when the map has none, so the checks
// count on a setup that called known().
CreaturePtr rat() { return g_map.getCreatureById(RatId); }

// The debug text of a missing creature never reaches the log (the logger
// drops that level): what shows is that nothing was made or changed and no
// error was written, the body read to its end.
std::function<void(const Outcome&)> missing(const std::string& parser, uint32_t id = GhostId)
{
    // Captures by value, as the check runs long after the arguments are gone. The parser's name is
    // there to label a failure and takes no part in the check.
    return [=](const Outcome& out) {
        EXPECT_FALSE(g_map.getCreatureById(id)) << parser;
        EXPECT_EQ(out.lines(Fw::LogError), std::vector<std::string>{}) << parser;
    };
}

// A wrapper because a row's setup takes no arguments and returns nothing: the default id of
// known() is lost once it is used through a pointer, and it would still ask for one.
void ratKnown() { known(); }

// Beside the row that shows the change, an update has one for a creature the map lacks: the fields
// after the id must still be read there, or the sentinel behind the body would be misread.
TEST_F(UpdateMessagesTest, CreatureUpdates)
{
    const Context c1098{1098, {}};
    // Events are part of the expectation: light and unpass change the creature without one, while
    // health, skull, shield and type report the new value.
    const std::vector<UpdateRow> rows = {
        {"health", c1098, message("creature_health", {{"creature", RatId}, {"percent", 40}}), ratKnown,
         [](const Outcome&) { EXPECT_EQ(rat()->getHealthPercent(), 40); }, "onHealthPercentChange 40"},
        {"health of a missing creature", c1098, message("creature_health", {{"creature", GhostId}, {"percent", 40}}),
         ratKnown, missing("parseCreatureHealth"), ""},
        {"light, silently", c1098, message("creature_light", {{"creature", RatId}, {"intensity", 6}, {"colour", 215}}),
         ratKnown, [](const Outcome&) { EXPECT_EQ(rat()->getLight(), (Light{6, 215})); }, ""},
        {"light of a missing creature", c1098, message("creature_light", {{"creature", GhostId}, {"intensity", 6}}),
         ratKnown, missing("parseCreatureLight"), ""},
        {"outfit with its mount part", {1098, {12}},
         message("creature_outfit", {{"creature", RatId}, {"outfit", {{"type", 5}, {"head", 3}, {"mount", 368}}}}),
         ratKnown,
         [](const Outcome&) {
             // Feature 12 brings the mount part into the outfit; a parser that left it out would
             // stop short of the end of the body.
             EXPECT_EQ(rat()->getOutfit().getId(), 5);
             EXPECT_EQ(rat()->getOutfit().getHead(), 3);
             EXPECT_EQ(rat()->getOutfit().getMount(), 368);
         },
         "onOutfitChange"},
        {"outfit of a missing creature", {1098, {12}},
         message("creature_outfit", {{"creature", GhostId}, {"outfit", {{"type", 5}, {"mount", 368}}}}), ratKnown,
         missing("parseCreatureOutfit"), ""},
        {"speed at 1058 has no base speed", {1058, {}}, message("creature_speed", {{"creature", RatId}, {"speed", 300}}),
         ratKnown, [](const Outcome&) { EXPECT_EQ(rat()->getSpeed(), 300); }, "onSpeedChange 300"},
        {"speed at 1059 with base speed 0 sets only the speed", {1059, {}},
         message("creature_speed", {{"creature", RatId}, {"speed", 300}, {"baseSpeed", 0}}), ratKnown,
         [](const Outcome&) {
             // The base speed of 0 is read but raises no onBaseSpeedChange; the next row sends 250
             // and gets both events.
             EXPECT_EQ(rat()->getSpeed(), 300);
             EXPECT_EQ(rat()->getBaseSpeed(), 0);
         },
         "onSpeedChange 300"},
        {"speed at 1059 with a base speed sets both, the speed first", {1059, {}},
         message("creature_speed", {{"creature", RatId}, {"speed", 300}, {"baseSpeed", 250}}), ratKnown,
         [](const Outcome&) {
             EXPECT_EQ(rat()->getSpeed(), 300);
             EXPECT_EQ(rat()->getBaseSpeed(), 250);
         },
         "onSpeedChange 300, onBaseSpeedChange 250"},
        {"speed of a missing creature", {1059, {}},
         message("creature_speed", {{"creature", GhostId}, {"speed", 300}, {"baseSpeed", 250}}), ratKnown,
         missing("parseCreatureSpeed"), ""},
        {"skull", c1098, message("creature_skull", {{"creature", RatId}, {"skull", 4}}), ratKnown,
         [](const Outcome&) { EXPECT_EQ(rat()->getSkull(), 4); }, "onSkullChange 4"},
        {"skull of a missing creature", c1098, message("creature_skull", {{"creature", GhostId}, {"skull", 4}}), ratKnown,
         missing("parseCreatureSkulls"), ""},
        {"shield", c1098, message("creature_shield", {{"creature", RatId}, {"shield", 3}}), ratKnown,
         [](const Outcome&) { EXPECT_EQ(rat()->getShield(), 3); }, "onShieldChange 3"},
        {"shield of a missing creature", c1098, message("creature_shield", {{"creature", GhostId}, {"shield", 3}}),
         ratKnown, missing("parseCreatureShields"), ""},
        {"unpass 1: not passable", c1098, message("creature_unpass", {{"creature", RatId}, {"unpass", 1}}),
         [] { known()->setPassable(true); }, [](const Outcome&) { EXPECT_FALSE(rat()->isPassable()); }, ""},
        {"unpass 0: passable", c1098, message("creature_unpass", {{"creature", RatId}, {"unpass", 0}}),
         [] { known()->setPassable(false); }, [](const Outcome&) { EXPECT_TRUE(rat()->isPassable()); }, ""},
        {"unpass of a missing creature", c1098, message("creature_unpass", {{"creature", GhostId}, {"unpass", 1}}),
         ratKnown, missing("parseCreatureUnpass"), ""},
        {"type", c1098, message("creature_type", {{"creature", RatId}, {"type", 3}}), ratKnown,
         [](const Outcome&) { EXPECT_EQ(rat()->getType(), 3); }, "onTypeChange 3"},
        {"type of a missing creature", c1098, message("creature_type", {{"creature", GhostId}, {"type", 3}}), ratKnown,
         missing("parseCreatureType"), ""},
    };
    run(rows);
}

// Two squares are in play, a timed one and a static one. Opcode 0x86 sets the timed one; 0x93
// chooses by a mark type that it carries from 1076 on. These changes raise none of the events
// listened for, so the rows look at the creature itself.
TEST_F(UpdateMessagesTest, Marks)
{
    // Expects the state of both squares, so a mark that shows the right one but also touches the
    // other fails.
    const auto squares = [](bool timed, bool fixed) {
        return [=](const Outcome&) {
            EXPECT_EQ(rat()->isTimedSquareVisible(), timed);
            EXPECT_EQ(rat()->isStaticSquareVisible(), fixed);
        };
    };
    // Starts with the timed square hidden, so seeing it afterwards is the message's doing.
    const auto timedOnly = [] { known()->hideTimedSquare(); };
    // Starts with both squares shown, so that type 0 has something to hide on each side. The
    // colours 5 and 9 differ from those the messages send.
    const auto both = [] {
        const auto r = known();
        r->addTimedSquare(5);
        r->showStaticSquare(Color::from8bit(9));
    };
    const std::vector<UpdateRow> rows = {
        {"0x86 at 1280 adds a timed square", {1280, {}}, message("creature_mark", {{"creature", RatId}, {"colour", 30}}),
         timedOnly,
         [](const Outcome&) {
             // The colour byte goes through the same 8-bit palette as from8bit(), so 30 is
             // compared as a colour and not as a number.
             EXPECT_TRUE(rat()->isTimedSquareVisible());
             EXPECT_EQ(rat()->getTimedSquareColor(), Color::from8bit(30));
         }},
        {"0x86 of a missing creature", {1280, {}}, message("creature_mark", {{"creature", GhostId}, {"colour", 30}}),
         timedOnly, missing("parseCreatureMark")},
        {"0x93 at 1075 has no mark type: a timed square", {1075, {}},
         message("creatures_mark", {{"creature", RatId}, {"colour", 30}}), timedOnly, squares(true, false)},
        {"0x93 at 1076 type 0 hides both squares", {1076, {}},
         message("creatures_mark", {{"creature", RatId}, {"markType", 0}, {"colour", 30}}), both, squares(false, false)},
        {"0x93 type 0 hides the one square shown", {1098, {}},
         message("creatures_mark", {{"creature", RatId}, {"markType", 0}, {"colour", 30}}),
         [] { known()->showStaticSquare(Color::from8bit(9)); }, squares(false, false)},
        {"0x93 type 1 adds a timed square", {1098, {}},
         message("creatures_mark", {{"creature", RatId}, {"markType", 1}, {"colour", 30}}), timedOnly,
         squares(true, false)},
        {"0x93 type 2 colour 0 shows the static square in colour 1", {1098, {}},
         message("creatures_mark", {{"creature", RatId}, {"markType", 2}, {"colour", 0}}), timedOnly,
         [](const Outcome&) {
             // Colour 0 is raised to 1 for the static square; the next row's 40 passes through
             // unchanged.
             EXPECT_TRUE(rat()->isStaticSquareVisible());
             EXPECT_FALSE(rat()->isTimedSquareVisible());
             EXPECT_EQ(rat()->getStaticSquareColor(), Color::from8bit(1));
         }},
        {"0x93 type 2 colour 40", {1098, {}},
         message("creatures_mark", {{"creature", RatId}, {"markType", 2}, {"colour", 40}}), timedOnly,
         [](const Outcome&) { EXPECT_EQ(rat()->getStaticSquareColor(), Color::from8bit(40)); }},
        {"0x93 of a missing creature", {1098, {}},
         message("creatures_mark", {{"creature", GhostId}, {"markType", 2}, {"colour", 40}}), timedOnly,
         missing("parseCreaturesMark")},
    };
    run(rows);
}

TEST_F(UpdateMessagesTest, TrappersAndCreatureData)
{
    // Nine ids in a row from GhostId on, none of them known, so the error about their number is
    // the one line the log may have.
    std::vector<uint32_t> nine;
    for (uint32_t i = 0; i < 9; ++i)
        nine.push_back(GhostId + i);
    const std::vector<UpdateRow> rows = {
        {"trappers: a known and a missing one", {1280, {}}, message("trappers", {{"ids", {RatId, GhostId}}}), ratKnown,
         [](const Outcome& out) {
             // Builds the check and calls it at once, which adds that no error at all was written
             // for the id the map lacks.
             missing("parseTrappers")(out);
             EXPECT_FALSE(out.logged(Fw::LogError, "ProtocolGame::parseTrappers: too many trappers"));
         }},
        {"nine trappers: the error, and all nine read", {1280, {}}, message("trappers", {{"ids", nine}}), ratKnown,
         [](const Outcome& out) {
             EXPECT_TRUE(out.logged(Fw::LogError, "ProtocolGame::parseTrappers: too many trappers"));
             // One error for the list and not one for each id; that the body was read to its end
             // is already checked by run().
             EXPECT_EQ(out.lines(Fw::LogError).size(), 1u);
         }},
        {"data 0 reads a whole known creature", {1098, {}},
         message("creature_data", {{"creature", RatId}, {"type", 0},
                                   {"description", {{"creature", RatId}, {"kind", "known"}, {"health", 55}, {"speed", 180}}}}),
         ratKnown, [](const Outcome&) { EXPECT_EQ(rat()->getHealthPercent(), 55); },
         "onHealthPercentChange 55, onOutfitChange, onSpeedChange 180"},
        {"data 11 sets the vocation silently", {1098, {}},
         message("creature_data", {{"creature", RatId}, {"type", 11}, {"value", 4}}), ratKnown,
         [](const Outcome&) { EXPECT_EQ(rat()->getVocation(), 4); }},
        {"data 13 likewise", {1098, {}}, message("creature_data", {{"creature", RatId}, {"type", 13}, {"value", 9}}),
         ratKnown, [](const Outcome&) { EXPECT_EQ(rat()->getVocation(), 9); }},
        {"data 12 for a missing creature", {1098, {}},
         message("creature_data", {{"creature", GhostId}, {"type", 12}, {"value", 9}}), ratKnown,
         missing("parseCreatureData")},
        {"data 14: the icons in message order", {1098, {}},
         message("creature_data", {{"creature", RatId}, {"type", 14}, {"icons", {{1, 2, 300}, {4, 5, 600}}}}), ratKnown,
         [](const Outcome&) {
             const auto& icons = rat()->getIcons();
             // Leaves this lambda alone when it fails, so run() still goes on to compare the
             // events. It also guards the indexing below.
             ASSERT_EQ(icons.size(), 2u);
             // The icons are kept as sent, {1, 2, 300} and {4, 5, 600}. They arrive one by one:
             // the two events carry 1 and 4, the first value of each.
             EXPECT_EQ(icons[0].a, 1);
             EXPECT_EQ(icons[0].b, 2);
             EXPECT_EQ(icons[0].c, 300);
             EXPECT_EQ(icons[1].a, 4);
             EXPECT_EQ(icons[1].c, 600);
         },
         "onIconsChange 1, onIconsChange 4"},
        {"data 14 for a missing creature logs twice and reads the list", {1098, {}},
         message("creature_data", {{"creature", GhostId}, {"type", 14}, {"icons", {{1, 2, 300}, {4, 5, 600}}}}),
         ratKnown,
         [](const Outcome& out) {
             // Both functions that meet the missing creature are named, the list's reader and the
             // adding of an icon; neither may create it or write an error.
             missing("parseCreatureData")(out);
             missing("addCreatureIcon")(out);
         }},
        {"data 5 reads only the id and the type", {1098, {}}, message("creature_data", {{"creature", RatId}, {"type", 5}}),
         ratKnown, [](const Outcome&) { EXPECT_EQ(rat()->getVocation(), 0); }},
    };
    run(rows);
}

// The effects on the square UpdateHere, as "id/alpha" texts in tile order.
std::string effectsHere()
{
    // No tile and a tile without effects both give the empty text. The alpha slot is 0 when the
    // message carries none, hence "3/0" for a plain effect 3.
    std::vector<std::string> out;
    if (const TilePtr& tile = g_map.getTile(UpdateHere))
        for (const EffectPtr& effect : tile->getEffects())
            out.push_back(fmt::format("{}/{}", effect->getId(), effect->getAlphaSlot()));
    return fmt::format("{}", fmt::join(out, " "));
}

// The missiles over a floor as "id/alpha (x,y)->(dx,dy)": where the map put
// it and its flight in squares.
std::string missilesOn(uint8_t z)
{
    std::vector<std::string> out;
    // The delta is in pixels; dividing by the sprite size turns a flight over three sprites into
    // 3.
    const int size = g_gameConfig.getSpriteSize();
    for (const MissilePtr& missile : g_map.getFloorMissiles(z))
        out.push_back(fmt::format("{}/{} ({},{})->({},{})", missile->getId(), missile->getAlphaSlot(),
                                  missile->getPosition().x, missile->getPosition().y, missile->getDelta().x / size,
                                  missile->getDelta().y / size));
    return fmt::format("{}", fmt::join(out, " "));
}

json at(const Position& p) { return json::array({p.x, p.y, p.z}); }

// The map afterwards and the errors written.
std::function<void(const Outcome&)> leaves(const std::string& effects, const std::string& missiles = "",
                                           const std::vector<std::string>& errors = {})
{
    // Takes whole lists, so an effect, missile or error beyond those named fails as surely as one
    // that is lacking. The missiles looked at are those on the floor of UpdateHere.
    return [=](const Outcome& out) {
        EXPECT_EQ(effectsHere(), effects);
        EXPECT_EQ(missilesOn(UpdateHere.z), missiles);
        std::vector<std::string> firstLines;
        // Cut at the first line break, so what follows the message in an entry is not compared. An
        // entry without a break is taken whole.
        for (const std::string& line : out.lines(Fw::LogError))
            firstLines.push_back(line.substr(0, line.find('\n')));
        EXPECT_EQ(firstLines, errors);
    };
}

class EffectMessagesTest : public UpdateMessagesTest
{
protected:
    void SetUp() override
    {
        // The clock is switched after the base setup and given back after the base teardown, so
        // the map is cleaned while the test's own time still stands.
        UpdateMessagesTest::SetUp();
        // Nothing expires unless a test moves the clock.
        g_clock.setSource(&clock);
        // Makes the global clock take over the manual time now; until the next update() it would
        // go on showing the old one.
        g_clock.update();
        // Taken from the loaded lists, which count id 0 as well: 41 effects and 7 missiles. The
        // highest valid id is therefore one less than the count.
        effectCount = int(g_things.getThingTypes(ThingCategoryEffect).size());
        missileCount = int(g_things.getThingTypes(ThingCategoryMissile).size());
    }
    void TearDown() override
    {
        UpdateMessagesTest::TearDown();
        // The clock is a member and ends with the fixture, so the global one must let go of its
        // pointer and read its usual time again.
        g_clock.setSource(nullptr);
        g_clock.update();
    }

    ManualClock clock{1'000'000'000};
    int effectCount = 0;
    int missileCount = 0;
};

// The short form, one effect id after the position, as read at protocol 1202 and below.
json effect(int id, json fields = json::object())
{
    fields["position"] = at(UpdateHere);
    fields["effect"] = id;
    return message("magic_effect", fields);
}

// The form of protocol 1203, a list whose entries begin with their type. Type 3 is followed by an
// effect id, 4 and 5 by a missile id, dx and dy; with feature 132 an alpha slot ends the entry, so
// {3, 5, 2} is effect 5 in slot 2.
json typed(json entries)
{
    return message("magic_effect", {{"position", at(UpdateHere)}, {"entries", entries}});
}

TEST_F(EffectMessagesTest, MagicEffects)
{
    // Fatal, because the ids in the table are worked out from these counts.
    ASSERT_EQ(effectCount, Effects + 1) << "the type list counts from id 0";
    ASSERT_EQ(missileCount, Missiles + 1);
    // 40, the highest valid id; effectCount itself, 41, is the lowest one refused.
    const int last = effectCount - 1;
    const std::string invalidAtCount = fmt::format("invalid effect id {}", effectCount);
    // A thousand entries that carry nothing and then effect 4, which appears only if the whole
    // list before it was read in step.
    json thousand = json::array();
    for (int i = 0; i < 1000; ++i)
        thousand.push_back({9});
    thousand.push_back({3, 4});
    // 300 % 41 is 13, a valid id that is sent as a u16. Client 750 adds 1 to what it reads: 0
    // becomes the valid 1, and 40 becomes 41, which is refused.
    const std::vector<UpdateRow> rows = {
        {"protocol 1202: one u8 id", {1202, {}}, effect(3), {}, leaves("3/0")},
        {"protocol 1202 with feature 16: a u16 id", {1202, {16}}, effect(300 % effectCount), {},
         leaves(fmt::format("{}/0", 300 % effectCount))},
        {"protocol 1202: the last id", {1202, {}}, effect(last), {}, leaves(fmt::format("{}/0", last))},
        {"protocol 1202: id 0", {1202, {}}, effect(0), {}, leaves("", "", {"invalid effect id 0"})},
        {"protocol 1202: the type count", {1202, {}}, effect(effectCount), {}, leaves("", "", {invalidAtCount})},
        {"client 750 adds 1: id 0 becomes 1", {750, {}}, effect(0), {}, leaves("1/0")},
        {"client 750: the last id becomes the count", {750, {}}, effect(last), {}, leaves("", "", {invalidAtCount})},
        {"client 751 adds nothing", {751, {}}, effect(0), {}, leaves("", "", {"invalid effect id 0"})},
        {"client 1203 at protocol 1202 reads one id", {1203, {}}, effect(3), {}, leaves("3/0"), "", 1202},
        {"protocol 1203: only the end", {1203, {}}, typed(json::array()), {}, leaves("")},
        {"protocol 1203: an effect", {1203, {}}, typed({{3, 5}}), {}, leaves("5/0")},
        {"feature 132: the alpha slot", {1203, {132}}, typed({{3, 5, 2}, {4, 1, 1, 0, 3}}), {},
         leaves("5/2", "1/3 (100,100)->(1,0)")},
        {"feature 105: u16 ids", {1203, {105}}, typed({{3, last}, {4, Missiles, 0, 1}}), {},
         leaves(fmt::format("{}/0", last), fmt::format("{}/0 (100,100)->(0,1)", Missiles))},
        {"an invalid effect is skipped, the valid one added", {1203, {}}, typed({{3, 0}, {3, 6}}), {},
         leaves("6/0", "", {"invalid effect id 0"})},
        {"an effect at the type count", {1203, {}}, typed({{3, effectCount}, {3, 6}}), {},
         leaves("6/0", "", {invalidAtCount})},
        {"an invalid missile is skipped and the list goes on", {1203, {}},
         typed({{4, missileCount, 1, 1}, {4, 0, 1, 1}, {3, 6}}), {},
         leaves("6/0", "", {fmt::format("invalid missile id {}", missileCount), "invalid missile id 0"})},
        {"type 4 flies out from the position", {1203, {}}, typed({{4, 2, 3, -2}}), {}, leaves("", "2/0 (100,100)->(3,-2)")},
        {"type 5 flies in to the position; dx and dy are signed", {1203, {}}, typed({{5, 2, -1, 2}}), {},
         leaves("", "2/0 (100,100)->(1,-2)")},
        {"types 1, 2, 6 and 7 are read and dropped", {1203, {}},
         typed({{1, 3}, {2, 3}, {6, 3, 0x0303}, {7, 3, 3, 0x0303}, {3, 4}}), {}, leaves("4/0")},
        {"types 8 to 255 carry nothing", {1203, {}}, typed({{8}, {9}, {200}, {255}, {3, 4}}), {}, leaves("4/0")},
        {"a thousand type-9 entries", {1203, {}}, typed(thousand), {}, leaves("4/0")},
        {"floor 16: the map takes neither effect nor missile", {1203, {}},
         message("magic_effect", {{"position", {100, 100, 16}}, {"entries", {{3, 4}, {4, 2, 1, 1}, {5, 2, 1, 1}}}}), {},
         [](const Outcome& out) {
             // The floor lies outside the map, so not even an empty tile may have been made for
             // it.
             EXPECT_FALSE(g_map.getTile(Position{100, 100, 16}));
             // Goes through all 256 values of a u8, so a missile that ended up on some other floor
             // would be found too.
             for (int z = 0; z < 256; ++z)
                 EXPECT_TRUE(g_map.getFloorMissiles(uint8_t(z)).empty()) << z;
             EXPECT_TRUE(out.lines(Fw::LogError).empty());
         }},
    };
    run(rows);
}

TEST_F(EffectMessagesTest, TypedMissilesFlyTheirPath)
{
    // The map keeps the square it was given; the path is from the other end.
    Kit::apply({1203, {}});
    // Fed by hand and not through run(), so the context is added here as run() would do it.
    json entry = typed({{5, 2, -1, 2}});
    entry["context"] = parserkit::contextJson({1203, {}});
    const std::vector<std::string> bodies = kit->encode({entry});
    kit->feedBody(bodies[0], 0x83, noRecord());
    const auto& missiles = g_map.getFloorMissiles(UpdateHere.z);
    // Fatal, since begin() of an empty list must not be dereferenced below.
    ASSERT_EQ(missiles.size(), 1u);
    // The entry's -1 and 2 are added to (100, 100) to give the start. From (99, 102) the way leads
    // one square right and two up.
    EXPECT_EQ((*missiles.begin())->getDirection(), Plx::NorthEast) << "from (99, 102) to (100, 100)";
}

TEST_F(EffectMessagesTest, DistanceMissilesAndTexts)
{
    // Three squares east on the same floor, which missilesOn() writes as (3,0).
    const Position far{103, 100, 7};
    const auto shot = [&](int id, const Position& from, const Position& to) {
        return message("distance_missile", {{"source", at(from)}, {"to", at(to)}, {"missile", id}});
    };
    // Builds the wanted text with the same class and compares words, colour and place, so the row
    // does not need to know how 180 becomes a colour.
    const auto textRow = [](const AnimatedTextPtr& wanted) {
        return [=](const Outcome&) {
            // The parser leaves the text in the map's queue; without this poll the list would
            // still be empty.
            g_mapTextDispatcher.poll();
            const auto& texts = g_map.getAnimatedTexts();
            ASSERT_EQ(texts.size(), 1u);
            EXPECT_EQ(texts[0]->getText(), wanted->getText());
            EXPECT_EQ(texts[0]->getColor(), wanted->getColor());
            EXPECT_EQ(texts[0]->getPosition(), UpdateHere);
        };
    };
    // With feature 95 the opcode 0x85 is another message: a type, followed by a word for types 0
    // and 2 and by nothing for type 3. It must be read to its end and leave no missile.
    const std::vector<UpdateRow> rows = {
        {"0x85: from, to and a u8 id", {1098, {}}, shot(2, UpdateHere, far), {}, leaves("", "2/0 (100,100)->(3,0)")},
        {"0x85 with feature 77: a u16 id", {1098, {77}}, shot(Missiles, UpdateHere, far), {},
         leaves("", fmt::format("{}/0 (100,100)->(3,0)", Missiles))},
        {"0x85: id 0", {1098, {}}, shot(0, UpdateHere, far), {}, leaves("", "", {"invalid missile id 0"})},
        {"0x85: the type count", {1098, {}}, shot(Missiles + 1, UpdateHere, far), {},
         leaves("", "", {fmt::format("invalid missile id {}", Missiles + 1)})},
        {"0x85 from floor 16 is refused by the map", {1098, {}}, shot(2, Position{100, 100, 16}, far), {},
         [](const Outcome& out) {
             // The start of the flight is off the map here, the target is not; the refusal shows
             // on no floor and writes no error.
             for (int z = 0; z < 256; ++z)
                 EXPECT_TRUE(g_map.getFloorMissiles(uint8_t(z)).empty()) << z;
             EXPECT_TRUE(out.lines(Fw::LogError).empty());
         }},
        {"0x85 with feature 95: type 0 and a word", {1098, {95}},
         message("ignored_typed_value", {{"type", 0}, {"value", 0x8585}}), {}, leaves("")},
        {"0x85 with feature 95: type 2 and a word", {1098, {95}},
         message("ignored_typed_value", {{"type", 2}, {"value", 0x8585}}), {}, leaves("")},
        {"0x85 with feature 95: type 3 alone", {1098, {95}}, message("ignored_typed_value", {{"type", 3}}), {},
         leaves("")},
        {"0x84 at 1319: an animated text in its colour", {1319, {}},
         message("animated_text", {{"position", at(UpdateHere)}, {"colour", 180}, {"text", "125"}}), {},
         textRow(std::make_shared<AnimatedText>("125", 180))},
    };
    run(rows);
}

TEST_F(EffectMessagesTest, RemoveMagicEffect)
{
    // Checks its own result, because a row that expects an empty square would also pass if the
    // effect had never been there.
    const auto withEffect = [] {
        const auto e = std::make_shared<Effect>();
        e->setId(5);
        g_map.addThing(e, UpdateHere, -1);
        ASSERT_EQ(effectsHere(), "5/0");
    };
    const auto remove = [](int id) { return message("remove_magic_effect", {{"position", at(UpdateHere)}, {"effect", id}}); };
    // The effect goes by its id: 5 is on the tile, so 5 removes it and 7 leaves it. Without a tile
    // the message is read and nothing is done.
    const std::vector<UpdateRow> rows = {
        {"the effect of the id goes", {1320, {}}, remove(5), withEffect, leaves("")},
        {"a u16 id with feature 105", {1320, {105}}, remove(5), withEffect, leaves("")},
        {"a tile without that effect: nothing, no log", {1320, {}}, remove(7), withEffect,
         [](const Outcome& out) {
             EXPECT_EQ(effectsHere(), "5/0");
             // Counts the whole log and not just errors, so a warning from the parser itself would
             // show.
             EXPECT_EQ(out.log.size(), 1u) << "only the sentinel's warning";
         }},
        {"no tile: nothing", {1320, {}}, remove(5), {}, leaves("")},
        {"an invalid id: the warning", {1320, {}}, remove(0), withEffect,
         [](const Outcome& out) {
             // This row switches the sentinel off, the last value in it, since the parser's own
             // warning is expected. The empty events and the 0 before it are spelled out to reach
             // that member.
             EXPECT_EQ(effectsHere(), "5/0");
             EXPECT_TRUE(out.logged(Fw::LogWarning, "[ProtocolGame::parseRemoveMagicEffect] - Invalid effectId type 0"));
         },
         "", 0, false},
    };
    run(rows);
}

TEST_F(EffectMessagesTest, MissilesLeaveTheMap)
{
    Kit::apply({1098, {}});
    const Position far{103, 104, 7};
    const auto shot = [&](const Position& to) {
        return message("distance_missile", {{"source", at(UpdateHere)}, {"to", at(to)}, {"missile", 2}});
    };
    // Encoded before the local variable below takes the name message, which hides the function
    // that shot() calls.
    const std::vector<std::string> bodies = kit->encode({shot(UpdateHere), shot(far)});
    // Parsed without a poll: the zero-length one is on the map until the next.
    TestProtocolGame protocol;
    const auto message = std::make_shared<InputMessage>();
    message->setBuffer(bodies[0]);
    // The buffer was filled directly, so reading has to be set to where its content begins, which
    // is the opcode.
    message->setReadPos(message->getHeaderPos());
    protocol.parseMessage(message);
    // Source and target are one square, so the flight has no length, yet the map takes the missile
    // at first.
    EXPECT_EQ(missilesOn(UpdateHere.z), "2/0 (100,100)->(0,0)");
    // Runs the removal, which was put off to the dispatcher and not done while the message was
    // parsed.
    g_dispatcher.poll();
    EXPECT_EQ(missilesOn(UpdateHere.z), "");

    // The map holds the only reference to the longer one.
    kit->feedBody(bodies[1], 0x85, noRecord());
    ASSERT_EQ(g_map.getFloorMissiles(UpdateHere.z).size(), 1u);
    // Takes out the number alone; a pointer kept in the test would be a second reference and could
    // hide that the missile goes too early.
    const int64_t flight = int64_t((*g_map.getFloorMissiles(UpdateHere.z).begin())->getDuration());
    // With a duration of 0 there would be no moment at which the missile is still flying.
    ASSERT_GT(flight, 0);
    // The two steps close in on the landing: one millisecond before it the missile must be there,
    // and after 2 more, one past it, gone. Each needs update() for the clock to show the new time
    // and poll() to run what is due.
    clock.advanceMillis(flight - 1);
    g_clock.update();
    g_dispatcher.poll();
    EXPECT_EQ(g_map.getFloorMissiles(UpdateHere.z).size(), 1u) << "still flying";
    clock.advanceMillis(2);
    g_clock.update();
    g_dispatcher.poll();
    EXPECT_EQ(missilesOn(UpdateHere.z), "") << "landed";
}

TEST_F(EffectMessagesTest, WorldLight)
{
    const auto light = [](int intensity, int colour) {
        return message("world_light", {{"intensity", intensity}, {"colour", colour}});
    };
    // The event carries the new light first and the old one second. any_cast throws if an argument
    // is not a Light, and the size is checked before either is taken.
    const auto lightEvent = [](const Light& now, const Light& before) {
        return [=](const Outcome& out) {
            EXPECT_EQ(g_map.getLight(), now);
            ASSERT_EQ(out.events.size(), 1u);
            EXPECT_EQ(out.events[0].name, "onWorldLightChange");
            ASSERT_EQ(out.events[0].args.size(), 2u);
            EXPECT_EQ(std::any_cast<Light>(out.events[0].args[0]), now);
            EXPECT_EQ(std::any_cast<Light>(out.events[0].args[1]), before);
        };
    };
    // The setup gives the old light: from intensity 250 and colour 11 both change, from 40 and 215
    // the colour alone, and equal values must raise no event.
    const std::vector<UpdateRow> rows = {
        {"a new light: both in the event", {1098, {}}, light(40, 215), [] { g_map.setLight(Light{250, 11}); },
         lightEvent(Light{40, 215}, Light{250, 11})},
        {"the colour alone changes", {1098, {}}, light(40, 12), [] { g_map.setLight(Light{40, 215}); },
         lightEvent(Light{40, 12}, Light{40, 215})},
        {"the same light: set, no event", {1098, {}}, light(40, 215), [] { g_map.setLight(Light{40, 215}); },
         [](const Outcome& out) {
             EXPECT_EQ(g_map.getLight(), (Light{40, 215}));
             EXPECT_TRUE(out.events.empty());
         }},
    };
    run(rows);
}

// Registers the effects and paperdolls that the messages name by id, with Lua handlers on the
// registered objects. What a creature gets is a copy, and the rows expect the handlers to be heard
// from the copies too.
class AttachmentMessagesTest : public UpdateMessagesTest
{
protected:
    void SetUp() override
    {
        UpdateMessagesTest::SetUp();
        // Ids 1 and 2 stand for the effect things 11 and 12, both within the 40 types of the
        // assets. Id 9, used below, stays unregistered.
        for (const uint16_t id : {1, 2}) {
            g_lua.pushObject(g_attachedEffects.registerByThing(id, fmt::format("e{}", id), uint16_t(10 + id), ThingCategoryEffect));
            g_lua.setGlobal("template");
            g_lua.runBuffer("watch(template)", "=watch");
        }
        for (const uint16_t id : {10, 11, 12}) {
            const PaperdollPtr doll = g_paperdolls.registerPaperdoll(id, 1);
            // Fatal in SetUp, so the test body is not run with a doll lacking.
            ASSERT_TRUE(doll);
            // Priorities 1, 2 and 3 for the ids 10, 11 and 12, so an id and a priority cannot be
            // taken for each other when detaching.
            doll->setPriority(uint8_t(id - 9));
            g_lua.pushObject(doll);
            g_lua.setGlobal("template");
            g_lua.runBuffer("watch(template)", "=watch");
        }
    }
};

// The ids in the order the creature holds them, an empty text for none; dollIds() does the same
// for paperdolls.
std::string effectIds(const CreaturePtr& creature)
{
    std::vector<int> ids;
    for (const AttachedEffectPtr& effect : creature->getAttachedEffects())
        ids.push_back(effect->getId());
    return fmt::format("{}", fmt::join(ids, " "));
}

std::string dollIds(const CreaturePtr& creature)
{
    std::vector<int> ids;
    for (const PaperdollPtr& doll : creature->getPaperdolls())
        ids.push_back(doll->getId());
    return fmt::format("{}", fmt::join(ids, " "));
}

std::function<void(const Outcome&)> ratHas(const std::string& effects, const std::string& dolls = "")
{
    return [=](const Outcome& out) {
        EXPECT_EQ(effectIds(rat()), effects);
        EXPECT_EQ(dollIds(rat()), dolls);
        // Any error fails the row, and each line is reported on its own.
        for (const std::string& line : out.lines(Fw::LogError))
            ADD_FAILURE() << line;
    };
}

// A view that keeps the shaders it is given.
struct ShaderView : MapViewBase
{
    std::vector<std::string> shaders;
    // Writes the name and both fades as one text, so a single comparison covers all arguments.
    void setShader(const std::string& name, float fadeIn, float fadeOut) override
    {
        shaders.push_back(fmt::format("{} {} {}", name, fadeIn, fadeOut));
    }
};

// Shared by the setup and the check of one row: the first makes the view, the second reads it and
// lets it go.
std::shared_ptr<ShaderView> g_shaderView;

TEST_F(AttachmentMessagesTest, EffectsShadersAndTyping)
{
    const auto attach = [](uint32_t id, int effect) {
        return message("attached_effect", {{"creature", id}, {"effect", effect}});
    };
    // Attaches the registered effect itself and not a copy, which is enough for the detach rows.
    // The onAttach it raises is dropped by prepare().
    const auto withEffect = [] { known()->attachEffect(g_attachedEffects.getById(1)); };
    const auto typing = [](bool on) { return [on](const Outcome&) { EXPECT_EQ(rat()->getTyping(), on); }; };
    const std::vector<UpdateRow> rows = {
        {"0x34 attaches a copy of the registered effect", {1098, {}}, attach(RatId, 1), ratKnown,
         [](const Outcome& out) {
             // The id shows that the right effect was chosen, the pointer that the registered one
             // was not handed out.
             ratHas("1")(out);
             EXPECT_NE(rat()->getAttachedEffects()[0], g_attachedEffects.getById(1)) << "a copy";
         },
         "onAttach"},
        {"0x34 with an unregistered id attaches nothing", {1098, {}}, attach(RatId, 9), ratKnown,
         [](const Outcome&) { EXPECT_EQ(effectIds(rat()), ""); }},
        {"0x34 for a missing creature", {1098, {}}, attach(GhostId, 1), ratKnown, missing("parseAttachedEffect")},
        {"0x35 detaches the effect of the id", {1098, {}},
         message("detach_effect", {{"creature", RatId}, {"effect", 1}}), withEffect, ratHas(""), "onDetach"},
        {"0x35 with another id keeps it", {1098, {}}, message("detach_effect", {{"creature", RatId}, {"effect", 2}}),
         withEffect, ratHas("1")},
        {"0x35 for a missing creature", {1098, {}}, message("detach_effect", {{"creature", GhostId}, {"effect", 1}}),
         withEffect, missing("parseDetachEffect")},
        {"0x36 with an empty name clears the shader", {1098, {}},
         message("creature_shader", {{"creature", RatId}, {"shader", ""}}), ratKnown,
         [](const Outcome&) { EXPECT_EQ(rat()->getShaderId(), 0); }},
        {"0x36 with a name the shaders lack clears it", {1098, {}},
         message("creature_shader", {{"creature", RatId}, {"shader", "outline"}}), ratKnown,
         [](const Outcome&) { EXPECT_EQ(rat()->getShaderId(), 0); }},
        {"0x36 for a missing creature", {1098, {}},
         message("creature_shader", {{"creature", GhostId}, {"shader", "outline"}}), ratKnown,
         missing("parseCreatureShader")},
        {"0x37 without a map view reads the name", {1098, {}}, message("map_shader", {{"shader", "fog"}}), {},
         [](const Outcome& out) { EXPECT_TRUE(out.lines(Fw::LogError).empty()); }},
        {"0x37 hands the name to the map's first view, without fades", {1098, {}},
         message("map_shader", {{"shader", "fog"}}),
         [] {
             g_shaderView = std::make_shared<ShaderView>();
             g_map.addMapView(g_shaderView);
         },
         [](const Outcome&) {
             // The list is compared whole, so a second call of setShader() would fail it as well.
             EXPECT_EQ(g_shaderView->shaders, (std::vector<std::string>{"fog 0 0"}));
             g_map.removeMapView(g_shaderView);
             g_shaderView.reset();
         }},
        {"0x38 typing 1", {1098, {}}, message("creature_typing", {{"creature", RatId}, {"typing", 1}}), ratKnown,
         typing(true)},
        {"0x38 typing 7 is on", {1098, {}}, message("creature_typing", {{"creature", RatId}, {"typing", 7}}), ratKnown,
         typing(true)},
        {"0x38 typing 0", {1098, {}}, message("creature_typing", {{"creature", RatId}, {"typing", 0}}),
         [] { known()->setTyping(true); }, typing(false)},
        {"0x38 for a missing creature", {1098, {}}, message("creature_typing", {{"creature", GhostId}, {"typing", 1}}),
         ratKnown, missing("parseCreatureTyping")},
    };
    run(rows);
}

TEST_F(AttachmentMessagesTest, Paperdolls)
{
    const auto attach = [](uint32_t id, json doll) {
        return message("attach_paperdoll", {{"creature", id}, {"paperdoll", doll}});
    };
    // Puts on clones, so the registered dolls keep their own state from row to row. The rat then
    // wears 10, 11 and 12 with the priorities 1, 2 and 3.
    const auto withDolls = [] {
        const auto r = known();
        for (const uint16_t id : {10, 11, 12})
            r->attachPaperdoll(g_paperdolls.getById(id)->clone());
    };
    // Not missing(): these messages do write an error for an unknown creature, and the rat that is
    // known must stay without dolls.
    const auto missingDoll = [](uint32_t id) {
        return [id](const Outcome& out) {
            EXPECT_EQ(dollIds(rat()), "");
            EXPECT_TRUE(out.logged(Fw::LogError, fmt::format("could not get creature with id {}", id)))
                << fmt::format("{}", fmt::join(out.lines(Fw::LogError), " | "));
        };
    };
    // The value 0x0102 means two things. In mode 1 its low byte, 2, is a priority and takes off
    // doll 11; in mode 0 the whole of it, 258, is an id that is not worn, so all three stay.
    const std::vector<UpdateRow> rows = {
        {"0x3C attaches a copy with the record's overrides", {1098, {}},
         attach(RatId, {{"paperdoll", 11}, {"priority", 7}, {"shader", "s"}}), ratKnown,
         [](const Outcome& out) {
             ratHas("", "11")(out);
             // The record's 7 replaces the 2 that the registered doll 11 has.
             EXPECT_EQ(rat()->getPaperdolls()[0]->getPriority(), 7);
             EXPECT_NE(rat()->getPaperdolls()[0], g_paperdolls.getById(11));
         },
         "onAttach"},
        {"0x3C with an id the creature has changes nothing", {1098, {}},
         attach(RatId, {{"paperdoll", 11}, {"priority", 7}}), withDolls,
         [](const Outcome&) {
             // The order and the priority of 2 show that the second doll 11 was dropped, and not
             // put in place of the first.
             EXPECT_EQ(dollIds(rat()), "10 11 12");
             EXPECT_EQ(rat()->getPaperdollById(11)->getPriority(), 2) << "the first one stays";
         }},
        {"0x3C with an unregistered id", {1098, {}}, attach(RatId, {{"paperdoll", 40}, {"shader", "long name"}}),
         ratKnown, [](const Outcome&) { EXPECT_EQ(dollIds(rat()), ""); }},
        {"0x3C for a missing creature reads the whole record", {1098, {}},
         attach(GhostId, {{"paperdoll", 11}, {"shader", "a shader name"}}), ratKnown, missingDoll(GhostId)},
        {"0x3D mode 1, value 0x0102: priority 2 goes", {1098, {}},
         message("detach_paperdoll", {{"creature", RatId}, {"mode", 1}, {"value", 0x0102}}), withDolls,
         ratHas("", "10 12"), "onDetach"},
        {"0x3D mode 0: the id goes", {1098, {}},
         message("detach_paperdoll", {{"creature", RatId}, {"mode", 0}, {"value", 12}}), withDolls, ratHas("", "10 11"),
         "onDetach"},
        {"0x3D mode 0 with an id not worn", {1098, {}},
         message("detach_paperdoll", {{"creature", RatId}, {"mode", 0}, {"value", 0x0102}}), withDolls,
         ratHas("", "10 11 12")},
        {"0x3D for a missing creature", {1098, {}},
         message("detach_paperdoll", {{"creature", GhostId}, {"mode", 0}, {"value", 12}}), ratKnown,
         missingDoll(GhostId)},
    };
    run(rows);
}

TEST_F(AttachmentMessagesTest, Features)
{
    const auto features = [](json pairs) { return message("features", {{"pairs", pairs}}); };
    // Takes the features that must be on and those that must be off, so a pair that switches the
    // wrong one is seen from either list.
    const auto on = [](std::vector<int> set, std::vector<int> clear) {
        return [=](const Outcome&) {
            for (const int f : set)
                EXPECT_TRUE(g_game.getFeature(uint8_t(f))) << f;
            for (const int f : clear)
                EXPECT_FALSE(g_game.getFeature(uint8_t(f))) << f;
        };
    };
    // Feature 6 is on from the context, so its 0 is a real change; the 2 sent for 137 shows that a
    // value other than 1 switches on as well. Without pairs the context's features stay as they
    // are.
    const std::vector<UpdateRow> rows = {
        {"pairs in order: on, off, 137 on", {1098, {6}}, features({{5, 1}, {6, 0}, {137, 2}}), {}, on({5, 137}, {6})},
        {"no pairs", {1098, {6}}, features(json::array()), {}, on({6}, {5})},
    };
    run(rows);
}

TEST_F(AttachmentMessagesTest, AFeatureOutsideTheSetEndsTheMessage)
{
    // 138 follows directly on 137, which the test above switches on; 255 is the largest value of
    // the byte.
    for (const int bad : {138, 200, 255}) {
        SCOPED_TRACE(bad);
        // Clears the features on each pass: 5 is set by the message before the error, and would
        // otherwise still be on from the pass before.
        Kit::apply({1098, {}});
        // The bad pair sits in the middle: 5 before it must take effect and 6 after it must not,
        // so what was read up to the error is kept and not undone.
        json features = message("features", {{"pairs", {{5, 1}, {bad, 1}, {6, 1}}}});
        features["context"] = parserkit::contextJson({1098, {}});
        const std::vector<std::string> bodies = kit->encode({features});
        const Outcome out = kit->feedBody(bodies[0], 0x43, noRecord());
        EXPECT_TRUE(g_game.getFeature(5));
        EXPECT_FALSE(g_game.getFeature(6));
        const std::vector<std::string> errors = out.lines(Fw::LogError);
        // One error for the message, and a guard for the indexing below.
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find("last opcode: 0x43"), std::string::npos) << errors[0];
        // The cause must stand alone between "): " and the line end, so a longer text that merely
        // contains it does not pass.
        EXPECT_NE(errors[0].find("): invalid bitset position\n"), std::string::npos) << errors[0];
        EXPECT_TRUE(out.lines(Fw::LogWarning).empty()) << "the rest, the sentinel too, is dropped";
    }
    // The client goes on with the next message.
    Kit::apply({1098, {}});
    json next = message("features", {{"pairs", {{7, 1}}}});
    next["context"] = parserkit::contextJson({1098, {}});
    // Feature 7 was in none of the messages before, so finding it on shows that this message was
    // read and not a leftover.
    EXPECT_TRUE(kit->feedBody(kit->encode({next})[0], 0x43, noRecord()).passed);
    EXPECT_TRUE(g_game.getFeature(7));
}

} // namespace
