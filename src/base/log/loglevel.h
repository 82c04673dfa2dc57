/*
 * Ranks log levels by severity in one byte; higher is worse.
 */
#pragma once
#include <cstdint>

namespace Fw {
enum LogLevel : uint8_t {
    LogTrace = 0,
    LogDebug,
    LogInfo,
    LogWarning,
    LogError,
    LogFatal,
};
}
