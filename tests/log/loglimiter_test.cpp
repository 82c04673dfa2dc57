#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "base/core/dispatcher.h"
#include "base/core/thread.h"
#include "base/core/threadpool.h"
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

        // The few are warnings and errors: an info line passes while the
        // budget lasts; a warning is counted.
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

// A budget overdrawn by a line's traceback, quiet for as long as its refill
// from there takes, is full again: as many lines pass as in a new one.
TEST_F(LogLimiterTest, AnOverdrawnBudgetQuietLongEnoughIsFull)
{
    const LogLimiter::Scope scope(m_limiter);
    const std::string text(1000, 'i');
    // Lines of the text that pass in one millisecond (a count line may come
    // with the first left out).
    const auto passing = [&] {
        for (int n = 0;; ++n) {
            g_logger.info("{}", text);
            const std::vector<Line> lines = taken();
            if (std::find(lines.begin(), lines.end(), Line{Fw::LogInfo, text}) == lines.end())
                return n;
        }
    };
    const int full = passing();
    EXPECT_EQ(full, int(LogLimiter::BudgetBytes / (1000 + LogLimiter::LineBytes)));
    for (const int64_t overdraft : {int64_t(0), LogLimiter::BudgetBytes, 10 * LogLimiter::BudgetBytes}) {
        SCOPED_TRACE(overdraft);
        m_limiter.spend(size_t(overdraft));
        // A second more for the count line the last round ended with.
        g_now += (LogLimiter::BudgetBytes + overdraft) * 1000 / LogLimiter::BytesPerSecond + 1000;
        EXPECT_EQ(passing(), full);
    }
}

