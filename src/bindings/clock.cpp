// g_clock: the cached loop time and the steady clock read at the call.
#include "base/core/clock.h"
#include "bindings/bind.h"
#include "bindings/registration.h"

namespace bindings {

void registerClock()
{
    constexpr std::string_view T = "g_clock";
    g_lua.createGlobalTable(T);
    singleton<&Clock::micros, &g_clock>(T, "micros");
    singleton<&Clock::millis, &g_clock>(T, "millis");
    singleton<&Clock::seconds, &g_clock>(T, "seconds");
    singleton<&Clock::realMillis, &g_clock>(T, "realMillis");
    singleton<&Clock::realMicros, &g_clock>(T, "realMicros");
}

} // namespace bindings
