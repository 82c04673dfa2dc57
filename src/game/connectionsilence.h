#pragma once
// How long the game connection may bring nothing before the game counts it as
// failing (onConnectionFailing). Logic thread; 5 s unless set.
#include <cstdint>

int64_t connectionSilenceMillis();
void setConnectionSilenceMillis(int64_t millis);
