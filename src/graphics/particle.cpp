/*
 * Each update first checks the lifetime, then derives colour and size from the time lived so far,
 * moves the particle and finally adds the step to that time. Colour and size depend on total
 * elapsed time, while position and velocity are integrated step by step. The resulting rectangle
 * and colour are all that render needs besides the type's texture and blending.
 */
#include "graphics/particle.h"

#include <algorithm>

#include "graphics/drawpoolmanager.h"
#include "graphics/particlevalues.h"

namespace {

// Keeps rounding or out-of-range factors from pushing a colour channel outside 0..1.
float unit(float v) { return std::clamp(v, 0.0f, 1.0f); }

Color mix(const Color& a, const Color& b, float f)
{
    const float g = 1.0f - f;
    return Color(unit(a.rF() * g + b.rF() * f), unit(a.gF() * g + b.gF() * f), unit(a.bF() * g + b.bF() * f),
                 unit(a.aF() * g + b.aF() * f));
}

} // namespace

Particle::Particle(ParticleTypePtr type, const Point& position, const Size& startSize, const Size& finalSize,
                   const PointF& velocity, const PointF& acceleration, float duration)
    : m_type(std::move(type)), m_position(float(position.x), float(position.y)), m_velocity(velocity),
      m_acceleration(acceleration), m_startSize(startSize), m_finalSize(finalSize), m_duration(duration),
      m_ignorePhysicsAfter(m_type->getIgnorePhysicsAfter())
{
    // Zero and negative durations keep a growth rate of 0, which also avoids dividing by zero.
    // Growing from 10 to 25 pixels in 4 seconds gives 3.75, kept as 3, so the size reaches at most
    // about 22.
    if (duration > 0) {
        // Truncated to whole pixels per second, so a particle may end short of its final size.
        m_rateWidth = particles::toPixels((double(finalSize.width()) - startSize.width()) / duration);
        m_rateHeight = particles::toPixels((double(finalSize.height()) - startSize.height()) / duration);
    }
}

void Particle::update(float elapsedTime)
{
    // Tested before the step is added: with a duration of 1 and steps of 0.4, the third update
    // reaches 1.2 and the fourth finishes the particle. A duration of 0 finishes on the first
    // update.
    if (m_duration >= 0 && m_elapsedTime >= m_duration) {
        m_finished = true;
        return;
    }
    if (const AnimatedTexturePtr& animated = m_type->getAnimatedTexture())
        animated->update();
    updateColor();
    // Size comes before position, because updatePosition centres the rectangle using m_size.
    updateSize();
    updatePosition(elapsedTime);
    m_elapsedTime += elapsedTime;
}

void Particle::updateColor()
{
    const std::vector<Color>& colors = m_type->getColors();
    const std::vector<float>& stops = m_type->getColorStops();
    const size_t i = m_colorIndex;
    if (colors.empty())
        return;
    if (m_duration < 0) {
        // Endless: no point of the path is "now".
        if (m_color != colors[0])
            m_color = colors[0];
        return;
    }
    const float t = m_elapsedTime / m_duration;
    // With stops 0, 0.5 and 1 and a duration of 4, one second gives t = 0.25 and f = 0.5, an even
    // mix of the first two colours. Before the first stop f is clamped to 0, which shows the first
    // colour.
    if (stops.size() - i >= 2 && stops[i + 1] > t) {
        const float span = stops[i + 1] - stops[i];
        const float f = span > 0 ? unit((t - stops[i]) / span) : 0.0f;
        m_color = mix(colors[i], colors[i + 1], f);
    } else if (colors.size() - i > 1) {
        // Moves one entry per update and leaves the colour as it is; the next update mixes from
        // the new entry. The index stops at the last colour, which then holds.
        ++m_colorIndex;
    } else if (m_color != colors[i]) {
        m_color = colors[i];
    }
}

void Particle::updateSize()
{
    // Growth slower than one pixel per second also ends here, as its rate was truncated to 0.
    if (m_duration < 0 || (m_rateWidth == 0 && m_rateHeight == 0)) {
        m_size = m_startSize; // endless, or not growing
        return;
    }
    // Computed from the total time rather than added up, so truncation does not accumulate: rate 3
    // after 2.5 seconds is 7 pixels.
    const int grownWidth = particles::toPixels(float(m_rateWidth) * m_elapsedTime);
    const int grownHeight = particles::toPixels(float(m_rateHeight) * m_elapsedTime);
    m_size = Size(particles::toPixels(double(m_startSize.width()) + grownWidth),
                  particles::toPixels(double(m_startSize.height()) + grownHeight));
}

void Particle::updatePosition(float elapsedTime)
{
    if (m_ignorePhysicsAfter < 0 || m_ignorePhysicsAfter > m_elapsedTime) {
        m_position.x += m_velocity.x * elapsedTime;
        // Velocity counts upwards as positive but screen y grows downwards, hence the minus. A
        // velocity of 100 over 0.1 seconds lowers y by 10.
        m_position.y -= m_velocity.y * elapsedTime;
        m_velocity.x += m_acceleration.x * elapsedTime;
        m_velocity.y += m_acceleration.y * elapsedTime;
    }
    // m_position is the centre. The rectangle is rebuilt even once physics is ignored, so a
    // particle at rest can still grow around its centre.
    const Point topLeft(particles::toPixels(m_position.x) - m_size.width() / 2,
                        particles::toPixels(m_position.y) - m_size.height() / 2);
    m_rect = Rect(topLeft, m_size);
}

void Particle::render() const
{
    const TexturePtr& texture = m_type->getTexture();
    if (!texture) {
        // Untextured particles are drawn without applying the type's composition mode.
        g_drawPool.addFilledRect(m_rect, m_color);
        return;
    }
    const AnimatedTexturePtr& animated = m_type->getAnimatedTexture();
    const TexturePtr drawn = animated ? animated->getCurrentFrame() : texture;
    if (!drawn)
        return; // no frame: the once-only mode must not reach the next draw
    g_drawPool.getCurrentPool()->setCompositionMode(int(m_type->getCompositionMode()), true);
    g_drawPool.addTexturedRect(m_rect, drawn, Rect(Point(0, 0), drawn->getSize()), m_color);
}
