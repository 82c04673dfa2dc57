#pragma once
// The client's own numbering of message modes (0 to 56, 255 invalid). The
// server's codes for them depend on the protocol version; the game layer
// translates between the two.
#include <cstdint>

namespace Plx {
// 1 is the plain say mode.
enum MessageMode : uint8_t
{
    MessageNone = 0,
    MessageSay = 1,
    MessageWhisper = 2,
    MessageYell = 3,
    MessageModeCount = 57,
    MessageInvalid = 255
};
} // namespace Plx
