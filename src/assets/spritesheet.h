#pragma once
// One sprite sheet of the appearances catalogue: a 384 x 384 picture holding
// the sprites of one id range in a grid of one sprite size. Created by the
// thing-type manager; its ids, type and file never change afterwards.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "base/stdext/geometry.h"

class SpriteSheet
{
public:
    static constexpr int SIZE = 384;
    static constexpr int BYTES_PER_PIXEL = 4;
    static constexpr int ROW_BYTES = SIZE * BYTES_PER_PIXEL;
    static constexpr int PIXEL_BYTES = SIZE * ROW_BYTES; // 589,824

    enum LoadState : int32_t { NotLoaded = 0, Loading = 1, Loaded = 2 };

    SpriteSheet(int32_t firstId, int32_t lastId, int32_t spriteType, std::string file)
        : firstId(firstId), lastId(lastId), spriteType(spriteType), file(std::move(file)) {}

    // By spriteType; unknown types (negative ones included) are 32 x 32.
    static Size spriteSizeOf(int32_t spriteType);
    Size getSpriteSize() const { return spriteSizeOf(spriteType); }
    int getColumns() const { return SIZE / getSpriteSize().width(); }
    int getSpritesCount() const { return getColumns() * (SIZE / getSpriteSize().height()); }

    const int32_t firstId;
    const int32_t lastId;
    const int32_t spriteType;
    // Written once by the thread that wins the load, before loadState becomes
    // Loaded (release); read only after seeing Loaded (acquire).
    std::atomic<int32_t> loadState{NotLoaded};
    std::unique_ptr<uint8_t[]> pixels; // RGBA, top row first
    const std::string file;
};

using SpriteSheetPtr = std::shared_ptr<SpriteSheet>;
