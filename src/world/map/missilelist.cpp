/*
 * Keeps missiles in a vector where a removal leaves a null hole, each missile carrying its list
 * and slot so that finding it takes no search. Adding removes first, removing squeezes once holes
 * pile up, and squeezing must rewrite the slot of each missile it moves. The live count leaves the
 * holes out.
 */
#include "world/map/missilelist.h"

#include "world/things/missile.h"

void MissileList::add(const MissilePtr& missile)
{
    remove(missile);
    missile->m_list = this;
    missile->m_slot = m_slots.size();
    m_slots.push_back(missile);
    ++m_live;
}

bool MissileList::remove(const MissilePtr& missile)
{
    if (!missile || missile->m_list != this || missile->m_slot >= m_slots.size() || m_slots[missile->m_slot] != missile)
        return false;
    // Done before the slot is reset, because the argument may be a reference to that very slot and
    // would then be null.
    missile->m_list = nullptr;
    m_slots[missile->m_slot].reset();
    --m_live;
    // With 10 missiles left, the 75th hole triggers the squeeze.
    if (m_live == 0)
        m_slots.clear();
    else if (m_slots.size() - m_live > m_live + 64)
        squeeze();
    return true;
}

void MissileList::squeeze()
{
    size_t kept = 0;
    for (size_t i = 0; i < m_slots.size(); ++i) {
        if (!m_slots[i])
            continue;
        // A missile listed again on another floor keeps that floor's slot.
        if (m_slots[i]->m_list == this)
            m_slots[i]->m_slot = kept;
        if (kept != i)
            m_slots[kept] = std::move(m_slots[i]);
        ++kept;
    }
    m_slots.resize(kept);
}

void MissileList::clear()
{
    for (const MissilePtr& missile : m_slots)
        if (missile && missile->m_list == this)
            missile->m_list = nullptr;
    m_slots.clear();
    m_live = 0;
}
