/*
 * Checks the device and system name tables in both directions, from value to short name and from
 * name to value, and what a default-constructed Device reports.
 */
#include <gtest/gtest.h>

#include "base/core/device.h"

TEST(DeviceTables, ByValue)
{
    // Values 0, 6 and 255 have no name in either table, while 3 and 5 name only a system: a value
    // without a name must give an empty string.
    const struct { int value; const char* device; const char* os; } cases[] = {
        {0, "", ""}, {1, "desktop", "windows"}, {2, "mobile", "linux"}, {3, "", "macos"},
        {4, "console", "android"}, {5, "", "ios"}, {6, "", ""}, {255, "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(deviceShortName(static_cast<DeviceType>(c.value)), c.device) << c.value;
        EXPECT_EQ(osShortName(static_cast<OperatingSystem>(c.value)), c.os) << c.value;
    }
}

TEST(DeviceTables, ByNameIsExact)
{
    EXPECT_EQ(deviceTypeFromName("console"), DeviceType::Console);
    EXPECT_EQ(deviceTypeFromName("desktop"), DeviceType::Desktop);
    // A capital letter, a trailing space or an empty string must not match.
    EXPECT_EQ(deviceTypeFromName("Desktop"), DeviceType::None);
    EXPECT_EQ(deviceTypeFromName("desktop "), DeviceType::None);
    EXPECT_EQ(deviceTypeFromName(""), DeviceType::None);
    EXPECT_EQ(osFromName("linux"), OperatingSystem::Linux);
    EXPECT_EQ(osFromName("ios"), OperatingSystem::IOS);
    EXPECT_EQ(osFromName("LINUX"), OperatingSystem::None);
}

TEST(DeviceTables, ThisPlatformIsALinuxDesktop)
{
    const Device device;
    EXPECT_EQ(deviceShortName(device.type), "desktop");
    EXPECT_EQ(osShortName(device.os), "linux");
}
