/*
 * Tests the process-wide g_logger through its outputs: the log file, the bounded history, the
 * callback and the end of the process on a fatal message. Lines logged on the logic thread are
 * stored at once, while other threads' lines go through g_dispatcher as long as
 * g_dispatcherThreadIndex names a logic thread; tests set that index by hand and call poll to run
 * what is queued. Because logger and dispatcher outlive a test, the fixture resets level,
 * callback, flags and queue around it, but the history carries over. Tests that end the process
 * run in a child, and the parent inspects the files it leaves.
 */
#include <chrono>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <spdlog/sinks/null_sink.h>
#include <spdlog/spdlog.h>

#include <fcntl.h>
#include <unistd.h>

#include "base/core/dispatcher.h"
#include "base/core/thread.h"
#include "base/log/logger.h"

namespace fs = std::filesystem;

namespace {

// Owns its text, since the callback hands over just a string_view.
struct Seen
{
    Fw::LogLevel level;
    std::string text;
    int64_t when;
};

// Reads the history by replaying it into a temporary callback. The callback refers to the local
// vector, so it must be removed before returning. As a side effect, a callback that a test had
// installed is gone afterwards.
std::vector<Seen> history()
{
    std::vector<Seen> seen;
    g_logger.setOnLog([&seen](Fw::LogLevel l, std::string_view t, int64_t w) { seen.push_back({l, std::string(t), w}); });
    g_logger.fireOldMessages();
    g_logger.setOnLog(nullptr);
    return seen;
}

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class LoggerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A death test's child runs the fixture again: it inherits the folder.
        const std::string key = std::string("DV_LOG_TEST_DIR_") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // The child has another process id and would compute another folder name. Through the
        // environment it gets the parent's folder, where the parent later looks for the log files.
        if (const char* inherited = std::getenv(key.c_str())) {
            dir = inherited;
        } else {
            dir = fs::temp_directory_path() / ("dv_log_" + std::to_string(::getpid()) + "_" +
                                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
            ::setenv(key.c_str(), dir.c_str(), 1);
        }
        fs::create_directories(dir);
        // The settings are global, so each is put back to a known value. The callback goes before
        // the poll below, so leftover events find none to call.
        g_logger.setLevel(Fw::LogDebug);
        g_logger.setOnLog(nullptr);
        g_fatalErrorInProgress = false;
        g_dispatcherThreadIndex = -1;
        g_dispatcher.poll(); // drop what earlier tests left
    }
    void TearDown() override
    {
        g_dispatcherThreadIndex = -1;
        g_fatalErrorInProgress = false;
        // Removed before the poll: a test's callback may refer to locals that no longer exist, and
        // queued log events would otherwise still reach it.
        g_logger.setOnLog(nullptr);
        g_logger.setLevel(Fw::LogDebug);
        g_dispatcher.poll();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    fs::path dir;
};

// A unique marker keeps each row apart from the 1000 entries around it.
std::string marker(const char* tag)
{
    // Static, so numbers do not repeat within a process even though the history survives from test
    // to test.
    static int counter = 0;
    return fmt::format("{}-{}", tag, ++counter);
}

bool kept(const std::string& text)
{
    for (const Seen& s : history())
        if (s.text == text)
            return true;
    return false;
}

} // namespace

