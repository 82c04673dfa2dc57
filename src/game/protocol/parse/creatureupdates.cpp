// The messages that change one known creature. Each reads its whole body
// whether or not the creature is known, so the message stays in step; a
// missing creature is no error, only a debug line.
#include <vector>

#include "base/core/outfit.h"
#include "base/log/logger.h"
#include "base/stdext/color.h"
#include "game/game.h"
#include "game/protocol/protocolgame.h"
#include "net/inputmessage.h"
#include "world/creatures/creature.h"
#include "world/map/map.h"

namespace {
// More than this many trappers is the server's fault, but they are read.
constexpr uint8_t MaxTrappers = 8;

constexpr uint8_t DataCreature = 0;
constexpr uint8_t DataVocationFirst = 11;
constexpr uint8_t DataVocationLast = 13;
constexpr uint8_t DataIcons = 14;

constexpr uint8_t MarkHide = 0;
constexpr uint8_t MarkStatic = 2;

// Returns null for an unknown id, after a debug line that names the calling parser. Every caller
// must therefore test the result before using it, unless it wants only the debug line.
CreaturePtr lookUp(uint32_t id, const char* parser)
{
    CreaturePtr creature = g_map.getCreatureById(id);
    if (!creature)
        g_logger.traceDebug("ProtocolGame::{}: could not get creature with id {}", parser, id);
    return creature;
}
} // namespace

void ProtocolGame::parseCreatureMark(const InputMessagePtr& msg)
{
    const uint32_t id = msg->getU32();
    const uint8_t color = msg->getU8();
    if (const CreaturePtr creature = lookUp(id, "parseCreatureMark"))
        creature->addTimedSquare(color);
}

// The ids are read only to consume them and to log unknown ones; no creature is changed. A count
// of 10 logs the error and still reads all ten ids, 40 bytes, because stopping at eight would
// leave 8 bytes to be taken for the next message.
void ProtocolGame::parseTrappers(const InputMessagePtr& msg)
{
    const uint8_t count = msg->getU8();
    if (count > MaxTrappers)
        g_logger.traceError("ProtocolGame::parseTrappers: too many trappers");
    for (int i = 0; i < count; ++i)
        lookUp(msg->getU32(), "parseTrappers");
}

// The type byte decides how much body follows: type 0 goes to getCreature, 11 to 13 carry one
// value byte, and 14 goes to addCreatureIcon. Any other type reads nothing more. The lookup here
// serves only the debug line, since the helpers get the id and not the creature.
void ProtocolGame::parseCreatureData(const InputMessagePtr& msg)
{
    const uint32_t id = msg->getU32();
    const uint8_t type = msg->getU8();
    lookUp(id, "parseCreatureData");
    if (type == DataCreature)
        getCreature(msg, 0);
    else if (type >= DataVocationFirst && type <= DataVocationLast)
        parseCreatureDataValue(msg, id);
    else if (type == DataIcons)
        addCreatureIcon(msg, id);
}

void ProtocolGame::parseCreatureDataValue(const InputMessagePtr& msg, uint32_t creatureId)
{
    const uint8_t value = msg->getU8();
    // A plain map lookup, because parseCreatureData has already logged a missing creature; lookUp
    // would log it twice.
    if (const CreaturePtr creature = g_map.getCreatureById(creatureId))
        creature->setVocation(value);
}

void ProtocolGame::parseCreatureHealth(const InputMessagePtr& msg)
{
    const uint32_t id = msg->getU32();
    const uint8_t percent = msg->getU8();
    if (const CreaturePtr creature = lookUp(id, "parseCreatureHealth"))
        creature->setHealthPercent(percent);
}

void ProtocolGame::parseCreatureLight(const InputMessagePtr& msg)
{
    const uint32_t id = msg->getU32();
    Light light;
    // Intensity comes before colour on the wire. Both are single bytes, so swapping the reads
    // would mix up the values without any length error.
    light.intensity = msg->getU8();
    light.color = msg->getU8();
    if (const CreaturePtr creature = lookUp(id, "parseCreatureLight"))
        creature->setLight(light);
}

void ProtocolGame::parseCreatureOutfit(const InputMessagePtr& msg)
{
    const uint32_t id = msg->getU32();
    // The outfit is decoded before the lookup because decoding it is what moves the message past
    // it.
    const Outfit outfit = getOutfit(msg, true);
    if (const CreaturePtr creature = lookUp(id, "parseCreatureOutfit"))
        creature->setOutfit(outfit);
}

void ProtocolGame::parseCreatureSpeed(const InputMessagePtr& msg)
{
    const uint32_t id = msg->getU32();
    // The base speed comes first on the wire.
    const uint16_t baseSpeed = g_game.getClientVersion() >= 1059 ? msg->getU16() : 0;
    const uint16_t speed = msg->getU16();
    const CreaturePtr creature = lookUp(id, "parseCreatureSpeed");
    if (!creature)
        return;
    creature->setSpeed(speed);
    // Zero stands for "no base speed": clients below 1059 never read one, and a zero sent by the
    // server is treated alike. In both cases the creature keeps the base speed it had.
    if (baseSpeed != 0)
        creature->setBaseSpeed(baseSpeed);
}

void ProtocolGame::parseCreatureSkulls(const InputMessagePtr& msg)
{
    const uint32_t id = msg->getU32();
    const uint8_t skull = msg->getU8();
    if (const CreaturePtr creature = lookUp(id, "parseCreatureSkulls"))
        creature->setSkull(skull);
}

void ProtocolGame::parseCreatureShields(const InputMessagePtr& msg)
{
    const uint32_t id = msg->getU32();
    const uint8_t shield = msg->getU8();
    if (const CreaturePtr creature = lookUp(id, "parseCreatureShields"))
        creature->setShield(shield);
}

void ProtocolGame::parseCreatureUnpass(const InputMessagePtr& msg)
{
    const uint32_t id = msg->getU32();
    const uint8_t unpass = msg->getU8();
    // The byte says the creature blocks, so the sense is turned round: 0 makes it passable, any
    // other value does not.
    if (const CreaturePtr creature = lookUp(id, "parseCreatureUnpass"))
        creature->setPassable(unpass == 0);
}

// Below client 1076 there is no type byte and each mark is a timed square. From 1076 type 0 hides
// both squares, type 2 shows the static one, and every other type adds a timed one. The colour
// byte is present for all types, hiding included.
void ProtocolGame::parseCreaturesMark(const InputMessagePtr& msg)
{
    const uint32_t id = msg->getU32();
    const CreaturePtr creature = lookUp(id, "parseCreaturesMark");
    const bool typed = g_game.getClientVersion() >= 1076;
    const uint8_t markType = typed ? msg->getU8() : 1;
    const uint8_t color = msg->getU8();
    // The return has to wait until here, after the last byte of the body is read.
    if (!creature)
        return;
    if (typed && markType == MarkHide) {
        creature->hideTimedSquare();
        creature->hideStaticSquare();
    } else if (typed && markType == MarkStatic) {
        // Colour 0 is replaced by 1 for a static square: type 2 with colour 0 shows 8-bit colour
        // 1. The timed square below takes 0 as it is.
        creature->showStaticSquare(Color::from8bit(color != 0 ? color : 1, 1.0f));
    } else {
        creature->addTimedSquare(color);
    }
}

void ProtocolGame::parseCreatureType(const InputMessagePtr& msg)
{
    const uint32_t id = msg->getU32();
    const uint8_t type = msg->getU8();
    if (const CreaturePtr creature = lookUp(id, "parseCreatureType"))
        creature->setType(type);
}
