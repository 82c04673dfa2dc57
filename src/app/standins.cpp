/*
 * Defines the one global Client, whose draw and preload hooks do nothing.
 */
#include "app/standins.h"

#include "base/log/logger.h"

Client g_client;
