/*
 * Each call is passed on to one of three globals: g_app for drawing settings, g_game for the
 * session, g_client for the map widget and the alpha values. AppWorldHost adds no fields of its
 * own, so an answer is whatever the global gives at the moment of the call. The foreground tile
 * calls and getMapView go one step further, through the map widget, and are prepared for the
 * client having none.
 */
#include "app/worldhostforwarding.h"

#include "app/client.h"
#include "app/graphicalapplication.h"
#include "game/game.h"
#include "mapview/uimap.h"

bool AppWorldHost::mustOptimize() const { return g_app.mustOptimize(); }
bool AppWorldHost::isForcedEffectOptimization() const { return g_app.isForcedEffectOptimization(); }
bool AppWorldHost::isDrawingTexts() const { return g_app.isDrawingTexts(); }
bool AppWorldHost::isDrawingEffectsOnTop() const { return g_app.isDrawingEffectsOnTop(); }
float AppWorldHost::getStaticTextScale() const { return g_app.getStaticTextScale(); }
float AppWorldHost::getAnimatedTextScale() const { return g_app.getAnimatedTextScale(); }
float AppWorldHost::getCreatureInformationScale() const { return g_app.getCreatureInformationScale(); }
float AppWorldHost::getHUDScale() const { return g_app.getHUDScale(); }
uint16_t AppWorldHost::getTargetFps() const { return g_app.getTargetFps(); }
void AppWorldHost::setTargetFps(uint16_t fps) { g_app.setTargetFps(fps); }

LocalPlayerPtr AppWorldHost::getLocalPlayer() const { return g_game.getLocalPlayer(); }
uint16_t AppWorldHost::getServerBeat() const { return g_game.getServerBeat(); }
uint8_t AppWorldHost::getWalkMaxSteps() const { return g_game.getWalkMaxSteps(); }
int AppWorldHost::getPing() const { return g_game.getPing(); }
CreaturePtr AppWorldHost::getAttackingCreature() const { return g_game.getAttackingCreature(); }
CreaturePtr AppWorldHost::getFollowingCreature() const { return g_game.getFollowingCreature(); }
ContainerPtr AppWorldHost::getContainer(int id) const { return g_game.getContainer(id); }
bool AppWorldHost::isTileThingLuaCallbackEnabled() const { return g_game.isTileThingLuaCallbackEnabled(); }
void AppWorldHost::attack(const CreaturePtr& creature) { g_game.attack(creature); }
void AppWorldHost::follow(const CreaturePtr& creature) { g_game.follow(creature); }
bool AppWorldHost::takeKeyboardWalkStop() { return g_game.takeKeyboardWalkStop(); }
bool AppWorldHost::walk(Plx::Direction direction) { return g_game.walk(direction); }
void AppWorldHost::autoWalk(const std::vector<Plx::Direction>& directions, const Position& start)
{
    g_game.autoWalk(directions, start);
}
void AppWorldHost::stop() { g_game.stop(); }
void AppWorldHost::sendTyping(bool typing) { g_game.sendTyping(typing); }

WorldHost::SpeedCoefficients AppWorldHost::getSpeedCoefficients() const
{
    const Game::SpeedCoefficients& c = g_game.getSpeedCoefficients();
    // The values are handed over by position, so a, b, c must stay in the order in which
    // WorldHost::SpeedCoefficients takes them; a swapped pair would still compile.
    return {c.a, c.b, c.c};
}

UIWidgetPtr AppWorldHost::getMapWidget() const { return g_client.getMapWidget(); }

MapViewBasePtr AppWorldHost::getMapView() const
{
    // The local shared pointer keeps the widget alive until its view has been fetched. Without a
    // widget the caller gets null and has to check for it.
    const std::shared_ptr<UIMap> map = g_client.getMapWidget();
    return map ? map->getMapView() : nullptr;
}

void AppWorldHost::addForegroundTile(const TilePtr& tile)
{
    // Without a widget the tile is dropped, not kept for a later one.
    if (const std::shared_ptr<UIMap> map = g_client.getMapWidget())
        map->getMapView()->addForegroundTile(tile);
}

void AppWorldHost::removeForegroundTile(const TilePtr& tile)
{
    // The widget is looked up again, not remembered from the add, so a removal goes to the view of
    // whichever widget exists now.
    if (const std::shared_ptr<UIMap> map = g_client.getMapWidget())
        map->getMapView()->removeForegroundTile(tile);
}

float AppWorldHost::getEffectAlpha(uint8_t slot) const { return g_client.getEffectAlpha(slot); }
float AppWorldHost::getMissileAlpha() const { return g_client.getMissileAlpha(); }

AppWorldHost& appWorldHost()
{
    // Built on the first call, with concurrent first callers waiting for it, so code that runs
    // during static initialization can't meet it unbuilt.
    static AppWorldHost host;
    return host;
}
