#pragma once
// The rule for display tests whose shared session (a window, a GL context)
// could not be made. Where a display is given, or CI says one must be, that is
// a failure naming what failed; only on a console without any display do they
// skip. ./test.sh always gives one, so there they never skip.
#include <gtest/gtest.h>

#include <string>

namespace dvtest {

// True when DISPLAY is set or CI is set to anything but "false" or "0".
bool displayRequired();
// How long a shown window may take to be mapped: a loaded 2-core machine
// under the sanitizers can need many seconds, and the wait ends as soon as it
// maps. DV_MAP_WAIT_MS overrides it (a test whose window never maps).
int mapWaitMs();
// "GL_INVALID_OPERATION (0x0502)" style names of glGetError's codes.
std::string glErrorName(unsigned int code);

} // namespace dvtest

// Ends a test whose display session is missing: a failure where a display is
// required, else a skip; `why` says what is missing.
#define DV_SESSION_MISSING(why)                                                                                        \
    do {                                                                                                               \
        if (dvtest::displayRequired())                                                                                 \
            FAIL() << "display session: " << (why);                                                                    \
        GTEST_SKIP() << (why);                                                                                         \
    } while (0)

// `failure` is empty when the session is ready, else why it is not.
#define DV_REQUIRE_SESSION(failure)                                                                                    \
    do {                                                                                                               \
        const std::string dvSessionFailure = (failure);                                                                \
        if (!dvSessionFailure.empty())                                                                                 \
            DV_SESSION_MISSING(dvSessionFailure);                                                                      \
    } while (0)
