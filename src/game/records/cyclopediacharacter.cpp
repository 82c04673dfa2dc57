/*
 * Fixes which Lua key stands for which C++ member in the cyclopedia's character records. Each
 * fields() builds a constant table through luarecord::field, which takes the member as a template
 * argument and the key as text, and returns a view of that table. A record that holds lists names
 * only the lists; the row types have tables of their own. The functions share no state, so their
 * order of calls doesn't matter.
 */
#include "game/records/cyclopediacharacter.h"

using luarecord::field;

// Members of an explicit specialisation are defined without template<> in front. This one is not
// inline, so it must stay in a single source file; a second definition would break the
// one-definition rule.
std::span<const LuaField<CyclopediaCharacterGeneralStats>> LuaRecord<CyclopediaCharacterGeneralStats>::fields()
{
    using S = CyclopediaCharacterGeneralStats;
    // static keeps the returned span valid: the array is built once, on the first call, and lives
    // until the program ends. As an ordinary local it would be gone on return and the span would
    // dangle. Keys are independent of member names: renaming experience leaves scripts alone,
    // while changing the text "xperiencee" makes their lookups yield nil.
    static const LuaField<S> table[] = {
        field<&S::experience>("xperiencee"),
        field<&S::level>("level"),
        field<&S::levelPercent>("levelPercent"),
        field<&S::baseExpGain>("baseExpGain"),
        field<&S::lowLevelExpBonus>("lowLevelExpBonus"),
        field<&S::XpBoostPercent>("XpBoostPercent"),
        field<&S::staminaExpBonus>("staminaExpBonus"),
        field<&S::XpBoostBonusRemainingTime>("XpBoostBonusRemainingTime"),
        field<&S::canBuyXpBoost>("canBuyXpBoost"),
        field<&S::health>("health"),
        field<&S::maxHealth>("maxHealth"),
        field<&S::mana>("mana"),
        field<&S::maxMana>("maxMana"),
        field<&S::soul>("soul"),
        field<&S::staminaMinutes>("staminaMinutes"),
        field<&S::regenerationCondition>("regenerationCondition"),
        field<&S::offlineTrainingTime>("offlineTrainingTime"),
        field<&S::speed>("speed"),
        field<&S::baseSpeed>("baseSpeed"),
        field<&S::capacity>("capacity"),
        field<&S::baseCapacity>("baseCapacity"),
        field<&S::freeCapacity>("freeCapacity"),
        field<&S::magicLevel>("magicLevel"),
        field<&S::baseMagicLevel>("baseMagicLevel"),
        field<&S::loyaltyMagicLevel>("loyaltyMagicLevel"),
        field<&S::magicLevelPercent>("magicLevelPercent"),
    };
    // The span takes its length from the array type, so a new row needs no count to be updated.
    return table;
}

std::span<const LuaField<CyclopediaCharacterCombatStats>> LuaRecord<CyclopediaCharacterCombatStats>::fields()
{
    using S = CyclopediaCharacterCombatStats;
    // Some of these keys also name members of the offence and defence records, but with other
    // types: weaponElementDamage is an 8-bit integer here and a double in the offence record.
    static const LuaField<S> table[] = {
        field<&S::weaponElement>("weaponElement"),
        field<&S::weaponMaxHitChance>("weaponMaxHitChance"),
        field<&S::weaponElementDamage>("weaponElementDamage"),
        field<&S::weaponElementType>("weaponElementType"),
        field<&S::defense>("defense"),
        field<&S::armor>("armor"),
        field<&S::haveBlessings>("haveBlessings"),
    };
    return table;
}

std::span<const LuaField<ItemSummaryEntry>> LuaRecord<ItemSummaryEntry>::fields()
{
    using E = ItemSummaryEntry;
    // A member added to the struct stays invisible to scripts until it gets a row here, and the
    // compiler doesn't point out a missing one.
    static const LuaField<E> table[] = {
        field<&E::itemId>("itemId"),
        field<&E::tier>("tier"),
        field<&E::amount>("amount"),
    };
    return table;
}

std::span<const LuaField<CyclopediaItemSummary>> LuaRecord<CyclopediaItemSummary>::fields()
{
    using S = CyclopediaItemSummary;
    // All five members have the same type, so a row pairing the stash member with the "depot" key
    // would compile and show items in the wrong place.
    static const LuaField<S> table[] = {
        field<&S::inventory>("inventory"),
        field<&S::store>("store"),
        field<&S::stash>("stash"),
        field<&S::depot>("depot"),
        field<&S::inbox>("inbox"),
    };
    return table;
}

std::span<const LuaField<RecentKillEntry>> LuaRecord<RecentKillEntry>::fields()
{
    using E = RecentKillEntry;
    static const LuaField<E> table[] = {
        field<&E::timestamp>("timestamp"),
        field<&E::description>("description"),
        field<&E::status>("status"),
    };
    return table;
}

std::span<const LuaField<RecentDeathEntry>> LuaRecord<RecentDeathEntry>::fields()
{
    using E = RecentDeathEntry;
    static const LuaField<E> table[] = {
        field<&E::timestamp>("timestamp"),
        field<&E::cause>("cause"),
    };
    return table;
}

std::span<const LuaField<AppearanceColors>> LuaRecord<AppearanceColors>::fields()
{
    using C = AppearanceColors;
    static const LuaField<C> table[] = {
        field<&C::lookHead>("lookHead"),
        field<&C::lookBody>("lookBody"),
        field<&C::lookLegs>("lookLegs"),
        field<&C::lookFeet>("lookFeet"),
        field<&C::lookMountHead>("lookMountHead"),
        field<&C::lookMountBody>("lookMountBody"),
        field<&C::lookMountLegs>("lookMountLegs"),
        field<&C::lookMountFeet>("lookMountFeet"),
    };
    return table;
}

std::span<const LuaField<AppearanceOutfitEntry>> LuaRecord<AppearanceOutfitEntry>::fields()
{
    using E = AppearanceOutfitEntry;
    // Only outfits publish addons. A script that treats outfits, mounts and familiars alike reads
    // nil for that key on the other two.
    static const LuaField<E> table[] = {
        field<&E::lookType>("lookType"),
        field<&E::name>("name"),
        field<&E::addons>("addons"),
        field<&E::type>("type"),
        field<&E::isCurrent>("isCurrent"),
    };
    return table;
}

std::span<const LuaField<AppearanceMountEntry>> LuaRecord<AppearanceMountEntry>::fields()
{
    using E = AppearanceMountEntry;
    // The identifying key is mountId here, whereas outfits and familiars use lookType.
    static const LuaField<E> table[] = {
        field<&E::mountId>("mountId"),
        field<&E::name>("name"),
        field<&E::type>("type"),
        field<&E::isCurrent>("isCurrent"),
    };
    return table;
}

std::span<const LuaField<AppearanceFamiliarEntry>> LuaRecord<AppearanceFamiliarEntry>::fields()
{
    using E = AppearanceFamiliarEntry;
    static const LuaField<E> table[] = {
        field<&E::lookType>("lookType"),
        field<&E::name>("name"),
        field<&E::type>("type"),
        field<&E::isCurrent>("isCurrent"),
    };
    return table;
}
