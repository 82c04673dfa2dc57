/*
 * Publishes the daily reward records to Lua as tables of key and member pairs. DailyRewardData is
 * the top record: its two reward lists hold DailyRewardDay rows, which in turn hold the two kinds
 * of item row, and each level has its own fields().
 */
#include "game/records/dailyreward.h"

using luarecord::field;

std::span<const LuaField<DailyRewardItem>> LuaRecord<DailyRewardItem>::fields()
{
    using I = DailyRewardItem;
    static const LuaField<I> table[] = {
        field<&I::itemId>("itemId"),
        field<&I::name>("name"),
        field<&I::weight>("weight"),
    };
    return table;
}

std::span<const LuaField<DailyRewardBundleItem>> LuaRecord<DailyRewardBundleItem>::fields()
{
    using I = DailyRewardBundleItem;
    static const LuaField<I> table[] = {
        field<&I::bundleType>("bundleType"),
        field<&I::itemId>("itemId"),
        field<&I::name>("name"),
        field<&I::count>("count"),
    };
    return table;
}

std::span<const LuaField<DailyRewardDay>> LuaRecord<DailyRewardDay>::fields()
{
    using D = DailyRewardDay;
    // No row carries a condition, so both item lists are published whatever redeemMode holds, and
    // an unused one is simply empty. Scripts have to look at redeemMode themselves.
    static const LuaField<D> table[] = {
        field<&D::redeemMode>("redeemMode"),
        field<&D::itemsToSelect>("itemsToSelect"),
        field<&D::selectableItems>("selectableItems"),
        field<&D::bundleItems>("bundleItems"),
    };
    return table;
}

std::span<const LuaField<DailyRewardBonus>> LuaRecord<DailyRewardBonus>::fields()
{
    using B = DailyRewardBonus;
    static const LuaField<B> table[] = {
        field<&B::name>("name"),
        field<&B::id>("id"),
    };
    return table;
}

std::span<const LuaField<DailyRewardData>> LuaRecord<DailyRewardData>::fields()
{
    using D = DailyRewardData;
    // freeRewards and premiumRewards have the same type, so exchanging them here would compile
    // unnoticed.
    static const LuaField<D> table[] = {
        field<&D::days>("days"),
        field<&D::freeRewards>("freeRewards"),
        field<&D::premiumRewards>("premiumRewards"),
        field<&D::bonuses>("bonuses"),
        field<&D::maxUnlockableDragons>("maxUnlockableDragons"),
    };
    return table;
}
