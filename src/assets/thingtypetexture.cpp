// Building the texture of a phase: every frame of the phase (layers and x, y,
// z patterns) in the cells of one grid, with each frame's bounding box.
#include <algorithm>

#include "assets/assetsgame.h"
#include "assets/drawtracecontext.h"
#include "assets/spritemanager.h"
#include "assets/thingtype.h"
#include "base/core/clock.h"
#include "base/core/threadpool.h"
#include "base/log/logger.h"
#include "graphics/graphics.h"
#include "graphics/image.h"
#include "graphics/texture.h"

namespace {

// Builds, hands out and drops the textures of a thing type, one per animation phase. A draw calls
// getTexture, which returns a finished record or claims m_loadState and has the phase built, at
// once or by a pool task; meanwhile callers get an empty record and draw nothing. loadTexture runs
// buildPhase, which picks a grid, copies the sprites into its cells and measures each frame, and
// stores the record only when it is complete. Draws and builds may run on different threads, so
// they meet only in the slots of m_textureData and in atomics. releaseIdleTextures later takes the
// texture out but keeps the measurements.
constexpr int LAST_LEGACY_PROTOCOL = 1280;
constexpr int OUTFIT_TEXTURE_LAYERS = 5; // the outfit and four mask silhouettes
// Used while no GL context reported its limit (headless builds).
constexpr int FALLBACK_MAX_TEXTURE_SIZE = 4096;

const Color MASK_COLORS[] = {Color(1.0f, 0.0f, 0.0f), Color(0.0f, 1.0f, 0.0f), Color(0.0f, 0.0f, 1.0f),
                             Color(1.0f, 1.0f, 0.0f)};

const TextureDataPtr& emptyTextureData()
{
    static const TextureDataPtr empty = std::make_shared<const TextureData>();
    return empty;
}

// Rounds up: 3 gives 4 and 4 stays 4, while values of 1 or less give 1.
int nextPowerOfTwo(int v)
{
    int p = 1;
    while (p < v)
        p <<= 1;
    return p;
}

// The best grid with both sides from (w, h) up to limit tiles; invalid when none holds.
Size bestGrid(int w, int h, int64_t need, int limit)
{
    Size best;
    // Both sides only double, so they stay powers of two when w and h are.
    for (int width = w; width <= limit; width <<= 1)
        for (int height = h; height <= limit; height <<= 1) {
            const int64_t area = int64_t(width) * height;
            if (area < need)
                continue;
            const int64_t bestArea = best.isValid() ? int64_t(best.width()) * best.height() : INT64_MAX;
            // The smallest area wins, then the smallest sum of sides, which favours square grids.
            // For 8 tiles from 1x1, 1x8 is found first, 2x4 replaces it with sum 6 against 9, and
            // 4x2 only ties and is not taken.
            if (area < bestArea || (area == bestArea && width + height < best.width() + best.height()))
                best = Size(width, height);
        }
    return best;
}

// Tells whether a sprite image holds a complete frame or a single tile; placeSprites picks its way
// of copying by this.
bool wholeFrameSprites()
{
    return assets::game().getProtocolVersion() > LAST_LEGACY_PROTOCOL &&
           !assets::feature(assets::FeatureLoadSprInsteadOfSheets);
}

// Copies the sprite, white where it has the mask colour, clear elsewhere.
ImagePtr silhouette(const Image& sprite, int maskIndex)
{
    // Works on a copy, so the sprite that was passed in keeps its colours for the other masks.
    auto mask = std::make_shared<Image>(sprite.getSize(), sprite.getBpp(), sprite.getPixelData());
    mask->overwriteMask(MASK_COLORS[maskIndex]);
    return mask;
}

// The frame's place: its cell and the bounding box of its opaque pixels,
// scanned only where the cell lies inside the image.
FramePos framePosition(const Image& image, const Rect& cell)
{
    FramePos pos;
    pos.originRects = cell;
    // The box of a frame without visible pixels stays invalid, as does that of a cell outside the
    // image.
    pos.rects = Rect(0, 0, -1, -1);
    const Rect area = cell.intersection(Rect(0, 0, image.getWidth(), image.getHeight()));
    if (!area.isValid())
        return pos;
    int left = INT32_MAX, top = INT32_MAX, right = -1, bottom = -1;
    const uint8_t* pixels = image.getPixelData();
    for (int x = area.left(); x <= area.right(); ++x)
        for (int y = area.top(); y <= area.bottom(); ++y) {
            // Looks at the fourth byte of each pixel, the alpha, so the image must have four bytes
            // per pixel; buildPhase refuses a custom image that has not.
            if (pixels[(size_t(y) * image.getWidth() + x) * 4 + 3] == 0)
                continue;
            left = std::min(left, x);
            top = std::min(top, y);
            right = std::max(right, x);
            bottom = std::max(bottom, y);
        }
    if (right < 0)
        return pos;
    pos.rects = Rect(Point(left, top), Point(right, bottom));
    // The offset counts from the cell, not from the image: a cell at (64, 0) whose first visible
    // column is 70 and row is 5 gives (6, 5).
    pos.offsets = Point(left - cell.left(), top - cell.top());
    return pos;
}

} // namespace

