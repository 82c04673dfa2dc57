// The quest log, the quest and kill trackers, the VIP list and the bestiary
// pages. Each message is read whole before anything is raised, so a short
// body throws and leaves Lua and the VIP list alone. Lists grow as they are
// read, never sized from a wire count.
#include "base/core/outfit.h"
#include "game/game.h"
#include "game/events/trackers.h"
#include "game/protocol/protocolgame.h"
#include "game/records/bestiary.h"
#include "net/inputmessage.h"

namespace {
// Says whether parseVipState finds a status byte behind the id.
constexpr uint8_t FeatureVipStatus = 35;
// Covers the description, icon and login notice in parseVipAdd.
constexpr uint8_t FeatureVipDetails = 52;
// Adds the group ids at the end of parseVipAdd, and also decides which of two meanings
// parseVipGroupData gives its message.
constexpr uint8_t FeatureVipGroups = 96;
} // namespace

// Kind 0 holds one changed entry, kind 1 the remaining count and a list. From client version 1410
// on, an entry has one more 16-bit value and one more string; before that they are passed on as 0
// and an empty text, so both events keep one shape for all versions.
void ProtocolGame::parseQuestTracker(const InputMessagePtr& msg)
{
    const bool wide = g_game.getClientVersion() >= 1410;
    const uint8_t kind = msg->getU8();
    if (kind == 0) {
        // One entry changed: here the extra value leads.
        const uint16_t first = wide ? msg->getU16() : 0;
        const uint16_t second = msg->getU16();
        const std::string text1 = wide ? msg->getString() : std::string();
        const std::string text2 = msg->getString();
        const std::string text3 = msg->getString();
        gameevents::onUpdateQuestTracker(first, second, text1, text2, text3);
    } else if (kind == 1) {
        const uint8_t remaining = msg->getU8();
        std::vector<gameevents::QuestTrackerEntry> entries;
        // The count is read once, when the loop starts, and then counts down. A count of 0 skips
        // the body and the event is raised with an empty list.
        for (uint8_t n = msg->getU8(); n > 0; --n) {
            // In the list the extra value comes second, the reverse of the single entry above. The
            // entry is built as first, second again, so listeners see the same order from both
            // kinds.
            const uint16_t second = msg->getU16();
            const uint16_t first = wide ? msg->getU16() : 0;
            std::string text1 = msg->getString();
            std::string text2 = msg->getString();
            std::string text3 = msg->getString();
            entries.emplace_back(first, second, std::move(text1), std::move(text2), std::move(text3));
        }
        gameevents::onQuestTracker(remaining, entries);
    }
}

// The name, the outfit and a byte-counted list of items, in that order. A kill without loot has a
// count of 0 and is still raised, with an empty list.
void ProtocolGame::parseKillTracker(const InputMessagePtr& msg)
{
    const std::string name = msg->getString();
    const Outfit outfit = getOutfit(msg, false);
    std::vector<ItemPtr> items;
    for (uint8_t n = msg->getU8(); n > 0; --n)
        items.push_back(getItem(msg));
    gameevents::onKillTracker(name, outfit, items);
}

void ProtocolGame::parseVipAdd(const InputMessagePtr& msg)
{
    const uint32_t id = msg->getU32();
    const std::string name = g_game.formatCreatureName(msg->getString());
    std::string description;
    uint32_t iconId = 0;
    bool notifyLogin = false;
    // Without this feature the three fields are not on the wire and keep the defaults set above:
    // no text, icon 0, no login notice.
    if (g_game.getFeature(FeatureVipDetails)) {
        description = msg->getString();
        iconId = msg->getU32();
        notifyLogin = msg->getU8() != 0;
    }
    // The status is present with or without the details, and sits between them and the groups; it
    // cannot be moved past either block.
    const uint8_t status = msg->getU8();
    std::vector<uint8_t> groups;
    if (g_game.getFeature(FeatureVipGroups)) {
        for (uint8_t n = msg->getU8(); n > 0; --n)
            groups.push_back(msg->getU8());
    }
    g_game.processVipAdd(id, name, status, description, iconId, notifyLogin, groups);
}

// Without the status feature the message is the bare id, and its arrival stands for status 1. The
// matching 0 comes from parseVipGroupData, so on such servers the two messages together carry the
// changes of state.
void ProtocolGame::parseVipState(const InputMessagePtr& msg)
{
    const uint32_t id = msg->getU32();
    const uint32_t status = g_game.getFeature(FeatureVipStatus) ? msg->getU8() : 1;
    g_game.processVipStateChange(id, status);
}

