// The creature update, effect, missile, text, world light, attachment and
// feature messages, encoded by our game peer from the message tables and
// fed whole to the real message parser: what each leaves on the creature or
// the map, the creature's Lua events in order, the log, and every cut.
#include <fmt/format.h>

#include "parserkit.h"

#include "assets/thingtypemanager.h"
#include "base/core/light.h"
#include "base/stdext/color.h"
#include "game/game.h"
#include "game/worldlight.h"
#include "lua/luainterface.h"
#include "support/luachunks.h"
#include "world/animatedtext.h"
#include "world/attachedeffect.h"
#include "world/attachedeffectmanager.h"
#include "world/creature.h"
#include "world/effect.h"
#include "world/map.h"
#include "world/missile.h"
#include "world/paperdoll.h"
#include "world/paperdollmanager.h"
#include "world/tile.h"

using namespace gametest;
using nlohmann::json;
using parserkit::Context;
using parserkit::Kit;
using parserkit::Outcome;

namespace {

constexpr uint32_t RatId = 0x40000010;
constexpr uint32_t GhostId = 0x40000099; // never known
constexpr int Effects = 40;
constexpr int Missiles = 6;
const Position Here{100, 100, 7};

json assets()
{
    json desc = parserkit::thingsDescription({json::object()}, 20, Effects);
    for (int i = 1; i < Missiles; ++i)
        desc["records"].push_back({{"category", 3}});
    desc["header"][4] = Missiles;
    return desc;
}

json message(const std::string& name, json fields = json::object())
{
    fields["record"] = "message";
    fields["message"] = name;
    return fields;
}

const parserkit::Decoder& noDecoder()
{
    static const parserkit::Decoder none = [](ProtocolGame&, const Protocol::InputMessagePtr&, Outcome&) {};
    return none;
}

struct Row
{
    const char* name;
    Context context;
    json message;
    std::function<void()> setup;
    std::function<void(const Outcome&)> check;
    std::string events; // the creature events raised, in order
    uint16_t protocol = 0; // 0: the client version
};

class UpdateMessagesTest : public GameTest
{
protected:
    void SetUp() override
    {
        kit = std::make_unique<Kit>(Context{1098, {}, 10}, assets());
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
    void TearDown() override
    {
        g_attachedEffects.clear();
        g_paperdolls.clear();
        Kit::resetMap({Here});
        kit.reset();
        worldlight::set(Light{});
        GameTest::TearDown();
    }

    std::string takeEvents()
    {
        const std::string text = dvtest::luaEval("table.concat(events, ', ')");
        g_lua.runBuffer("events = {}", "=take");
        return text;
    }

    // Encodes every row's message in its context, then feeds each after a
    // clean map and its setup, and every cut of it.
    void run(const std::vector<Row>& rows, bool cuts = true)
    {
        std::vector<json> cases;
        for (const Row& row : rows) {
            json c = row.message;
            c["context"] = parserkit::contextJson(row.context);
            if (row.protocol)
                c["protocol"] = row.protocol;
            cases.push_back(c);
        }
        const std::vector<std::string> bodies = kit->encode(cases);
        for (size_t i = 0; i < rows.size(); ++i) {
            const Row& row = rows[i];
            SCOPED_TRACE(row.name);
            prepare(row);
            const Outcome out = kit->feedBody(bodies[i], uint8_t(bodies[i][0]), noDecoder());
            EXPECT_TRUE(out.passed) << out.why;
            if (row.check)
                row.check(out);
            EXPECT_EQ(takeEvents(), row.events);
            if (!cuts)
                continue;
            for (size_t cut = 1; cut < bodies[i].size(); ++cut) {
                prepare(row);
                const Outcome part = kit->feedBody(bodies[i].substr(0, cut), uint8_t(bodies[i][0]), noDecoder(), false);
                const std::vector<std::string> errors = part.lines(Fw::LogError);
                EXPECT_FALSE(part.readPastEnd) << "cut at " << cut;
                EXPECT_TRUE(!errors.empty() && errors.back().find("InputMessage eof reached") != std::string::npos)
                    << "cut at " << cut << ": " << part.why;
            }
            takeEvents();
        }
    }

    void prepare(const Row& row)
    {
        Kit::resetMap({Here});
        Kit::apply(row.context);
        if (row.protocol)
            g_game.setProtocolVersion(row.protocol);
        if (row.setup)
            row.setup();
        takeEvents();
    }

    std::unique_ptr<Kit> kit;
};

// A known monster with Lua fields for its events.
std::shared_ptr<Monster> known(uint32_t id = RatId)
{
    auto creature = std::make_shared<Monster>();
    creature->setId(id);
    creature->setName("Rat");
    g_map.addCreature(creature);
    g_lua.pushObject(creature);
    g_lua.setGlobal("subject");
    g_lua.runBuffer("listen(subject)", "=listen");
    return creature;
}

CreaturePtr rat() { return g_map.getCreatureById(RatId); }

// The debug text of a missing creature never reaches the log (the logger
// drops that level): what shows is that nothing was made or changed and no
// error was written, the body read to its end.
std::function<void(const Outcome&)> missing(const std::string& parser, uint32_t id = GhostId)
{
    return [=](const Outcome& out) {
        EXPECT_FALSE(g_map.getCreatureById(id)) << parser;
        EXPECT_EQ(out.lines(Fw::LogError), std::vector<std::string>{}) << parser;
    };
}

void ratKnown() { known(); }

TEST_F(UpdateMessagesTest, CreatureUpdates)
{
    const Context c1098{1098, {}};
    const std::vector<Row> rows = {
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

TEST_F(UpdateMessagesTest, Marks)
{
    const auto squares = [](bool timed, bool fixed) {
        return [=](const Outcome&) {
            EXPECT_EQ(rat()->isTimedSquareVisible(), timed);
            EXPECT_EQ(rat()->isStaticSquareVisible(), fixed);
        };
    };
    const auto timedOnly = [] { known()->hideTimedSquare(); };
    const auto both = [] {
        const auto r = known();
        r->addTimedSquare(5);
        r->showStaticSquare(Color::from8bit(9));
    };
    const std::vector<Row> rows = {
        {"0x86 at 1280 adds a timed square", {1280, {}}, message("creature_mark", {{"creature", RatId}, {"colour", 30}}),
         timedOnly,
         [](const Outcome&) {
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
    std::vector<uint32_t> nine;
    for (uint32_t i = 0; i < 9; ++i)
        nine.push_back(GhostId + i);
    const std::vector<Row> rows = {
        {"trappers: a known and a missing one", {1280, {}}, message("trappers", {{"ids", {RatId, GhostId}}}), ratKnown,
         [](const Outcome& out) {
             missing("parseTrappers")(out);
             EXPECT_FALSE(out.logged(Fw::LogError, "ProtocolGame::parseTrappers: too many trappers"));
         }},
        {"nine trappers: the error, and all nine read", {1280, {}}, message("trappers", {{"ids", nine}}), ratKnown,
         [](const Outcome& out) {
             EXPECT_TRUE(out.logged(Fw::LogError, "ProtocolGame::parseTrappers: too many trappers"));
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
             ASSERT_EQ(icons.size(), 2u);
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
             missing("parseCreatureData")(out);
             missing("addCreatureIcon")(out);
         }},
        {"data 5 reads only the id and the type", {1098, {}}, message("creature_data", {{"creature", RatId}, {"type", 5}}),
         ratKnown, [](const Outcome&) { EXPECT_EQ(rat()->getVocation(), 0); }},
    };
    run(rows);
}

} // namespace
