#include "graphics/atlaspacker.h"

std::optional<FreeRegion> AtlasPacker::place(int width, int height)
{
    const long long need = (long long)width * height;
    for (auto it = m_byArea.lower_bound(need); it != m_byArea.end(); ++it) {
        for (const FreeRegion& candidate : it->second) {
            if (candidate.width < width || candidate.height < height)
                continue;
            const FreeRegion chosen = candidate;
            erase(chosen);
            const FreeRegion pieces[3] = {
                {chosen.x + width, chosen.y, chosen.width - width, height, chosen.layer},                  // right
                {chosen.x, chosen.y + height, width, chosen.height - height, chosen.layer},                // below
                {chosen.x + width, chosen.y + height, chosen.width - width, chosen.height - height, chosen.layer}, // corner
            };
            for (const FreeRegion& piece : pieces)
                if (piece.width > 0 && piece.height > 0)
                    insert(piece);
            return chosen;
        }
    }
    return std::nullopt;
}

void AtlasPacker::insert(const FreeRegion& region)
{
    m_free.insert(region);
    m_byArea[region.area()].insert(region);
}

void AtlasPacker::erase(const FreeRegion& region)
{
    m_free.erase(region);
    const auto it = m_byArea.find(region.area());
    if (it == m_byArea.end())
        return;
    it->second.erase(region);
    if (it->second.empty())
        m_byArea.erase(it);
}
