#include "base/log/logger.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>

#include <spdlog/logger.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include "base/core/dispatcher.h"
#include "base/core/thread.h"
#include "base/log/loglimiter.h"
#include "base/stdext/string.h"

Logger g_logger;
std::atomic<bool> g_fatalErrorInProgress{false};

namespace {

constexpr const char* LIBRARY_LOGGER_NAME = "pallirex";
constexpr const char* FILE_PATTERN = "[%Y-%m-%d %H:%M:%S.%e] [%l] %v";

// The library logger, created once; null for the whole run when creating it failed.
spdlog::logger* libraryLogger()
{
    static std::shared_ptr<spdlog::logger> logger = [] () -> std::shared_ptr<spdlog::logger> {
        try {
            auto sink = std::make_shared<spdlog::sinks::stdout_color_sink_mt>(spdlog::color_mode::always);
            sink->set_pattern("[%Y-%m-%d %H:%M:%S.%e] [%^%l%$] %v");
            auto created = std::make_shared<spdlog::logger>(LIBRARY_LOGGER_NAME, sink);
            created->set_level(spdlog::level::trace);
            created->flush_on(spdlog::level::warn);
            spdlog::register_logger(created); // throws when the name is taken
            spdlog::set_default_logger(created);
            return created;
        } catch (...) {
            return nullptr;
        }
    }();
    return logger.get();
}

std::shared_ptr<spdlog::sinks::basic_file_sink_mt>& currentFileSink()
{
    static std::shared_ptr<spdlog::sinks::basic_file_sink_mt> sink;
    return sink;
}

// While the logic loop runs only its thread gets here; before and after it
// any thread may, so the kept state still takes a lock.
std::mutex& stateMutex()
{
    static std::mutex mutex;
    return mutex;
}

const char* levelPrefix(Fw::LogLevel level)
{
    switch (level) {
        case Fw::LogWarning: return "WARNING: ";
        case Fw::LogError: return "ERROR: ";
        case Fw::LogFatal: return "FATAL ERROR: ";
        default: return "";
    }
}

spdlog::level::level_enum libraryLevel(Fw::LogLevel level)
{
    return level <= Fw::LogFatal ? static_cast<spdlog::level::level_enum>(level) : spdlog::level::info;
}

bool dropped(Fw::LogLevel level, Fw::LogLevel configured)
{
    return level < Fw::LogInfo || level < configured ||
           (level < Fw::LogWarning && g_fatalErrorInProgress.load(std::memory_order_relaxed));
}

// Every line below fatal of an open limiter's scope passes through it, on
// the thread that writes it; a fatal message always ends the process.
LogLimiter* limiterOf(Fw::LogLevel level)
{
    return level >= Fw::LogInfo && level != Fw::LogFatal ? LogLimiter::current() : nullptr;
}

bool limited(Fw::LogLevel level, std::string_view message)
{
    LogLimiter* const limiter = limiterOf(level);
    return limiter && !limiter->admit(level, message);
}

// While the logic loop runs only its thread writes; the others hand over.
bool mustRepost()
{
    const ThreadIndex logicThread = g_dispatcherThreadIndex.load(std::memory_order_acquire);
    return logicThread >= 0 && currentThreadIndex() != logicThread;
}

// "ret conv ns::Class::fn(args) const" -> "ns::Class::fn"
std::string_view cutFunction(std::string_view function)
{
    function = function.substr(0, function.find('('));
    const size_t blank = function.rfind(' ');
    if (blank != std::string_view::npos)
        function.remove_prefix(blank + 1);
    return function;
}

} // namespace

void Logger::log(Fw::LogLevel level, std::string_view message)
{
    if (dropped(level, getLevel()))
        return;
    // A fatal message ends the process at once from whatever thread sent it.
    if (level == Fw::LogFatal)
        endProcess(message);
    // Judged where it is written: the event carries the scope open here.
    if (mustRepost()) {
        g_dispatcher.addEvent([this, level, text = std::string(message)] { log(level, text); });
        return;
    }
    if (!limited(level, message))
        write(level, message);
}

void Logger::logNow(Fw::LogLevel level, std::string_view message)
{
    if (level < Fw::LogFatal && !dropped(level, getLevel()))
        write(level, message);
}

void Logger::write(Fw::LogLevel level, std::string_view message)
{
    spdlog::logger* library = libraryLogger();
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    std::string text = library ? std::string(message) : std::string(levelPrefix(level)).append(message);

    std::unique_lock lock(stateMutex());
    if (library) {
        library->log(libraryLevel(level), "{}", text);
        if (level >= Fw::LogError)
            library->flush();
    } else {
        std::fprintf(stderr, "%s\n", text.c_str());
        std::fflush(stderr);
    }
    if (m_fallbackFile.is_open() && m_fallbackFile.good()) {
        m_fallbackFile << text << '\n';
        m_fallbackFile.flush();
    }

    keep(LogEntry{level, text, now});

    const bool observed = static_cast<bool>(m_onLog);
    lock.unlock();
    if (observed) {
        g_dispatcher.addEvent([this, level, text = std::move(text), now] {
            OnLogCallback onLog;
            {
                std::lock_guard lock(stateMutex());
                onLog = m_onLog;
            }
            if (onLog)
                onLog(level, text, now);
        });
    }
}

