#include "app/client.h"

#include <utility>

#include "assets/spriteappearances.h"
#include "assets/spritemanager.h"
#include "assets/thingtypemanager.h"
#include "base/core/dispatcher.h"
#include "game/game.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/framebuffer.h"
#include "graphics/shadermanager.h"
#include "graphics/shaderprogram.h"
#include "mapview/uimap.h"
#include "ui/uimanager.h"
#include "world/gameconfig.h"
#include "world/map/map.h"
#include "world/minimap/minimap.h"
#include "world/attached/paperdollmanager.h"

Client g_client;

void Client::init()
{
    registerLuaFunctions();
    g_gameConfig.loadSetup();
    // The pools were made with the default before the setup was read.
    g_drawPool.setSpriteSize(g_gameConfig.getSpriteSize());
    g_map.init();
    g_minimap.init();
    g_game.init();
    g_drawPool.setPoolFramebufferFilledCallback(
        [](DrawPoolType type, uint32_t tag) { g_game.onPoolFramebufferFilled(type, tag); });
    if (ShaderProgram::getCurrentProgramId() != 0)
        ShaderProgram::release();
    g_spriteAppearances.init();
    g_things.init();
}

void Client::terminate()
{
    dropMapWidget();
    g_drawPool.setPoolFramebufferFilledCallback(nullptr);
    g_game.terminate();
    g_map.clean();
    g_minimap.terminate();
    g_things.terminate();
    g_sprites.unload();
    g_spriteAppearances.terminate();
    g_shaders.terminate();
    g_paperdolls.clear();
    g_gameConfig.terminate();
}

namespace {
// The pools keep their last frame, and the screen shows it while nothing
// records them: without a map they get empty ones. The map pool's frame
// buffer is put where nothing shows, so its clear colour covers nothing.
void emptyMapPools()
{
    const Rect nowhere(-2, -2, 1, 1);
    g_drawPool.preDraw(DrawPoolType::MAP, nullptr, nullptr, nowhere, Rect(0, 0, 1, 1), Color::alpha);
    for (const DrawPoolType type : {DrawPoolType::CREATURE_OVERLAY, DrawPoolType::LIGHT, DrawPoolType::FOREGROUND_MAP})
        if (g_drawPool.get(type))
            g_drawPool.preDraw(type, nullptr, nullptr, Rect(), Rect(), Color::alpha);
}
} // namespace

void Client::preLoad()
{
    // The application records no game pool while offline, so only this pass
    // lets go of the last run's widget.
    if (!g_game.isOnline()) {
        dropMapWidget();
        forgetMapFrames();
        return;
    }
    const std::shared_ptr<UIMap> map = getMapWidget();
    if (!map) {
        forgetMapFrames();
        return;
    }
    if (map->isDestroyed()) {
        dropDestroyedMapWidget(map);
        forgetMapFrames();
        return;
    }
    map->updateMapViewRect();
    map->getMapView()->preLoad();
}

void Client::draw(DrawPoolType type)
{
    // Only pool 0 (the logic thread) looks the widget up; the drops are
    // atomic, so any pool may make them, and each draws with its own copy.
    // The application records the interface pool itself.
    if (!g_game.isOnline()) {
        dropMapWidget();
        return;
    }
    std::shared_ptr<UIMap> map = getMapWidget();
    if (map && map->isDestroyed())
        dropDestroyedMapWidget(std::exchange(map, nullptr));
    if (!map && type == DrawPoolType::MAP) {
        if (const UIWidgetPtr& root = g_ui.getRootWidget())
            map = std::dynamic_pointer_cast<UIMap>(root->recursiveGetChildById("gameMapPanel"));
        if (map)
            setMapWidget(map);
    }
    if (!map || type == DrawPoolType::FOREGROUND_UI)
        return;
    if (type == DrawPoolType::FOREGROUND_MAP) {
        g_mapTextDispatcher.poll();
        map->draw(DrawPoolType::CREATURE_OVERLAY);
    }
    if (type == DrawPoolType::MAP)
        m_mapFramesShown = true;
    map->draw(type);
}

void Client::forgetMapFrames()
{
    if (std::exchange(m_mapFramesShown, false) && g_drawPool.get(DrawPoolType::MAP))
        emptyMapPools();
}

bool Client::canDraw(DrawPoolType type) const
{
    const bool online = g_game.isOnline();
    switch (type) {
        case DrawPoolType::MAP:
            return online;
        case DrawPoolType::CREATURE_OVERLAY:
        case DrawPoolType::FOREGROUND_MAP:
            return online && g_drawPool.canRepaint(type);
        case DrawPoolType::LIGHT: {
            if (!online)
                return false;
            const std::shared_ptr<UIMap> map = getMapWidget();
            return map && map->isDrawingLights();
        }
        case DrawPoolType::FOREGROUND_UI:
            return g_drawPool.canRepaint(type);
        default:
            return false;
    }
}

bool Client::isLoadingAsyncTexture() { return g_game.isUsingProtobuf(); }

bool Client::mustLoadAsyncTexture() { return g_game.isUsingProtobuf(); }

void Client::onLoadingAsyncTextureChanged(bool)
{
    if (g_sprites.isLoaded())
        g_sprites.reloadFileHandles();
}

void Client::doMapScreenshot(std::string fileName)
{
    if (!getMapWidget())
        return;
    if (fileName.empty())
        fileName = "screenshot_map.png";
    DrawPool* pool = g_drawPool.get(DrawPoolType::MAP);
    // The pool's own frame buffer holds the map frame (its extra ones do not).
    const FrameBufferPtr frameBuffer = pool ? pool->getPoolFrameBuffer() : nullptr;
    if (!frameBuffer)
        return;
    const uint16_t border = 3 * g_gameConfig.getSpriteSize();
    frameBuffer->doScreenshot(std::move(fileName), border, border);
}
