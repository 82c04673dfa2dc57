#include "graphics/resourcecollector.h"

#include <algorithm>

#include "base/core/clock.h"
#include "base/core/threadpool.h"
#include "base/stdext/heap.h"
#include "graphics/texturemanager.h"
#include "lua/luainterface.h"

namespace {

constexpr uint8_t CATEGORY_COUNT = 4;

struct CollectorState
{
    Stopwatch thingTimer;
    Stopwatch sweepTimer;
    Stopwatch luaTimer;
    uint8_t category = 0;
    std::size_t index = 0;
    ThingTextureSource* things = nullptr;
    // Free heap bytes after the last release, or since then at their
    // fewest: what the program reuses, not a flood's leftover.
    std::size_t heapFreeBase = SIZE_MAX;
};

CollectorState& state()
{
    static CollectorState s;
    return s;
}

} // namespace

void ResourceCollector::poll()
{
    CollectorState& s = state();
    if (s.thingTimer.elapsed() >= THING_PERIOD_MS) {
        s.thingTimer.restart();
        collectThingTextures();
        releaseFreedHeap();
    }
    if (s.sweepTimer.elapsed() >= SWEEP_PERIOD_MS) {
        s.sweepTimer.restart();
        sweepTextureCache();
    }
    if (s.luaTimer.elapsed() >= LUA_PERIOD_MS) {
        s.luaTimer.restart();
        collectLuaGarbage();
    }
}

void ResourceCollector::collectThingTextures()
{
    CollectorState& s = state();
    if (s.category >= CATEGORY_COUNT)
        s.category = 0;
    const std::size_t count = s.things ? s.things->thingCount(s.category) : 0;
    const std::size_t end = std::min(s.index + THINGS_PER_RUN, count);
    for (; s.index < end; ++s.index)
        s.things->releaseIdleTextures(s.category, s.index, THING_IDLE_MS);
    // One category a run: an empty one costs a run of its own.
    if (s.index >= count) {
        s.index = 0;
        ++s.category;
    }
}

void ResourceCollector::sweepTextureCache() { g_textures.sweep(TEXTURE_IDLE_MS); }

void ResourceCollector::collectLuaGarbage()
{
    if (g_lua.hasState())
        g_lua.collectGarbage();
}

void ResourceCollector::releaseFreedHeap()
{
    CollectorState& s = state();
    const std::size_t free = stdext::freed_heap_bytes();
    s.heapFreeBase = std::min(s.heapFreeBase, free);
    // Freed past what the heap keeps for reuse: a flood's, once it is over.
    if (free - s.heapFreeBase <= size_t(stdext::KeptFreeBytes))
        return;
    g_threadPool.releaseFreedHeap();
    // Trimmed pages stay counted as free: a fragmented heap is not trimmed again.
    s.heapFreeBase = stdext::freed_heap_bytes();
}

void ResourceCollector::setThingSource(ThingTextureSource* source) { state().things = source; }

void ResourceCollector::restart()
{
    CollectorState& s = state();
    s.thingTimer.restart();
    s.sweepTimer.restart();
    s.luaTimer.restart();
    s.category = 0;
    s.index = 0;
}

uint8_t ResourceCollector::scanCategory() { return state().category; }
std::size_t ResourceCollector::scanIndex() { return state().index; }
