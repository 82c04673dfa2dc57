// The task board's three kinds and the soulseals. The parser only reads the
// wire values in order; the events derive the tables Lua sees, and take the
// races from the static data.
#include "base/stdext/exception.h"
#include "game/game.h"
#include "game/events/character.h"
#include "game/events/taskboard.h"
#include "game/protocol/protocolgame.h"
#include "game/records/taskboard.h"
#include "net/inputmessage.h"

namespace {
// Reads task board messages, where a leading kind byte picks one of three builders, and the
// separate soulseal list. Each builder reads its whole part and returns it by value, so an event
// is raised only once the data is complete. The lists carry one-byte counts, apart from the
// talisman paths, whose number is fixed by the record. Fields without a place in the records are
// read and dropped to keep the later ones aligned.
constexpr uint8_t FeatureSoulseals = 134;

BountyTaskBoard bountyBoard(const Protocol::InputMessagePtr& msg)
{
    BountyTaskBoard board;
    // Each task takes 14 bytes, and a count of 0 leaves the list empty. The reference is used only
    // within its own pass, as the next emplace_back may move the elements.
    for (uint8_t n = msg->getU8(); n > 0; --n) {
        BountyTask& task = board.tasks.emplace_back();
        task.taskIndex = msg->getU8();
        task.raceId = msg->getU16();
        task.totalKills = msg->getU16();
        task.rewardXp = msg->getU32();
        task.rewardPoints = msg->getU8();
        task.currentKills = msg->getU16();
        task.state = msg->getU8();
        task.rarity = msg->getU8();
    }
    board.rerollPoints = msg->getU8();
    board.claimDaily = msg->getU8();
    board.difficulty = msg->getU8();
    // No count is sent for the paths: the size of the record's own container sets how many are
    // read, so changing it changes the layout that is expected. Each path takes five bytes, the
    // second of which is dropped.
    for (BountyTalismanPath& path : board.paths) {
        path.level = msg->getU8();
        msg->getU8();
        path.active = msg->getU8();
        path.upgradeCost = msg->getU16();
    }
    for (uint8_t n = msg->getU8(); n > 0; --n) {
        BountyPreferredSlot& slot = board.preferredSlots.emplace_back();
        slot.slot = msg->getU8();
        slot.preferred = msg->getU16();
        slot.unwanted = msg->getU16();
    }
    return board;
}

WeeklyTaskBoard weeklyBoard(const Protocol::InputMessagePtr& msg)
{
    WeeklyTaskBoard board;
    board.anyCreatureTotal = msg->getU16();
    board.anyCreatureCurrent = msg->getU16();
    // Kill tasks are six bytes each. The delivery tasks follow with a count of their own, so
    // either list can be empty without affecting the other.
    for (uint8_t n = msg->getU8(); n > 0; --n) {
        WeeklyKillTask& task = board.killTasks.emplace_back();
        task.raceId = msg->getU16();
        task.total = msg->getU16();
        task.current = msg->getU16();
    }
    for (uint8_t n = msg->getU8(); n > 0; --n) {
        WeeklyDeliveryTask& task = board.deliveryTasks.emplace_back();
        task.slotIndex = msg->getU8();
        task.itemId = msg->getU16();
        // Two bytes between the item id and the total have no field in the record.
        msg->getU8();
        msg->getU8();
        task.total = msg->getU32();
        task.current = msg->getU32();
        task.claimed = msg->getU8();
    }
    // From here the board has a fixed size: 26 bytes of totals and limits, whatever the lengths of
    // the two lists.
    board.difficulty = msg->getU8();
    board.maxExperience = msg->getU32();
    board.maxDeliveryExperience = msg->getU32();
    board.completedKillTasks = msg->getU8();
    board.completedDeliveryTasks = msg->getU8();
    board.finished = msg->getU8();
    board.unlockedDifficulty = msg->getU8();
    board.endTime = msg->getU32();
    board.extraSlot = msg->getU8();
    board.pointsEarned = msg->getU32();
    board.soulsealsEarned = msg->getU32();
    return board;
}

std::vector<HuntingShopOffer> shopOffers(const Protocol::InputMessagePtr& msg)
{
    std::vector<HuntingShopOffer> offers;
    for (uint8_t n = msg->getU8(); n > 0; --n) {
        HuntingShopOffer& offer = offers.emplace_back();
        offer.kind = msg->getU8();
        // Kind 4 has no title, description or value. It is complete after 2 + 4 + 1 bytes behind
        // the kind, so the loop moves on before the longer layout is read.
        if (offer.kind == 4) {
            offer.purchaseCount = msg->getU16();
            offer.price = msg->getU32();
            offer.state = msg->getU8();
            continue;
        }
        offer.title = msg->getString();
        offer.description = msg->getString();
        offer.value = msg->getU32();
        // Kind 2 has one more byte and kind 3 a dropped 32-bit word; every other kind goes
        // straight on to the price.
        if (offer.kind == 2)
            offer.addons = msg->getU8();
        else if (offer.kind == 3)
            msg->getU32();
        offer.price = msg->getU32();
        offer.state = msg->getU8();
    }
    return offers;
}
} // namespace

void ProtocolGame::parseTaskBoardData(const InputMessagePtr& msg)
{
    const uint8_t kind = msg->getU8();
    switch (kind) {
    case 0: {
        const BountyTaskBoard board = bountyBoard(msg);
        // One board feeds two events: the tasks first, then the preferred slots.
        gameevents::onBountyTaskData(board);
        gameevents::onBountyPreferredData(board);
        break;
    }
    case 1:
        // This event also gets the protocol object, which the other two kinds do not need.
        gameevents::onWeeklyTaskData(weeklyBoard(msg), *this);
        break;
    case 2:
        gameevents::onTaskHuntingShopData(shopOffers(msg));
        break;
    default:
        // The lengths of an unknown kind cannot be known, so the message is given up here, with no
        // event raised.
        throw stdext::exception("[ProtocolGame::parseTaskBoardData] Unknown subtype {}", unsigned(kind));
    }
}

void ProtocolGame::parseSoulseals(const InputMessagePtr& msg)
{
    if (!g_game.getFeature(FeatureSoulseals)) {
        // A layout this client does not show: read to keep the stream in step.
        for (uint16_t n = msg->getU16(); n > 0; --n) {
            // Three bytes per entry in this first list. The second has a one-byte count and 2 + 4
            // * 2 = 10 bytes per entry.
            msg->getU16();
            msg->getU8();
        }
        for (uint8_t n = msg->getU8(); n > 0; --n) {
            msg->getU8();
            msg->getU8();
            for (int i = 0; i < 4; ++i)
                msg->getU16();
        }
        return;
    }
    std::vector<uint16_t> done;
    for (uint16_t n = msg->getU16(); n > 0; --n) {
        // An entry of 0 is read but not kept, so 5, 0, 7 becomes 5, 7. The event is raised even if
        // the list ends up empty.
        const uint16_t raceId = msg->getU16();
        if (raceId != 0)
            done.push_back(raceId);
    }
    gameevents::onSoulsealsData(done);
}
