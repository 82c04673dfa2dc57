#pragma once
// An immutable list of sprite sheets with an index: the id line is cut into
// intervals at every sheet's first id and last id + 1, and each interval
// keeps the first sheet in list order that covers it, so a lookup is one
// binary search with the answers of a scan in list order (overlaps included).
#include <cstdint>
#include <vector>

#include "assets/spriteappearances.h"

class SpriteAppearances::SheetList
{
public:
    explicit SheetList(std::vector<SpriteSheetPtr> sheets);

    const std::vector<SpriteSheetPtr>& sheets() const { return m_sheets; }
    // The first sheet in list order with firstId <= id <= lastId, or null.
    const SpriteSheetPtr* find(int32_t id) const;

private:
    struct Interval
    {
        int64_t begin; // first id of the interval; it runs to the next begin
        int32_t sheet; // index into m_sheets, -1 for none
    };

    std::vector<SpriteSheetPtr> m_sheets;
    std::vector<Interval> m_intervals; // sorted by begin
};
