#pragma once
// When the effects and missiles in flight leave the map: one queue ordered by
// due time (then by arrival), served by a single dispatcher event set for the
// earliest, instead of an event of each thing's own.
#include <cstdint>
#include <vector>

#include "base/core/event.h"
#include "world/declarations.h"

class ExpiryQueue
{
public:
    ~ExpiryQueue();
    // The thing leaves the map (g_map.removeThing) `delay` ms from now.
    void add(const ThingPtr& thing, int32_t delay);
    // Forgets every pending removal and what it holds.
    void clear();
    size_t size() const { return m_heap.size(); }

private:
    struct Entry
    {
        int64_t due;
        uint64_t order;
        ThingPtr thing;
        bool after(const Entry& other) const { return due != other.due ? due > other.due : order > other.order; }
    };
    void expireDue();
    void arm(int64_t due);

    std::vector<Entry> m_heap; // min-heap by (due, order)
    uint64_t m_order = 0;
    ScheduledEventPtr m_event;
    int64_t m_eventDue = 0;
};
