/*
 * Sends task board actions under opcode 0x5F, where the option decides how many parameters follow
 * and how wide they are.
 */
#include <algorithm>

#include "base/log/logger.h"
#include "game/protocol/protocolgame.h"
#include "net/outputmessage.h"

namespace {
// Saturates instead of wrapping: 300 becomes 255, where a plain cast would give 44.
uint8_t clampU8(uint16_t value)
{
    return uint8_t(std::min<uint16_t>(value, 0xFF));
}
} // namespace

void ProtocolGame::sendTaskBoardAction(uint8_t option, uint16_t first, uint16_t second)
{
    if (option > 16) {
        g_logger.error("Unknown task board action option {}", option);
        return;
    }
    auto msg = std::make_shared<OutputMessage>();
    msg->addU8(0x5F);
    msg->addU8(option);
    // Options 0, 1, 3, 4, 6 and 10 take no parameters and end after the option byte. Unknown
    // options never get here, as those above 16 were refused.
    switch (option) {
        case 2: case 5: case 7: case 8: case 9: msg->addU8(clampU8(first)); break;
        case 11:
            msg->addU8(clampU8(first));
            msg->addU8(clampU8(second));
            break;
        case 12: case 13: case 14: msg->addU16(first); break;
        case 15: case 16:
            msg->addU16(first);
            msg->addU16(second);
            break;
        default: break;
    }
    send(msg);
}
