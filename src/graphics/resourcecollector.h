#pragma once
// The periodic jobs that bound what textures and scripts keep over hours:
// idle thing-type textures every 2 s (500 types of one category a run), the
// texture cache every 30 min, a full Lua collection every 15 min. Logic
// thread, at the start of every pass.
#include <cstddef>
#include <cstdint>

// The thing types, seen by category (0 item, 1 creature, 2 effect, 3 missile).
class ThingTextureSource
{
public:
    virtual ~ThingTextureSource() = default;
    virtual std::size_t thingCount(uint8_t category) = 0;
    // Empties every texture entry of the type at `index` when its first entry
    // holds a texture last asked for more than maxIdleMs ago.
    virtual void releaseIdleTextures(uint8_t category, std::size_t index, int64_t maxIdleMs) = 0;
};

class ResourceCollector
{
public:
    static constexpr int64_t THING_PERIOD_MS = 2000;
    static constexpr std::size_t THINGS_PER_RUN = 500;
    static constexpr int64_t THING_IDLE_MS = 60000;
    static constexpr int64_t SWEEP_PERIOD_MS = 1800000;
    static constexpr int64_t TEXTURE_IDLE_MS = 1500000;
    static constexpr int64_t LUA_PERIOD_MS = 900000;

    static void poll();
    static void collectThingTextures();
    static void sweepTextureCache();
    static void collectLuaGarbage();
    static void releaseFreedHeap();

    // Null until the thing types exist; they outlive their use here.
    static void setThingSource(ThingTextureSource* source);
    // Starts every job's period now, from category 0 (program start, tests).
    static void restart();
    static uint8_t scanCategory();
    static std::size_t scanIndex();
};
