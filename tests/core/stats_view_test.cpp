// Adding by name view and by whole record: the same totals, extra texts and
// slow list, and the entry kept for a repeated name never outlives a clear
// or stands for another name.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "base/core/stats.h"
#include "clock_fixture.h"

namespace {

class StatsViewTest : public ManualClockTest
{
protected:
    Stats stats;
};

// The slow list without its first line, which holds the time of asking.
std::string slowLines(Stats& s, int type)
{
    const std::string text = s.getSlow(type, 10, 0, false);
    return text.substr(text.find('\n') + 1);
}

} // namespace

TEST_F(StatsViewTest, ViewAndRecordAgree)
{
    Stats byRecord;
    struct Row { uint64_t micros; const char* name; const char* extra; };
    const Row rows[] = {
        {10, "Widget:onLayoutUpdate", ""},
        {1500, "Widget:onLayoutUpdate", "late"},
        {999, "Net:poll", "first extra"},
        {1000, "Net:poll", "second extra"},
        {1001, "Net:poll", "slow"},
        {2500, "Draw", "frame 3"},
        {7, "Widget:onLayoutUpdate", ""},
    };
    for (const Row& r : rows) {
        byRecord.add(1, StatRecord{r.micros, r.name, r.extra});
        stats.add(1, std::string_view(r.name), r.micros, r.extra);
    }
    for (const char* name : {"Widget:onLayoutUpdate", "Net:poll", "Draw"}) {
        SCOPED_TRACE(name);
        const Stats::Totals a = byRecord.totals(1, name), b = stats.totals(1, name);
        EXPECT_EQ(a.calls, b.calls);
        EXPECT_EQ(a.time, b.time);
        EXPECT_EQ(a.extra, b.extra);
    }
    EXPECT_EQ(stats.totals(1, "Net:poll").calls, 3u);
    EXPECT_EQ(stats.totals(1, "Net:poll").time, 3000u);
    EXPECT_EQ(stats.totals(1, "Net:poll").extra, "first extra");
    EXPECT_EQ(stats.totals(1, "Widget:onLayoutUpdate").calls, 3u);
    EXPECT_EQ(slowLines(stats, 1), "Draw|2500|frame 3\nNet:poll|1001|slow\nWidget:onLayoutUpdate|1500|late\n");
    EXPECT_EQ(slowLines(byRecord, 1), slowLines(stats, 1));
    stats.pause();
    stats.add(1, std::string_view("Net:poll"), 5, "");
    EXPECT_EQ(stats.totals(1, "Net:poll").calls, 3u);
}

// One buffer rewritten in place between adds: the same address names
// different entries, and a name equal to the last one but elsewhere is that entry.
TEST_F(StatsViewTest, RepeatedNamesAreComparedByText)
{
    std::string name = "Class:onA";
    stats.add(4, std::string_view(name), 1, "");
    name.back() = 'B';
    stats.add(4, std::string_view(name), 2, "");
    stats.add(4, std::string_view(name), 3, "");
    const std::string again = "Class:onB";
    stats.add(4, std::string_view(again), 4, "");
    stats.add(4, StatRecord{5, "Class:onA", ""});
    EXPECT_EQ(stats.totals(4, "Class:onA").calls, 2u);
    EXPECT_EQ(stats.totals(4, "Class:onA").time, 6u);
    EXPECT_EQ(stats.totals(4, "Class:onB").calls, 3u);
    EXPECT_EQ(stats.totals(4, "Class:onB").time, 9u);
    EXPECT_EQ(stats.totals(4, "Class:on").calls, 0u);
}

// After a clear the entry added to last is gone: adding its name again
// starts a new entry with the new extra text (the sanitizer build sees a use
// of a freed entry).
TEST_F(StatsViewTest, ClearsForgetTheLastEntry)
{
    const struct { const char* name; void (*clear)(Stats&); } clears[] = {
        {"clear of the type", [](Stats& s) { s.clear(3); }},
        {"clearAll", [](Stats& s) { s.clearAll(); }},
    };
    for (const auto& c : clears) {
        SCOPED_TRACE(c.name);
        stats.add(3, std::string_view("Event"), 10, "old");
        stats.add(3, StatRecord{10, "Event", "old"});
        c.clear(stats);
        EXPECT_EQ(stats.totals(3, "Event").calls, 0u);
        stats.add(3, std::string_view("Event"), 4, "new");
        stats.add(3, StatRecord{6, "Event", "newer"});
        EXPECT_EQ(stats.totals(3, "Event").calls, 2u);
        EXPECT_EQ(stats.totals(3, "Event").time, 10u);
        EXPECT_EQ(stats.totals(3, "Event").extra, "new");
        stats.clearAll();
    }
    // A clear of another type leaves the type's entries alone.
    stats.add(2, std::string_view("Draw"), 1, "");
    stats.clear(5);
    stats.add(2, std::string_view("Draw"), 1, "");
    EXPECT_EQ(stats.totals(2, "Draw").calls, 2u);
}

// A scope given a name built for it and one given a view count alike.
TEST_F(StatsViewTest, ScopesOfEveryNameFormCount)
{
    const auto before = g_stats.totals(5, "view-probe:onX").calls;
    {
        ScopedStat a(5, std::string("view-probe:onX"));
        ScopedStat b(5, std::string_view("view-probe:onX"));
        ScopedStat c(5, StatName{"view-probe:onX", {}});
        ScopedStat d(5, StatName{{}, std::string("view-probe:onX")});
        clock.advanceMicros(3);
    }
    EXPECT_EQ(g_stats.totals(5, "view-probe:onX").calls, before + 4);
}
