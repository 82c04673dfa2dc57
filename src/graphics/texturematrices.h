#pragma once
// The texture matrices shared by every texture of one size and orientation,
// addressed by a 16-bit id. Any thread may take an id (textures are sized on
// the logic thread and the pool workers); the painter reads matrices on the
// main thread. A matrix never moves once registered, so the pointer the
// painter keeps stays valid until clear().
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <unordered_map>

#include "base/stdext/geometry.h"
#include "graphics/matrix3.h"

class TextureMatrixRegistry
{
public:
    static constexpr std::size_t MAX_MATRICES = 65536;

    TextureMatrixRegistry();
    ~TextureMatrixRegistry();

    // The id of the matrix that scales texels of `size` into 0..1 (and flips
    // rows when upside down), registered on first use. The registry holds
    // 65,536 keys; a key past that gets id 0 (16-bit ids cannot name more).
    uint16_t getTextureMatrixId(const Size& size, bool upsideDown);
    // The matrix of an id, or null when the id is not registered.
    const Matrix3* getTextureMatrix(uint16_t id) const;
    std::size_t size() const { return m_count.load(std::memory_order_acquire); }
    // Drops every matrix; main thread, when no draw can run.
    void clear();

private:
    static constexpr std::size_t CHUNK = 256;
    using Chunk = std::array<Matrix3, CHUNK>;

    static uint64_t keyOf(const Size& size, bool upsideDown)
    {
        return uint64_t(uint32_t(size.width())) << 33 | uint64_t(uint32_t(size.height())) << 1 | (upsideDown ? 1 : 0);
    }

    mutable std::shared_mutex m_mutex; // guards m_ids and the writing of new matrices
    std::unordered_map<uint64_t, uint16_t> m_ids;
    // Matrices in chunks that never move; a chunk pointer is published before
    // the count that makes its entries visible.
    std::array<std::atomic<Chunk*>, MAX_MATRICES / CHUNK> m_chunks{};
    std::atomic<std::size_t> m_count{0};
};

extern TextureMatrixRegistry g_textureMatrices;
