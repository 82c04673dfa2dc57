#pragma once
// One raise of a g_game event: a test's GameEventTap sees the name and the
// native arguments, then the guarded Lua call converts them, only when a
// handler is set.
#include <any>
#include <string_view>

#include "game/events/tap.h"
#include "lua/luacallfield.h"
#include "lua/luagamevalues.h"

namespace gameevents {

// What a test's GameEventTap sees of a raise: the name and the native arguments.
template<typename... T>
void tapOnly(std::string_view name, const T&... args)
{
    if (GameEventTap* tap = GameEventTap::current())
        tap->record(name, {std::any(args)...});
}

template<typename... T>
void raise(std::string_view name, const T&... args)
{
    tapOnly(name, args...);
    g_lua.callGlobalField("g_game", name, args...);
}

} // namespace gameevents
