#pragma once
// The thing of the missile category: a projectile flying from one square to
// another over a time that grows with the distance, then removed from the map.
#include <cstddef>
#include <cstdint>

#include "world/things/thing.h"

class MissileList;

class Missile : public Thing
{
public:
    void draw(const Point& dest, bool drawThings = true, LightView* lightView = nullptr) override;
    // 1 to below the missile count; anything else stores 0.
    void setId(uint32_t id) override;
    bool isMissile() const override { return true; }
    ThingType* getThingType() const override;

    // Position, direction, duration and delta in pixels; schedules the removal
    // (at the next poll when from and to are the same square).
    void setPath(const Position& from, const Position& to);
    // Stores the direction and picks the pattern of the 3 x 3 grid.
    void setDirection(Plx::Direction direction);
    Plx::Direction getDirection() const { return Plx::Direction(m_direction); }
    // 0: the client's missile alpha; 1 to 4: that effect alpha; 5 and above opaque.
    void setAlphaSlot(uint8_t slot) { m_alphaSlot = slot; }
    uint8_t getAlphaSlot() const { return m_alphaSlot; }
    float getDuration() const { return m_duration; }
    Point getDelta() const { return Point(m_deltaX, m_deltaY); }

private:
    friend class MissileList;
    // Where the floor's list holds this missile; none while not listed.
    const MissileList* m_list = nullptr;
    size_t m_slot = 0;
    Stopwatch m_flightTimer;
    int32_t m_deltaX = 0, m_deltaY = 0;
    float m_duration = 0;
    uint8_t m_direction = Plx::InvalidDirection;
    uint8_t m_alphaSlot = 0;
};
