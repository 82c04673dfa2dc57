/*
 * Runs a min-heap of timed objects with a single scheduled event set for the earliest due time.
 * add re-arms the event when a new entry comes due sooner, and expireDue pops what is due and arms
 * again for the rest.
 */
#include "world/map/expiryqueue.h"

#include <algorithm>

#include "base/core/clock.h"
#include "base/core/dispatcher.h"

namespace {
// The std heap functions put the greatest element in front, so ordering by "later" brings the
// earliest due there, ties going to the first added.
auto later = [](const auto& a, const auto& b) { return a.after(b); };
} // namespace

ExpiryQueue::~ExpiryQueue()
{
    // The event's callback captures this, so it must not run once the queue is gone.
    if (m_event)
        m_event->cancel();
}

void ExpiryQueue::add(LuaObjectPtr object, int32_t delay)
{
    const int64_t due = g_clock.millis() + std::max(0, delay);
    m_heap.push_back({due, m_order++, std::move(object)});
    std::push_heap(m_heap.begin(), m_heap.end(), later);
    if (!m_event || due < m_eventDue)
        arm(due);
}

void ExpiryQueue::arm(int64_t due)
{
    if (m_event)
        m_event->cancel();
    m_eventDue = due;
    m_event = m_dispatcher.scheduleEvent([this] { expireDue(); }, int32_t(std::max<int64_t>(0, due - g_clock.millis())));
}

void ExpiryQueue::expireDue()
{
    // Reset first, so that an add made from within m_expire sees no event and arms one of its own.
    m_event.reset();
    const int64_t now = g_clock.millis();
    while (!m_heap.empty() && m_heap.front().due <= now) {
        std::pop_heap(m_heap.begin(), m_heap.end(), later);
        const LuaObjectPtr object = std::move(m_heap.back().object);
        m_heap.pop_back();
        // A removal may queue others: the heap is whole before it runs.
        m_expire(object);
    }
    // An event armed during the loop is kept unless the front of the heap is due sooner.
    if (!m_heap.empty() && (!m_event || m_heap.front().due < m_eventDue))
        arm(m_heap.front().due);
}

void ExpiryQueue::clear()
{
    if (m_event)
        m_event->cancel();
    m_event.reset();
    // Given back, so the next game does not inherit a flood's capacity.
    std::vector<Entry>().swap(m_heap);
}
