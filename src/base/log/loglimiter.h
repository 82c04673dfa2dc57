#pragma once
// Bounds what one source of outside input (a game connection) can make the
// log write. While a Scope of a limiter is open on a thread, every warning
// and error that thread logs passes through it: the first few in full, then
// at most one line a second with the count of those left out, and the count
// of the whole source at its end. After a quiet spell the few pass again.
#include <cstdint>
#include <string>
#include <string_view>

#include "base/log/loglevel.h"

class LogLimiter
{
public:
    // Milliseconds of a steady clock; tests give their own.
    using Clock = int64_t (*)();

    static constexpr int Burst = 10;
    static constexpr int64_t CountEveryMillis = 1000;
    static constexpr int64_t QuietMillis = 10000;
    // The last line left out is quoted in the count up to this length.
    static constexpr size_t QuotedBytes = 160;

    // `source` names the cause in the count lines ("the game server").
    explicit LogLimiter(std::string source, Clock clock = nullptr);

    // Whether the message is to be written. One that is not is counted; the
    // count is logged once a second has passed since the first uncounted one.
    bool admit(Fw::LogLevel level, std::string_view message);
    // The source has ended: logs the total left out, if any, and starts afresh.
    void finish();

    // The limiter whose scope is open on this thread; null when none.
    static LogLimiter* current();

    class Scope
    {
    public:
        explicit Scope(LogLimiter& limiter);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        LogLimiter* m_outer;
    };

private:
    void logCount();
    // Past any open scope: a count line is never counted itself.
    static void logUncounted(Fw::LogLevel level, std::string_view text);

    std::string m_source;
    Clock m_clock;
    int m_written = 0;
    int64_t m_lastSeen = 0;
    // Left out since the last count line: their number, highest level, the
    // first line of the last one, and when the first of them came.
    uint64_t m_open = 0;
    Fw::LogLevel m_openLevel = Fw::LogWarning;
    std::string m_last;
    int64_t m_openSince = 0;
    uint64_t m_total = 0;
    Fw::LogLevel m_totalLevel = Fw::LogWarning;
};
