/*
 * Answers operating-system questions and starts helper programs on Linux, through POSIX calls,
 * /proc files and std::filesystem. The process check and the kill share one scan of /proc; program
 * starts share one spawn routine, which leaves the child's exit to a detached thread. Opening an
 * address or folder uses that routine too, at once or from a dispatcher event. A failed lookup or
 * file call comes back as false, zero, or an empty or default text.
 */
#include "base/platform/platform.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <thread>

#include <dirent.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/core/dispatcher.h"

extern char** environ;

Platform g_platform;

namespace {

bool startsWithNoCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

bool containsNoCase(std::string_view text, std::string_view what)
{
    for (size_t i = 0; i + what.size() <= text.size(); ++i)
        if (startsWithNoCase(text.substr(i), what))
            return true;
    return false;
}

std::string readSmallFile(const std::string& path)
{
    // Reads until the end of the stream, since /proc files report a size of zero. A file that
    // can't be opened, such as that of a process that has just ended, gives an empty text.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The pid of a live (not zombie) process of this user named `name`, or -1.
// A process is named by its command name, or, for names longer than the
// kernel keeps there, by the last component of its first argument.
pid_t findProcess(std::string_view name)
{
    if (name.empty())
        return -1;
    DIR* proc = opendir("/proc");
    if (!proc)
        return -1;
    pid_t found = -1;
    pid_t lowest = 0;
    const uid_t uid = getuid();
    while (dirent* entry = readdir(proc)) {
        pid_t pid = 0;
        const char* end = entry->d_name + std::strlen(entry->d_name);
        auto [ptr, ec] = std::from_chars(entry->d_name, end, pid);
        // Keeps the entries that are a number from end to end: "42" passes, "self" and "4a" don't.
        if (ec != std::errc() || ptr != end || pid <= 0)
            continue;
        const std::string dir = std::string("/proc/") + entry->d_name;
        struct stat st{};
        if (stat(dir.c_str(), &st) != 0 || st.st_uid != uid)
            continue;

        const std::string statText = readSmallFile(dir + "/stat");
        // The state letter follows the command name, which stands in parentheses and may hold a
        // ')' itself. In "42 (a) b) Z 1" the last ')' is the one before " Z", so the letter is two
        // places on.
        const size_t paren = statText.rfind(')');
        if (paren == std::string::npos || paren + 2 >= statText.size() || statText[paren + 2] == 'Z')
            continue;

        std::string comm = readSmallFile(dir + "/comm");
        if (!comm.empty() && comm.back() == '\n')
            comm.pop_back();
        bool match = comm == name;
        // The kernel keeps 15 characters of a command name. For a 20-character name, comm holds
        // the first 15, so a matching prefix just makes the process a candidate; its first
        // argument decides.
        if (!match && name.size() > comm.size() && !comm.empty() && name.substr(0, comm.size()) == comm) {
            const std::string cmdline = readSmallFile(dir + "/cmdline");
            const std::string argv0 = cmdline.substr(0, cmdline.find('\0'));
            match = std::filesystem::path(argv0).filename() == name;
        }
        // The lowest pid wins, so the result doesn't depend on the order readdir gives.
        if (match && (found == -1 || pid < lowest)) {
            found = pid;
            lowest = pid;
        }
    }
    closedir(proc);
    return found;
}

std::string unquoteOsReleaseValue(std::string value)
{
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
        const char quote = value.front();
        std::string out;
        for (size_t i = 1; i + 1 < value.size(); ++i) {
            // Within double quotes a backslash is dropped and the next character kept; single
            // quotes keep backslashes. One right before the closing quote has nothing to escape
            // and stays.
            if (quote == '"' && value[i] == '\\' && i + 2 < value.size())
                ++i;
            out += value[i];
        }
        return out;
    }
    return value;
}

} // namespace

void Platform::init(std::vector<std::string>&)
{
    // The command line arrives in UTF-8 already; the list stays as main built it.
    m_device = Device{DeviceType::Desktop, OperatingSystem::Linux};
}

std::string Platform::getDeviceShortName(DeviceType type) const
{
    return deviceShortName(type == DeviceType::None ? m_device.type : type);
}

std::string Platform::getOsShortName(OperatingSystem os) const
{
    return osShortName(os == OperatingSystem::None ? m_device.os : os);
}

