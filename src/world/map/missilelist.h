#pragma once
// The missiles in flight over one floor, in the order they came (the order
// they are drawn in). Each missile knows its slot, so a removal only clears
// it; iteration skips the holes, and they are squeezed out once they
// outnumber the missiles. Adding and removing cost the same however many
// are in flight, and the order of the rest never changes.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

#include "world/declarations.h"

class MissileList
{
public:
    class const_iterator
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = MissilePtr;
        using difference_type = std::ptrdiff_t;
        using pointer = const MissilePtr*;
        using reference = const MissilePtr&;

        const_iterator() = default;
        const_iterator(pointer at, pointer end) : m_at(at), m_end(end) { skip(); }
        reference operator*() const { return *m_at; }
        pointer operator->() const { return m_at; }
        const_iterator& operator++()
        {
            ++m_at;
            skip();
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const const_iterator& other) const { return m_at == other.m_at; }

    private:
        void skip()
        {
            while (m_at != m_end && !*m_at)
                ++m_at;
        }
        pointer m_at = nullptr;
        pointer m_end = nullptr;
    };

    // At the end; a missile already listed here moves to the end.
    void add(const MissilePtr& missile);
    // False when the missile is not listed here.
    bool remove(const MissilePtr& missile);
    void clear();

    size_t size() const { return m_live; }
    bool empty() const { return m_live == 0; }
    const_iterator begin() const { return {m_slots.data(), m_slots.data() + m_slots.size()}; }
    const_iterator end() const { return {m_slots.data() + m_slots.size(), m_slots.data() + m_slots.size()}; }
    // A copy in order, for callers that change the map while they walk it.
    std::vector<MissilePtr> toVector() const { return {begin(), end()}; }

private:
    void squeeze();

    std::vector<MissilePtr> m_slots;
    size_t m_live = 0;
};
