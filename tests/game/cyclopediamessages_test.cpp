// The cyclopedia's character pages, its house messages, the highscores page
// and the team finder: each message encoded by the game peer from the
// message tables, fed whole to the real dispatcher (the sentinel after it
// shows it was read exactly), and the call its Lua handler received compared
// with the values the peer was given. Every cut of each body must raise
// nothing.
#include <fmt/format.h>

#include "eventkit.h"
#include "messagecases.h"

#include "game/game.h"
#include "game/records/inspection.h"
#include "lua/luabinder.h"
#include "lua/luainterface.h"
#include "world/things/item.h"

using namespace messagecases::names;

namespace {

// The two item types are the two entries SetUp gives to thingsDescription: the first, with a
// classification, is 100 and the empty one is 101. Their order there has to stay in step with
// these numbers.
constexpr uint16_t CyclopediaClassified = 100; // an item type with a classification
constexpr uint16_t CyclopediaPlain = 101;
constexpr uint16_t NoType = 5000; // beyond the item types

// A value of the peer's fields as a Lua literal, for the handler's call.
std::string lua(const json& v)
{
    // Works by recursion. An object becomes {key = value, ...} and an array {value, ...}, so an
    // empty one of either kind gives {}. Keys are written bare, which means that the field names
    // passed in must be valid Lua names.
    std::string text;
    if (v.is_object() || v.is_array()) {
        for (auto it = v.begin(); it != v.end(); ++it) {
            text += text.empty() ? "" : ", ";
            if (v.is_object())
                text += it.key() + " = ";
            text += lua(*it);
        }
        return "{" + text + "}";
    }
    // The text goes between single quotes as it stands, so test strings must contain no single
    // quote, backslash or line break.
    if (v.is_string())
        return "'" + v.get<std::string>() + "'";
    // Seventeen significant digits are enough to bring a double back to exactly the same value, so
    // numbers with a fraction don't lose anything on their way into the literal.
    if (v.is_number_float())
        return fmt::format("{:.17g}", v.get<double>());
    // Whole numbers and booleans look the same in JSON and in Lua.
    return v.dump();
}

// There are three ways to check a message. expectCall compares the arguments of the Lua handler
// with a literal, only hands back the native arguments for records that hold objects, and
// expectSilent wants no event at all. The first two also feed the cut bodies, expectCall unless it
// is told not to.
class CyclopediaMessagesTest : public eventkit::EventTest, protected messagecases::MessageKit
{
protected:
    void SetUp() override
    {
        EventTest::SetUp();
        // The kit is made after the base class has set up and freed before the base tears down, so
        // it lives only within the base's environment.
        kit = std::make_unique<Kit>(Context{1510, {}, 10},
                                    parserkit::thingsDescription({{{"classification", 1}}, json::object()}));
    }
    void TearDown() override
    {
        kit.reset();
        EventTest::TearDown();
    }


    // The whole message read exactly; the handler called once with the
    // literal's arguments; and every cut raising nothing. `cuts` false: a
    // shorter body is itself a whole message.
    void expectCall(const Context& context, const std::string& name, const json& fields, const std::string& event,
                    const std::string& literal, bool cuts = true)
    {
        // encode builds the message for the given context, and Kit::apply then switches the parser
        // to the same one. If the two differed, fields that depend on version or features would be
        // read at the wrong place.
        const std::string body = encode(context, name, fields);
        Kit::apply(context);
        // Tests call this several times in a row. Emptying eventCalls first keeps the calls of an
        // earlier case out of the count.
        run("eventCalls = {}");
        catchEvent(event);
        // The message starts with its opcode, which is also handed over as the second argument.
        // Some tests write it as a constant instead, such as 0xDA for the character pages.
        const Outcome out = kit->feedBody(body, uint8_t(body[0]), messagecases::noRecord());
        EXPECT_TRUE(out.passed) << out.why;
        EXPECT_EQ(calls(event), 1);
        // The result is a text that is empty when nothing differs, so a failure prints the
        // difference itself. The n in the literals is the number of arguments: '{n = 1, {}}' is
        // one call argument, an empty table, and not a call without arguments.
        EXPECT_EQ(callDiffers(event, literal), "");
        if (cuts)
            expectCutsRaiseNothing(context, body);
    }

    // Read exactly, and nothing raised.
    void expectSilent(const Context& context, const std::string& name, const json& fields)
    {
        const std::string body = encode(context, name, fields);
        Kit::apply(context);
        const Outcome out = kit->feedBody(body, uint8_t(body[0]), messagecases::noRecord());
        EXPECT_TRUE(out.passed) << out.why;
        // Comparing the texts with an empty list, rather than only testing for emptiness, makes a
        // failure print what was raised.
        EXPECT_EQ(messagecases::eventTexts(out.events), std::vector<std::string>{});
    }

    // A cut body lacks at least its last byte, so an event from one would mean that the handler
    // was called before the whole message had been read.
    void expectCutsRaiseNothing(const Context& context, const std::string& body)
    {
        std::vector<std::string> raised;
        // Two lists keep two kinds of failure apart: failures is what the kit itself reports about
        // a cut, raised names the cuts that led to an event, with the first event of each.
        const auto failures = messagecases::cutFailures(*kit, body, [&] { Kit::apply(context); },
                                                        [&](size_t cut, const Outcome& out) {
                                                            if (!out.events.empty())
                                                                raised.push_back(fmt::format("cut at {}: {}", cut,
                                                                                             out.events[0].name));
                                                        });
        EXPECT_EQ(failures, std::vector<std::string>{});
        EXPECT_EQ(raised, std::vector<std::string>{});
    }

