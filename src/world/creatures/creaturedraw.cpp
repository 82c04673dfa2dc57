// Drawing a creature's figure: its squares, scale, jump and bounce, the
// paperdolls and mount around the outfit, the outfit's addons and colour
// layers, a look that is not an outfit, the mark and highlight passes, its
// light and its picture inside a widget.
#include <algorithm>
#include <cmath>

#include "assets/animator.h"
#include "assets/thingtypemanager.h"
#include "base/core/gameinfo.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/lightview.h"
#include "graphics/painter.h"
#include "graphics/paintershaderprogram.h"
#include "graphics/shadermanager.h"
#include "world/creatures/creature.h"
#include "world/gameconfig.h"
#include "world/map/map.h"
#include "world/attached/paperdoll.h"
#include "world/worldhost.h"

namespace {
// The look's categories that draw as an outfit or as an effect.
constexpr uint8_t CreatureLook = ThingCategoryCreature;
constexpr uint8_t EffectLook = ThingCategoryEffect;

// Truncates towards zero on each axis: at scale 0.5, 5 becomes 2 and -5 becomes -2.
Point scaled(const Point& p, float scale) { return {int(float(p.x) * scale), int(float(p.y) * scale)}; }

DrawPool* currentPool() { return DrawPoolManager::isValid() ? g_drawPool.getCurrentPool() : nullptr; }
} // namespace

// Figure and light are separate passes: with drawThings the light view is not touched, without it
// nothing but light is recorded. Squares go first, under the figure, and a mark or highlight
// repeats the figure as a silhouette on top.
void Creature::draw(const Point& dest, bool drawThings, LightView* lightView)
{
    // A pass without things records no figure; the tiles still pass their
    // light view through it.
    if (!drawThings) {
        drawLight(dest, lightView);
        return;
    }
    if (!canBeSeen() || !canDraw())
        return;
    // The dead stay on the map until the version that removes their figure.
    if (isDead() && m_type != TypeHidden && gameInfo().getClientVersion() >= 1273)
        return;
    DrawPool* pool = currentPool();
    if (!pool)
        return;
    // Kept to size the squares and to restore the pool at the end, because the figure may be drawn
    // at another scale.
    const float scale = pool->getScale();
    const int size = g_gameConfig.getSpriteSize();
    const Point displacement = getDisplacement();
    // At scale 0.4 the width would truncate to 0, so one pixel is the minimum.
    const uint16_t lineWidth = uint16_t(std::max(1, int(2 * scale)));
    if (m_showTimedSquare) {
        // The 2 pixel inset and the side of 28 leave an even border of 2 inside a 32 pixel sprite.
        // The walk offset makes the square glide with the step.
        const Point at = dest + scaled(m_walkOffset - displacement + Point(2, 2), scale);
        const int side = int(28 * scale);
        g_drawPool.addBoundingRect(Rect(at, Size(side, side)), m_timedSquareColor, lineWidth);
    }
    if (m_showStaticSquare) {
        const Point at = dest + scaled(m_walkOffset - displacement, scale);
        const int side = int(float(size) * scale);
        g_drawPool.addBoundingRect(Rect(at, Size(side, side)), m_staticSquareColor, lineWidth);
    }

    Point p = dest + scaled(m_walkOffset, scale);
    // The creature's own factor is added to the pool's scale, not multiplied: factor 1.5 at scale
    // 2 gives 2.5, and factor 1 leaves the scale as it is.
    const float figureScale = getScaleFactor() + (scale - 1.0f);
    if (figureScale != scale) {
        // The scaled figure keeps its centre.
        const float grow = figureScale - scale;
        // With displacement 8, sprite size 32 and grow 0.5, half of 40 is 20, so the figure moves
        // 10 pixels left and up.
        p.x -= int(float(int(float(displacement.x + size) * 0.5f)) * grow);
        p.y -= int(float(int(float(displacement.y + size) * 0.5f)) * grow);
    }
    // The scale travels through the pool: internalDraw and its helpers read it from there instead
    // of taking a parameter.
    pool->setScale(figureScale);
    internalDraw(p, Color::white);
    // A marked creature shows only its mark, even when it is highlighted too.
    if (isMarked())
        internalDraw(p, getMarkedColor());
    else if (isHighlighted())
        internalDraw(p, getHighlightColor());
    // Without this, whatever is drawn into the pool next would inherit the creature's scale.
    pool->setScale(scale);
}

