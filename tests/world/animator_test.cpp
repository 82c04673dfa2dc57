// The sprite animator on a ManualClock: loaded from catalogue records that
// tools/make-assets.py encodes and from legacy records it writes, the loop
// rules, the phase for a caller's timer, reset and the total duration.
#include <gtest/gtest.h>

#include <set>

#include "animatorkit.h"
#include "base/log/filestream.h"

using animatorkit::ClockTest;
using animatorkit::fromCatalogue;

namespace {

// Gives the fields without enclosing braces, so a caller can append more, such as " loop_count:
// 4", before fromCatalogue wraps them in an animation block.
std::string phases(const std::string& sync, const std::string& loop, std::initializer_list<std::pair<int, int>> durations)
{
    std::string text = "synchronized: " + sync + " loop_type: " + loop;
    for (const auto& [low, high] : durations)
        text += " sprite_phase { duration_min: " + std::to_string(low) + " duration_max: " + std::to_string(high) + " }";
    return text;
}

// Each pair is followed by a blank, the last one too, so expected strings end in a blank: "50/80
// 20/20 ".
std::string durations(const Animator& a)
{
    std::string out;
    for (const Animator::PhaseDuration& d : a.getPhaseDurations())
        out += std::to_string(d.minimum) + "/" + std::to_string(d.maximum) + " ";
    return out;
}

// Names the suite; the manual clock, the fixed random seed and at() come from ClockTest.
class AnimatorTest : public ClockTest
{
};

} // namespace

TEST_F(AnimatorTest, CatalogueRecordsLoad)
{
    const auto a = fromCatalogue({
        phases("true", "ANIMATION_LOOP_TYPE_INFINITE", {{100, 100}, {200, 200}}),
        phases("false", "ANIMATION_LOOP_TYPE_PINGPONG", {{10, 20}, {30, 30}, {40, 50}}) + " loop_count: 4",
        phases("false", "ANIMATION_LOOP_TYPE_COUNTED", {{0, 0}, {0, 0}}) + " default_start_phase: 1",
        phases("true", "ANIMATION_LOOP_TYPE_INFINITE", {{0, 0}, {50, 80}, {0, 0}, {20, 20}}),
        phases("true", "ANIMATION_LOOP_TYPE_INFINITE", {{0, 0}, {0, 30}, {0, 0}}),
        phases("true", "ANIMATION_LOOP_TYPE_INFINITE", {{70000, 65536 + 90}, {1, 1}, {1, 1}}) + " default_start_phase: 258",
        phases("true", "ANIMATION_LOOP_TYPE_INFINITE", {{10, 10}, {10, 10}}) + " default_start_phase: 5",
    });
    // Fatal, because the checks below index all seven animators.
    ASSERT_EQ(a.size(), 7u);
    EXPECT_FALSE(a[0]->isAsync());
    // The three loop types load as 0 for infinite, -1 for ping-pong and 1 for counted without a
    // loop_count.
    EXPECT_EQ(a[0]->getLoopMode(), 0);
    EXPECT_EQ(a[0]->getLoopCount(), 0) << "no loop_count in the record";
    EXPECT_EQ(a[0]->getAnimationPhases(), 2);
    EXPECT_TRUE(a[1]->isAsync());
    EXPECT_EQ(a[1]->getLoopMode(), -1);
    EXPECT_EQ(a[1]->getLoopCount(), 4);
    EXPECT_EQ(a[2]->getLoopMode(), 1) << "a counted animation plays once";
    EXPECT_EQ(a[2]->getStartPhase(), 1);
    EXPECT_EQ(durations(*a[2]), "1/1 1/1 ") << "all zero: 1 ms phases";
    // Phases without a duration borrow a real one. Phase 2 gets 50/80 as phase 0 does, not the
    // 20/20 that follows it.
    EXPECT_EQ(durations(*a[3]), "50/80 50/80 50/80 20/20 ");
    EXPECT_EQ(durations(*a[4]), "0/30 0/30 0/30 ") << "a maximum above its minimum is a real duration";
    // 70000 - 65536 = 4464 and 65626 - 65536 = 90. The minimum ends up above the maximum, and the
    // pair is kept in that order.
    EXPECT_EQ(durations(*a[5]), "4464/90 1/1 1/1 ") << "16 bits of each";
    // 258 = 256 + 2, and 2 is a valid index among three phases.
    EXPECT_EQ(a[5]->getStartPhase(), 2) << "the low byte of the start phase";
    EXPECT_EQ(a[6]->getStartPhase(), 0) << "a start beyond the phases is the first phase";
    at(1000);
    EXPECT_LT(a[6]->getPhase(), 2);
    EXPECT_EQ(Animator().getLoopCount(), 1) << "a fresh animator";
}

