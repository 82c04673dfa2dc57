/*
 * Gives race records and soulseal entries their Lua keys, each mapped straight to a member except
 * "done", which goes through its own push function.
 */
#include "game/records/races.h"

#include "game/records/recordform.h"

using luarecord::field;
using recordform::unread;

namespace {

// Turns the byte into a Lua boolean: 2 gives true, 0 gives false. Pushed as a number, even 0 would
// count as true in a Lua condition.
void pushDone(const SoulsealEntry& e) { luaconv::pushBoolean(e.done != 0); }

} // namespace

std::span<const LuaField<RaceType>> LuaRecord<RaceType>::fields()
{
    using R = RaceType;
    static const LuaField<R> table[] = {
        field<&R::raceId>("raceId"),
        field<&R::name>("name"),
        field<&R::outfit>("outfit"),
        field<&R::category>("category"),
        field<&R::hasCategory>("hasCategory"),
        field<&R::boss>("boss"),
    };
    return table;
}

std::span<const LuaField<SoulsealEntry>> LuaRecord<SoulsealEntry>::fields()
{
    using S = SoulsealEntry;
    static const LuaField<S> table[] = {
        field<&S::name>("name"),
        field<&S::raceId>("raceId"),
        field<&S::soulsealPoints>("soulsealPoints"),
        field<&S::category>("category"),
        {"done", pushDone, unread<S>},
        field<&S::outfit>("outfit"),
    };
    return table;
}
