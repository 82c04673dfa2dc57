/*
 * Maps the seven counters to Lua keys of the same names, for the push and the read back alike, so
 * a renamed key changes both directions at once.
 */
#include "game/records/unjustifiedpoints.h"

using luarecord::field;

std::span<const LuaField<UnjustifiedPoints>> LuaRecord<UnjustifiedPoints>::fields()
{
    using U = UnjustifiedPoints;
    static const LuaField<U> table[] = {
        field<&U::killsDay>("killsDay"),
        field<&U::killsDayRemaining>("killsDayRemaining"),
        field<&U::killsWeek>("killsWeek"),
        field<&U::killsWeekRemaining>("killsWeekRemaining"),
        field<&U::killsMonth>("killsMonth"),
        field<&U::killsMonthRemaining>("killsMonthRemaining"),
        field<&U::skullTime>("skullTime"),
    };
    return table;
}