void Logger::keep(LogEntry entry)
{
    // One line over the whole bound would push out every other.
    if (entry.message.size() > MAX_HISTORY_BYTES)
        return;
    m_historyBytes += entry.message.size();
    m_history.push_back(std::move(entry));
    while (m_history.size() > MAX_HISTORY || m_historyBytes > MAX_HISTORY_BYTES) {
        m_historyBytes -= m_history.front().message.size();
        m_history.pop_front();
    }
}

void Logger::endProcess(std::string_view message)
{
    // A second fatal message (another thread, or one raised while the box is
    // shown) waits here for the process to end.
    static std::mutex fatalMutex;
    fatalMutex.lock();
    g_fatalErrorInProgress = true;

    {
        std::lock_guard lock(stateMutex());
        if (spdlog::logger* library = libraryLogger()) {
            library->log(spdlog::level::critical, "{}", message);
            library->flush();
        }
        if (m_fallbackFile.is_open() && m_fallbackFile.good()) {
            m_fallbackFile << message << '\n';
            m_fallbackFile.flush();
        }
    }
    const std::string text(message);
    // Standard error always hears it: the console log is on standard output.
    std::fprintf(stderr, "%s%s\n", levelPrefix(Fw::LogFatal), text.c_str());
    std::fflush(nullptr);

    if (m_fatalBox)
        m_fatalBox(text);

    // The other loop may still run: leave without static destructors.
    std::fflush(nullptr);
    std::_Exit(-1);
}

void Logger::logFunc(Fw::LogLevel level, std::string_view message, std::string_view function)
{
    if (dropped(level, getLevel()))
        return;
    if (level != Fw::LogFatal && mustRepost()) {
        g_dispatcher.addEvent([this, level, text = std::string(message), fn = std::string(function)] {
            logFunc(level, text, fn);
        });
        return;
    }
    // Judged before the traceback is built: that is the costly part.
    if (limited(level, message))
        return;

    std::string text(message);
    const std::string_view cut = cutFunction(function);
    if (!cut.empty()) {
        if (const TracebackProvider traceback = m_traceback.load(std::memory_order_acquire))
            text += traceback();
        text += "\nat:\n\t[C++]: ";
        text += cut;
    }
    if (level == Fw::LogFatal)
        endProcess(text);
    if (LogLimiter* const limiter = limiterOf(level))
        limiter->spend(text.size() - message.size());
    write(level, text);
}

void Logger::traceDebug(std::string_view what) { logFunc(Fw::LogDebug, what, __PRETTY_FUNCTION__); }
void Logger::traceWarning(std::string_view what) { logFunc(Fw::LogWarning, what, __PRETTY_FUNCTION__); }
void Logger::traceError(std::string_view what) { logFunc(Fw::LogError, what, __PRETTY_FUNCTION__); }

void Logger::setLogFile(std::string_view file)
{
    if (mustRepost()) {
        g_dispatcher.addEvent([this, name = std::string(file)] { setLogFile(name); });
        return;
    }

    const std::string path = stdext::utf8_to_latin1(file);
    if (spdlog::logger* library = libraryLogger()) {
        try {
            auto sink = std::make_shared<spdlog::sinks::basic_file_sink_mt>(path, true);
            sink->set_pattern(FILE_PATTERN);
            std::lock_guard lock(stateMutex()); // the sink list is read under it
            auto& sinks = library->sinks();
            auto& holder = currentFileSink();
            if (holder)
                std::erase(sinks, std::static_pointer_cast<spdlog::sinks::sink>(holder));
            holder = sink;
            sinks.push_back(sink);
            library->flush();
            return;
        } catch (const std::exception& e) {
            error("Unable to save log to '{}' using spdlog: {}", file, e.what());
        }
    }

    bool opened;
    {
        std::lock_guard lock(stateMutex());
        if (m_fallbackFile.is_open())
            m_fallbackFile.close();
        m_fallbackFile.clear();
        m_fallbackFile.open(path, std::ios::out | std::ios::app);
        opened = m_fallbackFile.is_open() && m_fallbackFile.good();
        if (opened)
            m_fallbackFile.flush();
    }
    if (!opened)
        error("Unable to save log to '{}'", file);
}

void Logger::setOnLog(const OnLogCallback& onLog)
{
    std::lock_guard lock(stateMutex());
    m_onLog = onLog;
}

void Logger::fireOldMessages()
{
    std::deque<LogEntry> entries;
    OnLogCallback onLog;
    {
        std::lock_guard lock(stateMutex());
        entries = m_history;
        onLog = m_onLog;
    }
    // The callback may log: it runs on a copy, without the lock.
    if (onLog)
        for (const LogEntry& entry : entries)
            onLog(entry.level, entry.message, entry.when);
}
