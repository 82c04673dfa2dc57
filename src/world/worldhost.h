#pragma once
// What the world reads of the application, the game and the client, and the
// few game actions it starts. The application installs a forwarding to its
// own objects; until then (and in tests) a settable stand-in answers, so the
// world never includes the layers above it.
#include <cstdint>
#include <vector>

#include "base/core/position.h"
#include "ui/declarations.h"
#include "world/declarations.h"

class WorldHost
{
public:
    struct SpeedCoefficients
    {
        double a = 0, b = 0, c = 0;
    };

    virtual ~WorldHost() = default;

    // The application.
    // Short of frame rate: the one switch behind the frame-rate economies.
    virtual bool mustOptimize() const = 0;
    virtual bool isForcedEffectOptimization() const = 0;
    virtual bool isDrawingTexts() const = 0;
    virtual bool isDrawingEffectsOnTop() const = 0;
    virtual float getStaticTextScale() const = 0;
    virtual float getAnimatedTextScale() const = 0;
    virtual float getCreatureInformationScale() const = 0;
    virtual float getHUDScale() const = 0;
    // The drawing loop's target frame rate, 0 for none: a game runs without one.
    virtual uint16_t getTargetFps() const = 0;
    virtual void setTargetFps(uint16_t fps) = 0;

    // The game.
    virtual LocalPlayerPtr getLocalPlayer() const = 0;
    virtual uint16_t getServerBeat() const = 0;
    // The speed formula's coefficients from the login answer; 0 before it.
    virtual SpeedCoefficients getSpeedCoefficients() const = 0;
    virtual CreaturePtr getAttackingCreature() const = 0;
    virtual CreaturePtr getFollowingCreature() const = 0;
    virtual void attack(const CreaturePtr& creature) = 0;
    virtual void follow(const CreaturePtr& creature) = 0;
    virtual ContainerPtr getContainer(int id) const = 0;
    virtual uint8_t getWalkMaxSteps() const = 0;
    // The last measured ping in ms, -1 before one.
    virtual int getPing() const = 0;
    // A pending keyboard-walk stop whose deadline has not passed; clears it.
    virtual bool takeKeyboardWalkStop() = 0;
    virtual bool walk(Plx::Direction direction) = 0;
    virtual void autoWalk(const std::vector<Plx::Direction>& directions, const Position& start) = 0;
    virtual void stop() = 0;
    virtual void sendTyping(bool typing) = 0;
    virtual void resetStepAnswerTime() = 0;
    virtual bool isTileThingLuaCallbackEnabled() const = 0;

    // The client.
    virtual UIWidgetPtr getMapWidget() const = 0;
    // The map widget's view, none without a widget.
    virtual MapViewBasePtr getMapView() const = 0;
    // Slot 0 to 4; 5 and above are opaque.
    virtual float getEffectAlpha(uint8_t slot) const = 0;
    virtual float getMissileAlpha() const = 0;
    // On the current map widget's view, when there is one.
    virtual void addForegroundTile(const TilePtr& tile) = 0;
    virtual void removeForegroundTile(const TilePtr& tile) = 0;
};

// The installed host; the stand-in while none is (nullptr restores it).
WorldHost& worldHost();
void setWorldHost(WorldHost* host);
