// The draw-order probe's shared state: the arming rule, the rectangle list,
// the watched transforms and the per-thread map-update stage.
#include <gtest/gtest.h>

#include <algorithm>
#include <barrier>
#include <string>
#include <thread>
#include <vector>

#include "assets/drawprobe.h"

namespace {

constexpr ProbePosition WATCHED_A{32351, 32234, 7};
constexpr ProbePosition WATCHED_B{32352, 32234, 7};
// Watched for transforms, but noting a rectangle here doesn't re-arm the probe.
constexpr ProbePosition TRANSFORM{32345, 32211, 6};
const Rect EMPTY(0, 0, -1, -1);

// One call and the state expected after it. The steps share one state, so each row depends on
// those before it and their order matters.
struct NoteStep
{
    ProbePosition position;
    Rect rect;
    ProbePosition armedAt; // afterwards
    Rect armedRect;
    Point pixelPoint;
    size_t rects;
};

TEST(DrawOrderProbeRule, ArmingAndTheRectangleList)
{
    const ProbePosition other{100, 100, 7};
    // The centre is taken between inclusive edges: x 10 with width 32 ends at 41, and (10 + 41) /
    // 2 = 25. In the same way 64 to 95 gives 79.
    const NoteStep steps[] = {
        // The first call arms wherever it is; the point is the centre.
        {other, Rect(10, 20, 32, 32), other, Rect(10, 20, 32, 32), Point(25, 35), 1},
        // Later ones re-arm only at a watched position.
        {{101, 100, 7}, Rect(50, 50, 32, 32), other, Rect(10, 20, 32, 32), Point(25, 35), 2},
        {TRANSFORM, Rect(90, 90, 32, 32), other, Rect(10, 20, 32, 32), Point(25, 35), 3},
        // An empty rectangle arms but leaves the point.
        {WATCHED_A, EMPTY, WATCHED_A, EMPTY, Point(25, 35), 4},
        {WATCHED_B, Rect(64, 0, 32, 32), WATCHED_B, Rect(64, 0, 32, 32), Point(79, 15), 5},
        // A rectangle already listed is not listed again, even from a watched place.
        {other, Rect(50, 50, 32, 32), WATCHED_B, Rect(64, 0, 32, 32), Point(79, 15), 5},
        {WATCHED_A, Rect(10, 20, 32, 32), WATCHED_A, Rect(10, 20, 32, 32), Point(25, 35), 5},
        {other, EMPTY, WATCHED_A, Rect(10, 20, 32, 32), Point(25, 35), 5},
    };
    DrawOrderProbeState state;
    EXPECT_FALSE(state.armed);
    EXPECT_EQ(state.armedPosition, (ProbePosition{0xFFFF, 0xFFFF, 255}));
    EXPECT_FALSE(state.pixelProbeEnabled);
    for (size_t i = 0; i < std::size(steps); ++i) {
        const NoteStep& s = steps[i];
        SCOPED_TRACE("step " + std::to_string(i));
        noteDrawOrderProbeRect(state, s.position, s.rect);
        EXPECT_TRUE(state.armed);
        EXPECT_TRUE(state.pixelProbeEnabled);
        EXPECT_EQ(state.armedPosition, s.armedAt);
        // Compared as text, which includes the empty mark and reads well in a failure.
        EXPECT_EQ(formatProbeRect(state.armedRect), formatProbeRect(s.armedRect));
        EXPECT_EQ(state.pixelProbePoint, s.pixelPoint);
        EXPECT_EQ(state.rects.size(), s.rects);
    }
}

// The probe is switched on all the same, but the point stays at its initial -1,-1.
TEST(DrawOrderProbeRule, AFirstEmptyRectangleSetsNoPoint)
{
    DrawOrderProbeState state;
    noteDrawOrderProbeRect(state, {5, 5, 7}, EMPTY);
    EXPECT_TRUE(state.armed);
    EXPECT_TRUE(state.pixelProbeEnabled);
    EXPECT_EQ(state.pixelProbePoint, Point(-1, -1));
    ASSERT_EQ(state.rects.size(), 1u);
    EXPECT_EQ(formatProbeRect(state.rects[0]), "0,0,-1,-1 empty=1");
}

TEST(DrawOrderProbeRule, SixtyFourRectanglesAtMost)
{
    DrawOrderProbeState state;
    // 70 different rectangles, so the last six find the list full and are dropped; the last one
    // kept has i = 63.
    for (int i = 0; i < 70; ++i)
        noteDrawOrderProbeRect(state, {i, 0, 7}, Rect(i * 32, 0, 32, 32));
    ASSERT_EQ(state.rects.size(), 64u);
    EXPECT_EQ(formatProbeRect(state.rects.back()), formatProbeRect(Rect(63 * 32, 0, 32, 32)));
    // Full: a watched position still re-arms, but lists nothing.
    noteDrawOrderProbeRect(state, WATCHED_B, Rect(1, 1, 8, 8));
    EXPECT_EQ(state.armedPosition, WATCHED_B);
    // Edges 1 and 8 give (1 + 8) / 2 = 4.
    EXPECT_EQ(state.pixelProbePoint, Point(4, 4));
    EXPECT_EQ(state.rects.size(), 64u);
}

// Either a watched position or one of the ids 368 and 2187 is enough.
TEST(DrawOrderProbeRule, TransformTest)
{
    struct Case
    {
        ProbePosition position;
        int id;
        bool watched;
    };
    // The unwatched rows are near misses: one coordinate off by one, or an id next to a watched
    // one.
    const Case cases[] = {
        {WATCHED_A, 0, true},
        {WATCHED_B, 1, true},
        {TRANSFORM, -1, true},
        {{32345, 32211, 7}, 5, false},
        {{32345, 32212, 6}, 5, false},
        {{32353, 32234, 7}, 5, false},
        {{1, 1, 7}, 2187, true},
        {{1, 1, 7}, 368, true},
        {{}, 368, true}, // no position at all
        {{1, 1, 7}, 369, false},
        {{1, 1, 7}, 2186, false},
        {{}, -1, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isDrawOrderProbeTransform(c.position, c.id), c.watched)
            << c.position.x << "," << c.position.y << "," << int(c.position.z) << " id " << c.id;
    // Only the two arming positions arm.
    EXPECT_FALSE(isDrawOrderProbePosition(TRANSFORM));
}

// Drawing threads note rectangles at once: the list stays within its bound
// and without repeats.
TEST(DrawOrderProbeThreads, ConcurrentNotes)
{
    // Enough notes to overfill the list: the 20 odd columns are common to the threads and the even
    // ones differ, 4 * 20 = 80, so 100 distinct rectangles compete for 64 places.
    constexpr int THREADS = 4, NOTES = 40;
    DrawOrderProbeState state;
    // Releases the threads together; otherwise the first could finish before the last has started.
    std::barrier start(THREADS);
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t)
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            for (int i = 0; i < NOTES; ++i) {
                // Half of each thread's rectangles are also another thread's.
                const int column = i % 2 ? i : i + t * NOTES;
                // Every tenth note is made at a watched position, so re-arming runs alongside the
                // additions to the list.
                noteDrawOrderProbeRect(state, i % 10 ? ProbePosition{t, i, 7} : WATCHED_A, Rect(column, 0, 8, 8));
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    std::lock_guard lock(state.mutex);
    EXPECT_TRUE(state.armed);
    EXPECT_EQ(state.rects.size(), 64u);
    // Compares each pair once; a check for duplicates that isn't under the same lock as the
    // insertion could let a repeat in.
    for (size_t i = 0; i < state.rects.size(); ++i)
        for (size_t j = i + 1; j < state.rects.size(); ++j)
            EXPECT_NE(formatProbeRect(state.rects[i]), formatProbeRect(state.rects[j]));
}

TEST(DrawOrderProbeThreads, OneStageLabelPerThread)
{
    const char* labels[] = {"FULLMAP", "MOVE", "UPDATE", "ADDTHING", "TRANSFORM", "REMOVE"};
    // THREADS must equal the number of labels: (t + round) % THREADS then gives the threads
    // different labels in any round.
    constexpr int THREADS = 6, ROUNDS = 100;
    std::barrier step(THREADS);
    // Each thread writes only to its own element, and the main thread reads them after the joins,
    // so no lock is needed.
    std::vector<std::string> first(THREADS);
    std::vector<int> wrong(THREADS, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t)
        threads.emplace_back([&, t] {
            // Read before the first set, to show that a new thread starts with "-".
            first[t] = getMapUpdateStage();
            for (int round = 0; round < ROUNDS; ++round) {
                const char* own = labels[(t + round) % THREADS];
                setMapUpdateStage(own);
                step.arrive_and_wait(); // every thread has set a different one
                // Compares the characters, not the pointers, and adds 1 for a mismatch.
                wrong[t] += std::string(getMapUpdateStage()) != own;
                // Holds everyone until all have read. Without it a fast thread could set its next
                // label while others are still checking this round.
                step.arrive_and_wait();
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < THREADS; ++t) {
        EXPECT_EQ(first[t], "-") << t;
        EXPECT_EQ(wrong[t], 0) << t;
    }
    // Null puts the label back to "-", here on the main thread.
    setMapUpdateStage(nullptr);
    EXPECT_STREQ(getMapUpdateStage(), "-");
}

} // namespace
