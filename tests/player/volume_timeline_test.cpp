// The volume timeline on made-up times: each change lands in the next buffer where it falls in
// the period since the last one, a change made after the buffer began waits for the next, and
// an overrun or a restart still ends on the latest volumes.
#include "hosts/module/volume_timeline.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace corvo::player {
namespace {

constexpr std::size_t kFrames = 1024;
constexpr uint64_t kPeriodNs = 102'400'000;  // 1,024 frames at 10,000 Hz
constexpr uint64_t kMs = 1'000'000;
constexpr uint64_t kStartNs = 5'000 * kMs;

PackedVolumes Level(uint32_t level) { return level * 0x01010101u; }

using Placed = std::vector<std::pair<std::size_t, PackedVolumes>>;

Placed Take(VolumeTimeline& timeline, uint64_t nowNs) {
    Placed placed;
    timeline.Take(nowNs, kPeriodNs, kFrames, [&](std::size_t frame, PackedVolumes volumes) {
        placed.emplace_back(frame, volumes);
    });
    return placed;
}

// A fade's steps 10 ms apart are heard 10 ms (100 frames) apart, one buffer after they were made.
TEST(VolumeTimeline, AFadesStepsKeepTheirSpacingInTheNextBuffer) {
    VolumeTimeline timeline;
    timeline.Set(Level(255), kStartNs - 1);
    timeline.Restart();
    EXPECT_TRUE(Take(timeline, kStartNs).empty());
    EXPECT_EQ(timeline.Current(), Level(255));
    Placed expected;
    for (uint32_t step = 1; step <= 10; ++step) {
        timeline.Set(Level(63 - step), kStartNs + step * 10 * kMs);
        expected.emplace_back(step * 100, Level(63 - step));
    }
    EXPECT_EQ(Take(timeline, kStartNs + kPeriodNs), expected);
    EXPECT_EQ(timeline.Current(), Level(53));
}

TEST(VolumeTimeline, AChangeMadeAfterTheBufferBeganWaitsForTheNext) {
    VolumeTimeline timeline;
    timeline.Restart();
    Take(timeline, kStartNs);
    timeline.Set(Level(10), kStartNs + 50 * kMs);
    timeline.Set(Level(9), kStartNs + 200 * kMs);
    EXPECT_EQ(Take(timeline, kStartNs + kPeriodNs), (Placed{{500, Level(10)}}));
    // The next buffer came late (150 ms after the last): the change falls in its later part.
    const uint64_t laterNs = kStartNs + kPeriodNs + 150 * kMs;
    const auto frame = static_cast<std::size_t>((200 * kMs - kPeriodNs) * kFrames / (150 * kMs));
    EXPECT_EQ(Take(timeline, laterNs), (Placed{{frame, Level(9)}}));
}

// The first buffer takes the period before it; changes from before the period start it.
TEST(VolumeTimeline, TheFirstBufferTakesThePeriodBeforeIt) {
    VolumeTimeline timeline;
    timeline.Restart();
    timeline.Set(Level(100), kStartNs - 2 * kPeriodNs);
    timeline.Set(Level(99), kStartNs - kPeriodNs / 2);
    EXPECT_EQ(Take(timeline, kStartNs), (Placed{{0, Level(100)}, {512, Level(99)}}));
}

// A stalled reader: the changes it can hold come in order, and the buffer ends on the latest.
TEST(VolumeTimeline, AnOverrunStillEndsOnTheLatestVolumes) {
    VolumeTimeline timeline;
    timeline.Restart();
    Take(timeline, kStartNs);
    for (uint32_t step = 0; step < 100; ++step) {
        timeline.Set(Level(200 - step), kStartNs + (step + 1) * kMs);
    }
    const Placed placed = Take(timeline, kStartNs + kPeriodNs + 10 * kMs);
    ASSERT_EQ(placed.size(), VolumeTimeline::kHeld + 1);
    for (std::size_t k = 1; k < placed.size(); ++k) {
        EXPECT_GE(placed[k].first, placed[k - 1].first) << "change " << k;
    }
    EXPECT_EQ(placed.back().second, Level(101));
    EXPECT_EQ(timeline.Current(), Level(101));
    EXPECT_TRUE(Take(timeline, kStartNs + 2 * kPeriodNs).empty());
}

TEST(VolumeTimeline, ARestartForgetsTheChangesHeldAndStartsAtTheLatest) {
    VolumeTimeline timeline;
    for (uint32_t level = 0; level < 5; ++level) timeline.Set(Level(level), kStartNs + level);
    timeline.Restart();
    EXPECT_EQ(timeline.Current(), Level(4));
    EXPECT_TRUE(Take(timeline, kStartNs + kPeriodNs).empty());
}

// A stop and a new start: the first buffer after the restart takes the period before it, not the
// time since the last buffer of the music before.
TEST(VolumeTimeline, ARestartForgetsTheLastBuffersTime) {
    VolumeTimeline timeline;
    timeline.Restart();
    Take(timeline, kStartNs);
    Take(timeline, kStartNs + kPeriodNs);
    const uint64_t againNs = kStartNs + 10'000 * kMs;
    timeline.Restart();
    timeline.Set(Level(7), againNs - kPeriodNs / 2);
    EXPECT_EQ(Take(timeline, againNs), (Placed{{512, Level(7)}}));
}

}  // namespace
}  // namespace corvo::player
