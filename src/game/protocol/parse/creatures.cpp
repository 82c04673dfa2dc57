// The creature and outfit records: finds or makes the creature, registers it
// and applies what the record carries through the creature's setters, which
// raise its Lua events. A record is always read to its end, with or without
// a creature, so the message stays in step.
#include <unordered_set>
#include <vector>

#include "assets/thingtypemanager.h"
#include "base/core/outfit.h"
#include "base/log/logger.h"
#include "base/stdext/exception.h"
#include "game/game.h"
#include "game/protocol/protocolgame.h"
#include "net/inputmessage.h"
#include "world/attached/attachedeffect.h"
#include "world/attached/attachedeffectmanager.h"
#include "world/creatures/localplayer.h"
#include "world/map/map.h"
#include "world/attached/paperdoll.h"
#include "world/attached/paperdollmanager.h"

namespace {
// Each number is a switch that adds a field to the records below or widens one. Testing the wrong
// switch misreads everything after that field.
constexpr uint8_t FeatureMountPart = 12;
constexpr uint8_t FeatureGuildEmblem = 14;
constexpr uint8_t FeatureThingMarks = 41;
constexpr uint8_t FeatureLookTypeU16 = 42;
constexpr uint8_t FeatureAddons = 44;
constexpr uint8_t FeatureCreatureIcon = 54;
constexpr uint8_t FeatureCreatureShader = 102;
constexpr uint8_t FeatureCreatureEffects = 103;
constexpr uint8_t FeatureWingsAuras = 118;
constexpr uint8_t FeaturePaperdolls = 128;

// The opcodes that open a creature record: KindUnknown brings id, class and name, KindKnown only
// the id of a creature already on the map, and KindTurn little more than a direction.
constexpr uint16_t KindUnknown = 0x61;
constexpr uint16_t KindKnown = 0x62;
constexpr uint16_t KindTurn = 0x63;
// The outfit aux type that draws nothing: an invisible creature.
constexpr uint16_t InvisibleLook = 13;

// Stands in for the class byte that clients before 910 don't get. Lower bounds are inclusive:
// 0x3FFFFFFF is still a player and 0x40000000 a monster. Ids below 0x10000000 and from 0x80000000
// up count as NPCs.
uint8_t classOfId(uint32_t id)
{
    if (id >= 0x10000000 && id < 0x40000000)
        return Creature::TypePlayer;
    if (id >= 0x40000000 && id < 0x80000000)
        return Creature::TypeMonster;
    return Creature::TypeNpc;
}

// Gives 0 without a local player, so a summon with a non-zero master then counts as someone
// else's.
uint32_t localPlayerId()
{
    const LocalPlayerPtr& player = g_game.getLocalPlayer();
    return player ? player->getId() : 0;
}

// What the body carries beyond the fields that act while read.
struct CreatureBody
{
    // The defaults matter, since fields that the version or the switches leave out keep them when
    // applyBody runs. A client before 854 never reads the passable byte, for example, so its
    // creatures are set impassable.
    uint8_t healthPercent = 0;
    uint8_t direction = 0;
    Outfit outfit;
    Light light;
    uint16_t speed = 0;
    uint8_t skull = 0;
    uint8_t shield = 0;
    uint8_t emblem = 0;
    uint8_t type = 0;
    uint8_t icon = 0;
    uint32_t masterId = 0;
    bool passable = false;
    std::string shader;
    std::vector<uint16_t> effects;
};

// Makes the record's list replace the temporary effects, while the permanent ones stay.
void attachEffects(const CreaturePtr& creature, const std::vector<uint16_t>& ids)
{
    creature->clearTemporaryAttachedEffects();
    // Taken once: an id listed twice is attached twice.
    std::unordered_set<uint16_t> permanent;
    // Collected after the clearing, so the set holds what is still attached. With 5 in it, the
    // list 5, 7 attaches only 7.
    for (const AttachedEffectPtr& effect : creature->getAttachedEffects())
        permanent.insert(effect->getId());
    for (const uint16_t id : ids) {
        if (permanent.contains(id))
            continue;
        if (const AttachedEffectPtr effect = g_attachedEffects.getById(id)) {
            // Marks the effect as temporary, so it isn't kept as a permanent one when the next
            // record arrives.
            effect->setPermanent(false);
            creature->attachEffect(effect);
        }
    }
}

// Needs a creature that isn't null; getCreatureBody checks that. It runs once the whole body has
// been read.
void applyBody(const CreaturePtr& creature, const CreatureBody& body)
{
    creature->setHealthPercent(body.healthPercent);
    creature->turn(Plx::Direction(body.direction));
    creature->setOutfit(body.outfit);
    creature->setSpeed(body.speed);
    creature->setSkull(body.skull);
    creature->setShield(body.shield);
    creature->setPassable(body.passable);
    creature->setLight(body.light);
    creature->setMasterId(body.masterId);
    creature->setShader(body.shader);
    attachEffects(creature, body.effects);
    // A 0 keeps what a reused creature had.
    if (body.emblem != 0)
        creature->setEmblem(body.emblem);
    if (body.type != 0)
        creature->setType(body.type);
    if (body.icon != 0)
        creature->setIcon(body.icon);
    // The local player becomes known with its first full record, after all other values are in
    // place. The isLocalPlayer test is what allows the static cast.
    if (creature->isLocalPlayer()) {
        const auto player = std::static_pointer_cast<LocalPlayer>(creature);
        if (!player->isKnown())
            player->setKnown(true);
    }
}
} // namespace

