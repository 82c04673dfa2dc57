/*
 * Describes the bestiary records to Lua: for each record type a table pairs C++ members with the
 * key strings that scripts use. Every fields() builds its table on the first call and returns a
 * view of that same table afterwards. Nested lists rely on the element type's own table, as the
 * loot of a monster and the charms of the charms page do. The monster's table also carries
 * conditions on currentLevel, which decide the keys a script gets to see.
 */
#include "game/records/bestiary.h"

#include "game/records/recordform.h"

using luarecord::field;
using recordform::unread;

namespace {

// The thresholds are cumulative: level 1 passes neither test, level 2 passes this one, and level 3
// passes both.
bool level2(const BestiaryMonsterData& m) { return m.currentLevel >= 2; }
bool level3(const BestiaryMonsterData& m) { return m.currentLevel >= 3; }
// Lua keys start one higher than the element ids, so element 0 goes out under key 1 and element 4
// under key 5.
void pushCombat(const BestiaryMonsterData& m) { recordform::pushKeyedFromOne(m.combat); }

} // namespace

std::span<const LuaField<BestiaryRace>> LuaRecord<BestiaryRace>::fields()
{
    // The table must stay static: the returned span owns nothing and would dangle if the array
    // ended with the call.
    static const LuaField<BestiaryRace> table[] = {
        field<&BestiaryRace::race>("race"),
        field<&BestiaryRace::bestClass>("bestClass"),
        field<&BestiaryRace::count>("count"),
        field<&BestiaryRace::unlockedCount>("unlockedCount"),
    };
    return table;
}

std::span<const LuaField<BestiaryOverviewMonster>> LuaRecord<BestiaryOverviewMonster>::fields()
{
    using M = BestiaryOverviewMonster;
    static const LuaField<M> table[] = {
        field<&M::id>("id"),
        field<&M::currentLevel>("currentLevel"),
        field<&M::occurrence>("occurrence"),
        field<&M::creatureAnimusMasteryBonus>("creatureAnimusMasteryBonus"),
    };
    return table;
}

std::span<const LuaField<BestiaryLootItem>> LuaRecord<BestiaryLootItem>::fields()
{
    using L = BestiaryLootItem;
    // Scripts depend on the strings, not on the member names. A member can be renamed freely,
    // while a changed string breaks the scripts that read it.
    static const LuaField<L> table[] = {
        field<&L::itemId>("itemId"),
        field<&L::difficulty>("diffculty"), // the key scripts read
        field<&L::specialEvent>("specialEvent"),
        field<&L::name>("name"),
        field<&L::amount>("amount"),
    };
    return table;
}

// With currentLevel 1 the first twelve rows apply. Level 2 adds the seven from charmValue to
// mitigation, and level 3 adds combat and location, which makes 21. A new row without a condition
// shows up at every level.
std::span<const LuaField<BestiaryMonsterData>> LuaRecord<BestiaryMonsterData>::fields()
{
    using M = BestiaryMonsterData;
    // bestClass goes out as "class", a C++ keyword that no member could be named. The combat row
    // names its own push function, so that the map takes the shifted keys of pushCombat.
    static const LuaField<M> table[] = {
        field<&M::id>("id"),
        field<&M::bestClass>("class"),
        field<&M::currentLevel>("currentLevel"),
        field<&M::AnimusMasteryPoints>("AnimusMasteryPoints"),
        field<&M::AnimusMasteryBonus>("AnimusMasteryBonus"),
        field<&M::killCounter>("killCounter"),
        field<&M::thirdDifficulty>("thirdDifficulty"),
        field<&M::secondUnlock>("secondUnlock"),
        field<&M::lastProgressKillCount>("lastProgressKillCount"),
        field<&M::difficulty>("difficulty"),
        field<&M::occurrence>("ocorrence"), // the key scripts read
        field<&M::loot>("loot"),
        field<&M::charmValue>("charmValue", level2),
        field<&M::attackMode>("attackMode", level2),
        field<&M::maxHealth>("maxHealth", level2),
        field<&M::experience>("experience", level2),
        field<&M::speed>("speed", level2),
        field<&M::armor>("armor", level2),
        field<&M::mitigation>("mitigation", level2),
        {"combat", pushCombat, unread<M>, level3},
        field<&M::location>("location", level3),
    };
    return table;
}

std::span<const LuaField<BestiaryCharm>> LuaRecord<BestiaryCharm>::fields()
{
    using C = BestiaryCharm;
    static const LuaField<C> table[] = {
        field<&C::id>("id"),
        field<&C::name>("name"),
        field<&C::description>("description"),
        field<&C::unlockPrice>("unlockPrice"),
        field<&C::unlocked>("unlocked"),
        field<&C::asignedStatus>("asignedStatus"),
        field<&C::raceId>("raceId"),
        field<&C::removeRuneCost>("removeRuneCost"),
        field<&C::availableCharmSlots>("availableCharmSlots"),
        field<&C::tier>("tier"),
    };
    return table;
}

std::span<const LuaField<BestiaryCharmsData>> LuaRecord<BestiaryCharmsData>::fields()
{
    using D = BestiaryCharmsData;
    // Rows refer to members by pointer, so their order need not follow the struct: points comes
    // first here but third in the declaration.
    static const LuaField<D> table[] = {
        field<&D::points>("points"),
        field<&D::resetAllCharmsCost>("resetAllCharmsCost"),
        field<&D::availableCharmSlots>("availableCharmSlots"),
        field<&D::charms>("charms"),
        field<&D::finishedMonsters>("finishedMonsters"),
    };
    return table;
}