// A running jump takes precedence over the bounce; the two lifts are never summed. Both move the
// figure left as well as up.
Point Creature::liftedByJumpOrBounce(const Point& dest, float scale) const
{
    if (m_jumpOffset.x != 0 || m_jumpOffset.y != 0)
        return dest - Point(int(std::lround(m_jumpOffset.x * scale)), int(std::lround(m_jumpOffset.y * scale)));
    if (m_bounce.height == 0 || m_bounce.speed == 0)
        return dest;
    // A triangle wave between m and m + h, one step each speed / 100 ms.
    const float m = float(m_bounce.minHeight) * scale;
    const float h = float(m_bounce.height) * scale;
    // Example at scale 1 with minHeight 2, height 4 and speed 200: a step takes 2 ms, so 10 ms
    // give n = 5. The period is 8, r is 5, and the lift is 4 - |4 - 5| + 2 = 5, on the way down
    // from the peak of 6 at n = 4.
    const int n = int(float(m_bounce.timer.elapsed()) / (float(m_bounce.speed) / 100.0f));
    // A height that scales below half a pixel has no wave: the figure sits at m.
    const int period = int(2 * h);
    const int r = period > 0 ? n % period : 0;
    const int lift = int(h - std::abs(h - float(r)) + m);
    return dest - Point(lift, lift);
}

// Needs a current pool, which draw and drawInWidget check before calling. Attached effects are
// drawn in the white pass only, some before the figure and some after it, so a silhouette pass
// covers just the figure.
void Creature::internalDraw(Point dest, const Color& color)
{
    DrawPool* pool = g_drawPool.getCurrentPool();
    const float scale = pool->getScale();
    dest = liftedByJumpOrBounce(dest, scale);

    const bool customColor = color != Color::white;
    if (customColor) {
        // The mask program stays set for the whole silhouette pass, which is why the helpers skip
        // their own shaders when customColor is true.
        if (g_painter)
            pool->setShaderProgram(g_painter->getAlphaMaskProgram());
    } else {
        drawAttachedEffect(dest, dest, nullptr, false);
    }

    // Hides the figure alone; attached effects and particles are still drawn.
    if (!isOwnerHidden()) {
        if (m_outfit.getCategory() == CreatureLook)
            drawCreatureLook(dest, color, customColor);
        else
            drawOtherLook(dest, color, customColor);
    }

    if (customColor) {
        pool->resetShaderProgram();
    } else {
        drawAttachedEffect(dest, dest, nullptr, true);
        drawAttachedParticlesEffect(dest);
    }
}

