/*
 * Tracks free rectangles in buckets by height, each sorted by width, with a bitmap that lets the
 * search jump over empty heights. place() takes the best rectangle out and puts up to three
 * leftovers back through insert(), which keeps the bucket, its bit and the count in step. Free
 * pieces are not merged again.
 */
#include "graphics/atlaspacker.h"

#include <algorithm>
#include <bit>
#include <climits>

std::optional<FreeRegion> AtlasPacker::place(int width, int height)
{
    if (width <= 0 || height <= 0)
        return std::nullopt;
    // Heights rise, so a later height can only tie or lose once width times
    // height passes the best area found.
    int bestHeight = -1;
    std::vector<Entry>::iterator best;
    long long bestArea = 0;
    for (int h = nextHeight(height); h >= 0; h = nextHeight(h + 1)) {
        if (bestHeight >= 0 && (long long)width * h > bestArea)
            break;
        auto& bucket = m_byHeight[size_t(h)];
        // The INT_MIN fields sort before real entries of equal width, so this finds the narrowest
        // sufficient entry and, among equals, the lowest layer, y and x.
        const auto it = std::lower_bound(bucket.begin(), bucket.end(), Entry{width, INT_MIN, INT_MIN, INT_MIN});
        if (it == bucket.end())
            continue;
        const long long area = (long long)it->width * h;
        if (bestHeight < 0 || std::tuple(area, it->layer, it->y, it->x) <
                                  std::tuple(bestArea, best->layer, best->y, best->x)) {
            bestHeight = h;
            best = it;
            bestArea = area;
        }
    }
    if (bestHeight < 0)
        return std::nullopt;

    // Copied out first, because the erase below invalidates the iterator.
    const FreeRegion chosen{best->x, best->y, best->width, bestHeight, best->layer};
    auto& bucket = m_byHeight[size_t(bestHeight)];
    bucket.erase(best);
    if (bucket.empty())
        m_used[size_t(bestHeight) / 64] &= ~(uint64_t(1) << (bestHeight % 64));
    --m_count;
    // A 20x10 place in a 64x64 region leaves 44x10 right, 20x54 below and 44x54 in the corner. An
    // exact fit leaves nothing, as empty pieces are skipped.
    const FreeRegion pieces[3] = {
        {chosen.x + width, chosen.y, chosen.width - width, height, chosen.layer},                           // right
        {chosen.x, chosen.y + height, width, chosen.height - height, chosen.layer},                         // below
        {chosen.x + width, chosen.y + height, chosen.width - width, chosen.height - height, chosen.layer}, // corner
    };
    for (const FreeRegion& piece : pieces)
        if (piece.width > 0 && piece.height > 0)
            insert(piece);
    return chosen;
}

std::set<FreeRegion> AtlasPacker::freeRegions() const
{
    std::set<FreeRegion> out;
    for (size_t h = 0; h < m_byHeight.size(); ++h)
        for (const Entry& e : m_byHeight[h])
            out.insert({e.x, e.y, e.width, int(h), e.layer});
    return out;
}

void AtlasPacker::insert(const FreeRegion& region)
{
    if (region.width <= 0 || region.height <= 0)
        return;
    const size_t h = size_t(region.height);
    if (h >= m_byHeight.size()) {
        m_byHeight.resize(h + 1);
        m_used.resize(h / 64 + 1);
    }
    auto& bucket = m_byHeight[h];
    const Entry entry{region.width, region.layer, region.y, region.x};
    bucket.insert(std::lower_bound(bucket.begin(), bucket.end(), entry), entry);
    m_used[h / 64] |= uint64_t(1) << (h % 64);
    ++m_count;
}

int AtlasPacker::nextHeight(int from) const
{
    size_t word = size_t(from) / 64;
    if (word >= m_used.size())
        return -1;
    // Masks off heights below the start: from 70 is word 1, where bits 0 to 5 (heights 64 to 69)
    // are cleared.
    uint64_t bits = m_used[word] & (~uint64_t(0) << (from % 64));
    while (!bits) {
        if (++word == m_used.size())
            return -1;
        bits = m_used[word];
    }
    return int(word * 64 + size_t(std::countr_zero(bits)));
}
