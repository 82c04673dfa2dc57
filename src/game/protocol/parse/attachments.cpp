// What the server attaches to known creatures (effects, paperdolls, a shader,
// the typing flag), the map's shader and the game-feature switches. The
// creatures' own operations raise whatever Lua events they raise.
#include "base/core/gameinfo.h"
#include "base/log/logger.h"
#include "base/stdext/exception.h"
#include "game/game.h"
#include "game/protocol/protocolgame.h"
#include "net/inputmessage.h"
#include "world/attached/attachedeffect.h"
#include "world/attached/attachedeffectmanager.h"
#include "world/creatures/creature.h"
#include "world/map/map.h"
#include "world/map/mapviewbase.h"
#include "world/attached/paperdoll.h"

namespace {
// A miss is only traced at debug level and comes back as null, so callers have to test the result.
// The parser name serves the log line alone.
CreaturePtr lookUp(uint32_t id, const char* parser)
{
    CreaturePtr creature = g_map.getCreatureById(id);
    if (!creature)
        g_logger.traceDebug("ProtocolGame::{}: could not get creature with id {}", parser, id);
    return creature;
}

// Same lookup as lookUp, but a miss is logged as an error. Only the two paperdoll parsers use it.
CreaturePtr lookUpOrReport(uint32_t id)
{
    CreaturePtr creature = g_map.getCreatureById(id);
    if (!creature)
        g_logger.traceError("could not get creature with id {}", id);
    return creature;
}
} // namespace

void ProtocolGame::parseAttachedEffect(const InputMessagePtr& msg)
{
    // Both ids are taken off the message before the lookup, so an unknown creature still leaves
    // the reader at the end of the record. The other parsers here keep the same order.
    const uint32_t id = msg->getU32();
    const uint16_t effectId = msg->getU16();
    const CreaturePtr creature = lookUp(id, "parseAttachedEffect");
    if (!creature)
        return;
    // An effect id the manager doesn't know is skipped without a log line.
    if (const AttachedEffectPtr effect = g_attachedEffects.getById(effectId))
        creature->attachEffect(effect);
}

void ProtocolGame::parseDetachEffect(const InputMessagePtr& msg)
{
    const uint32_t id = msg->getU32();
    const uint16_t effectId = msg->getU16();
    if (const CreaturePtr creature = lookUp(id, "parseDetachEffect"))
        creature->detachEffectById(effectId);
}

void ProtocolGame::parseCreatureShader(const InputMessagePtr& msg)
{
    const uint32_t id = msg->getU32();
    const std::string shader = msg->getString();
    if (const CreaturePtr creature = lookUp(id, "parseCreatureShader"))
        creature->setShader(shader);
}

void ProtocolGame::parseMapShader(const InputMessagePtr& msg)
{
    const std::string name = msg->getString();
    // Without a map view the name has been read already and is simply dropped.
    if (const MapViewBasePtr view = g_map.getMapView())
        view->setShader(name, 0, 0);
}

void ProtocolGame::parseCreatureTyping(const InputMessagePtr& msg)
{
    const uint32_t id = msg->getU32();
    const bool typing = msg->getU8() != 0;
    if (const CreaturePtr creature = lookUp(id, "parseCreatureTyping"))
        creature->setTyping(typing);
}

void ProtocolGame::parseAttachPaperdoll(const InputMessagePtr& msg)
{
    const uint32_t id = msg->getU32();
    // The whole record first, whatever follows.
    const PaperdollPtr paperdoll = getPaperdoll(msg);
    const CreaturePtr creature = lookUpOrReport(id);
    // The paperdoll is null when its id isn't registered. One with an id the creature already
    // wears is ignored, so the worn one keeps its priority and colours.
    if (!creature || !paperdoll || creature->hasPaperdoll(paperdoll->getId()))
        return;
    creature->attachPaperdoll(paperdoll);
}

void ProtocolGame::parseDetachPaperdoll(const InputMessagePtr& msg)
{
    const uint32_t id = msg->getU32();
    const uint8_t mode = msg->getU8();
    const uint16_t value = msg->getU16();
    const CreaturePtr creature = lookUpOrReport(id);
    if (!creature)
        return;
    // The mode decides what the value means. With 0x0105, mode 0 detaches the paperdoll of id 261,
    // while any other mode keeps the low byte and detaches by priority 5.
    if (mode != 0)
        creature->detachPaperdollByPriority(uint8_t(value & 0xFF));
    else
        creature->detachPaperdollById(value);
}

void ProtocolGame::parseFeatures(const InputMessagePtr& msg)
{
    const uint16_t count = msg->getU16();
    // Switches take effect pair by pair as they are read, so those ahead of a bad index are
    // already set when the exception is thrown. Later records read their layout from these
    // switches, through getFeature.
    for (int i = 0; i < count; ++i) {
        const uint8_t feature = msg->getU8();
        const bool on = msg->getU8() != 0;
        // Our own error, so the dispatcher reports it like any bad message.
        if (feature >= GameInfo::FeatureCount)
            throw stdext::exception("invalid bitset position");
        g_game.setFeature(feature, on);
    }
}