TEST_F(LoggerTest, DropRules)
{
    struct Row { Fw::LogLevel level; Fw::LogLevel configured; bool fatal; bool written; };
    // Trace and debug are never written, even when the configured level would admit them. Other
    // lines need at least the configured level. While a fatal error is in progress info is dropped
    // too, but warnings and errors pass if the configured level lets them: an error at configured
    // level fatal is still dropped. The unknown value 9 ranks above error and passes in both
    // states.
    const Row rows[] = {
        {Fw::LogTrace, Fw::LogTrace, false, false},
        {Fw::LogDebug, Fw::LogTrace, false, false},
        {Fw::LogDebug, Fw::LogDebug, false, false},
        {Fw::LogInfo, Fw::LogDebug, false, true},
        {Fw::LogInfo, Fw::LogInfo, false, true},
        {Fw::LogInfo, Fw::LogWarning, false, false},
        {Fw::LogWarning, Fw::LogError, false, false},
        {Fw::LogError, Fw::LogError, false, true},
        {Fw::LogWarning, Fw::LogWarning, false, true},
        {Fw::LogInfo, Fw::LogDebug, true, false},
        {Fw::LogWarning, Fw::LogDebug, true, true},
        {Fw::LogError, Fw::LogDebug, true, true},
        {Fw::LogError, Fw::LogFatal, true, false},
        {static_cast<Fw::LogLevel>(9), Fw::LogError, false, true},
        {static_cast<Fw::LogLevel>(9), Fw::LogDebug, true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(fmt::format("level {} configured {} fatal {}", int(row.level), int(row.configured), row.fatal));
        g_logger.setLevel(row.configured);
        g_fatalErrorInProgress = row.fatal;
        const std::string text = marker("drop");
        g_logger.log(row.level, text);
        g_fatalErrorInProgress = false;
        g_logger.setLevel(Fw::LogDebug);
        EXPECT_EQ(kept(text), row.written);
    }
}

TEST_F(LoggerTest, FileSinkLineFormatAndLevelNames)
{
    const fs::path file = dir / "client.log";
    g_logger.setLogFile(file.string());
    // The sink stamps lines with the system clock, the history with time(),
    // which reads a coarser clock that can still show the last second when
    // the system clock shows the next.
    const auto now = [] { return std::chrono::system_clock::to_time_t(std::chrono::system_clock::now()); };
    const std::time_t historyBefore = std::time(nullptr);
    const std::time_t before = now();
    g_logger.info("plain {} text", 1);
    g_logger.warning("braces {} stay");
    g_logger.error(std::string_view("error {}"));
    g_logger.log(static_cast<Fw::LogLevel>(9), "nine");
    g_logger.debug("never");
    const std::time_t after = now();
    g_logger.setLogFile((dir / "other.log").string()); // closes the first file

    const std::string text = readFile(file);
    std::istringstream lines(text);
    // The info call has an argument and is formatted; the warning and the error are passed without
    // one, so their braces must survive. The debug line has no entry, and the check after the loop
    // makes sure no fifth line exists.
    const std::pair<const char*, const char*> expected[] = {
        {"info", "plain 1 text"}, {"warning", "braces {} stay"}, {"error", "error {}"}, {"info", "nine"}};
    std::string line;
    for (const auto& [level, message] : expected) {
        ASSERT_TRUE(std::getline(lines, line));
        // "[YYYY-MM-DD hh:mm:ss.mmm] [level] message"
        const std::string mask = "[dddd-dd-dd dd:dd:dd.ddd] [";
        // Guards the indexing below, which reads one character of the line for each character of
        // the mask.
        ASSERT_GT(line.size(), mask.size()) << line;
        for (size_t i = 0; i < mask.size(); ++i)
            ASSERT_TRUE(mask[i] == 'd' ? std::isdigit(static_cast<unsigned char>(line[i])) != 0 : line[i] == mask[i]) << line;
        EXPECT_EQ(line.substr(mask.size()), fmt::format("{}] {}", level, message));
        std::tm tm{};
        // Skips the opening bracket and takes the 19 characters of date and time up to the
        // seconds; the milliseconds are left out, as the bounds are whole seconds too.
        ASSERT_NE(strptime(line.substr(1, 19).c_str(), "%Y-%m-%d %H:%M:%S", &tm), nullptr);
        // Lets mktime work out whether daylight saving time applies; a zero here would shift the
        // result by an hour in summer.
        tm.tm_isdst = -1;
        const std::time_t when = std::mktime(&tm); // the sink writes local time
        EXPECT_GE(when, before);
        EXPECT_LE(when, after);
    }
    EXPECT_FALSE(std::getline(lines, line)) << line;

    const std::vector<Seen> seen = history();
    ASSERT_GE(seen.size(), 1u);
    // Level 9 is written as info and kept as 9.
    bool found = false;
    for (const Seen& s : seen)
        if (s.text == "nine") {
            EXPECT_EQ(int(s.level), 9);
            EXPECT_GE(s.when, int64_t(historyBefore));
            found = true;
        }
    EXPECT_TRUE(found);
}

TEST_F(LoggerTest, SecondLogFileTakesOver)
{
    const fs::path first = dir / "first.log", second = dir / "second.log";
    // Existing text shows that opening a log file truncates it: the old content must be gone at
    // the end.
    std::ofstream(second) << "old content\n";
    g_logger.setLogFile(first.string());
    g_logger.info("to the first");
    g_logger.setLogFile(second.string());
    g_logger.info("to the second");
    // Moving on to a third file closes the second, so its content is complete when read below.
    g_logger.setLogFile((dir / "third.log").string());

    const std::string a = readFile(first), b = readFile(second);
    EXPECT_NE(a.find("to the first"), std::string::npos);
    EXPECT_EQ(a.find("to the second"), std::string::npos);
    EXPECT_EQ(b.find("old content"), std::string::npos);
    EXPECT_EQ(b.find("to the first"), std::string::npos);
    EXPECT_NE(b.find("to the second"), std::string::npos);
}

TEST_F(LoggerTest, UnwritableLogFileFallsBackAndReports)
{
    std::ofstream(dir / "afile") << "a file, not a folder";
    // The parent of this path is a regular file, so the open fails whatever rights the test runs
    // with.
    const std::string bad = (dir / "afile" / "x.log").string();
    g_logger.setLogFile(bad);
    const std::vector<Seen> seen = history();
    ASSERT_GE(seen.size(), 2u);
    // A failed open leaves two entries, first the one with spdlog's reason and then the general
    // one. Both are addressed from the back because entries of earlier tests may precede them.
    const std::string& spdlogError = seen[seen.size() - 2].text;
    EXPECT_EQ(spdlogError.rfind("Unable to save log to '" + bad + "' using spdlog: ", 0), 0u) << spdlogError;
    EXPECT_EQ(seen.back().text, "Unable to save log to '" + bad + "'");
    EXPECT_EQ(seen.back().level, Fw::LogError);
}

TEST_F(LoggerTest, HistoryKeepsTheLastThousand)
{
    // One line more than the history holds: "ring 0" is pushed out, along with whatever earlier
    // tests left, so the oldest entry is "ring 1".
    for (int i = 0; i < 1001; ++i)
        g_logger.info("ring {}", i);
    const std::vector<Seen> seen = history();
    ASSERT_EQ(seen.size(), Logger::MAX_HISTORY);
    EXPECT_EQ(seen.front().text, "ring 1");
    EXPECT_EQ(seen.back().text, "ring 1000");
}

// Megabyte lines go to /dev/null rather than the test's output.
class StdoutSilenced
{
public:
    // Saves the real descriptor before the body replaces it. The flush sends text already buffered
    // to the real output; without it that text would end in /dev/null.
    StdoutSilenced() : m_saved(::dup(STDOUT_FILENO))
    {
        std::fflush(stdout);
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        ::dup2(null, STDOUT_FILENO);
        ::close(null);
    }
    ~StdoutSilenced()
    {
        // Must come before the descriptor is restored, or the buffered long lines would still
        // reach the real output.
        std::fflush(stdout);
        ::dup2(m_saved, STDOUT_FILENO);
        ::close(m_saved);
    }

private:
    int m_saved;
};

// The history keeps the newest messages that fit in its bytes as well as in
// its count; a message longer than all of them is not kept and pushes none out.
TEST_F(LoggerTest, HistoryIsBoundedInBytes)
{
    constexpr size_t Bound = Logger::MAX_HISTORY_BYTES;
    struct Row
    {
        const char* name;
        size_t length;
        int lines;
        int kept;         // of the row's lines, the newest
        size_t entries;   // in all, after MAX_HISTORY short lines before the row
    };
    // Sixteen lines of a sixteenth fill the byte bound exactly, so 16 of 20 stay and the short
    // lines are gone. One line of the full bound leaves room for nothing else. One byte more and
    // the line is not stored, so the short lines remain. In the last row the count is the limit:
    // 1000 of 1001 stay.
    const Row rows[] = {
        {"sixteenth", Bound / 16, 20, 16, 16},
        {"whole", Bound, 2, 1, 1},
        {"over", Bound + 1, 2, 0, Logger::MAX_HISTORY},
        {"short", 1000, 1001, 1000, Logger::MAX_HISTORY},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        {
            const StdoutSilenced quiet;
            // Fills the history by count first, so a row's result does not depend on the rows or
            // tests before it.
            for (size_t i = 0; i < Logger::MAX_HISTORY; ++i)
                g_logger.info("before {}", i);
            for (int i = 0; i < row.lines; ++i) {
                // The five-digit number sits right after the name and a colon, where the check
                // below parses it back; resize then pads the line to its exact length.
                std::string line = fmt::format("{}:{:05d}:", row.name, i);
                line.resize(row.length, 'x');
                g_logger.info(line);
            }
        }
        const std::vector<Seen> seen = history();
        size_t bytes = 0;
        std::vector<int> rowLines;
        for (const Seen& s : seen) {
            bytes += s.text.size();
            if (s.text.starts_with(std::string(row.name) + ":")) {
                EXPECT_EQ(s.text.size(), row.length);
                rowLines.push_back(std::stoi(s.text.substr(std::strlen(row.name) + 1, 5)));
            }
        }
        EXPECT_LE(bytes, Bound);
        EXPECT_EQ(seen.size(), row.entries);
        ASSERT_EQ(rowLines.size(), size_t(row.kept));
        // Kept lines must be the newest and in order: with 20 lines and 16 kept, k = 0 expects
        // number 4 and k = 15 expects 19.
        for (int k = 0; k < row.kept; ++k)
            EXPECT_EQ(rowLines[k], row.lines - row.kept + k);
        // The row's lines are the newest; the short lines before them the oldest.
        if (row.kept > 0)
            EXPECT_EQ(seen.back().text.substr(0, std::strlen(row.name)), row.name);
        else
            EXPECT_EQ(seen.back().text, fmt::format("before {}", Logger::MAX_HISTORY - 1));
    }
}

TEST_F(LoggerTest, OnLogRunsOnlyThroughTheDispatcher)
{
    std::vector<std::string> heard;
    g_logger.setOnLog([&heard](Fw::LogLevel, std::string_view t, int64_t) { heard.emplace_back(t); });
    g_logger.warning("heard later");
    // Logging merely queues the callback, even on this thread; it runs in the poll.
    EXPECT_TRUE(heard.empty());
    g_dispatcher.poll();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0], "heard later");

    // A callback removed before the event runs is not called.
    g_logger.warning("not heard");
    // The event is already queued at this point, so the logger has to look for the callback when
    // the event runs, not when the line is logged.
    g_logger.setOnLog(nullptr);
    g_dispatcher.poll();
    EXPECT_EQ(heard.size(), 1u);
}

