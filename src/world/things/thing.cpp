/*
 * Implements the shared state of map objects: position, stacking order, colours, shader and timed
 * scale. Type queries here fall back to an empty static or a zero when the subclass has no type.
 * canDraw() is the gate that subclasses' draw methods pass before they use the type unchecked.
 */
#include "world/things/thing.h"

#include <cmath>

#include "base/core/gameinfo.h"
#include "base/core/stats.h"
#include "base/log/logger.h"
#include "graphics/paintershaderprogram.h"
#include "graphics/shadermanager.h"
#include "world/attached/attachedeffect.h"
#include "world/map/map.h"
#include "world/worldhost.h"

Thing::Thing() { g_stats.addThing(); }

// The destructor always takes one off the counter, so a copy has to add one too; the assignment
// does not.
Thing::Thing(const Thing& other) : AttachableObject(other)
{
    *this = other;
    g_stats.addThing();
}

Thing::~Thing() { g_stats.removeThing(); }

void Thing::setPosition(const Position& pos, uint8_t)
{
    if (m_position == pos)
        return;
    const Position oldPos = m_position;
    // Stored before the hook runs, so an override that reads m_position, as a pattern update may,
    // sees the new place.
    m_position = pos;
    onPositionChange(pos, oldPos);
}

int Thing::getStackPos() const
{
    // An item with x at 0xFFFF is not on a map square; its z holds the stack position instead.
    if (m_position.x == 0xFFFF && isItem())
        return m_position.z;
    if (m_stackPos >= 0)
        return m_stackPos;
    g_logger.traceError("got a thing with invalid stackpos");
    return -1;
}

// Lower values come first and the first match wins. A splash is 0 up to client 800 and is judged
// by its other attributes after that.
int Thing::getStackPriority() const
{
    if ((gameInfo().getClientVersion() <= 800 && isSplash()) || isGround())
        return 0;
    if (isGroundBorder())
        return 1;
    if (isOnBottom())
        return 2;
    if (isOnTop())
        return 3;
    return isCreature() ? 4 : 5;
}

const TilePtr& Thing::getTile() const { return g_map.getTile(m_position); }

ContainerPtr Thing::getParentContainer() const
{
    // Bit 0x40 of y marks a container and the XOR removes it: y = 0x43 asks for container 3.
    if (m_position.x == 0xFFFF && (m_position.y & 0x40))
        return worldHost().getContainer(m_position.y ^ 0x40);
    return nullptr;
}

int Thing::getExactSize(int layer, int xPattern, int yPattern, int zPattern, int animationPhase)
{
    auto* t = type();
    return t ? t->getExactSize(layer, xPattern, yPattern, zPattern, animationPhase) : 0;
}

const Light& Thing::getLight() const
{
    // Static because a reference is returned and must outlive the call.
    static const Light none;
    auto* t = type();
    return t ? t->getLight() : none;
}

const MarketData& Thing::getMarketData() const
{
    static const MarketData none;
    auto* t = type();
    return t ? t->getMarketData() : none;
}

const std::vector<NPCData>& Thing::getNpcSaleData() const
{
    static const std::vector<NPCData> none;
    auto* t = type();
    return t ? t->getNpcSaleData() : none;
}

std::vector<uint32_t> Thing::getRestrictVocation() const
{
    auto* t = type();
    return t ? t->getRestrictVocation() : std::vector<uint32_t>();
}

void Thing::setShader(const std::string& name)
{
    // Cleared first, so an unknown name leaves the thing without a shader rather than with its old
    // one.
    m_shaderId = 0;
    if (name.empty())
        return;
    if (const auto shader = g_shaders.getShader(name))
        m_shaderId = shader->getManagerId();
}

std::shared_ptr<PainterShaderProgram> Thing::getShader() const { return g_shaders.getShaderById(m_shaderId); }

void Thing::setMarked(const std::string& color)
{
    const Color parsed(color);
    if (parsed != m_markedColor)
        m_markedColor = parsed;
}

void Thing::setHighlight(const std::string& color)
{
    const Color parsed(color);
    if (parsed != m_highlightColor)
        m_highlightColor = parsed;
}

// Alpha follows a one-second triangle wave: 0.6 at 0 ms, 0.1 at 500 ms, 0.35 at 750 ms. White
// means no colour and is returned unblinked.
Color Thing::blinked(const Color& color)
{
    if (color == Color::white)
        return Color::white;
    Color out = color;
    const int64_t t = g_clock.millis();
    out.setAlpha(float(std::abs(t % 1000 - 500)) / 1000.0f + 0.1f);
    return out;
}

void Thing::setScaleFactor(float scale, uint16_t durationMs)
{
    m_scaleTarget = uint16_t(int(scale * 100));
    m_scaleDuration = durationMs;
    m_scaleTimer.restart();
}

float Thing::getScaleFactor() const
{
    if (m_scaleTarget == 100)
        return 1.0f;
    // Growth starts from zero, not from the former scale: a target of 150 over 1000 ms gives 0.75
    // after 500 ms and stays at 1.5 from 1000 ms on.
    const float fraction = m_scaleDuration == 0 ? 1.0f : float(m_scaleTimer.elapsed()) / m_scaleDuration;
    return std::min(float(m_scaleTarget), m_scaleTarget * fraction) / 100.0f;
}

bool Thing::canDraw(const Color& color) const
{
    auto* t = type();
    // The threshold lies just under 1/255, so even the faintest 8-bit alpha still counts as
    // visible.
    return t && m_drawable && m_id > 0 && color.aF() > 0.003f && t->getOpacity() > 0.003f;
}

void Thing::setAttachedEffectDirection(Plx::Direction direction) const
{
    for (const auto& effect : getAttachedEffects()) {
        const uint8_t category = effect->getThingCategory();
        if (category == ThingCategoryCreature || category == ThingCategoryMissile)
            effect->setDirection(direction);
    }
}
