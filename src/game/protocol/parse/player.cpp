// The local player's own state: premium, vocation and spells, statistics,
// skills and combat details, state flags, cooldowns, walk refusals and
// locks, and the counts of every item the player owns.
#include <array>
#include <map>

#include "assets/thingtypemanager.h"
#include "base/log/logger.h"
#include "game/game.h"
#include "game/events/gameevents.h"
#include "game/protocol/protocolgame.h"
#include "net/inputmessage.h"

namespace {
// Feature numbers passed to g_game.getFeature. Most decide whether a field is in the message or
// how wide it is, so a wrong answer shifts the fields after it.
enum : uint8_t {
    FeatureDoubleFreeCapacity = 6,
    FeatureDoubleExperience = 7,
    FeatureTotalCapacity = 8,
    FeatureSkillsBase = 9,
    FeatureRegenerationTime = 10,
    FeatureOfflineTrainingTime = 20,
    FeatureDoubleHealth = 28,
    FeatureDoubleSkills = 29,
    FeatureAttackSequence = 32,
    FeatureStamina = 43,
    FeaturePvpMode = 50,
    FeaturePlayerStateU16 = 48,
    FeatureBaseSkillU16 = 53,
    FeaturePremiumExpiry = 57,
    FeatureExperienceBonus = 66,
    FeatureAdditionalSkills = 76,
    FeatureDoubleLevel = 78,
    FeatureSoul = 79,
    FeatureVocationExtra = 82,
    FeatureDoubleSpells = 91,
    FeatureSkillsExtra = 94,
    FeatureStateExtra = 108,
    FeatureMoreSkills = 109,
    FeatureForgeSkills = 126,
    FeatureCombatDetails = 127,
    FeatureDefenseExtra = 130,
    FeatureDoubleLevelPercent = 131,
    FeatureNoFightMode = 136,
};

// More entries than any inventory holds: the count is taken as garbage.
constexpr uint16_t MaxInventoryEntries = 10000;

// Reads 32 bits with the feature on and 16 bits otherwise, widened to one type for the callers.
uint32_t readWide(const Protocol::InputMessagePtr& msg, uint8_t feature)
{
    return g_game.getFeature(feature) ? msg->getU32() : msg->getU16();
}

uint16_t readSpellId(const Protocol::InputMessagePtr& msg)
{
    return g_game.getFeature(FeatureDoubleSpells) ? msg->getU16() : msg->getU8();
}
} // namespace

// Decodes a count of variable length, chosen by the first byte. Below 64 it is the count itself.
// From 64 to 127 it holds the high part: 65 then 10 gives 1 * 256 + 10 = 266, and the largest such
// count is 16383.
uint32_t ProtocolGame::readCompactCount(const InputMessagePtr& msg)
{
    const uint8_t first = msg->getU8();
    if (first < 64)
        return first;
    if (first < 128)
        return uint32_t(first - 64) * 256 + msg->getU8();
    // From 128 on, the first byte is a marker whose value is not used, and three bytes follow,
    // highest first: 1, 0, 5 gives 65541. Separate statements fix the order of the reads, which a
    // single expression would leave open.
    const uint32_t high = msg->getU8();
    const uint32_t middle = msg->getU8();
    return high * 65536 + middle * 256 + msg->getU8();
}

void ProtocolGame::parseRemoveInventoryItem(const InputMessagePtr& msg)
{
    // A null item tells the game that the slot is now empty.
    g_game.processInventoryChange(msg->getU8(), nullptr);
}

void ProtocolGame::parseIgnoredByteVector(const InputMessagePtr& msg)
{
    const uint8_t count = msg->getU8();
    for (uint8_t i = 0; i < count; ++i)
        msg->getU8();
    // Clients up to 1096 have one more byte after the list, present even when the list is empty.
    if (g_game.getClientVersion() <= 1096)
        msg->getU8();
}

