// An attached effect frame by frame: its phase, loop count, offsets, move,
// the three waves, light and children, on the calling thread's draw pool.
#include <cmath>
#include <mutex>

#include "assets/thingtype.h"
#include "graphics/animatedtexture.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/lightview.h"
#include "world/attached/attachedeffect.h"
#include "world/gameconfig.h"

// A triangle wave that climbs from minimum to minimum plus maximum and back, all times scale. With
// minimum 1, maximum 10 and scale 2 the period is 40; at speed 100 after 30 ms, at is 30 and the
// result is 20 - 10 + 2 = 12.
int AttachedEffect::Wave::value(float scale) const
{
    const float top = maximum * scale;
    const int period = int(2 * top);
    // A period that truncates to nothing is no wave.
    if (period == 0)
        return int(minimum * scale);
    const int at = int(float(timer.elapsed()) / (speed / 100.0f)) % period;
    return int(top - std::abs(top - at) + minimum * scale);
}

// Called by draw() under m_drawLock, because it can restart the timer and hands out the frame
// index to be changed. A texture goes before a thing type, and an idle animator before the
// ordinary one.
int AttachedEffect::getCurrentAnimationPhase()
{
    if (m_texture) {
        if (m_texture->isAnimated())
            std::static_pointer_cast<AnimatedTexture>(m_texture)->get(m_frameIndex, m_animationTimer);
        return int(m_frameIndex);
    }
    ThingType* type = getThingType();
    if (!type)
        return 0;
    const float speed = m_speed / 100.0f;
    if (Animator* idle = type->getIdleAnimator())
        return idle->getPhaseAt(m_animationTimer, speed);
    if (type->isAnimateAlways() && type->getAnimator())
        return type->getAnimator()->getPhaseAt(m_animationTimer, speed);
    const int phases = type->getAnimationPhases();
    if (m_thingCategory == ThingCategoryEffect && phases > 0 && speed > 0) {
        // A high speed would truncate this to 0 and break the division below, so it stays at 1 ms
        // or more.
        const int ticks = std::max(1, int(g_gameConfig.getEffectTicksPerFrame() / speed));
        const int phase = int(std::min<int64_t>(phases - 1, m_animationTimer.elapsed() / ticks));
        // The restart makes the next call count from zero again, which is what wraps the
        // animation.
        if (phase == phases - 1)
            m_animationTimer.restart();
        return phase;
    }
    if (m_thingCategory == ThingCategoryCreature && phases > 0) {
        if (speed <= 0)
            return 0;
        // Taken from the global clock, not the effect's timer, so creature types with equal phases
        // and speed move in step. With 8 phases at speed 1 a step is 125 ms and a cycle 1000 ms;
        // at 2300 ms the phase is 300 / 125 = 2.
        const int step = std::max(1, int(std::lround(1000.0 / phases / speed)));
        return int(g_clock.millis() % (int64_t(phases) * step) / step);
    }
    return 0;
}

// Answers whether the effect is still to be drawn. A loop is counted when the phase changes to 0,
// so several draws within one phase count once. A count of 2 ends on the second such change, and
// that draw already shows nothing.
bool AttachedEffect::countLoop(int phase)
{
    // Once the last loop ended it stays ended: a further wrap would take the
    // count below 0, which never ends.
    if (m_loopEnded)
        return false;
    if (m_loop < 0 || phase == m_lastPhase)
        return true;
    m_lastPhase = uint8_t(phase);
    if (phase == 0 && m_loop > 0 && --m_loop == 0) {
        m_loopEnded = true;
        return false;
    }
    return true;
}

void AttachedEffect::draw(const Point& dest, bool onTop, LightView* lightView, bool drawThings)
{
    if (m_transform)
        return;
    // An effect with neither texture nor thing type skips all of this and only passes the draw on
    // to its children.
    if (m_texture || getThingType()) {
        const uint8_t d = m_direction;
        // Leaving here, or at any return below, leaves out the children as well.
        if (onTop != m_offsets[d].onTop)
            return;
        if (!m_canDrawOnUI && DrawPoolManager::getCurrentType() == DrawPoolType::FOREGROUND_UI)
            return;
        int phase;
        int64_t elapsed;
        {
            // Phase, timer and loop count change together under the lock, which is released before
            // anything is drawn. The elapsed time is read after the phase, as finding the phase
            // can restart the timer.
            std::lock_guard guard(m_drawLock.lock);
            phase = getCurrentAnimationPhase();
            elapsed = m_animationTimer.elapsed();
            if (!countLoop(phase))
                return;
        }
        ThingType* type = m_texture ? nullptr : getThingType();
        if (type && (type->isNull() || type->getAnimationPhases() == 0))
            return;
        drawSelf(dest, lightView, drawThings, phase, elapsed);
        // In the light pass drawLight() walks the children itself; going on here would visit them
        // twice.
        if (!drawThings)
            return;
    } else if (!drawThings) {
        return;
    }
    for (const auto& child : m_effects)
        child->draw(dest, onTop, lightView, true);
}

