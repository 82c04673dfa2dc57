// The daily reward window, the reward wall and history, and the prey slots.
// They change no native state: each message is read whole, then raised once,
// so a short one throws before Lua hears of it. Lists grow as they are read,
// never sized from a wire count.
#include <string>
#include <vector>

#include "base/core/outfit.h"
#include "base/log/logger.h"
#include "game/game.h"
#include "game/events/gameevents.h"
#include "game/protocol/protocolgame.h"
#include "game/records/dailyreward.h"
#include "net/inputmessage.h"

namespace {
// When set, parsePreyRerollPrice stops after the price and its two bytes; when clear, 10 more
// bytes follow and have to be skipped.
constexpr uint8_t FeaturePreyShortPrice = 134;

// The value and byte every raising prey-slot form ends with.
struct PreyTrailer
{
    uint32_t value = 0;
    // Stays 0 on clients below 1150, which are sent no such byte.
    uint8_t byte = 0;
};

// Reads 5 bytes from client version 1150 on (a 32-bit value and a byte) and 2 below it (a 16-bit
// value). Since it closes the slot's fields, callers must have read everything else of their state
// first.
PreyTrailer preyTrailer(const Protocol::InputMessagePtr& msg)
{
    PreyTrailer trailer;
    if (g_game.getClientVersion() >= 1150) {
        trailer.value = msg->getU32();
        trailer.byte = msg->getU8();
    } else {
        trailer.value = msg->getU16();
    }
    return trailer;
}

// Reads a 16-bit count and as many 16-bit ids, for the two slot states that offer plain ids
// instead of names with outfits.
std::vector<uint16_t> preyIds(const Protocol::InputMessagePtr& msg)
{
    std::vector<uint16_t> ids;
    for (uint16_t n = msg->getU16(); n > 0; --n)
        ids.push_back(msg->getU16());
    return ids;
}
} // namespace

// Reads one day's reward for one kind of account. Mode 1 offers items to choose from, mode 2 a
// fixed bundle; for any other mode nothing follows the mode byte and both lists stay empty.
// parseDailyReward calls this twice for a day, so reading a byte too many or too few here would
// spoil all later days.
DailyRewardDay ProtocolGame::getDailyReward(const InputMessagePtr& msg)
{
    DailyRewardDay day;
    day.redeemMode = msg->getU8();
    if (day.redeemMode == 1) {
        // How many items may be picked, sent apart from how many are offered: bytes 2 and 5 mean
        // two out of the five entries that follow.
        day.itemsToSelect = msg->getU8();
        for (uint8_t n = msg->getU8(); n > 0; --n) {
            DailyRewardItem& item = day.selectableItems.emplace_back();
            item.itemId = msg->getU16();
            item.name = msg->getString();
            item.weight = msg->getU32();
        }
    } else if (day.redeemMode == 2) {
        for (uint8_t n = msg->getU8(); n > 0; --n) {
            DailyRewardBundleItem& item = day.bundleItems.emplace_back();
            item.bundleType = msg->getU8();
            // The type fixes which fields follow, so they cannot be read in common ahead of the
            // switch. Type 1 takes an id, a string and a byte, type 2 one byte, type 3 one 16-bit
            // value.
            switch (item.bundleType) {
                case 1:
                    item.itemId = msg->getU16();
                    item.name = msg->getString();
                    item.count = msg->getU8();
                    break;
                case 2:
                    // No name is sent for this type, so the text is supplied here; type 3 does
                    // likewise.
                    item.name = "Prey Wildcards";
                    item.count = msg->getU8();
                    break;
                case 3:
                    item.name = "XP Boost";
                    // The 16-bit value of this type is stored in itemId, and the count is left at
                    // its initial value.
                    item.itemId = msg->getU16();
                    break;
                default:
                    break; // a type without fields
            }
        }
    }
    return day;
}

void ProtocolGame::parseDailyRewardCollectionState(const InputMessagePtr& msg)
{
    gameevents::onDailyRewardCollectionState(msg->getU8());
}