void ProtocolGame::parsePlayerInfo(const InputMessagePtr& msg)
{
    const bool premium = msg->getU8() != 0;
    if (g_game.getFeature(FeaturePremiumExpiry))
        msg->getU32();
    const uint8_t vocation = msg->getU8();
    if (g_game.getFeature(FeatureVocationExtra))
        msg->getU8();
    const uint16_t count = msg->getU16();
    std::vector<uint16_t> spells;
    spells.reserve(count);
    for (uint16_t i = 0; i < count; ++i)
        spells.push_back(readSpellId(msg));
    if (g_game.getClientVersion() >= 1281)
        msg->getU8();
    // Tested after the last read, so the message is consumed even when there is no player to
    // update.
    if (!m_localPlayer)
        return;
    m_localPlayer->setPremium(premium);
    m_localPlayer->setVocation(vocation);
    m_localPlayer->setSpells(spells);
}

// Reads the fields in wire order and stores most of them at the end. Experience rates, magic level
// and boost time go to the player during reading. Because the player may be null, each of those
// steps has its own test, and the reads go on regardless.
void ProtocolGame::parsePlayerStats(const InputMessagePtr& msg)
{
    const uint16_t client = g_game.getClientVersion();
    const LocalPlayerPtr& player = m_localPlayer;

    const uint32_t health = readWide(msg, FeatureDoubleHealth);
    const uint32_t maxHealth = readWide(msg, FeatureDoubleHealth);
    const uint32_t freeCapacity = readWide(msg, FeatureDoubleFreeCapacity);
    uint32_t totalCapacity = 0;
    // Sent in hundredths: 45050 becomes 450, the fraction being dropped.
    if (client < 1281 && g_game.getFeature(FeatureTotalCapacity))
        totalCapacity = uint32_t(float(msg->getU32()) / 100.0f);
    const uint64_t experience = g_game.getFeature(FeatureDoubleExperience) ? msg->getU64() : msg->getU32();
    const uint16_t level = g_game.getFeature(FeatureDoubleLevel) ? msg->getU16() : msg->getU8();
    const uint16_t levelPercent = g_game.getFeature(FeatureDoubleLevelPercent) ? msg->getU16() : msg->getU8();
    if (g_game.getFeature(FeatureExperienceBonus)) {
        // Each rate is handed over as soon as it is read.
        const auto setRate = [&](uint8_t rate, uint16_t value) {
            if (player)
                player->setExperienceRate(rate, value);
        };
        if (client <= 1096) {
            // A wire double can be anything: held to the rate's range (NaN as 0).
            const double rate = msg->getDouble() * 100;
            // The range is tested before the cast because converting a double outside the target's
            // range is undefined in C++. A wire value of 1.5 becomes 150.
            setRate(0, rate >= 0 && rate <= 65535 ? uint16_t(rate) : rate > 65535 ? 65535 : 0);
        } else {
            setRate(0, msg->getU16());
            // Rate 1 is sent below client 1281; from then on it is absent and the player's value
            // is not changed here.
            if (client < 1281)
                setRate(1, msg->getU16());
            for (uint8_t rate = 2; rate <= 4; ++rate)
                setRate(rate, msg->getU16());
        }
    }
    const uint32_t mana = readWide(msg, FeatureDoubleHealth);
    const uint32_t maxMana = readWide(msg, FeatureDoubleHealth);
    // From client 1281 the magic level comes with the skills instead, see parsePlayerSkills.
    if (client < 1281) {
        const uint8_t magicLevel = msg->getU8();
        // When no base level is sent, the current level also serves as the base.
        const uint8_t baseMagicLevel = g_game.getFeature(FeatureSkillsBase) ? msg->getU8() : magicLevel;
        const uint8_t magicLevelPercent = msg->getU8();
        if (player) {
            player->setMagicLevel(magicLevel, magicLevelPercent);
            player->setBaseMagicLevel(baseMagicLevel);
        }
    }
    const uint8_t soul = g_game.getFeature(FeatureSoul) ? msg->getU8() : 0;
    const uint16_t stamina = g_game.getFeature(FeatureStamina) ? msg->getU16() : 0;
    const uint16_t baseSpeed = g_game.getFeature(FeatureSkillsBase) ? msg->getU16() : 0;
    const uint16_t regeneration = g_game.getFeature(FeatureRegenerationTime) ? msg->getU16() : 0;
    const uint16_t training = g_game.getFeature(FeatureOfflineTrainingTime) ? msg->getU16() : 0;
    if (client >= 1097) {
        const uint16_t boost = msg->getU16();
        if (player)
            player->setStoreExpBoostTime(boost);
        msg->getU8();
    }
    // Clients below 1281 have no such fields, so both values are stored as 0.
    uint32_t manaShield = 0;
    uint32_t maxManaShield = 0;
    if (client >= 1281) {
        manaShield = readWide(msg, FeatureDoubleHealth);
        maxManaShield = readWide(msg, FeatureDoubleHealth);
    }

    if (!player)
        return;
    player->setHealth(health, maxHealth);
    // From client 773 the value is in hundredths, so 12345 becomes 123; older clients take it as
    // it is.
    player->setFreeCapacity(client < 773 ? freeCapacity : freeCapacity / 100);
    player->setTotalCapacity(totalCapacity);
    player->setExperience(experience);
    player->setLevel(level, levelPercent);
    player->setMana(mana, maxMana);
    player->setManaShield(manaShield, maxManaShield);
    player->setStamina(stamina);
    player->setSoul(soul);
    player->setBaseSpeed(baseSpeed);
    player->setRegenerationTime(regeneration);
    player->setOfflineTrainingTime(training);
}

