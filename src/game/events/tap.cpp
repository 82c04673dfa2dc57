#include "game/events/tap.h"

namespace {
// Raises run on the logic thread only, as the taps of the tests do.
GameEventTap* g_currentTap = nullptr;
}

GameEventTap::GameEventTap() : m_previous(g_currentTap) { g_currentTap = this; }

GameEventTap::~GameEventTap() { g_currentTap = m_previous; }

GameEventTap* GameEventTap::current() { return g_currentTap; }

void GameEventTap::record(std::string_view name, std::vector<std::any> args)
{
    m_events.push_back({std::string(name), std::move(args)});
}

std::vector<GameEventTap::Event> GameEventTap::named(std::string_view name) const
{
    std::vector<Event> found;
    for (const auto& event : m_events)
        if (event.name == name)
            found.push_back(event);
    return found;
}