// The open count of a quiet spell's end waits out the second since the last
// count line, and carries what came until then.
TEST_F(LogLimiterTest, OneCountLineASecondAlsoWhereAQuietSpellEnds)
{
    const LogLimiter::Scope scope(m_limiter);
    for (int i = 1; i <= LogLimiter::Burst + 1; ++i)
        g_logger.error("e{}", i);
    EXPECT_EQ(taken(), errors(1, LogLimiter::Burst));
    // A quiet spell of the few later, with the budget spent: lines left out
    // for their bytes count the first one's second, then open a new count...
    g_now += LogLimiter::QuietMillis;
    m_limiter.spend(size_t(2 * LogLimiter::BudgetBytes));
    g_logger.info("i1");
    g_logger.info("i2");
    // ...that the error ending the spell does not log in the same millisecond.
    g_logger.error("e13");
    EXPECT_EQ(taken(), (std::vector<Line>{
                           {Fw::LogError, "2 more log lines caused by the test peer left out; the last: i1"}}));
    g_now += LogLimiter::CountEveryMillis - 1;
    g_logger.info("i3");
    EXPECT_EQ(taken(), std::vector<Line>{});
    g_now += 1;
    g_logger.info("i4");
    EXPECT_EQ(taken(), (std::vector<Line>{
                           {Fw::LogError, "4 more log lines caused by the test peer left out; the last: i4"}}));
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

// Ten minutes of the injected clock: `lines` lines of `level` and `bytes`
// bytes every `everyMillis`.
struct Flood
{
    const char* name;
    Fw::LogLevel level;
    size_t bytes;
    int lines;
    int64_t everyMillis;
    bool paced = false; // a person's pace: every line written
};

// What the file sink adds to a line: "[YYYY-MM-DD hh:mm:ss.mmm] [level] ", a line end.
size_t fileBytes(Fw::LogLevel level, size_t textBytes)
{
    const size_t name = level == Fw::LogInfo ? 4 : level == Fw::LogWarning ? 7 : 5;
    return 30 + name + textBytes;
}

TEST_F(LogLimiterTest, AFloodWritesUnder10MBAnHourAndCountsWhatIsLeftOutAPersonsPaceLosesNothing)
{
    constexpr int64_t Minutes = 10;
    constexpr double BoundAnHour = 10e6;
    const Flood floods[] = {
        {"says of 1,000 characters, 10 a frame", Fw::LogInfo, 1000, 10, 16},
        {"short lines, 100 a frame", Fw::LogInfo, 20, 100, 16},
        {"warnings of 200 characters, 10 a frame", Fw::LogWarning, 200, 10, 16},
        {"10 errors of 60,000 characters every 10.5 s", Fw::LogError, 60'000, 10, 10'500},
        {"a person's pace: 300 lines a minute", Fw::LogInfo, 100, 1, 200, true},
    };
    for (const Flood& flood : floods) {
        SCOPED_TRACE(flood.name);
        const auto source = std::make_shared<LogLimiter>("the test peer", fakeClock);
        const std::string text(flood.bytes, 'f');
        size_t written = 0, whole = 0;
        std::string first, total;
        g_logger.setOnLog([&](Fw::LogLevel level, std::string_view line, int64_t) {
            written += fileBytes(level, line.size());
            if (line == text) {
                ++whole;
                if (first.empty())
                    first = line;
            } else if (line.find(" left out in all; ") != std::string_view::npos) {
                total = line;
            }
        });
        const int64_t end = g_now + Minutes * 60'000;
        uint64_t caused = 0;
        for (; g_now < end; g_now += flood.everyMillis) {
            const LogLimiter::Scope scope(*source);
            for (int i = 0; i < flood.lines; ++i, ++caused)
                g_logger.log(flood.level, text);
            g_dispatcher.poll();
        }
        source->finish();
        g_dispatcher.poll();

        EXPECT_LT(double(written) * 60 / Minutes, BoundAnHour) << written << " bytes in " << Minutes << " minutes";
        EXPECT_EQ(first, text);
        if (flood.paced) {
            EXPECT_EQ(whole, caused) << total;
            continue;
        }
        ASSERT_FALSE(total.empty());
        EXPECT_EQ(whole + std::stoull(total), caused) << total;
    }
}

TEST_F(LogLimiterTest, WorkPostedUnderAScopeRunsUnderItsLimiter)
{
    // The logic thread is this one: lines of other threads come through it.
    struct LogicThread
    {
        LogicThread() { g_dispatcherThreadIndex = currentThreadIndex(); }
        ~LogicThread() { g_dispatcherThreadIndex = -1; }
    } logic;
    auto source = std::make_shared<LogLimiter>("the test peer", fakeClock);
    {
        const LogLimiter::Scope scope(*source);
        for (int i = 0; i < 4; ++i) {
            g_dispatcher.addEvent([] { g_logger.error("event"); });
            g_dispatcher.scheduleEvent([] { g_logger.error("scheduled"); }, 0);
            g_dispatcher.deferEvent([] { g_logger.error("deferred"); });
            g_dispatcher.addEvent([] { throw std::runtime_error("thrown"); });
            // Written by this thread once the worker has handed it over.
            g_threadPool.detach([] { g_logger.error("on a worker"); });
        }
        // Posted by posted work: still under the limiter.
        g_dispatcher.addEvent([] { g_dispatcher.addEvent([] { g_logger.error("posted by an event"); }); });
    }
    g_dispatcher.addEvent([] { g_logger.error("posted outside"); });
    g_threadPool.wait();
    const std::weak_ptr<LogLimiter> held = source;
    source.reset();
    EXPECT_FALSE(held.expired()) << "the posted work holds the limiter";

    std::vector<Line> lines;
    for (int pass = 0; pass < 10; ++pass)
        for (Line& line : taken())
            lines.push_back(std::move(line));
    EXPECT_TRUE(held.expired()) << "nothing it carries is left to run";

    // 21 lines caused: the first few whole, the rest in the total, which
    // comes once the last of them has run; the line posted outside is whole.
    ASSERT_EQ(lines.size(), size_t(LogLimiter::Burst + 2)) << lines.size();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), Line{Fw::LogError, "posted outside"}), 1);
    EXPECT_EQ(lines.back().text.substr(0, lines.back().text.find(';')),
              "11 log lines caused by the test peer left out in all");
    for (const Line& line : lines)
        EXPECT_TRUE(line.text == "event" || line.text == "scheduled" || line.text == "deferred" ||
                    line.text == "event 'Event' failed: thrown" || line.text == "on a worker" ||
                    line.text == "posted by an event" || line.text == "posted outside" ||
                    line.text.find(" left out in all; the last: ") != std::string::npos)
            << line.text;
}

} // namespace loglimitertest
