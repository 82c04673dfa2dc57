// The game layer's widgets, each on UIWidget with a create of its own, and
// the members of UISprite and UIProgressRect, whose class rows and create
// the framework's registration made. UIMapAnchorLayout comes last, with
// nothing of its own: its create is UIAnchorLayout's, found through the base.
#include <cstdint>

#include <fmt/format.h>

#include "base/log/logger.h"
#include "bindings/bind.h"
#include "bindings/registration.h"
#include "graphics/drawpooltype.h"
#include "graphics/paintershaderprogram.h"
#include "lua/luagamevalues.h"
#include "lua/luainterface.h"
#include "mapview/uicreature.h"
#include "mapview/uieffect.h"
#include "mapview/uigraph.h"
#include "mapview/uiitem.h"
#include "mapview/uimap.h"
#include "mapview/uimapanchorlayout.h"
#include "mapview/uiminimap.h"
#include "mapview/uimissile.h"
#include "ui/uiprogressrect.h"
#include "ui/uisprite.h"
#include "world/creatures/creature.h"
#include "world/things/effect.h"
#include "world/things/item.h"
#include "world/things/missile.h"
#include "world/tiles/tile.h"

namespace bindings {

namespace {

template<typename C>
void registerWidget(std::string_view name)
{
    g_lua.registerClass<C, UIWidget>(name);
    creator<C>(name);
}

void registerItemWidgets()
{
    {
        using C = UIItem;
        constexpr std::string_view T = "UIItem";
        registerWidget<C>(T);
        member<C, &C::setItemId>(T, "setItemId");
        member<C, &C::setItemCount>(T, "setItemCount");
        member<C, &C::setItemSubType>(T, "setItemSubType");
        member<C, &C::setItemVisible>(T, "setItemVisible");
        member<C, &C::setItem>(T, "setItem");
        member<C, &C::setVirtual>(T, "setVirtual");
        member<C, &C::setShowCount>(T, "setShowCount");
        member<C, &C::setShowDuration>(T, "setShowDuration");
        member<C, &C::setShowCharges>(T, "setShowCharges");
        member<C, &C::setDisplayCount>(T, "setDisplayCount");
        member<C, &C::clearItem>(T, "clearItem");
        member<C, &C::getItemId>(T, "getItemId");
        member<C, &C::getItemCount>(T, "getItemCount");
        member<C, &C::getItemSubType>(T, "getItemSubType");
        member<C, &C::getItemCountOrSubType>(T, "getItemCountOrSubType");
        member<C, &C::getItem>(T, "getItem");
        member<C, &C::isVirtual>(T, "isVirtual");
        member<C, &C::isItemVisible>(T, "isItemVisible");
        member<C, &C::setFlipDirection>(T, "setFlipDirection");
        member<C, &C::getFlipDirection>(T, "getFlipDirection");
    }
    {
        using C = UIEffect;
        constexpr std::string_view T = "UIEffect";
        registerWidget<C>(T);
        member<C, &C::setEffectId>(T, "setEffectId");
        member<C, &C::setEffectVisible>(T, "setEffectVisible");
        member<C, &C::setEffect>(T, "setEffect");
        member<C, &C::setVirtual>(T, "setVirtual");
        member<C, &C::clearEffect>(T, "clearEffect");
        member<C, &C::getEffectId>(T, "getEffectId");
        member<C, &C::getEffect>(T, "getEffect");
        member<C, &C::isVirtual>(T, "isVirtual");
        member<C, &C::isEffectVisible>(T, "isEffectVisible");
    }
    {
        using C = UIMissile;
        constexpr std::string_view T = "UIMissile";
        registerWidget<C>(T);
        member<C, &C::setMissileId>(T, "setMissileId");
        member<C, &C::setMissileVisible>(T, "setMissileVisible");
        member<C, &C::setMissile>(T, "setMissile");
        member<C, &C::setVirtual>(T, "setVirtual");
        member<C, &C::clearMissile>(T, "clearMissile");
        member<C, &C::getMissileId>(T, "getMissileId");
        member<C, &C::getMissile>(T, "getMissile");
        member<C, &C::isVirtual>(T, "isVirtual");
        member<C, &C::isMissileVisible>(T, "isMissileVisible");
        member<C, &C::setDirection>(T, "setDirection");
        member<C, &C::getDirection>(T, "getDirection");
    }
}

void registerSpriteAndCreatureWidgets()
{
    {
        using C = UISprite;
        constexpr std::string_view T = "UISprite";
        member<C, &C::setSpriteId>(T, "setSpriteId");
        member<C, &C::clearSprite>(T, "clearSprite");
        member<C, &C::getSpriteId>(T, "getSpriteId");
        member<C, &C::setSpriteColor>(T, "setSpriteColor");
        member<C, &C::hasSprite>(T, "hasSprite");
    }
    {
        using C = UICreature;
        constexpr std::string_view T = "UICreature";
        registerWidget<C>(T);
        member<C, &C::setCreature>(T, "setCreature");
        member<C, &C::setOutfit>(T, "setOutfit");
        member<C, &C::setCreatureSize>(T, "setCreatureSize");
        member<C, &C::getCreature>(T, "getCreature");
        member<C, &C::getCreatureSize>(T, "getCreatureSize");
        member<C, &C::getDirection>(T, "getDirection");
        member<C, &C::setDirection>(T, "setDirection");
        member<C, &C::setCenter>(T, "setCenter");
        member<C, &C::isCentered>(T, "isCentered");
    }
}

void registerMap()
{
    using C = UIMap;
    constexpr std::string_view T = "UIMap";
    registerWidget<C>(T);
    // The widget's virtual: a map draws its own part. Pools past the last
    // are refused here, as the pool's number comes from a script.
    memberLambda(T, "drawSelf", [](const std::shared_ptr<UIMap>& map, DrawPoolType pool) {
        if (!map)
            return skipped();
        if (static_cast<uint8_t>(pool) > static_cast<uint8_t>(DrawPoolType::FOREGROUND_UI)) {
            g_logger.warning(fmt::format("UIMap:drawSelf: no draw pool {}; nothing drawn",
                                         static_cast<unsigned>(pool)));
            return;
        }
        map->drawSelf(pool);
    });
    member<C, &C::movePixels>(T, "movePixels");
    member<C, &C::setZoom>(T, "setZoom");
    member<C, &C::zoomIn>(T, "zoomIn");
    member<C, &C::zoomOut>(T, "zoomOut");
    member<C, &C::followCreature>(T, "followCreature");
    member<C, &C::setCameraPosition>(T, "setCameraPosition");
    member<C, &C::setMaxZoomIn>(T, "setMaxZoomIn");
    member<C, &C::setMaxZoomOut>(T, "setMaxZoomOut");
    member<C, &C::lockVisibleFloor>(T, "lockVisibleFloor");
    member<C, &C::unlockVisibleFloor>(T, "unlockVisibleFloor");
    member<C, &C::setVisibleDimension>(T, "setVisibleDimension");
    member<C, &C::setFloorViewMode>(T, "setFloorViewMode");
    member<C, &C::setDrawNames>(T, "setDrawNames");
    member<C, &C::setDrawHealthBars>(T, "setDrawHealthBars");
    member<C, &C::setDrawLights>(T, "setDrawLights");
    member<C, &C::setLimitVisibleDimension>(T, "setLimitVisibleDimension");
    member<C, &C::setDrawManaBar>(T, "setDrawManaBar");
    member<C, &C::setKeepAspectRatio>(T, "setKeepAspectRatio");
    // Hides UIWidget's setShader (a name only) for map objects.
    member<C, &C::setShader>(T, "setShader");
    member<C, &C::getShader>(T, "getShader");
    member<C, &C::getNextShader>(T, "getNextShader");
    member<C, &C::isSwitchingShader>(T, "isSwitchingShader");
    member<C, &C::setMinimumAmbientLight>(T, "setMinimumAmbientLight");
    member<C, &C::setShadowFloorIntensity>(T, "setShadowFloorIntensity");
    member<C, &C::setLimitVisibleRange>(T, "setLimitVisibleRange");
    member<C, &C::setDrawViewportEdge>(T, "setDrawViewportEdge");
    member<C, &C::isDrawingNames>(T, "isDrawingNames");
    member<C, &C::isDrawingHealthBars>(T, "isDrawingHealthBars");
    member<C, &C::isDrawingLights>(T, "isDrawingLights");
    member<C, &C::isLimitedVisibleDimension>(T, "isLimitedVisibleDimension");
    member<C, &C::isDrawingManaBar>(T, "isDrawingManaBar");
    member<C, &C::isLimitVisibleRangeEnabled>(T, "isLimitVisibleRangeEnabled");
    member<C, &C::isKeepAspectRatioEnabled>(T, "isKeepAspectRatioEnabled");
    member<C, &C::isInRange>(T, "isInRange");
    member<C, &C::getVisibleDimension>(T, "getVisibleDimension");
    member<C, &C::getFloorViewMode>(T, "getFloorViewMode");
    member<C, &C::getFollowingCreature>(T, "getFollowingCreature");
    member<C, &C::getCameraPosition>(T, "getCameraPosition");
    // Hides UIWidget's getPosition: the map position under a widget point.
    member<C, &C::getPosition>(T, "getPosition");
    member<C, &C::getTile>(T, "getTile");
    member<C, &C::getMaxZoomIn>(T, "getMaxZoomIn");
    member<C, &C::getMaxZoomOut>(T, "getMaxZoomOut");
    member<C, &C::getZoom>(T, "getZoom");
    member<C, &C::getMinimumAmbientLight>(T, "getMinimumAmbientLight");
    member<C, &C::getSpectators>(T, "getSpectators");
    member<C, &C::getSightSpectators>(T, "getSightSpectators");
    member<C, &C::setCrosshairTexture>(T, "setCrosshairTexture");
    member<C, &C::setDrawHighlightTarget>(T, "setDrawHighlightTarget");
    member<C, &C::setCursorAnimations>(T, "setCursorAnimations");
    member<C, &C::setAntiAliasingMode>(T, "setAntiAliasingMode");
    member<C, &C::setFloorFading>(T, "setFloorFading");
    member<C, &C::clearTiles>(T, "clearTiles");
    member<C, &C::setDrawHarmony>(T, "setDrawHarmony");
}

void registerMinimap()
{
    using C = UIMinimap;
    constexpr std::string_view T = "UIMinimap";
    using MinimapRef = const std::shared_ptr<UIMinimap>&;
    registerWidget<C>(T);
    member<C, &C::zoomIn>(T, "zoomIn");
    member<C, &C::zoomOut>(T, "zoomOut");
    // Zoom levels are 8 bits to scripts: 200 is -56.
    memberLambda(T, "setZoom", [](MinimapRef minimap, int8_t zoom) {
        return minimap ? minimap->setZoom(zoom) : skipped<bool>();
    });
    member<C, &C::setMixZoom>(T, "setMixZoom");
    member<C, &C::setMaxZoom>(T, "setMaxZoom");
    member<C, &C::setCameraPosition>(T, "setCameraPosition");
    member<C, &C::floorUp>(T, "floorUp");
    member<C, &C::floorDown>(T, "floorDown");
    member<C, &C::getTilePoint>(T, "getTilePoint");
    member<C, &C::getTilePosition>(T, "getTilePosition");
    member<C, &C::getTileRect>(T, "getTileRect");
    member<C, &C::getCameraPosition>(T, "getCameraPosition");
    member<C, &C::getMinZoom>(T, "getMinZoom");
    member<C, &C::getMaxZoom>(T, "getMaxZoom");
    member<C, &C::getZoom>(T, "getZoom");
    member<C, &C::getScale>(T, "getScale");
    member<C, &C::anchorPosition>(T, "anchorPosition");
    member<C, &C::fillPosition>(T, "fillPosition");
    member<C, &C::centerInPosition>(T, "centerInPosition");
    member<C, &C::setSatelliteMode>(T, "setSatelliteMode");
    member<C, &C::setUseStaticMinimap>(T, "setUseStaticMinimap");
    member<C, &C::isUseStaticMinimap>(T, "isUseStaticMinimap");
    member<C, &C::isSatelliteMode>(T, "isSatelliteMode");
    member<C, &C::setFloorSeparatorOpacity>(T, "setFloorSeparatorOpacity");
    member<C, &C::getFloorSeparatorOpacity>(T, "getFloorSeparatorOpacity");
}

void registerProgressAndGraph()
{
    {
        using C = UIProgressRect;
        constexpr std::string_view T = "UIProgressRect";
        member<C, &C::setPercent>(T, "setPercent");
        member<C, &C::getPercent>(T, "getPercent");
        member<C, &C::stop>(T, "stop");
        member<C, &C::setDuration>(T, "setDuration");
        member<C, &C::start>(T, "start");
        member<C, &C::showTime>(T, "showTime");
        member<C, &C::showProgress>(T, "showProgress");
        member<C, &C::getTimeElapsed>(T, "getTimeElapsed");
        member<C, &C::getDuration>(T, "getDuration");
    }
    {
        using C = UIGraph;
        constexpr std::string_view T = "UIGraph";
        registerWidget<C>(T);
        member<C, &C::clear>(T, "clear");
        member<C, &C::createGraph>(T, "createGraph");
        member<C, &C::getGraphsCount>(T, "getGraphsCount");
        member<C, &C::addValue>(T, "addValue");
        member<C, &C::setCapacity>(T, "setCapacity");
        member<C, &C::setTitle>(T, "setTitle");
        member<C, &C::setShowLabels>(T, "setShowLabels");
        member<C, &C::setShowInfo>(T, "setShowInfo");
        member<C, &C::setLineWidth>(T, "setLineWidth");
        member<C, &C::setLineColor>(T, "setLineColor");
        member<C, &C::setInfoText>(T, "setInfoText");
        member<C, &C::setInfoLineColor>(T, "setInfoLineColor");
        member<C, &C::setTextBackground>(T, "setTextBackground");
        member<C, &C::setGraphVisible>(T, "setGraphVisible");
    }
}

} // namespace

void registerGameWidgets()
{
    registerItemWidgets();
    registerSpriteAndCreatureWidgets();
    registerMap();
    registerMinimap();
    registerProgressAndGraph();
    g_lua.registerClass<UIMapAnchorLayout, UIAnchorLayout>("UIMapAnchorLayout");
}

} // namespace bindings
