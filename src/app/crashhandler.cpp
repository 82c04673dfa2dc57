#include "app/crashhandler.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include <execinfo.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>

#include "app/buildinfo.h"
#include "base/core/signalstack.h"
#include "base/log/logger.h"
#include "base/window/messagebox.h"

// Everything the handler needs is prepared here, outside it: the handler
// itself only formats numbers into its own buffers and calls write(2).
namespace {

constexpr int FAULT_SIGNALS[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr size_t HEADER_CAPACITY = 2048;
constexpr int MAX_FRAMES = 128;

struct HeaderBuffer
{
    char text[HEADER_CAPACITY];
    size_t length = 0;
};
HeaderBuffer s_headers[2];
std::atomic<HeaderBuffer*> s_header{nullptr};
std::atomic<long> s_utcOffset{0};
std::atomic<bool> s_installed{false};

// The box is this executable run again; the handler cannot draw one itself.
char s_boxProgram[4096];
std::atomic<bool> s_boxEnabled{false};
// A box nobody closes holds the broken process no longer than this; the box
// itself stays open after the process has ended.
constexpr int BOX_WAIT_MS = 30000;

// A tiny appender over a fixed buffer.
struct Writer
{
    char* data;
    size_t capacity;
    size_t length = 0;
    void add(const char* s, size_t n)
    {
        if (n > capacity - length)
            n = capacity - length;
        std::memcpy(data + length, s, n);
        length += n;
    }
    void add(const char* s) { add(s, std::strlen(s)); }
    void addNumber(uint64_t value, int base, int minDigits)
    {
        char digits[32];
        int n = 0;
        do {
            digits[n++] = "0123456789ABCDEF"[value % base];
            value /= base;
        } while (value || n < minDigits);
        while (n)
            add(&digits[--n], 1);
    }
};

void writeAll(int fd, const char* data, size_t length)
{
    while (length > 0) {
        const ssize_t n = ::write(fd, data, length);
        if (n <= 0)
            return;
        data += n;
        length -= static_cast<size_t>(n);
    }
}

// "%b %d %Y %H:%M:%S" of the local time, from arithmetic only.
void addDate(Writer& w, int64_t seconds)
{
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    int64_t days = seconds / 86400;
    int64_t rest = seconds % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    // Civil date from days since 1970-01-01 (H. Hinnant's algorithm).
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t doe = days - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t day = doy - (153 * mp + 2) / 5 + 1;
    const int64_t month = mp < 10 ? mp + 3 : mp - 9;
    const int64_t year = yoe + era * 400 + (month <= 2);
    w.add(months[month - 1]);
    w.add(" ");
    w.addNumber(static_cast<uint64_t>(day), 10, 2);
    w.add(" ");
    w.addNumber(static_cast<uint64_t>(year), 10, 4);
    w.add(" ");
    w.addNumber(static_cast<uint64_t>(rest / 3600), 10, 2);
    w.add(":");
    w.addNumber(static_cast<uint64_t>(rest / 60 % 60), 10, 2);
    w.add(":");
    w.addNumber(static_cast<uint64_t>(rest % 60), 10, 2);
}

// fork(2) runs the atfork handlers, which take locks the crashed thread may
// hold; _Fork, execve and waitpid are async-signal-safe.
void showCrashBox(char* reportPath)
{
    char option[] = "--crash-box";
    char* argv[] = {s_boxProgram, option, reportPath, nullptr};
    const pid_t pid = ::_Fork();
    if (pid == 0) {
        // The fault signal is blocked in the handler, and exec keeps the mask.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        // The box must not keep the client's sockets and files open after it ends.
        ::close_range(3, ~0u, 0);
        ::execve(s_boxProgram, argv, environ);
        ::_exit(127);
    }
    if (pid < 0)
        return;
    for (int waited = 0; waited < BOX_WAIT_MS; waited += 100) {
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid || (done < 0 && errno != EINTR))
            return;
        timespec pause{0, 100 * 1000 * 1000};
        ::nanosleep(&pause, nullptr);
    }
}

void crashHandler(int signal, siginfo_t* info, void*)
{
    const int savedErrno = errno;
    char buffer[4096];
    Writer w{buffer, sizeof(buffer)};
    if (const HeaderBuffer* header = s_header.load(std::memory_order_acquire))
        w.add(header->text, header->length);
    addDate(w, static_cast<int64_t>(::time(nullptr)) + s_utcOffset.load(std::memory_order_relaxed));
    w.add("\nexception: ");
    w.add(crashSignalName(signal));
    w.add(" (0x");
    w.addNumber(static_cast<uint32_t>(signal), 16, 8);
    w.add(")\nexception address: 0x");
    w.addNumber(reinterpret_cast<uintptr_t>(info ? info->si_addr : nullptr), 16, 8);
    w.add("\n  backtrace:\n");

    void* frames[MAX_FRAMES];
    const int count = ::backtrace(frames, MAX_FRAMES);

    // The console hears the whole report as well.
    writeAll(STDERR_FILENO, buffer, w.length);
    ::backtrace_symbols_fd(frames, count, STDERR_FILENO);
    writeAll(STDERR_FILENO, "\n", 1);

    char path[4096 + 32];
    if (!::getcwd(path, 4096)) {
        const char message[] = "Failed to get current directory for crash report\n";
        writeAll(STDERR_FILENO, message, sizeof(message) - 1);
    } else {
        std::strcat(path, "/crashreport.log");
        const int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) {
            writeAll(STDERR_FILENO, "Failed to save crash report to ", 31);
            writeAll(STDERR_FILENO, path, std::strlen(path));
            writeAll(STDERR_FILENO, "\n", 1);
        } else {
            writeAll(fd, buffer, w.length);
            ::backtrace_symbols_fd(frames, count, fd);
            writeAll(fd, "\n", 1);
            ::close(fd);
            writeAll(STDERR_FILENO, "Crash report saved to file ", 27);
            writeAll(STDERR_FILENO, path, std::strlen(path));
            writeAll(STDERR_FILENO, "\n", 1);
            if (s_boxEnabled.load(std::memory_order_acquire))
                showCrashBox(path);
        }
    }