TEST_F(LoggerTest, OtherThreadsAreRepostedWhileTheLogicLoopRuns)
{
    // Declares this thread the logic thread, as if its loop were running, so the worker below
    // counts as a foreign one.
    g_dispatcherThreadIndex = currentThreadIndex();
    std::thread worker([] {
        g_logger.info("from the worker");
        g_logger.traceWarning("traced on the worker");
    });
    worker.join();
    g_logger.info("from the logic thread");
    // Returns the index of the oldest entry that starts with the text, or -1. A prefix is compared
    // because traceWarning appends the function's name after the message.
    auto position = [](const std::string& text) {
        const std::vector<Seen> seen = history();
        for (size_t i = 0; i < seen.size(); ++i)
            if (seen[i].text.rfind(text, 0) == 0)
                return int(i);
        return -1;
    };
    EXPECT_EQ(position("from the worker"), -1);
    EXPECT_EQ(position("traced on the worker"), -1);
    g_dispatcher.poll();
    const int worker1 = position("from the worker"), worker2 = position("traced on the worker"),
              logic = position("from the logic thread");
    ASSERT_GE(worker1, 0);
    ASSERT_GE(worker2, 0);
    // The logic thread's line was logged last but stored at once, while the worker's lines waited
    // for the poll. Among themselves they keep the order they were logged in.
    EXPECT_LT(logic, worker1);
    EXPECT_LT(worker1, worker2);

    // Once the run has ended every thread writes directly.
    g_dispatcherThreadIndex = -1;
    std::thread after([] { g_logger.info("direct after the run"); });
    after.join();
    EXPECT_GE(position("direct after the run"), 0);
}

