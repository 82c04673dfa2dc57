// Scheduled events against a std::multimap of due times, which keeps equal
// keys in insertion order: posts and passes interleave, each pass runs only
// part of what waits, and cycles come back into the set.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "base/core/dispatcher.h"
#include "clock_fixture.h"

namespace {

class ScheduledOrderTest : public ManualClockTest
{
public:
    void SetUp() override
    {
        ManualClockTest::SetUp();
        dispatcher.init(2);
    }
    EventDispatcher dispatcher{2, false};
};

} // namespace

TEST_F(ScheduledOrderTest, PartialPassesRunWhatIsDueInDueThenInsertionOrder)
{
    uint32_t seed = 2024;
    auto next = [&seed](uint32_t range) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % range;
    };
    // Due time to id, in the order the ids entered the dispatcher's set.
    std::multimap<int64_t, int> model;
    std::map<int, ScheduledEventPtr> cycles;
    constexpr int period = 17, cycleRuns = 3;
    std::vector<int> ran;
    std::map<int, int> cycleRunsSeen;
    int id = 0;
    for (int step = 0; step < 400; ++step) {
        const int posts = static_cast<int>(next(12));
        for (int i = 0; i < posts; ++i) {
            const int delay = static_cast<int>(next(40)) - 5;
            const int me = id++;
            dispatcher.scheduleEvent([&ran, me] { ran.push_back(me); }, delay);
            model.emplace(g_clock.millis() + delay, me);
        }
        if (step % 25 == 0) {
            const int me = id++;
            cycles[me] = dispatcher.cycleEvent([&ran, me] { ran.push_back(me); }, period);
            model.emplace(g_clock.millis() + period, me);
        }
        dispatcher.poll();
        // The pass ran every entry due by now, in the model's order.
        std::vector<int> expected;
        std::vector<std::pair<int64_t, int>> again;
        for (auto it = model.begin(); it != model.end() && it->first <= g_clock.millis(); it = model.erase(it)) {
            expected.push_back(it->second);
            // A cycle that ran comes back one period on, ahead of the next
            // step's posts; after its last wanted run it is cancelled.
            if (auto c = cycles.find(it->second); c != cycles.end()) {
                ++cycleRunsSeen[it->second];
                if (c->second->cyclesExecuted() < cycleRuns)
                    again.emplace_back(it->first + period, it->second);
                else
                    c->second->cancel();
            }
        }
        for (const auto& entry : again)
            model.insert(entry);
        ASSERT_EQ(ran, expected) << "step " << step;
        ran.clear();
        advance(next(9));
    }
    EXPECT_GT(id, 1500);
    for (const auto& [me, c] : cycles) {
        EXPECT_EQ(cycleRunsSeen[me], cycleRuns) << me;
        EXPECT_TRUE(c->isCanceled()) << me;
    }
}