// The shape of one phase's texture, worked out once and passed to the placing methods.
// textureLayers counts the layers with cells of their own, layersToDraw the passes over the
// sprites; they differ when several layers are drawn into one cell.
struct ThingType::PhaseLayout
{
    int textureLayers = 1;
    int layersToDraw = 1;
    int frameCount = 0;
    int spriteSize = 32;
    int perRow = 1;
    Size grid; // tiles
    bool wholeFrame = false;
    int phase = 0;
};

// Answers in tiles. An invalid size means bad input or that no grid is large enough, so callers
// have to test it.
Size ThingType::getBestTextureDimension(int w, int h, int count)
{
    const int spriteSize = assets::game().getSpriteSize();
    if (w < 1 || h < 1 || count < 1 || spriteSize < 1)
        return Size();
    w = nextPowerOfTwo(w);
    h = nextPowerOfTwo(h);
    // The need is counted with the rounded sides, so a 3x3 frame takes 16 tiles here. Frames are
    // later packed by their real size, which never needs more room than this.
    const int64_t need = int64_t(w) * h * count;
    // The first limit is as many tiles per side as a sprite has pixels: with 32-pixel sprites, 32
    // tiles or 1024 pixels.
    const Size best = bestGrid(w, h, need, spriteSize);
    if (best.isValid())
        return best;
    // Too many frames for a grid of sprite-size tiles: go on up to what the
    // graphics card takes.
    const int maxPixels = g_graphics.getMaxTextureSize() > 0 ? g_graphics.getMaxTextureSize() : FALLBACK_MAX_TEXTURE_SIZE;
    // Pixels become tiles here; the fallback of 4096 with 32-pixel sprites allows 128 tiles a
    // side.
    return bestGrid(w, h, need, maxPixels / spriteSize);
}

ThingType::PhaseLayout ThingType::phaseLayout(int animationPhase) const
{
    PhaseLayout layout;
    const bool outfitMasks = m_category == ThingCategoryCreature && m_layers > 1;
    // A creature with masks gets five cells per pattern. Other types get one, into which all
    // layers are drawn on top of each other. An outfit with patterns 4x3x2 thus has 5 * 24 = 120
    // frames.
    layout.textureLayers = outfitMasks ? OUTFIT_TEXTURE_LAYERS : 1;
    layout.layersToDraw = outfitMasks ? OUTFIT_TEXTURE_LAYERS : m_layers;
    layout.frameCount = layout.textureLayers * m_numPatternX * m_numPatternY * m_numPatternZ;
    layout.spriteSize = assets::game().getSpriteSize();
    layout.grid = getBestTextureDimension(getWidth(), getHeight(), layout.frameCount);
    layout.perRow = layout.grid.isValid() ? layout.grid.width() / getWidth() : 1;
    layout.wholeFrame = wholeFrameSprites();
    layout.phase = animationPhase;
    return layout;
}

// Does nothing for a phase that already has its texture, so queueBuild can call it for all phases.
// A failed build leaves the slot as it was, and a later request can try again.
void ThingType::loadTexture(int animationPhase)
{
    if (animationPhase < 0 || size_t(animationPhase) >= m_textureData.size())
        return;
    const TextureDataPtr current = m_textureData.load(animationPhase);
    if (current && current->source)
        return;
    // Exceptions end here because getTexture releases its claim after this call; one that got past
    // would leave m_loadState at 1 and block later builds of the type.
    try {
        if (std::shared_ptr<TextureData> built = buildPhase(animationPhase))
            m_textureData.store(animationPhase, std::move(built));
    } catch (const std::exception& e) {
        g_logger.error("Failed to build the texture of thing {} ({}, {}), frame {}: {}", m_name, m_id,
                       thingCategoryName(m_category), animationPhase, e.what());
    }
}

