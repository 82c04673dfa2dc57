// The cyclopedia's house pages: the auction result, the account's houses and
// a town's house list. The records keep the received values; their Lua forms
// add what the modules expect.
#include <vector>

#include "base/log/logger.h"
#include "game/events/character.h"
#include "game/protocol/protocolgame.h"
#include "game/records/houses.h"
#include "net/inputmessage.h"

namespace {
// The value 1 has no name, so a house in that state takes the unknown path in readHouseState.
enum HouseState : uint8_t { HouseAuctioned = 0, HouseRented = 2, HouseTransfer = 3, HouseMoveOut = 4 };

using Msg = Protocol::InputMessagePtr;

void readAuctioned(const Msg& msg, CyclopediaHouseAuction& house)
{
    house.bidName = msg->getString();
    house.isHighestBidder = msg->getU8() != 0 ? 1 : 0;
    house.selfCanBid = msg->getU8();
    // Without a bidder's name the record stops after the two flags. Reading on would take bytes of
    // the next house for bid data.
    if (house.bidName.empty())
        return;
    house.bidEnd = msg->getU32();
    house.highestBid = msg->getU64();
    // The limit is sent just to the highest bidder, so the record is eight bytes shorter for
    // others.
    if (house.isHighestBidder)
        house.bidHolderLimit = msg->getU64();
}

void readTransfer(const Msg& msg, CyclopediaHouseAuction& house)
{
    // The flag is kept because it governs two separate places: two dropped bytes right here, and
    // the error byte at the very end of the record.
    const bool cancel = msg->getU8() != 0;
    if (cancel) {
        msg->getU8();
        msg->getU8();
    }
    house.time = msg->getU32();
    house.transferPlayer = msg->getString();
    msg->getU8();
    house.transferValue = msg->getU64();
    house.hasTransferOwner = msg->getU8() != 0 ? 1 : 0;
    // The two answers about accepting and rejecting exist on the wire only when this flag is set;
    // otherwise their fields keep their initial values.
    if (house.hasTransferOwner) {
        house.canAcceptTransfer = msg->getU8();
        house.rejectTransferError = msg->getU8();
    }
    if (cancel)
        house.cancelTransferError = msg->getU8();
}

void readMoveOut(const Msg& msg, CyclopediaHouseAuction& house)
{
    // With the flag set, the time sits between two dropped bytes and a third one, seven further
    // bytes in all. Without it, the time's four bytes come alone.
    if (msg->getU8() != 0) {
        msg->getU8();
        msg->getU8();
        house.time = msg->getU32();
        msg->getU8();
    } else {
        house.time = msg->getU32();
    }
}

// Reads the house's state fields; false for a state without a known layout.
bool readHouseState(const Msg& msg, CyclopediaHouseAuction& house)
{
    // The state is checked before anything is consumed, so on false the message still stands right
    // after the state byte.
    switch (house.state) {
    case HouseAuctioned: readAuctioned(msg, house); return true;
    case HouseRented:
    case HouseTransfer:
    case HouseMoveOut: break;
    default: return false;
    }
    // Owner and paid-until date lead all three remaining states; the parts that differ follow.
    house.owner = msg->getString();
    house.paidUntil = msg->getU32();
    if (house.state == HouseTransfer) {
        readTransfer(msg, house);
    } else if (house.state == HouseMoveOut) {
        readMoveOut(msg, house);
    } else if (msg->getU8() != 0) {
        msg->getU8();
        msg->getU8();
    }
    return true;
}
} // namespace

void ProtocolGame::parseCyclopediaHouseAuctionMessage(const InputMessagePtr& msg)
{
    const uint32_t houseId = msg->getU32();
    const uint8_t kind = msg->getU8();
    // For kind 1 an extra byte may precede the result, and the number of unread bytes tells: with
    // two left the first is dropped, with one left that byte is the result.
    if (kind == 1 && msg->getUnreadSize() == 2)
        msg->getU8();
    const uint8_t result = msg->getU8();
    gameevents::onCyclopediaHouseAuctionMessage(houseId, kind, result);
}

void ProtocolGame::parseCyclopediaHousesInfo(const InputMessagePtr& msg)
{
    CyclopediaHousesInfo info;
    info.playerHouseId = msg->getU32();
    // Dropped bytes lie between the stored ones: one here, one after the account's count, and
    // three after the maximum.
    msg->getU8();
    info.accountHouseCount = msg->getU8();
    msg->getU8();
    info.maxHousesPerAccount = msg->getU8();
    for (int i = 0; i < 3; ++i)
        msg->getU8();
    info.highlightedHouseId = msg->getU32();
    for (uint16_t n = msg->getU16(); n > 0; --n)
        info.allHouseIds.push_back(msg->getU32());
    gameevents::onCyclopediaHousesInfo(info);
}

void ProtocolGame::parseCyclopediaHouseList(const InputMessagePtr& msg)
{
    std::vector<CyclopediaHouseAuction> houses;
    for (uint16_t n = msg->getU16(); n > 0; --n) {
        CyclopediaHouseAuction house;
        house.houseId = msg->getU32();
        msg->getU8();
        house.state = msg->getU8();
        // On an unknown state this house is not added, but those read before it are still raised
        // after the loop.
        if (!readHouseState(msg, house)) {
            g_logger.warning("parseCyclopediaHouseList: unknown house state {} for houseId {}, skipping remaining houses",
                             house.state, house.houseId);
            // Its layout is unknown: the rest cannot be read as opcodes.
            dropRest(msg);
            break;
        }
        // The house is local to this pass, so its strings can be moved into the list instead of
        // copied.
        houses.push_back(std::move(house));
    }
    gameevents::onCyclopediaHouseList(houses);
}
