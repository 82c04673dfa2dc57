#pragma once
// Bounds what one source of outside input (a game connection) can make the
// log write. While a Scope of a limiter is open on a thread, every line below
// fatal that thread writes passes through it. Each line spends its bytes from
// a budget that refills at a steady rate; warnings and errors also pass only
// a few at a time: after a quiet spell the first few, then none until the
// next quiet spell. What is left out is counted in a line at most once a
// second, and in all at the source's end: when the limiter goes. Work posted
// while a scope is open (events, pool tasks, lines handed to the logic
// thread) carries the limiter, when a shared pointer holds it, and runs
// under it; so the source's owner drops its pointer when the source ends,
// and the total comes once nothing the source caused is left to run.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "base/log/loglevel.h"

class LogLimiter : public std::enable_shared_from_this<LogLimiter>
{
public:
    // Milliseconds of a steady clock; tests give their own.
    using Clock = int64_t (*)();

    static constexpr int Burst = 10;
    static constexpr int64_t CountEveryMillis = 1000;
    static constexpr int64_t QuietMillis = 10000;
    // The last line left out is quoted in the count up to this length.
    static constexpr size_t QuotedBytes = 160;
    // The byte budget: full at the start, refilled at BytesPerSecond up to
    // BudgetBytes, so an hour writes at most about 7.5 MB.
    static constexpr int64_t BudgetBytes = 128 * 1024;
    static constexpr int64_t BytesPerSecond = 2048;
    // What a line costs besides its text: the sinks' date, level and line end.
    static constexpr int64_t LineBytes = 48;

    // `source` names the cause in the count lines ("the game server").
    explicit LogLimiter(std::string source, Clock clock = nullptr);
    // finish().
    ~LogLimiter();
    LogLimiter(const LogLimiter&) = delete;
    LogLimiter& operator=(const LogLimiter&) = delete;

    // Whether the message is to be written; its bytes are spent when it is.
    // One that is not is counted; the count is logged once a second has
    // passed since the first uncounted one.
    bool admit(Fw::LogLevel level, std::string_view message);
    // Bytes an admitted line grew by after it was judged (its traceback).
    void spend(size_t bytes);
    // Logs the total left out, if any, and starts the few afresh; the byte
    // budget goes on.
    void finish();

    // The limiter whose scope is open on this thread; null when none.
    static LogLimiter* current() { return t_current; }
    // The open scope's limiter, for work this thread hands over; null when
    // none is open or its limiter is not held by a shared pointer.
    static std::shared_ptr<LogLimiter> carried()
    {
        return t_current ? t_current->weak_from_this().lock() : nullptr;
    }

    class Scope
    {
    public:
        explicit Scope(LogLimiter& limiter);
        // A null limiter leaves the open scope as it is.
        explicit Scope(LogLimiter* limiter);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        LogLimiter* m_outer;
    };

private:
    // Read by every post of an event: inline, and no guard of a constructor.
    static constinit thread_local LogLimiter* t_current;

    void refill(int64_t now);
    // The open count, or the total, as a line's text; empty when there is
    // none. A count line is always written: its bytes are spent here.
    std::string takeCount();
    std::string takeTotal();
    // Past any open scope: a count line is never counted itself.
    static void logUncounted(Fw::LogLevel level, std::string_view text);

    const std::string m_source;
    const Clock m_clock;
    // Any thread judges while no logic loop runs; it judges alone after.
    std::mutex m_mutex;
    int m_written = 0;
    int64_t m_lastSeen = 0;
    // The budget in thousandths of a byte, so a millisecond's refill is whole.
    int64_t m_budget = BudgetBytes * 1000;
    int64_t m_refilledAt = 0;
    // Left out since the last count line: their number, highest level, the
    // first line of the last one, and when the first of them came.
    uint64_t m_open = 0;
    Fw::LogLevel m_openLevel = Fw::LogWarning;
    std::string m_last;
    int64_t m_openSince = 0;
    uint64_t m_total = 0;
    Fw::LogLevel m_totalLevel = Fw::LogWarning;
};
