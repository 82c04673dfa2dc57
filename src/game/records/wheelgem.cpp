/*
 * Pairs each Lua key with the gem member of the same name; the static table outlives the call, so
 * the returned span stays valid.
 */
#include "game/records/wheelgem.h"

using luarecord::field;

std::span<const LuaField<WheelGem>> LuaRecord<WheelGem>::fields()
{
    using G = WheelGem;
    static const LuaField<G> table[] = {
        field<&G::gemID>("gemID"),
        field<&G::locked>("locked"),
        field<&G::gemDomain>("gemDomain"),
        field<&G::gemType>("gemType"),
        field<&G::lesserBonus>("lesserBonus"),
        field<&G::regularBonus>("regularBonus"),
        field<&G::supremeBonus>("supremeBonus"),
    };
    return table;
}