CreaturePtr ProtocolGame::getCreature(const InputMessagePtr& msg, uint16_t kind)
{
    // A kind of 0 says that the caller hasn't read the opcode yet. A caller that has read it
    // passes it in, so it isn't taken twice.
    if (kind == 0)
        kind = msg->getU16();
    if (kind == KindTurn)
        return getCreatureTurn(msg);
    if (kind != KindUnknown && kind != KindKnown)
        throw stdext::exception("ProtocolGame::getCreature: invalid creature opcode");
    // The head must come first: it finds or registers the creature that the body fills. It may
    // return null, and the body is then only read.
    CreaturePtr creature = getCreatureHead(msg, kind);
    getCreatureBody(msg, creature, kind);
    return creature;
}

// Changes only the direction and, from 953 on, whether the creature can be walked through. The
// bytes are read even if the id is unknown, and null is returned then.
CreaturePtr ProtocolGame::getCreatureTurn(const InputMessagePtr& msg)
{
    const uint32_t id = msg->getU32();
    CreaturePtr creature = g_map.getCreatureById(id);
    if (!creature)
        g_logger.error("ProtocolGame::getCreature: invalid creature");
    const uint8_t direction = msg->getU8();
    if (creature)
        creature->turn(Plx::Direction(direction));
    if (g_game.getClientVersion() >= 953) {
        const uint8_t unpass = msg->getU8();
        if (creature)
            creature->setPassable(unpass == 0);
    }
    return creature;
}

CreaturePtr ProtocolGame::getCreatureHead(const InputMessagePtr& msg, uint16_t kind)
{
    if (kind == KindKnown) {
        const uint32_t id = msg->getU32();
        CreaturePtr creature = g_map.getCreatureById(id);
        if (!creature)
            g_logger.error("ProtocolGame::getCreature: server said that a creature is known, but it's not");
        return creature;
    }
    const uint32_t removeId = msg->getU32();
    const uint32_t id = msg->getU32();
    CreaturePtr creature;
    // Equal ids mean that the creature is sent afresh under its own id, so the existing object is
    // reused. With removeId 5 and id 7, creature 5 leaves the map first; a removeId of 0 removes
    // nothing.
    if (removeId == id)
        creature = g_map.getCreatureById(id);
    else if (removeId != 0)
        g_map.removeCreatureById(removeId);

    uint8_t creatureClass = g_game.getClientVersion() >= 910 ? msg->getU8() : classOfId(id);
    uint32_t masterId = 0;
    // Only this class is followed by a master id, so it is read before the name. The class may
    // change here, and that decides which type createByType makes below.
    if (g_game.getClientVersion() >= 1281 && creatureClass == Creature::TypeSummonOwn) {
        masterId = msg->getU32();
        if (masterId != localPlayerId())
            creatureClass = Creature::TypeSummonOther;
    }
    const std::string name = g_game.formatCreatureName(msg->getString());

    // Reached for a new id, or when the id to reuse wasn't on the map. The local player's existing
    // object is taken before a new one is made, so the game doesn't end up with two.
    if (!creature) {
        const LocalPlayerPtr& player = g_game.getLocalPlayer();
        // Before the server gives the player an id, its name finds it.
        if (player && (id == player->getId() ||
                       (creatureClass == Creature::TypePlayer && player->getId() == 0 && name == player->getName()))) {
            creature = player;
        } else if ((creature = Creature::createByType(creatureClass))) {
            creature->onCreate();
        }
    }
    // Registration has to happen before the body is read, because addCreatureIcon finds the
    // creature through the map. If createByType gave nothing, null is returned with the head fully
    // read.
    if (creature) {
        creature->setId(id);
        creature->setName(name);
        creature->setMasterId(masterId);
        g_map.addCreature(creature);
    }
    return creature;
}