// Draws back to front: the first paperdoll pass, the mount, the outfit, the second paperdoll pass.
// dest is a copy that the mount shifts, so the outfit and the later paperdolls follow the saddle
// while the first pass does not.
void Creature::drawCreatureLook(Point dest, const Color& color, bool customColor)
{
    DrawPool* pool = g_drawPool.getCurrentPool();
    const float scale = pool->getScale();
    // Paperdolls share the outfit's phase to stay in step with it; the mount asks for its own, as
    // its type may have other frames.
    const uint16_t phase = getCurrentAnimationPhase(false);
    const bool mounted = m_outfit.hasMount();
    for (const auto& paperdoll : m_paperdolls)
        paperdoll->draw(dest, phase, mounted, false, true, color);

    if (mounted)
        if (ThingType* mount = g_things.getRawThingType(m_outfit.getMount(), ThingCategoryCreature)) {
            // With 16 for the mount and 8 from getDisplacement at scale 1, the mount is drawn at
            // dest - 16 and the rider at dest - 8. A mount of unknown type shifts nothing.
            dest -= scaled(mount->getDisplacement(), scale);
            if (!customColor && m_mountShaderId > 0)
                pool->setShaderProgram(g_shaders.getShaderById(m_mountShaderId), true);
            mount->draw(dest, 0, m_numPatternX, 0, 0, getCurrentAnimationPhase(true), color);
            dest += scaled(getDisplacement(), scale);
        }

    ThingType* type = getThingType();
    const auto shader = !customColor && m_shaderId > 0 ? getShader() : nullptr;
    // The size is at least two sprites: a 1 x 1 type with 32 pixel sprites gets 64 x 64 at scale
    // 1, a 2 x 2 type 128 x 128.
    if (type && shader && shader->isUseFramebuffer()) {
        // The shader sees the whole outfit at once, drawn apart.
        const int size = int(float(std::max(2, type->getWidth() * type->getHeight()) *
                                   g_gameConfig.getSpriteSize()) * scale);
        // An exact height of 40 in a buffer of 64 gives a margin of 12. The outfit is drawn at the
        // margin and the buffer released at dest minus the margin, so it lands where a direct draw
        // would put it.
        const int margin = int(float(size - type->getExactHeight()) * 0.5f);
        pool->setShaderProgram(shader, true);
        pool->bindFrameBuffer(Size(size, size));
        drawOutfitLayers(Point(margin, margin), phase, color, true);
        pool->releaseFrameBuffer(Rect(dest - Point(margin, margin), Size(size, size)));
        pool->resetShaderProgram();
    } else {
        drawOutfitLayers(dest, phase, color, false);
    }

    for (const auto& paperdoll : m_paperdolls)
        paperdoll->draw(dest, phase, mounted, true, true, color);
}

// Shows an item, effect or missile look as a single sprite with no direction, addons, mount or
// paperdolls.
void Creature::drawOtherLook(const Point& dest, const Color& color, bool customColor)
{
    ThingType* type = getThingType();
    if (!type)
        return;
    DrawPool* pool = g_drawPool.getCurrentPool();
    int phases = type->getAnimationPhases();
    int ticks = g_gameConfig.getItemTicksPerFrame();
    const bool effect = m_outfit.getCategory() == EffectLook;
    if (effect) {
        // An effect's first and last frames are its appearing and vanishing.
        ticks = g_gameConfig.getInvisibleTicksPerFrame();
        // An effect of 8 phases cycles through 6, and the step of one further down turns 0 to 5
        // into frames 1 to 6.
        phases = std::max(phases - 2, 1);
    }
    // Phases come from the shared clock, so equal looks animate in step. With 3 phases of 100 ms,
    // 1150 ms leaves 250 and shows phase 2. Items with an idle animator follow that instead.
    int phase = 0;
    if (Animator* idle = type->getIdleAnimator(); idle && m_outfit.getCategory() == ThingCategoryItem)
        phase = idle->getPhase();
    else if (phases > 1)
        phase = int(g_clock.millis() % (int64_t(phases) * std::max(1, ticks))) / std::max(1, ticks);
    if (effect)
        phase = std::min(phase + 1, phases);
    if (!customColor && m_shaderId > 0)
        pool->setShaderProgram(getShader(), true);
    type->draw(dest - scaled(getDisplacement(), pool->getScale()), 0, 0, 0, 0, phase, color);
}