// A line that must be out before the process ends (a lost display's) is
// written at once by the thread that says it, while the logic loop runs on
// another; the level rules still hold.
TEST_F(LoggerTest, LogNowWritesAtOnceFromAnyThread)
{
    g_dispatcherThreadIndex = currentThreadIndex();
    std::thread worker([] {
        g_logger.logNow(Fw::LogError, "said at once");
        g_logger.logNow(Fw::LogDebug, "below the written levels");
    });
    worker.join();
    // Read before any poll, so the line cannot have come through the dispatcher. The debug line
    // was logged after it, so finding the error last also shows that the debug line was dropped.
    std::vector<Seen> seen = history();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().text, "said at once");
    EXPECT_EQ(seen.back().level, Fw::LogError);
    g_dispatcher.poll();
    // The poll would run a queued copy or a late debug line, and either would become the newest
    // entry.
    seen = history();
    EXPECT_EQ(seen.back().text, "said at once") << "written once, and nothing else";
}

TEST_F(LoggerTest, LogFuncCutsTheFunctionText)
{
    struct Row { const char* function; const char* suffix; };
    // The suffix holds the last word before the opening parenthesis, without return type, calling
    // convention, parameters or qualifiers. Where nothing is left, as with "(int)" or an empty
    // text, no "at:" block is added at all.
    const Row rows[] = {
        {"void __cdecl ns::Widget::draw(int, float) const", "\nat:\n\t[C++]: ns::Widget::draw"},
        {"ns::plain", "\nat:\n\t[C++]: ns::plain"},
        {"int main(void)", "\nat:\n\t[C++]: main"},
        {"", ""},
        {"(int)", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.function);
        const std::string text = marker("func");
        g_logger.logFunc(Fw::LogWarning, text, row.function);
        EXPECT_EQ(history().back().text, text + row.suffix);
    }
    g_logger.traceError("traced {}", 7);
    // The trace functions add the name of the logger's own method here, not that of the test
    // calling them.
    EXPECT_EQ(history().back().text, "traced 7\nat:\n\t[C++]: Logger::traceError");
    g_logger.traceDebug("dropped"); // debug never passes
    EXPECT_EQ(history().back().text, "traced 7\nat:\n\t[C++]: Logger::traceError");
}

