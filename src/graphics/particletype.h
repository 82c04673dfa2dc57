#pragma once
// What one particle looks like and how it is launched: a "Particle" node of a
// particle file. Immutable once loaded; its particles share it (colours,
// texture, mode) and the emitters draw their random values from its ranges.
#include <memory>
#include <string>
#include <vector>

#include "base/stdext/color.h"
#include "base/stdext/geometry.h"
#include "graphics/animatedtexture.h"
#include "graphics/compositionmode.h"
#include "markup/qvml.h"

// Bounds of a uniform draw, in either order.
struct ParticleRange
{
    float min, max;
    float pick() const;
};

class ParticleType
{
public:
    // Applies the node's keys in order, then the defaults of colours and
    // stops; throws on a bad value or on colours and stops of unequal count.
    // The texture's GL work is posted to the main thread.
    void load(const QVMLNodePtr& node);
    // The "texture" key's target: an animated texture is also kept as such.
    void setTexture(const TexturePtr& texture);

    const std::string& getName() const { return m_name; }
    const std::vector<Color>& getColors() const { return m_colors; }
    const std::vector<float>& getColorStops() const { return m_colorStops; }
    const TexturePtr& getTexture() const { return m_texture; }
    const AnimatedTexturePtr& getAnimatedTexture() const { return m_animatedTexture; }
    CompositionMode getCompositionMode() const { return m_compositionMode; }
    const Size& getStartSize() const { return m_startSize; }
    const Size& getFinalSize() const { return m_finalSize; }
    const ParticleRange& getSizeMultiplier() const { return m_sizeMultiplier; }
    const ParticleRange& getPositionRadius() const { return m_positionRadius; }
    const ParticleRange& getPositionAngle() const { return m_positionAngle; }
    const ParticleRange& getVelocity() const { return m_velocity; }
    const ParticleRange& getVelocityAngle() const { return m_velocityAngle; }
    const ParticleRange& getAcceleration() const { return m_acceleration; }
    const ParticleRange& getAccelerationAngle() const { return m_accelerationAngle; }
    const ParticleRange& getDuration() const { return m_duration; }
    float getIgnorePhysicsAfter() const { return m_ignorePhysicsAfter; }

private:
    void applyKey(const QVMLNode& key);
    void applyRangeKey(const QVMLNode& key);
    void postTextureWork() const;

    std::string m_name;
    std::vector<Color> m_colors;
    std::vector<float> m_colorStops;
    TexturePtr m_texture;
    AnimatedTexturePtr m_animatedTexture;
    CompositionMode m_compositionMode = CompositionMode::Normal;
    Size m_startSize{32, 32};
    Size m_finalSize{32, 32};
    ParticleRange m_sizeMultiplier{1, 1};
    ParticleRange m_positionRadius{0, 3};
    // The default maxima are 360 taken as radians: only file values convert.
    ParticleRange m_positionAngle{0, 360};
    ParticleRange m_velocity{32, 64};
    ParticleRange m_velocityAngle{0, 360};
    ParticleRange m_acceleration{32, 64};
    ParticleRange m_accelerationAngle{0, 360};
    ParticleRange m_duration{0, 10};
    float m_ignorePhysicsAfter = -1; // negative: never
};

using ParticleTypePtr = std::shared_ptr<ParticleType>;
