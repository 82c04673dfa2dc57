// libFuzzer target for the log limiter, on a clock the input moves.
// Input: operations of two bytes, a kind (low three bits) and an argument:
// 0, 1, 2 judge a line of info, warning or error of 8 x argument bytes;
// 3, 4, 5 move the clock on by the argument in milliseconds, seconds or
// minutes; 6 spends argument KiB past the lines (a traceback); 7 finishes.
// Properties: the byte budget is what a bucket gives that starts full and
// refills at the rate up to its size however long the clock stood, less
// every line written (count lines too) and every byte spent, and an info line
// passes exactly when its bytes fit in it; a warning or error that passes
// fits too. At most one count line comes a second. Each total says how many
// lines were left out since the last one, and the counts before it add up to
// no more than that.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "base/log/logger.h"
#include "base/log/loglimiter.h"

// This target's own logger: the limiter writes its count lines here.
Logger g_logger;
std::atomic<bool> g_fatalErrorInProgress{false};

namespace {

std::vector<std::string> g_written; // the count and total lines of the current operation

int64_t g_now = 0;
int64_t fuzzClock() { return g_now; }

void check(bool ok, const char* what)
{
    if (!ok) {
        fprintf(stderr, "broken property: %s\n", what);
        std::abort();
    }
}

uint64_t leadingNumber(const std::string& text) { return std::strtoull(text.c_str(), nullptr, 10); }

} // namespace

void Logger::log(Fw::LogLevel, std::string_view message) { g_written.emplace_back(message); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    constexpr int64_t Full = LogLimiter::BudgetBytes * 1000;
    g_now = 1'000'000'000; // a first reading far from zero
    g_written.clear();
    int64_t budget = Full; // thousandths of a byte, as the limiter keeps it
    int64_t lastCount = INT64_MIN / 2;
    uint64_t leftOut = 0, counted = 0;
    const auto account = [&] {
        for (const std::string& line : g_written) {
            budget -= (int64_t(line.size()) + LogLimiter::LineBytes) * 1000;
            if (line.find(" left out in all; ") != std::string::npos) {
                check(leadingNumber(line) == leftOut, "a total that is not the number left out");
                check(counted <= leftOut, "counts that add up to more than the total");
                leftOut = counted = 0;
            } else if (line.find(" more log lines caused by ") != std::string::npos) {
                check(g_now - lastCount >= LogLimiter::CountEveryMillis, "two count lines within a second");
                lastCount = g_now;
                counted += leadingNumber(line);
            } else {
                check(false, "a line the limiter wrote that is neither a count nor a total");
            }
        }
        g_written.clear();
    };
    {
        LogLimiter limiter("the fuzzer", fuzzClock);
        // The limiter's first reading refills from zero: it starts full.
        int64_t refilledAt = 0;
        const auto refill = [&] {
            // Without a cap on the time: the clock moves by at most hours here.
            budget = std::min(Full, budget + (g_now - refilledAt) * LogLimiter::BytesPerSecond);
            refilledAt = g_now;
        };
        std::string text;
        for (size_t at = 0; at + 1 < size; at += 2) {
            const int kind = data[at] & 7;
            const int arg = data[at + 1];
            if (kind <= 2) {
                static constexpr Fw::LogLevel Levels[] = {Fw::LogInfo, Fw::LogWarning, Fw::LogError};
                text.assign(size_t(arg) * 8, char('a' + at % 26));
                refill();
                const int64_t cost = (int64_t(text.size()) + LogLimiter::LineBytes) * 1000;
                const bool fits = cost <= budget;
                const bool admitted = limiter.admit(Levels[kind], text);
                if (kind == 0)
                    check(admitted == fits, "an info line judged against another budget than the bucket's");
                else
                    check(!admitted || fits, "a line written past the budget");
                if (admitted)
                    budget -= cost;
                else
                    ++leftOut;
                account();
            } else if (kind <= 5) {
                static constexpr int64_t Units[] = {1, 1000, 60'000};
                g_now += arg * Units[kind - 3];
            } else if (kind == 6) {
                limiter.spend(size_t(arg) * 1024);
                budget -= int64_t(arg) * 1024 * 1000;
            } else {
                limiter.finish();
                account();
            }
        }
    }
    account();
    check(leftOut == 0, "lines left out and never counted in a total");
    return 0;
}
