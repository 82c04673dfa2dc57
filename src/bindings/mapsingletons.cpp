// The map singletons: g_map (tiles, things, creatures around a centre, the
// path searches, texts), g_minimap (what was seen of each floor) and
// g_satelliteMap (the index of the ready-made map pictures).
#include <cstdint>
#include <tuple>
#include <vector>

#include "bindings/bind.h"
#include "bindings/registration.h"
#include "world/things/animatedtext.h"
#include "world/creatures/creature.h"
#include "world/things/item.h"
#include "world/map/map.h"
#include "world/minimap/minimap.h"
#include "world/minimap/satellitemap.h"
#include "world/things/statictext.h"
#include "world/tiles/tile.h"

namespace bindings {

void registerMapSingletons()
{
    constexpr std::string_view T = "g_map";
    g_lua.createGlobalTable(T);
    singleton<&Map::isLookPossible, &g_map>(T, "isLookPossible");
    singleton<&Map::addThing, &g_map>(T, "addThing");
    singleton<&Map::addStaticText, &g_map>(T, "addStaticText");
    singleton<&Map::addAnimatedText, &g_map>(T, "addAnimatedText");
    singleton<&Map::getThing, &g_map>(T, "getThing");
    singleton<&Map::removeThingByPos, &g_map>(T, "removeThingByPos");
    singleton<&Map::removeThing, &g_map>(T, "removeThing");
    singleton<&Map::removeThingColor, &g_map>(T, "removeThingColor");
    singleton<&Map::colorizeThing, &g_map>(T, "colorizeThing");
    singleton<&Map::clean, &g_map>(T, "clean");
    singleton<&Map::cleanTile, &g_map>(T, "cleanTile");
    singleton<&Map::cleanTexts, &g_map>(T, "cleanTexts");
    singleton<&Map::getTile, &g_map>(T, "getTile");
    // The floor crosses as one signed byte: 255 is -1, every floor.
    tableLambda(T, "getTiles", [](int8_t floor) { return g_map.getTiles(floor); });
    singleton<&Map::setCentralPosition, &g_map>(T, "setCentralPosition");
    singleton<&Map::getCentralPosition, &g_map>(T, "getCentralPosition");
    singleton<&Map::isDescriptionReady, &g_map>(T, "isDescriptionReady");
    singleton<&Map::getCreatureById, &g_map>(T, "getCreatureById");
    singleton<&Map::removeCreatureById, &g_map>(T, "removeCreatureById");
    singleton<&Map::getSpectators, &g_map>(T, "getSpectators");
    singleton<&Map::getSpectatorsInRange, &g_map>(T, "getSpectatorsInRange");
    singleton<&Map::getSpectatorsInRangeEx, &g_map>(T, "getSpectatorsInRangeEx");
    // Two results, the directions first, so a script keeping one keeps the path.
    tableLambda(T, "findPath", [](const Position& start, const Position& goal, int maxComplexity, int flags) {
        auto [path, result] = g_map.findPath(start, goal, maxComplexity, flags);
        return std::make_tuple(std::move(path), result);
    });
    singleton<&Map::createTile, &g_map>(T, "createTile");
    singleton<&Map::setWidth, &g_map>(T, "setWidth");
    singleton<&Map::setHeight, &g_map>(T, "setHeight");
    singleton<&Map::getSize, &g_map>(T, "getSize");
    singleton<&Map::beginGhostMode, &g_map>(T, "beginGhostMode");
    singleton<&Map::endGhostMode, &g_map>(T, "endGhostMode");
    singleton<&Map::findItemsById, &g_map>(T, "findItemsById");
    singleton<&Map::setFloatingEffect, &g_map>(T, "setFloatingEffect");
    singleton<&Map::isDrawingFloatingEffects, &g_map>(T, "isDrawingFloatingEffects");
    singleton<&Map::getMinimapColor, &g_map>(T, "getMinimapColor");
    singleton<&Map::isSightClear, &g_map>(T, "isSightClear");
    singleton<&Map::findEveryPath, &g_map>(T, "findEveryPath");
    singleton<&Map::getSpectatorsByPattern, &g_map>(T, "getSpectatorsByPattern");

    constexpr std::string_view M = "g_minimap";
    g_lua.createGlobalTable(M);
    singleton<&Minimap::clean, &g_minimap>(M, "clean");
    singleton<&Minimap::loadImage, &g_minimap>(M, "loadImage");
    singleton<&Minimap::saveImage, &g_minimap>(M, "saveImage");
    singleton<&Minimap::loadQvmm, &g_minimap>(M, "loadQvmm");
    singleton<&Minimap::saveQvmm, &g_minimap>(M, "saveQvmm");

    constexpr std::string_view S = "g_satelliteMap";
    g_lua.createGlobalTable(S);
    singleton<&SatelliteMap::loadDirectory, &g_satelliteMap>(S, "loadDirectory");
    singleton<&SatelliteMap::loadFloors, &g_satelliteMap>(S, "loadFloors");
    singleton<&SatelliteMap::clear, &g_satelliteMap>(S, "clear");
    singleton<&SatelliteMap::hasChunksForFloor, &g_satelliteMap>(S, "hasChunksForFloor");
    singleton<&SatelliteMap::hasChunksForView, &g_satelliteMap>(S, "hasChunksForView");
    singleton<&SatelliteMap::hasMinimapChunksForFloor, &g_satelliteMap>(S, "hasMinimapChunksForFloor");
}

} // namespace bindings
