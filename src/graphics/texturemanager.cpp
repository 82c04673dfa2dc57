/*
 * Turns image files and downloaded pictures into shared textures. getTexture looks in the cache,
 * then among the downloads, then reads the file, and loadTexture decodes either source into a
 * still or an animated texture; files that fail are remembered. m_mutex guards the cache, the
 * failures and the animated list: lookups share it, changes take it exclusively, and getTexture
 * reads and decodes outside it. The periodic reload decodes changed files and leaves their upload
 * to the render dispatcher, while sweep drops idle entries.
 */
#include "graphics/texturemanager.h"

#include <mutex>
#include <algorithm>
#include <sstream>

#include "base/core/clock.h"
#include "base/core/dispatcher.h"
#include "base/log/logger.h"
#include "base/resources/resourcemanager.h"
#include "base/stdext/exception.h"
#include "base/stdext/time.h"
#include "graphics/image.h"
#include "graphics/png.h"
#include "graphics/texturematrices.h"

TextureManager g_textures;

namespace {

constexpr int64_t POLL_INTERVAL_MS = 16;
constexpr int32_t LIVE_RELOAD_INTERVAL_MS = 1000;

// Owns the decoder's two blocks for the scope.
struct DecodedGuard
{
    DecodedPNG png;
    ~DecodedGuard() { png.release(); }
};

} // namespace

void TextureManager::terminate()
{
    if (m_liveReloadEvent) {
        m_liveReloadEvent->cancel();
        m_liveReloadEvent.reset();
    }
    {
        std::unique_lock lock(m_mutex);
        m_animatedTextures.clear();
        m_textures.clear();
        m_failed.clear();
    }
    m_lastPoll = 0;
    g_textureMatrices.clear();
}

void TextureManager::poll()
{
    const int64_t now = g_clock.millis();
    // The interval counts from the last pass that did work: calls at 100, 110 and 117 ms update
    // the textures at 100 and 117.
    if (now - m_lastPoll < POLL_INTERVAL_MS)
        return;
    m_lastPoll = now;
    std::shared_lock lock(m_mutex);
    for (const auto& texture : m_animatedTextures)
        texture->update();
}

TexturePtr TextureManager::getTexture(const std::string& fileName, bool smooth)
{
    static constexpr std::string_view DOWNLOADS = "/downloads/";
    const std::string path = g_resources.resolvePath(fileName);
    TexturePtr texture;
    bool failedBefore = false;
    {
        std::shared_lock lock(m_mutex);
        if (const auto it = m_textures.find(path); it != m_textures.end())
            texture = it->second;
        else
            failedBefore = m_failed.contains(path);
    }

    // Downloads live in memory and may change between calls: never cached.
    bool fromDownload = false;
    if (path.starts_with(DOWNLOADS)) {
        if (const auto data = g_resources.findDownloadedFile(std::string_view(path).substr(DOWNLOADS.size()))) {
            // Set even when decoding fails, so a broken download returns null without a search on
            // disk and without entering m_failed.
            fromDownload = true;
            std::stringstream in(*data);
            texture = loadTexture(in);
            if (!texture)
                g_logger.error("Unable to load texture '{}': {}", fileName, "not a PNG image this client can decode");
        }
    }

    // A file that failed is not read again until the cache is cleared: a
    // missing picture asked for by every new creature would log each time.
    if (!texture && !fromDownload && failedBefore)
        return nullptr;
    if (!texture && !fromDownload) {
        try {
            std::stringstream in;
            g_resources.readFileStream(g_resources.guessFilePath(path, "png"), in);
            // loadTexture takes m_mutex itself for an animated picture, so no lock may be held
            // here.
            texture = loadTexture(in);
            if (!texture)
                throw stdext::exception("not a PNG image this client can decode");
            texture->setLoadTime(stdext::time_seconds());
            texture->enableAtlasCache();
            // Taken only now, so other lookups go on while the file is read. When two threads load
            // one path, the later store stays in the cache.
            std::unique_lock lock(m_mutex);
            m_textures[path] = texture;
        } catch (const std::exception& e) {
            g_logger.error("Unable to load texture '{}': {}", fileName, e.what());
            std::unique_lock lock(m_mutex);
            m_failed.add(path, stdext::time_seconds());
            return nullptr;
        }
    }

    if (texture) {
        texture->touch();
        // Holders asking for another filter are rare: only they lock.
        if (texture->isSmooth() != smooth) {
            std::lock_guard change(smoothLock(texture.get()));
            // Asked again under the lock, as another thread may have switched the filter
            // meanwhile. The texture is shared, so the last choice holds for every holder.
            if (texture->isSmooth() != smooth)
                texture->setSmooth(smooth);
        }
    }
    return texture;
}