// Reads up to four blocks in a fixed order: magic level, the seven basic skills, the additional
// and forge skills, then the combat details. Version and features decide which are present. Values
// go to the player block by block, so what was read before a failing read is kept.
void ProtocolGame::parsePlayerSkills(const InputMessagePtr& msg)
{
    const uint16_t client = g_game.getClientVersion();
    const LocalPlayerPtr& player = m_localPlayer;
    // Lets the loops below read on without a player: the fields are consumed and the result is
    // dropped.
    const auto setSkill = [&](uint8_t skill, uint16_t level, uint16_t base, uint16_t percent) {
        if (!player)
            return;
        player->setSkill(skill, level, percent);
        player->setBaseSkill(skill, base);
    };

    if (client >= 1281) {
        const uint16_t magicLevel = msg->getU16();
        const uint16_t baseMagicLevel = msg->getU16();
        msg->getU16();
        // From client 1281 percentages come in hundredths, so 5050 is stored as 50. The basic
        // skills below do the same.
        const uint16_t percent = msg->getU16() / 100;
        if (player) {
            player->setMagicLevel(magicLevel, percent);
            player->setBaseMagicLevel(baseMagicLevel);
        }
    }
    for (uint8_t skill = 0; skill <= 6; ++skill) {
        const uint16_t level = g_game.getFeature(FeatureDoubleSkills) ? msg->getU16() : msg->getU8();
        // The base equals the level unless the server sends its own. Its width has a separate
        // feature and need not match the width of the level.
        uint16_t base = level;
        if (g_game.getFeature(FeatureSkillsBase))
            base = g_game.getFeature(FeatureBaseSkillU16) ? msg->getU16() : msg->getU8();
        uint16_t percent = 0;
        if (client < 1281) {
            percent = msg->getU8();
        } else {
            msg->getU16();
            percent = msg->getU16() / 100;
        }
        setSkill(skill, level, base, percent);
    }
    // The skills from 7 up come as a 16-bit level and base without a percentage, so 0 is stored
    // for it.
    const auto readExtra = [&](uint8_t skill) {
        const uint16_t level = msg->getU16();
        const uint16_t base = msg->getU16();
        setSkill(skill, level, base, 0);
    };
    if (g_game.getFeature(FeatureAdditionalSkills)) {
        for (uint8_t skill = 7; skill <= 12; ++skill) {
            // Without this feature the server leaves out skills 10 and 12, so nothing may be read
            // for them.
            if ((skill == 10 || skill == 12) && !g_game.getFeature(FeatureMoreSkills))
                continue;
            readExtra(skill);
        }
    }
    if (g_game.getFeature(FeatureSkillsExtra))
        msg->getU8();
    if (g_game.getFeature(FeatureForgeSkills)) {
        // Skill 16 is part of this block from client 1332 on; reading it earlier would take four
        // bytes of the capacity that follows.
        const uint8_t last = client >= 1332 ? 16 : 15;
        for (uint8_t skill = 13; skill <= last; ++skill)
            readExtra(skill);
        const uint32_t totalCapacity = msg->getU32();
        msg->getU32();
        if (player)
            player->setTotalCapacity(totalCapacity);
    }
    // The rest of the message is the combat block, which is absent without this feature.
    if (!g_game.getFeature(FeatureCombatDetails))
        return;

    // Both capacities are sent in hundredths here. If the forge block was present too, this later
    // total replaces the one it stored.
    const uint32_t totalCapacity = msg->getU32() / 100;
    const uint32_t baseCapacity = msg->getU32() / 100;
    if (player) {
        player->setBaseCapacity(baseCapacity);
        player->setTotalCapacity(totalCapacity);
    }
    const uint16_t flat = msg->getU16();
    if (player)
        player->setFlatDamageHealing(flat);
    const uint16_t attack = msg->getU16();
    const uint8_t attackElement = msg->getU8();
    if (player)
        player->setAttackInfo(attack, attackElement);
    const double converted = msg->getDouble();
    const uint8_t convertedElement = msg->getU8();
    if (player)
        player->setConvertedDamage(converted, convertedElement);
    // A fixed five values with no count on the wire. They are collected first and handed over as
    // one set.
    std::array<double, 5> imbuements{};
    for (double& value : imbuements)
        value = msg->getDouble();
    if (player)
        player->setImbuements(imbuements);
    const uint16_t defenseA = msg->getU16();
    const uint16_t defenseB = msg->getU16();
    // Stays 0 when the server does not send it, so setDefenseInfo gets the same six arguments in
    // either case.
    const uint16_t defenseC = g_game.getFeature(FeatureDefenseExtra) ? msg->getU16() : 0;
    const double defenseD = msg->getDouble();
    const double defenseE = msg->getDouble();
    const uint16_t defenseF = msg->getU16();
    if (player)
        player->setDefenseInfo(defenseA, defenseB, defenseC, defenseD, defenseE, defenseF);
    // Keyed by element, so a repeated element keeps the last value. A count of 0 passes an empty
    // map to the player.
    std::map<uint8_t, double> absorb;
    const uint8_t count = msg->getU8();
    for (uint8_t i = 0; i < count; ++i) {
        const uint8_t element = msg->getU8();
        absorb[element] = msg->getDouble();
    }
    if (player)
        player->setCombatAbsorbValues(absorb);
    std::array<double, 3> forge{};
    for (double& value : forge)
        value = msg->getDouble();
    if (player)
        player->setForgeBonuses(forge);
}

