#pragma once
// The hashes of a pool's current and previous frame. Recording thread only.
#include <cstdint>
#include <unordered_set>

#include "graphics/poolhash.h"

class FrameHashTracker
{
public:
    static constexpr uint64_t REPAINT_MARKER = 1;

    void setUseSet(bool use) { m_useSet = use; }
    // Folds h into the frame hash unless it repeats the last one (or, with
    // the set on, any hash of this frame).
    bool put(uint64_t h)
    {
        const bool fresh = m_useSet ? m_seen.insert(h).second : h != m_last;
        if (!fresh)
            return false;
        m_last = h;
        poolhash::raw(m_current, h);
        return true;
    }
    // Folds h in whatever came before.
    void fold(uint64_t h)
    {
        m_last = h;
        poolhash::raw(m_current, h);
    }
    void reset()
    {
        if (m_current != REPAINT_MARKER)
            m_previous = m_current;
        m_seen.clear();
        m_current = 0;
        m_last = 0;
    }
    void markRepaint() { m_current = REPAINT_MARKER; }
    bool isLast(uint64_t h) const { return h == m_last; }
    bool isUnchanged() const { return m_previous == m_current; }
    uint64_t getCurrent() const { return m_current; }
    uint64_t getPrevious() const { return m_previous; }

private:
    std::unordered_set<uint64_t> m_seen;
    uint64_t m_previous = 0;
    uint64_t m_current = 0;
    uint64_t m_last = 0;
    bool m_useSet = false;
};
