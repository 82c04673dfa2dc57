#pragma once
// The application's WorldHost: the world's questions answered by g_app, by
// g_game, and by the client as far as it is built; entries not offered yet
// answer as a game without a run does.
#include "world/worldhost.h"

class AppWorldHost : public WorldHost
{
public:
    bool mustOptimize() const override;
    bool isForcedEffectOptimization() const override;
    bool isDrawingTexts() const override;
    bool isDrawingEffectsOnTop() const override;
    float getStaticTextScale() const override;
    float getAnimatedTextScale() const override;
    float getCreatureInformationScale() const override;
    float getHUDScale() const override;
    uint16_t getTargetFps() const override;
    void setTargetFps(uint16_t fps) override;

    LocalPlayerPtr getLocalPlayer() const override;
    uint16_t getServerBeat() const override;
    SpeedCoefficients getSpeedCoefficients() const override;
    CreaturePtr getAttackingCreature() const override;
    CreaturePtr getFollowingCreature() const override;
    void attack(const CreaturePtr& creature) override;
    void follow(const CreaturePtr& creature) override;
    ContainerPtr getContainer(int id) const override;
    uint8_t getWalkMaxSteps() const override;
    int getPing() const override;
    bool takeKeyboardWalkStop() override;
    bool walk(Plx::Direction direction) override;
    void autoWalk(const std::vector<Plx::Direction>& directions, const Position& start) override;
    void stop() override;
    void sendTyping(bool typing) override;
    // Game measures no step answer time (nothing reads one): nothing to reset.
    void resetStepAnswerTime() override {}
    bool isTileThingLuaCallbackEnabled() const override;

    UIWidgetPtr getMapWidget() const override;
    MapViewBasePtr getMapView() const override;
    float getEffectAlpha(uint8_t slot) const override;
    float getMissileAlpha() const override;
    // The client's map widget as the task runs: without one, nothing.
    void addForegroundTile(const TilePtr& tile) override;
    void removeForegroundTile(const TilePtr& tile) override;
};

// The one instance main installs with setWorldHost.
AppWorldHost& appWorldHost();
