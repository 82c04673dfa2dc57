/*
 * Hands out one matrix per size and orientation: known ids are found under a shared lock, new ones
 * are registered under the exclusive lock, and matrices are read by id without a lock.
 */
#include "graphics/texturematrices.h"

#include <mutex>

TextureMatrixRegistry g_textureMatrices;

TextureMatrixRegistry::TextureMatrixRegistry() = default;

TextureMatrixRegistry::~TextureMatrixRegistry() { clear(); }

uint16_t TextureMatrixRegistry::getTextureMatrixId(const Size& size, bool upsideDown)
{
    const uint64_t key = keyOf(size, upsideDown);
    {
        std::shared_lock lock(m_mutex);
        if (const auto it = m_ids.find(key); it != m_ids.end())
            return it->second;
    }
    std::unique_lock lock(m_mutex);
    // Another thread may have registered the key between the two locks.
    if (const auto it = m_ids.find(key); it != m_ids.end())
        return it->second;

    const std::size_t count = m_count.load(std::memory_order_relaxed);
    const auto id = static_cast<uint16_t>(count);
    m_ids.emplace(key, id);
    if (count >= MAX_MATRICES)
        return id; // the registry is full: the wrapped id keeps its matrix

    // Id 300 lies in chunk 1 at entry 44.
    Chunk* chunk = m_chunks[count / CHUNK].load(std::memory_order_relaxed);
    if (!chunk) {
        chunk = new Chunk;
        m_chunks[count / CHUNK].store(chunk, std::memory_order_release);
    }
    // A 64 x 32 texture scales by 1/64 and 1/32; upside down, y becomes 1 - y/32, so row 0 lands
    // on 1.
    const float w = float(size.width()), h = float(size.height());
    (*chunk)[count % CHUNK] = upsideDown ? Matrix3(1 / w, 0, 0, 0, -1 / h, 0, 0, 1, 1)
                                         : Matrix3(1 / w, 0, 0, 0, 1 / h, 0, 0, 0, 1);
    m_count.store(count + 1, std::memory_order_release);
    return id;
}

const Matrix3* TextureMatrixRegistry::getTextureMatrix(uint16_t id) const
{
    if (id >= m_count.load(std::memory_order_acquire))
        return nullptr;
    return &(*m_chunks[id / CHUNK].load(std::memory_order_acquire))[id % CHUNK];
}

void TextureMatrixRegistry::clear()
{
    std::unique_lock lock(m_mutex);
    // Ids start again at 0, so ids and pointers handed out earlier must not be used after this.
    m_count.store(0, std::memory_order_release);
    m_ids.clear();
    for (auto& chunk : m_chunks)
        delete chunk.exchange(nullptr, std::memory_order_acq_rel);
}
