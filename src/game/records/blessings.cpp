/*
 * Lists the Lua keys of the blessings dialog and of the two record types nested in it, the
 * blessings and the history lines. Each table is static because the span returned by fields()
 * merely points into it.
 */
#include "game/records/blessings.h"

using luarecord::field;

std::span<const LuaField<BlessEntry>> LuaRecord<BlessEntry>::fields()
{
    static const LuaField<BlessEntry> table[] = {
        field<&BlessEntry::blessBitwise>("blessBitwise"),
        field<&BlessEntry::playerBlessCount>("playerBlessCount"),
        field<&BlessEntry::store>("store"),
    };
    return table;
}

std::span<const LuaField<BlessHistoryEntry>> LuaRecord<BlessHistoryEntry>::fields()
{
    static const LuaField<BlessHistoryEntry> table[] = {
        field<&BlessHistoryEntry::timestamp>("timestamp"),
        field<&BlessHistoryEntry::colorMessage>("colorMessage"),
        field<&BlessHistoryEntry::historyMessage>("historyMessage"),
    };
    return table;
}

// No row has a condition, so a loss of 0 is described like any other number. blesses and logs are
// lists whose elements take their keys from the two tables above.
std::span<const LuaField<BlessDialogData>> LuaRecord<BlessDialogData>::fields()
{
    using D = BlessDialogData;
    static const LuaField<D> table[] = {
        field<&D::totalBless>("totalBless"),
        field<&D::blesses>("blesses"),
        field<&D::premium>("premium"),
        field<&D::promotion>("promotion"),
        field<&D::pvpMinXpLoss>("pvpMinXpLoss"),
        field<&D::pvpMaxXpLoss>("pvpMaxXpLoss"),
        field<&D::pveExpLoss>("pveExpLoss"),
        field<&D::equipPvpLoss>("equipPvpLoss"),
        field<&D::equipPveLoss>("equipPveLoss"),
        field<&D::skull>("skull"),
        field<&D::aol>("aol"),
        field<&D::logs>("logs"),
    };
    return table;
}
