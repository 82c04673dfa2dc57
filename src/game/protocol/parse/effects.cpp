// Short-lived things on the map: magic effects, missiles and animated texts,
// the removal of an effect, and the world light. An id outside its type
// range is logged and its entry skipped, always after its bytes are read.
#include <memory>

#include "assets/thingtypemanager.h"
#include "base/log/logger.h"
#include "game/game.h"
#include "game/events/gameevents.h"
#include "game/protocol/protocolgame.h"
#include "net/inputmessage.h"
#include "world/things/animatedtext.h"
#include "world/things/effect.h"
#include "world/map/map.h"
#include "world/things/missile.h"
#include "world/tiles/tile.h"

namespace {
// These four numbers are passed to g_game.getFeature and change the wire layout: the first three
// widen an id from one byte to two, and the last adds a slot byte after an effect or missile in
// the typed list.
constexpr uint8_t FeatureEffectU16 = 16;
constexpr uint8_t FeatureMissileU16 = 77;
constexpr uint8_t FeatureTypedIdsU16 = 105;
constexpr uint8_t FeatureAlphaSlot = 132;

// Tags of the list that parseMagicEffect reads from protocol 1203 on. The value alone tells how
// many payload bytes follow, so a new tag needs a matching case in that switch, or the bytes after
// it are taken for further tags.
enum EntryType : uint8_t {
    EntryEnd = 0,
    EntryByteA = 1,
    EntryByteB = 2,
    EntryEffect = 3,
    EntryMissileOut = 4,
    EntryMissileIn = 5,
    EntryByteWord = 6,
    EntryBytesWord = 7,
};

bool validId(uint16_t id, ThingCategory category)
{
    // Zero is refused and the upper bound is exclusive: with 50 registered types, ids 1 to 49 pass
    // and 50 fails.
    return id >= 1 && id < g_things.getThingTypes(category).size();
}

uint16_t readId(const Protocol::InputMessagePtr& msg, bool wide)
{
    return wide ? msg->getU16() : msg->getU8();
}

// Takes values already read from the message, so refusing a bad id here cannot shift the reads
// that follow.
void addEffect(uint16_t id, uint8_t alphaSlot, const Position& position)
{
    if (!validId(id, ThingCategoryEffect)) {
        g_logger.traceError("invalid effect id {}", id);
        return;
    }
    const auto effect = std::make_shared<Effect>();
    effect->setId(id);
    effect->setAlphaSlot(alphaSlot);
    g_map.addThing(effect, position, -1);
}

// False when the id is invalid (logged).
bool addMissile(uint16_t id, uint8_t alphaSlot, const Position& from, const Position& to, const Position& at)
{
    if (!validId(id, ThingCategoryMissile)) {
        g_logger.traceError("invalid missile id {}", id);
        return false;
    }
    const auto missile = std::make_shared<Missile>();
    missile->setId(id);
    missile->setAlphaSlot(alphaSlot);
    // The flight path and the position the missile is added at are separate inputs: an incoming
    // missile starts elsewhere but is still added at the message's own position.
    missile->setPath(from, to);
    g_map.addThing(missile, at, -1);
    return true;
}
} // namespace

void ProtocolGame::parseWorldLight(const InputMessagePtr& msg)
{
    // Copied before setLight replaces it, because the event below needs both the old and the new
    // light.
    const Light before = g_map.getLight();
    Light light;
    light.intensity = msg->getU8();
    light.color = msg->getU8();
    g_map.setLight(light);
    gameevents::onWorldLightChange(light, before); // raised only for a change
}