TEST_F(AnimatorTest, SynchronousPhaseFollowsTheClock)
{
    // In a cycle of 600 ms, phase 0 covers 0 to 99, phase 1 covers 100 to 299 and phase 2 covers
    // 300 to 599.
    const auto a = fromCatalogue({phases("true", "ANIMATION_LOOP_TYPE_INFINITE", {{100, 100}, {200, 200}, {300, 300}})});
    Animator& sync = *a[0];
    // 1350 = 2 x 600 + 150, which lies in phase 1; that phase ends at 300, so 150 ms remain.
    at(1350); // total 600, t = 150
    EXPECT_EQ(sync.getPhase(), 1);
    EXPECT_EQ(sync.getRemaining(), 150);
    EXPECT_EQ(sync.getPhase(), 1) << "the same frame advances nothing";
    EXPECT_EQ(sync.getRemaining(), 150);
    at(1400);
    EXPECT_EQ(sync.getPhase(), 1);
    EXPECT_EQ(sync.getRemaining(), 100);
    at(1500);
    EXPECT_EQ(sync.getPhase(), 2);
    EXPECT_EQ(sync.getRemaining(), 300);
    at(1800);
    EXPECT_EQ(sync.getPhase(), 0) << "an infinite animation wraps";
    // 9450 = 15 x 600 + 450. The gap is longer than a whole cycle, so stepping one phase on from
    // the last call would give phase 1 instead of 2.
    at(9000 + 450); // a long gap: from the clock again (t = 450)
    EXPECT_EQ(sync.getPhase(), 2);
    EXPECT_EQ(sync.getRemaining(), 150);
    // 19850 = 33 x 600 + 50. The reset leaves a synchronous animation in step with the clock: 50
    // ms remain, not the full 100 of a fresh phase.
    at(19800 + 50); // t = 50
    sync.resetAnimation();
    EXPECT_EQ(sync.getPhase(), 0);
    EXPECT_EQ(sync.getRemaining(), 50);
}

TEST_F(AnimatorTest, LoopRulesStepByStep)
{
    struct Row
    {
        const char* loop;
        int phaseCount;
        std::vector<int> expected; // after the reset, then one advance per 100 ms
        bool completes;
    } const rows[] = {
        {"ANIMATION_LOOP_TYPE_COUNTED", 3, {0, 1, 2, 2, 2}, true},
        {"ANIMATION_LOOP_TYPE_INFINITE", 3, {0, 1, 2, 0, 1}, false},
        {"ANIMATION_LOOP_TYPE_PINGPONG", 4, {0, 1, 2, 3, 2, 1, 0, 1, 2}, false},
        {"ANIMATION_LOOP_TYPE_PINGPONG", 2, {0, 1, 0, 1}, false},
    };
    for (const Row& row : rows) {
        std::string text = "synchronized: false loop_type: " + std::string(row.loop);
        for (int i = 0; i < row.phaseCount; ++i)
            text += " sprite_phase { duration_min: 100 duration_max: 100 }";
        const auto a = fromCatalogue({text});
        Animator& animator = *a[0];
        at(1000);
        animator.resetAnimation();
        std::vector<int> seen;
        for (size_t i = 0; i < row.expected.size(); ++i) {
            // The first pass is still at the moment of the reset and sees phase 0. Each later one
            // is exactly one phase duration further on.
            at(1000 + 100 * int64_t(i));
            seen.push_back(animator.getPhase());
        }
        EXPECT_EQ(seen, row.expected) << row.loop << " over " << row.phaseCount;
        EXPECT_EQ(animator.isComplete(), row.completes) << row.loop;
        // A jump far past the end. Only the counted animation has a fixed answer here, since it no
        // longer advances.
        at(100000);
        if (row.completes) {
            EXPECT_EQ(animator.getPhase(), row.phaseCount - 1) << "a counted animation stays on its last phase";
        }
        animator.resetAnimation();
        EXPECT_FALSE(animator.isComplete()) << "a reset starts over";
        EXPECT_EQ(animator.getPhase(), 0);
    }
}