// Reads strictly in wire order. Most values wait in the body struct until the end, but icons,
// vocation, square and paperdolls act on the creature at once, each behind its own null check.
void ProtocolGame::getCreatureBody(const InputMessagePtr& msg, const CreaturePtr& creature, uint16_t kind)
{
    const uint16_t version = g_game.getClientVersion();
    CreatureBody body;
    body.healthPercent = msg->getU8();
    body.direction = msg->getU8();
    body.outfit = getOutfit(msg, true);
    body.light.intensity = msg->getU8();
    body.light.color = msg->getU8();
    body.speed = msg->getU16();
    if (version >= 1281)
        addCreatureIcon(msg, creature ? creature->getId() : 0);
    body.skull = msg->getU8();
    body.shield = msg->getU8();
    // Only a KindUnknown record carries the emblem. For a known creature it stays 0, which
    // applyBody takes as no change.
    if (g_game.getFeature(FeatureGuildEmblem) && kind == KindUnknown)
        body.emblem = msg->getU8();
    if (g_game.getFeature(FeatureThingMarks))
        body.type = msg->getU8();
    if (version >= 1281) {
        // The type just read decides what follows: a master id for an own summon, one vocation
        // byte for a player, nothing for the rest. If the master isn't the local player, the type
        // becomes TypeSummonOther.
        if (body.type == Creature::TypeSummonOwn) {
            body.masterId = msg->getU32();
            if (body.masterId != localPlayerId())
                body.type = Creature::TypeSummonOther;
        } else if (body.type == Creature::TypePlayer) {
            const uint8_t vocation = msg->getU8();
            if (creature)
                creature->setVocation(vocation);
        }
    }
    if (g_game.getFeature(FeatureCreatureIcon))
        body.icon = msg->getU8();
    if (g_game.getFeature(FeatureThingMarks)) {
        const uint8_t square = msg->getU8();
        if (version < 1281)
            msg->getU16();
        if (creature) {
            // 0xFF takes the square away; any other value is its 8-bit colour.
            if (square == 0xFF)
                creature->hideStaticSquare();
            else
                creature->showStaticSquare(Color::from8bit(square, 1.0f));
        }
    }
    if (version >= 1281)
        msg->getU8();
    // The wire says whether the creature blocks, so the sense is turned round: 0 makes it
    // passable.
    if (version >= 854)
        body.passable = msg->getU8() == 0;
    if (g_game.getFeature(FeaturePaperdolls)) {
        const uint8_t count = msg->getU8();
        for (int i = 0; i < count; ++i) {
            const PaperdollPtr paperdoll = getPaperdoll(msg);
            if (creature && paperdoll)
                creature->attachPaperdoll(paperdoll);
        }
    }
    if (g_game.getFeature(FeatureCreatureShader))
        body.shader = msg->getString();
    if (g_game.getFeature(FeatureCreatureEffects)) {
        const uint8_t count = msg->getU8();
        for (int i = 0; i < count; ++i)
            body.effects.push_back(msg->getU16());
    }
    if (creature)
        applyBody(creature, body);
}

