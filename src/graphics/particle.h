#pragma once
// One live particle: moves by its velocity and acceleration, follows its
// type's colour path and grows from its start to its final size over its
// duration, and draws as a filled or textured rectangle. A negative
// duration is endless: such a particle keeps its first colour and start size.
#include <cstdint>
#include <memory>

#include "base/stdext/color.h"
#include "base/stdext/geometry.h"
#include "graphics/particletype.h"

class Particle
{
public:
    // The type lends its colours, stops, texture and mode.
    Particle(ParticleTypePtr type, const Point& position, const Size& startSize, const Size& finalSize,
             const PointF& velocity, const PointF& acceleration, float duration);

    void update(float elapsedTime);
    // Into the calling thread's current draw pool.
    void render() const;

    bool hasFinished() const { return m_finished; }
    const PointF& getPosition() const { return m_position; }
    const PointF& getVelocity() const { return m_velocity; }
    void setVelocity(const PointF& velocity) { m_velocity = velocity; }
    const Color& getColor() const { return m_color; }
    const Size& getSize() const { return m_size; }
    const Rect& getRect() const { return m_rect; }
    float getElapsedTime() const { return m_elapsedTime; }
    float getDuration() const { return m_duration; }

private:
    void updateColor();
    void updateSize();
    void updatePosition(float elapsedTime);

    ParticleTypePtr m_type;
    PointF m_position;
    PointF m_velocity;
    PointF m_acceleration;
    Rect m_rect{0, 0, -1, -1};
    Color m_color = Color::white;
    Size m_size{-1, -1};
    Size m_startSize;
    Size m_finalSize;
    // Whole pixels per second of growth: fixed by the sizes and the duration.
    int m_rateWidth = 0, m_rateHeight = 0;
    float m_duration;
    float m_ignorePhysicsAfter;
    float m_elapsedTime = 0;
    // The colours and stops already passed: the path's first entry is this one.
    uint32_t m_colorIndex = 0;
    bool m_finished = false;
};

using ParticlePtr = std::shared_ptr<Particle>;