    // The one event's native arguments (for records the literal cannot show).
    GameEventTap::Event only(const Context& context, const std::string& name, const json& fields,
                               const std::string& event)
    {
        // The outcome is taken before the cuts are fed and holds its own events, so the later
        // feeds don't change what is returned.
        const std::string body = encode(context, name, fields);
        Kit::apply(context);
        const Outcome out = kit->feedBody(body, uint8_t(body[0]), messagecases::noRecord());
        expectCutsRaiseNothing(context, body);
        return messagecases::onlyEvent(out, event);
    }

};

// The record for one page of the character message. Fields a test leaves out are filled by the
// peer; page(3) without entries, for example, is a list of no deaths.
json page(int number, json fields = json::object())
{
    fields["page"] = number;
    return fields;
}

TEST_F(CyclopediaMessagesTest, ErrorCodesAndPagesWithoutBodyReadTheHeadOnly)
{
    // Page 1 has a long body when there is no error, as the general stats show, so an exact and
    // silent read here proves that error 3 ends the message right after its head.
    expectSilent({1510, {}}, "cyclopedia_character", page(1, {{"error", 3}}));
    for (int number : {5, 12, 16, 255}) {
        SCOPED_TRACE(number);
        expectSilent({1510, {}}, "cyclopedia_character", page(number));
    }
}

TEST_F(CyclopediaMessagesTest, BasePageAndTitlesAreReadAndDropped)
{
    const json outfit = {{"type", 128}, {"head", 1}, {"body", 2}, {"legs", 3}, {"feet", 4}, {"addons", 3}};
    // The page has to be read exactly in both forms, with and without feature 92. Features 42 and
    // 44 are on in both, so the outfit comes with its addons each time.
    for (const Context& context : {Context{1510, {42, 44}}, Context{1510, {42, 44, 92}}}) {
        const std::string base = encode(context, "cyclopedia_character",
                                        page(0, {{"name", "Ann"}, {"vocation", "Druid"}, {"level", 80},
                                                 {"outfit", outfit}, {"hidden", 1}, {"extra", 7}, {"title", "Sir"}}));
        Kit::apply(context);
        const Outcome out = kit->feedBody(base, 0xDA, messagecases::noRecord());
        EXPECT_TRUE(out.passed) << out.why;
        EXPECT_TRUE(out.events.empty());
        expectCutsRaiseNothing(context, base);
    }
    expectSilent({1510, {}}, "cyclopedia_character",
                 page(11, {{"current", 2}, {"titles", {{"Hero", "of old", 1, 0}, {"Sage", "", 0, 1}}}}));
}

TEST_F(CyclopediaMessagesTest, GeneralStatsEveryFieldInPlace)
{
    json general;
    // Each field gets its own number, level 1001, baseExpGain 1002 and so on, so two fields
    // swapped on the way would show. n runs on into the second loop, which makes health
    // 4000000016.
    int n = 1;
    for (const char* key : {"level", "baseExpGain", "lowLevelExpBonus", "XpBoostPercent", "staminaExpBonus",
                            "XpBoostBonusRemainingTime", "staminaMinutes", "regenerationCondition",
                            "offlineTrainingTime", "speed", "baseSpeed", "magicLevel", "baseMagicLevel",
                            "loyaltyMagicLevel", "magicLevelPercent"})
        general[key] = 1000 + n++;
    // These values lie above 2147483647, so a 32-bit field read as signed would come out negative.
    for (const char* key : {"health", "maxHealth", "mana", "maxMana", "capacity", "baseCapacity", "freeCapacity"})
        general[key] = 4000000000u + n++;
    general["canBuyXpBoost"] = 1;
    general["soul"] = 200;
    // Beyond 32 bits: the whole value reaches the modules.
    general["xperiencee"] = (uint64_t(1) << 40) + 5;
    json skills = json::array();
    std::string skillRows;
    for (int i = 0; i < 7; ++i) {
        // The skill percent goes to the peer in hundredths: the first is 100 * 30 + 99 = 3099 and
        // must arrive as 30. The 99 shows that the fraction is cut off, since rounding would give
        // 31.
        skills.push_back({{"level", 10 + i}, {"base", 20 + i}, {"percent", 100 * (30 + i) + 99}});
        skillRows += fmt::format("{}{{{}, {}, {}}}", i ? ", " : "", 10 + i, 20 + i, 30 + i);
    }
    const json extra = {{7, 65535}, {2, 300}};

    struct Case
    {
        Context context;
        // This is what the peer sends, and percent is what the handler must get. With feature 131,
        // 4599 becomes 45 and 9999 becomes 99, so nothing is rounded up here either.
        int wirePercent;
        int percent;
    };
    // Feature 131 sends the level percent as a word in hundredths; the page
    // keeps whole percent. Feature 92 adds a word the page drops.
    for (const Case& c : {Case{{1510, {}}, 77, 77}, Case{{1510, {92}}, 77, 77}, Case{{1510, {131}}, 4599, 45},
                          Case{{1510, {92, 131}}, 9999, 99}}) {
        SCOPED_TRACE(c.wirePercent);
        // wire and expected are both copies of general that differ in levelPercent alone; general
        // itself never gets that key.
        json wire = general;
        wire["levelPercent"] = c.wirePercent;
        json expected = general;
        expected["levelPercent"] = c.percent;
        expectCall(c.context, "cyclopedia_character", page(1, {{"general", wire}, {"skills", skills}, {"extra", extra}}),
                   "onParseCyclopediaCharacterGeneralStats",
                   fmt::format("{{n = 3, {}, {{{}}}, {}}}", lua(expected), skillRows, lua(extra)));
    }
}

TEST_F(CyclopediaMessagesTest, CombatStatsSkillsByFeatureAndVersion)
{
    json skills;
    // The peer is given all ten skills, from 107 for skill 7 to 116 for skill 16, whatever the
    // context. The cases then list which of them must reach the handler.
    for (int skill = 7; skill <= 16; ++skill)
        skills[std::to_string(skill)] = 100 + skill;
    const json combat = {{"haveBlessings", 5},   {"weaponMaxHitChance", 600}, {"weaponElement", 7},
                         {"weaponElementDamage", 8}, {"weaponElementType", 9}, {"armor", 1100},
                         {"defense", 1200}};
    const json five = {501, 502, 503, 504, 505};
    const json pairsA = {{1, 40000}, {2, 41000}};
    const json pairsB = {{60000, 61000}};
    // Builds the expected list from the skill numbers alone: rows({7, 8}) gives {{7, 107}, {8,
    // 108}}. The 100 must match the one used to fill skills above.
    const auto rows = [](std::initializer_list<int> numbers) {
        std::string text;
        for (int skill : numbers)
            text += fmt::format("{}{{{}, {}}}", text.empty() ? "" : ", ", skill, 100 + skill);
        return "{" + text + "}";
    };
    struct Case
    {
        const char* name;
        Context context;
        // special belongs to feature 76, and 109 adds skills 10 and 12 to it. more belongs to
        // feature 126 and gains skill 16 at version 1332. A group whose feature is off is still an
        // argument of the call, as an empty table.
        std::string special, more;
    };
    const Case cases[] = {
        {"no skill features", {1331, {}}, "{}", "{}"},
        {"special skills without 109", {1331, {76}}, rows({7, 8, 9, 11}), "{}"},
        {"special skills with 109", {1331, {76, 109}}, rows({7, 8, 9, 10, 11, 12}), "{}"},
        {"more skills at 1331", {1331, {126}}, "{}", rows({13, 14, 15})},
        {"more skills at 1332", {1332, {76, 109, 126}}, rows({7, 8, 9, 10, 11, 12}), rows({13, 14, 15, 16})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The seven arguments are the combat table, the double, the two groups of skills, the five
        // values and the two lists of pairs. Numbers such as 40000 and 61000 are above 32767, so a
        // 16-bit field read as signed would show.
        expectCall(c.context, "cyclopedia_character",
                   page(2, {{"skills", skills}, {"five", five}, {"combat", combat}, {"double", -12.34},
                            {"pairsA", pairsA}, {"pairsB", pairsB}}),
                   "onParseCyclopediaCharacterCombatStats",
                   fmt::format("{{n = 7, {}, -12.34, {}, {}, {}, {}, {}}}", lua(combat), c.special, c.more, lua(five),
                               lua(pairsA), lua(pairsB)));
    }
}

TEST_F(CyclopediaMessagesTest, RecentDeathsAndKills)
{
    // The second entry has an empty cause, and the first a timestamp beyond the signed 32-bit
    // range; both must arrive as given and in this order.
    const json deaths = {{{"timestamp", 4000000001u}, {"cause", "a dragon"}}, {{"timestamp", 2}, {"cause", ""}}};
    expectCall({1510, {}}, "cyclopedia_character", page(3, {{"entries", deaths}}), "onCyclopediaCharacterRecentDeaths",
               "{n = 1, " + lua(deaths) + "}");
    // A page without entries is not silent: the handler is called with an empty table.
    expectCall({1510, {}}, "cyclopedia_character", page(3), "onCyclopediaCharacterRecentDeaths", "{n = 1, {}}");
    const json kills = {{{"timestamp", 7}, {"description", "Bob"}, {"status", 3}},
                        {{"timestamp", 4000000002u}, {"description", "Eve"}, {"status", 255}}};
    expectCall({1510, {}}, "cyclopedia_character", page(4, {{"entries", kills}}), "onCyclopediaCharacterRecentKills",
               "{n = 1, " + lua(kills) + "}");
}

TEST_F(CyclopediaMessagesTest, ItemSummaryTiersByClassificationAndUnknownStashIds)
{
    const auto entry = [](int id, int tier, uint32_t amount) {
        return json{{"itemId", id}, {"tier", tier}, {"amount", amount}};
    };
    // The peer sends a tier byte only for the classified type; the plain
    // type's tier reads 0.
    const json items = {entry(CyclopediaClassified, 4, 4000000000u), entry(CyclopediaPlain, 9, 3)};
    const std::string read = "{{itemId = 100, tier = 4, amount = 4000000000}, {itemId = 101, tier = 0, amount = 3}}";
    // The stash id without a type sends its amount only; the entry after it
    // must still read right.
    const json stash = {entry(CyclopediaClassified, 1, 10), entry(NoType, 0, 77), entry(CyclopediaPlain, 0, 12), entry(CyclopediaClassified, 2, 13)};
    // The entry for 5000 is missing here although its amount of 77 was on the wire, while 101 and
    // the second 100 behind it keep their own amounts.
    const std::string stashRead = "{{itemId = 100, tier = 1, amount = 10}, {itemId = 101, tier = 0, amount = 12},"
                                  " {itemId = 100, tier = 2, amount = 13}}";
    // The same id without a type is kept in the inbox, with tier 0 and its amount of 5. Of the
    // lists tried here, only the stash leaves such an entry out.
    const json inbox = {entry(NoType, 0, 5)};
    // depot gets the same items as inventory, so {0} stands for both in the expected text. The
    // other braces are doubled for fmt, which turns '{{{{' into the '{{' of a table within a
    // table.
    expectCall({1510, {}}, "cyclopedia_character",
               page(6, {{"inventory", items}, {"store", {entry(CyclopediaPlain, 0, 1)}}, {"stash", stash}, {"depot", items},
                        {"inbox", inbox}}),
               "onUpdateCyclopediaCharacterItemSummary",
               fmt::format("{{n = 1, {{inventory = {0}, store = {{{{itemId = 101, tier = 0, amount = 1}}}}, "
                           "stash = {1}, depot = {0}, inbox = {{{{itemId = 5000, tier = 0, amount = 5}}}}}}}}",
                           read, stashRead));
}

TEST_F(CyclopediaMessagesTest, AppearancesColoursOnlyAfterTheirLists)
{
    const json outfits = {{{"lookType", 128}, {"name", "Citizen"}, {"addons", 3}, {"type", 1}, {"isCurrent", 1}},
                          {{"lookType", 129}, {"name", "Hunter"}, {"addons", 1}, {"type", 2}, {"isCurrent", 0}}};
    const json mounts = {{{"mountId", 400}, {"name", "Horse"}, {"type", 1}, {"isCurrent", 4000000000u}}};
    const json familiars = {{{"lookType", 900}, {"name", "Imp"}, {"type", 3}, {"isCurrent", 1}}};
    // Eight different values, so that a colour of the outfit can't pass for one of the mount.
    const json colors = {{"lookHead", 11}, {"lookBody", 12}, {"lookLegs", 13}, {"lookFeet", 14},
                         {"lookMountHead", 15}, {"lookMountBody", 16}, {"lookMountLegs", 17}, {"lookMountFeet", 18}};
    // The handler's order isn't that of the page's fields: the colours come first, then outfits,
    // mounts and familiars.
    expectCall({1510, {}}, "cyclopedia_character",
               page(7, {{"outfits", outfits}, {"mounts", mounts}, {"familiars", familiars}, {"colors", colors}}),
               "onParseCyclopediaCharacterAppearances",
               fmt::format("{{n = 4, {}, {}, {}, {}}}", lua(colors), lua(outfits), lua(mounts), lua(familiars)));
    // No outfits: no outfit colours on the wire, reported as 0.
    json mountOnly = colors;
    // With mounts but no outfits, only the four mount colours 15 to 18 are sent. The peer is still
    // given all eight, so 11 to 14 showing up in the call would be wrong.
    for (const char* key : {"lookHead", "lookBody", "lookLegs", "lookFeet"})
        mountOnly[key] = 0;
    expectCall({1510, {}}, "cyclopedia_character", page(7, {{"mounts", mounts}, {"colors", colors}}),
               "onParseCyclopediaCharacterAppearances",
               fmt::format("{{n = 4, {}, {{}}, {}, {{}}}}", lua(mountOnly), lua(mounts)));
}

TEST_F(CyclopediaMessagesTest, StoreSummaryFlagsAndNumbers)
{
    // json::array is spelled out for the pairs because the JSON library takes a braced list of
    // two-element lists that start with a string for an object. The numbers arrive with 1000
    // added, 5 as 1005 and 0 as 1000, and the two values under dropped are read but not passed on.
    const json fields = {{"first", 4000000000u}, {"second", 7},
                         {"pairs", json::array({json::array({"Premium", 2}), json::array({"Boost", 3})})},
                         {"byte1", 11}, {"byte2", 12}, {"flag1", 2}, {"byte3", 13}, {"flag2", 1}, {"byte4", 14},
                         {"numbers", {5, 255, 0}}, {"dropped", {9, 9}},
                         {"triples", {{60000, "Outfit", 4}}}};
    const std::string rest = "{{60000, 'Outfit', 4}}";
    // Without feature 134 the first flag is not on the wire and reads false.
    expectCall({1510, {}}, "cyclopedia_character", page(8, fields), "onParseCyclopediaStoreSummary",
               "{n = 11, 4000000000, 7, {{'Premium', 2}, {'Boost', 3}}, 11, 12, false, 13, true, 14, "
               "{1005, 1255, 1000}, " + rest + "}");
    // The fields are the same as before and only the feature changes. flag1 was given as 2 and
    // arrives as true, so a flag need not be 1 to count as set.
    expectCall({1510, {134}}, "cyclopedia_character", page(8, fields), "onParseCyclopediaStoreSummary",
               "{n = 11, 4000000000, 7, {{'Premium', 2}, {'Boost', 3}}, 11, 12, true, 13, true, 14, "
               "{1005, 1255, 1000}, " + rest + "}");
}

TEST_F(CyclopediaMessagesTest, InspectionPageIsTheCharacterInspection)
{
    // As in the store summary, json::array keeps a single pair such as Armor and 5 from being
    // turned into an object.
    const json fields = {{"inventory", {{{"slot", 2}, {"name", "Helmet"}, {"item", {{"item", CyclopediaPlain}}},
                                         {"imbuements", {7}}, {"descriptions", json::array({json::array({"Armor", "5"})})}}}},
                         {"playerName", "Ann"},
                         {"outfit", {{"type", 5}, {"head", 1}, {"body", 2}, {"legs", 3}, {"feet", 4}}},
                         {"playerDescriptions", json::array({json::array({"Level", "80"})})}};
    for (const Context& context : {Context{1510, {}}, Context{1510, {118}}}) {
        // The inspection holds an item object, which has no Lua literal, so the native argument is
        // examined instead of the handler's call. The same values must come out with and without
        // feature 118.
        const auto args = only(context, "cyclopedia_character", page(9, fields), "onParseCyclopediaCharacterInspection");
        const auto inspection = messagecases::arg<CharacterInspection>(args, 0);
        // The test gives the peer neither of these two values: for this page the inspection is
        // expected to have type 3 and a creature id of 0.
        EXPECT_EQ(inspection.inspectionType, 3);
        EXPECT_EQ(inspection.creatureId, 0u);
        EXPECT_EQ(inspection.playerName, "Ann");
        // This ASSERT and the one on the item stop the test ahead of lines that would index an
        // empty list or follow a null pointer.
        ASSERT_EQ(inspection.inventoryItems.size(), 1u);
        EXPECT_EQ(inspection.inventoryItems[0].slot, 2);
        EXPECT_EQ(inspection.inventoryItems[0].name, "Helmet");
        ASSERT_TRUE(inspection.inventoryItems[0].item);
        EXPECT_EQ(inspection.inventoryItems[0].item->getId(), CyclopediaPlain);
        EXPECT_EQ(inspection.inventoryItems[0].imbuements, std::vector<uint16_t>{7});
        EXPECT_EQ(inspection.outfit.getId(), 5);
        EXPECT_EQ(inspection.outfit.getLegs(), 3);
        EXPECT_EQ(inspection.playerDescriptions.size(), 1u);
    }
}

TEST_F(CyclopediaMessagesTest, Badges)
{
    expectCall({1510, {}}, "cyclopedia_character",
               page(10, {{"first", 1}, {"second", 2}, {"third", 3}, {"text", "Ann"},
                         {"badges", {{4000000000u, "Veteran"}, {2, ""}}}}),
               "onParseCyclopediaCharacterBadges", "{n = 5, 1, 2, 3, 'Ann', {{4000000000, 'Veteran'}, {2, ''}}}");
}

// Distinct doubles for every key, in steps the two-digit precision keeps.
json doubles(std::initializer_list<const char*> keys, double start)
{
    // With a start of 3.5 the keys get 3.5, 4.75, 6 and so on. Steps of 1.25 from a multiple of
    // 0.25 are exact in binary, so adding them up brings no rounding error into the expected
    // values. New callers should start on such a multiple as well.
    json out;
    for (const char* key : keys) {
        out[key] = start;
        start += 1.25;
    }
    return out;
}

TEST_F(CyclopediaMessagesTest, OffenceStatsInItsThreeVersionForms)
{
    // The start lies below zero, so the first keys cover negative doubles and the later ones
    // positive.
    json all = doubles({"critChanceTotal", "critChanceEquipament", "critChanceFlat", "critChanceImbuement",
                        "critChanceWheel", "critChanceConcoction", "critDamageTotal", "critDamageEquipament",
                        "critDamageFlat", "critDamageImbuement", "critDamageWheel", "critDamageConcoction",
                        "lifeLeechTotal", "lifeLeechEquipament", "lifeLeechImbuement", "lifeLeechWheel",
                        "lifeLeechEventBonus", "manaLeechTotal", "manaLeechEquipament", "manaLeechImbuement",
                        "manaLeechWheel", "manaLeechEventBonus", "onslaught", "onslaughtBase", "onslaughtBonus",
                        "onslaughtEventBonus", "cleavePercent", "weaponElementDamage", "damagePowerfulFoes",
                        "offensiveRuneDamage", "autoAttackDamage", "critDamageOffensiveRunes",
                        "critDamageAutoAttack", "damageHighHp", "damageLowHp", "armorPenetration"},
                       -20.5);
    int n = 1;
    // The whole numbers run from 2001 to 2012, far from the doubles, so a field read in the wrong
    // form or place stands out.
    for (const char* key : {"flatDamage", "flatDamageBase", "flatDamageWheel", "weaponAttack", "weaponFlatModifier",
                            "weaponDamage", "weaponSkillLevel", "weaponSkillModifier", "lifeGainHit", "manaGainHit",
                            "lifeGainKill", "manaGainKill"})
        all[key] = 2000 + n++;
    all["weaponSkillType"] = 3;
    all["weaponElement"] = 4;
    all["weaponElementType"] = 5;
    all["perfectShotDamage"] = {301, 302, 303, 304, 305, 306, 307};
    all["weaponAccuracy"] = {{{"range", 1}, {"chance", 90.5}}, {{"range", 5}, {"chance", 60.25}}};
    all["damageSpecificTargets"] = {{{"name", "Dragon"}, {"value", 7.5}}};
    all["damageElements"] = {{{"element", 1}, {"value", 1.5}}, {{"element", 2}, {"value", 2.5}}};
    all["critDamageElements"] = {{{"element", 3}, {"value", 3.5}}};
    all["extraDamageSkills"] = {{{"skillId", 6}, {"valueA", 0.5}, {"valueB", -0.75}}};
    all["extraDamageSpells"] = {{{"skillId", 7}, {"valueA", 1.5}, {"valueB", 2.75}}};
    all["extraHealingSpells"] = json::array();
    all["elementalPierce"] = {{{"element", 8}, {"value", 8.25}}};

    // The keys each older form leaves out keep 0 or an empty list.
    const auto without = [](json table, std::initializer_list<const char*> numbers,
                            std::initializer_list<const char*> lists) {
        for (const char* key : numbers)
            table[key] = 0;
        for (const char* key : lists)
            table[key] = json::array();
        return table;
    };
    // The expected tables are derived from newest to oldest. This one lacks three numbers and a
    // list that 1521 has, and the one for 1509 starts from it, so it lacks those as well as its
    // own.
    const json at1510 = without(all, {"damageHighHp", "damageLowHp", "armorPenetration"}, {"elementalPierce"});
    json at1509 = without(at1510,
                          {"critChanceFlat", "critDamageFlat", "damagePowerfulFoes", "offensiveRuneDamage",
                           "autoAttackDamage", "critDamageOffensiveRunes", "critDamageAutoAttack", "lifeGainHit",
                           "manaGainHit", "lifeGainKill", "manaGainKill"},
                          {"damageSpecificTargets", "damageElements", "critDamageElements", "extraDamageSkills",
                           "extraDamageSpells", "extraHealingSpells"});
    // The oldest form carries five values for this key and the newer ones seven. The list gets
    // shorter; the missing 306 and 307 are not filled with 0.
    at1509["perfectShotDamage"] = {301, 302, 303, 304, 305};
    for (const auto& [client, expected] : {std::pair{1509, at1509}, std::pair{1510, at1510}, std::pair{1521, all}}) {
        SCOPED_TRACE(client);
        // The peer is given the full table at each version and leaves out what that form doesn't
        // carry. The handler's table still has all the keys, so the modules needn't know the
        // version.
        expectCall({uint16_t(client), {}}, "cyclopedia_character", page(13, {{"offence", all}}),
                   "onCyclopediaCharacterOffenceStats", "{n = 1, " + lua(expected) + "}");
    }
}

TEST_F(CyclopediaMessagesTest, DefenceStatsTaggedResistances)
{
    json defence = doubles({"dodgeTotal", "dodgeBase", "dodgeBonus", "dodgeWheel", "magicShieldCapacityPercent",
                            "mitigation", "mitigationBase", "mitigationEquipment", "mitigationShield",
                            "mitigationWheel", "mitigationCombatTactics"},
                           3.5);
    int n = 1;
    for (const char* key : {"magicShieldCapacityFlat", "reflectPhysical", "armor", "defense", "defenseEquipment",
                            "shieldingSkill", "defenseWheel"})
        defence[key] = 3000 + n++;
    defence["magicShieldCapacity"] = 4000000000u;
    defence["defenseSkillType"] = 6;
    // The copy is taken once the other fields are filled in, so what is sent and what is expected
    // differ only in the resistances.
    json wire = defence;
    // Tag 1 carries nothing; each tag 4 an element and a five-byte double.
    wire["resistances"] = {{{"tag", 1}}, {{"tag", 4}, {"element", 2}, {"value", 12.5}},
                           {{"tag", 4}, {"element", 9}, {"value", -4.25}}};
    // Three tagged entries go in and two come out: tag 1 leaves no row, and the tags themselves
    // are not passed on.
    defence["resistances"] = {{{"element", 2}, {"value", 12.5}}, {{"element", 9}, {"value", -4.25}}};
    // Feature 130 must make no difference to what the handler receives.
    for (const Context& context : {Context{1510, {}}, Context{1510, {130}}}) {
        expectCall(context, "cyclopedia_character", page(14, {{"defence", wire}}),
                   "onCyclopediaCharacterDefenceStats", "{n = 1, " + lua(defence) + "}");
    }
}

TEST_F(CyclopediaMessagesTest, MiscStatsEveryFieldInPlace)
{
    // Eleven keys in steps of 1.25 run from -7.25 to 5.25, so both signs occur.
    json misc = doubles({"momentumTotal", "momentumBase", "momentumBonus", "momentumWheel", "dodgeTotal", "dodgeBase",
                         "dodgeBonus", "dodgeWheel", "damageReflectionTotal", "damageReflectionBase",
                         "damageReflectionBonus"},
                        -7.25);
    misc["haveBlesses"] = 5;
    misc["totalBlesses"] = 8;
    misc["concoctions"] = {{{"id", 60000}, {"duration", 4000000000u}}, {{"id", 2}, {"duration", 3}}};
    misc["activeFoods"] = {{{"id", 4}, {"duration", 5}}};
    misc["weaponProficiencyAugments"] = {{{"spellId", 10}, {"type", 1}, {"value", 1.5}}};
    // An empty list has to arrive as an empty table, with the lists of the other keys unharmed.
    misc["wheelAugments"] = json::array();
    misc["equippedAugments"] = {{{"spellId", 11}, {"type", 2}, {"value", -2.5}},
                                {{"spellId", 12}, {"type", 3}, {"value", 99.75}}};
    expectCall({1510, {}}, "cyclopedia_character", page(15, {{"misc", misc}}), "onCyclopediaCharacterMiscStats",
               "{n = 1, " + lua(misc) + "}");
}

} // namespace

// -- houses ------------------------------------------------------------------

TEST_F(CyclopediaMessagesTest, HouseAuctionResultSkipsItsByteOnlyWhenTwoAreLeft)
{
    const Context context{1510, {}};
    // Other messages follow: only the result is read.
    for (int kind : {0, 1, 2}) {
        SCOPED_TRACE(kind);
        // Kind 1 is the exception for the cuts: a shorter body of that kind can itself be a whole
        // message and raise the event. For kinds 0 and 2 each cut must stay silent.
        expectCall(context, "house_auction_message", {{"houseId", 4000000000u}, {"kind", kind}, {"result", 7}},
                   "onCyclopediaHouseAuctionMessage", fmt::format("{{n = 3, 4000000000, {}, 7}}", kind),
                   kind != 1);
    }

    struct Case
    {
        const char* name;
        json fields;
        std::string trailing; // bytes after the message's own
        int result;
        std::vector<std::string> warnings;
    };
    // Kind 1 as the last message with two bytes left skips one; with three
    // left it reads the result and leaves two bytes for the next opcode.
    const Case cases[] = {
        {"two left", {{"extra", 8}, {"result", 9}}, "", 9, {}},
        {"three left", {{"result", 8}}, std::string("\x05\x2A", 2), 8,
         {"[1510] Unhandled opcode 0x05 (5) with 1 unread bytes; previous opcode: 0xC3 (195); next bytes: 2A "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        json fields = c.fields;
        fields["houseId"] = 12;
        fields["kind"] = 1;
        // trailing is added raw, after encoding. With two left the message ends in 8 and 9: the 8
        // is skipped and 9 is the result. With three left, 8, 0x05 and 0x2A remain: 8 is the
        // result, and 0x05 is then met as an opcode with 0x2A unread, which gives the expected
        // warning.
        const std::string body = encode(context, "house_auction_message", fields) + c.trailing;
        Kit::apply(context);
        run("eventCalls = {}");
        catchEvent("onCyclopediaHouseAuctionMessage");
        // The final false is for a message that ends the data, because here the number of bytes
        // left decides how kind 1 is read. The second case leads to a warning by design, so the
        // log lines are compared and not out.passed.
        const Outcome out = kit->feedBody(body, 0xC3, messagecases::noRecord(), false);
        EXPECT_EQ(out.lines(Fw::LogWarning), c.warnings);
        EXPECT_EQ(out.lines(Fw::LogError), std::vector<std::string>{});
        EXPECT_EQ(callDiffers("onCyclopediaHouseAuctionMessage", fmt::format("{{n = 3, 12, 1, {}}}", c.result)), "");
    }
}

TEST_F(CyclopediaMessagesTest, HousesInfoKeepsTheLimitAndTheIds)
{
    const json info = {{"playerHouseId", 4000000001u}, {"accountHouseCount", 2}, {"highlightedHouseId", 4000000002u}};
    struct Case
    {
        int maximum;
        json ids;
        int shown;
    };
    // A limit of 0 is the usual limit of 3.
    for (const Case& c : {Case{0, json::array(), 3}, Case{5, {1, 4000000003u, 7}, 5}}) {
        SCOPED_TRACE(c.maximum);
        // wire holds the limit as it is sent and shown the one the handler must get: 0 turns into
        // 3, while 5 passes unchanged. The ids are the same in both.
        json wire = info;
        wire["maxHousesPerAccount"] = c.maximum;
        wire["allHouseIds"] = c.ids;
        json shown = wire;
        shown["maxHousesPerAccount"] = c.shown;
        expectCall({1510, {}}, "houses_info", wire, "onCyclopediaHousesInfo", "{n = 1, " + lua(shown) + "}");
    }
}

// A house table as the modules see it: every key, 0 or empty unless given,
// the bid under both its keys.
json houseTable(json given)
{
    // The defaults come first and the given keys are laid over them, so a case lists just what its
    // state carries. A key that isn't in this list is added to the table, not refused, so a
    // misspelt one shows up only as a difference in the test.
    json table = {{"houseId", 0}, {"state", 0}, {"owner", ""}, {"bidName", ""}, {"transferPlayer", ""},
                  {"bidEnd", 0}, {"highestBid", 0}, {"bidHolderLimit", 0}, {"isHighestBidder", 0},
                  {"selfCanBid", 0}, {"paidUntil", 0}, {"time", 0}, {"transferValue", 0},
                  {"hasTransferOwner", 0}, {"canAcceptTransfer", 0}, {"rejectTransferError", 0},
                  {"cancelTransferError", 0}};
    for (auto it = given.begin(); it != given.end(); ++it)
        table[it.key()] = it.value();
    // The second key is copied after the merge, so it follows a highestBid taken from given;
    // copied earlier it would stay 0. The spelling hightestBid is part of the table the handler
    // gets and has to stay.
    table["hightestBid"] = table["highestBid"];
    return table;
}

TEST_F(CyclopediaMessagesTest, HouseListEachStateLayout)
{
    struct Case
    {
        const char* name;
        // This may hold more than the state sends. The auction without a bidName is given bidEnd
        // 99 and highestBid 98, yet both are expected as 0, since those fields count only when
        // there is a bidder.
        json wire;  // the peer's house
        // Whatever is left out here is expected at its default. A bidHolderLimit is kept for the
        // own bid and dropped for another's, and cancelTransferError appears only when cancel is
        // set. isHighestBidder 2 and hasTransferOwner 3 both arrive as 1, while canAcceptTransfer
        // 4 stays 4.
        json shown; // what its table holds beyond the defaults
    };
    const Case cases[] = {
        {"auction without a bid",
         {{"houseId", 1}, {"state", 0}, {"isHighestBidder", 1}, {"selfCanBid", 2}, {"bidEnd", 99}, {"highestBid", 98}},
         {{"houseId", 1}, {"isHighestBidder", 1}, {"selfCanBid", 2}}},
        {"auction, another's bid",
         {{"houseId", 2}, {"state", 0}, {"bidName", "Ann"}, {"selfCanBid", 1}, {"bidEnd", 4000000000u},
          {"highestBid", uint64_t(1) << 40}, {"bidHolderLimit", 5}},
         {{"houseId", 2}, {"bidName", "Ann"}, {"selfCanBid", 1}, {"bidEnd", 4000000000u},
          {"highestBid", uint64_t(1) << 40}}},
        {"auction, own bid",
         {{"houseId", 3}, {"state", 0}, {"bidName", "Bob"}, {"isHighestBidder", 2}, {"bidEnd", 10},
          {"highestBid", 11}, {"bidHolderLimit", (uint64_t(1) << 41) + 3}},
         {{"houseId", 3}, {"bidName", "Bob"}, {"isHighestBidder", 1}, {"bidEnd", 10}, {"highestBid", 11},
          {"bidHolderLimit", (uint64_t(1) << 41) + 3}}},
        {"rented", {{"houseId", 4}, {"state", 2}, {"owner", "Cid"}, {"paidUntil", 4000000001u}},
         {{"houseId", 4}, {"state", 2}, {"owner", "Cid"}, {"paidUntil", 4000000001u}}},
        {"rented, flagged", {{"houseId", 5}, {"state", 2}, {"owner", "Dee"}, {"paidUntil", 6}, {"flag", 1}},
         {{"houseId", 5}, {"state", 2}, {"owner", "Dee"}, {"paidUntil", 6}}},
        {"transfer",
         {{"houseId", 6}, {"state", 3}, {"owner", "Eve"}, {"paidUntil", 7}, {"time", 8}, {"transferPlayer", "Fay"},
          {"transferValue", (uint64_t(1) << 42) + 1}, {"hasTransferOwner", 3}, {"canAcceptTransfer", 4},
          {"rejectTransferError", 5}, {"cancelTransferError", 6}},
         {{"houseId", 6}, {"state", 3}, {"owner", "Eve"}, {"paidUntil", 7}, {"time", 8}, {"transferPlayer", "Fay"},
          {"transferValue", (uint64_t(1) << 42) + 1}, {"hasTransferOwner", 1}, {"canAcceptTransfer", 4},
          {"rejectTransferError", 5}}},
        {"transfer, cancelled",
         {{"houseId", 7}, {"state", 3}, {"owner", "Gus"}, {"paidUntil", 9}, {"cancel", 1}, {"time", 10},
          {"transferPlayer", ""}, {"transferValue", 11}, {"cancelTransferError", 12}},
         {{"houseId", 7}, {"state", 3}, {"owner", "Gus"}, {"paidUntil", 9}, {"time", 10}, {"transferValue", 11},
          {"cancelTransferError", 12}}},
        {"moving out", {{"houseId", 8}, {"state", 4}, {"owner", "Hal"}, {"paidUntil", 13}, {"time", 14}},
         {{"houseId", 8}, {"state", 4}, {"owner", "Hal"}, {"paidUntil", 13}, {"time", 14}}},
        {"moving out, flagged",
         {{"houseId", 9}, {"state", 4}, {"owner", "Ida"}, {"paidUntil", 15}, {"flag", 1}, {"time", 16}},
         {{"houseId", 9}, {"state", 4}, {"owner", "Ida"}, {"paidUntil", 15}, {"time", 16}}},
    };
    json all = json::array();
    std::string tables;
    // Each house is first sent alone, so a misread layout points to its own case. all and tables
    // gather the same houses for the joint list after the loop, where a wrong length in one would
    // spoil the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string table = lua(houseTable(c.shown));
        expectCall({1510, {}}, "house_list", {{"houses", {c.wire}}}, "onCyclopediaHouseList",
                   "{n = 1, {" + table + "}}");
        all.push_back(c.wire);
        tables += (tables.empty() ? "" : ", ") + table;
    }
    // All of them in one list, each read in step after the one before.
    expectCall({1510, {}}, "house_list", {{"houses", all}}, "onCyclopediaHouseList", "{n = 1, {" + tables + "}}");
    expectCall({1510, {}}, "house_list", json::object(), "onCyclopediaHouseList", "{n = 1, {}}");
}

TEST_F(CyclopediaMessagesTest, UnknownHouseStateEndsTheListAndDropsTheRest)
{
    // The length of an unknown state's fields can't be told, so nothing behind them can be found
    // again. third is a valid house placed there to show that it is dropped with the rest.
    const json first = {{"houseId", 21}, {"state", 2}, {"owner", "Ann"}, {"paidUntil", 5}};
    const json third = {{"houseId", 23}, {"state", 4}, {"owner", "Bob"}, {"time", 6}};
    // The states with a layout are 0, 2, 3 and 4. 1 lies between them and 5 just above, so a
    // simple upper limit on the state would not pass.
    for (int state : {1, 5, 255}) {
        SCOPED_TRACE(state);
        // The unknown house's bytes would read as opcodes if not dropped.
        const json unknown = {{"houseId", 22}, {"state", state}, {"body", {0x05, 0xDE, 0xAD}}};
        const std::string body = encode({1510, {}}, "house_list", {{"houses", {first, unknown, third}}});
        Kit::apply({1510, {}});
        run("eventCalls = {}");
        catchEvent("onCyclopediaHouseList");
        // The sentinel after it goes with the rest.
        const Outcome out = kit->feedBody(body, 0xC7, messagecases::noRecord());
        // The list must hold this warning and no other. If the remaining bytes were left in the
        // message, 0x05 and the rest would be met as opcodes and could add warnings of their own.
        EXPECT_EQ(out.lines(Fw::LogWarning),
                  std::vector<std::string>{fmt::format(
                      "parseCyclopediaHouseList: unknown house state {} for houseId 22, skipping remaining houses",
                      state)});
        EXPECT_EQ(out.lines(Fw::LogError), std::vector<std::string>{});
        EXPECT_FALSE(out.readPastEnd);
        EXPECT_EQ(calls("onCyclopediaHouseList"), 1);
        // The house read before the unknown one is still delivered, alone. first lists only fields
        // that reach the table unchanged, so it serves both as input and as expected value.
        EXPECT_EQ(callDiffers("onCyclopediaHouseList", "{n = 1, {" + lua(houseTable(first)) + "}}"), "");
    }
    // Cut before the unknown state is read, the list raises nothing.
    const json bare = {{"houseId", 22}, {"state", 1}};
    expectCutsRaiseNothing({1510, {}}, encode({1510, {}}, "house_list", {{"houses", {first, bare}}}));
}

// -- highscores --------------------------------------------------------------

TEST_F(CyclopediaMessagesTest, EmptyHighscoresPageReadsItsFlagOnly)
{
    // Both 1 and 2 mark the page as empty, so the flag is not compared with 1. The server name is
    // given to the peer, but no event may carry it.
    for (int empty : {1, 2})
        expectSilent({1310, {}}, "highscores", {{"empty", empty}, {"serverName", "Nova"}});
}

TEST_F(CyclopediaMessagesTest, HighscoresListsInWireOrder)
{
    // Each entry is a list of eight values that the handler gets in the same order. The last value
    // of the first entry is 2^40 + 7, which doesn't fit into 32 bits.
    const json entries = {{1, "Ann", "Sir", 4, "Nova", 900, 1, (uint64_t(1) << 40) + 7},
                          {4000000000u, "Bob", "", 2, "Vela", 65535, 0, 0}};
    const json categories = {{6, "Experience"}, {255, "Magic"}};
    const json vocations = {{0xFFFFFFFFu, "All"}, {4000000001u, "Knight"}, {2, "Druid"}};
    const json fields = {{"serverName", "Nova"}, {"world", "Vela"}, {"worldType", 3}, {"battlEye", 250},
                         {"categories", categories}, {"page", 7}, {"pageCount", 60000},
                         {"timestamp", 4000000002u}};
    struct Case
    {
        const char* name;
        json vocations;
        // Kept apart from the list because a count of 0 still comes with one vocation on the wire.
        // A count of 3 shows two vocations, 2 shows one, and both 1 and 0 show none.
        int count; // the count the peer sends
        json entries;
        std::string shownVocations;
    };
    // The first entry of the first list is always on the wire, even with a
    // count of 0, and never reaches the modules.
    const Case cases[] = {
        {"first list of three", vocations, 3, entries, "{{4000000001, 'Knight'}, {2, 'Druid'}}"},
        {"first list of two", {vocations[0], vocations[1]}, 2, entries, "{{4000000001, 'Knight'}}"},
        {"first list of one", {vocations[0]}, 1, entries, "{}"},
        {"first list of none", {vocations[0]}, 0, entries, "{}"},
        {"no entries", vocations, 3, json::array(), "{{4000000001, 'Knight'}, {2, 'Druid'}}"},
    };
    for (const Context& context : {Context{1310, {}}, Context{1510, {}}}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(fmt::format("{} at {}", c.name, context.client));
            json wire = fields;
            wire["vocations"] = c.vocations;
            wire["vocationCount"] = c.count;
            wire["entries"] = c.entries;
            // The vocations lose their first entry on the way, the categories keep all of theirs.
            // The timestamp is the last of the ten arguments, behind the entries, and both client
            // versions must give the same call.
            expectCall(context, "highscores", wire, "onProcessHighscores",
                       fmt::format("{{n = 10, 'Nova', 'Vela', 3, 250, {}, {}, 7, 60000, {}, 4000000002}}",
                                   c.shownVocations, lua(categories), lua(c.entries)));
        }
    }
}

// -- team finder -------------------------------------------------------------

// A listing with distinct values, and its type-specific ones.
json listing(int type)
{
    // The keys g to j are filled for each type, and the peer sends only those the type carries. A
    // value used for the wrong type would therefore show as 2001 to 2004 where typeValues has 0.
    return {{"a", 1001}, {"b", 1002}, {"c", 203}, {"d", 1004}, {"e", 1005}, {"f", 4000000006u}, {"type", type},
            {"g", 2001}, {"h", 2002}, {"i", 2003}, {"j", 2004}};
}

// G, H, I and J as the listing type carries them, 0 otherwise.
std::string typeValues(int type)
{
    // Type 1 gives '2001, 0, 0, 0', type 2 '0, 2002, 2003, 0' and type 3 '0, 0, 0, 2004'. Types 0
    // and 4 carry none of them and give four zeros.
    return fmt::format("{}, {}, {}, {}", type == 1 ? 2001 : 0, type == 2 ? 2002 : 0, type == 2 ? 2003 : 0,
                       type == 3 ? 2004 : 0);
}

TEST_F(CyclopediaMessagesTest, TeamFinderLeaderWithoutAndWithItsListing)
{
    // First byte 1: the leader has no listing, and nothing more is sent.
    expectCall({1510, {}}, "team_finder_leader", {{"first", 1}, {"listing", listing(1)}}, "onTeamFinderLeader",
               "{n = 1, true}");
    const json members = {{4000000000u, "Ann", 65535, 1, 2}, {7, "", 0, 255, 0}};
    // The false, A to F, the type, G to J and the members: thirteen values.
    for (int first : {0, 2}) {
        // Types 0 and 4 lie on either side of the three that carry values of their own; for them
        // the members must follow the type directly, with nothing read in between.
        for (int type : {0, 1, 2, 3, 4}) {
            // The empty group shows that the thirteenth argument is still there without members,
            // as an empty table.
            for (const json& group : {members, json::array()}) {
                SCOPED_TRACE(fmt::format("first {} type {} members {}", first, type, group.size()));
                expectCall({1510, {}}, "team_finder_leader",
                           {{"first", first}, {"listing", listing(type)}, {"members", group}}, "onTeamFinderLeader",
                           fmt::format("{{n = 13, false, 1001, 1002, 203, 1004, 1005, 4000000006, {}, {}, {}}}", type,
                                       typeValues(type), lua(group)));
            }
        }
    }
}

TEST_F(CyclopediaMessagesTest, TeamFinderListingsKeepThirteenValues)
{
    json listings = json::array();
    std::string shown;
    for (int type : {1, 2, 3, 4}) {
        json l = listing(type);
        l["id"] = 3000000000u + type;
        l["text"] = fmt::format("team {}", type);
        l["last"] = 250 + type;
        listings.push_back(l);
        // Type 3's value is read but has no place in the listing.
        shown += fmt::format("{}{{{}, 'team {}', 1001, 1002, 203, 1004, 1005, 4000000006, {}, {}, {}, {}, {}}}",
                             shown.empty() ? "" : ", ", 3000000000u + type, type, type, type == 1 ? 2001 : 0,
                             type == 2 ? 2002 : 0, type == 2 ? 2003 : 0, 250 + type);
    }
    expectCall({1510, {}}, "team_finder_list", {{"listings", listings}}, "onTeamFinderList",
               "{n = 1, {" + shown + "}}");
    // An empty list is still reported, with one empty table.
    expectCall({1510, {}}, "team_finder_list", json::object(), "onTeamFinderList", "{n = 1, {}}");
}
