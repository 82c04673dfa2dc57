// The cyclopedia's character pages (0xDA): one message whose first byte names
// the page. Each page is read whole into its records before anything is
// raised, so a short message raises nothing. Lists grow as they are read,
// never sized from a wire count.
#include <tuple>
#include <vector>

#include "assets/thingtype.h"
#include "assets/thingtypemanager.h"
#include "game/game.h"
#include "game/events/gameevents.h"
#include "game/events/rewards.h"
#include "game/protocol/protocolgame.h"
#include "game/records/combatstats.h"
#include "game/records/cyclopediacharacter.h"
#include "game/records/inspection.h"
#include "net/inputmessage.h"

namespace {
// Numbers passed to getFeature. Each one gates fields on the wire or their width, so testing the
// wrong one shifts every later read of the page.
constexpr uint8_t FeatureSpecialSkills = 76;
constexpr uint8_t FeatureCharacterExtras = 92;
constexpr uint8_t FeatureSpecialSkillsExtra = 109;
constexpr uint8_t FeatureMoreSkills = 126;
constexpr uint8_t FeatureDefenceExtra = 130;
constexpr uint8_t FeatureWideLevelPercent = 131;
constexpr uint8_t FeatureStoreSummaryFlag = 134;
// From 1510 the offence page carries the flat crits, seven perfect-shot
// values and the target and element block; from 1521 the hit-point block.
constexpr uint16_t OffenceFlatClient = 1510;
constexpr uint16_t OffenceHpClient = 1521;
constexpr uint16_t MoreSkillsFourthClient = 1332;
constexpr uint8_t ResistanceTag = 4;
// The store summary sends its numbers as offsets from 1000.
constexpr uint16_t StoreSummaryNumberBase = 1000;

// The values are the page byte as sent. There is no entry for 5 or 12; those fall to the default
// case of parseCyclopediaCharacterInfo and read nothing.
enum Page : uint8_t {
    PageBaseInformation = 0,
    PageGeneralStats = 1,
    PageCombatStats = 2,
    PageRecentDeaths = 3,
    PageRecentPvpKills = 4,
    PageItemSummary = 6,
    PageOutfitsMounts = 7,
    PageStoreSummary = 8,
    PageInspection = 9,
    PageBadges = 10,
    PageTitles = 11,
    PageOffenceStats = 13,
    PageDefenceStats = 14,
    PageMiscStats = 15,
};

using Msg = Protocol::InputMessagePtr;
using Rows = std::vector<std::vector<uint16_t>>;
using Pairs = std::vector<std::tuple<int, int>>;

// Skips u8s bytes and then u16s words. The second count is in words, not bytes: drop(msg, 0, 3)
// moves on by 6 bytes.
void drop(const Msg& msg, int u8s, int u16s = 0)
{
    for (int i = 0; i < u8s; ++i)
        msg->getU8();
    for (int i = 0; i < u16s; ++i)
        msg->getU16();
}

// A count byte, then three bytes an entry, so a count of 2 takes 7 bytes in all. A count of 0
// gives an empty list.
Pairs bytesAndWords(const Msg& msg)
{
    Pairs pairs;
    for (uint8_t n = msg->getU8(); n > 0; --n) {
        // Read into a local first because C++ does not fix the order in which call arguments are
        // evaluated. Two reads inside one emplace_back call could swap the fields.
        const int first = msg->getU8();
        pairs.emplace_back(first, msg->getU16());
    }
    return pairs;
}

// Like bytesAndWords, but the first half is a word too, so an entry takes four bytes. The count is
// still one byte.
Pairs wordPairs(const Msg& msg)
{
    Pairs pairs;
    for (uint8_t n = msg->getU8(); n > 0; --n) {
        const int first = msg->getU16();
        pairs.emplace_back(first, msg->getU16());
    }
    return pairs;
}

// Fills the record strictly in wire order, since fields carry no tags and each read starts where
// the last one ended. The wide level percent is cut down, not rounded: 4250 becomes 42 and 9999
// becomes 99.
void parseGeneralStats(const Msg& msg)
{
    CyclopediaCharacterGeneralStats s;
    // Kept whole: a high level's experience passes 2^32.
    s.experience = msg->getU64();
    s.level = msg->getU16();
    // The wide form is in hundredths; the page shows whole percent.
    s.levelPercent = g_game.getFeature(FeatureWideLevelPercent) ? msg->getU16() / 100 : msg->getU8();
    s.baseExpGain = msg->getU16();
    // The extra 32-bit value is read only to get past it; leaving the read out would put
    // lowLevelExpBonus and all that follows four bytes off.
    if (g_game.getFeature(FeatureCharacterExtras))
        msg->getU32();
    s.lowLevelExpBonus = msg->getU16();
    s.XpBoostPercent = msg->getU16();
    s.staminaExpBonus = msg->getU16();
    s.XpBoostBonusRemainingTime = msg->getU16();
    s.canBuyXpBoost = msg->getU8();
    s.health = msg->getU32();
    s.maxHealth = msg->getU32();
    s.mana = msg->getU32();
    s.maxMana = msg->getU32();
    s.soul = msg->getU8();
    s.staminaMinutes = msg->getU16();
    s.regenerationCondition = msg->getU16();
    s.offlineTrainingTime = msg->getU16();
    s.speed = msg->getU16();
    s.baseSpeed = msg->getU16();
    s.capacity = msg->getU32();
    s.baseCapacity = msg->getU32();
    s.freeCapacity = msg->getU32();
    drop(msg, 2);
    s.magicLevel = msg->getU16();
    s.baseMagicLevel = msg->getU16();
    s.loyaltyMagicLevel = msg->getU16();
    s.magicLevelPercent = msg->getU16();

    Rows skills;
    // Seven skills with no count on the wire, nine bytes each: a byte and four words. The byte and
    // the third word are skipped, so a row is told apart only by its place in the list. The last
    // word is in hundredths, so 1575 is stored as 15.
    for (int i = 0; i < 7; ++i) {
        msg->getU8();
        const uint16_t level = msg->getU16();
        const uint16_t base = msg->getU16();
        msg->getU16();
        const uint16_t percent = msg->getU16() / 100;
        skills.push_back({level, base, percent});
    }
    const Pairs extra = bytesAndWords(msg);
    // Raised once, after the last list is read, with the record, the seven skill rows and the
    // extra pairs.
    g_game.processCyclopediaGeneralStats(s, skills, extra);
}

// (skill number, value) for each skill the message carries; each value is
// followed by a word the page does not use.
void readSkillValues(const Msg& msg, uint16_t first, uint16_t last, Rows& rows, bool (*carried)(uint16_t))
{
    // Both ends are included. The counter is 16 bits wide, so last must stay below 65535 or the
    // loop would never end; the callers here go no higher than 16.
    for (uint16_t skill = first; skill <= last; ++skill) {
        // A skill that is not carried takes no room on the wire, so the test must come before the
        // two reads.
        if (!carried(skill))
            continue;
        const uint16_t value = msg->getU16();
        msg->getU16();
        rows.push_back({skill, value});
    }
}

void parseCombatStats(const Msg& msg)
{
    Rows special;
    // Skills 7 to 12, with 10 and 12 present only under the second feature. With the first feature
    // alone, 7, 8, 9 and 11 are read, four bytes each, 16 in all. The lambda captures nothing,
    // which is what lets it convert to the plain function pointer readSkillValues takes.
    if (g_game.getFeature(FeatureSpecialSkills))
        readSkillValues(msg, 7, 12, special, [](uint16_t skill) {
            return (skill != 10 && skill != 12) || g_game.getFeature(FeatureSpecialSkillsExtra);
        });
    Rows more;
    // Skills 13 to 15, and 16 as well from client 1332. Without the feature nothing is read and
    // the event gets an empty list.
    if (g_game.getFeature(FeatureMoreSkills))
        readSkillValues(msg, 13, g_game.getClientVersion() >= MoreSkillsFourthClient ? 16 : 15, more,
                        [](uint16_t) { return true; });
    drop(msg, 0, 3);
    std::vector<uint16_t> five;
    // Always five words, with no count before them. The word after them is skipped and does not go
    // into the list.
    for (int i = 0; i < 5; ++i)
        five.push_back(msg->getU16());
    msg->getU16();

    CyclopediaCharacterCombatStats c;
    c.haveBlessings = msg->getU8();
    msg->getU8();
    c.weaponMaxHitChance = msg->getU16();
    c.weaponElement = msg->getU8();
    c.weaponElementDamage = msg->getU8();
    c.weaponElementType = msg->getU8();
    c.armor = msg->getU16();
    c.defense = msg->getU16();
    const double value = msg->getDouble();
    // The two lists have different entry sizes, three and four bytes, so they must be read in this
    // order. Reading them in separate statements keeps it fixed; as arguments of the call below
    // their order would be up to the compiler.
    const Pairs pairsA = bytesAndWords(msg);
    const Pairs pairsB = wordPairs(msg);
    g_game.processCyclopediaCombatStats(c, value, special, more, five, pairsA, pairsB);
}

void parseRecentDeaths(const Msg& msg)
{
    drop(msg, 0, 2);
    std::vector<RecentDeathEntry> deaths;
    // The count is read once, in the loop's initialiser, and runs down to zero, so an empty list
    // skips the body. Here it is a word, where many other lists of these pages use a byte.
    for (uint16_t n = msg->getU16(); n > 0; --n) {
        // The reference holds only until the next emplace_back, which may move the entries. It is
        // taken anew each turn and must not be kept past it.
        RecentDeathEntry& entry = deaths.emplace_back();
        entry.timestamp = msg->getU32();
        entry.cause = msg->getString();
    }
    g_game.processCyclopediaRecentDeaths(deaths);
}

void parseRecentKills(const Msg& msg)
{
    drop(msg, 0, 2);
    std::vector<RecentKillEntry> kills;
    for (uint16_t n = msg->getU16(); n > 0; --n) {
        RecentKillEntry& entry = kills.emplace_back();
        entry.timestamp = msg->getU32();
        entry.description = msg->getString();
        entry.status = msg->getU8();
    }
    // The records are complete here: each kill has its time, text and status byte, one field more
    // than a death.
    g_game.processCyclopediaRecentKills(kills);
}

// The type of an item id, or null when the id names none.
const ThingType* itemType(uint16_t id)
{
    const ThingTypePtr& type = g_things.getThingType(id, ThingCategoryItem);
    // A missing pointer and a type marked as null both come back as nullptr, so callers need a
    // single test. The plain pointer gives the caller no share in the type's ownership.
    return type && !type->isNull() ? type.get() : nullptr;
}

// The tier byte comes only with ids of a classified type.
ItemSummaryEntry summaryEntry(const Msg& msg, uint16_t id, const ThingType* type)
{
    ItemSummaryEntry entry;
    entry.itemId = id;
    // The byte is consumed only in the first branch; an unknown or unclassified id reads nothing
    // and gets tier 0. After the id an entry thus takes 5 bytes when classified and 4 when not.
    // The loaded item types must agree with the server on which ids are classified, or all later
    // entries shift by a byte.
    entry.tier = type && type->getClassification() != 0 ? msg->getU8() : 0;
    entry.amount = msg->getU32();
    return entry;
}

// Reads one counted list of items. The stash flag changes only what is kept, never what is read,
// so the result may be shorter than the count on the wire when it is set.
std::vector<ItemSummaryEntry> summaryList(const Msg& msg, bool stash)
{
    std::vector<ItemSummaryEntry> list;
    for (uint16_t n = msg->getU16(); n > 0; --n) {
        const uint16_t id = msg->getU16();
        const ThingType* type = itemType(id);
        // This must run before the stash test below, as it consumes the optional tier and the
        // amount.
        ItemSummaryEntry entry = summaryEntry(msg, id, type);
        // A stash entry of an id without a type is left out, its amount
        // still read so the entries after it stay in step.
        if (stash && !type)
            continue;
        list.push_back(entry);
    }
    return list;
}

void parseItemSummary(const Msg& msg)
{
    CyclopediaItemSummary summary;
    // The five lists follow each other without tags, and this order alone says which is which.
    // Only the stash leaves out ids without a type; the others keep them with tier 0.
    summary.inventory = summaryList(msg, false);
    summary.store = summaryList(msg, false);
    summary.stash = summaryList(msg, true);
    summary.depot = summaryList(msg, false);
    summary.inbox = summaryList(msg, false);
    g_game.processCyclopediaItemSummary(summary);
}

// Three lists: outfits, mounts and familiars. Four colour bytes follow the outfits, and four more
// the mounts, but only where that list has entries; familiars have none. The colours of both go
// into one record.
void parseAppearances(const Msg& msg)
{
    AppearanceColors colors;
    std::vector<AppearanceOutfitEntry> outfits;
    // Kept apart from the loop's counter, which has run down to zero by the time the colour test
    // needs the count.
    const uint16_t outfitCount = msg->getU16();
    for (uint16_t n = outfitCount; n > 0; --n) {
        AppearanceOutfitEntry& entry = outfits.emplace_back();
        entry.lookType = msg->getU16();
        entry.name = msg->getString();
        entry.addons = msg->getU8();
        entry.type = msg->getU8();
        entry.isCurrent = msg->getU32();
    }
    // With no outfits the server sends no colours, and reading four bytes anyway would eat into
    // the mount count. The look colours then keep what AppearanceColors starts with.
    if (outfitCount != 0) {
        colors.lookHead = msg->getU8();
        colors.lookBody = msg->getU8();
        colors.lookLegs = msg->getU8();
        colors.lookFeet = msg->getU8();
    }
    std::vector<AppearanceMountEntry> mounts;
    const uint16_t mountCount = msg->getU16();
    for (uint16_t n = mountCount; n > 0; --n) {
        AppearanceMountEntry& entry = mounts.emplace_back();
        entry.mountId = msg->getU16();
        entry.name = msg->getString();
        entry.type = msg->getU8();
        entry.isCurrent = msg->getU32();
    }
    // The same rule as for outfits, tested on the mount count alone: a character with outfits and
    // no mounts has the first four colours and not these.
    if (mountCount != 0) {
        colors.lookMountHead = msg->getU8();
        colors.lookMountBody = msg->getU8();
        colors.lookMountLegs = msg->getU8();
        colors.lookMountFeet = msg->getU8();
    }
    std::vector<AppearanceFamiliarEntry> familiars;
    for (uint16_t n = msg->getU16(); n > 0; --n) {
        AppearanceFamiliarEntry& entry = familiars.emplace_back();
        entry.lookType = msg->getU16();
        entry.name = msg->getString();
        entry.type = msg->getU8();
        entry.isCurrent = msg->getU32();
    }
    g_game.processCyclopediaAppearances(colors, outfits, mounts, familiars);
}

void parseStoreSummary(const Msg& msg)
{
    const uint32_t first = msg->getU32();
    const uint32_t second = msg->getU32();
    std::vector<gameevents::StoreSummaryPair> pairs;
    for (uint8_t n = msg->getU8(); n > 0; --n) {
        // The text is taken before the call, so that it is sure to be read before the byte that
        // follows it. The move then saves a copy.
        std::string text = msg->getString();
        pairs.emplace_back(std::move(text), msg->getU8());
    }
    const uint8_t byte1 = msg->getU8();
    const uint8_t byte2 = msg->getU8();
    // The order of the two tests matters: && stops at a missing feature, so the byte is read only
    // when it is there. Turned round, it would be consumed for every client.
    const bool flag1 = g_game.getFeature(FeatureStoreSummaryFlag) && msg->getU8() != 0;
    const uint8_t byte3 = msg->getU8();
    const bool flag2 = msg->getU8() != 0;
    const uint8_t byte4 = msg->getU8();
    std::vector<uint16_t> values;
    // Each value is one byte on the wire, so the stored numbers run from 1000 to 1255; a byte of 7
    // becomes 1007.
    for (uint8_t n = msg->getU8(); n > 0; --n)
        values.push_back(uint16_t(StoreSummaryNumberBase + msg->getU8()));
    // The inner read takes the count and drop then skips that many bytes: a count of 3 moves the
    // message on by 4 bytes in all.
    drop(msg, msg->getU8());
    std::vector<gameevents::StoreSummaryTriple> triples;
    for (uint16_t n = msg->getU16(); n > 0; --n) {
        const uint16_t id = msg->getU16();
        std::string text = msg->getString();
        triples.emplace_back(id, std::move(text), msg->getU8());
    }
    // This page is raised straight through gameevents, where most of the others go through g_game.
    // The arguments keep the wire order, including flag1, which is false without its feature.
    gameevents::onParseCyclopediaStoreSummary(first, second, pairs, byte1, byte2, flag1, byte3, flag2, byte4, values,
                                              triples);
}

void parseBadges(const Msg& msg)
{
    const uint8_t first = msg->getU8();
    const uint8_t second = msg->getU8();
    const uint8_t third = msg->getU8();
    const std::string text = msg->getString();
    std::vector<std::tuple<uint32_t, std::string>> badges;
    for (uint8_t n = msg->getU8(); n > 0; --n) {
        // The 32-bit id is read in its own statement, since it must come off the wire before the
        // name.
        const uint32_t id = msg->getU32();
        badges.emplace_back(id, msg->getString());
    }
    g_game.processCyclopediaBadges(first, second, third, text, badges);
}

// Reads the titles page to its end and raises nothing. After a skipped byte and the count, each
// entry is two strings and two bytes; the strings vary in length, so they have to be read one by
// one.
void dropTitles(const Msg& msg)
{
    msg->getU8();
    for (uint8_t n = msg->getU8(); n > 0; --n) {
        msg->getString();
        msg->getString();
        drop(msg, 2);
    }
}

// A count byte, then an element byte and a double per entry. The offence page uses it for damage,
// critical damage and pierce; the defence page reads its resistances itself, because those entries
// have a tag.
std::vector<ElementValue> elementValues(const Msg& msg)
{
    std::vector<ElementValue> list;
    for (uint8_t n = msg->getU8(); n > 0; --n) {
        ElementValue& entry = list.emplace_back();
        entry.element = msg->getU8();
        entry.value = msg->getDouble();
    }
    return list;
}

// A count byte, then a skill byte and two doubles per entry. The offence page calls it three times
// in a row, and only the order of the calls tells the lists apart.
std::vector<SkillBonus> skillBonuses(const Msg& msg)
{
    std::vector<SkillBonus> list;
    for (uint8_t n = msg->getU8(); n > 0; --n) {
        SkillBonus& entry = list.emplace_back();
        entry.skillId = msg->getU8();
        entry.valueA = msg->getDouble();
        entry.valueB = msg->getDouble();
    }
    return list;
}

void readCrits(const Msg& msg, CyclopediaCharacterOffenceStats& o)
{
    // The flat value sits third in both the chance and the damage group, not at the end. Older
    // clients read 10 doubles here and clients from 1510 read 12; without the flat fields the
    // record keeps its starting values for them.
    const bool flat = g_game.getClientVersion() >= OffenceFlatClient;
    o.critChanceTotal = msg->getDouble();
    o.critChanceEquipament = msg->getDouble();
    if (flat)
        o.critChanceFlat = msg->getDouble();
    o.critChanceImbuement = msg->getDouble();
    o.critChanceWheel = msg->getDouble();
    o.critChanceConcoction = msg->getDouble();
    o.critDamageTotal = msg->getDouble();
    o.critDamageEquipament = msg->getDouble();
    if (flat)
        o.critDamageFlat = msg->getDouble();
    o.critDamageImbuement = msg->getDouble();
    o.critDamageWheel = msg->getDouble();
    o.critDamageConcoction = msg->getDouble();
}

void readLeechAndOnslaught(const Msg& msg, CyclopediaCharacterOffenceStats& o)
{
    // Fifteen doubles stored through pointers, and the order of this list is the wire order.
    // Moving an entry still reads the right number of values but puts them into the wrong fields,
    // so nothing would fail visibly.
    for (double* value : {&o.lifeLeechTotal, &o.lifeLeechEquipament, &o.lifeLeechImbuement, &o.lifeLeechWheel,
                          &o.lifeLeechEventBonus, &o.manaLeechTotal, &o.manaLeechEquipament, &o.manaLeechImbuement,
                          &o.manaLeechWheel, &o.manaLeechEventBonus, &o.onslaught, &o.onslaughtBase,
                          &o.onslaughtBonus, &o.onslaughtEventBonus, &o.cleavePercent})
        *value = msg->getDouble();
}

void readWeapon(const Msg& msg, CyclopediaCharacterOffenceStats& o)
{
    o.flatDamage = msg->getU16();
    o.flatDamageBase = msg->getU16();
    o.flatDamageWheel = msg->getU16();
    o.weaponAttack = msg->getU16();
    o.weaponFlatModifier = msg->getU16();
    o.weaponDamage = msg->getU16();
    o.weaponSkillType = msg->getU8();
    o.weaponSkillLevel = msg->getU16();
    o.weaponSkillModifier = msg->getU16();
    o.weaponElement = msg->getU8();
    o.weaponElementDamage = msg->getDouble();
    o.weaponElementType = msg->getU8();
    // The accuracy list closes the weapon block: a count byte, then a range byte and a chance for
    // each entry. It may be empty.
    for (uint8_t n = msg->getU8(); n > 0; --n) {
        AccuracyEntry& entry = o.weaponAccuracy.emplace_back();
        entry.range = msg->getU8();
        entry.chance = msg->getDouble();
    }
}

// Called only from client 1510 on; for older ones these fields stay as the record starts them. The
// blocks are read in wire order, with the two element lists each ahead of their rune and
// auto-attack values.
void readTargetsAndGains(const Msg& msg, CyclopediaCharacterOffenceStats& o)
{
    o.damagePowerfulFoes = msg->getDouble();
    // This count is a word, while the element and skill lists after it use a byte.
    for (uint16_t n = msg->getU16(); n > 0; --n) {
        TargetValue& entry = o.damageSpecificTargets.emplace_back();
        entry.name = msg->getString();
        entry.value = msg->getDouble();
    }
    o.damageElements = elementValues(msg);
    o.offensiveRuneDamage = msg->getDouble();
    o.autoAttackDamage = msg->getDouble();
    o.critDamageElements = elementValues(msg);
    o.critDamageOffensiveRunes = msg->getDouble();
    o.critDamageAutoAttack = msg->getDouble();
    o.lifeGainHit = msg->getU16();
    o.manaGainHit = msg->getU16();
    o.lifeGainKill = msg->getU16();
    o.manaGainKill = msg->getU16();
    o.extraDamageSkills = skillBonuses(msg);
    o.extraDamageSpells = skillBonuses(msg);
    o.extraHealingSpells = skillBonuses(msg);
}

// The helpers all fill the same record and each starts where the one before stopped, so their
// order is part of the format. The parts tied to a client version are tested here, except for the
// flat crits, which readCrits tests itself.
void parseOffenceStats(const Msg& msg)
{
    const uint16_t client = g_game.getClientVersion();
    CyclopediaCharacterOffenceStats o;
    readCrits(msg, o);
    readLeechAndOnslaught(msg, o);
    // The number of values is not sent; it follows from the version, 5 below client 1510 and 7
    // from there on.
    for (int i = client >= OffenceFlatClient ? 7 : 5; i > 0; --i)
        o.perfectShotDamage.push_back(msg->getU16());
    readWeapon(msg, o);
    if (client >= OffenceFlatClient)
        readTargetsAndGains(msg, o);
    // Any client that reaches this block has also read the targets block, as 1521 lies above 1510.
    // The block comes last, after those fields.
    if (client >= OffenceHpClient) {
        o.damageHighHp = msg->getDouble();
        o.damageLowHp = msg->getDouble();
        o.armorPenetration = msg->getDouble();
        o.elementalPierce = elementValues(msg);
    }
    g_game.processCyclopediaOffenceStats(o);
}

void parseDefenceStats(const Msg& msg)
{
    CyclopediaCharacterDefenceStats d;
    d.dodgeTotal = msg->getDouble();
    d.dodgeBase = msg->getDouble();
    d.dodgeBonus = msg->getDouble();
    // A double between the dodge bonus and the wheel value is read and dropped. On the misc page
    // the dropped double comes after the wheel value instead.
    msg->getDouble();
    d.dodgeWheel = msg->getDouble();
    d.magicShieldCapacity = msg->getU32();
    d.magicShieldCapacityFlat = msg->getU16();
    d.magicShieldCapacityPercent = msg->getDouble();
    d.reflectPhysical = msg->getU16();
    d.armor = msg->getU16();
    // The extra word lies between armor and defense, so it has to be skipped at exactly this
    // point.
    if (g_game.getFeature(FeatureDefenceExtra))
        msg->getU16();
    d.defense = msg->getU16();
    d.defenseEquipment = msg->getU16();
    d.defenseSkillType = msg->getU8();
    d.shieldingSkill = msg->getU16();
    d.defenseWheel = msg->getU16();
    msg->getU16();
    // Six doubles in wire order, written through pointers into the record; the order of the list
    // must not change.
    for (double* value : {&d.mitigation, &d.mitigationBase, &d.mitigationEquipment, &d.mitigationShield,
                          &d.mitigationWheel, &d.mitigationCombatTactics})
        *value = msg->getDouble();
    // Only the entries tagged as resistances carry an element and a value.
    for (uint8_t n = msg->getU8(); n > 0; --n) {
        // An entry with another tag is just its tag byte, yet it counts towards n. With a count of
        // 3 and tags 4, 1, 4 the list gets two resistances, and the middle entry takes a single
        // byte.
        if (msg->getU8() != ResistanceTag)
            continue;
        ElementValue& entry = d.resistances.emplace_back();
        entry.element = msg->getU8();
        entry.value = msg->getDouble();
    }
    g_game.processCyclopediaDefenceStats(d);
}

// Eight bytes an entry: the id, two skipped bytes and the duration. Concoctions and foods both use
// this form.
std::vector<TimedBonus> timedBonuses(const Msg& msg)
{
    std::vector<TimedBonus> list;
    for (uint8_t n = msg->getU8(); n > 0; --n) {
        TimedBonus& entry = list.emplace_back();
        entry.id = msg->getU16();
        drop(msg, 2);
        entry.duration = msg->getU32();
    }
    return list;
}

// Eleven bytes' worth of fixed fields would be a wrong guess for other lists: here an entry is a
// spell id word, a type byte and a double, and three lists of the misc page share it.
std::vector<SpellAugment> spellAugments(const Msg& msg)
{
    std::vector<SpellAugment> list;
    for (uint8_t n = msg->getU8(); n > 0; --n) {
        SpellAugment& entry = list.emplace_back();
        entry.spellId = msg->getU16();
        entry.type = msg->getU8();
        entry.value = msg->getDouble();
    }
    return list;
}

void parseMiscStats(const Msg& msg)
{
    CyclopediaCharacterMiscStats m;
    m.momentumTotal = msg->getDouble();
    m.momentumBase = msg->getDouble();
    m.momentumBonus = msg->getDouble();
    m.momentumWheel = msg->getDouble();
    // The fifth momentum double is not kept, but must be read before the dodge values.
    msg->getDouble();
    // Seven doubles, first the four for dodge and then the three for reflection, stored in the
    // order listed.
    for (double* value : {&m.dodgeTotal, &m.dodgeBase, &m.dodgeBonus, &m.dodgeWheel, &m.damageReflectionTotal,
                          &m.damageReflectionBase, &m.damageReflectionBonus})
        *value = msg->getDouble();
    m.haveBlesses = msg->getU8();
    m.totalBlesses = msg->getU8();
    // Five counted lists in a row, two of timed bonuses and three of augments. They carry no tags,
    // so the order of these calls decides which field each one lands in.
    m.concoctions = timedBonuses(msg);
    m.activeFoods = timedBonuses(msg);
    m.weaponProficiencyAugments = spellAugments(msg);
    m.wheelAugments = spellAugments(msg);
    m.equippedAugments = spellAugments(msg);
    g_game.processCyclopediaMiscStats(m);
}
} // namespace