// The branch byte selects one of two middle parts, and the fields of the part not sent are raised
// as an empty text or 0. The final 16-bit value follows both parts. The event receives the branch
// as well, so a listener can tell a missing value from a real 0.
void ProtocolGame::parseOpenRewardWall(const InputMessagePtr& msg)
{
    const uint8_t first = msg->getU8();
    const uint32_t firstValue = msg->getU32();
    const uint8_t second = msg->getU8();
    const uint8_t branch = msg->getU8();
    std::string text;
    uint16_t wordValue = 0;
    uint32_t secondValue = 0;
    if (branch != 0) {
        text = msg->getString();
        // The text is followed by a flag, and the 16-bit value is there when the flag is non-zero;
        // otherwise it stays 0.
        if (msg->getU8() != 0)
            wordValue = msg->getU16();
    } else {
        // This part opens with a byte that is not kept. It then sets secondValue and the same
        // wordValue the other part may set.
        msg->getU8();
        secondValue = msg->getU32();
        wordValue = msg->getU16();
    }
    const uint16_t last = msg->getU16();
    gameevents::onOpenRewardWall(first, firstValue, second, branch, text, wordValue, secondValue, last);
}

// Sends a day count, that many pairs of rewards, the bonuses and one last byte. With 7 days
// getDailyReward runs 14 times.
void ProtocolGame::parseDailyReward(const InputMessagePtr& msg)
{
    DailyRewardData data;
    data.days = msg->getU8();
    for (uint8_t day = 0; day < data.days; ++day) {
        // The free reward of a day precedes its premium one, so both lists grow together and the
        // same index in each means the same day.
        data.freeRewards.push_back(getDailyReward(msg));
        data.premiumRewards.push_back(getDailyReward(msg));
    }
    for (uint8_t n = msg->getU8(); n > 0; --n) {
        DailyRewardBonus& bonus = data.bonuses.emplace_back();
        bonus.name = msg->getString();
        bonus.id = msg->getU8();
    }
    data.maxUnlockableDragons = msg->getU8();
    gameevents::onDailyReward(data);
}

// An entry is a 32-bit value, a flag byte, a string and a 16-bit value. They are read into locals
// first because the order of reads inside one emplace_back call would not be fixed.
void ProtocolGame::parseRewardHistory(const InputMessagePtr& msg)
{
    std::vector<gameevents::RewardHistoryEntry> entries;
    for (uint8_t n = msg->getU8(); n > 0; --n) {
        const uint32_t value = msg->getU32();
        const bool flag = msg->getU8() != 0;
        std::string text = msg->getString();
        const uint16_t second = msg->getU16();
        entries.emplace_back(value, flag, std::move(text), second);
    }
    gameevents::onRewardHistory(entries);
}

// Returns the name and fills the caller's outfit, overwriting what it held. The name is first on
// the wire, so the two statements cannot be swapped.
std::string ProtocolGame::getPreyMonster(const InputMessagePtr& msg, Outfit& outfit)
{
    std::string name = msg->getString();
    outfit = getOutfit(msg, false);
    return name;
}

// Appends to both vectors once per monster, so names[i] belongs to outfits[i]. It does not clear
// them: callers pass empty ones.
void ProtocolGame::getPreyMonsters(const InputMessagePtr& msg, std::vector<std::string>& names,
                                   std::vector<Outfit>& outfits)
{
    for (uint8_t n = msg->getU8(); n > 0; --n) {
        Outfit outfit;
        names.push_back(getPreyMonster(msg, outfit));
        outfits.push_back(outfit);
    }
}

void ProtocolGame::parsePreyFreeRerolls(const InputMessagePtr& msg)
{
    const uint8_t slot = msg->getU8();
    const uint16_t value = msg->getU16();
    gameevents::onPreyFreeRerolls(slot, value);
}

void ProtocolGame::parseIgnoredWord32Alt(const InputMessagePtr& msg) { msg->getU32(); }

void ProtocolGame::parsePreyTimeLeft(const InputMessagePtr& msg)
{
    const uint8_t slot = msg->getU8();
    const uint16_t timeLeft = msg->getU16();
    gameevents::onPreyTimeLeft(slot, timeLeft);
}

