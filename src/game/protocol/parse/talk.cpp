// Speech, channels, rule-violation channels and the server's text messages.
// Modes arrive as server codes and are read back into the client's modes;
// a mode without a layout throws before Game hears anything of the message.
#include <string>

#include "base/log/logger.h"
#include "base/stdext/exception.h"
#include "game/game.h"
#include "game/events/gameevents.h"
#include "game/protocol/messagemodes.h"
#include "game/protocol/protocolgame.h"
#include "net/inputmessage.h"
#include "world/things/animatedtext.h"
#include "world/map/map.h"

namespace {
// Decodes chat and text messages and passes them to Game, with channel events going to the game
// events instead. Speech and text messages both translate the server's code into a client mode
// first, because that mode decides which fields stand before the text. Speech looks its layout up
// in a table that rejects unlisted modes, while text messages use their own switch, which treats
// most unlisted modes as text alone. The channel handlers read an id and a name, and some also
// have to get past player lists.
constexpr uint8_t FeatureChannelPlayerList = 11;
constexpr uint8_t FeatureMessageStatement = 45;
constexpr uint8_t FeatureMessageLevel = 46;

// What stands between the mode byte and the text of a spoken message: a position, a 16-bit channel
// id, a dropped 32-bit word, or nothing.
enum class TalkLayout { At, InChannel, Word32, Plain, Unknown };

// Takes the translated client mode, not the server's code. A new speech mode has to be listed
// here, or parseTalk throws for it.
TalkLayout talkLayout(uint8_t mode)
{
    switch (mode) {
    case 1: case 2: case 3: case 9: case 11: case 34: case 35: case 43: case 44: case 51: case 56:
        return TalkLayout::At;
    case 6: case 7: case 8: case 13:
        return TalkLayout::InChannel;
    case 47:
        return TalkLayout::Word32;
    case 4: case 5: case 10: case 12: case 14: case 48: case 49:
        return TalkLayout::Plain;
    default:
        return TalkLayout::Unknown;
    }
}

// Takes 64 bits so that the wide values of parseTextMessage fit; the narrower ones are widened on
// the call.
void addNumber(uint64_t value, uint8_t color, const Position& position)
{
    g_map.addAnimatedText(std::make_shared<AnimatedText>(std::to_string(value), color), position);
}

// The joined and invited player lists of a channel: read, not kept.
void skipChannelPlayers(const Protocol::InputMessagePtr& msg)
{
    // Both lists have the same form, each with its own 16-bit count, so an empty list still takes
    // two bytes.
    for (int list = 0; list < 2; ++list) {
        const uint16_t count = msg->getU16();
        for (uint16_t i = 0; i < count; ++i)
            msg->getString();
    }
}
} // namespace

void ProtocolGame::parseTalk(const InputMessagePtr& msg)
{
    // Without the feature nothing is read and the statement is 0, which also rules out the extra
    // byte below.
    const uint32_t statement = g_game.getFeature(FeatureMessageStatement) ? msg->getU32() : 0;
    const std::string name = g_game.formatCreatureName(msg->getString());
    // The byte is there only for a nonzero statement from version 1281 on. Reading it in other
    // cases would shift the level, the mode and everything behind them.
    if (statement != 0 && g_game.getClientVersion() >= 1281)
        msg->getU8();
    const uint16_t level = g_game.getFeature(FeatureMessageLevel) ? msg->getU16() : 0;
    const uint8_t code = msg->getU8();
    const uint8_t mode = translateMessageModeFromServer(code);

    uint16_t channelId = 0;
    Position position;
    // Each layout fills at most one of the two locals, so Game gets channel 0 or a default
    // position where the message has none.
    switch (talkLayout(mode)) {
    case TalkLayout::At:
        position = getPosition(msg);
        break;
    case TalkLayout::InChannel:
        channelId = msg->getU16();
        break;
    case TalkLayout::Word32:
        msg->getU32();
        break;
    case TalkLayout::Plain:
        break;
    case TalkLayout::Unknown:
        throw stdext::exception("ProtocolGame::parseTalk: unknown message mode {}", code);
    }
    const std::string text = msg->getString();
    g_game.processTalk(name, level, mode, text, channelId, position);
}

void ProtocolGame::parseChannelList(const InputMessagePtr& msg)
{
    const uint8_t count = msg->getU8();
    Game::IdNames channels;
    // The count is a single byte, so at most 255 entries are reserved whatever the message says.
    channels.reserve(count);
    for (uint8_t i = 0; i < count; ++i) {
        // Kept apart from the call below, where the order of reading the id and the name would not
        // be fixed.
        const uint16_t id = msg->getU16();
        channels.emplace_back(id, msg->getString());
    }
    g_game.processChannelList(channels);
}

