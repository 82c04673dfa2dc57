// The bosstiary slots, the boss cooldowns and a word block the client has no
// use for. Nothing native changes; a short body throws before the raise.
#include "game/game.h"
#include "game/events/market.h"
#include "game/protocol/protocolgame.h"
#include "game/records/bosstiary.h"
#include "net/inputmessage.h"

namespace {
// A slot's data follows only when its flag and its boss id are both set.
std::optional<BosstiarySlotData> slotData(const Protocol::InputMessagePtr& msg, bool unlocked, uint32_t bossId)
{
    // Returning here reads nothing, because the server sends no data for such a slot. Otherwise
    // exactly 14 bytes follow, and taking them in any other case would shift every later field.
    if (!unlocked || bossId == 0)
        return std::nullopt;
    BosstiarySlotData data;
    data.bossRace = msg->getU8();
    data.killCount = msg->getU32();
    data.lootBonus = msg->getU16();
    data.killBonus = msg->getU8();
    data.bossRaceRepeat = msg->getU8();
    data.removePrice = msg->getU32();
    data.inactive = msg->getU8();
    return data;
}
} // namespace

void ProtocolGame::parseIgnoredWordBlock(const InputMessagePtr& msg)
{
    // Skips 18 values of two bytes, 36 bytes in all, so that the reader stands behind the block.
    for (int i = 0; i < 18; ++i)
        msg->getU16();
}

void ProtocolGame::parseBosstiarySlots(const InputMessagePtr& msg)
{
    BosstiarySlots slots;
    slots.playerPoints = msg->getU32();
    slots.totalPointsNextBonus = msg->getU32();
    slots.currentBonus = msg->getU16();
    slots.nextBonus = msg->getU16();
    slots.isSlotOneUnlocked = msg->getU8() != 0;
    slots.bossIdSlotOne = msg->getU32();
    // The flag and the boss id must be read first, as slotData decides from them whether to read
    // on. A slot that is locked or has boss id 0 stays nullopt. The other two slots follow the
    // same pattern.
    slots.slotOneData = slotData(msg, slots.isSlotOneUnlocked, slots.bossIdSlotOne);
    slots.isSlotTwoUnlocked = msg->getU8() != 0;
    slots.bossIdSlotTwo = msg->getU32();
    slots.slotTwoData = slotData(msg, slots.isSlotTwoUnlocked, slots.bossIdSlotTwo);
    slots.isTodaySlotUnlocked = msg->getU8() != 0;
    slots.boostedBossId = msg->getU32();
    slots.todaySlotData = slotData(msg, slots.isTodaySlotUnlocked, slots.boostedBossId);
    slots.bossesUnlocked = msg->getU8() != 0;
    // The count and the list are on the wire only when the flag is set; otherwise the list stays
    // empty.
    if (slots.bossesUnlocked) {
        for (uint16_t n = msg->getU16(); n > 0; --n) {
            // The reference is used only within this pass, since the next emplace_back may move
            // the elements.
            BosstiaryUnlockedBoss& boss = slots.bossesUnlockedData.emplace_back();
            boss.bossId = msg->getU32();
            boss.bossRace = msg->getU8();
        }
    }
    g_game.processBosstiarySlots(slots);
}

void ProtocolGame::parseBossCooldown(const InputMessagePtr& msg)
{
    std::vector<BossCooldown> cooldowns;
    // The count is read once, when the loop starts. Each entry takes 12 bytes, and a count of 0
    // still raises the event, with an empty list.
    for (uint16_t n = msg->getU16(); n > 0; --n) {
        BossCooldown& cooldown = cooldowns.emplace_back();
        cooldown.bossRaceId = msg->getU32();
        cooldown.cooldownTime = msg->getU64();
    }
    gameevents::onBossCooldown(cooldowns);
}