// The state byte picks the layout. States 0 to 6 each read their own fields, then the trailer, and
// raise one event with the slot; the trailer's version difference is thus hidden from the cases
// and from listeners.
void ProtocolGame::parsePreyData(const InputMessagePtr& msg)
{
    const uint8_t slot = msg->getU8();
    const uint8_t state = msg->getU8();
    switch (state) {
        case 0: {
            const uint8_t lock = msg->getU8();
            const PreyTrailer trailer = preyTrailer(msg);
            gameevents::onPreyLocked(slot, lock, trailer.value, trailer.byte);
            break;
        }
        case 1: {
            const PreyTrailer trailer = preyTrailer(msg);
            gameevents::onPreyInactive(slot, trailer.value, trailer.byte);
            break;
        }
        case 2: {
            Outfit outfit;
            const std::string name = getPreyMonster(msg, outfit);
            // The fields of a running prey come after the monster; in state 4 similar ones come
            // ahead of the list.
            const uint8_t first = msg->getU8();
            const uint16_t value = msg->getU16();
            const uint8_t second = msg->getU8();
            const uint16_t secondValue = msg->getU16();
            const PreyTrailer trailer = preyTrailer(msg);
            gameevents::onPreyActive(slot, name, outfit, first, value, second, secondValue, trailer.value,
                                     trailer.byte);
            break;
        }
        case 3: {
            std::vector<std::string> names;
            std::vector<Outfit> outfits;
            getPreyMonsters(msg, names, outfits);
            const PreyTrailer trailer = preyTrailer(msg);
            gameevents::onPreySelection(slot, names, outfits, trailer.value, trailer.byte);
            break;
        }
        case 4: {
            // These three are read before the monsters but raised after them, so the event's
            // argument order is no guide to the wire order.
            const uint8_t first = msg->getU8();
            const uint16_t value = msg->getU16();
            const uint8_t second = msg->getU8();
            std::vector<std::string> names;
            std::vector<Outfit> outfits;
            getPreyMonsters(msg, names, outfits);
            const PreyTrailer trailer = preyTrailer(msg);
            gameevents::onPreySelectionChangeMonster(slot, names, outfits, first, value, second, trailer.value,
                                                     trailer.byte);
            break;
        }
        case 5: {
            const std::vector<uint16_t> ids = preyIds(msg);
            const PreyTrailer trailer = preyTrailer(msg);
            gameevents::onPreyListSelection(slot, ids, trailer.value, trailer.byte);
            break;
        }
        case 6: {
            // Four bytes (1 + 2 + 1) precede the ids and are not passed on. Without skipping them,
            // the id count would be taken from the wrong place.
            msg->getU8();
            msg->getU16();
            msg->getU8();
            const std::vector<uint16_t> ids = preyIds(msg);
            const PreyTrailer trailer = preyTrailer(msg);
            gameevents::onPreyWildcardSelection(slot, ids, trailer.value, trailer.byte);
            break;
        }
        default:
            // The state's fields are unknown: reading them as opcodes would
            // make up messages, so the rest goes.
            g_logger.warning("ProtocolGame::parsePreyData: unknown slot state {}", state);
            // Nothing is raised for such a slot, and after this call no more of the message is to
            // be parsed here.
            dropRest(msg);
            break;
    }
}

// The price is sent to every client, the two bytes from protocol version 1230 on; older ones raise
// them as 0. The test uses the protocol version, while the prey trailer goes by the client
// version.
void ProtocolGame::parsePreyRerollPrice(const InputMessagePtr& msg)
{
    const uint32_t price = msg->getU32();
    uint8_t first = 0;
    uint8_t second = 0;
    if (g_game.getProtocolVersion() >= 1230) {
        first = msg->getU8();
        second = msg->getU8();
        // The longer form has 10 further bytes (4 + 4 + 1 + 1), consumed so that reading resumes
        // behind them.
        if (!g_game.getFeature(FeaturePreyShortPrice)) {
            msg->getU32();
            msg->getU32();
            msg->getU8();
            msg->getU8();
        }
    }
    gameevents::onPreyRerollPrice(price, first, second);
}
