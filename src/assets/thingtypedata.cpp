/*
 * Stores sprite ids inline or on the heap and turns frame positions into ready quads, beside two
 * small lookups. Assignment and append go through resize, which calls reallocate once the heap is
 * involved. The quads are copies, so prepareDraws must run again after source, pos or anchor
 * changes.
 */
#include "assets/thingtypedata.h"

#include <algorithm>
#include <cstring>

std::string_view thingCategoryName(uint8_t category)
{
    switch (category) {
        case ThingCategoryItem: return "item";
        case ThingCategoryCreature: return "creature";
        case ThingCategoryEffect: return "effect";
        case ThingCategoryMissile: return "missile";
        default: return "unknown";
    }
}

int64_t meanBuyPrice(const std::vector<NPCData>& entries)
{
    if (entries.empty())
        return 0;
    int64_t sum = 0;
    for (const NPCData& npc : entries)
        sum += npc.buyPrice;
    // Integer division drops the fraction: prices 10 and 15 give 12.
    return sum / int64_t(entries.size());
}

SpriteIds& SpriteIds::operator=(const std::vector<uint32_t>& ids)
{
    resize(0);
    append(ids.data(), ids.size());
    return *this;
}

// A resize to or from the heap, or on it.
void SpriteIds::reallocate(size_t count, uint32_t fill)
{
    if (count == m_size)
        return;
    const size_t kept = std::min<size_t>(count, m_size);
    // m_heap shares its bytes with m_inline, so the pointer is saved before a copy back inline
    // overwrites it.
    uint32_t* heap = onHeap() ? m_heap : nullptr;
    uint32_t* target = m_inline;
    if (count > InlineCount)
        target = new uint32_t[count];
    std::memcpy(target, heap ? heap : m_inline, kept * sizeof(uint32_t));
    std::fill(target + kept, target + count, fill);
    delete[] heap;
    // Set only after the copy, since this write overwrites the first inline ids.
    if (target != m_inline)
        m_heap = target;
    m_size = uint32_t(count);
}

void SpriteIds::append(const uint32_t* ids, size_t count)
{
    const size_t first = m_size;
    resize(first + count);
    std::copy(ids, ids + count, data() + first);
}

bool SpriteIds::equals(const uint32_t* ids, size_t count) const
{
    return count == m_size && std::equal(ids, ids + count, data());
}

void TextureData::prepareDraws()
{
    drawnFrames = 0;
    quads.clear();
    if (!source)
        return;
    // drawnFrames has 64 bits: of 70 frames, the last six get no quad.
    const size_t count = std::min<size_t>(pos.size(), 64);
    quads.resize(count);
    for (size_t i = 0; i < count; ++i) {
        const FramePos& p = pos[i];
        quads[i] = {Rect(p.offsets + anchor, p.rects.size()), p.rects};
        if (!p.rects.isEmpty())
            drawnFrames |= uint64_t(1) << i;
    }
}
