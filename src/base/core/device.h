#pragma once
// Device types and operating systems, with their short names.
#include <cstdint>
#include <string>
#include <string_view>

enum class DeviceType : uint8_t { None = 0, Desktop = 1, Mobile = 2, Console = 4 };
enum class OperatingSystem : uint8_t { None = 0, Windows = 1, Linux = 2, MacOS = 3, Android = 4, IOS = 5 };

struct Device
{
    DeviceType type = DeviceType::Desktop;
    OperatingSystem os = OperatingSystem::Linux;
};

// Empty text for a value the table lacks (0 included: the caller substitutes
// the current device).
std::string deviceShortName(DeviceType type);
std::string osShortName(OperatingSystem os);
// Exact, case-sensitive match; None when there is none.
DeviceType deviceTypeFromName(std::string_view name);
OperatingSystem osFromName(std::string_view name);
