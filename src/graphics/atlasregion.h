#pragma once
// A texture's place in a texture atlas layer. The main thread writes it; the
// recording threads read the offset, layer texture and `ready` flag.
#include <atomic>
#include <cstdint>

class Texture;

struct AtlasRegion
{
    std::atomic<uint32_t> textureId{0}; // GL name of the placed texture
    int16_t x = 0, y = 0;               // the texture's pixels in the layer
    uint8_t layer = 0;
    int16_t width = 0, height = 0;
    uint16_t textureMatrixId = 0;
    Texture* atlasTexture = nullptr; // the layer frame buffer's colour texture
    std::atomic<bool> ready{false};  // drawn into the layer
};
