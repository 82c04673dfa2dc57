/*
 * Getters return public fields that a test can change between calls, and requests such as stop and
 * sendTyping go into counters and lists it reads afterwards. Some requests feed back into later
 * answers: attack, follow and setTargetFps store into the same fields their getters read. Settings
 * and records build up from one use to the next until reset replaces the whole object, which also
 * drops the creatures, containers and widgets it holds.
 */
#pragma once
// The host that answers while the application installs none: plain values
// that tests set, and a record of the actions the world asked for. The
// defaults are those of a fresh application and game (texts drawn, scales 1,
// server beat 50, one step ahead, no ping yet, alphas 1).
#include <array>
#include <cstdint>
#include <vector>

#include "world/worldhost.h"

class StandInWorldHost : public WorldHost
{
public:
    bool mustOptimize() const override { return optimize; }
    bool isForcedEffectOptimization() const override { return forcedEffectOptimization; }
    bool isDrawingTexts() const override { return drawTexts; }
    bool isDrawingEffectsOnTop() const override { return drawEffectsOnTop; }
    float getStaticTextScale() const override { return staticTextScale; }
    float getAnimatedTextScale() const override { return animatedTextScale; }
    float getCreatureInformationScale() const override { return creatureInformationScale; }
    float getHUDScale() const override { return hudScale; }
    uint16_t getTargetFps() const override { return targetFps; }
    // One field is both setting and record: getTargetFps answers with this value from now on.
    void setTargetFps(uint16_t fps) override { targetFps = fps; }

    LocalPlayerPtr getLocalPlayer() const override { return localPlayer; }
    uint16_t getServerBeat() const override { return serverBeat; }
    SpeedCoefficients getSpeedCoefficients() const override { return speedCoefficients; }
    CreaturePtr getAttackingCreature() const override { return attackingCreature; }
    CreaturePtr getFollowingCreature() const override { return followingCreature; }
    // A null pointer leaves no target. Attacking does not clear followingCreature, nor does follow
    // clear this field, so both can be set at once.
    void attack(const CreaturePtr& creature) override { attackingCreature = creature; }
    void follow(const CreaturePtr& creature) override { followingCreature = creature; }
    ContainerPtr getContainer(int id) const override;
    uint8_t getWalkMaxSteps() const override { return walkMaxSteps; }
    int getPing() const override { return ping; }
    // True once for each stop that tests queued.
    bool takeKeyboardWalkStop() override;
    bool walk(Plx::Direction direction) override;
    void autoWalk(const std::vector<Plx::Direction>& directions, const Position& start) override;
    // Only counted; the attack and follow targets stay as they were.
    void stop() override { ++stops; }
    void sendTyping(bool typing) override { typings.push_back(typing); }
    void resetStepAnswerTime() override { ++stepAnswerTimeResets; }
    bool isTileThingLuaCallbackEnabled() const override { return tileThingLuaCallback; }

    UIWidgetPtr getMapWidget() const override { return mapWidget; }
    MapViewBasePtr getMapView() const override { return mapView; }
    // The bound keeps a slot of 5 or more from reading past the array; such a slot counts as
    // opaque.
    float getEffectAlpha(uint8_t slot) const override { return slot < effectAlphas.size() ? effectAlphas[slot] : 1.0f; }
    float getMissileAlpha() const override { return missileAlpha; }
    void addForegroundTile(const TilePtr& tile) override;
    void removeForegroundTile(const TilePtr& tile) override;

    // Back to a fresh stand-in.
    void reset() { *this = StandInWorldHost(); }

    bool optimize = false;
    // While this is true Effect::waitFor divides by 1.5 whatever optimize says; its factor of 3
    // needs both to be false.
    bool forcedEffectOptimization = true;
    bool drawTexts = true;
    bool drawEffectsOnTop = false;
    // AnimatedText::drawText divides by animatedTextScale, so that one must not be 0.
    float staticTextScale = 1.0f, animatedTextScale = 1.0f, creatureInformationScale = 1.0f, hudScale = 1.0f;
    uint16_t targetFps = 60;

    LocalPlayerPtr localPlayer;
    uint16_t serverBeat = 50;
    SpeedCoefficients speedCoefficients;
    CreaturePtr attackingCreature, followingCreature;
    std::vector<std::pair<int, ContainerPtr>> containers;
    uint8_t walkMaxSteps = 1;
    int ping = -1;
    int keyboardWalkStops = 0;
    bool tileThingLuaCallback = false;
    bool walkAnswer = true;

    UIWidgetPtr mapWidget;
    MapViewBasePtr mapView;
    // Five entries, matching the slots 0 to 4 that Effect::draw looks up.
    std::array<float, 5> effectAlphas{1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    float missileAlpha = 1.0f;

    // What the world asked for, in order.
    std::vector<Plx::Direction> walks;
    std::vector<std::pair<std::vector<Plx::Direction>, Position>> autoWalks;
    // Equal values in a row are all kept, so the length is the number of sendTyping calls since
    // the last reset.
    std::vector<bool> typings;
    int stops = 0;
    int stepAnswerTimeResets = 0;
};

// Bind the result to a reference: a copy has fields and records of its own.
StandInWorldHost& standInWorldHost();
