/*
 * Places small textures in large layers and copies their pixels there with GL. addTexture takes a
 * retired rectangle of the same size or asks the set's packer for a new one, adding a layer when
 * none fits, and queues the region; flush draws the queue and marks its regions ready.
 * removeTexture takes a region out of use but keeps the object and its rectangle for a later
 * texture. m_regions or an inactive list owns each region, while the layer queues and the textures
 * hold plain pointers to it.
 */
#include "graphics/textureatlas.h"

#include <GL/glew.h>

#include <algorithm>

#include "graphics/framebuffer.h"
#include "graphics/painter.h"
#include "graphics/texture.h"
#include "markup/configmanager.h"

namespace {

std::unique_ptr<FrameBuffer> makeLayerFrameBuffer(bool smooth, int width, int height)
{
    auto frameBuffer = std::make_unique<FrameBuffer>();
    frameBuffer->setPoolOwned(true);
    // Layers are filled a few regions at a time, so binding must not wipe what earlier flushes
    // drew.
    frameBuffer->setClearOnBind(false);
    frameBuffer->setSmooth(smooth);
    frameBuffer->resize({width, height});
    return frameBuffer;
}

Rect coords(int l, int t, int r, int b)
{
    Rect out;
    out.setCoords(l, t, r, b);
    return out;
}

} // namespace

TextureAtlas::TextureAtlas(int kind, int size, bool withLinear, LayerFactory factory)
    : m_kind(kind), m_factory(factory ? std::move(factory) : LayerFactory(makeLayerFrameBuffer))
{
    const int configured = g_configs.getPublicConfig().graphics.maxAtlasSize;
    m_width = m_height = std::min({size, configured, MAX_LAYER_SIZE});
    (void)withLinear; // layers come with the first texture of their set
}

TextureAtlas::~TextureAtlas() = default;

bool TextureAtlas::fits(int atlasWidth, int atlasHeight, int width, int height, bool smooth)
{
    const int pad = smooth ? 4 : 0;
    const int w = width + pad, h = height + pad;
    // In a 1024 x 1024 atlas the limit is 367,001 pixels: a smooth 600 x 600 texture counts as 604
    // x 604 = 364,816 and fits, while a plain 610 x 610 one, 372,100, does not.
    return w > 0 && h > 0 && w <= atlasWidth && h <= atlasHeight && w >= 8 && h >= 8 &&
           int64_t(w) * h <= int64_t(float(atlasWidth * atlasHeight) * 0.35f);
}

bool TextureAtlas::canAdd(const Texture& texture) const
{
    return fits(m_width, m_height, texture.getWidth(), texture.getHeight(), texture.isSmooth());
}

int TextureAtlas::nextLayerSize(int previous, int width, int height) const
{
    int side = previous > 0 ? previous * 2 : INITIAL_LAYER_SIZE;
    // After a 1024 layer the next is 2048, or 4096 for a place 3000 wide. The cap below may cut
    // this to the atlas side, which still holds the place because canAdd has checked it.
    while (side < width || side < height)
        side *= 2;
    return std::min({side, m_width, m_height});
}

void TextureAtlas::createLayer(int set, int width, int height)
{
    LayerSet& layers = m_sets[set];
    const int side = nextLayerSize(layers.layers.empty() ? 0 : layers.layers.back().side, width, height);
    layers.layers.push_back({m_factory(set == 1, side, side), {}, side});
    layers.packer.addLayer(int(layers.layers.size() - 1), side, side);
}

void TextureAtlas::addTexture(const std::shared_ptr<Texture>& texture)
{
    const uint32_t name = texture->getId();
    // Regions are keyed by GL name, so a texture without one cannot be placed, and one already
    // placed keeps its region.
    if (!name || !canAdd(*texture) || m_regions.count(name))
        return;
    const int set = texture->isSmooth() ? 1 : 0;
    LayerSet& layers = m_sets[set];
    const int width = texture->getWidth(), height = texture->getHeight();

    std::unique_ptr<AtlasRegion> region;
    if (auto it = layers.inactive.find({width, height}); it != layers.inactive.end() && !it->second.empty()) {
        region = std::move(it->second.back());
        it->second.pop_back();
        if (it->second.empty())
            layers.inactive.erase(it);
    } else {
        const int pad = set == 1 ? 2 : 0;
        std::optional<FreeRegion> place;
        // The loop ends because canAdd has bounded the padded size: a new layer is at least as
        // large as the place it is made for.
        while (!(place = layers.packer.place(width + 2 * pad, height + 2 * pad)))
            createLayer(set, width + 2 * pad, height + 2 * pad);
        region = std::make_unique<AtlasRegion>();
        // x and y name the first texel inside the border: a smooth texture placed at 100 gets x =
        // 102.
        region->x = int16_t(place->x + pad);
        region->y = int16_t(place->y + pad);
        region->layer = uint8_t(place->layer);
        region->width = int16_t(width);
        region->height = int16_t(height);
        const auto& frameBuffer = layers.layers[size_t(place->layer)].frameBuffer;
        region->atlasTexture = frameBuffer ? frameBuffer->getTexture().get() : nullptr;
    }
    region->textureMatrixId = texture->getTransformMatrixId();
    // Cleared before the new name is published, so a thread that acquires the name cannot pair it
    // with a ready flag from an earlier use of the region.
    region->ready.store(false, std::memory_order_release);
    region->textureId.store(name, std::memory_order_release);
    texture->setAtlasRegion(m_kind, region.get());
    layers.layers[region->layer].pending.push_back(region.get());
    m_regions[name] = std::move(region);
}

