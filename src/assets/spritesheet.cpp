#include "assets/spritesheet.h"

#include <array>

namespace {
// Types 0 to 3 are the four combinations of 32 and 64; then, width by width,
// the heights that width adds.
constexpr std::array<std::array<int16_t, 2>, 36> SPRITE_SIZES{{
    {32, 32}, {32, 64}, {64, 32}, {64, 64},
    {32, 96}, {32, 128}, {32, 192}, {32, 384},
    {64, 96}, {64, 128}, {64, 192}, {64, 384},
    {96, 32}, {96, 64}, {96, 96}, {96, 128}, {96, 192}, {96, 384},
    {128, 32}, {128, 64}, {128, 96}, {128, 128}, {128, 192}, {128, 384},
    {192, 32}, {192, 64}, {192, 96}, {192, 128}, {192, 192}, {192, 384},
    {384, 32}, {384, 64}, {384, 96}, {384, 128}, {384, 192}, {384, 384},
}};
} // namespace

Size SpriteSheet::spriteSizeOf(int32_t spriteType)
{
    if (spriteType < 0 || spriteType >= int32_t(SPRITE_SIZES.size()))
        return {32, 32};
    return {SPRITE_SIZES[spriteType][0], SPRITE_SIZES[spriteType][1]};
}