void ProtocolGame::parseCyclopediaCharacterInfo(const InputMessagePtr& msg)
{
    // The page byte comes before the error byte. Both are read for every message, even for a page
    // the switch does not handle.
    const uint8_t page = msg->getU8();
    if (msg->getU8() != 0)
        return; // an error code: the page has no body
    switch (page) {
    // The base page is read through and nothing is raised. The byte under the feature test lies
    // between two others, so the test must match the client or the last string starts in the wrong
    // place.
    case PageBaseInformation:
        msg->getString();
        msg->getString();
        msg->getU16();
        getOutfit(msg, false);
        msg->getU8();
        if (g_game.getFeature(FeatureCharacterExtras))
            msg->getU8();
        msg->getString();
        break;
    case PageGeneralStats: parseGeneralStats(msg); break;
    case PageCombatStats: parseCombatStats(msg); break;
    case PageRecentDeaths: parseRecentDeaths(msg); break;
    case PageRecentPvpKills: parseRecentKills(msg); break;
    case PageItemSummary: parseItemSummary(msg); break;
    case PageOutfitsMounts: parseAppearances(msg); break;
    case PageStoreSummary: parseStoreSummary(msg); break;
    case PageInspection: {
        // The count is read here and handed on, since getCharacterInspection takes it as an
        // argument. Reading it in its own statement puts it ahead of all that the call reads.
        const uint8_t count = msg->getU8();
        g_game.processCharacterInspection(getCharacterInspection(msg, count, 0));
        break;
    }
    case PageBadges: parseBadges(msg); break;
    case PageTitles: dropTitles(msg); break;
    case PageOffenceStats: parseOffenceStats(msg); break;
    case PageDefenceStats: parseDefenceStats(msg); break;
    case PageMiscStats: parseMiscStats(msg); break;
    default: break; // pages without a body
    }
}
