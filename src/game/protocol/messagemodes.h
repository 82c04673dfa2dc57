#pragma once
// The message-mode table: the server's code of each client message mode for
// the current protocol version. Servers of different versions number the same
// modes differently; the talk builder translates modes out, the talk and
// text-message parsers translate codes back. Built on the logic thread when
// the protocol version changes and read there.
#include <cstdint>

#include "world/messagemode.h"

// Empties the table and fills it for the version (empty below 740).
void buildMessageModes(int protocolVersion);
// The server's code of a client mode; 255 for a mode without one.
uint8_t translateMessageModeToServer(uint8_t mode);
// The client mode of a server code; 255 for a code no mode has. Where two
// modes share a code the lower one is given.
Plx::MessageMode translateMessageModeFromServer(uint8_t code);
