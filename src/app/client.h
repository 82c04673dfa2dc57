#pragma once
// g_client: the game layer's entry. It starts and stops the game singletons,
// answers the application's draw hooks for the game pools, and holds the
// alphas effects and missiles are drawn with.
#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "app/graphicalapplication.h"

class UIMap;

class Client : public ApplicationDrawEvents
{
public:
    // Main thread, after the application's init and before its terminate.
    void init();
    void terminate();
    // The game layer's Lua API (defined by the bindings).
    static void registerLuaFunctions();

    // Logic thread, before the pools of every pass: drops a destroyed map
    // widget, or any while offline, or lets it prepare its view.
    void preLoad() override;
    // Records pool type; pool 0 looks for the map widget while there is none.
    void draw(DrawPoolType type) override;
    bool canDraw(DrawPoolType type) const override;
    // Both answer whether the game reads its sprites from the protobuf assets.
    bool isLoadingAsyncTexture() override;
    bool mustLoadAsyncTexture() override;
    // Reopens the sprite file per worker when one is open.
    void onLoadingAsyncTextureChanged(bool loadingAsync) override;
    // Saves pool 0's frame buffer without its border; nothing without a map widget.
    void doMapScreenshot(std::string fileName) override;

    std::shared_ptr<UIMap> getMapWidget() const
    {
        const std::lock_guard lock(m_mapWidgetMutex);
        return m_mapWidget;
    }

    // Slot 0 the rest, 1 own spells, 2 other players', 3 creatures', 4 boss
    // area; slots past 4 read 1.0.
    float getEffectAlpha(uint8_t slot) const
    {
        return slot < m_effectAlpha.size() ? m_effectAlpha[slot].load(std::memory_order_relaxed) : 1.0f;
    }
    float getMissileAlpha() const { return m_missileAlpha.load(std::memory_order_relaxed); }
    void setEffectAlpha(float alpha) { m_effectAlpha[0].store(alpha, std::memory_order_relaxed); }
    void setOwnSpellEffectAlpha(float alpha) { m_effectAlpha[1].store(alpha, std::memory_order_relaxed); }
    void setOtherPlayerSpellEffectAlpha(float alpha) { m_effectAlpha[2].store(alpha, std::memory_order_relaxed); }
    void setCreatureSpellEffectAlpha(float alpha) { m_effectAlpha[3].store(alpha, std::memory_order_relaxed); }
    void setBossAreaCreatureEffectAlpha(float alpha) { m_effectAlpha[4].store(alpha, std::memory_order_relaxed); }
    void setMissileAlpha(float alpha) { m_missileAlpha.store(alpha, std::memory_order_relaxed); }

private:
    void setMapWidget(std::shared_ptr<UIMap> map)
    {
        const std::lock_guard lock(m_mapWidgetMutex);
        m_mapWidget = std::move(map);
    }
    void dropMapWidget() { setMapWidget(nullptr); }
    // Logic thread, with no map to draw: the map pools' last frames go.
    void forgetMapFrames();
    // Drops the destroyed one only: pool 0 may have found its successor meanwhile.
    void dropDestroyedMapWidget(const std::shared_ptr<UIMap>& destroyed)
    {
        const std::lock_guard lock(m_mapWidgetMutex);
        if (m_mapWidget == destroyed)
            m_mapWidget.reset();
    }

    // Found on the logic thread (pool 0) while workers record pools 2 to 4:
    // every reader takes its own copy, so a drop never frees one in use. A
    // mutex, not std::atomic<std::shared_ptr>: libstdc++ 12's load unlocks
    // with a relaxed order, so a later store is not ordered after its read
    // (ThreadSanitizer reports the race).
    mutable std::mutex m_mapWidgetMutex;
    std::shared_ptr<UIMap> m_mapWidget;
    // A map frame was recorded since the pools were last emptied (logic thread).
    bool m_mapFramesShown = false;
    // Lua writes them on the logic thread while workers draw effects.
    std::array<std::atomic<float>, 5> m_effectAlpha{1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    std::atomic<float> m_missileAlpha{1.0f};
};

extern Client g_client;
