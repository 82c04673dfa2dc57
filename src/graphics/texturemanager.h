#pragma once
// g_textures: the shared textures of image files, cached by resolved path,
// the animated ones ticked by poll(), live reload of changed files, and the
// forwarding to the texture-matrix registry. Any thread may ask for a
// texture; poll, live reload and terminate run on the main thread.
#include <array>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/core/readmostlymutex.h"
#include "base/stdext/geometry.h"
#include "graphics/animatedtexture.h"
#include "graphics/failedpaths.h"

class Matrix3;
class ScheduledEvent;

class TextureManager
{
public:
    // Main thread, at graphics shutdown.
    void terminate();
    // Main thread, every pass of the drawing loop; works at most every 16 ms.
    void poll();

    // Null when the file cannot be read or decoded: logged once, and not
    // tried again until the cache is cleared or the path is among the
    // oldest of too many that failed.
    TexturePtr getTexture(const std::string& fileName, bool smooth = false);
    void preload(const std::string& fileName, bool smooth = false) { getTexture(fileName, smooth); }
    // Null when the stream is no PNG this decoder accepts.
    TexturePtr loadTexture(std::istream& in);
    // Also forgets the files that failed.
    void clearCache();
    // Main thread: re-uploads cached textures whose files changed, every
    // second, and lets failed files that changed be tried again.
    void liveReload();
    // Drops cache entries and animated textures that nothing else holds and
    // that were not used for `maxIdleMs`; the periodic collection calls it.
    void sweep(int64_t maxIdleMs);

    uint16_t getTextureMatrixId(const Size& size, bool upsideDown);
    const Matrix3* getTextureMatrix(uint16_t id) const;

    std::size_t cacheSize() const;
    std::size_t animatedCount() const;
    bool isLiveReloading() const { return m_liveReloadEvent != nullptr; }

private:
    void reloadChanged();
    // A failed file that has changed since is tried again at the next call.
    void forgetChangedFailures();
    // A change of a texture's filter from several threads is serialised
    // under one of these stripes.
    std::mutex& smoothLock(const Texture* texture) const;

    std::unordered_map<std::string, TexturePtr> m_textures;
    // The paths that failed to load, with the time of the failure in seconds.
    FailedPaths m_failed;
    std::vector<AnimatedTexturePtr> m_animatedTextures;
    std::shared_ptr<ScheduledEvent> m_liveReloadEvent;
    mutable ReadMostlyMutex m_mutex;
    int64_t m_lastPoll = 0;
    mutable std::array<std::mutex, 16> m_smoothLocks;
};

extern TextureManager g_textures;