// smooth must name the set the texture was added to, since the queue and the inactive list are
// chosen by it.
void TextureAtlas::removeTexture(uint32_t textureId, bool smooth)
{
    const auto it = m_regions.find(textureId);
    if (it == m_regions.end())
        return;
    std::unique_ptr<AtlasRegion> region = std::move(it->second);
    m_regions.erase(it);
    region->ready.exchange(false, std::memory_order_acq_rel);
    // A region waiting for its first flush must not be drawn for the old texture.
    for (Layer& layer : m_sets[smooth ? 1 : 0].layers)
        std::erase(layer.pending, region.get());
    // Its rectangle stays taken: a later texture of the same size reuses it.
    m_sets[smooth ? 1 : 0].inactive[{region->width, region->height}].push_back(std::move(region));
}

void TextureAtlas::flush()
{
    for (int set = 0; set < 2; ++set) {
        const int pad = set == 1 ? 2 : 0;
        for (Layer& layer : m_sets[set].layers) {
            if (layer.pending.empty() || !layer.frameBuffer)
                continue;
            layer.frameBuffer->bind();
            // The copy must replace the layer's pixels, alpha included, rather than mix with them.
            glDisable(GL_BLEND);
            for (AtlasRegion* region : layer.pending) {
                drawRegion(*region, pad);
                region->ready.store(true, std::memory_order_release);
            }
            glEnable(GL_BLEND);
            layer.pending.clear();
            layer.frameBuffer->release();
        }
    }
}

void TextureAtlas::drawRegion(const AtlasRegion& region, int pad)
{
    const int x = region.x, y = region.y, w = region.width, h = region.height;
    // Right and bottom are inclusive: x = 2, w = 32 and pad = 2 clear columns 0 to 35, border
    // included.
    g_painter->clearRect(coords(x - pad, y - pad, x + w + pad - 1, y + h + pad - 1));
    g_painter->setTexture(region.textureId.load(std::memory_order_relaxed), region.textureMatrixId);
    if (pad > 0) {
        // Drawn two pixels larger each side: the edge texels repeat into the
        // border, so linear filtering at the edge never reaches a neighbour.
        m_scratch.clear();
        m_scratch.addRect(coords(x - 2, y - 2, x + w + 1, y + h + 1), coords(-2, -2, w + 1, h + 1));
        g_painter->drawCoords(m_scratch, GL_TRIANGLE_STRIP);
    }
    m_scratch.clear();
    m_scratch.addRect(coords(x, y, x + w - 1, y + h - 1), coords(0, 0, w - 1, h - 1));
    g_painter->drawCoords(m_scratch, GL_TRIANGLE_STRIP);
}

std::string TextureAtlas::getStats() const
{
    std::string out = "size=" + std::to_string(m_width) + "x" + std::to_string(m_height) +
                      " cached=" + std::to_string(m_regions.size());
    for (int set = 0; set < 2; ++set) {
        const LayerSet& layers = m_sets[set];
        size_t pending = 0;
        for (const Layer& layer : layers.layers)
            pending += layer.pending.size();
        // textures= counts the regions still waiting for flush, and inactive= the distinct sizes
        // that have a retired rectangle, not the rectangles.
        out += std::string(" | ") + (set == 0 ? "nearest" : "linear") + ":layers=" + std::to_string(layers.layers.size()) +
               " textures=" + std::to_string(pending) + " free=" + std::to_string(layers.packer.freeCount()) +
               " inactive=" + std::to_string(layers.inactive.size());
    }
    return out;
}
