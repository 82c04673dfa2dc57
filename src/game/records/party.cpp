/*
 * Names the Lua keys of the party analyser's two record types; amounts and names are separate
 * records, and the memberID key in both is what lets a script match them.
 */
#include "game/records/party.h"

using luarecord::field;

std::span<const LuaField<PartyMemberStats>> LuaRecord<PartyMemberStats>::fields()
{
    using S = PartyMemberStats;
    // The spans returned here stay valid because the tables are static.
    static const LuaField<S> table[] = {
        field<&S::memberID>("memberID"),
        field<&S::highlight>("highlight"),
        field<&S::loot>("loot"),
        field<&S::supply>("supply"),
        field<&S::damage>("damage"),
        field<&S::healing>("healing"),
    };
    return table;
}

std::span<const LuaField<PartyMemberName>> LuaRecord<PartyMemberName>::fields()
{
    using N = PartyMemberName;
    static const LuaField<N> table[] = {
        field<&N::memberID>("memberID"),
        field<&N::memberName>("memberName"),
    };
    return table;
}