void AttachedEffect::drawSelf(const Point& dest, LightView* lightView, bool drawThings, int phase, int64_t elapsed)
{
    // The offsets and the move use the scale from before the pulse; the
    // waves after it, and whatever is drawn, read the one in force, so a
    // pulse grows an image as it grows a thing type.
    DrawPool* pool = g_drawPool.getCurrentPool();
    // Kept for the offsets and to put the pool back after a pulse.
    const float scale = pool->getScale();
    if (drawThings) {
        if (m_shader)
            pool->setShaderProgram(m_shader, true);
        if (m_opacity < 100)
            pool->setOpacity(m_opacity / 100.0f, true);
        // The wave is in hundredths: a value of 20 at scale 1 draws at 1.2.
        if (m_pulse.isActive())
            pool->setScale(scale + m_pulse.value(scale) / 100.0f);
        // Replaces the fixed opacity set above. The clamp is needed because the wave's range is
        // not bound to 0 to 100.
        if (m_fade.isActive())
            pool->setOpacity(std::clamp(m_fade.value(pool->getScale()) / 100.0f, 0.0f, 1.0f));
    }
    const auto& entry = m_offsets[m_direction];
    // Offsets are subtracted, so positive ones shift the picture left and up.
    Point point = dest - Point(int(entry.x * scale), int(entry.y * scale));
    if (!m_toPoint.isNull()) {
        // A duration of 0 puts the effect at its target at once. Otherwise a target of 64 over
        // 1000 ms gives t = 0.25 and 16 px after 250 ms, or 32 px at scale 2.
        const float t = m_duration == 0 ? 1.0f : std::min(1.0f, float(elapsed) / m_duration);
        point += Point(int(int(m_toPoint.x * t) * scale), int(int(m_toPoint.y * t) * scale));
    }
    if (m_bounce.isActive()) {
        const int b = m_bounce.value(pool->getScale());
        point -= Point(b, b);
    }
    // The light stays at dest; offsets, move and bounce shift only the picture.
    if (lightView && m_light.intensity > 0)
        lightView->addLightSource(dest, m_light);

    const uint8_t order = pool->getDrawOrder();
    if (pool->getType() == DrawPoolType::MAP)
        pool->setDrawOrder(m_drawOrder);
    if (!m_texture) {
        getThingType()->draw(point, 0, m_direction, 0, 0, phase, Color::white, drawThings, lightView);
    } else if (drawThings) {
        Size size = m_size;
        // -1 by -1 stands for the texture's own size.
        if (size.width() == -1 && size.height() == -1)
            size = m_texture->getSize();
        TexturePtr frame = m_texture;
        if (m_texture->isAnimated())
            frame = std::static_pointer_cast<AnimatedTexture>(m_texture)->getCurrentFrame();
        const float drawn = pool->getScale();
        if (frame)
            g_drawPool.addTexturedRect(Rect(point, Size(int(size.width() * drawn), int(size.height() * drawn))), frame,
                                       Rect(Point(), frame->getSize()));
    }
    // Put back before the light pass returns, since the order was changed in both passes.
    pool->setDrawOrder(order);
    if (!drawThings)
        return;
    if (m_pulse.isActive())
        pool->setScale(scale);
    if (m_fade.isActive())
        pool->setOpacity(1.0f);
}

// Passing the effect's own on-top flag makes the pass check in draw() match, so the light is added
// whichever pass the picture belongs to.
void AttachedEffect::drawLight(const Point& dest, LightView* lightView)
{
    if (!lightView)
        return;
    draw(dest, m_offsets[m_direction].onTop, lightView, false);
    for (const auto& child : m_effects)
        child->drawLight(dest, lightView);
}
