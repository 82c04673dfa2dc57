#include "app/standins.h"

#include "base/log/logger.h"

Game g_game;
GameConfig g_gameConfig;
Client g_client;
