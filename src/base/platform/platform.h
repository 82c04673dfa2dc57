#pragma once
// Operating-system services beyond the window: the device record, processes,
// files on the local disk, opening addresses and folders, machine facts.
// Texts are UTF-8; paths use '/'.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/core/device.h"

class Platform
{
public:
    // Keeps the argument list as given (it is already UTF-8 here) and sets
    // the device to {desktop, linux}.
    void init(std::vector<std::string>& args);

    Device getDevice() const { return m_device; }
    void setDevice(Device device) { m_device = device; }
    bool isDesktop() const { return m_device.type == DeviceType::Desktop; }
    bool isMobile() const { return m_device.type == DeviceType::Mobile; }
    bool isBrowser() const { return m_device.type == DeviceType{3}; }
    bool isConsole() const { return m_device.type == DeviceType::Console; }
    // None stands for the current device type / operating system.
    std::string getDeviceShortName(DeviceType type = DeviceType::None) const;
    std::string getOsShortName(OperatingSystem os = OperatingSystem::None) const;

    // Starts the program with the arguments as its argv (never through a
    // shell); true when the program was started.
    bool spawnProcess(std::string process, const std::vector<std::string>& args);
    int getProcessId();
    // A process of this user whose name is the given one.
    bool isProcessRunning(std::string_view name);
    bool killProcess(std::string_view name);

    std::string getTempPath();
    static std::string getCurrentDir();

    bool fileExists(std::string file);
    bool copyFile(std::string from, std::string to);
    bool removeFile(std::string file);
    // Last write time in 100 ns units since 1601-01-01 UTC; 0 when unknown.
    static int64_t getFileModificationTime(std::string file);

    // Only http:// and https:// addresses are opened; an address with no
    // scheme gets "http://" in front.
    bool openUrl(std::string url, bool now = false);
    bool openDir(std::string path, bool now = false);

    std::string getCPUName();
    double getTotalSystemMemory();
    double getMemoryUsage();
    std::string getOSName();

private:
    // Starts a program and does not wait for it; its exit is reaped.
    static bool spawn(const std::string& program, const std::vector<std::string>& args, bool searchPath);

    Device m_device{DeviceType::Desktop, OperatingSystem::Linux};
};

extern Platform g_platform;
