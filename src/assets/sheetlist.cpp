#include "assets/sheetlist.h"

#include <algorithm>
#include <set>
#include <utility>

SpriteAppearances::SheetList::SheetList(std::vector<SpriteSheetPtr> sheets) : m_sheets(std::move(sheets))
{
    // Sweep the id line: at each boundary sheets start or end; the winner of
    // an interval is the smallest list index among the sheets open there.
    std::vector<std::pair<int64_t, int32_t>> events; // (id, +index+1 start / -(index+1) end)
    events.reserve(m_sheets.size() * 2);
    for (int32_t i = 0; i < int32_t(m_sheets.size()); ++i) {
        const SpriteSheet& s = *m_sheets[i];
        if (s.firstId > s.lastId)
            continue;
        events.emplace_back(s.firstId, i + 1);
        events.emplace_back(int64_t(s.lastId) + 1, -(i + 1));
    }
    std::sort(events.begin(), events.end());

    std::set<int32_t> open;
    for (size_t e = 0; e < events.size();) {
        const int64_t at = events[e].first;
        for (; e < events.size() && events[e].first == at; ++e) {
            if (events[e].second > 0)
                open.insert(events[e].second - 1);
            else
                open.erase(-events[e].second - 1);
        }
        const int32_t winner = open.empty() ? -1 : *open.begin();
        if (m_intervals.empty() || m_intervals.back().sheet != winner)
            m_intervals.push_back({at, winner});
    }
}

const SpriteSheetPtr* SpriteAppearances::SheetList::find(int32_t id) const
{
    auto it = std::upper_bound(m_intervals.begin(), m_intervals.end(), int64_t(id),
                               [](int64_t v, const Interval& i) { return v < i.begin; });
    if (it == m_intervals.begin())
        return nullptr;
    --it;
    return it->sheet < 0 ? nullptr : &m_sheets[it->sheet];
}