bool Platform::spawn(const std::string& program, const std::vector<std::string>& args, bool searchPath)
{
    if (program.empty())
        return false;
    // The list needs the program as argv[0] and a null at the end, hence the two extra places. The
    // pointers stay valid because program and args outlive the call, and posix_spawn doesn't
    // change the strings.
    std::vector<char*> argv;
    argv.reserve(args.size() + 2);
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    // The child gets only the standard streams, no signal mask and default
    // signal handlers, whatever this process has set up.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    // Without these flags the mask and the default set above would be ignored.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = 0;
    const int rc = searchPath ? posix_spawnp(&pid, program.c_str(), &actions, &attr, argv.data(), environ)
                              : posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return false;

    // Nobody waits for the started program; collect its exit so it leaves no
    // zombie behind.
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

bool Platform::spawnProcess(std::string process, const std::vector<std::string>& args)
{
    // A name with a '/' is taken as a path, as with "./tool"; a bare "tool" is looked up in PATH.
    return spawn(process, args, process.find('/') == std::string::npos);
}

int Platform::getProcessId() { return static_cast<int>(getpid()); }

bool Platform::isProcessRunning(std::string_view name) { return findProcess(name) > 0; }

bool Platform::killProcess(std::string_view name)
{
    // Of several processes with the name, the lowest pid alone gets the signal. True means it was
    // sent, not that the process has ended yet.
    const pid_t pid = findProcess(name);
    if (pid <= 0)
        return false;
    return kill(pid, SIGKILL) == 0;
}

std::string Platform::getTempPath()
{
    std::error_code ec;
    std::string dir = std::filesystem::temp_directory_path(ec).generic_string();
    if (ec || dir.empty())
        dir = "/tmp";
    if (dir.back() != '/')
        dir += '/';
    return dir;
}

std::string Platform::getCurrentDir()
{
    std::error_code ec;
    std::string dir = std::filesystem::current_path(ec).generic_string();
    // A failure gives an empty text, kept apart from "/", which would name the disk root.
    if (ec)
        return {};
    if (dir.empty() || dir.back() != '/')
        dir += '/';
    return dir;
}

bool Platform::fileExists(std::string file)
{
    struct stat st{};
    // stat follows symbolic links, so a link to a folder or to nothing counts as no file, while a
    // device or socket counts as one.
    return stat(file.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool Platform::copyFile(std::string from, std::string to)
{
    std::error_code ec;
    return std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, ec) && !ec;
}

bool Platform::removeFile(std::string file) { return unlink(file.c_str()) == 0; }

int64_t Platform::getFileModificationTime(std::string file)
{
    struct stat st{};
    if (stat(file.c_str(), &st) != 0)
        return 0;
    // 100 ns units since 1601-01-01 UTC: 11644473600 s before the Unix epoch.
    constexpr int64_t epochOffset = 11644473600LL;
    // Whole seconds are shifted and scaled, then the nanoseconds added in 100 ns steps: 1 s and
    // 250 ns after the Unix epoch gives 116444736010000002.
    return (static_cast<int64_t>(st.st_mtim.tv_sec) + epochOffset) * 10000000LL + st.st_mtim.tv_nsec / 100;
}

bool Platform::openUrl(std::string url, bool now)
{
    // The scheme is searched for in the whole text: "host/a" gets the prefix, while a text with a
    // scheme further in gets none and is refused by the check below.
    if (!containsNoCase(url, "http://") && !containsNoCase(url, "https://"))
        url.insert(0, "http://");
    // Only web addresses go to the desktop's opener: anything else in front of
    // the scheme could name a local file or another handler.
    if (!startsWithNoCase(url, "http://") && !startsWithNoCase(url, "https://"))
        return false;
    if (now)
        return spawn("xdg-open", {url}, true);
    // The event runs after this call has returned, so it holds its own copy of the address; true
    // then means scheduled, not opened.
    g_dispatcher.scheduleEvent([url] { spawn("xdg-open", {url}, true); }, 50);
    return true;
}

bool Platform::openDir(std::string path, bool now)
{
    if (now)
        return spawn("xdg-open", {path}, true);
    g_dispatcher.scheduleEvent([path] { spawn("xdg-open", {path}, true); }, 50);
    return true;
}

std::string Platform::getCPUName()
{
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("model name", 0) != 0)
            continue;
        const size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        // Takes the first listed processor's text after the colon, without leading blanks.
        size_t start = line.find_first_not_of(" \t", colon + 1);
        return start == std::string::npos ? std::string() : line.substr(start);
    }
    return {};
}

double Platform::getTotalSystemMemory()
{
    struct sysinfo info{};
    if (sysinfo(&info) != 0)
        return 0;
    // totalram counts units of mem_unit bytes, not bytes.
    return static_cast<double>(info.totalram) * info.mem_unit;
}

double Platform::getMemoryUsage()
{
    std::ifstream in("/proc/self/statm");
    uint64_t size = 0;
    uint64_t resident = 0;
    // statm counts pages, its second number being those in memory: 2560 pages of 4096 bytes make
    // 10485760 bytes.
    if (!(in >> size >> resident))
        return 0;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

std::string Platform::getOSName()
{
    std::string name;
    for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
        std::ifstream in(path);
        std::string line;
        while (std::getline(in, line)) {
            if (line.rfind("PRETTY_NAME=", 0) == 0) {
                name = unquoteOsReleaseValue(line.substr(12));
                break;
            }
        }
        if (!name.empty())
            break;
    }
    if (name.empty())
        name = "Linux";

    struct utsname uts{};
    if (uname(&uts) != 0)
        return name;
    name += " (build ";
    name += uts.release;
    name += ")";
    const std::string_view machine = uts.machine;
    if (machine == "x86_64" || machine == "aarch64")
        name += ", 64-bit";
    else if (machine.size() == 4 && machine[0] == 'i' && machine.substr(2) == "86")
        name += ", 32-bit";
    return name;
}