void ProtocolGame::parseOpenChannel(const InputMessagePtr& msg)
{
    const uint16_t channelId = msg->getU16();
    const std::string name = msg->getString();
    // The lists come after the name and only with the feature. They must be read, or their bytes
    // would be taken for the next message in the buffer.
    if (g_game.getFeature(FeatureChannelPlayerList))
        skipChannelPlayers(msg);
    g_game.processOpenChannel(channelId, name);
}

void ProtocolGame::parseOpenPrivateChannel(const InputMessagePtr& msg)
{
    g_game.processOpenPrivateChannel(g_game.formatCreatureName(msg->getString()));
}

void ProtocolGame::parseRuleViolationChannel(const InputMessagePtr& msg)
{
    g_game.processRuleViolationChannel(msg->getU16());
}

void ProtocolGame::parseRuleViolationRemove(const InputMessagePtr& msg)
{
    g_game.processRuleViolationRemove(msg->getString());
}

void ProtocolGame::parseRuleViolationCancel(const InputMessagePtr& msg)
{
    g_game.processRuleViolationCancel(msg->getString());
}

void ProtocolGame::parseRuleViolationLock(const InputMessagePtr&) { g_game.processRuleViolationLock(); }

// Same layout as parseOpenChannel; only the Game call differs.
void ProtocolGame::parseOpenOwnPrivateChannel(const InputMessagePtr& msg)
{
    const uint16_t channelId = msg->getU16();
    const std::string name = msg->getString();
    if (g_game.getFeature(FeatureChannelPlayerList))
        skipChannelPlayers(msg);
    g_game.processOpenOwnPrivateChannel(channelId, name);
}

void ProtocolGame::parseCloseChannel(const InputMessagePtr& msg) { g_game.processCloseChannel(msg->getU16()); }

// Cases that return have read their own text and passed it on. Cases that break have only removed
// the fields in front of it, and the last line reads the text for them.
void ProtocolGame::parseTextMessage(const InputMessagePtr& msg)
{
    const uint8_t code = msg->getU8();
    const uint8_t mode = translateMessageModeFromServer(code);
    g_logger.debug("[ProtocolGame::parseTextMessage] code: {}, mode: {}", code, mode);

    switch (mode) {
    case 6:
        msg->getU16(); // the channel
        break;
    case 21:
    case 22:
    case 25: {
        const Position position = getPosition(msg);
        // Two values, each followed by its own colour. A 0 means there is nothing to show for that
        // half: with 120 and 0, a single number goes up.
        const uint32_t first = msg->getU32();
        const uint8_t firstColor = msg->getU8();
        const uint32_t second = msg->getU32();
        const uint8_t secondColor = msg->getU8();
        // Read before any number is added, so a short message leaves nothing on the map.
        const std::string text = msg->getString();
        // The numbers go up before Game hands the text on.
        if (first != 0)
            addNumber(first, firstColor, position);
        if (second != 0)
            addNumber(second, secondColor, position);
        g_game.processTextMessage(mode, text);
        return;
    }
    case 23:
    case 26:
    case 41:
    case 24:
    case 27: {
        const Position position = getPosition(msg);
        // Only modes 24 and 27 grow to 64 bits, from version 1332. At that version mode 24 reads
        // eight bytes for its value and mode 23 still four; a wrong width would misplace the
        // colour and the text.
        const bool wide = (mode == 24 || mode == 27) && g_game.getClientVersion() >= 1332;
        const uint64_t value = wide ? msg->getU64() : msg->getU32();
        const uint8_t color = msg->getU8();
        const std::string text = msg->getString();
        // Unlike the two-value modes, there is no check for 0 here, so a value of 0 is shown as
        // well.
        addNumber(value, color, position);
        g_game.processTextMessage(mode, text);
        return;
    }
    case 31:
    case 32:
    case 33:
        msg->getU16();
        break;
    // Only a code that translates to the invalid mode is refused. Any other mode without a case is
    // taken as text alone.
    case Plx::MessageInvalid:
        throw stdext::exception("ProtocolGame::parseTextMessage: unknown message mode {}", code);
    default:
        break;
    }
    g_game.processTextMessage(mode, msg->getString());
}

void ProtocolGame::parseChannelEvent(const InputMessagePtr& msg)
{
    // The three fields are read into locals first so that their order on the wire does not depend
    // on how the call evaluates its arguments.
    const uint16_t channelId = msg->getU16();
    const std::string name = msg->getString();
    const uint8_t type = msg->getU8();
    gameevents::onChannelEvent(channelId, name, type);
}