// The phase is worked out from the caller's timer, so a const animator will do. The maxima count,
// divided by the speed: at 2.0 each phase lasts 100 / 2 = 50 ms, so 49 is phase 0 and 50 is phase
// 1. At 100 ms the cycle is over: the last phase is returned and the timer restarts.
TEST_F(AnimatorTest, PhaseForACallersTimer)
{
    const auto a = fromCatalogue({phases("false", "ANIMATION_LOOP_TYPE_INFINITE", {{10, 100}, {10, 100}})});
    const Animator& animator = *a[0];
    struct Row
    {
        float speed;
        int elapsed;
        int phase;
        bool restarted;
    } const rows[] = {
        {2.0f, 0, 0, false}, {2.0f, 49, 0, false}, {2.0f, 50, 1, false}, {2.0f, 60, 1, false},
        {2.0f, 99, 1, false}, {2.0f, 100, 1, true}, {2.0f, 120, 1, true}, {1.0f, 60, 0, false},
        {1.0f, 150, 1, false}, {0.5f, 399, 1, false}, {0.0f, 60, 0, false}, {1e-30f, 5000, 0, false},
    };
    for (const Row& row : rows) {
        at(1000);
        // A new timer for each row, started after the clock is set, because a restart in one row
        // would spoil the next.
        Stopwatch timer;
        at(1000 + row.elapsed);
        EXPECT_EQ(animator.getPhaseAt(timer, row.speed), row.phase) << row.speed << " at " << row.elapsed;
        EXPECT_EQ(timer.elapsed(), row.restarted ? 0 : row.elapsed) << row.speed << " at " << row.elapsed;
    }
}

TEST_F(AnimatorTest, RandomStartPhasesAndDurationsStayInTheirRanges)
{
    // A start phase of 255 asks for a random one, unlike the 5 above, which falls back to phase 0.
    const auto a = fromCatalogue({phases("false", "ANIMATION_LOOP_TYPE_INFINITE", {{100, 300}, {5, 5}, {7, 9}}) +
                                  " default_start_phase: 255"});
    const Animator& animator = *a[0];
    std::set<int> starts, durations;
    // With 300 draws from three values, each is all but certain to appear, so the sets below can
    // be compared exactly. The fixed seed makes the run repeatable.
    for (int i = 0; i < 300; ++i) {
        starts.insert(animator.getStartPhase());
        durations.insert(animator.getPhaseDuration(2));
        const int first = animator.getPhaseDuration(0);
        ASSERT_TRUE(first >= 100 && first <= 300) << first;
        ASSERT_EQ(animator.getPhaseDuration(1), 5);
    }
    EXPECT_EQ(starts, (std::set<int>{0, 1, 2})) << "never the phase count";
    EXPECT_EQ(durations, (std::set<int>{7, 8, 9}));
    // An index outside the phases, on either side, gives 0.
    EXPECT_EQ(animator.getPhaseDuration(3), 0);
    EXPECT_EQ(animator.getPhaseDuration(-1), 0);
}