// The process ends inside the logger: run it in a child.
class LoggerDeathTest : public LoggerTest {};

TEST_F(LoggerDeathTest, FatalEndsTheProcessWithStatus255)
{
    // In this style the child starts the test program anew and runs this test from its beginning,
    // SetUp included, instead of continuing from a fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const fs::path file = dir / "fatal.log";
    EXPECT_EXIT(
        {
            ::unsetenv("DISPLAY");
            g_logger.setLogFile(file.string());
            g_logger.fatal("the end {braces}");
        },
        ::testing::ExitedWithCode(255), "FATAL ERROR: the end \\{braces\\}");
    // Read in the parent after the child has ended, so the critical line must have reached the
    // disk before the exit. The braces are kept since the message is not used as a format string.
    const std::string text = readFile(file);
    EXPECT_NE(text.find("] [critical] the end {braces}\n"), std::string::npos) << text;
}

TEST_F(LoggerDeathTest, FatalFromAWorkerEndsTheProcessAtOnce)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const fs::path file = dir / "worker.log";
    // With the logic thread named, an ordinary line from the worker would wait for a poll that
    // never comes here. A fatal one has to end the process from the worker itself; status 3 would
    // reveal that it returned.
    EXPECT_EXIT(
        {
            ::unsetenv("DISPLAY");
            g_logger.setLogFile(file.string());
            g_dispatcherThreadIndex = currentThreadIndex();
            std::thread([] { g_logger.fatal("worker gave up"); }).join();
            // Never reached: the worker ended the process without a re-post.
            std::_Exit(3);
        },
        ::testing::ExitedWithCode(255), "FATAL ERROR: worker gave up");
    EXPECT_NE(readFile(file).find("[critical] worker gave up"), std::string::npos);
}

TEST_F(LoggerDeathTest, WithoutTheLibraryLoggerStandardErrorGetsPrefixes)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const fs::path file = dir / "fallback.log";
    // spdlog refuses a second logger of the same name, which forces the plain output path. There
    // the lines carry no time stamp, a warning gets a prefix and info none, and history, standard
    // error and file hold the same text. Status 1 tells a wrong history apart from the expected 7.
    // The exact count of two relies on the child being a fresh process.
    EXPECT_EXIT(
        {
            // The name taken before the logger's first use makes its creation fail.
            spdlog::register_logger(std::make_shared<spdlog::logger>("pallirex", std::make_shared<spdlog::sinks::null_sink_mt>()));
            g_logger.setLogFile(file.string());
            g_logger.warning("careful");
            g_logger.info("plain");
            const std::vector<Seen> seen = history();
            if (seen.size() != 2 || seen[0].text != "WARNING: careful" || seen[1].text != "plain")
                std::_Exit(1);
            std::fflush(nullptr);
            std::_Exit(7);
        },
        ::testing::ExitedWithCode(7), "WARNING: careful\nplain\n");
    // The whole file is compared, so a time stamp or any extra line would fail the test.
    EXPECT_EQ(readFile(file), "WARNING: careful\nplain\n");
}

TEST_F(LoggerDeathTest, FatalShowsTheInstalledBoxBeforeEnding)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The pattern fixes the order: the message goes to standard error first, then the box is
    // called, then the process ends. The closing $ allows no output after the box, and the box
    // receives the message without the "FATAL ERROR: " prefix.
    EXPECT_EXIT(
        {
            g_logger.setFatalErrorBox([](std::string_view message) {
                // The precision argument limits the output to the view's length, since a
                // string_view need not end in a null character.
                std::fprintf(stderr, "box shows <%.*s>\n", int(message.size()), message.data());
            });
            g_logger.fatal("shown as passed");
        },
        ::testing::ExitedWithCode(255), "FATAL ERROR: shown as passed\nbox shows <shown as passed>\n$");
}
