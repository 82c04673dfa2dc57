/*
 * Names the Lua keys for three character stat pages, offence, defence and misc, and for the small
 * records that make up lists in such pages. Each fields() returns a view of a static table made on
 * the first call, so callers may keep the span but do not own it. No row here has a condition:
 * every key is described whatever its value, and a script sees a zero as a zero. The tables do no
 * arithmetic, so all totals must be in the record before it is handed over.
 */
#include "game/records/combatstats.h"

using luarecord::field;

// element is a plain value beside the number and not the Lua key. A script has to search the list
// for an element and can't index by it.
std::span<const LuaField<ElementValue>> LuaRecord<ElementValue>::fields()
{
    using V = ElementValue;
    static const LuaField<V> table[] = {
        field<&V::element>("element"),
        field<&V::value>("value"),
    };
    return table;
}

std::span<const LuaField<AccuracyEntry>> LuaRecord<AccuracyEntry>::fields()
{
    using A = AccuracyEntry;
    static const LuaField<A> table[] = {
        field<&A::range>("range"),
        field<&A::chance>("chance"),
    };
    return table;
}

// The entry is identified by name, where the other small records use an id or a number.
std::span<const LuaField<TargetValue>> LuaRecord<TargetValue>::fields()
{
    using T = TargetValue;
    static const LuaField<T> table[] = {
        field<&T::name>("name"),
        field<&T::value>("value"),
    };
    return table;
}

// valueA and valueB are told apart by nothing but their keys, so keep each string on its own
// member.
std::span<const LuaField<SkillBonus>> LuaRecord<SkillBonus>::fields()
{
    using B = SkillBonus;
    static const LuaField<B> table[] = {
        field<&B::skillId>("skillId"),
        field<&B::valueA>("valueA"),
        field<&B::valueB>("valueB"),
    };
    return table;
}

std::span<const LuaField<TimedBonus>> LuaRecord<TimedBonus>::fields()
{
    using B = TimedBonus;
    static const LuaField<B> table[] = {
        field<&B::id>("id"),
        field<&B::duration>("duration"),
    };
    return table;
}

// type has to be read together with value, because this table passes the number on without
// converting it for the type.
std::span<const LuaField<SpellAugment>> LuaRecord<SpellAugment>::fields()
{
    using A = SpellAugment;
    static const LuaField<A> table[] = {
        field<&A::spellId>("spellId"),
        field<&A::type>("type"),
        field<&A::value>("value"),
    };
    return table;
}

// Each member needs its own row, and a member left out compiles without a warning but stays
// invisible to scripts. Add the row together with the member.
std::span<const LuaField<CyclopediaCharacterOffenceStats>> LuaRecord<CyclopediaCharacterOffenceStats>::fields()
{
    using O = CyclopediaCharacterOffenceStats;
    // A total and its parts are independent members: changing critChanceFlat leaves
    // critChanceTotal as it was, so whoever fills the record sets both. The groups differ in their
    // parts. The critical ones have Flat and Concoction, the leech ones have EventBonus instead,
    // and onslaught has its total under the bare name. The keys say Equipament, where the defence
    // table says Equipment, and scripts must use each spelling as it stands.
    static const LuaField<O> table[] = {
        field<&O::critChanceTotal>("critChanceTotal"),
        field<&O::critChanceEquipament>("critChanceEquipament"),
        field<&O::critChanceFlat>("critChanceFlat"),
        field<&O::critChanceImbuement>("critChanceImbuement"),
        field<&O::critChanceWheel>("critChanceWheel"),
        field<&O::critChanceConcoction>("critChanceConcoction"),
        field<&O::critDamageTotal>("critDamageTotal"),
        field<&O::critDamageEquipament>("critDamageEquipament"),
        field<&O::critDamageFlat>("critDamageFlat"),
        field<&O::critDamageImbuement>("critDamageImbuement"),
        field<&O::critDamageWheel>("critDamageWheel"),
        field<&O::critDamageConcoction>("critDamageConcoction"),
        field<&O::lifeLeechTotal>("lifeLeechTotal"),
        field<&O::lifeLeechEquipament>("lifeLeechEquipament"),
        field<&O::lifeLeechImbuement>("lifeLeechImbuement"),
        field<&O::lifeLeechWheel>("lifeLeechWheel"),
        field<&O::lifeLeechEventBonus>("lifeLeechEventBonus"),
        field<&O::manaLeechTotal>("manaLeechTotal"),
        field<&O::manaLeechEquipament>("manaLeechEquipament"),
        field<&O::manaLeechImbuement>("manaLeechImbuement"),
        field<&O::manaLeechWheel>("manaLeechWheel"),
        field<&O::manaLeechEventBonus>("manaLeechEventBonus"),
        field<&O::onslaught>("onslaught"),
        field<&O::onslaughtBase>("onslaughtBase"),
        field<&O::onslaughtBonus>("onslaughtBonus"),
        field<&O::onslaughtEventBonus>("onslaughtEventBonus"),
        field<&O::cleavePercent>("cleavePercent"),
        field<&O::perfectShotDamage>("perfectShotDamage"),
        field<&O::flatDamage>("flatDamage"),
        field<&O::flatDamageBase>("flatDamageBase"),
        field<&O::flatDamageWheel>("flatDamageWheel"),
        field<&O::weaponAttack>("weaponAttack"),
        field<&O::weaponFlatModifier>("weaponFlatModifier"),
        field<&O::weaponDamage>("weaponDamage"),
        field<&O::weaponSkillType>("weaponSkillType"),
        field<&O::weaponSkillLevel>("weaponSkillLevel"),
        field<&O::weaponSkillModifier>("weaponSkillModifier"),
        field<&O::weaponElement>("weaponElement"),
        field<&O::weaponElementDamage>("weaponElementDamage"),
        field<&O::weaponElementType>("weaponElementType"),
        field<&O::weaponAccuracy>("weaponAccuracy"),
        field<&O::damagePowerfulFoes>("damagePowerfulFoes"),
        field<&O::damageSpecificTargets>("damageSpecificTargets"),
        field<&O::damageElements>("damageElements"),
        field<&O::offensiveRuneDamage>("offensiveRuneDamage"),
        field<&O::autoAttackDamage>("autoAttackDamage"),
        field<&O::critDamageElements>("critDamageElements"),
        field<&O::critDamageOffensiveRunes>("critDamageOffensiveRunes"),
        field<&O::critDamageAutoAttack>("critDamageAutoAttack"),
        field<&O::lifeGainHit>("lifeGainHit"),
        field<&O::manaGainHit>("manaGainHit"),
        field<&O::lifeGainKill>("lifeGainKill"),
        field<&O::manaGainKill>("manaGainKill"),
        field<&O::extraDamageSkills>("extraDamageSkills"),
        field<&O::extraDamageSpells>("extraDamageSpells"),
        field<&O::extraHealingSpells>("extraHealingSpells"),
        field<&O::damageHighHp>("damageHighHp"),
        field<&O::damageLowHp>("damageLowHp"),
        field<&O::armorPenetration>("armorPenetration"),
        field<&O::elementalPierce>("elementalPierce"),
    };
    return table;
}

