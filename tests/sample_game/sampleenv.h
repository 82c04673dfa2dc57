#pragma once
// What the sample's test programs share when they run the real client.
#include <cstdlib>
#include <map>
#include <string>

#include "support/support.h"

namespace dvtest {

inline bool haveDisplay()
{
    const char* display = std::getenv("DISPLAY");
    return display && *display;
}

// The client's environment: HOME and its XDG folders under `home`, so that
// runs neither share settings nor see the user's, and no sound device.
inline std::map<std::string, std::string> sampleEnv(const fs::path& home)
{
    return {{"HOME", home.string()},
            {"XDG_CONFIG_HOME", (home / ".config").string()},
            {"XDG_DATA_HOME", (home / ".local/share").string()},
            {"XDG_STATE_HOME", (home / ".local/state").string()},
            {"XDG_CACHE_HOME", (home / ".cache").string()},
            {"ALSOFT_DRIVERS", "null"}};
}

} // namespace dvtest
