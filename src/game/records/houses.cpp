/*
 * Maps the house summary and the house auction record to Lua keys. Nearly all rows publish a
 * member as it stands; maxHousesPerAccount goes through a push function of its own, which replaces
 * a stored 0.
 */
#include "game/records/houses.h"

#include "game/records/recordform.h"

using luarecord::field;
using recordform::unread;

namespace {

void pushMaxHouses(const CyclopediaHousesInfo& info)
{
    // The conditional mixes uint8_t with the int 3 and so yields an int; the cast brings it back
    // to the member's type before the push. A stored 0 reaches Lua as 3, a stored 5 as 5.
    push_luavalue(uint8_t(info.maxHousesPerAccount == 0 ? 3 : info.maxHousesPerAccount));
}

} // namespace

std::span<const LuaField<CyclopediaHousesInfo>> LuaRecord<CyclopediaHousesInfo>::fields()
{
    using H = CyclopediaHousesInfo;
    // The last row is written out by hand because field<> on the member would give scripts the raw
    // 0.
    static const LuaField<H> table[] = {
        field<&H::playerHouseId>("playerHouseId"),
        field<&H::accountHouseCount>("accountHouseCount"),
        field<&H::highlightedHouseId>("highlightedHouseId"),
        field<&H::allHouseIds>("allHouseIds"),
        {"maxHousesPerAccount", pushMaxHouses, unread<H>},
    };
    return table;
}

std::span<const LuaField<CyclopediaHouseAuction>> LuaRecord<CyclopediaHouseAuction>::fields()
{
    using A = CyclopediaHouseAuction;
    // One member fills two keys, so this table has 18 rows for 17 members. Dropping either
    // spelling leaves the scripts that read it with nil.
    static const LuaField<A> table[] = {
        field<&A::houseId>("houseId"),
        field<&A::state>("state"),
        field<&A::owner>("owner"),
        field<&A::bidName>("bidName"),
        field<&A::transferPlayer>("transferPlayer"),
        field<&A::bidEnd>("bidEnd"),
        // Scripts read the misspelt key; both carry the bid.
        field<&A::highestBid>("hightestBid"),
        field<&A::highestBid>("highestBid"),
        field<&A::bidHolderLimit>("bidHolderLimit"),
        field<&A::isHighestBidder>("isHighestBidder"),
        field<&A::selfCanBid>("selfCanBid"),
        field<&A::paidUntil>("paidUntil"),
        field<&A::time>("time"),
        field<&A::transferValue>("transferValue"),
        field<&A::hasTransferOwner>("hasTransferOwner"),
        field<&A::canAcceptTransfer>("canAcceptTransfer"),
        field<&A::rejectTransferError>("rejectTransferError"),
        field<&A::cancelTransferError>("cancelTransferError"),
    };
    return table;
}
