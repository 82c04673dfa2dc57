/*
 * Turns an image or a bare size into a GL texture and keeps its filters, wrap mode, matrix and
 * hash in step. A texture made from an image only holds the pixels until upload() creates the GL
 * name, sends the levels and lets the image go. Smooth and repeat settings made before that are
 * just recorded as flags, which the upload applies. The GL parameter calls act on whatever texture
 * is bound, so they run inside the scope of a WorkBinding.
 */
#include "graphics/texture.h"

#include <GL/glew.h>

#include "base/core/dispatcher.h"
#include "base/core/stats.h"
#include "base/core/thread.h"
#include "base/log/logger.h"
#include "graphics/atlasregion.h"
#include "graphics/graphics.h"
#include "graphics/image.h"
#include "graphics/painter.h"
#include "graphics/texturematrices.h"

namespace {

std::atomic<uint32_t> g_nextUniqueId{0xFFFF};
std::atomic<Texture::AtlasDrop> g_atlasDrop{nullptr};

void dropFromAtlases(uint32_t name, bool smooth)
{
    if (const Texture::AtlasDrop drop = g_atlasDrop.load(std::memory_order_acquire))
        drop(name, smooth);
}

struct PixelFormat
{
    GLenum source;
    GLint internal;
};

// The compatibility context keeps the luminance formats, which sample grey
// as grey and keep a second channel as alpha (GL_R8 would draw red, opaque).
PixelFormat formatOf(int channels)
{
    switch (channels) {
    case 1: return {GL_LUMINANCE, GL_LUMINANCE};
    case 2: return {GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA};
    case 3: return {GL_RGB, GL_RGB};
    default: return {GL_RGBA, GL_RGBA};
    }
}

// Texture work binds its own GL name; the painter skips binding a texture it
// believes bound, so the painter's texture is bound again afterwards.
class WorkBinding
{
public:
    explicit WorkBinding(const Texture& texture) : m_name(texture.getId())
    {
        if (m_name)
            glBindTexture(GL_TEXTURE_2D, m_name);
    }
    ~WorkBinding()
    {
        // With no painter, or no texture in it, the work texture stays bound. With the painter on
        // 7 and work on 9, GL gets 9 and then 7 again at the end of the scope.
        const uint32_t painted = g_painter ? g_painter->getTextureId() : 0;
        if (m_name && painted && painted != m_name)
            glBindTexture(GL_TEXTURE_2D, painted);
    }
    WorkBinding(const WorkBinding&) = delete;
    WorkBinding& operator=(const WorkBinding&) = delete;

private:
    uint32_t m_name;
};

} // namespace

// The other constructors delegate here, so a texture is counted once, matching the destructor.
Texture::Texture() : m_uniqueId(g_nextUniqueId.fetch_add(1, std::memory_order_relaxed))
{
    updateHash();
    g_stats.addTexture();
}

Texture::Texture(const Size& size) : Texture()
{
    if (!setupSize(size))
        return;
    // The name comes first: WorkBinding reads getId() once and with 0 would bind nothing.
    createTexture();
    const WorkBinding binding(*this);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, size.width(), size.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    setupWrap();
    setupFilters();
}

Texture::Texture(const std::shared_ptr<Image>& image, bool buildMipmaps, bool compress) : Texture()
{
    setFlag(BUILD_MIPMAPS, buildMipmaps);
    setFlag(COMPRESS, compress);
    m_image = image;
    if (image)
        setupSize(image->getSize());
}

Texture::~Texture()
{
    const uint32_t name = getId();
    if (name && g_graphics.isInitialized()) {
        // The atlas regions go before the name: GL may give a deleted name to a new texture, which
        // a leftover region would then seem to match.
        g_renderDispatcher.addEvent([name, smooth = isSmooth()] {
            dropFromAtlases(name, smooth);
            glDeleteTextures(1, &name);
        });
    }
    g_stats.removeTexture();
}

void Texture::setAtlasDrop(AtlasDrop drop) { g_atlasDrop.store(drop, std::memory_order_release); }

void Texture::updateHash()
{
    // Unique ids hash with bit 32 set, so no pending texture hashes like a GL name.
    const uint32_t name = getId();
    // Unique id 65535 goes in as 0x10000FFFF, GL name 65535 as 0xFFFF. The two steps below can be
    // undone, so different inputs give different hashes.
    const uint64_t x = name ? uint64_t(name) : (uint64_t(m_uniqueId) | (uint64_t(1) << 32));
    const uint64_t y = x * 0xff51afd7ed558ccdull;
    m_hash.store(y ^ (y >> 33), std::memory_order_release);
}

void Texture::upload()
{
    if (!m_image)
        return;
    createTexture();
    uploadImage(*m_image, hasFlag(BUILD_MIPMAPS), hasFlag(COMPRESS));
    m_image.reset();
}

void Texture::createTexture()
{
    uint32_t name = getId();
    if (name && g_graphics.isInitialized())
        glDeleteTextures(1, &name);
    glGenTextures(1, &name);
    assignId(name);
}

void Texture::assignId(uint32_t name)
{
    m_id.store(name, std::memory_order_release);
    updateHash();
}