// The four dodge keys also appear in the misc table, but they belong to another record. Filling or
// renaming them here has no effect there, so a change to one usually has to be made in both.
std::span<const LuaField<CyclopediaCharacterDefenceStats>> LuaRecord<CyclopediaCharacterDefenceStats>::fields()
{
    using D = CyclopediaCharacterDefenceStats;
    // mitigation and defense carry the bare names while their parts have suffixes, unlike dodge,
    // whose sum ends in Total. A script that builds key names from a prefix has to allow for both
    // patterns.
    static const LuaField<D> table[] = {
        field<&D::dodgeTotal>("dodgeTotal"),
        field<&D::dodgeBase>("dodgeBase"),
        field<&D::dodgeBonus>("dodgeBonus"),
        field<&D::dodgeWheel>("dodgeWheel"),
        field<&D::magicShieldCapacity>("magicShieldCapacity"),
        field<&D::magicShieldCapacityFlat>("magicShieldCapacityFlat"),
        field<&D::magicShieldCapacityPercent>("magicShieldCapacityPercent"),
        field<&D::reflectPhysical>("reflectPhysical"),
        field<&D::armor>("armor"),
        field<&D::defense>("defense"),
        field<&D::defenseEquipment>("defenseEquipment"),
        field<&D::defenseSkillType>("defenseSkillType"),
        field<&D::shieldingSkill>("shieldingSkill"),
        field<&D::defenseWheel>("defenseWheel"),
        field<&D::mitigation>("mitigation"),
        field<&D::mitigationBase>("mitigationBase"),
        field<&D::mitigationEquipment>("mitigationEquipment"),
        field<&D::mitigationShield>("mitigationShield"),
        field<&D::mitigationWheel>("mitigationWheel"),
        field<&D::mitigationCombatTactics>("mitigationCombatTactics"),
        field<&D::resistances>("resistances"),
    };
    return table;
}

// Momentum and dodge come with a Wheel part, but damage reflection has only Base and Bonus beside
// its total, so a script must not expect damageReflectionWheel.
std::span<const LuaField<CyclopediaCharacterMiscStats>> LuaRecord<CyclopediaCharacterMiscStats>::fields()
{
    using M = CyclopediaCharacterMiscStats;
    // The three augment lists stay under separate keys, which lets a script tell where an augment
    // comes from. Nothing merges them or removes one that occurs in two lists. haveBlesses and
    // totalBlesses are also passed as they are, with no check that the first stays within the
    // second.
    static const LuaField<M> table[] = {
        field<&M::momentumTotal>("momentumTotal"),
        field<&M::momentumBase>("momentumBase"),
        field<&M::momentumBonus>("momentumBonus"),
        field<&M::momentumWheel>("momentumWheel"),
        field<&M::dodgeTotal>("dodgeTotal"),
        field<&M::dodgeBase>("dodgeBase"),
        field<&M::dodgeBonus>("dodgeBonus"),
        field<&M::dodgeWheel>("dodgeWheel"),
        field<&M::damageReflectionTotal>("damageReflectionTotal"),
        field<&M::damageReflectionBase>("damageReflectionBase"),
        field<&M::damageReflectionBonus>("damageReflectionBonus"),
        field<&M::haveBlesses>("haveBlesses"),
        field<&M::totalBlesses>("totalBlesses"),
        field<&M::concoctions>("concoctions"),
        field<&M::activeFoods>("activeFoods"),
        field<&M::weaponProficiencyAugments>("weaponProficiencyAugments"),
        field<&M::wheelAugments>("wheelAugments"),
        field<&M::equippedAugments>("equippedAugments"),
    };
    return table;
}