// One message with two meanings. With the groups feature it holds the group list and the number of
// groups left; without it, a single 32-bit id.
void ProtocolGame::parseVipGroupData(const InputMessagePtr& msg)
{
    if (!g_game.getFeature(FeatureVipGroups)) {
        // Older servers send the id of a VIP that went offline.
        g_game.processVipStateChange(msg->getU32(), 0);
        return;
    }
    std::vector<std::tuple<int, std::string, bool>> groups;
    for (uint8_t n = msg->getU8(); n > 0; --n) {
        const uint8_t groupId = msg->getU8();
        std::string name = msg->getString();
        const bool editable = msg->getU8() != 0;
        groups.emplace_back(groupId, std::move(name), editable);
    }
    const uint8_t groupsLeft = msg->getU8();
    g_game.processVipGroupChange(groups, groupsLeft);
}

void ProtocolGame::parseBestiaryRaces(const InputMessagePtr& msg)
{
    std::vector<BestiaryRace> races;
    const uint16_t count = msg->getU16();
    // The index runs as wide as the count: 8 bits would wrap at the 257th class.
    for (uint16_t i = 0; i < count; ++i) {
        // The reference points into the vector and is good for this pass alone, since the next
        // emplace_back may move the elements.
        BestiaryRace& race = races.emplace_back();
        // The race number is not sent: it is the position in the list, from 0. With a count of 3
        // the races are 0, 1 and 2, so no entry may be skipped or reordered here.
        race.race = i;
        race.bestClass = msg->getString();
        race.count = msg->getU16();
        race.unlockedCount = msg->getU16();
    }
    g_game.processBestiaryRaces(races);
}

// The length of an entry varies with its content. At level 0 there is no occurrence byte, so it
// takes 3 bytes, otherwise 4; from client version 1340 on the mastery bonus adds 2, making 5 or 6.
// One more 16-bit value then follows the list.
void ProtocolGame::parseBestiaryOverview(const InputMessagePtr& msg)
{
    const bool animus = g_game.getClientVersion() >= 1340;
    const std::string name = msg->getString();
    std::vector<BestiaryOverviewMonster> monsters;
    for (uint16_t n = msg->getU16(); n > 0; --n) {
        BestiaryOverviewMonster& monster = monsters.emplace_back();
        monster.id = msg->getU16();
        monster.currentLevel = msg->getU8();
        monster.occurrence = monster.currentLevel != 0 ? msg->getU8() : 0;
        monster.creatureAnimusMasteryBonus = animus ? msg->getU16() : 0;
    }
    const uint16_t value = animus ? msg->getU16() : 0;
    g_game.processBestiaryOverview(name, monsters, value);
}

// How much is sent grows with the current level. Ids, counters and loot come at any level; above 1
// the charm value and fighting stats are added, above 2 the elements and location, and above 3, on
// clients below 1410, a charm block. The tests stack: level 3 passes the first two, so its stats
// are read before its elements. Fields of a block not reached keep their initial values.
void ProtocolGame::parseBestiaryMonsterData(const InputMessagePtr& msg)
{
    const uint16_t client = g_game.getClientVersion();
    BestiaryMonsterData data;
    data.id = msg->getU16();
    data.bestClass = msg->getString();
    data.currentLevel = msg->getU8();
    // The two mastery fields sit in the middle of the fixed part, so a wrong version test would
    // shift the kill counter and all that follows.
    if (client >= 1340) {
        data.AnimusMasteryBonus = msg->getU16();
        data.AnimusMasteryPoints = msg->getU16();
    }
    data.killCounter = msg->getU32();
    data.thirdDifficulty = msg->getU16();
    data.secondUnlock = msg->getU16();
    data.lastProgressKillCount = msg->getU16();
    data.difficulty = msg->getU8();
    data.occurrence = msg->getU8();
    for (uint8_t n = msg->getU8(); n > 0; --n) {
        BestiaryLootItem& loot = data.loot.emplace_back();
        loot.itemId = msg->getU16();
        loot.difficulty = msg->getU8();
        loot.specialEvent = msg->getU8();
        // An item not yet seen comes without its name and amount.
        if (loot.itemId != 0) {
            loot.name = msg->getString();
            loot.amount = msg->getU8();
        }
    }
    if (data.currentLevel > 1) {
        data.charmValue = msg->getU16();
        data.attackMode = msg->getU8();
        // Read and dropped: it lies between the attack mode and the health.
        msg->getU8();
        data.maxHealth = msg->getU32();
        data.experience = msg->getU32();
        data.speed = msg->getU16();
        data.armor = msg->getU16();
        data.mitigation = msg->getDouble();
    }
    if (data.currentLevel > 2) {
        for (uint8_t n = msg->getU8(); n > 0; --n) {
            const uint8_t element = msg->getU8();
            // The element byte is the key, so if one came twice the later value would replace the
            // earlier.
            data.combat[element] = msg->getU16();
        }
        // The 16-bit value works as a flag here: zero means no location string follows.
        if (msg->getU16() != 0)
            data.location = msg->getString();
    }
    // Nothing from this block is kept, but its length depends on the first byte: 6 bytes in all
    // when that is non-zero (1 + 1 + 4), 2 when it is zero.
    if (client < 1410 && data.currentLevel > 3) {
        if (msg->getU8() != 0) {
            msg->getU8();
            msg->getU32();
        } else {
            msg->getU8();
        }
    }
    g_game.processBestiaryMonsterData(data);
}