TEST_F(AnimatorTest, TotalDurationSumsInThirtyTwoBits)
{
    const auto a = fromCatalogue({
        phases("false", "ANIMATION_LOOP_TYPE_INFINITE", {{100, 40000}, {100, 40000}}),
        phases("false", "ANIMATION_LOOP_TYPE_COUNTED", {{100, 300}, {100, 200}}),
        phases("false", "ANIMATION_LOOP_TYPE_PINGPONG", {{100, 300}, {100, 200}}),
        phases("false", "ANIMATION_LOOP_TYPE_COUNTED", {{100, 30000}, {100, 20000}}),
    });
    // The maxima are summed: 40000 + 40000 = 80000, which in 16 bits would wrap to 80000 - 65536 =
    // 14464.
    EXPECT_EQ(a[0]->getTotalDuration(), 80000u) << "16 bits would end a long effect after 14464 ms";
    EXPECT_EQ(a[0]->getTotalDuration16(), 65535) << "saturated, not wrapped";
    EXPECT_EQ(a[1]->getTotalDuration(), 500u);
    EXPECT_EQ(a[2]->getTotalDuration(), 500u) << "back and forth counts once";
    // 30000 + 20000 fits the unsigned 16 bits, though not signed ones, and must come back
    // unchanged.
    EXPECT_EQ(a[3]->getTotalDuration16(), 50000);
}

TEST(AnimatorRecord, SerializeWritesTheLegacyRecordBack)
{
    // Two records of three phases each: synchronous with a random start
    // phase, and asynchronous counted twice.
    dvtest::TempDir dir("animator");
    // The returned text has one line per record, the offset in the file where it ends. The pairs
    // 65535/0 and 0/0 are there because this path must keep them as they are, without the filling
    // in that catalogue records get.
    const std::string offsets = dvtest::makeAssets({"things", (dir / "t.dat").string(), "-"}, R"({"version": 1098,
        "features": [59], "records": [
        {"category": 0, "groups": [{"phases": 3, "anim": {"sync": 1, "loop": -1, "start": -1,
            "durations": [[100, 200], [50, 50], [65535, 0]]}}]},
        {"category": 0, "groups": [{"phases": 3, "anim": {"sync": 0, "loop": 2, "start": 1,
            "durations": [[7, 9], [1, 1], [0, 0]]}}]}]})");
    const std::string file = dvtest::readFile(dir / "t.dat");
    const auto ends = dvtest::lines(offsets);
    ASSERT_EQ(ends.size(), 2u);
    // A record: 0xFF, width, height, layers, three pattern counts, the phase
    // count, the animator record, three sprite ids.
    constexpr size_t AnimatorAt = 8, AnimatorSize = 1 + 4 + 1 + 3 * 8;
    size_t start = 0;
    for (const std::string& end : ends) {
        const std::string record = file.substr(start, std::stoul(end) - start);
        start = std::stoul(end);
        // Checks the fixed offset as well: if the bytes in front changed, this would fail before
        // the slice is compared.
        ASSERT_EQ(uint8_t(record[AnimatorAt - 1]), 3) << "the phase count in front of the animator";
        const std::string written = record.substr(AnimatorAt, AnimatorSize);

        FileStream in("in", std::string(written));
        Animator animator;
        // The phase count is passed in because it stands before the slice, not within it.
        animator.unserialize(3, in);
        FileStream out("out", std::string());
        animator.serialize(out);
        ASSERT_EQ(out.size(), AnimatorSize);
        // Writing left the position at the end, so it goes back to the start before the bytes are
        // read.
        out.seek(0);
        std::string back(AnimatorSize, '\0');
        out.read(back.data(), 1, AnimatorSize);
        EXPECT_EQ(back, written);
    }
}
