/*
 * Feeds timed records to a statistics store and compares its text reports with exact expected
 * output. Records are summed by type and name, and those above one millisecond also enter a
 * separate slow list; the two are reported and cleared separately. Most tests use a fresh store
 * and a manual clock that reads 1000000 µs until moved, while the scope tests go through the
 * global store and compare before and after. Widget reports walk a fake tree, and a last group of
 * threads adds records while reports are being written.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/core/stats.h"
#include "clock_fixture.h"

namespace {

// The time is in microseconds; the pretty reports show whole milliseconds.
StatRecord rec(uint64_t time, std::string name, std::string extra = {})
{
    return StatRecord{time, std::move(name), std::move(extra)};
}

// The newline that ends a report adds no empty last line, and an empty report gives no lines at
// all, so the size is the header plus the entries.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

class StatsTest : public ManualClockTest
{
protected:
    Stats stats;
};

} // namespace

TEST_F(StatsTest, TotalsReportInBothForms)
{
    // Clearing starts the measured period at the present clock; the 10000 added next is what the
    // Cpu share is taken of.
    stats.clear(1);
    clock.advanceMicros(10000);
    stats.add(1, rec(3000, "DrawMap"));
    stats.add(1, rec(1000, "DrawMap"));
    stats.add(1, rec(2000, "SwapBuffers"));
    // DrawMap has 4000 of 6000 recorded, cut to 66 %, and 4000 of 10000 elapsed, 40 %. The larger
    // total comes first.
    EXPECT_EQ(stats.get(1, 10, true),
              "Function                                     Calls Time (ms)  Time (%)   Cpu (%)\n"
              "DrawMap                                          2         4        66        40\n"
              "SwapBuffers                                      1         2        33        20\n");
    // The header holds type, limit, clock, recorded total and elapsed time, all times in
    // microseconds.
    EXPECT_EQ(stats.get(1, 10, false), "Stats|1|10|1010000|6000|10000\nDrawMap|2|4000\nSwapBuffers|1|2000\n");
}

TEST_F(StatsTest, LongNamesAreCutInThePrettyForm)
{
    const std::string name(60, 'N');
    // No clear() comes first, and the report is still filled: a type that was never cleared does
    // not start its period at the present clock.
    stats.add(2, rec(2000, name));
    const auto pretty = lines(stats.get(2, 5, true));
    ASSERT_EQ(pretty.size(), 2u);
    // The name is cut to 45 characters so that the Calls column still ends at 50; the raw form
    // keeps all 60.
    EXPECT_EQ(pretty[1].substr(0, 50), std::string(45, 'N') + "    1");
    EXPECT_EQ(lines(stats.get(2, 5, false))[1], name + "|1|2000");
}

TEST_F(StatsTest, LimitCountsEntryLines)
{
    for (int i = 0; i < 5; ++i)
        stats.add(1, rec(10 + i, "n" + std::to_string(i)));
    // The limit is the last index shown, not a count: 2 gives three entries, 100 gives the five
    // there are, and a negative limit leaves the header alone.
    const struct { int limit; size_t entryLines; } cases[] = {{-5, 0}, {-1, 0}, {0, 1}, {2, 3}, {4, 5}, {100, 5}};
    for (const auto& c : cases) {
        EXPECT_EQ(lines(stats.get(1, c.limit, true)).size(), 1 + c.entryLines) << c.limit;
        EXPECT_EQ(lines(stats.get(1, c.limit, false)).size(), 1 + c.entryLines) << c.limit;
    }
    EXPECT_EQ(lines(stats.get(1, 0, false))[1], "n4|1|14") << "largest total first";
}

TEST_F(StatsTest, EmptyReports)
{
    EXPECT_EQ(stats.get(1, 10, true), "") << "never measured";
    // The call is counted, but a total of 0 leaves nothing to take a share of, so the report is
    // empty.
    stats.add(1, rec(0, "free"));
    EXPECT_EQ(stats.totals(1, "free").calls, 1u);
    EXPECT_EQ(stats.get(1, 10, true), "") << "total time 0";
    // Types outside the range must be ignored by adding, reporting and clearing alike; 6 is still
    // accepted elsewhere in these tests.
    for (int type : {-1, 7, 1000}) {
        stats.add(type, rec(5000, "x"));
        EXPECT_EQ(stats.get(type, 10, true), "");
        EXPECT_EQ(stats.getSlow(type, 10, 0, true), "");
        stats.clear(type);
        stats.clearSlow(type);
    }
    stats.clear(1);
    // The clock has not moved since clear(), so the elapsed time is 0 and no Cpu share can be
    // formed.
    stats.add(1, rec(5, "now"));
    EXPECT_EQ(stats.get(1, 10, false), "") << "no time has passed in the period";
}

TEST_F(StatsTest, SlowThresholdIsAboveOneMillisecond)
{
    // Exactly 1000 µs is counted in the totals but is not slow; 1001 is both.
    stats.add(3, rec(1000, "exact"));
    stats.add(3, rec(1001, "over"));
    EXPECT_EQ(stats.totals(3, "exact").calls, 1u);
    EXPECT_EQ(stats.slowCount(3), 1u);
    // The header ends with the minimum time asked for and the clock. An empty description still
    // leaves its closing bar.
    EXPECT_EQ(stats.getSlow(3, 10, 0, false), "Slow|3|10|0|1000000\nover|1001|\n");
}

TEST_F(StatsTest, SlowListFormsFilterAndOrder)
{
    stats.add(4, rec(1500, "a", "x=1"));
    stats.add(4, rec(2500, "b"));
    stats.add(4, rec(5000, "slow", "x=1"));
    // The minimum of 2 is in milliseconds and drops the 1500 µs record; 2500 µs stays and is shown
    // as 2.
    EXPECT_EQ(stats.getSlow(4, 10, 2, true),
              "Function                                 Time (ms)   Extra description\n"
              "slow                                             5                 x=1\n"
              "b                                                2                    \n");
    // The limit works as in get(): 0 still shows one entry, -1 only the header.
    EXPECT_EQ(lines(stats.getSlow(4, 0, 0, false)).size(), 2u);
    EXPECT_EQ(lines(stats.getSlow(4, -1, 0, false)).size(), 1u);
}

TEST_F(StatsTest, SlowListIsCappedDroppingTheOldest)
{
    // Five records more than the list holds, so r0 to r4 must go and r5 becomes the oldest left.
    constexpr int total = 10001 + 5;
    for (int i = 0; i < total; ++i)
        stats.add(6, rec(2000, "r" + std::to_string(i)));
    EXPECT_EQ(stats.slowCount(6), 10001u);
    const auto out = lines(stats.getSlow(6, 20000, 0, false));
    ASSERT_EQ(out.size(), 1u + 10001u);
    // All times are equal, so the order shows that the newest record comes first.
    EXPECT_EQ(out[1], "r10005|2000|");
    EXPECT_EQ(out.back(), "r5|2000|");
    EXPECT_EQ(stats.totals(6, "r0").calls, 1u) << "dropped records stay counted";
}

TEST_F(StatsTest, ClearIsPerTypeAndKeepsTheSlowList)
{
    stats.add(1, rec(3000, "one"));
    stats.add(2, rec(3000, "two"));
    stats.clear(1);
    EXPECT_EQ(stats.totals(1, "one").calls, 0u);
    EXPECT_EQ(stats.totals(2, "two").calls, 1u);
    // Header and one entry: the record outlived clear(), which resets only the totals.
    EXPECT_EQ(lines(stats.getSlow(1, 10, 0, false)).size(), 2u);
    stats.clearSlow(1);
    EXPECT_EQ(lines(stats.getSlow(1, 10, 0, false)).size(), 1u);
    EXPECT_EQ(stats.slowCount(2), 1u);
    stats.clearAll();
    EXPECT_EQ(stats.totals(2, "two").calls, 0u);
    EXPECT_EQ(stats.slowCount(2), 0u);
}

TEST_F(StatsTest, PauseDropsRecordsUntilResume)
{
    stats.add(1, rec(10, "p"));
    stats.pause();
    stats.add(1, rec(10, "p"));
    stats.add(1, rec(5000, "new"));
    EXPECT_EQ(stats.totals(1, "p").calls, 1u);
    EXPECT_EQ(stats.totals(1, "new").calls, 0u);
    EXPECT_EQ(stats.slowCount(1), 0u);
    stats.resume();
    // Records made during the pause are lost, not held back, so this is the second call and not
    // the third.
    stats.add(1, rec(10, "p"));
    EXPECT_EQ(stats.totals(1, "p").calls, 2u);
    EXPECT_EQ(stats.totals(1, "p").time, 20u);
}

TEST_F(StatsTest, ScopedStatMeasuresItsLifetime)
{
    // The global store is shared with other tests, so only the growth since here is checked.
    const auto before = g_stats.totals(5, "scoped-probe");
    const auto slowBefore = g_stats.slowCount(5);
    {
        ScopedStat outer(5, "scoped-probe", "outer");
        clock.advanceMicros(700);
        {
            // The inner scope ends first with 500; the outer one also covers that time and records
            // 700 + 500 = 1200.
            ScopedStat inner(5, "scoped-probe");
            clock.advanceMicros(500);
        }
    }
    const auto after = g_stats.totals(5, "scoped-probe");
    EXPECT_EQ(after.calls, before.calls + 2);
    EXPECT_EQ(after.time, before.time + 500 + 1200);
    EXPECT_EQ(g_stats.slowCount(5), slowBefore + 1) << "only the outer scope took over 1 ms";
}

namespace {
// A widget tree of fake widgets: pointers into storage, never dereferenced.
class FakeTree : public WidgetInspector
{
public:
    // Each widget is the address of its own byte in the storage, which serves only as a distinct
    // key. At most 128 can be made; a null parent leaves the widget outside the tree unless it is
    // set as root.
    UIWidget* make(std::string id, std::string source, UIWidget* parent)
    {
        auto* w = reinterpret_cast<UIWidget*>(&storage[next++]);
        ids[w] = std::move(id);
        sources[w] = std::move(source);
        if (parent)
            kids[parent].push_back(w);
        return w;
    }
    UIWidget* root() const override { return rootWidget; }
    std::vector<UIWidget*> children(UIWidget* w) const override
    {
        auto it = kids.find(w);
        // A widget without children has no entry in the map, so the lookup must not assume one.
        return it == kids.end() ? std::vector<UIWidget*>{} : it->second;
    }
    std::string id(UIWidget* w) const override { return ids.at(w); }
    std::string source(UIWidget* w) const override { return sources.at(w); }
    // A fixed count of 2 makes the reported sums easy to check: 55 widgets give 110.
    long useCount(UIWidget*) const override { return 2; }

    UIWidget* rootWidget = nullptr;

private:
    char storage[128] = {};
    int next = 0;
    std::map<UIWidget*, std::vector<UIWidget*>> kids;
    std::map<UIWidget*, std::string> ids, sources;
};
} // namespace

TEST_F(StatsTest, WidgetsInfo)
{
    FakeTree tree;
    std::vector<UIWidget*> all;
    tree.rootWidget = tree.make("R", "main.otui", nullptr);
    UIWidget* a = tree.make("A", "main.otui", tree.rootWidget);
    UIWidget* b = tree.make("B", "main.otui", tree.rootWidget);
    all = {tree.rootWidget, a, b};
    for (int i = 0; i < 55; ++i)
        all.push_back(tree.make("a" + std::to_string(i), "a.otui", a));
    for (int i = 0; i < 4; ++i)
        all.push_back(tree.make("b" + std::to_string(i), "main.otui", b));
    // No parent, so the walk from the root cannot reach these and they are reported as unused.
    for (int i = 0; i < 3; ++i)
        all.push_back(tree.make("o" + std::to_string(i), "orphan.otui", nullptr));
    UIWidget* gone = tree.make("gone", "main.otui", nullptr);
    for (UIWidget* w : all)
        stats.addWidget(w);
    // Added and removed again: 66 were added in all, 1 removed, 65 are left.
    stats.addWidget(gone);
    stats.removeWidget(gone);
    stats.addTexture();
    stats.addTexture();
    stats.addTexture();
    stats.removeTexture();
    stats.addCreature();
    // The store is given the address of a local tree, which must live as long as reports are made
    // from it.
    stats.setWidgetInspector(&tree);

    // R counts all descendants: A, B, 55 and 4 make 61. B with its 4, and main.otui with its 7
    // widgets, get no line, while the unused part lists even a group of 3.
    EXPECT_EQ(stats.getWidgetsInfo(2, true),
              "Widgets: 65 (1/66/3)\nTextures: 2 (1/3)\nCreatures: 1 (0/1)\nThings: 0 (0/0)\n"
              "Active widgets (Widget|Childerns)\nR|61\n-A|55\n"
              "\n\nAll Widgets (Source|Widgets|UseCount)\n\na.otui|55|110\n"
              "\n\nUnused Widgets (Source|Widgets|UseCount)\n\norphan.otui|3|6\n");
    // A first argument of 0 empties the list of active widgets but not the lists by source.
    EXPECT_EQ(stats.getWidgetsInfo(0, false),
              "65|1|66|3\n2|1|3\n1|0|1\n0|0|0\n"
              "Active widgets (Widget|Childerns)\n"
              "AllWidgets|Source|Widgets|UseCount\na.otui|55|110\n"
              "UnusedWidgets|Source|Widgets|UseCount\norphan.otui|3|6\n");
}

// Threads adding under shared and own names while another writes reports:
// every call is counted once, and each report is whole.
TEST(StatsThreads, ConcurrentAddsAndReports)
{
    Stats stats;
    constexpr int threads = 4, perThread = 20000;
    std::atomic<int> finished{0};
    std::vector<std::thread> adders;
    for (int t = 0; t < threads; ++t)
        adders.emplace_back([&, t] {
            const std::string own = "own" + std::to_string(t);
            for (int i = 0; i < perThread; ++i) {
                stats.add(2, "shared", 1);
                stats.add(2, own, 2);
                // True 20 times in each thread, which makes 80 slow records in all, far below the
                // cap of the list.
                if (i % 1000 == 0)
                    stats.add(2, "slow", Stats::SlowMicros + 1, own);
            }
            finished++;
        });
    int reports = 0;
    // Goes on until the adders are done and at least ten reports were made, so reports overlap the
    // adding but also exist if it ends early.
    while (finished.load() < threads || reports < 10) {
        // A line torn by a concurrent add would have the wrong number of bars; the names used
        // contain none.
        for (const std::string& line : lines(stats.get(2, 100, false)))
            EXPECT_EQ(std::count(line.begin(), line.end(), '|'), line.starts_with("Stats|") ? 5 : 2) << line;
        for (const std::string& line : lines(stats.getSlow(2, 5, 0, false)))
            EXPECT_EQ(std::count(line.begin(), line.end(), '|'), line.starts_with("Slow|") ? 4 : 2) << line;
        ++reports;
    }
    for (auto& a : adders)
        a.join();
    // Exact sums are due only now, after the joins: 4 * 20000 = 80000 calls of 1 µs.
    EXPECT_EQ(stats.totals(2, "shared").calls, uint32_t(threads * perThread));
    EXPECT_EQ(stats.totals(2, "shared").time, uint64_t(threads * perThread));
    for (int t = 0; t < threads; ++t)
        EXPECT_EQ(stats.totals(2, "own" + std::to_string(t)).time, uint64_t(2 * perThread));
    EXPECT_EQ(stats.slowCount(2), size_t(threads * perThread / 1000));
}

TEST_F(StatsTest, AScopeOverAClockSetBackRecordsNoTime)
{
    const auto before = g_stats.totals(5, "set-back-probe");
    const auto slowBefore = g_stats.slowCount(5);
    {
        ScopedStat scope(5, "set-back-probe");
        // The scope began at 1000000, so its time is -500000. It must be recorded as 0; as an
        // unsigned number it would be huge and land in the slow list.
        clock.setMicros(500'000);
    }
    const auto after = g_stats.totals(5, "set-back-probe");
    EXPECT_EQ(after.calls, before.calls + 1);
    EXPECT_EQ(after.time, before.time);
    EXPECT_EQ(g_stats.slowCount(5), slowBefore);
}
