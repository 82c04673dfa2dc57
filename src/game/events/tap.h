#pragma once
// A recorder of game events for tests: while one lives, every raise of
// events/gameevents.h hands it the event's name and native arguments before Lua sees
// them. Raises that have no Lua form yet feed only the tap.
#include <any>
#include <string>
#include <string_view>
#include <vector>

class GameEventTap
{
public:
    struct Event
    {
        std::string name;
        std::vector<std::any> args;
    };

    GameEventTap();
    ~GameEventTap();
    GameEventTap(const GameEventTap&) = delete;
    GameEventTap& operator=(const GameEventTap&) = delete;

    const std::vector<Event>& events() const { return m_events; }
    // The events of that name, in order.
    std::vector<Event> named(std::string_view name) const;
    void clear() { m_events.clear(); }

    // The tap in force, or null (always null outside tests).
    static GameEventTap* current();
    void record(std::string_view name, std::vector<std::any> args);

private:
    std::vector<Event> m_events;
    GameEventTap* m_previous;
};
