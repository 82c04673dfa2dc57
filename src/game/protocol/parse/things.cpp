// The thing records of the map messages: positions, thing references, the
// item record with its optional fields, and the thing list of one tile.
#include <algorithm>

#include "assets/thingtype.h"
#include "assets/thingtypemanager.h"
#include "base/log/logger.h"
#include "base/stdext/exception.h"
#include "game/game.h"
#include "game/protocol/protocolgame.h"
#include "net/inputmessage.h"
#include "world/attached/attachedeffect.h"
#include "world/gameconfig.h"
#include "world/things/item.h"
#include "world/creatures/localplayer.h"
#include "world/map/map.h"

namespace {
// Reads the things that map messages describe or refer to. A tile is read word by word: each word
// either ends the tile or starts a thing, which is then read as a creature or an item. An item
// carries no length, so enabled features, the client version and its thing type together decide
// which fields follow, and a wrong guess misreads everything after it. References to things
// already on the map are looked up by creature id or by position and stack place.
constexpr uint8_t FeatureEnvironmentEffect = 13;
constexpr uint8_t FeatureItemAnimationPhase = 15;
constexpr uint8_t FeatureThingMarks = 41;
constexpr uint8_t FeatureContainerQuickLoot = 83;
constexpr uint8_t FeatureContainerObtain = 84;
constexpr uint8_t FeaturePodiumLook = 85;
constexpr uint8_t FeatureItemTier = 86;
constexpr uint8_t FeatureWearOut = 87;
constexpr uint8_t FeatureItemDuration = 88;
constexpr uint8_t FeaturePodiumItemLook = 89;
constexpr uint8_t FeatureItemShader = 101;
constexpr uint8_t FeatureCountU16 = 104;
constexpr uint8_t FeatureContainerKind = 106;
constexpr uint8_t FeatureDecoKit = 112;
constexpr uint8_t FeatureItemTooltip = 117;

// These values stand where an item id otherwise would, and tell getThing that a creature record
// follows.
constexpr uint16_t CreatureKinds[] = {0x61, 0x62, 0x63};
// Any word from this value up ends a tile, its low byte being data for the caller. A thing id in
// that range could not be told from an end.
constexpr uint16_t TileEnd = 0xFF00;
constexpr int TileMaxEntries = 256;
// The thing id of the effect that marks a container of kind 4.
constexpr uint16_t ContainerMarkEffect = 252;

bool isCreatureKind(uint16_t value)
{
    return std::find(std::begin(CreatureKinds), std::end(CreatureKinds), value) != std::end(CreatureKinds);
}
} // namespace

Position ProtocolGame::getPosition(const InputMessagePtr& msg)
{
    // Read one by one because the evaluation order of constructor arguments is not fixed. A
    // position takes five bytes.
    const uint16_t x = msg->getU16();
    const uint16_t y = msg->getU16();
    const uint8_t z = msg->getU8();
    return Position(x, y, z);
}

ThingPtr ProtocolGame::getThing(const InputMessagePtr& msg)
{
    const uint16_t value = msg->getU16();
    // Has to be refused here: getItem takes an id of 0 as a request to read the id itself, and
    // would use the next word as one.
    if (value == 0)
        throw stdext::exception("ProtocolGame::getThing: invalid thing id");
    if (isCreatureKind(value))
        return getCreature(msg, value);
    return getItem(msg, value);
}

// Looks up a thing without creating one. If nothing is found, the error is logged and null is
// returned, so callers must check the result; the message has been read past the reference either
// way.
ThingPtr ProtocolGame::getMappedThing(const InputMessagePtr& msg)
{
    const uint16_t x = msg->getU16();
    // In place of an x coordinate, 0xFFFF means that a 32-bit creature id follows. Both forms take
    // six bytes in all.
    if (x == 0xFFFF) {
        const uint32_t id = msg->getU32();
        CreaturePtr creature = g_map.getCreatureById(id);
        if (!creature)
            g_logger.traceError("ProtocolGame::getMappedThing: no creature with id {}", id);
        return creature;
    }
    const uint16_t y = msg->getU16();
    const uint8_t z = msg->getU8();
    const uint8_t stackPos = msg->getU8();
    const Position position(x, y, z);
    ThingPtr thing = g_map.getThing(position, stackPos);
    if (!thing)
        g_logger.traceError("no thing at pos:{}, stackpos:{}", position.toString(), stackPos);
    return thing;
}

ItemPtr ProtocolGame::getItem(const InputMessagePtr& msg, uint16_t id)
{
    // A caller that has already read the id passes it in; with 0 it is taken from the message.
    if (id == 0)
        id = msg->getU16();
    const ItemPtr item = Item::create(id);
    // Without a valid type there is no telling which fields come next, so reading cannot go on.
    if (!item || item->getId() == 0)
        throw stdext::exception("ProtocolGame::getItem: unable to create item with invalid id {}", id);

    // Each condition looks at the type as it stands when its field comes.
    const auto type = [&item] { return item->getThingType(); };
    if (g_game.getClientVersion() < 1281 && g_game.getFeature(FeatureThingMarks))
        msg->getU8();
    if (type()->isStackable() || type()->isFluidContainer() || type()->isSplash() || type()->isChargeable()) {
        // The width depends on the feature, two bytes or one. The patterns are updated afterwards,
        // so that they follow the new count.
        item->setCountOrSubType(g_game.getFeature(FeatureCountU16) ? msg->getU16() : msg->getU8());
        item->updatePatterns();
    }
    if (g_game.getFeature(FeatureItemAnimationPhase) && type()->getAnimationPhases() > 1)
        msg->getU8();
    if (type()->isContainer())
        getContainerExtras(msg, item);
    if (g_game.getFeature(FeaturePodiumLook) && type()->isPodium())
        skipPodiumLook(msg);
    if (g_game.getFeature(FeatureItemTier) && type()->getClassification() != 0)
        item->setTier(msg->getU8());
    // Any one of the three expiry flags is enough. The field is five bytes: the duration, then a
    // byte that is dropped.
    if (g_game.getFeature(FeatureItemDuration) &&
        (type()->hasClockExpire() || type()->hasExpire() || type()->hasExpireStop())) {
        item->setDurationTime(msg->getU32());
        msg->getU8();
    }
    if (g_game.getFeature(FeatureWearOut) && type()->hasWearOut()) {
        item->setCharges(msg->getU32());
        msg->getU8();
    }
    if (g_game.getFeature(FeatureDecoKit) && type()->hasAttribute(ThingAttrDecoKit))
        msg->getU16();
    // The shader and tooltip depend on their features alone, not on the type, so with a feature
    // on, each item carries its string, even an empty one.
    if (g_game.getFeature(FeatureItemShader))
        item->setShader(msg->getString());
    if (g_game.getFeature(FeatureItemTooltip))
        item->setTooltip(msg->getString());
    return item;
}

