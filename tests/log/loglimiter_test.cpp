#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <fmt/format.h>

#include "base/core/dispatcher.h"
#include "base/core/thread.h"
#include "base/log/logger.h"
#include "base/log/loglimiter.h"

// Named: the log tests are compiled as one unit.
namespace loglimitertest {

int64_t g_now = 0;
int64_t fakeClock() { return g_now; }

int g_tracebacks = 0;
std::string countingTraceback()
{
    ++g_tracebacks;
    return "\nstack traceback:";
}

struct Line
{
    Fw::LogLevel level;
    std::string text;
    bool operator==(const Line&) const = default;
};

void PrintTo(const Line& line, std::ostream* os) { *os << int(line.level) << " '" << line.text << "'"; }

class LogLimiterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_now = 1'000'000;
        g_tracebacks = 0;
        g_dispatcherThreadIndex = -1;
        g_logger.setLevel(Fw::LogDebug);
        g_dispatcher.poll();
        g_logger.setOnLog([this](Fw::LogLevel level, std::string_view text, int64_t) {
            m_lines.push_back({level, std::string(text)});
        });
    }
    void TearDown() override
    {
        g_logger.setOnLog(nullptr);
        g_logger.setTracebackProvider(nullptr);
        g_dispatcher.poll();
    }
    // The lines logged since the last call.
    std::vector<Line> taken()
    {
        g_dispatcher.poll();
        return std::exchange(m_lines, {});
    }
    static std::vector<Line> errors(int from, int to)
    {
        std::vector<Line> out;
        for (int i = from; i <= to; ++i)
            out.push_back({Fw::LogError, fmt::format("e{}", i)});
        return out;
    }

    LogLimiter m_limiter{"the test peer", fakeClock};
    std::vector<Line> m_lines;
};

TEST_F(LogLimiterTest, AFewWholeThenOneCountASecondAndTheTotalAtTheEnd)
{
    int n = 0;
    const auto error = [&n] { g_logger.error("e{}", ++n); };
    {
        const LogLimiter::Scope scope(m_limiter);
        for (int i = 0; i < 25; ++i)
            error();
        EXPECT_EQ(taken(), errors(1, LogLimiter::Burst));

        g_now += 999;
        error();
        EXPECT_EQ(taken(), std::vector<Line>{});
        g_now += 1;
        error();
        EXPECT_EQ(taken(), (std::vector<Line>{
                               {Fw::LogError, "17 more log lines caused by the test peer left out; the last: e27"}}));

        // Below warning nothing is limited; a warning is counted.
        g_now += 500;
        g_logger.info("news");
        g_logger.warning("w29");
        EXPECT_EQ(taken(), (std::vector<Line>{{Fw::LogInfo, "news"}}));
        g_now += 1000;
        g_logger.warning("w30");
        EXPECT_EQ(taken(), (std::vector<Line>{
                               {Fw::LogWarning, "2 more log lines caused by the test peer left out; the last: w30"}}));
        g_logger.error("e31");
    }
    // Outside the scope nothing is limited.
    g_logger.error("elsewhere");
    EXPECT_EQ(taken(), (std::vector<Line>{{Fw::LogError, "elsewhere"}}));

    m_limiter.finish();
    EXPECT_EQ(taken(), (std::vector<Line>{
                           {Fw::LogError, "20 log lines caused by the test peer left out in all; the last: e31"}}));
    // A new source starts with the few whole again; an end without losses says nothing.
    const LogLimiter::Scope scope(m_limiter);
    g_logger.error("again");
    m_limiter.finish();
    EXPECT_EQ(taken(), (std::vector<Line>{{Fw::LogError, "again"}}));
}

TEST_F(LogLimiterTest, AQuietSpellLetsTheFewThroughAgain)
{
    const LogLimiter::Scope scope(m_limiter);
    for (int i = 1; i <= LogLimiter::Burst + 3; ++i) {
        g_now += 100;
        g_logger.error("e{}", i);
    }
    EXPECT_EQ(taken(), errors(1, LogLimiter::Burst));
    g_now += LogLimiter::CountEveryMillis;
    g_logger.error("e14");
    EXPECT_EQ(taken(), (std::vector<Line>{
                           {Fw::LogError, "4 more log lines caused by the test peer left out; the last: e14"}}));
    g_now += LogLimiter::QuietMillis - 1;
    g_logger.error("e15");
    EXPECT_EQ(taken(), std::vector<Line>{});
    g_now += LogLimiter::QuietMillis;
    g_logger.error("e16");
    // The count of the last ones first, then the new one whole.
    EXPECT_EQ(taken(), (std::vector<Line>{
                           {Fw::LogError, "1 more log lines caused by the test peer left out; the last: e15"},
                           {Fw::LogError, "e16"}}));
}

TEST_F(LogLimiterTest, ALeftOutTraceBuildsNoTraceback)
{
    g_logger.setTracebackProvider(countingTraceback);
    const LogLimiter::Scope scope(m_limiter);
    for (int i = 0; i < 1000; ++i)
        g_logger.traceError("traced {}", i);
    EXPECT_EQ(g_tracebacks, LogLimiter::Burst);
    const std::vector<Line> lines = taken();
    ASSERT_EQ(lines.size(), size_t(LogLimiter::Burst));
    EXPECT_EQ(lines[0].text, "traced 0\nstack traceback:\nat:\n\t[C++]: Logger::traceError");

    // A long or many-lined message is quoted by its first line, cut short.
    g_now += LogLimiter::CountEveryMillis;
    g_logger.error("{}\nsecond line", std::string(500, 'x'));
    const std::vector<Line> count = taken();
    ASSERT_EQ(count.size(), 1u);
    EXPECT_EQ(count[0].text,
              "991 more log lines caused by the test peer left out; the last: " +
                  std::string(LogLimiter::QuotedBytes, 'x') + "...");
}

} // namespace loglimitertest
