#pragma once
// Stand-ins for the services of subsystems that are not built yet (graphics,
// widgets, sound, network, game). Each has the interface its own subsystem
// gives, so the real one replaces it without touching the application.
#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

#include "app/drawpooltype.h"
#include "app/graphicalapplication.h"
#include "base/stdext/color.h"
#include "base/stdext/geometry.h"

struct InputEvent;

// Double-buffered pools: the logic loop records a frame, the drawing loop
// takes it. Until painters exist a frame is the background of the window.
class DrawPoolManager
{
public:
    static constexpr uint8_t BACKGROUND[3] = {0x20, 0x40, 0x60};

    void init(uint8_t spriteSize);
    void terminate();
    bool isEnabled(DrawPoolType type) const { return type == DrawPoolType::FOREGROUND; }
    // A recorded frame the drawing loop has not taken yet.
    bool hasUntakenFrame(DrawPoolType type) const { return m_pending[static_cast<uint8_t>(type)].load(std::memory_order_acquire); }
    void commit(DrawPoolType type) { m_pending[static_cast<uint8_t>(type)].store(true, std::memory_order_release); }
    // Main thread: draws the committed frames of every pool into the window.
    void draw();
    void resizePool(DrawPoolType type, const Size& size);
    uint8_t getSpriteSize() const { return m_spriteSize; }

private:
    std::array<std::atomic<bool>, static_cast<size_t>(DrawPoolType::LAST)> m_pending{};
    std::array<Size, static_cast<size_t>(DrawPoolType::LAST)> m_sizes{};
    uint8_t m_spriteSize = 32;
};

class TextureManager
{
public:
    void poll() {}
    void clearCache() {}
};

class ParticleManager
{
public:
    void poll() {}
    void terminate() {}
};

class HtmlManager
{
public:
    void terminate() {}
};

class ThingTypeManager
{
public:
    void checkTexturesToRelease() {}
};

class Mouse
{
public:
    void clearCursors() {}
};

class ProxyManager
{
public:
    void init() {}
    void terminate() {}
};

class Http
{
public:
    void init() {}
    void terminate() {}
};

class Game
{
public:
    bool isOnline() const { return false; }
};

class GameConfig
{
public:
    uint8_t getSpriteSize() const { return 32; }
};

// The game layer's draw hooks.
class Client : public ApplicationDrawEvents
{
public:
    void init() {}
    void terminate() {}
    void preLoad() override {}
    void draw(DrawPoolType) override {}
    bool canDraw(DrawPoolType type) const override { return type == DrawPoolType::FOREGROUND; }
    bool isLoadingAsyncTexture() override { return false; }
    bool mustLoadAsyncTexture() override { return false; }
    void onLoadingAsyncTextureChanged(bool) override {}
    void doMapScreenshot(std::string) override {}
};

extern DrawPoolManager g_drawPool;
extern TextureManager g_textures;
extern ParticleManager g_particles;
extern HtmlManager g_html;
extern ThingTypeManager g_things;
extern Mouse g_mouse;
extern ProxyManager g_proxy;
extern Http g_http;
extern Game g_game;
extern GameConfig g_gameConfig;
extern Client g_client;