void Creature::drawOutfitLayers(const Point& dest, uint16_t phase, const Color& color, bool throughFrameBuffer)
{
    ThingType* type = getThingType();
    if (!type)
        return;
    DrawPool* pool = g_drawPool.getCurrentPool();
    const bool customColor = color != Color::white;
    // A silhouette needs only the base layer's shape, and a type with one layer has no masks.
    const bool colourLayers = m_drawOutfitColor && !customColor && type->getLayers() > 1;
    // Pattern 0, the bare outfit, is always drawn. For addons = 2, y = 1 tests bit 1 and is
    // skipped, y = 2 tests bit 2 and is drawn.
    for (int y = 0; y < type->getNumPatternY(); ++y) {
        // Pattern 1 is the first addon, pattern 2 the second.
        if (y > 0 && (m_outfit.getAddons() & (1 << (y - 1))) == 0)
            continue;
        if (!customColor && !throughFrameBuffer && m_shaderId > 0)
            pool->setShaderProgram(getShader(), true);
        type->draw(dest, 0, m_numPatternX, y, m_numPatternZ, phase, color);
        if (!colourLayers)
            continue;
        // The masks multiply their colours over the base layer.
        pool->setCompositionMode(1);
        // The masks use the same patterns and phase as the base layer just drawn, so that they
        // cover it exactly.
        type->draw(dest, 4, m_numPatternX, y, m_numPatternZ, phase, m_outfit.getHeadColor());
        type->draw(dest, 1, m_numPatternX, y, m_numPatternZ, phase, m_outfit.getBodyColor());
        type->draw(dest, 2, m_numPatternX, y, m_numPatternZ, phase, m_outfit.getLegsColor());
        type->draw(dest, 3, m_numPatternX, y, m_numPatternZ, phase, m_outfit.getFeetColor());
        // Back to normal before the next addon, whose base layer would otherwise be multiplied
        // too.
        pool->setCompositionMode(0);
    }
}

void Creature::drawLight(const Point& dest, LightView* lightView)
{
    if (!lightView)
        return;
    // A copy: the adjustments for the local player must not reach the creature's stored light.
    Light light = getLight();
    if (isLocalPlayer()) {
        // The own character always shows a little light where the world is
        // dark: a dim ambient light, or below the sea floor.
        if (g_map.getLight().intensity < 64 || m_position.z > g_gameConfig.getMapSeaFloor()) {
            // Only a missing light is raised; a stronger one from the server keeps its intensity
            // and colour.
            if (light.intensity == 0)
                light.intensity = 2;
        } else if (light.color == 0 || light.color > 215) {
            // In a bright world only the colour is adjusted: 0 and values above 215 become 215,
            // while the intensity stays, even at 0.
            light.color = 215;
        }
    }
    const float scale = DrawPoolManager::isValid() ? g_drawPool.getCurrentPool()->getScale() : 1.0f;
    const int half = g_gameConfig.getSpriteSize() / 2;
    // The source sits at the middle of the sprite, 16 pixels in for a size of 32, and glides with
    // the walk offset.
    if (light.intensity > 0)
        lightView->addLightSource(dest + scaled(m_walkOffset + Point(half, half), scale), light);
    // Effects can shine even if the creature itself gives no light, so this is outside the
    // intensity test.
    drawAttachedLightEffect(dest + scaled(m_walkOffset, scale), lightView);
    for (const auto& paperdoll : m_paperdolls)
        paperdoll->drawLight(dest, m_outfit.hasMount(), lightView);
}

// Unlike draw, this does not ask whether the creature can be seen or is dead, so a widget can
// still show it. Jump and bounce apply here as well, through internalDraw.
void Creature::drawInWidget(const Rect& rect, uint8_t size, bool center)
{
    if (!canDraw() || !DrawPoolManager::isValid())
        return;
    DrawPool* pool = g_drawPool.getCurrentPool();
    const int s = g_gameConfig.getSpriteSize();
    int exact = getExactSize();
    if (!g_gameConfig.isUseCropSizeForUIDraw())
        exact = std::max(exact, getRealSize());
    // Places the sprite square in the buffer. Uncentred it starts at s and ends at the far edge.
    // Centred, with s = 32 and exact = 40, k is 12 - 32 + 40 = 20: the square ends at 52, leaving
    // half of the 24 spare pixels after it.
    const int k = center ? (2 * s - exact) / 2 - s + exact : s;
    // The displacement is added in advance because drawing the look takes it off again.
    const Point at = getDisplacement() + Point(k, k);
    pool->bindFrameBuffer(Size(2 * s, 2 * s));
    internalDraw(at, Color::white);
    // Drawn inside the same buffer, so the silhouette is resized together with the figure.
    if (isMarked())
        internalDraw(at, getMarkedColor());
    else if (isHighlighted())
        internalDraw(at, getHighlightColor());
    pool->releaseFrameBuffer(size != 0 ? Rect(rect.topLeft(), Size(size, size)) : rect);
}

