#pragma once
// Stand-ins for the services of the game layer, which is not built yet. Each
// has the interface the game layer gives, so the real one replaces it without
// touching the application.
#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

#include "app/graphicalapplication.h"
#include "graphics/drawpoolmanager.h"
#include "base/stdext/color.h"
#include "base/stdext/geometry.h"
#include "game/game.h"
#include "world/gameconfig.h"

struct InputEvent;

// The game layer's draw hooks.
class Client : public ApplicationDrawEvents
{
public:
    void init() {}
    void terminate() {}
    void preLoad() override {}
    void draw(DrawPoolType) override {}
    // Offline there is no map or light to draw; the other pools answer themselves.
    bool canDraw(DrawPoolType type) const override
    {
        return (type == DrawPoolType::CREATURE_OVERLAY || type == DrawPoolType::FOREGROUND_MAP ||
                type == DrawPoolType::FOREGROUND_UI) &&
               g_drawPool.canRepaint(type);
    }
    bool isLoadingAsyncTexture() override { return false; }
    bool mustLoadAsyncTexture() override { return false; }
    void onLoadingAsyncTextureChanged(bool) override {}
    void doMapScreenshot(std::string) override {}
};

extern Client g_client;