void ProtocolGame::getContainerExtras(const InputMessagePtr& msg, const ItemPtr& item)
{
    if (!g_game.getFeature(FeatureContainerKind)) {
        // The order of the two conditions matters: the flag byte is read only with the feature on,
        // and the 32-bit word only if that flag is not 0.
        if (g_game.getFeature(FeatureContainerQuickLoot) && msg->getU8() != 0)
            msg->getU32();
        if (g_game.getFeature(FeatureContainerObtain) && msg->getU8() != 0)
            msg->getU32();
        return;
    }
    const bool newer = g_game.getClientVersion() >= 1332;
    int words = 0;
    // With this feature a kind byte replaces the separate flags, and for most listed kinds it sets
    // how many 32-bit words to drop. Kind 11 has three words, or 12 bytes, from version 1332 and
    // two before it. Kind 4 and unlisted kinds have none.
    switch (msg->getU8()) {
    case 1:
    case 2:
    case 8:
        words = 1;
        break;
    case 3:
        words = 2;
        break;
    case 9:
        words = newer ? 2 : 1;
        break;
    case 11:
        words = newer ? 3 : 2;
        break;
    case 4:
        // Kind 4 has no further data and only marks the item. If the effect cannot be created, the
        // item stays unmarked and reading is not affected.
        if (const AttachedEffectPtr effect = AttachedEffect::create(ContainerMarkEffect, ThingCategoryEffect)) {
            effect->setPermanent(true);
            effect->setOnTop(true);
            effect->setDrawOrder(4);
            item->attachEffect(effect);
        }
        break;
    default:
        break;
    }
    for (int i = 0; i < words; ++i)
        msg->getU32();
}

void ProtocolGame::skipPodiumLook(const InputMessagePtr& msg)
{
    const uint16_t lookType = msg->getU16();
    // A nonzero look has five more bytes. Only a look of 0 can be followed by the 16-bit item
    // look, and then only with its feature.
    if (lookType != 0) {
        for (int i = 0; i < 5; ++i)
            msg->getU8();
    } else if (g_game.getFeature(FeaturePodiumItemLook)) {
        msg->getU16();
    }
    // A second look with its own condition, four bytes if it is not 0. Two closing bytes follow in
    // every case, so a podium with only the first look takes 2 + 5 + 2 + 2 = 11 bytes.
    if (msg->getU16() != 0) {
        for (int i = 0; i < 4; ++i)
            msg->getU8();
    }
    msg->getU8();
    msg->getU8();
}

// Replaces the contents of one tile and returns the low byte of the word that ended it, so 0xFF05
// gives 5.
int ProtocolGame::setTileDescription(const InputMessagePtr& msg, const Position& position)
{
    g_map.cleanTile(position);
    bool environmentRead = false;
    // A hostile tile could fill the log with one traced error per entry.
    bool tooManyLogged = false;
    const int maxThings = g_gameConfig.getTileMaxThings();
    for (int stackPos = 0; stackPos < TileMaxEntries; ++stackPos) {
        // Only peeked at, because a word that is not an end belongs to the thing, and getThing has
        // to read it itself.
        const uint16_t value = msg->peekU16();
        if (value >= TileEnd) {
            msg->getU16();
            return value & 0xFF;
        }
        // With the feature, the first word that does not end the tile is not a thing and is
        // dropped. It still uses up a pass of the loop, so the first thing then gets stack
        // position 1.
        if (g_game.getFeature(FeatureEnvironmentEffect) && !environmentRead) {
            msg->getU16();
            environmentRead = true;
            continue;
        }
        // Only logged, and once per tile: the thing is still read and added, as skipping it would
        // lose the place in the message.
        if (stackPos > maxThings && !tooManyLogged) {
            g_logger.traceError("ProtocolGame::setTileDescription: too many things, pos={}, stackpos={}",
                                position.toString(), stackPos);
            tooManyLogged = true;
        }
        const ThingPtr thing = getThing(msg);
        if (!thing)
            continue;
        // The server's position replaces any step predicted ahead of it.
        if (thing->isLocalPlayer())
            std::static_pointer_cast<LocalPlayer>(thing)->resetPreWalk();
        // A known creature described elsewhere leaves the tile it stood on.
        if (thing->isCreature() && thing->getServerPosition() != position)
            g_map.removeThing(thing);
        // Comes after the removal above, so that a creature which has moved is off its old tile
        // before it is put on this one.
        g_map.addThing(thing, position, int16_t(stackPos));
    }
    // Reached only when all 256 passes went by without an end word.
    return 0;
}