// The look type picks the layout: colours and addons follow a non-zero one, an item id follows 0.
// The feature switch sets whether it takes one byte or two.
Outfit ProtocolGame::getOutfit(const InputMessagePtr& msg, bool withMount)
{
    Outfit outfit;
    const uint16_t lookType = g_game.getFeature(FeatureLookTypeU16) ? msg->getU16() : msg->getU8();
    if (lookType != 0) {
        outfit.setCategory(ThingCategoryCreature);
        uint16_t type = lookType;
        // An unknown look becomes 0 only in the local copy. The branch was chosen by the value
        // sent, so the colour bytes behind it are still read.
        if (type >= g_things.getThingTypes(ThingCategoryCreature).size()) {
            g_logger.error("invalid outfit looktype {}", type);
            type = 0;
        }
        outfit.setId(type);
        outfit.setHead(msg->getU8());
        outfit.setBody(msg->getU8());
        outfit.setLegs(msg->getU8());
        outfit.setFeet(msg->getU8());
        outfit.setAddons(g_game.getFeature(FeatureAddons) ? msg->getU8() : 0);
    } else {
        uint16_t itemLook = msg->getU16();
        // Tested before the range check, so an item id that is out of range stays an item with id
        // 0 and doesn't turn into the invisible look.
        if (itemLook == 0) {
            outfit.setCategory(ThingCategoryEffect);
            outfit.setAuxId(InvisibleLook);
        } else {
            if (itemLook >= g_things.getThingTypes(ThingCategoryItem).size()) {
                g_logger.error("invalid outfit looktypeex {}", itemLook);
                itemLook = 0;
            }
            outfit.setCategory(ThingCategoryItem);
            outfit.setAuxId(itemLook);
        }
    }
    // Stops before the mount and wings fields, so the flag has to match what the record carries.
    if (!withMount)
        return outfit;
    if (g_game.getFeature(FeatureMountPart)) {
        const uint16_t mount = msg->getU16();
        outfit.setMount(mount);
        // The four extra bytes are sent only with a real mount; after a mount of 0 the next field
        // follows directly.
        if (g_game.getClientVersion() >= 1281 && mount != 0) {
            for (int i = 0; i < 4; ++i)
                msg->getU8();
        }
    }
    if (g_game.getFeature(FeatureWingsAuras)) {
        outfit.setWings(msg->getU16());
        outfit.setAuras(msg->getU16());
        outfit.setEffects(msg->getU16());
        outfit.setShader(msg->getString());
    }
    return outfit;
}

// Reads the full record before looking up the id, so a null result still leaves the reader behind
// it.
PaperdollPtr ProtocolGame::getPaperdoll(const InputMessagePtr& msg)
{
    const uint16_t id = msg->getU16();
    const uint8_t priority = msg->getU8();
    const uint8_t color = msg->getU8();
    const uint8_t head = msg->getU8();
    const uint8_t body = msg->getU8();
    const uint8_t legs = msg->getU8();
    const uint8_t feet = msg->getU8();
    const std::string shader = msg->getString();
    const PaperdollPtr registered = g_paperdolls.getById(id);
    if (!registered)
        return nullptr;
    // Works on a clone, so the values sent for one creature don't alter the registered paperdoll.
    PaperdollPtr paperdoll = registered->clone();
    // 0xFF keeps the registered priority, which leaves 0 usable as a real one. For the colours 0
    // means keep, so a record can't set a colour to 0.
    if (priority != 0xFF)
        paperdoll->setPriority(priority);
    if (color != 0)
        paperdoll->setColor(color);
    if (head != 0)
        paperdoll->setHeadColor(head);
    if (body != 0)
        paperdoll->setBodyColor(body);
    if (legs != 0)
        paperdoll->setLegsColor(legs);
    if (feet != 0)
        paperdoll->setFeetColor(feet);
    if (!shader.empty())
        paperdoll->setShader(shader);
    return paperdoll;
}

void ProtocolGame::addCreatureIcon(const InputMessagePtr& msg, uint32_t creatureId)
{
    const uint8_t count = msg->getU8();
    std::vector<CreatureIcon> icons;
    for (int i = 0; i < count; ++i) {
        CreatureIcon icon;
        icon.a = msg->getU8();
        icon.b = msg->getU8();
        icon.c = msg->getU16();
        icons.push_back(icon);
    }
    // Id 0: a record without a creature, whose list is only read.
    if (creatureId == 0)
        return;
    const CreaturePtr creature = g_map.getCreatureById(creatureId);
    if (!creature) {
        g_logger.debug("ProtocolGame::addCreatureIcon: could not get creature with id {}", creatureId);
        return;
    }
    // Replaces the whole list, so a count of 0 hands over an empty one.
    creature->setIcons(icons);
}
