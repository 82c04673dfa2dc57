/*
 * Translates device types and operating systems to short names and back, with one table per enum
 * serving both directions.
 */
#include "base/core/device.h"

#include <unordered_map>

namespace {
// Filled during static initialisation, so static initialisers in other files can't rely on it.
const std::unordered_map<DeviceType, std::string> s_deviceNames = {
    {DeviceType::Desktop, "desktop"},
    {DeviceType::Mobile, "mobile"},
    {DeviceType::Console, "console"},
};
const std::unordered_map<OperatingSystem, std::string> s_osNames = {
    {OperatingSystem::Windows, "windows"},
    {OperatingSystem::Linux, "linux"},
    {OperatingSystem::MacOS, "macos"},
    {OperatingSystem::Android, "android"},
    {OperatingSystem::IOS, "ios"},
};

template<typename K>
std::string byValue(const std::unordered_map<K, std::string>& table, K key)
{
    auto it = table.find(key);
    return it == table.end() ? std::string() : it->second;
}

template<typename K>
K byName(const std::unordered_map<K, std::string>& table, std::string_view name)
{
    // The tables are keyed by enum, so a name needs a scan; texts must stay unique, as iteration
    // order is unspecified.
    for (const auto& [key, text] : table)
        if (text == name)
            return key;
    // Value 0, which is None in both enums.
    return K{};
}
}

std::string deviceShortName(DeviceType type) { return byValue(s_deviceNames, type); }
std::string osShortName(OperatingSystem os) { return byValue(s_osNames, os); }
DeviceType deviceTypeFromName(std::string_view name) { return byName(s_deviceNames, name); }
OperatingSystem osFromName(std::string_view name) { return byName(s_osNames, name); }