bool Texture::setupSize(const Size& size)
{
    if (size == m_size)
        return true;
    // Before graphics start-up the limit is unknown (-1): nothing is refused.
    const int max = g_graphics.getMaxTextureSize();
    // The larger side decides: with a limit of 4096, 5000x10 is refused, and m_size and the matrix
    // stay as they were.
    if (max >= 0 && std::max(size.width(), size.height()) > max) {
        g_logger.error("Loading texture with size {}x{} failed, the maximum size allowed by the graphics card is {}x{}, "
                       "to prevent crashes the texture will be displayed as a blank texture",
                       size.width(), size.height(), max, max);
        return false;
    }
    m_size = size;
    m_transformMatrixId = g_textureMatrices.getTextureMatrixId(size, hasFlag(UPSIDE_DOWN));
    return true;
}

void Texture::uploadImage(Image& image, bool buildMipmaps, bool compress)
{
    if (!setupSize(image.getSize()))
        return;
    const WorkBinding binding(*this);
    const PixelFormat format = formatOf(image.getBpp());
    const GLint internal = compress ? GL_COMPRESSED_RGBA : format.internal;
    int level = 0;
    do {
        // Level 0 is the full image. A successful nextMipmap() changes the image in place, so size
        // and pixels are read anew on every pass.
        glTexImage2D(GL_TEXTURE_2D, level++, internal, image.getWidth(), image.getHeight(), 0, format.source,
                     GL_UNSIGNED_BYTE, image.getPixelData());
    } while (buildMipmaps && image.nextMipmap());
    if (buildMipmaps)
        setFlag(BUILD_MIPMAPS, true);
    setupWrap();
    // GL's default minifying filter expects mipmaps, so a texture with level 0 alone would be
    // incomplete without this.
    setupFilters();
}

void Texture::bind() const
{
    if (const uint32_t name = getId())
        glBindTexture(GL_TEXTURE_2D, name);
}

void Texture::buildHardwareMipmaps()
{
    if (hasFlag(MIPMAPS) || !glGenerateMipmap)
        return;
    // Set before setupFilters(), which picks the mipmap filters by this flag.
    setFlag(MIPMAPS, true);
    const WorkBinding binding(*this);
    setupFilters();
    glGenerateMipmap(GL_TEXTURE_2D);
}

void Texture::setSmooth(bool smooth)
{
    if (smooth == isSmooth())
        return;
    setFlag(SMOOTH, smooth);
    const uint32_t name = getId();
    if (!name)
        return;
    if (hasFlag(ATLAS_CACHE)) {
        // The atlas keeps smooth and sharp textures apart: drop the old region
        // on the main thread, where the atlases live.
        const bool previous = !smooth;
        // Getting here means the value changed, so previous is its opposite: going from smooth to
        // sharp it is true, and the region held as smooth is dropped. The GL filters are left
        // alone.
        if (isMainThread())
            dropFromAtlases(name, previous);
        else
            g_renderDispatcher.addEvent([name, previous] { dropFromAtlases(name, previous); });
        return;
    }
    const WorkBinding binding(*this);
    setupFilters();
}

void Texture::setRepeat(bool repeat)
{
    if (repeat == hasFlag(REPEAT))
        return;
    setFlag(REPEAT, repeat);
    if (!getId())
        return;
    const WorkBinding binding(*this);
    setupWrap();
}

void Texture::enableAtlasCache()
{
    const bool smooth = isSmooth();
    // Order matters: on a first call this setSmooth() runs without ATLAS_CACHE and so reaches the
    // GL filters, while the last one runs with it and only restores the flag and drops the sharp
    // region. A sharp texture skips both.
    if (smooth)
        setSmooth(false); // the GL object itself samples nearest
    setFlag(ATLAS_CACHE, true);
    setSmooth(smooth);
}

void Texture::setUpsideDown()
{
    if (hasFlag(UPSIDE_DOWN))
        return;
    setFlag(UPSIDE_DOWN, true);
    // The matrix depends on size and orientation, so it is looked up again; setupSize() passes the
    // flag for later sizes.
    m_transformMatrixId = g_textureMatrices.getTextureMatrixId(m_size, true);
}

// Needs a GL name and a size already set. The source must hold width x height x 4 bytes, so 64x32
// reads 8192.
void Texture::updatePixels(const uint8_t* pixels)
{
    const WorkBinding binding(*this);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, m_size.width(), m_size.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
}

void Texture::setupWrap() const
{
    const GLint wrap = hasFlag(REPEAT) ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
}

void Texture::setupFilters() const
{
    if (!getId())
        return;
    const bool mipmaps = hasFlag(MIPMAPS);
    GLint minFilter, magFilter;
    if (isSmooth()) {
        minFilter = mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR;
        magFilter = GL_LINEAR;
    } else {
        minFilter = mipmaps ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST;
        magFilter = GL_NEAREST;
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magFilter);
}

// The region must not be null; it is handed back only while it is ready and still names this
// texture. If the region of texture 12 now serves 15, texture 12 gets null.
const AtlasRegion* Texture::readyRegion(const AtlasRegion* region) const
{
    // A removed region may already serve another texture of the same size.
    if (!region->ready.load(std::memory_order_acquire) || region->textureId.load(std::memory_order_acquire) != getId())
        return nullptr;
    return region;
}

void Texture::setAtlasRegion(int atlasKind, AtlasRegion* region)
{
    // A kind out of range is ignored. The release store lets a thread that acquires the pointer
    // see what was written to the region before.
    if (atlasKind >= 0 && atlasKind < ATLAS_KINDS)
        m_atlasRegions[size_t(atlasKind)].store(region, std::memory_order_release);
}
