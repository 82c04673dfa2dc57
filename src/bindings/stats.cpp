// g_stats: call timings per statistics type. A type outside the range is
// refused here with a warning and the default result, so no index reaches
// the tables.
#include "base/core/stats.h"
#include "base/log/logger.h"
#include "bindings/bind.h"
#include "bindings/registration.h"

namespace {

bool validType(int type)
{
    if (static_cast<unsigned>(type) < static_cast<unsigned>(Stats::Types))
        return true;
    g_logger.warning("Lua warning: statistics type {} is out of range (0 to {})", type, Stats::Types - 1);
    return false;
}

} // namespace

namespace bindings {

void registerStats()
{
    constexpr std::string_view T = "g_stats";
    g_lua.createGlobalTable(T);
    singleton<&Stats::types, &g_stats>(T, "types");
    tableLambda(T, "get", [](int type, int limit, bool pretty) {
        return validType(type) ? g_stats.get(type, limit, pretty) : std::string();
    });
    tableLambda(T, "clear", [](int type) {
        if (validType(type))
            g_stats.clear(type);
    });
    singleton<&Stats::clearAll, &g_stats>(T, "clearAll");
    singleton<&Stats::pause, &g_stats>(T, "pause");
    singleton<&Stats::resume, &g_stats>(T, "resume");
    tableLambda(T, "getSlow", [](int type, int limit, uint32_t minMillis, bool pretty) {
        return validType(type) ? g_stats.getSlow(type, limit, minMillis, pretty) : std::string();
    });
    tableLambda(T, "clearSlow", [](int type) {
        if (validType(type))
            g_stats.clearSlow(type);
    });
    singleton<&Stats::getSleepTime, &g_stats>(T, "getSleepTime");
    singleton<&Stats::resetSleepTime, &g_stats>(T, "resetSleepTime");
    singleton<&Stats::getWidgetsInfo, &g_stats>(T, "getWidgetsInfo");
}

} // namespace bindings