    // The default action ends the process the way the system would have.
    struct sigaction action{};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
    errno = savedErrno;
    ::raise(signal);
}

} // namespace

const char* crashSignalName(int signal)
{
    switch (signal) {
        case SIGSEGV: return "Access violation";
        case SIGBUS: return "Bus error";
        case SIGFPE: return "Floating point exception";
        case SIGILL: return "Illegal instruction";
        case SIGABRT: return "Abort";
        default: return "Unknown exception";
    }
}

void setCrashReportAppName(std::string_view name)
{
    HeaderBuffer* current = s_header.load(std::memory_order_acquire);
    HeaderBuffer* next = current == &s_headers[0] ? &s_headers[1] : &s_headers[0];
    const std::string text = fmt::format(
        "== application crashed\napp name: {}\napp version: {}\nbuild compiler: {} - {}\nbuild date: {}\n"
        "build type: {}\nbuild revision: {} ({})\ncrash date: ",
        name, BuildInfo::version, BuildInfo::compiler, BuildInfo::arch, BuildInfo::date, BuildInfo::type,
        BuildInfo::revision, BuildInfo::commit);
    next->length = std::min(text.size(), HEADER_CAPACITY);
    std::memcpy(next->text, text.data(), next->length);
    s_header.store(next, std::memory_order_release);
}

void installCrashHandler()
{
    if (s_installed.exchange(true))
        return;
    if (!s_header.load())
        setCrashReportAppName("");

    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local))
        s_utcOffset = local.tm_gmtoff;

    // The first backtrace loads the unwinder: never inside the handler.
    void* warmUp[1];
    ::backtrace(warmUp, 1);

    // A stack overflow leaves no stack to run the handler on; the threads
    // that run our code hold their own.
    static const ThreadSignalStack mainThreadStack;

    struct sigaction action{};
    action.sa_sigaction = crashHandler;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (const int signal : FAULT_SIGNALS)
        ::sigaction(signal, &action, nullptr);
}

void enableCrashBox()
{
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        return;
    const ssize_t n = ::readlink("/proc/self/exe", s_boxProgram, sizeof(s_boxProgram) - 1);
    if (n <= 0 || static_cast<size_t>(n) >= sizeof(s_boxProgram) - 1)
        return;
    s_boxProgram[n] = 0;
    s_boxEnabled.store(true, std::memory_order_release);
}

bool runCrashBox(const std::vector<std::string>& args)
{
    if (args.size() != 3 || args[1] != "--crash-box")
        return false;
    showX11MessageBox("Application crashed",
                      fmt::format("The application has crashed.\n\nA crash report has been written to:\n{}", args[2]));
    return true;
}
