// A creature's construction, its factory, its look (outfit, direction,
// light, displacement) and the setters that raise its Lua events.
#include "world/creatures/creature.h"

#include "assets/thingtypemanager.h"
#include "base/core/stats.h"
#include "base/log/logger.h"
#include "graphics/texturemanager.h"
#include "lua/luacallfield.h"
#include "lua/luagamevalues.h"
#include "world/gameconfig.h"
#include "world/gamefeatures.h"
#include "world/map/map.h"
#include "world/attached/paperdoll.h"
#include "world/tiles/tile.h"

namespace {
// Top and horizontal centre.
constexpr int NameAlign = 20;
// The names a server of the genre gives are a few dozen bytes: they keep
// their drawn glyphs. A longer one is laid out at each draw, so a known
// creature costs its name's bytes, as the known creatures' bound weighs it.
constexpr size_t NameKeptLength = 64;
} // namespace

Creature::Creature()
{
    g_stats.addCreature();
    m_nameText.setFont(g_gameConfig.getCreatureTextFont());
    m_nameText.setAlign(NameAlign);
    m_nameText.setKeptLength(NameKeptLength);
    m_typingIconTexture = g_textures.getTexture(g_gameConfig.getTypingIcon());
}

Creature::~Creature()
{
    setWidgetInformation(nullptr);
    g_stats.removeCreature();
}

// Summons and hidden creatures are monsters too. The type code isn't stored here and no event is
// raised; an unknown code gives null, which the caller has to handle.
CreaturePtr Creature::createByType(uint8_t type)
{
    switch (type) {
    case TypePlayer:
        return std::make_shared<Player>();
    case TypeNpc:
        return std::make_shared<Npc>();
    case TypeMonster:
    case TypeSummonOwn:
    case TypeSummonOther:
    case TypeHidden:
        return std::make_shared<Monster>();
    default:
        g_logger.error("ProtocolGame::getCreature: creature type is invalid");
        return nullptr;
    }
}

void Creature::onCreate() { callLuaField("onCreate"); }

// Sprites exist for four directions, so a diagonal shows its east or west side: NorthEast becomes
// East and SouthWest becomes West.
Plx::Direction Creature::spriteColumn(Plx::Direction direction)
{
    switch (direction) {
    case Plx::NorthEast:
    case Plx::SouthEast:
        return Plx::East;
    case Plx::SouthWest:
    case Plx::NorthWest:
        return Plx::West;
    default:
        return direction;
    }
}

void Creature::setDirection(Plx::Direction direction)
{
    if (direction >= Plx::InvalidDirection)
        return;
    // The creature keeps the true direction, diagonals included; only the sprite column is folded,
    // and effects and paperdolls receive that column.
    m_direction = direction;
    const Plx::Direction column = spriteColumn(direction);
    m_numPatternX = column;
    setAttachedEffectDirection(column);
    for (const auto& paperdoll : m_paperdolls)
        if (paperdoll->getThingType())
            paperdoll->setDirection(column);
}

// A turn during a walk is only noted, and a later one replaces it, so the figure keeps facing its
// way until the step ends.
void Creature::turn(Plx::Direction direction)
{
    if (m_walking)
        m_directionAfterWalk = direction;
    else
        setDirection(direction);
}

// Works on a copy and settles everything that can refuse the change before touching the creature.
// An equal outfit or an unknown type therefore leaves no half-made change and raises no event.
void Creature::setOutfit(const Outfit& outfit, bool raiseEvent)
{
    Outfit next = outfit;
    // An undecided category is settled by the auxiliary id: 0 means a creature look, anything else
    // an item look.
    if (next.isInvalid())
        next.setCategory(next.getAuxId() == 0 ? ThingCategoryCreature : ThingCategoryItem);
    // Compared once decided: an undecided copy of the current look is no change.
    if (next == m_outfit)
        return;
    // Looked up first: an unknown look leaves the creature as it was.
    ThingType* type = typeOf(next);
    if (!type) {
        g_logger.error("Creature::setOutfit - Invalid thing type for creature {}.", m_creatureId);
        return;
    }
    // Copied before it is overwritten, as the event reports both looks.
    const Outfit old = m_outfit;
    m_outfit = next;
    m_numPatternZ = 0;
    // 0 marks the cached size as unknown, so getExactSize() works it out again for the new look.
    m_exactSize.store(0, std::memory_order_relaxed);
    if (m_staticWalkingInterval == 0)
        m_walkAnimationPhase = 0;
    m_id = type->getId();
    // Must follow the assignment of m_outfit, because the pattern count comes from the new type. A
    // type with one z pattern gives 0, one with two or more gives 1, so the mounted pattern is
    // used only where it exists.
    if (m_outfit.hasMount())
        m_numPatternZ = uint8_t(std::min(1, getNumPatternZ() - 1));
    if (hasWorldFeature(worldfeature::OutfitShader)) {
        m_outfit.setWings(0);
        m_outfit.setAuras(0);
        m_outfit.setEffects(0);
        m_outfit.setShader("Outfit - Default");
    }
    if (const TilePtr& tile = getTile())
        tile->selectThing(TileSelectFiltered);
    // Raised last, so a handler finds the new look complete, with the fields cleared above already
    // gone.
    if (raiseEvent)
        callLuaField("onOutfitChange", m_outfit, old);
}

