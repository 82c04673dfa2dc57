/*
 * Handles extended opcodes: 0 and 2 are dealt with here, and the others go to the Lua field
 * onExtendedOpcode with their buffer.
 */
#include "game/game.h"
#include "game/protocol/protocolgame.h"
#include "lua/luacallfield.h"

void ProtocolGame::onExtendedOpcodeMessage(uint8_t opcode, const std::string& buffer)
{
    switch (opcode) {
    case 0:
        m_extendedOpcodesEnabled = true;
        break;
    case 2:
        g_game.processPingBack();
        break;
    default:
        callLuaField("onExtendedOpcode", int(opcode), buffer);
        break;
    }
}
