/*
 * Ties each Lua key of the inspection records to the member behind it. Each fields() hands out one
 * fixed table, and the records nest: a CharacterInspection holds InspectedItems, and those hold
 * DescriptionPairs, so a key changed in an inner table changes the outer record's Lua form too.
 */
#include "game/records/inspection.h"

#include "lua/luagamevalues.h"
#include "world/things/item.h"

using luarecord::field;

std::span<const LuaField<DescriptionPair>> LuaRecord<DescriptionPair>::fields()
{
    // Static because the returned span only points at the array: a plain local would be gone
    // before the caller read it.
    static const LuaField<DescriptionPair> table[] = {
        field<&DescriptionPair::key>("key"),
        field<&DescriptionPair::value>("value"),
    };
    return table;
}

std::span<const LuaField<InspectedItem>> LuaRecord<InspectedItem>::fields()
{
    using I = InspectedItem;
    static const LuaField<I> table[] = {
        field<&I::slot>("slot"),
        field<&I::name>("name"),
        field<&I::item>("item"),
        field<&I::imbuements>("imbuements"),
        field<&I::descriptions>("descriptions"),
    };
    return table;
}

std::span<const LuaField<CharacterInspection>> LuaRecord<CharacterInspection>::fields()
{
    using C = CharacterInspection;
    static const LuaField<C> table[] = {
        field<&C::inspectionType>("inspectionType"),
        field<&C::creatureId>("creatureId"),
        field<&C::inventoryItems>("inventoryItems"),
        field<&C::playerName>("playerName"),
        field<&C::outfit>("outfit"),
        field<&C::playerDescriptions>("playerDescriptions"),
    };
    return table;
}

std::span<const LuaField<ItemDetail>> LuaRecord<ItemDetail>::fields()
{
    using D = ItemDetail;
    // The item's keys are listed here again instead of nesting an InspectedItem, so a key added to
    // that table does not appear in this one.
    static const LuaField<D> table[] = {
        field<&D::inspectionType>("inspectionType"),
        field<&D::creatureId>("creatureId"),
        field<&D::name>("name"),
        field<&D::item>("item"),
        field<&D::imbuements>("imbuements"),
        field<&D::descriptions>("descriptions"),
        field<&D::marketAveragePrice>("marketAveragePrice"),
    };
    return table;
}