// The state flags grow with the client: 8 or 16 bits up to 1280, 32 bits up to 1404 and 64 bits
// after that. They are widened to 64 bits so that the player has one form to deal with.
void ProtocolGame::parsePlayerState(const InputMessagePtr& msg)
{
    const uint16_t client = g_game.getClientVersion();
    uint64_t states = 0;
    if (client <= 1280)
        states = g_game.getFeature(FeaturePlayerStateU16) ? msg->getU16() : msg->getU8();
    else if (client <= 1404)
        states = msg->getU32();
    else
        states = msg->getU64();
    if (client >= 1281 && g_game.getFeature(FeatureStateExtra))
        msg->getU8();
    if (m_localPlayer)
        m_localPlayer->setStates(states);
}

void ProtocolGame::parseSpellCooldown(const InputMessagePtr& msg)
{
    // Read into named values first, because C++ does not fix the order in which call arguments are
    // evaluated.
    const uint16_t spell = readSpellId(msg);
    const uint32_t ms = msg->getU32();
    gameevents::onSpellCooldown(spell, ms);
}

void ProtocolGame::parseSpellGroupCooldown(const InputMessagePtr& msg)
{
    const uint8_t group = msg->getU8();
    const uint32_t ms = msg->getU32();
    gameevents::onSpellGroupCooldown(group, ms);
}

void ProtocolGame::parseMultiUseCooldown(const InputMessagePtr& msg)
{
    gameevents::onMultiUseCooldown(msg->getU32());
}