// Measures once and then answers from m_exactSize, whatever yPattern is passed. A change of look
// therefore has to set the cache back to 0. Relaxed order is enough, since no other data is
// published through this byte.
int Creature::getExactSize(int, int, int yPattern, int, int)
{
    // Widgets ask on the interface pool's worker while the map draws.
    if (const uint8_t cached = m_exactSize.load(std::memory_order_relaxed); cached != 0)
        return cached;
    int exact = 0;
    if (m_outfit.getCategory() == CreatureLook) {
        // Pattern 1 holds the riding pose, which can differ in size from the standing one.
        const int z = m_outfit.hasMount() ? 1 : 0;
        for (int layer = 0; layer < getLayers(); ++layer)
            exact = std::max(exact, Thing::getExactSize(layer, 0, yPattern, z, 0));
    } else if (ThingType* type = getThingType()) {
        exact = type->getExactSize();
    }
    // The lower bound also keeps the result off 0, which would read as not measured; the upper one
    // makes it fit the byte, so 300 is stored as 255.
    exact = std::clamp(exact, int(g_gameConfig.getSpriteSize()), 255);
    m_exactSize.store(uint8_t(exact), std::memory_order_relaxed);
    return exact;
}

// Picks the first source that applies: idle animator, always-animated type, then the walking
// phase. mount selects the mount's type, but both share m_walkAnimationPhase, so rider and mount
// step together.
uint16_t Creature::getCurrentAnimationPhase(bool mount)
{
    if (!m_animate)
        return 0;
    ThingType* type = mount ? g_things.getRawThingType(m_outfit.getMount(), ThingCategoryCreature) : getThingType();
    if (!type)
        return 0;
    if (Animator* idle = type->getIdleAnimator()) {
        // The walking frames follow the idle ones.
        if (m_walkAnimationPhase == 0)
            return uint16_t(idle->getPhase());
        // Walking phases count from 1: with 4 idle frames, phase 1 is frame 4 and phase 3 is frame
        // 6.
        return uint16_t(idle->getAnimationPhases() + m_walkAnimationPhase - 1);
    }
    if (type->isAnimateAlways()) {
        // The moving animator covers the last frames of the type: with 12 in all and 8 of its own,
        // its phase 0 is frame 4.
        if (Animator* moving = type->getAnimator())
            return uint16_t(moving->getPhase() + std::max(0, type->getAnimationPhases() - moving->getAnimationPhases()));
        const int phases = type->getAnimationPhases();
        if (phases == 0)
            return 0;
        // The whole cycle takes about a second: 8 phases last 125 ms each, so 1300 ms leaves 300
        // and gives phase 2. The minimum of 1 prevents a division by zero for very many phases.
        const int ticks = std::max(1, int(std::lround(1000.0 / phases)));
        return uint16_t(int(g_clock.millis() % (int64_t(phases) * ticks)) / ticks);
    }
    // The disable counter is read here only for types with neither an idle animator nor constant
    // animation.
    return isDisabledWalkAnimation() ? 0 : m_walkAnimationPhase;
}

void Creature::setBounce(uint8_t minHeight, uint8_t height, uint16_t speed)
{
    m_bounce.minHeight = minHeight;
    m_bounce.height = height;
    m_bounce.speed = speed;
    // Starts the wave at its lowest point. A height or speed of 0 turns the bounce off, and
    // minHeight then has no effect either.
    m_bounce.timer.restart();
}
