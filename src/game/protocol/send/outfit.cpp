/*
 * Sends outfit requests, outfit changes and mount status. The outfit message is assembled from
 * optional parts chosen by client version and by feature, so the order of the checks is the order
 * of the fields.
 */
#include "base/log/logger.h"
#include "game/game.h"
#include "game/protocol/protocolgame.h"
#include "base/core/outfit.h"
#include "base/core/position.h"
#include "net/outputmessage.h"

namespace {
constexpr uint8_t FeatureMounts = 12;
constexpr uint8_t FeatureWideLookTypes = 42;
constexpr uint8_t FeatureAddons = 44;
constexpr uint8_t FeatureWingsAurasEffects = 118;
constexpr uint8_t FeatureFamiliars = 123;
} // namespace

void ProtocolGame::sendRequestOutfit() { sendOpcode(0xD2); }

void ProtocolGame::sendChangeOutfit(const Outfit& outfit)
{
    const uint16_t version = g_game.getClientVersion();
    const bool mounts = g_game.getFeature(FeatureMounts);
    const bool extras = g_game.getFeature(FeatureWingsAurasEffects);
    auto msg = std::make_shared<OutputMessage>();
    msg->addU8(0xD3);
    // Version 1281 and later put a constant 0 ahead of the look type.
    if (version >= 1281)
        msg->addU8(0);
    // The feature sets the width of the look type, two bytes or one, and so shifts the colours
    // behind it.
    if (g_game.getFeature(FeatureWideLookTypes))
        msg->addU16(outfit.getId());
    else
        msg->addU8(uint8_t(outfit.getId()));
    msg->addU8(outfit.getHead());
    msg->addU8(outfit.getBody());
    msg->addU8(outfit.getLegs());
    msg->addU8(outfit.getFeet());
    if (g_game.getFeature(FeatureAddons))
        msg->addU8(outfit.getAddons());
    if (mounts)
        msg->addU16(outfit.getMount());
    // This four-byte zero needs both conditions: a 1281 client without mounts gets neither it nor
    // the mount id.
    if (mounts && version >= 1281)
        msg->addU32(0);
    if (version >= 1334)
        msg->addU8(outfit.isMounted() ? 1 : 0);
    if (g_game.getFeature(FeatureFamiliars))
        msg->addU16(outfit.getFamiliar());
    // Tested apart from the block above because the mounted flag and the familiar lie between the
    // two 1281 fields.
    if (version >= 1281)
        msg->addU8(outfit.isRandomizeMount() ? 1 : 0);
    if (extras) {
        msg->addU16(outfit.getWings());
        msg->addU16(outfit.getAuras());
        msg->addU16(outfit.getEffects());
        msg->addString(outfit.getShader());
    }
    send(msg);
}

void ProtocolGame::sendMountStatus(bool mounted)
{
    // Unlike sendChangeOutfit, which just omits the mount, this message has no meaning without the
    // feature, so it is refused with a logged error.
    if (!g_game.getFeature(FeatureMounts)) {
        g_logger.error("ProtocolGame::sendMountStatus does not support the current protocol.");
        return;
    }
    auto msg = std::make_shared<OutputMessage>();
    msg->addU8(0xD4);
    msg->addU8(mounted ? 1 : 0);
    send(msg);
}