TexturePtr TextureManager::loadTexture(std::istream& in)
{
    DecodedGuard decoded;
    DecodedPNG& png = decoded.png;
    if (decodePNG(in, png) != 0)
        return nullptr;

    const Size size(int(png.width), int(png.height));
    const std::size_t frameBytes = std::size_t(png.width) * png.height * png.channels;
    const uint32_t first = png.firstFrameHidden;
    // Leaves out a hidden first frame: with frameCount 5, one hidden and animationFrames 6, stored
    // is 4 and 4 frames are used. The test keeps the unsigned subtraction from wrapping.
    const uint32_t stored = png.frameCount > first ? png.frameCount - first : 0;
    const uint32_t count = std::min(stored, png.animationFrames);

    if (count > 1 && png.delays) {
        std::vector<ImagePtr> frames;
        std::vector<uint16_t> delays;
        frames.reserve(count);
        delays.reserve(count);
        for (uint32_t i = 0; i < count; ++i) {
            frames.push_back(std::make_shared<Image>(size, png.channels, png.pixels + std::size_t(i + first) * frameBytes));
            delays.push_back(png.delays[i]);
        }
        auto animated = std::make_shared<AnimatedTexture>(size, frames, std::move(delays),
                                                       uint16_t(std::min<uint32_t>(png.plays, 0xFFFF)));
        std::unique_lock lock(m_mutex);
        // This entry is the second reference that sweep allows for an animated texture in the
        // cache.
        m_animatedTextures.push_back(animated);
        return animated;
    }

    // A still picture shows the first frame that is not hidden, or frame 0 when there is none.
    const std::size_t index = first < png.frameCount ? first : 0;
    const auto image = std::make_shared<Image>(size, png.channels, png.pixels + index * frameBytes);
    return std::make_shared<Texture>(image, false, false);
}

void TextureManager::clearCache()
{
    std::unique_lock lock(m_mutex);
    m_animatedTextures.clear();
    m_textures.clear();
    m_failed.clear();
}

void TextureManager::liveReload()
{
    if (m_liveReloadEvent)
        return;
    m_liveReloadEvent = g_dispatcher.cycleEvent([this] { reloadChanged(); }, LIVE_RELOAD_INTERVAL_MS);
}

void TextureManager::reloadChanged()
{
    forgetChangedFailures();
    std::shared_lock lock(m_mutex);
    for (const auto& [key, texture] : m_textures) {
        // An animated texture's id belongs to a frame; and a texture without
        // a GL name would upload into whatever is bound: it keeps its old load
        // time, so the first run after its first draw reloads it.
        if (texture->isAnimated() || texture->getId() == 0)
            continue;
        const std::string file = g_resources.guessFilePath(key, "png");
        if (texture->getLoadTime() >= g_resources.getFileTime(file))
            continue;
        // A file that cannot be loaded now leaves the old texture and load time in place, so the
        // next run tries again.
        if (const ImagePtr image = Image::load(file)) {
            // Decoded here, uploaded on the main thread, where GL runs.
            texture->setLoadTime(stdext::time_seconds());
            // The event holds its own reference, so the texture outlives a sweep or clearCache
            // that comes before the upload.
            g_renderDispatcher.addEvent([texture = texture, image] { texture->uploadImage(*image, texture->hasFlag(Texture::MIPMAPS), false); });
        }
    }
}

void TextureManager::forgetChangedFailures()
{
    std::vector<std::string> changed;
    {
        std::shared_lock lock(m_mutex);
        // A file written in the same second as the failure counts as changed: after a failure at
        // 100, a file time of 100 or later clears the entry.
        for (const auto& [key, failedAt] : m_failed.entries())
            if (g_resources.getFileTime(g_resources.guessFilePath(key, "png")) >= failedAt)
                changed.push_back(key);
    }
    if (changed.empty())
        return;
    std::unique_lock lock(m_mutex);
    for (const std::string& key : changed)
        m_failed.erase(key);
}

void TextureManager::sweep(int64_t maxIdleMs)
{
    // Exclusive, so no getTexture can copy a reference out of the map between the count and the
    // erase.
    std::unique_lock lock(m_mutex);
    // A cached animated texture is also held by the animated list.
    const auto idle = [maxIdleMs](const Texture& texture) { return texture.idleMillis() > maxIdleMs; };
    std::erase_if(m_textures, [&](auto& entry) {
        const long own = entry.second->isAnimated() ? 2 : 1;
        return entry.second.use_count() <= own && idle(*entry.second);
    });
    // Must follow the cache pass: dropping the map's reference there takes an idle animated
    // texture from 2 to 1, so it can go here in the same sweep.
    std::erase_if(m_animatedTextures, [&](auto& texture) { return texture.use_count() == 1 && idle(*texture); });
}

std::mutex& TextureManager::smoothLock(const Texture* texture) const
{
    // Textures are aligned to 64 bytes, so without the shift every address would pick stripe 0.
    // Address 0x1240 gives 73, and 73 % 16 = 9. Textures that share a stripe merely wait for each
    // other.
    return m_smoothLocks[(reinterpret_cast<std::uintptr_t>(texture) >> 6) % m_smoothLocks.size()];
}

uint16_t TextureManager::getTextureMatrixId(const Size& size, bool upsideDown)
{
    return g_textureMatrices.getTextureMatrixId(size, upsideDown);
}

const Matrix3* TextureManager::getTextureMatrix(uint16_t id) const { return g_textureMatrices.getTextureMatrix(id); }

std::size_t TextureManager::cacheSize() const
{
    std::shared_lock lock(m_mutex);
    return m_textures.size();
}

std::size_t TextureManager::animatedCount() const
{
    std::shared_lock lock(m_mutex);
    return m_animatedTextures.size();
}
