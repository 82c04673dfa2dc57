#pragma once
// Map widgets in tests: the view world with the widget's Lua class, a widget
// whose view reads the test's window, and the "onZoomChange" calls a Lua
// handler saw.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/core/dispatcher.h"
#include "lua/luainterface.h"
#include "mapview/uimap.h"
#include "mapviewkit.h"

namespace uimapkit {

class MapWidgets : public mapviewkit::ViewWorld
{
protected:
    void SetUp() override
    {
        ViewWorld::SetUp();
        g_lua.registerClass<UIMap, UIWidget>("UIMap");
    }
    void TearDown() override
    {
        window.setDisplayDensity(1.0f);
        ViewWorld::TearDown();
    }

    std::shared_ptr<UIMap> makeMap(const Rect& rect = Rect())
    {
        auto map = std::make_shared<UIMap>();
        map->getMapView()->setWindow(&window);
        if (rect.isValid())
            placeWidget(*map, rect);
        return map;
    }
    static void placeWidget(UIMap& map, const Rect& rect)
    {
        map.setRect(rect);
        g_dispatcher.poll();
    }
    // A Lua handler of "onZoomChange" that keeps "new old" per call.
    static void watchZoom(UIMap& map)
    {
        g_lua.loadFunction("function(self, zoom, old) zooms = zooms or {}; "
                           "table.insert(zooms, zoom .. ' ' .. old) end");
        map.luaSetField("onZoomChange");
    }
    // The calls seen since the last call, joined by commas.
    static std::string takeZooms()
    {
        g_lua.evaluateExpression("table.concat(zooms or {}, ',')");
        const std::string seen = g_lua.popString();
        g_lua.runBuffer("zooms = {}", "zooms");
        return seen;
    }
};

} // namespace uimapkit