// A creature look is found by its id, every other category by the auxiliary id. Taking the outfit
// as an argument lets setOutfit() test a look before wearing it.
ThingType* Creature::typeOf(const Outfit& outfit)
{
    if (outfit.getCategory() == ThingCategoryCreature)
        return g_things.getRawThingType(outfit.getId(), ThingCategoryCreature);
    return g_things.getRawThingType(outfit.getAuxId(), outfit.getCategory());
}

ThingType* Creature::getThingType() const { return typeOf(m_outfit); }

Point Creature::getDisplacement() const
{
    if (m_outfit.getCategory() == ThingCategoryEffect)
        return {8, 8};
    if (m_outfit.getCategory() == ThingCategoryItem)
        return {};
    return Thing::getDisplacement();
}

// One axis: an effect look sits 8 px in, an item look not at all, and a
// mount's displacement takes the place of the outfit's.
int Creature::displacementAlong(bool vertical) const
{
    if (m_outfit.getCategory() == ThingCategoryEffect)
        return 8;
    if (m_outfit.getCategory() == ThingCategoryItem)
        return 0;
    // A mount whose type can't be found falls through to the outfit's own displacement.
    if (m_outfit.hasMount())
        if (auto* mount = g_things.getRawThingType(m_outfit.getMount(), ThingCategoryCreature))
            return vertical ? mount->getDisplacementY() : mount->getDisplacementX();
    return vertical ? Thing::getDisplacementY() : Thing::getDisplacementX();
}

int Creature::getDisplacementX() const { return displacementAlong(false); }

int Creature::getDisplacementY() const { return displacementAlong(true); }

// The creature's own light wins when it has a colour and is at least as strong as the type's, so a
// tie of 5 against 5 goes to the creature. Otherwise the type's light is returned.
const Light& Creature::getLight() const
{
    const Light& light = Thing::getLight();
    return m_light.color != 0 && m_light.intensity >= light.intensity ? m_light : light;
}

bool Creature::hasLight() const { return Thing::hasLight() || m_light.intensity > 0; }

void Creature::onPositionChange(const Position& newPos, const Position& oldPos)
{
    callLuaField("onPositionChange", newPos, oldPos);
}

// Colour and percentage are both stored before any event, so handlers read the new state.
void Creature::setHealthPercent(uint8_t percent)
{
    if (percent == m_healthPercent)
        return;
    // First match wins; 0 to 3 is darker than 4 to 8.
    if (percent >= 93)
        m_informationColor = Color(0, 188, 0);
    else if (percent >= 61)
        m_informationColor = Color(80, 161, 80);
    else if (percent >= 31)
        m_informationColor = Color(161, 161, 0);
    else if (percent >= 9)
        m_informationColor = Color(191, 10, 10);
    else if (percent <= 3)
        m_informationColor = Color(133, 12, 12);
    else
        m_informationColor = Color(145, 15, 15);
    const uint8_t old = m_healthPercent;
    m_healthPercent = percent;
    callLuaField("onHealthPercentChange", percent, old);
    // Follows the health event. A repeated 0 stops at the comparison above, so one death isn't
    // reported twice.
    if (percent == 0)
        callLuaField("onDeath");
}

void Creature::setBaseSpeed(uint16_t speed)
{
    if (speed == m_baseSpeed)
        return;
    const uint16_t old = m_baseSpeed;
    m_baseSpeed = speed;
    callLuaField("onBaseSpeedChange", speed, old);
}

namespace {
// Stores a code and raises its one-argument event when it changed.
template<typename T>
void setCode(Creature& creature, T& field, T value, std::string_view event)
{
    // The comparison keeps a server's repeated value from raising the event again. Handlers get
    // the new code only, not the old one.
    if (field == value)
        return;
    field = value;
    creature.callLuaField(event, value);
}
} // namespace

void Creature::setType(uint8_t type) { setCode(*this, m_type, type, "onTypeChange"); }
void Creature::setIcon(uint8_t icon) { setCode(*this, m_icon, icon, "onIconChange"); }
void Creature::setSkull(uint8_t skull) { setCode(*this, m_skull, skull, "onSkullChange"); }
void Creature::setShield(uint8_t shield) { setCode(*this, m_shield, shield, "onShieldChange"); }
void Creature::setEmblem(uint8_t emblem) { setCode(*this, m_emblem, emblem, "onEmblemChange"); }

// The name has no field of its own: the drawn text holds it. The old one is copied out first,
// because setText() replaces it before the event needs it.
void Creature::setName(const std::string& name)
{
    if (name == m_nameText.getText())
        return;
    const std::string old = m_nameText.getText();
    m_nameText.setText(name);
    callLuaField("onChangeName", name, old);
}

// A counter, not a flag, so several callers can disable the animation independently. After two
// disables it takes two enables to bring it back, and a surplus enable at 0 changes nothing.
void Creature::setDisableWalkAnimation(bool disable)
{
    if (disable)
        ++m_disableWalkAnimation;
    else if (m_disableWalkAnimation > 0)
        --m_disableWalkAnimation;
}

void Player::setVocation(uint8_t vocation)
{
    if (vocation == m_vocation)
        return;
    // Saved before the overwrite, because the event passes the new vocation and then the old.
    const uint8_t old = m_vocation;
    m_vocation = vocation;
    callLuaField("onVocationChange", vocation, old);
}
