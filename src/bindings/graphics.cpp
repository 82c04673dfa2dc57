// g_graphics (facts of the GL implementation) and g_atlas (the statistics of
// the draw pools' texture atlases, kept by the draw pool manager).
#include "bindings/bind.h"
#include "bindings/registration.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/graphics.h"

namespace bindings {

void registerGraphics()
{
    constexpr std::string_view T = "g_graphics";
    g_lua.createGlobalTable(T);
    singleton<&Graphics::getViewportSize, &g_graphics>(T, "getViewportSize");
    singleton<&Graphics::getVendor, &g_graphics>(T, "getVendor");
    singleton<&Graphics::getRenderer, &g_graphics>(T, "getRenderer");
    singleton<&Graphics::getVersion, &g_graphics>(T, "getVersion");

    g_lua.createGlobalTable("g_atlas");
    singleton<&DrawPoolManager::getStats, &g_drawPool>("g_atlas", "getStats");
}

} // namespace bindings