std::shared_ptr<TextureData> ThingType::buildPhase(int animationPhase)
{
    // A sheet that was not found leaves the size at -1: nothing to place.
    if (getWidth() < 1 || getHeight() < 1 || m_numPatternX < 1 || m_numPatternY < 1 || m_numPatternZ < 1)
        return nullptr;
    const PhaseLayout layout = phaseLayout(animationPhase);
    if (!layout.grid.isValid() || layout.spriteSize < 1) {
        g_logger.error("No texture grid holds the {} frames of thing {} ({}, {})", layout.frameCount, m_name, m_id,
                       thingCategoryName(m_category));
        return nullptr;
    }
    // The custom image stands in for phase 0 only; the other phases are still put together from
    // sprites.
    const bool custom = animationPhase == 0 && !getCustomImage().empty();
    ImagePtr image;
    if (custom) {
        // A failure is remembered, so a broken image is neither loaded again nor logged at each
        // draw.
        if (m_customImageFailed.load(std::memory_order_relaxed))
            return nullptr;
        std::string failure = "not a 32-bit image";
        try {
            image = Image::load(getCustomImage());
        } catch (const std::exception& e) {
            image = nullptr;
            failure = e.what();
        }
        if (!image || image->getBpp() != 4) {
            // exchange tells who set the flag first, so the error is logged once even if two
            // builds fail together.
            if (!m_customImageFailed.exchange(true))
                g_logger.error("Failed to load the image '{}' of thing {} ({}, {}): {}", getCustomImage(), m_name, m_id,
                               thingCategoryName(m_category), failure);
            return nullptr;
        }
    } else {
        image = std::make_shared<Image>(layout.grid * layout.spriteSize);
    }

    auto data = std::make_shared<TextureData>();
    data->pos.resize(layout.frameCount);
    // Moves the draw position up and left, so that the bottom right tile of a large thing stands
    // on its map tile, less the displacement. For 2x2 tiles of 32 pixels and a displacement of 8
    // each way, both values are -32 - 8 = -40.
    data->anchor = Point(-(getWidth() - 1) * layout.spriteSize - m_displacement.x,
                         -(getHeight() - 1) * layout.spriteSize - m_displacement.y);
    const int cellWidth = getWidth() * layout.spriteSize, cellHeight = getHeight() * layout.spriteSize;
    for (int z = 0; z < m_numPatternZ; ++z)
        for (int y = 0; y < m_numPatternY; ++y)
            for (int x = 0; x < m_numPatternX; ++x)
                for (int l = 0; l < layout.layersToDraw; ++l) {
                    // With one texture layer the modulo sends every drawn layer to the same cell;
                    // with five, each layer has its own.
                    const int index = getTextureIndex(l % layout.textureLayers, x, y, z);
                    // Index 5 with 4 frames per row and cells of 64x64 is column 1, row 1, which
                    // starts at (64, 64).
                    const Point cell((index % layout.perRow) * cellWidth, (index / layout.perRow) * cellHeight);
                    // A custom image already contains its frames and is only measured. Otherwise
                    // one failed frame discards the whole phase, so a half-filled texture is never
                    // stored.
                    if (!custom && !placeSprites(*image, layout, l, x, y, z, cell))
                        return nullptr;
                    // Measured again after each layer drawn into a shared cell, so the last pass
                    // gives the box of all layers together.
                    data->pos[index] = framePosition(*image, Rect(cell, Size(cellWidth, cellHeight)));
                }

    if (m_opacity < 1.0f)
        image->setTransparentPixel(true);
    int8_t undecided = -1;
    // Only the first phase to be built replaces the -1; later ones leave the answer alone, even
    // when their own transparency differs.
    m_opaque.compare_exchange_strong(undecided, image->hasTransparentPixel() ? 0 : 1, std::memory_order_relaxed);
    auto texture = std::make_shared<Texture>(image, true, false);
    texture->enableAtlasCache();
    data->source = std::move(texture);
    // The common draw leaves out the watched types, which keep their draw
    // outcomes, and a phase past the animation, which the full draw wraps.
    if (!isWatched() && animationPhase < m_animationPhases)
        data->prepareDraws();
    return data;
}

