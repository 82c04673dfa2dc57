#include "app/standins.h"

#include "base/log/logger.h"

Game g_game;
Client g_client;
