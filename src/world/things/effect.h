#pragma once
// The thing of the effect category: a magic effect shown on a tile for its
// animation's length, then removed from the map unless permanent.
#include <cstdint>
#include <utility>

#include "world/things/thing.h"

class Effect : public Thing
{
public:
    void draw(const Point& dest, bool drawThings = true, LightView* lightView = nullptr) override;
    // 1 to below the effect count; anything else keeps the id.
    void setId(uint32_t id) override;
    // Nothing while the id is 0; the pattern follows the position.
    void setPosition(const Position& pos, uint8_t stackPos = 0) override;
    bool isEffect() const override { return true; }
    // Sets the duration, restarts the timer and schedules the removal.
    void onAppear() override;
    ThingType* getThingType() const override;

    void setPermanent(bool permanent) { m_permanent = permanent; }
    bool isPermanent() const { return m_permanent; }
    // 0 to 4: which of the client's effect alphas applies.
    void setAlphaSlot(uint8_t slot) { m_alphaSlot = slot; }
    uint8_t getAlphaSlot() const { return m_alphaSlot; }
    uint16_t getDuration() const { return m_duration; }
    uint16_t getStartDelay() const { return m_startDelay; }
    // Asked for a new effect where `older` already runs: false drops the new
    // one; true delays it by part of the older one's duration.
    bool waitFor(const EffectPtr& older);

    // The (x, y) pattern drawn now, from the square's offset to the map's centre.
    std::pair<int, int> getDrawPattern() const;

private:
    // -1: nothing to draw (no animator where the type should have one).
    int phase();
    int ticksPerFrame() const;

    Stopwatch m_animationTimer;
    uint16_t m_duration = 0;
    uint16_t m_startDelay = 0;
    uint8_t m_alphaSlot = 0;
    bool m_permanent = false;
};