// Draws one layer of one frame tile by tile. Answers false only when a sprite is still loading, or
// when placeWholeFrame fails; tiles that have no sprite are left empty.
bool ThingType::placeSprites(Image& image, const PhaseLayout& layout, int layer, int x, int y, int z,
                             const Point& cell)
{
    if (layout.wholeFrame)
        return placeWholeFrame(image, layout, layer, x, y, z, cell);
    const bool mask = m_category == ThingCategoryCreature && layer > 0;
    // The four mask layers 1 to 4 all read sprite layer 1 and differ only in the colour that
    // silhouette picks out, index 0 to 3.
    const int source = mask ? 1 : layer;
    const int s = layout.spriteSize;
    for (int h = 0; h < getHeight(); ++h)
        for (int w = 0; w < getWidth(); ++w) {
            const size_t index = size_t(getSpriteIndex(w, h, source, x, y, z, layout.phase));
            if (index >= m_spritesIndex.size())
                continue; // a record with fewer sprites than its shape leaves the tile empty
            bool isLoading = false;
            ImagePtr sprite = g_sprites.getSpriteImage(m_spritesIndex[index], isLoading);
            if (isLoading) {
                drawTraceContext().spriteReason = "SPRITE_ISLOADING";
                return false;
            }
            if (!sprite)
                continue;
            if (h == 0 && w == 0 && sprite->hasTransparentPixel())
                image.setTransparentPixel(true);
            if (mask)
                sprite = silhouette(*sprite, layer - 1);
            // Tiles are stored from the bottom right corner backwards: in a 2x2 frame of 32-pixel
            // tiles, w = 0, h = 0 lands at (32, 32) and w = 1, h = 1 at (0, 0).
            image.blit(cell + Point((getWidth() - w - 1) * s, (getHeight() - h - 1) * s), sprite);
        }
    return true;
}

// Here one sprite is the entire frame, so a missing one fails the build and is logged, whereas the
// tile path skips it.
bool ThingType::placeWholeFrame(Image& image, const PhaseLayout& layout, int layer, int x, int y, int z,
                                const Point& cell)
{
    const bool mask = m_category == ThingCategoryCreature && layer > 0;
    const int source = mask ? 1 : layer;
    // The -1 pair asks for the frame's index without a tile position.
    const size_t index = size_t(getSpriteIndex(-1, -1, source, x, y, z, layout.phase));
    const uint32_t spriteId = index < m_spritesIndex.size() ? m_spritesIndex[index] : 0;
    bool isLoading = false;
    ImagePtr sprite = index < m_spritesIndex.size() ? g_sprites.getSpriteImage(spriteId, isLoading) : nullptr;
    if (isLoading) {
        drawTraceContext().spriteReason = "SPRITE_ISLOADING";
        return false;
    }
    if (!sprite) {
        drawTraceContext().spriteReason = "SPRITE_FETCH_FAIL";
        g_logger.error("Failed to fetch sprite id {} for thing {} ({}, {}), layer {}, pattern {}x{}x{}, frame {}", spriteId,
                       m_name, m_id, thingCategoryName(m_category), layer, x, y, z, layout.phase);
        return false;
    }
    if (sprite->hasTransparentPixel())
        image.setTransparentPixel(true);
    if (mask)
        sprite = silhouette(*sprite, layer - 1);
    const int s = layout.spriteSize;
    // Aligns a sprite smaller than the frame to the bottom right: one of 32x32 in a 64x64 frame
    // starts at (32, 32), one of full size at (0, 0).
    const Point anchor((getWidth() - sprite->getWidth() / s) * s, (getHeight() - sprite->getHeight() / s) * s);
    image.blit(cell + anchor, sprite);
    return true;
}

// Never returns null: while there is nothing to draw, the shared empty record is handed out, and
// callers test its source. The trace reason tells which case it was.
TextureDataPtr ThingType::getTexture(int animationPhase)
{
    DrawTraceContext& trace = drawTraceContext();
    if (m_null) {
        trace.textureReason = "TYPE_NULL";
        return emptyTextureData();
    }
    // Stored before the phase is checked; releaseIdleTextures measures the idle time from here.
    m_lastTimeUsage.store(g_clock.millis(), std::memory_order_relaxed);
    if (animationPhase < 0 || size_t(animationPhase) >= m_textureData.size()) {
        trace.textureReason = "PHASE_OOB";
        return emptyTextureData();
    }
    if (TextureDataPtr data = m_textureData.load(animationPhase); data && data->source)
        return data;
    uint8_t idle = 0;
    // One claim covers the whole type, not one phase, so a draw of any unfinished phase gets the
    // empty record while a build runs.
    if (!m_loadState.compare_exchange_strong(idle, 1, std::memory_order_acq_rel)) {
        trace.textureReason = "LOAD_IN_PROGRESS_NULL";
        return emptyTextureData();
    }
    // Another thread may have finished between the look and the claim.
    if (TextureDataPtr data = m_textureData.load(animationPhase); data && data->source) {
        m_loadState.store(0, std::memory_order_release);
        return data;
    }

    const int pool = drawTracePoolType();
    // Types made of single tiles load in the background whenever that is switched on; with
    // whole-frame sprites this also depends on the pool being drawn.
    const bool async = assets::isLoadingAsyncTexture() &&
                       (assets::game().getProtocolVersion() <= LAST_LEGACY_PROTOCOL ||
                        assets::feature(assets::FeatureLoadSprInsteadOfSheets) || (pool != 0 && pool != 4));
    // The task needs a shared owner to keep the type alive. A type that no shared_ptr owns is
    // built right here instead.
    if (async && !weak_from_this().expired()) {
        trace.textureReason = "ASYNC_DISPATCHED_NULL";
        // The claim is not released on this path; it passes to the task, which clears it when it
        // ends.
        queueBuild();
        return emptyTextureData();
    }

    // Cleared so that a reason left by an earlier build is not taken for the cause of this one.
    trace.spriteReason = "none";
    loadTexture(animationPhase);
    m_loadState.store(0, std::memory_order_release);
    TextureDataPtr data = m_textureData.load(animationPhase);
    if (data && data->source)
        return data;
    trace.textureReason = "SYNC_LOAD_SOURCE_NULL";
    return emptyTextureData();
}

