// One animator shared by two recorders on their own threads, as the map and
// the interface are recorded: each frame both ask for the phase, the
// animator advances once, and the phases are those of one thread alone.
#include <gtest/gtest.h>

#include <barrier>
#include <thread>

#include "animatorkit.h"

using animatorkit::ClockTest;
using animatorkit::fromCatalogue;

namespace {
class SharedAnimator : public ClockTest
{
};
}

TEST_F(SharedAnimator, TwoRecordersSeeOneAdvancePerFrame)
{
    // Fixed durations, so both runs draw nothing at random.
    const std::string record = "synchronized: false loop_type: ANIMATION_LOOP_TYPE_PINGPONG"
                               " sprite_phase { duration_min: 30 duration_max: 30 }"
                               " sprite_phase { duration_min: 50 duration_max: 50 }"
                               " sprite_phase { duration_min: 20 duration_max: 20 }"
                               " sprite_phase { duration_min: 40 duration_max: 40 }";
    const auto animators = fromCatalogue({record, record});
    Animator& alone = *animators[0];
    Animator& shared = *animators[1];
    constexpr int Frames = 2000;
    const auto frameTime = [](int frame) { return 1000 + int64_t(frame) * 17; };

    at(frameTime(0));
    alone.resetAnimation();
    std::vector<int> expected;
    for (int frame = 1; frame <= Frames; ++frame) {
        at(frameTime(frame));
        expected.push_back(alone.getPhase());
    }

    at(frameTime(0));
    shared.resetAnimation();
    std::vector<int> seen[2] = {std::vector<int>(Frames), std::vector<int>(Frames)};
    int frame = 1;
    // The clock moves between frames, while no recorder reads it.
    std::barrier sync(2, [&]() noexcept {
        if (frame <= Frames)
            at(frameTime(frame));
    });
    at(frameTime(frame));
    const auto recorder = [&](int id) {
        for (int f = 0; f < Frames; ++f) {
            seen[id][f] = shared.getPhase();
            seen[id][f] = shared.getPhase() == seen[id][f] ? seen[id][f] : -1;
            if (id == 0)
                ++frame;
            sync.arrive_and_wait();
        }
    };
    std::thread other(recorder, 1);
    recorder(0);
    other.join();
    EXPECT_EQ(seen[0], expected);
    EXPECT_EQ(seen[1], expected);
}
