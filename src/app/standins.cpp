#include "app/standins.h"

#include <GL/gl.h>

#include "base/log/logger.h"

DrawPoolManager g_drawPool;
TextureManager g_textures;
ParticleManager g_particles;
HtmlManager g_html;
ThingTypeManager g_things;
Mouse g_mouse;
ProxyManager g_proxy;
Http g_http;
Game g_game;
GameConfig g_gameConfig;
Client g_client;

void DrawPoolManager::init(uint8_t spriteSize)
{
    if (spriteSize != 0)
        m_spriteSize = spriteSize;
}

void DrawPoolManager::terminate()
{
    for (auto& pending : m_pending)
        pending.store(false, std::memory_order_relaxed);
}

void DrawPoolManager::resizePool(DrawPoolType type, const Size& size)
{
    m_sizes[static_cast<uint8_t>(type)] = size;
}

void DrawPoolManager::draw()
{
    // Every pool's frame is taken; the background is what they draw today.
    for (auto& pending : m_pending)
        pending.store(false, std::memory_order_release);
    glClearColor(BACKGROUND[0] / 255.0f, BACKGROUND[1] / 255.0f, BACKGROUND[2] / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}