// Clients from 1410 on use another layout. It opens with a 64-bit reset cost in place of the
// 32-bit points, sends a charm's tier but no name, description or price, and has wider monster ids
// at the end. The member belonging to the other layout is left at its initial value.
void ProtocolGame::parseBestiaryCharmsData(const InputMessagePtr& msg)
{
    const bool current = g_game.getClientVersion() >= 1410;
    BestiaryCharmsData data;
    if (current)
        data.resetAllCharmsCost = msg->getU64();
    else
        data.points = msg->getU32();
    for (uint8_t n = msg->getU8(); n > 0; --n) {
        BestiaryCharm& charm = data.charms.emplace_back();
        charm.id = msg->getU8();
        if (!current) {
            charm.name = msg->getString();
            charm.description = msg->getString();
            msg->getU8();
            charm.unlockPrice = msg->getU16();
            // Just the value 1 counts as unlocked; 0 and 2 both give a locked charm.
            charm.unlocked = msg->getU8() == 1;
            // This layout sends no tier, so it is derived: 1 for an unlocked charm, 0 for a locked
            // one.
            charm.tier = charm.unlocked ? 1 : 0;
            if (charm.unlocked) {
                // An unlocked charm may still be unassigned: then this byte is 0 and neither race
                // nor removal cost follows.
                if (msg->getU8() != 0) {
                    charm.asignedStatus = true;
                    charm.raceId = msg->getU16();
                    charm.removeRuneCost = msg->getU32();
                }
            } else {
                // A locked charm has the byte too, without any fields behind it, so it is skipped
                // to reach the next charm.
                msg->getU8();
            }
        } else {
            charm.tier = msg->getU8();
            charm.unlocked = msg->getU8() == 1;
            // There is no separate assignment byte in this layout: the flag that sets unlocked
            // also announces the race and the cost.
            if (charm.unlocked) {
                charm.asignedStatus = true;
                charm.raceId = msg->getU16();
                charm.removeRuneCost = msg->getU32();
            }
        }
    }
    // Both layouts send this byte, so it is read before the version test and stored for the
    // current one alone.
    const uint8_t slots = msg->getU8();
    if (current)
        data.availableCharmSlots = slots;
    // An id takes 4 bytes in the current layout and 2 in the older one, while the list holds
    // 16-bit ids for both. The full width has to be read even though the upper half is not kept.
    for (uint16_t n = msg->getU16(); n > 0; --n)
        data.finishedMonsters.push_back(uint16_t(current ? msg->getU32() : msg->getU16()));
    g_game.processBestiaryCharmsData(data);
}

// The quest count is 16 bits wide, unlike the 8-bit mission count in parseQuestLine. An empty log
// is passed on as an empty list.
void ProtocolGame::parseQuestLog(const InputMessagePtr& msg)
{
    std::vector<std::tuple<int, std::string, bool>> quests;
    for (uint16_t n = msg->getU16(); n > 0; --n) {
        const uint16_t id = msg->getU16();
        std::string name = msg->getString();
        const bool completed = msg->getU8() != 0;
        quests.emplace_back(id, std::move(name), completed);
    }
    g_game.processQuestLog(quests);
}

void ProtocolGame::parseQuestLine(const InputMessagePtr& msg)
{
    const bool missionIds = g_game.getClientVersion() >= 1200;
    const uint16_t questId = msg->getU16();
    std::vector<std::tuple<int, std::string, std::string>> missions;
    for (uint8_t n = msg->getU8(); n > 0; --n) {
        // Missions have ids from client version 1200 on; before that each gets 0, so the id cannot
        // tell them apart there.
        const int id = missionIds ? msg->getU16() : 0;
        std::string name = msg->getString();
        std::string description = msg->getString();
        missions.emplace_back(id, std::move(name), std::move(description));
    }
    g_game.processQuestLine(questId, missions);
}
