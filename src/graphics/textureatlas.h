#pragma once
// Copies small textures into large layer textures so that draws of different
// sprites share one texture, one state hash and one draw call. Textures are
// placed on the main thread and drawn into their layer by flush(); from then
// on a texture's region is ready and draws are redirected to the layer.
// Smooth textures live in linear layers with a 2-pixel border of their own
// edge texels; the others in nearest layers. Main thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "graphics/atlaspacker.h"
#include "graphics/atlasregion.h"
#include "graphics/coordsbuffer.h"

class FrameBuffer;
class Texture;

class TextureAtlas
{
public:
    // Regions hold 16-bit coordinates: no layer is larger than this.
    static constexpr int MAX_LAYER_SIZE = 16384;

    // Makes a layer's frame buffer; the default one is a real GL frame buffer
    // (main thread). Tests of placement give one that returns null.
    using LayerFactory = std::function<std::unique_ptr<FrameBuffer>(bool smooth, int width, int height)>;

    // The first layer of a set is this large (or the atlas side when that
    // is smaller); each further layer twice its predecessor, up to the side.
    static constexpr int INITIAL_LAYER_SIZE = 1024;

    // kind: 0 map atlas, 1 foreground atlas (the texture's region slot).
    // The side is the smaller of size, the configured maximum and 16384.
    // No layer exists before the first texture of its set: an atlas nobody
    // draws into costs no texture memory.
    TextureAtlas(int kind, int size, bool withLinear, LayerFactory factory = {});
    ~TextureAtlas();

    bool canAdd(const Texture& texture) const;
    // The same rule on sizes: padded by 4 when smooth, at least 8 pixels a
    // side, inside the layer and at most 35 % of its area.
    static bool fits(int atlasWidth, int atlasHeight, int width, int height, bool smooth);
    void addTexture(const std::shared_ptr<Texture>& texture);
    void removeTexture(uint32_t textureId, bool smooth);
    // Draws the pending regions into their layers.
    void flush();
    std::string getStats() const;
    // The region placed for a GL name, or null.
    const AtlasRegion* findRegion(uint32_t textureId) const
    {
        const auto it = m_regions.find(textureId);
        return it == m_regions.end() ? nullptr : it->second.get();
    }

    int getKind() const { return m_kind; }
    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }
    // Layers of a set (0 nearest, 1 linear) and the side of one of them.
    size_t getLayerCount(int set) const { return m_sets[set].layers.size(); }
    int getLayerSide(int set, size_t layer) const { return m_sets[set].layers[layer].side; }
    const AtlasPacker& getPacker(bool smooth) const { return m_sets[smooth ? 1 : 0].packer; }

private:
    struct Layer
    {
        std::unique_ptr<FrameBuffer> frameBuffer;
        std::vector<AtlasRegion*> pending;
        int side = 0;
    };
    struct LayerSet
    {
        std::vector<Layer> layers;
        AtlasPacker packer;
        std::map<std::pair<int, int>, std::vector<std::unique_ptr<AtlasRegion>>> inactive;
    };

    // A layer big enough for a width x height place.
    void createLayer(int set, int width, int height);
    int nextLayerSize(int previous, int width, int height) const;
    void drawRegion(const AtlasRegion& region, int pad);

    int m_kind;
    int m_width;
    int m_height;
    LayerSet m_sets[2]; // [0] nearest, [1] linear
    std::unordered_map<uint32_t, std::unique_ptr<AtlasRegion>> m_regions;
    LayerFactory m_factory;
    CoordsBuffer m_scratch;
};
