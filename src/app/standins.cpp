#include "app/standins.h"

#include "base/log/logger.h"

HtmlManager g_html;
Mouse g_mouse;
Game g_game;
GameConfig g_gameConfig;
Client g_client;