void ProtocolGame::parseMagicEffect(const InputMessagePtr& msg)
{
    const Position position = getPosition(msg);
    // Before protocol 1203 the message holds one position and one id, with no tags and no
    // terminator, so this branch must return before the list loop.
    if (g_game.getProtocolVersion() < 1203) {
        uint16_t id = readId(msg, g_game.getFeature(FeatureEffectU16));
        // Clients up to 750 receive ids counted from zero, so a wire 0 becomes 1, the lowest id
        // validId accepts. The sum is 16 bits wide, so a one-byte 255 becomes 256 and does not
        // wrap.
        if (g_game.getClientVersion() <= 750)
            ++id;
        addEffect(id, 0, position);
        return;
    }
    const bool wide = g_game.getFeature(FeatureTypedIdsU16);
    const bool alpha = g_game.getFeature(FeatureAlphaSlot);
    // Runs until a zero tag. There is no count, so a list without its end tag goes on until a read
    // fails at the end of the message.
    for (uint8_t type = msg->getU8(); type != EntryEnd; type = msg->getU8()) {
        switch (type) {
        case EntryByteA:
        case EntryByteB:
            msg->getU8();
            break;
        case EntryEffect: {
            const uint16_t id = readId(msg, wide);
            const uint8_t slot = alpha ? msg->getU8() : 0;
            addEffect(id, slot, position);
            break;
        }
        case EntryMissileOut:
        case EntryMissileIn: {
            const uint16_t id = readId(msg, wide);
            // The offset is a signed byte: 254 on the wire means -2, so a message position with x
            // 1000 gives an other end at x 998. Without the cast it would land at 1254.
            const int dx = int8_t(msg->getU8());
            const int dy = int8_t(msg->getU8());
            // For missiles the slot byte comes after both offsets, while for effects it directly
            // follows the id.
            const uint8_t slot = alpha ? msg->getU8() : 0;
            const Position other(position.x + dx, position.y + dy, position.z);
            // An invalid missile is skipped like an invalid effect: its bytes
            // are read, so the list goes on in step.
            if (type == EntryMissileOut)
                addMissile(id, slot, position, other, position);
            else
                addMissile(id, slot, other, position, position);
            break;
        }
        case EntryByteWord:
            msg->getU8();
            msg->getU16();
            break;
        case EntryBytesWord:
            msg->getU8();
            msg->getU8();
            msg->getU16();
            break;
        default:
            break; // no payload
        }
    }
}

void ProtocolGame::parseRemoveMagicEffect(const InputMessagePtr& msg)
{
    const Position position = getPosition(msg);
    const uint16_t id = readId(msg, g_game.getFeature(FeatureTypedIdsU16));
    if (!validId(id, ThingCategoryEffect)) {
        g_logger.warning("[ProtocolGame::parseRemoveMagicEffect] - Invalid effectId type {}", id);
        return;
    }
    const TilePtr& tile = g_map.getTile(position);
    // A position without a tile, or a tile without that effect, leaves the map unchanged and is
    // not logged.
    if (!tile)
        return;
    if (const EffectPtr effect = tile->getEffect(id))
        g_map.removeThing(effect);
}

void ProtocolGame::parseAnimatedText(const InputMessagePtr& msg)
{
    const Position position = getPosition(msg);
    // Colour precedes text on the wire although the constructor takes text first. Reading both
    // into locals fixes the order, since function arguments may be evaluated in any order.
    const uint8_t color = msg->getU8();
    const std::string text = msg->getString();
    g_map.addAnimatedText(std::make_shared<AnimatedText>(text, color), position);
}

void ProtocolGame::parseDistanceMissile(const InputMessagePtr& msg)
{
    const Position from = getPosition(msg);
    const Position to = getPosition(msg);
    const uint16_t id = readId(msg, g_game.getFeature(FeatureMissileU16));
    // This message has no slot byte, so slot 0 is passed, and the missile is added at its starting
    // point.
    addMissile(id, 0, from, to, from);
}

void ProtocolGame::parseIgnoredTypedValue(const InputMessagePtr& msg)
{
    const uint8_t type = msg->getU8();
    // A word follows types 0, 1 and 2; for a higher type the message ends after the type byte.
    if (type <= 2)
        msg->getU16();
}
