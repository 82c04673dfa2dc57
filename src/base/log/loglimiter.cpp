#include "base/log/loglimiter.h"

#include <algorithm>
#include <chrono>

#include "base/log/logger.h"

constinit thread_local LogLimiter* LogLimiter::t_current = nullptr;

namespace {

int64_t steadyMillis()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The first line, cut short on a character boundary.
void quoteInto(std::string& out, std::string_view message)
{
    message = message.substr(0, message.find('\n'));
    if (message.size() <= LogLimiter::QuotedBytes) {
        out.assign(message);
        return;
    }
    size_t end = LogLimiter::QuotedBytes;
    while (end > 0 && (static_cast<unsigned char>(message[end]) & 0xC0) == 0x80)
        --end;
    out.assign(message.substr(0, end));
    out += "...";
}

// The level a count line is logged at: that of the worst line it counts,
// and a warning at least, as lines are missing.
Fw::LogLevel countLevel(Fw::LogLevel counted, Fw::LogLevel level)
{
    return std::max(counted, level == Fw::LogError ? Fw::LogError : Fw::LogWarning);
}

} // namespace

LogLimiter::LogLimiter(std::string source, Clock clock)
    : m_source(std::move(source)), m_clock(clock ? clock : steadyMillis)
{
}

LogLimiter::~LogLimiter() { finish(); }

void LogLimiter::refill(int64_t now)
{
    // Capped before the product, as a first reading may be far from zero, at
    // what fills the budget from where it is: an overdrawn one too.
    const int64_t missing = std::max<int64_t>(BudgetBytes * 1000 - m_budget, 0);
    const int64_t elapsed = std::clamp<int64_t>(now - m_refilledAt, 0, missing / BytesPerSecond + 1);
    m_budget = std::min(BudgetBytes * 1000, m_budget + elapsed * BytesPerSecond);
    m_refilledAt = std::max(m_refilledAt, now);
}

bool LogLimiter::admit(Fw::LogLevel level, std::string_view message)
{
    std::string count;
    Fw::LogLevel countAt = Fw::LogWarning;
    bool admitted;
    {
        const std::lock_guard lock(m_mutex);
        const int64_t now = m_clock();
        refill(now);
        const bool few = level == Fw::LogWarning || level == Fw::LogError;
        if (few) {
            if (m_written >= Burst && now - m_lastSeen >= QuietMillis) {
                // The open count waits out its second like any other, and
                // grows by what comes until then.
                if (now - m_openSince >= CountEveryMillis) {
                    countAt = m_openLevel;
                    count = takeCount();
                }
                m_written = 0;
            }
            m_lastSeen = now;
        }
        const int64_t cost = (static_cast<int64_t>(message.size()) + LineBytes) * 1000;
        admitted = (!few || m_written < Burst) && cost <= m_budget;
        if (admitted) {
            m_budget -= cost;
            if (few)
                ++m_written;
        } else {
            if (m_open == 0)
                m_openSince = now;
            ++m_open;
            ++m_total;
            m_openLevel = countLevel(m_openLevel, level);
            m_totalLevel = countLevel(m_totalLevel, level);
            quoteInto(m_last, message);
            // A quiet spell's count above has just emptied the open one.
            if (now - m_openSince >= CountEveryMillis) {
                countAt = m_openLevel;
                count = takeCount();
            }
        }
    }
    if (!count.empty())
        logUncounted(countAt, count);
    return admitted;
}

void LogLimiter::spend(size_t bytes)
{
    const std::lock_guard lock(m_mutex);
    m_budget -= static_cast<int64_t>(bytes) * 1000;
}

void LogLimiter::finish()
{
    std::string total;
    Fw::LogLevel level;
    {
        const std::lock_guard lock(m_mutex);
        level = m_totalLevel;
        total = takeTotal();
        m_written = 0;
        m_open = 0;
        m_openLevel = Fw::LogWarning;
        m_last.clear();
        m_total = 0;
        m_totalLevel = Fw::LogWarning;
    }
    if (!total.empty())
        logUncounted(level, total);
}

std::string LogLimiter::takeCount()
{
    if (m_open == 0)
        return {};
    std::string text = fmt::format("{} more log lines caused by {} left out; the last: {}", m_open, m_source, m_last);
    m_open = 0;
    m_openLevel = Fw::LogWarning;
    m_budget -= (static_cast<int64_t>(text.size()) + LineBytes) * 1000;
    return text;
}

std::string LogLimiter::takeTotal()
{
    // The open count is part of the total.
    if (m_total == 0)
        return {};
    std::string text = fmt::format("{} log lines caused by {} left out in all; the last: {}", m_total, m_source, m_last);
    m_budget -= (static_cast<int64_t>(text.size()) + LineBytes) * 1000;
    return text;
}

void LogLimiter::logUncounted(Fw::LogLevel level, std::string_view text)
{
    LogLimiter* const open = t_current;
    t_current = nullptr;
    g_logger.log(level, text);
    t_current = open;
}

LogLimiter::Scope::Scope(LogLimiter& limiter) : m_outer(t_current) { t_current = &limiter; }

LogLimiter::Scope::Scope(LogLimiter* limiter) : m_outer(t_current)
{
    if (limiter)
        t_current = limiter;
}

LogLimiter::Scope::~Scope() { t_current = m_outer; }
