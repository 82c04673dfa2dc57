#pragma once
// Animators for the world's tests: loaded from catalogue records that
// tools/make-assets.py encodes, driven by a ManualClock on g_clock.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "assets/animator.h"
#include "assets/proto/appearances.pb.h"
#include "base/core/clock.h"
#include "base/stdext/random.h"
#include "support/support.h"

namespace animatorkit {

// One animator per text of a SpriteAnimation record, in order.
inline std::vector<std::unique_ptr<Animator>> fromCatalogue(const std::vector<std::string>& records)
{
    std::string text;
    for (size_t i = 0; i < records.size(); ++i)
        text += "object { id: " + std::to_string(i + 1) + " frame_group { sprite_info { animation { " + records[i] +
                " } } } }\n";
    dvtest::TempDir dir("animator");
    dvtest::makeAssets({"encode", "appearances", (dir / "a.dat").string(), "-"}, text);
    pallirex::protobuf::appearances::Appearances all;
    EXPECT_TRUE(all.ParseFromString(dvtest::readFile(dir / "a.dat")));
    std::vector<std::unique_ptr<Animator>> animators;
    for (const auto& object : all.object()) {
        animators.push_back(std::make_unique<Animator>());
        animators.back()->unserializeAppearance(object.frame_group(0).sprite_info().animation());
    }
    EXPECT_EQ(animators.size(), records.size());
    return animators;
}

// The frame clock at a millisecond, as a pass of the loop caches it.
class ClockTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_clock.setSource(&clock);
        stdext::random_engine().seed(81);
    }
    void TearDown() override { g_clock.setSource(nullptr); }
    void at(int64_t ms)
    {
        clock.setMillis(ms);
        g_clock.update();
    }

    ManualClock clock;
};

} // namespace animatorkit