void ProtocolGame::parseCancelWalk(const InputMessagePtr& msg)
{
    g_game.processWalkCancel(Plx::Direction(msg->getU8()));
}

void ProtocolGame::parseGMActions(const InputMessagePtr& msg)
{
    const uint16_t client = g_game.getClientVersion();
    if (client >= 1200) {
        msg->getString(); // no flags from then on
        return;
    }
    // The number of action bytes is not in the message and follows from the version: client 845,
    // for example, has 23. A wrong number would leave bytes behind or read past the list.
    const size_t count = client < 840 ? 32 : client < 850 ? 23 : 20;
    std::vector<uint8_t> actions(count);
    for (uint8_t& action : actions)
        action = msg->getU8();
    g_game.processGMActions(actions);
}

void ProtocolGame::parsePlayerCancelAttack(const InputMessagePtr& msg)
{
    // Without the feature the message is empty and 0 stands for the sequence.
    g_game.processAttackCancel(g_game.getFeature(FeatureAttackSequence) ? msg->getU32() : 0);
}

void ProtocolGame::parsePlayerModes(const InputMessagePtr& msg)
{
    // Without fight modes the server sends none: the current one stays.
    const uint8_t fight = g_game.getFeature(FeatureNoFightMode) ? g_game.getFightMode() : msg->getU8();
    const uint8_t chase = msg->getU8();
    const bool safe = msg->getU8() != 0;
    // The condition groups as (no fight mode or PvP mode), so either feature brings the byte; with
    // neither, the mode is 0.
    const uint8_t pvp = g_game.getFeature(FeatureNoFightMode) || g_game.getFeature(FeaturePvpMode) ? msg->getU8() : 0;
    g_game.processPlayerModes(fight, chase, safe, pvp);
}

void ProtocolGame::parseWalkWait(const InputMessagePtr& msg)
{
    // Read before the player test, so the field is consumed even when nobody can be locked.
    const uint16_t ms = msg->getU16();
    if (m_localPlayer)
        m_localPlayer->lockWalk(ms);
}

// Builds a total per item id and tier and hands it to the player in one call. A list above the
// limit is dropped whole and the totals the player had stay. The update event is raised after the
// new totals are set, so its handlers find them.
void ProtocolGame::parsePlayerInventory(const InputMessagePtr& msg)
{
    const uint16_t size = msg->getU16();
    if (size > MaxInventoryEntries) {
        g_logger.warning("[game_actionBar][parsePlayerInventory]: inventory size {} exceeds maximum allowed {}", size,
                         MaxInventoryEntries);
        // The entries cannot be trusted either; read as opcodes they would
        // run whatever parsers their bytes name.
        dropRest(msg);
        return;
    }
    // Depends on the protocol version, unlike the client version tests elsewhere here. It switches
    // the counts from 16 bits to the variable length form.
    const bool compact = g_game.getProtocolVersion() >= 1500;
    LocalPlayer::OwnedItems items;
    for (uint16_t i = 0; i < size; ++i) {
        const uint16_t id = msg->getU16();
        uint8_t tier = msg->getU8();
        const uint32_t count = compact ? readCompactCount(msg) : msg->getU16();
        const ThingTypePtr& type = g_things.getThingType(id, ThingCategoryItem);
        // The tier byte is in the message for each entry, but it is set to 0 for unknown or
        // unclassified items. Their entries then fall under one key instead of being split by a
        // byte that has no meaning for them.
        if (!type || type->isNull() || type->getClassification() == 0)
            tier = 0;
        uint32_t& total = items[{id, tier}];
        // The same key may occur more than once, so counts are added up. The sum is checked in 64
        // bits and held at the 32-bit maximum: 0xFFFFFFF0 plus 0x20 gives 0xFFFFFFFF instead of
        // wrapping to 0x10.
        total = uint64_t(total) + count > 0xFFFFFFFFu ? 0xFFFFFFFFu : total + count;
    }
    if (!m_localPlayer)
        return;
    m_localPlayer->setInventoryItems(items);
    gameevents::raise("updateInventoryItems");
}
