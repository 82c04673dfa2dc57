#include "app/standins.h"

#include "base/log/logger.h"

GameConfig g_gameConfig;
Client g_client;
