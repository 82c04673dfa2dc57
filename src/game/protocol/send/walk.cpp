/*
 * Sends movement: whole paths, single steps, turns, stopping, and a few related requests such as
 * teleporting or changing the aware range. Single steps and turns have an opcode each and no body,
 * whereas paths carry a count and one code per step from stepCode. Some senders refuse unsuitable
 * input by returning before send, so the caller gets no sign that nothing went out.
 */
#include "game/game.h"
#include "game/protocol/protocolgame.h"
#include "base/core/position.h"
#include "net/outputmessage.h"

namespace {
constexpr uint8_t FeatureMapAwareRange = 30;

// The wire code of a step; 0 for none.
uint8_t stepCode(Plx::Direction direction)
{
    // Indexed by the direction's numeric value: 0 gives 3, 1 gives 1 and 7 gives 4. Values of 8
    // and above fall outside the table and give 0, so the order must follow the Plx::Direction
    // enumerators.
    static constexpr uint8_t codes[] = {3, 1, 7, 5, 2, 8, 6, 4};
    return direction < std::size(codes) ? codes[direction] : 0;
}
} // namespace

void ProtocolGame::sendAutoWalk(const std::vector<Plx::Direction>& path)
{
    auto msg = std::make_shared<OutputMessage>();
    msg->addU8(0x64);
    msg->addU8(uint8_t(path.size()));
    // A direction without a code is still written, as 0, so the number of step bytes matches the
    // path. sendAppendKeyboardWalk gives up in that case instead.
    for (const Plx::Direction direction : path)
        msg->addU8(stepCode(direction));
    send(msg);
}

void ProtocolGame::sendAppendKeyboardWalk(const std::vector<Plx::Direction>& path)
{
    // Takes one to three steps; an empty or longer path is dropped whole rather than shortened.
    if (path.empty() || path.size() > 3)
        return;
    auto msg = std::make_shared<OutputMessage>();
    msg->addU8(0x39);
    msg->addU8(uint8_t(path.size()));
    for (const Plx::Direction direction : path) {
        const uint8_t code = stepCode(direction);
        // Leaving here discards the partly built message. Nothing has gone out yet, because send
        // comes after the loop, so one bad step cancels the whole path.
        if (code == 0)
            return;
        msg->addU8(code);
    }
    send(msg);
}

void ProtocolGame::sendWalkNorth() { sendOpcode(0x65); }
void ProtocolGame::sendWalkEast() { sendOpcode(0x66); }
void ProtocolGame::sendWalkSouth() { sendOpcode(0x67); }
void ProtocolGame::sendWalkWest() { sendOpcode(0x68); }
void ProtocolGame::sendStop() { sendOpcode(0x69); }
void ProtocolGame::sendWalkNorthEast() { sendOpcode(0x6A); }
void ProtocolGame::sendWalkSouthEast() { sendOpcode(0x6B); }
void ProtocolGame::sendWalkSouthWest() { sendOpcode(0x6C); }
void ProtocolGame::sendWalkNorthWest() { sendOpcode(0x6D); }
void ProtocolGame::sendTurnNorth() { sendOpcode(0x6F); }
void ProtocolGame::sendTurnEast() { sendOpcode(0x70); }
void ProtocolGame::sendTurnSouth() { sendOpcode(0x71); }
void ProtocolGame::sendTurnWest() { sendOpcode(0x72); }

void ProtocolGame::sendTutorialChangeVocation(uint8_t value)
{
    auto msg = std::make_shared<OutputMessage>();
    msg->addU8(0x6E);
    msg->addU8(value);
    send(msg);
}

void ProtocolGame::sendGmTeleport(const Position& position)
{
    auto msg = std::make_shared<OutputMessage>();
    msg->addU8(0x73);
    addPosition(*msg, position);
    send(msg);
}

void ProtocolGame::sendStartOfflineTraining(uint8_t value)
{
    // Accepts 0 to 6; larger values are dropped without a log entry.
    if (value > 6)
        return;
    auto msg = std::make_shared<OutputMessage>();
    msg->addU8(0x74);
    msg->addU8(value);
    send(msg);
}

void ProtocolGame::sendChangeMapAwareRange(uint8_t first, uint8_t second)
{
    // The feature test comes before anything is built, so without the feature this call has no
    // effect.
    if (!g_game.getFeature(FeatureMapAwareRange))
        return;
    auto msg = std::make_shared<OutputMessage>();
    msg->addU8(0x33);
    msg->addU8(first);
    msg->addU8(second);
    send(msg);
}
