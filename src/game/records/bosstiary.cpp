/*
 * Maps the bosstiary records to the keys that Lua scripts see, one static table for each type. The
 * slots page is the one with conditions: its three optional members are offered only when they
 * hold data. Elements of the nested types get their keys from their own tables here.
 */
#include "game/records/bosstiary.h"

using luarecord::field;

namespace {

// The member pointer is a template argument, so each slot gets a plain function that takes just
// the record, the form a row's condition needs. For example, holds<&S::slotOneData> is false while
// slotOneData is empty, even if bossIdSlotOne is set.
template<std::optional<BosstiarySlotData> BosstiarySlots::*Slot>
bool holds(const BosstiarySlots& s)
{
    return (s.*Slot).has_value();
}

} // namespace

std::span<const LuaField<BosstiaryEntry>> LuaRecord<BosstiaryEntry>::fields()
{
    static const LuaField<BosstiaryEntry> table[] = {
        field<&BosstiaryEntry::raceId>("raceId"),
        field<&BosstiaryEntry::category>("category"),
        field<&BosstiaryEntry::kills>("kills"),
        field<&BosstiaryEntry::isTrackerActived>("isTrackerActived"),
    };
    return table;
}

std::span<const LuaField<BosstiarySlotData>> LuaRecord<BosstiarySlotData>::fields()
{
    using D = BosstiarySlotData;
    static const LuaField<D> table[] = {
        field<&D::bossRace>("bossRace"),
        field<&D::killCount>("killCount"),
        field<&D::lootBonus>("lootBonus"),
        field<&D::killBonus>("killBonus"),
        field<&D::bossRaceRepeat>("bossRaceRepeat"),
        field<&D::removePrice>("removePrice"),
        field<&D::inactive>("inactive"),
    };
    return table;
}

std::span<const LuaField<BosstiaryUnlockedBoss>> LuaRecord<BosstiaryUnlockedBoss>::fields()
{
    static const LuaField<BosstiaryUnlockedBoss> table[] = {
        field<&BosstiaryUnlockedBoss::bossId>("bossId"),
        field<&BosstiaryUnlockedBoss::bossRace>("bossRace"),
    };
    return table;
}

// The unlocked flags and boss ids have no condition, so scripts can read them for an empty slot
// too. A further optional slot would need its own holds<> condition on its row.
std::span<const LuaField<BosstiarySlots>> LuaRecord<BosstiarySlots>::fields()
{
    using S = BosstiarySlots;
    static const LuaField<S> table[] = {
        field<&S::playerPoints>("playerPoints"),
        field<&S::totalPointsNextBonus>("totalPointsNextBonus"),
        field<&S::currentBonus>("currentBonus"),
        field<&S::nextBonus>("nextBonus"),
        field<&S::isSlotOneUnlocked>("isSlotOneUnlocked"),
        field<&S::bossIdSlotOne>("bossIdSlotOne"),
        field<&S::slotOneData>("slotOneData", holds<&S::slotOneData>),
        field<&S::isSlotTwoUnlocked>("isSlotTwoUnlocked"),
        field<&S::bossIdSlotTwo>("bossIdSlotTwo"),
        field<&S::slotTwoData>("slotTwoData", holds<&S::slotTwoData>),
        field<&S::isTodaySlotUnlocked>("isTodaySlotUnlocked"),
        field<&S::boostedBossId>("boostedBossId"),
        field<&S::todaySlotData>("todaySlotData", holds<&S::todaySlotData>),
        field<&S::bossesUnlocked>("bossesUnlocked"),
        field<&S::bossesUnlockedData>("bossesUnlockedData"),
    };
    return table;
}

// Both values are described as they are stored. No remaining time is worked out here.
std::span<const LuaField<BossCooldown>> LuaRecord<BossCooldown>::fields()
{
    static const LuaField<BossCooldown> table[] = {
        field<&BossCooldown::bossRaceId>("bossRaceId"),
        field<&BossCooldown::cooldownTime>("cooldownTime"),
    };
    return table;
}
