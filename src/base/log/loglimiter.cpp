#include "base/log/loglimiter.h"

#include <algorithm>
#include <chrono>

#include "base/log/logger.h"

namespace {

thread_local LogLimiter* t_current = nullptr;

int64_t steadyMillis()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The first line, cut short on a character boundary.
std::string quote(std::string_view message)
{
    message = message.substr(0, message.find('\n'));
    if (message.size() > LogLimiter::QuotedBytes) {
        size_t end = LogLimiter::QuotedBytes;
        while (end > 0 && (static_cast<unsigned char>(message[end]) & 0xC0) == 0x80)
            --end;
        return std::string(message.substr(0, end)) + "...";
    }
    return std::string(message);
}

} // namespace

LogLimiter::LogLimiter(std::string source, Clock clock)
    : m_source(std::move(source)), m_clock(clock ? clock : steadyMillis)
{
}

bool LogLimiter::admit(Fw::LogLevel level, std::string_view message)
{
    const int64_t now = m_clock();
    if (m_written >= Burst && now - m_lastSeen >= QuietMillis) {
        logCount();
        m_written = 0;
    }
    m_lastSeen = now;
    if (m_written < Burst) {
        ++m_written;
        return true;
    }
    if (m_open == 0)
        m_openSince = now;
    ++m_open;
    ++m_total;
    m_openLevel = std::max(m_openLevel, level);
    m_totalLevel = std::max(m_totalLevel, level);
    m_last = quote(message);
    if (now - m_openSince >= CountEveryMillis)
        logCount();
    return false;
}

void LogLimiter::finish()
{
    // The open count is part of the total.
    if (m_total > 0)
        logUncounted(m_totalLevel,
                     fmt::format("{} log lines caused by {} left out in all; the last: {}", m_total, m_source, m_last));
    m_written = 0;
    m_open = 0;
    m_openLevel = Fw::LogWarning;
    m_last.clear();
    m_total = 0;
    m_totalLevel = Fw::LogWarning;
}

void LogLimiter::logCount()
{
    if (m_open == 0)
        return;
    const Fw::LogLevel level = m_openLevel;
    const uint64_t count = m_open;
    m_open = 0;
    m_openLevel = Fw::LogWarning;
    logUncounted(level, fmt::format("{} more log lines caused by {} left out; the last: {}", count, m_source, m_last));
}

void LogLimiter::logUncounted(Fw::LogLevel level, std::string_view text)
{
    LogLimiter* const open = t_current;
    t_current = nullptr;
    g_logger.log(level, text);
    t_current = open;
}

LogLimiter* LogLimiter::current() { return t_current; }

LogLimiter::Scope::Scope(LogLimiter& limiter) : m_outer(t_current) { t_current = &limiter; }

LogLimiter::Scope::~Scope() { t_current = m_outer; }
