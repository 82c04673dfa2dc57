// The server's client events (a typed notification, one type of which asks
// for a screenshot) and its error message.
#include <string>

#include "base/log/logger.h"
#include "game/game.h"
#include "game/events/gameevents.h"
#include "game/protocol/protocolgame.h"
#include "net/inputmessage.h"

namespace {
// Screenshot types run below this; a type-1 event of it or more is a plain event.
constexpr uint8_t ScreenshotTypes = 9;
}

void ProtocolGame::parseClientEvent(const InputMessagePtr& msg)
{
    const uint8_t type = msg->getU8();
    if (g_game.getClientVersion() < 1521) {
        gameevents::onTakeScreenshot(m_localPlayer, type);
        return;
    }
    switch (type) {
    case 1: {
        const uint8_t value = msg->getU8();
        if (value < ScreenshotTypes)
            gameevents::onTakeScreenshot(m_localPlayer, value);
        else
            gameevents::onClientEvent(type, value);
        break;
    }
    case 2:
    case 3:
        gameevents::onClientEvent(type, msg->getString());
        break;
    case 4:
    case 11:
    case 12:
        gameevents::onClientEvent(type, msg->getU16());
        break;
    case 5: {
        const uint8_t first = msg->getU8();
        const uint16_t second = msg->getU16();
        gameevents::onClientEvent(type, first, second);
        break;
    }
    case 6:
    case 7: {
        const uint16_t first = msg->getU16();
        const uint8_t second = msg->getU8();
        gameevents::onClientEvent(type, first, second);
        break;
    }
    case 8: {
        const std::string text = msg->getString();
        const uint8_t value = msg->getU8();
        gameevents::onClientEvent(type, text, value);
        break;
    }
    case 9: {
        const uint16_t first = msg->getU16();
        const std::string text = msg->getString();
        const uint8_t value = msg->getU8();
        gameevents::onClientEvent(type, first, text, value);
        break;
    }
    case 10: {
        const uint16_t first = msg->getU16();
        const std::string text = msg->getString();
        gameevents::onClientEvent(type, first, text);
        break;
    }
    case 13:
        gameevents::onClientEvent(type, msg->getU32());
        break;
    default:
        // The layout of an unknown type is unknown too: what follows cannot
        // be read as opcodes.
        g_logger.warning("[ProtocolGame::parseClientEvent] Unknown event type {}", type);
        dropRest(msg);
        break;
    }
}

void ProtocolGame::parseServerError(const InputMessagePtr& msg)
{
    const uint8_t value = msg->getU8();
    const std::string text = msg->getString();
    gameevents::onServerError(value, text);
}