void ThingType::queueBuild()
{
    // The task owns the type: a reload of the lists cannot free it meanwhile.
    g_threadPool.detach([self = sharedFromThis<ThingType>()] {
        // A destructor clears the claim on every way out of the task, an exception included.
        struct Release
        {
            std::atomic<uint8_t>& state;
            ~Release() { state.store(0, std::memory_order_release); }
        } release{self->m_loadState};
        // Builds all phases, not just the one asked for, so the rest of the animation is ready
        // when its turn comes.
        for (size_t phase = 0; phase < self->m_textureData.size(); ++phase)
            self->loadTexture(int(phase));
    });
}

// Takes the textures from a type not drawn for longer than maxIdleMs and tells whether it did. The
// next getTexture finds no source and builds again.
bool ThingType::releaseIdleTextures(int64_t maxIdleMs)
{
    // Records replaced here or by builds go once no draw can hold them.
    struct Reclaim
    {
        ~Reclaim() { PhaseTextures::reclaimRetired(); }
    } reclaim;
    if (m_textureData.empty())
        return false;
    const TextureDataPtr first = m_textureData.load(0);
    // Phase 0 speaks for the whole type. Idle time equal to the limit still counts as in use: with
    // 1000, a type idle for 1000 ms stays and one idle for 1001 ms goes.
    if (!first || !first->source || g_clock.millis() - getLastTimeUsage() <= maxIdleMs)
        return false;
    for (size_t phase = 0; phase < m_textureData.size(); ++phase) {
        const TextureDataPtr data = m_textureData.load(phase);
        if (!data || !data->source)
            continue;
        // A new record replaces the old one, which is not changed, as a draw may still be reading
        // it. Positions and anchor are carried over, so getExactHeight can answer from a slot
        // without a texture.
        auto kept = std::make_shared<TextureData>();
        kept->pos = data->pos;
        kept->anchor = data->anchor;
        m_textureData.store(phase, std::move(kept));
    }
    return true;
}

// The larger distance from the frame's first visible column or row to the far edge of its cell. A
// 64x64 cell with offsets (20, 10) gives max(44, 54) = 54. The result is 0 as long as the phase
// has no texture.
int ThingType::getExactSize(int layer, int xPattern, int yPattern, int zPattern, int animationPhase)
{
    if (m_null)
        return 0;
    const TextureDataPtr data = getTexture(animationPhase);
    if (!data->source || data->pos.empty())
        return 0;
    const int last = int(data->pos.size()) - 1;
    // The empty case has returned above, so last is at least 0 and the clamp has a valid range.
    const FramePos& p = data->pos[std::clamp(getTextureIndex(layer, xPattern, yPattern, zPattern), 0, last)];
    return std::max(p.originRects.width() - p.offsets.x, p.originRects.height() - p.offsets.y);
}

int ThingType::getExactHeight()
{
    if (m_null)
        return 0;
    // 0 means not measured yet, so a height of 0 is worked out again at each call.
    if (const uint8_t cached = m_exactHeight.load(std::memory_order_relaxed))
        return cached;
    // Called for its effect of starting a build. The slot is then read directly, because a record
    // whose texture was released still has its positions, while getTexture may return the empty
    // one.
    getTexture(0);
    const TextureDataPtr data = m_textureData.empty() ? nullptr : m_textureData.load(0);
    if (!data || data->pos.empty())
        return 0;
    const FramePos& p = data->pos[0];
    // Height of the first frame from its top visible row to the bottom of the cell: 64 with an
    // offset of 10 gives 54.
    const auto height = uint8_t(p.originRects.height() - p.offsets.y);
    m_exactHeight.store(height, std::memory_order_relaxed);
    return height;
}
