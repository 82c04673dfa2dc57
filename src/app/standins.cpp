#include "app/standins.h"

#include "base/log/logger.h"

HtmlManager g_html;
Mouse g_mouse;
Http g_http;
Game g_game;
GameConfig g_gameConfig;
Client g_client;
