#pragma once
// When short-lived objects leave the map (effects and missiles in flight,
// animated texts): one queue ordered by due time (then by arrival), served by
// a single event on the queue's dispatcher set for the earliest, instead of
// an event of each object's own. What the queue holds is its own, so clearing
// it releases every pending object at once.
#include <cstdint>
#include <vector>

#include "base/core/event.h"
#include "base/core/luaobject.h"

class EventDispatcher;

class ExpiryQueue
{
public:
    // Called on the dispatcher's thread for each object whose time is up.
    using Expire = void (*)(const LuaObjectPtr& object);
    ExpiryQueue(EventDispatcher& dispatcher, Expire expire) : m_dispatcher(dispatcher), m_expire(expire) {}
    ~ExpiryQueue();
    ExpiryQueue(const ExpiryQueue&) = delete;
    ExpiryQueue& operator=(const ExpiryQueue&) = delete;

    // The object expires `delay` ms from now.
    void add(LuaObjectPtr object, int32_t delay);
    // Forgets every pending expiry and what it holds.
    void clear();
    size_t size() const { return m_heap.size(); }

private:
    struct Entry
    {
        int64_t due;
        uint64_t order;
        LuaObjectPtr object;
        bool after(const Entry& other) const { return due != other.due ? due > other.due : order > other.order; }
    };
    void expireDue();
    void arm(int64_t due);

    EventDispatcher& m_dispatcher;
    const Expire m_expire;
    std::vector<Entry> m_heap; // min-heap by (due, order)
    uint64_t m_order = 0;
    ScheduledEventPtr m_event;
    int64_t m_eventDue = 0;
};
