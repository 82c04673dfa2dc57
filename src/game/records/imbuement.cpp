/*
 * Maps the imbuement records to Lua keys, from an imbuement and its sources to the tracked items.
 * Plain members go through luarecord::field, while the slots of a tracked item need pushSlots,
 * which turns a container keyed by slot id into a Lua table.
 */
#include "game/records/imbuement.h"

#include "game/records/recordform.h"
#include "world/things/item.h"

using luarecord::field;
using recordform::unread;

namespace {

void pushSlots(const ImbuementTrackerItem& t)
{
    luaconv::checkStack(3);
    // The size is passed as the count of non-array entries because slot ids may have gaps. It only
    // reserves room.
    luaconv::createTable(0, static_cast<int>(t.slots.size()));
    for (const auto& [id, slot] : t.slots) {
        // Works on a copy because the tracker item is const; the copy then takes its id from the
        // container key, whatever the stored slot held.
        ImbuementSlot keyed = slot;
        keyed.id = id;
        push_luavalue(keyed);
        // Lua lists start at 1, so slot 0 lands at index 1. Ids 0 and 2 fill indexes 1 and 3 and
        // leave 2 nil, where ipairs would stop.
        luaconv::rawSeti(id + 1);
    }
}

} // namespace

std::span<const LuaField<ImbuementSource>> LuaRecord<ImbuementSource>::fields()
{
    static const LuaField<ImbuementSource> table[] = {
        field<&ImbuementSource::item>("item"),
        field<&ImbuementSource::description>("description"),
    };
    return table;
}

std::span<const LuaField<Imbuement>> LuaRecord<Imbuement>::fields()
{
    using I = Imbuement;
    static const LuaField<I> table[] = {
        field<&I::id>("id"),
        field<&I::name>("name"),
        field<&I::description>("description"),
        field<&I::group>("group"),
        field<&I::imageId>("imageId"),
        field<&I::duration>("duration"),
        field<&I::premiumOnly>("premiumOnly"),
        field<&I::sources>("sources"),
        field<&I::cost>("cost"),
        field<&I::successRate>("successRate"),
        field<&I::protectionCost>("protectionCost"),
    };
    return table;
}

std::span<const LuaField<ImbuementSlot>> LuaRecord<ImbuementSlot>::fields()
{
    using S = ImbuementSlot;
    static const LuaField<S> table[] = {
        field<&S::id>("id"),
        field<&S::name>("name"),
        field<&S::iconId>("iconId"),
        field<&S::duration>("duration"),
        field<&S::state>("state"),
    };
    return table;
}

std::span<const LuaField<ImbuementTrackerItem>> LuaRecord<ImbuementTrackerItem>::fields()
{
    using T = ImbuementTrackerItem;
    static const LuaField<T> table[] = {
        field<&T::slot>("slot"),
        field<&T::totalSlots>("totalSlots"),
        field<&T::item>("item"),
        {"slots", pushSlots, unread<T>},
    };
    return table;
}
