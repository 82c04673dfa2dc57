/*
 * Turns the messages around a session's start and end into calls on g_game. Each handler reads its
 * fields in wire order, with client version and feature tests deciding which fields are there, and
 * passes the results to g_game, m_localPlayer or gameevents. The challenge handler answers through
 * sendLoginPacket, the login and pending handlers report progress, and the enter handler starts
 * the game once, guarded by m_gameInitialized. Bytes read without being stored keep the read
 * position in line with what follows.
 */
#include "net/neterror.h"
// The login and connection messages: from the challenge to the running game,
// the refusals and waits, pings both ways, the session's end and the death.
#include "base/log/logger.h"
#include "base/stdext/time.h"
#include "game/game.h"
#include "game/events/gameevents.h"
#include "game/protocol/protocolgame.h"
#include "net/inputmessage.h"

namespace {
enum : uint8_t {
    FeaturePenaltyOnDeath = 4,
    FeatureSpeedCoefficients = 36,
    FeatureDeathType = 70,
    FeatureStore = 73,
    FeatureExivaExtra = 92,
    FeatureNoBugReportFlag = 111,
};
} // namespace

// Reads the whole message before it touches the player id, the beat or the report and exiva
// settings, so a read that fails midway leaves those as they were. The speed coefficients and the
// store event are the exceptions and take effect during reading.
void ProtocolGame::parseLogin(const InputMessagePtr& msg)
{
    const uint32_t playerId = msg->getU32();
    const uint16_t serverBeat = msg->getU16();
    if (g_game.getFeature(FeatureSpeedCoefficients)) {
        // Each coefficient is kept as soon as it is read: a message cut after
        // the first still leaves it in place.
        Game::SpeedCoefficients coefficients = g_game.getSpeedCoefficients();
        coefficients.a = msg->getDouble();
        g_game.setSpeedCoefficients(coefficients);
        coefficients.b = msg->getDouble();
        g_game.setSpeedCoefficients(coefficients);
        coefficients.c = msg->getDouble();
        g_game.setSpeedCoefficients(coefficients);
    }
    bool canReportBugs = false;
    // With the feature on, this message has no such byte and false is stored below;
    // parseBugReportFlag can still change the setting later.
    if (!g_game.getFeature(FeatureNoBugReportFlag))
        canReportBugs = msg->getU8() != 0;
    const uint16_t client = g_game.getClientVersion();
    if (client >= 1054)
        msg->getU8();
    if (client >= 1058)
        msg->getU8();
    if (g_game.getFeature(FeatureStore)) {
        const std::string url = msg->getString();
        const uint16_t coinPackageSize = msg->getU16();
        gameevents::onStoreInit(url, coinPackageSize);
    }
    // Tells "not sent" apart from "sent as false": below client 1281 the exiva setting is left
    // untouched instead of being cleared.
    bool exivaRead = false;
    bool canExiva = false;
    if (client >= 1281) {
        canExiva = msg->getU8() != 0;
        exivaRead = true;
        if (g_game.getFeature(FeatureExivaExtra))
            msg->getU8();
    }

    if (m_localPlayer)
        m_localPlayer->setId(playerId);
    g_game.setServerBeat(serverBeat);
    g_game.setCanReportBugs(canReportBugs);
    if (exivaRead)
        g_game.setCanExivaOptions(canExiva);
    // Comes last so that processLogin already finds the id, beat and permissions of this login in
    // place.
    g_game.processLogin();
}

void ProtocolGame::parsePendingGame(const InputMessagePtr&)
{
    g_game.processPendingGame();
}

void ProtocolGame::parseEnterGame(const InputMessagePtr&)
{
    g_game.processEnterGame();
    // A repeated enter message still reaches processEnterGame but does not start the game a second
    // time.
    if (!m_gameInitialized) {
        g_game.processGameStart();
        m_gameInitialized = true;
    }
}

void ProtocolGame::parseUpdateNeeded(const InputMessagePtr& msg)
{
    g_game.processUpdateNeeded(msg->getString());
}

void ProtocolGame::parseLoginError(const InputMessagePtr& msg)
{
    const std::string error = msg->getString();
    // The extra byte is optional even for these clients, hence the test for unread data before it
    // is taken.
    if (g_game.getClientVersion() >= 1523 && msg->getUnreadSize() > 0)
        msg->getU8();
    g_game.processLoginError(error);
}

void ProtocolGame::parseLoginAdvice(const InputMessagePtr& msg)
{
    g_game.processLoginAdvice(msg->getString());
}

void ProtocolGame::parseLoginWait(const InputMessagePtr& msg)
{
    const std::string text = msg->getString();
    const uint8_t seconds = msg->getU8();
    g_game.processLoginWait(text, seconds);
}

void ProtocolGame::parseSessionEnd(const InputMessagePtr& msg)
{
    g_game.processSessionEnd(msg->getU8());
}

void ProtocolGame::parseIgnoredFlags(const InputMessagePtr& msg)
{
    msg->getU8();
    msg->getU8();
}

void ProtocolGame::parseBugReportFlag(const InputMessagePtr& msg)
{
    g_game.setCanReportBugs(msg->getU8() != 0);
}

void ProtocolGame::parseOfflineTrainingDialog(const InputMessagePtr&)
{
    if (m_localPlayer)
        m_localPlayer->callLuaField("onMultiOfflineTrainingDialog");
}

void ProtocolGame::parsePing(const InputMessagePtr&)
{
    g_game.processPing();
}

void ProtocolGame::parsePingBack(const InputMessagePtr&)
{
    g_game.processPingBack();
}

void ProtocolGame::parseChallenge(const InputMessagePtr& msg)
{
    const uint32_t timestamp = msg->getU32();
    const uint8_t random = msg->getU8();
    if (g_game.getClientVersion() >= 1405)
        msg->getU8();
    // Server time minus local time in seconds, negative when the server is behind: 1000 against a
    // local 1005 stores -5.
    g_game.setServerTimeOffset(int32_t(int64_t(timestamp) - stdext::time_seconds()));
    try {
        sendLoginPacket(timestamp, random);
    } catch (const std::exception& e) {
        // As on connect: nothing was sent, and the connection has no use left.
        g_logger.error("unable to send the login message: {}", e.what());
        onError(makeNetError(e.what()));
    }
}

void ProtocolGame::parseDeath(const InputMessagePtr& msg)
{
    uint8_t deathType = 0;
    uint8_t penalty = 100;
    if (g_game.getFeature(FeatureDeathType))
        deathType = msg->getU8();
    // The penalty byte is present just for death type 0; for other types, or without the feature,
    // the penalty stays 100.
    if (g_game.getFeature(FeaturePenaltyOnDeath) && deathType == 0)
        penalty = msg->getU8();
    if (g_game.getClientVersion() >= 1281)
        msg->getU8();
    g_game.processDeath(deathType, penalty);
}

// Consumes what is left of the message so that nothing more is parsed from it;
// parsePlayerInventory uses it to give up on a bad list.
void ProtocolGame::dropRest(const InputMessagePtr& msg)
{
    msg->skipBytes(msg->getUnreadSize());
}
